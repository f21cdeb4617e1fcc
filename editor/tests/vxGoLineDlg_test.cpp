// "Go to Line Number": the range and number checks that keep it open, its history, and row 564
// of an editor.

#include "InputTestSupport.h"
#include "SyntMemoTestSupport.h"
#include "vxCommands.h"

#include "vxGoLineDlg.h"

#include "ScriptedPrompts.h"
#include "vxMemoStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives the modal result for a closed dialog: QDialog::Rejected, which is 0, becomes mrCancel, and
// the code of an accepted dialog is kept.
TModalResult ResultOf(QDialog *Dialog)
{
    const int result = Dialog->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// Replaces the combo's text with key events, so that completion in the edit field, if there is
// any, takes part as it would for a user.
void Enter(QComboBox *Combo, const QString &Text)
{
    Combo->lineEdit()->selectAll();
    QTest::keyClick(Combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(Combo->lineEdit(), Text);
}

// Fixture that keeps the tests apart: the history is one list that outlives a dialog, so it is
// emptied before and after each test. Choose queues one dialog run per call, and each
// ShowGotoLineDlg uses up the next.
class GoLineDlg : public memotest::WithApp, public ::testing::Test {
protected:
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    void SetUp() override { GotoLineHistory().clear(); }
    void TearDown() override { GotoLineHistory().clear(); }
    // Answers the next dialog by entering Text and pressing Enter.
    void Choose(const QString &Text)
    {
        Prompts.Add(TScriptedAnswer::Act([Text](QObject *Object) {
            auto *dialog = static_cast<TvxGotoLineDlg *>(Object);
            dialog->show();
            Enter(dialog->Combo(), Text);
            QTest::keyClick(dialog->Combo()->lineEdit(), Qt::Key_Return);
            return ResultOf(dialog);
        }));
    }
};

// Runs the dialog once per text with 4 proposed and 10 as the last line. A refused text must bring
// one error message, keep the dialog open and leave the caller's line at 4; an accepted one is
// stored, so " 1 " gives 1.
TEST_F(GoLineDlg, RefusesWhatIsNoLineAndStaysOpen)
{
    struct TCase {
        const char *Text;
        const char *Message; // empty: accepted
    } cases[] = {
        {"0", "Line number must be between 1 and 10"},
        {"11", "Line number must be between 1 and 10"},
        {"-3", "Line number must be between 1 and 10"},
        {"x", "'x' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"10", ""},
        {" 1 ", ""},
    };
    for (const TCase &c : cases) {
        const bool refused = *c.Message != 0;
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
            auto *dialog = static_cast<TvxGotoLineDlg *>(Object);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Go to Line Number"));
            EXPECT_EQ(dialog->Combo()->currentText(), QStringLiteral("4")) << "the line proposed";
            dialog->show();
            Enter(dialog->Combo(), QString::fromUtf8(c.Text));
            // The error message comes up during the click, so its answer must be queued before it.
            if (refused)
                Prompts << mrOk;
            // Messages pile up over the rows, so the count before the click serves both to detect
            // a new one and as its index.
            const qsizetype asked = Prompts.Messages().size();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            if (refused) {
                EXPECT_TRUE(dialog->isVisible()) << c.Text;
                EXPECT_EQ(Prompts.Messages().size(), asked + 1) << c.Text;
                EXPECT_EQ(Prompts.Messages().value(asked), QString::fromUtf8(c.Message)) << c.Text;
                EXPECT_EQ(Prompts.Records().back().Type, mtError) << c.Text;
                if (QString::fromUtf8(c.Message).startsWith(u"Line")) {
                    EXPECT_EQ(Prompts.Records().back().Caption, QStringLiteral("Error"));
                }
                // A refused dialog is still open here; rejecting it makes ShowGotoLineDlg return
                // false.
                dialog->reject();
            } else {
                EXPECT_FALSE(dialog->isVisible()) << c.Text;
                EXPECT_EQ(Prompts.Messages().size(), asked) << c.Text;
            }
            return ResultOf(dialog);
        }));
        int line = 4;
        EXPECT_EQ(ShowGotoLineDlg(line, 10), !refused) << c.Text;
        EXPECT_EQ(line, refused ? 4 : QString::fromUtf8(c.Text).trimmed().toInt()) << c.Text;
    }
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(GoLineDlg, HistoryKeepsTwentyNumbersNewestLastShownNewestFirst)
{
    int line = 1;
    // Queued in the order of the three calls below; the second 5 moves the first to the newest end
    // instead of adding a third entry.
    Choose(QStringLiteral("5"));
    Choose(QStringLiteral("7"));
    Choose(QStringLiteral("5"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ShowGotoLineDlg(line, 100));
    EXPECT_EQ(GotoLineHistory(), (QList<int>{7, 5})) << "one 5, at the newest end";

    // The combo lists newest first, the reverse of the stored {7, 5}. Its text is 5 because the
    // last accepted call left 5 in line.
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *combo = static_cast<TvxGotoLineDlg *>(Object)->Combo();
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("5"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("7"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("5")) << "the proposal stays the text";
        return mrCancel;
    }));
    EXPECT_FALSE(ShowGotoLineDlg(line, 100));
    EXPECT_EQ(GotoLineHistory().size(), 2) << "Cancel adds nothing";

    // A number that begins another of the history is taken as typed.
    Choose(QStringLiteral("57"));
    // The newest history entry is now 57, so completing the typed 5 from the list would give the
    // wrong line.
    Choose(QStringLiteral("5"));
    ASSERT_TRUE(ShowGotoLineDlg(line, 100));
    ASSERT_TRUE(ShowGotoLineDlg(line, 100));
    EXPECT_EQ(line, 5);

    GotoLineHistory().clear();
    // One number more than the history holds: entering 1 to 21 leaves 2 to 21.
    for (int n = 1; n <= 21; ++n) {
        Choose(QString::number(n));
        ASSERT_TRUE(ShowGotoLineDlg(line, 100));
    }
    ASSERT_EQ(GotoLineHistory().size(), 20);
    EXPECT_EQ(GotoLineHistory().first(), 2) << "the oldest went";
    EXPECT_EQ(GotoLineHistory().last(), 21);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

class GoLineInEditor : public inputtest::ShownMemo {
protected:
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    void TearDown() override { GotoLineHistory().clear(); }
};

TEST_F(GoLineInEditor, AltGMovesTheCaretToTheLineKeepingItsColumn)
{
    Text("first\nsecond line\nthird\nfourth line");
    // Caret positions are column and row counted from 0, while the dialog counts lines from 1: row
    // 1 is proposed as 2, and entering 4 leads to row 3 with column 3 kept.
    Memo->SetCaretPos(QPoint(3, 1));
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = static_cast<TvxGotoLineDlg *>(Object);
        EXPECT_EQ(dialog->Combo()->currentText(), QStringLiteral("2")) << "the caret line + 1";
        EXPECT_EQ(dialog->MaxLine(), 4);
        dialog->show();
        Enter(dialog->Combo(), QStringLiteral("4"));
        dialog->accept();
        return ResultOf(dialog);
    }));
    // Moves the focus off the editor, so that the later check proves the command brought it back.
    // The key click is sent to Memo directly and does not depend on the focus.
    Next->setFocus();
    QTest::keyClick(Memo, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 3));
    EXPECT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000)) << "the editor takes the focus";

    // Cancel leaves the caret.
    Prompts.Add(TScriptedAnswer::Cancel());
    Memo->ExecuteCommand(cmdGotoLine);
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 3));

    // One line: the row is disabled and asks nothing.
    Text("only");
    EXPECT_FALSE(Memo->CommandEnabled(564));
    Text("a\nb");
    EXPECT_TRUE(Memo->CommandEnabled(564));
    // Holds only if both queued answers were used, that is, if both commands did open the dialog.
    EXPECT_EQ(Prompts.Remaining(), 0u);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

} // namespace
