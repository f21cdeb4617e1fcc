// "Select macro command" as a user meets it: the default command table, the preselected
// command, and the checks that keep the dialog open.

#include "SyntMemoTestSupport.h"

#include "vxMacroCmdEditDlg.h"

#include "ScriptedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// QDialog::Rejected is 0, so a dialog closed without OK comes back as mrCancel. Other results pass
// through unchanged, so Accepted comes back as 1. The cast is unchecked: Dialog must be a QDialog.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

class MacroCmdEditDlg : public memotest::WithApp, public ::testing::Test {
protected:
    MacroCmdEditDlg() { Dialog.show(); }

    QTreeWidget *List() { return Dialog.findChild<QTreeWidget *>(QStringLiteral("lvCommands")); }
    QLineEdit *Edit() { return Dialog.findChild<QLineEdit *>(QStringLiteral("edData")); }
    void ClickOK() { QTest::mouseClick(Dialog.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton); }

    TScriptedPrompts Prompts;
    // Declared between Prompts and Dialog: the guard needs the prompts to exist first, and since
    // members are destroyed in reverse order the dialog goes before either of them.
    platform::TPromptsGuard Guard{Prompts};
    TvxMacroCmdEditDlg Dialog;
};

TEST_F(MacroCmdEditDlg, ListsTheCommandTableWithTheGivenCommandSelectedAndVisible)
{
    QTreeWidget *list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Select macro command"));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("ID"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Description"));
    ASSERT_EQ(list->topLevelItemCount(), 199);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Move cursor left one char"));
    EXPECT_EQ(Dialog.Command(), 0) << "nothing preselected";

    Dialog.SetCommand(572);
    Dialog.SetData(QStringLiteral("given"));
    EXPECT_EQ(Dialog.Command(), 572);
    EXPECT_EQ(Edit()->text(), QStringLiteral("given"));
    QTreeWidgetItem *row = list->currentItem();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), QStringLiteral("Cancel macro recording"));
    // visualItemRect answers in viewport coordinates, so the row's rectangle meets the viewport's
    // only if selecting command 572 also scrolled this long list down to it.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(row))) << "scrolled into view";

    // A click picks another command.
    QTreeWidgetItem *other = list->itemBelow(row);
    // itemBelow needs a row after 572, so 572 must not be the last command of the table. The click
    // goes to the viewport because the row rectangles are measured there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    EXPECT_EQ(Dialog.Command(), other->data(0, Qt::UserRole).toInt());
}

TEST_F(MacroCmdEditDlg, DataThatDoesNotFitTheCommandKeepsTheDialogOpen)
{
    struct Case {
        int Command;
        QString Data;
        QString Refusal; // empty: accepted
    };
    const QString point = QStringLiteral("Invalid data format. Must be:\r\n0;0");
    // Command 17 needs a point, 430 takes a point or nothing, 341 takes exactly one character, 342
    // takes any text, and 1 and 570 take none. A single space already counts as data, and a
    // character outside the 16-bit range counts as one although QString stores it as two units.
    const std::vector<Case> cases = {
        {0, "", "Command is not selected"},
        {17, "1;x", point},
        {17, "", point},
        {17, "3", point},
        {430, "1;2;3", point},
        {341, "ab", "Data must be of one character"},
        {341, "", "Data must be of one character"},
        {1, "x", "This command does not support data"},
        {570, " ", "This command does not support data"},
        {17, "-2;3", ""},
        {430, "", ""},
        {430, "0;0", ""},
        {341, QString::fromUtf8("\xF0\x9F\x98\x80"), ""},
        {341, ";", ""},
        {342, "any; text", ""},
        {342, "", ""},
        {573, "macro name", ""},
        {1, "", ""},
    };
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 '%2'").arg(c.Command).arg(c.Data);
        // One dialog serves all cases. An accepted case leaves it hidden with result 1, so both
        // are reset here, or the next refusal would be judged by the old outcome.
        Dialog.setResult(0);
        Dialog.show();
        Dialog.SetCommand(c.Command);
        Edit()->clear();
        // The two encodings agree just for ASCII text, which can be typed key by key. The emoji is
        // F0 9F 98 80 in UTF-8 but two question marks in Latin-1, so it goes to setText.
        if (c.Data.toUtf8() == c.Data.toLatin1())
            QTest::keyClicks(Edit(), c.Data);
        else
            Edit()->setText(c.Data); // typed as one character by the input method

        if (!c.Refusal.isEmpty())
            Prompts.Add(TScriptedAnswer::Button(mrOk));
        // Messages pile up over the loop, so each case compares with the count before its own
        // click: a refusal adds one, an accepted case none.
        const size_t asked = Prompts.Messages().size();
        ClickOK();
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(Dialog.result(), int(QDialog::Accepted)) << label.toStdString();
            EXPECT_EQ(size_t(Prompts.Messages().size()), asked) << label.toStdString();
            EXPECT_EQ(Dialog.Command(), c.Command);
            EXPECT_EQ(Dialog.Data(), c.Data);
        } else {
            EXPECT_EQ(Dialog.result(), 0) << label.toStdString();
            // Result 0 is also what a cancelled dialog reports, so visibility is what proves that
            // the refusal left it open.
            EXPECT_TRUE(Dialog.isVisible()) << label.toStdString();
            ASSERT_EQ(size_t(Prompts.Messages().size()), asked + 1) << label.toStdString();
            EXPECT_EQ(Prompts.Messages().last(), c.Refusal) << label.toStdString();
        }
    }
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST(MacroCmdEditDlgShow, AnswersTheChoiceOnOKOnly)
{
    // This test has no WithApp fixture, and Qt widgets need an application object, so it is asked
    // for before the dialog is made.
    memotest::App();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    // The scripted function is handed the dialog that ShowMacroCmdEditDlg built, and what it
    // returns serves as the modal result.
    prompts.Add(TScriptedAnswer::Act([](QObject *Dialog) {
        auto *dialog = static_cast<TvxMacroCmdEditDlg *>(Dialog);
        EXPECT_EQ(dialog->Command(), 342);
        EXPECT_EQ(dialog->Data(), QStringLiteral("old"));
        dialog->SetCommand(573);
        dialog->SetData(QStringLiteral("next"));
        dialog->show();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    // Answers the second call below. That call starts from 573 and "next" and must leave both as
    // they are.
    prompts.Add(TScriptedAnswer::Cancel());
    int command = 342;
    QString data = QStringLiteral("old");
    EXPECT_TRUE(ShowMacroCmdEditDlg(command, data));
    EXPECT_EQ(command, 573);
    EXPECT_EQ(data, QStringLiteral("next"));
    EXPECT_FALSE(ShowMacroCmdEditDlg(command, data));
    EXPECT_EQ(command, 573);
    EXPECT_EQ(data, QStringLiteral("next"));
    ASSERT_EQ(prompts.Records().size(), 2u);
    EXPECT_EQ(prompts.Records()[0].Kind, TPromptKind::Dialog);
}

} // namespace
