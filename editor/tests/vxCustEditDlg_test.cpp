// "Editor Options" as a user meets it, offscreen: each option box read back as its member, OK
// without changes, Cancel, the checks that keep the dialog open and apply nothing, fonts, colours.

#include "SyntMemoTestSupport.h"

#include "vxColorCombo.h"
#include "vxCustEditDlg.h"
#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxTabList.h"

#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace syntmemo;

// Everything the dialog may change, as text, so that a whole control compares at once.
QStringList Snapshot(const TCustomSyntaxMemo &M)
{
    // Snapshots are compared position by position, so both sides must come from this function. An
    // option the dialog learns to change has to be added here, or the Cancel and failed-check
    // tests will not notice it.
    return {QString::number(M.Options().toInt()), QString::number(M.WordWrap()), QString::number(M.ReplaceMode()),
            QString::number(M.Gutter()->Visible()), QString::number(M.Gutter()->Color()),
            QString::number(M.Gutter()->Width()), QString::number(M.ShowRightMargin()),
            QString::number(M.RightMarginColor()), QString::number(M.RightMargin()), M.Font()->Name(),
            QString::number(M.Font()->Height()), M.LineNumbers()->Font()->Name(),
            QString::number(M.LineNumbers()->Visible()), QString::number(M.LineNumbers()->NumberingStyle()),
            QString::number(M.Color()), QString::number(M.UndoLimit()), M.TabList()->AsString(),
            QString::number(M.TabMode()), QString::number(M.CollapseLevel()), QString::number(M.BlockIndent())};
}

// Memo and Prompts are declared before Guard, so the guard is released before the prompts it
// refers to. Each test gets a fresh memo with an empty script.
struct OptionsTest : memotest::WithApp, ::testing::Test {
    TSyntaxMemo Memo;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    template <class W>
    static W *Find(QObject *Dialog, const QString &Name)
    {
        auto *widget = Dialog->findChild<W *>(Name);
        // An EXPECT is used because ASSERT macros cannot return from a function with a return
        // value. A missing widget is therefore reported by name, but null still reaches the
        // caller.
        EXPECT_NE(widget, nullptr) << Name.toStdString();
        return widget;
    }
    static void Click(QObject *Dialog, const char *Name)
    {
        QTest::mouseClick(Find<QPushButton>(Dialog, QLatin1String(Name)), Qt::LeftButton);
    }
    static void SetEdit(QObject *Dialog, int Number, const QString &Text)
    {
        QLineEdit *edit = Find<QLineEdit>(Dialog, QStringLiteral("Edit%1").arg(Number));
        // Selecting everything makes the typed keys replace the old text. An empty Text types
        // nothing and so leaves the field as it was.
        edit->selectAll();
        QTest::keyClicks(edit, Text);
    }
    // Steps must have closed the dialog before this is read. Rejected is translated to mrCancel,
    // and other codes are returned as they are.
    static TModalResult ResultOf(QObject *Dialog)
    {
        const int result = static_cast<QDialog *>(Dialog)->result();
        return result == QDialog::Rejected ? mrCancel : result;
    }
    // Runs the dialog with Steps done by the user inside it; answers CustomizeSyntMemo.
    // Then answers the questions the dialog asks.
    bool Run(std::function<void(QObject *)> Steps, std::initializer_list<TScriptedAnswer> Then = {})
    {
        // The dialog's own entry is queued first and the answers in Then follow, because questions
        // and choosers come up while Steps is running. Answers must be listed in the order the
        // steps trigger them. Steps is captured by value, so the queued entry does not depend on
        // this function's parameter.
        Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Dialog) {
            static_cast<QWidget *>(Dialog)->show();
            Steps(Dialog);
            return ResultOf(Dialog);
        }));
        for (const TScriptedAnswer &answer : Then)
            Prompts.Add(answer);
        return CustomizeSyntMemo(&Memo);
    }
};

TEST_F(OptionsTest, EachOptionBoxIsItsMember)
{
    // Bit values below 32 are bit positions in Options. The values 100 and 101 lie outside that
    // range and mark the two boxes tied to WordWrap and ReplaceMode. No row uses bit 15.
    struct Row {
        int Box;
        quint32 Bit;
    } rows[] = {
        {11, 0}, {10, 1}, {14, 2}, {7, 3}, {12, 4}, {13, 5}, {15, 6}, {16, 7}, {1, 8}, {2, 9}, {4, 10},
        {20, 11}, {8, 12}, {17, 13}, {18, 14}, {19, 16}, {21, 17}, {22, 18}, {23, 19}, {24, 20}, {25, 21},
        {26, 22}, {27, 23}, {28, 24}, {29, 25}, {30, 26}, {31, 27}, {32, 28}, {34, 29}, {35, 30}, {36, 31},
        {33, 100}, {3, 101},
    };
    for (const Row &row : rows) {
        // Everything is cleared on each pass, so one click must produce exactly one set member and
        // a box wired to two options would fail.
        Memo.SetOptions({});
        Memo.SetWordWrap(false);
        Memo.SetReplaceMode(false);
        ASSERT_TRUE(Run([&](QObject *Dialog) {
            auto *box = Find<QCheckBox>(Dialog, QStringLiteral("CheckBox%1").arg(row.Box));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            Click(Dialog, "btnOK");
        })) << row.Box;
        // Box 7 has bit 3 and expects 8; box 33 has bit 100 and expects 0, with WordWrap set
        // instead. The range test is needed because shifting a 32-bit value by 32 or more is
        // undefined. The unsigned literal and the cast below keep bit 31 comparable.
        const quint32 expected = row.Bit < 32 ? 1u << row.Bit : 0;
        EXPECT_EQ(quint32(Memo.Options().toInt()), expected) << row.Box;
        EXPECT_EQ(Memo.WordWrap(), row.Bit == 100) << row.Box;
        EXPECT_EQ(Memo.ReplaceMode(), row.Bit == 101) << row.Box;
    }
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(OptionsTest, OkWithoutChangesClearsOnlyAutoSelectAndCancelChangesNothing)
{
    // These values give the comparison something to lose: a field that the dialog fails to load or
    // write back would show up in the snapshot. soAutoSelect is set so that its clearing by OK can
    // be observed.
    Memo.SetOptions(Memo.Options() | soAutoSelect | soSmartCaret);
    Memo.LineNumbers()->SetNumberingStyle(TLineNumbers::lsEach5);
    Memo.SetCollapseLevel(3);
    Memo.TabList()->SetAsString(QStringLiteral("4 8"));
    const QStringList before = Snapshot(Memo);

    // Cancel runs first, so the same snapshot still serves as the starting point for the OK run.
    EXPECT_FALSE(Run([](QObject *Dialog) {
        SetEdit(Dialog, 1, QStringLiteral("55"));
        Click(Dialog, "btnCancel");
    }));
    EXPECT_EQ(Snapshot(Memo), before);

    EXPECT_TRUE(Run([](QObject *Dialog) { Click(Dialog, "btnOK"); }));
    EXPECT_FALSE(Memo.Options().testFlag(soAutoSelect));
    // OK is expected to drop this one flag. Putting it back lets the full snapshot prove that
    // nothing else changed.
    Memo.SetOptions(Memo.Options() | soAutoSelect);
    EXPECT_EQ(Snapshot(Memo), before);
}

TEST_F(OptionsTest, AFailingFieldKeepsTheDialogOpenAndAppliesNothing)
{
    // The cases cover values just past an upper limit (1001 against 1000, 1025 against 1024), one
    // below zero, a repeated tab stop and text that is not a number.
    struct Case {
        int Edit;
        const char *Text;
        const char *Message;
    } cases[] = {
        {1, "1001", "Invalid value \"1001\".\r\nMaximum value is \"1000\""},
        {2, "-5", "Invalid value \"-5\".\r\nMinimum value is \"0\""},
        {4, "1025", "Invalid value \"1025\".\r\nMaximum value is \"1024\""},
        {3, "4 4", "Duplicate tab position"},
        {1, "x", "'x' is not a valid integer value"},
        {6, "two", "'two' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        const QStringList before = Snapshot(Memo);
        bool stayedOpen = false;
        EXPECT_FALSE(Run([&](QObject *Dialog) {
            // The box and the 77 are valid changes made beside the bad field. If OK applied fields
            // one by one before checking them all, they would show in the snapshot. In the case
            // for field 2, the 77 itself is overwritten by -5.
            Find<QCheckBox>(Dialog, QStringLiteral("CheckBox33"))->setChecked(true);
            SetEdit(Dialog, 2, QStringLiteral("77"));
            SetEdit(Dialog, c.Edit, QString::fromLatin1(c.Text));
            Click(Dialog, "btnOK");
            // The scripted mrOk answers the error message during the click, so by now the dialog
            // has either closed or stayed open.
            stayedOpen = static_cast<QWidget *>(Dialog)->isVisible();
            EXPECT_EQ(Find<QLineEdit>(Dialog, QStringLiteral("Edit%1").arg(c.Edit))->text(),
                      QString::fromLatin1(c.Text));
            // The dialog is still open after the failed OK, so the steps must close it; that also
            // makes Run return false.
            Click(Dialog, "btnCancel");
        }, {TScriptedAnswer::Button(mrOk)})) << c.Text << " " << Prompts.Messages().join(u'|').toStdString();
        EXPECT_TRUE(stayedOpen) << c.Text;
        // Prompts is shared by all cases and its messages accumulate, so the latest one belongs to
        // this case.
        EXPECT_EQ(Prompts.Messages().last(), QString::fromLatin1(c.Message));
        EXPECT_EQ(Snapshot(Memo), before) << c.Text;
    }
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(OptionsTest, CollapseLevelsAreTakenAsTypedAndAUserNumberingStyleStays)
{
    // The combo has no entry for this style and shows index -1. OK must then leave the style
    // alone, which the second pass relies on when it expects -1 again.
    Memo.LineNumbers()->SetNumberingStyle(TLineNumbers::lsUser1);
    // One value is negative and the other positive, and both are expected back exactly as typed,
    // without clamping.
    for (int level : {-1, 7}) {
        EXPECT_TRUE(Run([&](QObject *Dialog) {
            EXPECT_EQ(Find<QComboBox>(Dialog, QStringLiteral("ComboBox2"))->currentIndex(), -1);
            SetEdit(Dialog, 5, QString::number(level));
            Click(Dialog, "btnOK");
        }));
        EXPECT_EQ(Memo.CollapseLevel(), level);
        EXPECT_EQ(Memo.LineNumbers()->NumberingStyle(), TLineNumbers::lsUser1);
    }
    EXPECT_TRUE(Run([&](QObject *Dialog) {
        auto *combo = Find<QComboBox>(Dialog, QStringLiteral("ComboBox2"));
        // Once an entry is really chosen it replaces the user style; index 3 corresponds to
        // lsOnlyCurent.
        combo->setCurrentIndex(3);
        // The tab mode's enum value serves directly as the combo index, so the order of the
        // entries must follow the enum.
        Find<QComboBox>(Dialog, QStringLiteral("ComboBox1"))->setCurrentIndex(int(tmSmartTab));
        SetEdit(Dialog, 3, QStringLiteral("3 9"));
        SetEdit(Dialog, 6, QStringLiteral("4"));
        Click(Dialog, "btnOK");
    }));
    EXPECT_EQ(Memo.LineNumbers()->NumberingStyle(), TLineNumbers::lsOnlyCurent);
    EXPECT_EQ(Memo.TabMode(), tmSmartTab);
    EXPECT_EQ(Memo.TabList()->AsString(), QStringLiteral("3 9"));
    EXPECT_EQ(Memo.BlockIndent(), 4);
}

TEST_F(OptionsTest, FontsAndColoursComeFromTheChoosers)
{
    const auto editorFont = TScriptedAnswer::PickFont([](TFont &Font) {
        Font.SetName(QStringLiteral("DejaVu Sans Mono"));
        Font.SetHeight(-17);
    });
    // Only the name is changed here, whereas the editor font's answer also sets a height.
    const auto lineFont = TScriptedAnswer::PickFont([](TFont &Font) { Font.SetName(QStringLiteral("DejaVu Serif")); });
    // The answers are used in the order of the steps: editor font, line number font, then the
    // colour asked for by the custom entry. Reordering the clicks means reordering the list at the
    // end of the call.
    EXPECT_TRUE(Run([](QObject *Dialog) {
        Click(Dialog, "btnEditorFont");
        // The button already shows the chosen font before OK is pressed.
        EXPECT_EQ(Find<QPushButton>(Dialog, QStringLiteral("btnEditorFont"))->font().family(),
                  QStringLiteral("DejaVu Sans Mono"));
        Click(Dialog, "btnLineNumbersFont");
        auto *gutter = Find<TColorCombo>(Dialog, QStringLiteral("ColorBox1"));
        // The row before the custom entry is set first, so that the Down key reaches that entry as
        // user input and brings up the colour chooser. The two combos below are stepped the same
        // way onto named colours, which need no scripted answer.
        gutter->setCurrentIndex(gutter->findText(QStringLiteral("Custom...")) - 1);
        QTest::keyClick(gutter, Qt::Key_Down);
        auto *margin = Find<TColorCombo>(Dialog, QStringLiteral("ColorBox2"));
        margin->setCurrentIndex(margin->findText(QStringLiteral("Teal")) - 1);
        QTest::keyClick(margin, Qt::Key_Down);
        auto *back = Find<TColorCombo>(Dialog, QStringLiteral("ColorBox3"));
        back->setCurrentIndex(back->findText(QStringLiteral("Info Background")) - 1);
        QTest::keyClick(back, Qt::Key_Down);
        Click(Dialog, "btnOK");
    }, {editorFont, lineFont, TScriptedAnswer::PickColor(TColor(0x00A0B0C0))}));
    EXPECT_EQ(Memo.Font()->Name(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(Memo.Font()->Height(), -17);
    EXPECT_EQ(Memo.LineNumbers()->Font()->Name(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Memo.Gutter()->Color(), TColor(0x00A0B0C0));
    EXPECT_EQ(Memo.RightMarginColor(), clTeal);
    EXPECT_EQ(Memo.Color(), clInfoBk);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(OptionsTest, HelpGoesToTheShellsHook)
{
    QList<int> contexts;
    EXPECT_FALSE(Run([](QObject *Dialog) {
        Click(Dialog, "btnHelp"); // no hook: nothing happens
        Click(Dialog, "btnCancel");
    }));
    // The hook is static and holds a reference to the local list, so it has to be cleared before
    // this test returns. The check in between is an EXPECT, so a failure there still reaches the
    // reset.
    TCustSyntMemoDlg::HelpHook() = [&](int Context) { contexts << Context; };
    EXPECT_FALSE(Run([](QObject *Dialog) {
        Click(Dialog, "btnHelp");
        Click(Dialog, "btnCancel");
    }));
    TCustSyntMemoDlg::HelpHook() = nullptr;
    // One entry from two Help clicks: the first run had no hook and added nothing, the second
    // passed context 1.
    EXPECT_EQ(contexts, QList<int>{1});
}

} // namespace
