// The style frame and the rule-state frame as a user meets them, offscreen: what each control
// writes, that filling writes nothing, enabling by style type, the choosers, the line samples.

#include "SyntMemoTestSupport.h"

#include "vxColorCombo.h"
#include "vxsnRuleStates.h"
#include "vxsnStyleEdit.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalTokenRules.h"

#include "RecordingCanvas.h"
#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using F = TSyntaxFormat;

// Each test gets its own analyzer with one style, already loaded into a visible frame. Frame is
// declared after Lexer and so destroyed before it, which means the frame does not outlive the
// style it edits. Tests that change the style directly call ShowFormat afterwards, so that the
// controls show the new state before they are clicked.
struct StyleFrameTest : memotest::WithApp, ::testing::Test {
    TSyntAnalyzer Lexer;
    TSyntaxFormat *Style = nullptr;
    TSyntStyleFrame Frame;

    StyleFrameTest()
    {
        Style = Lexer.Formats()->Add();
        Style->Font()->SetName(QStringLiteral("Liberation Mono"));
        Frame.SetFormat(Style);
        Frame.show();
    }
    // Looks a control up by class and object name, so a control of another class is not found.
    // Tests that only ask whether something is enabled pass QWidget, which fits every control.
    template <class W>
    W *Find(const char *Name)
    {
        auto *widget = Frame.findChild<W *>(QLatin1String(Name));
        EXPECT_NE(widget, nullptr) << Name;
        return widget;
    }
    QCheckBox *Box(const char *Name) { return Find<QCheckBox>(Name); }
    // On the box itself: a check box answers clicks on its indicator and caption only.
    void Click(const char *Name)
    {
        QCheckBox *box = Box(Name);
        // Six pixels from the left at half height lands on the indicator; the centre of a box
        // stretched by its layout could miss both indicator and caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Picks the entry Index of a list the way a user does: focus and arrow keys.
    void Pick(QComboBox *Combo, int Index)
    {
        // A findText that found nothing gives -1 and stops here. The assertion leaves only this
        // helper, and the test goes on to its own checks.
        ASSERT_GE(Index, 0);
        const bool fromAbove = Index > 0;
        // Stands one entry beside the wanted one and lets an arrow key do the last step: for 3 it
        // sets 2 and presses Down, for 0 it sets 1 and presses Up. The key matters because
        // setCurrentIndex does not emit the activated signal, which Qt keeps for choices made by
        // the user.
        Combo->setCurrentIndex(fromAbove ? Index - 1 : Index + 1);
        QTest::keyClick(Combo, fromAbove ? Qt::Key_Down : Qt::Key_Up);
    }
};

// Font name, size, charset and vertical alignment belong to none of the check boxes. Masking the
// flags with this set shows whether a click on Bold has disturbed them.
constexpr TFormatFlags KeptFlags = F::ffFontName | F::ffFontSize | F::ffFontCharset | F::ffVertAlign;

TEST_F(StyleFrameTest, BoldCyclesThroughCheckedAndGrayedAndLeavesTheFontFlags)
{
    // Bold is flagged but the font is not bold, which shows as unchecked; Italic has no flag at
    // all, which shows as grayed.
    Style->SetFormatFlags(F::ffBold | F::ffFontName | F::ffVertAlign);
    Frame.ShowFormat();
    ASSERT_EQ(Box("chBold")->checkState(), Qt::Unchecked);
    ASSERT_EQ(Box("chItalic")->checkState(), Qt::PartiallyChecked);

    Click("chBold");
    EXPECT_TRUE(Style->Font()->Style().testFlag(fsBold));
    EXPECT_TRUE(Style->FormatFlags().testFlag(F::ffBold));
    // Equality under the mask works both ways: name and alignment must still be set, and size and
    // charset must still be clear.
    EXPECT_EQ(Style->FormatFlags() & KeptFlags, F::ffFontName | F::ffVertAlign);

    Click("chBold"); // grayed: the style no longer sets boldness
    EXPECT_EQ(Box("chBold")->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(Style->FormatFlags().testFlag(F::ffBold));
    EXPECT_FALSE(Style->Font()->Style().testFlag(fsBold));
    EXPECT_EQ(Style->FormatFlags() & KeptFlags, F::ffFontName | F::ffVertAlign);
    EXPECT_FALSE(Style->FormatFlags().testFlag(F::ffItalic));

    // Unchecked and grayed both leave the font not bold; they differ in the flag alone. Here the
    // style states that text is not bold, while grayed leaves the matter open.
    Click("chBold");
    EXPECT_EQ(Box("chBold")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(Style->FormatFlags().testFlag(F::ffBold));
    EXPECT_FALSE(Style->Font()->Style().testFlag(fsBold));
}

TEST_F(StyleFrameTest, HiddenAndReadOnlyWriteAttributeAndFlag)
{
    // Every flag except the two under test is set, so both boxes start out grayed.
    Style->SetFormatFlags(F::AllFormatFlags & ~TFormatFlags(F::ffHidden | F::ffReadOnly));
    Frame.ShowFormat();
    ASSERT_EQ(Box("chHidden")->checkState(), Qt::PartiallyChecked);

    Click("chHidden"); // grayed -> unchecked: the flag is set, the attribute off
    EXPECT_TRUE(Style->FormatFlags().testFlag(F::ffHidden));
    EXPECT_FALSE(Style->GetHidden());
    Click("chHidden");
    EXPECT_TRUE(Style->GetHidden());
    // Two clicks go from grayed over unchecked to checked, and the third click below returns to
    // grayed and clears the flag.
    Click("chReadOnly");
    Click("chReadOnly");
    EXPECT_TRUE(Style->FormatFlags().testFlag(F::ffReadOnly));
    EXPECT_TRUE(Style->ReadOnly());
    Click("chReadOnly");
    EXPECT_FALSE(Style->FormatFlags().testFlag(F::ffReadOnly));
}

TEST_F(StyleFrameTest, ShowingStylesInTurnChangesNeither)
{
    TSyntaxFormat *other = Lexer.Formats()->Add();
    // The two styles differ in the hidden attribute, the flags and the border, so a control that
    // wrote while being filled would carry a value from one style into the other.
    Style->SetHidden(true);
    other->SetHidden(false);
    other->SetFormatFlags(F::ffBold);
    other->SetMultiLineBorder(true);
    const auto flags1 = Style->FormatFlags();
    const auto flags2 = other->FormatFlags();
    // Each round goes to the other style and back, so filling is tested in both directions and
    // ends on Style.
    for (int i = 0; i < 3; ++i) {
        Frame.SetFormat(other);
        Frame.SetFormat(Style);
    }
    EXPECT_TRUE(Style->GetHidden());
    EXPECT_FALSE(Style->MultiLineBorder());
    EXPECT_EQ(Style->FormatFlags(), flags1);
    EXPECT_EQ(other->FormatFlags(), flags2);
    EXPECT_TRUE(other->MultiLineBorder());
}

TEST_F(StyleFrameTest, EnablingFollowsTheStyleType)
{
    // Each row names a style type and the control groups it leaves enabled. Down the table one
    // more group goes off at a time: first the font button, then the style boxes with the vertical
    // alignment, then the font colour. The background colour stays on for all four types.
    struct Case {
        F::TFormatType Type;
        bool FontColor, FontStyle, CustomFont;
    } cases[] = {
        {F::ftCustomFont, true, true, true},
        {F::ftFontAttr, true, true, false},
        {F::ftColor, true, false, false},
        {F::ftBackGround, false, false, false},
    };
    for (const Case &c : cases) {
        // The enumerator value serves as the list index, so the entries have to stand in the order
        // of the enumeration.
        Pick(Find<QComboBox>("cbFormatType"), int(c.Type));
        // Stops the test here if the type was not written, as the checks below would then judge
        // the wrong row.
        ASSERT_EQ(Style->FormatType(), c.Type);
        EXPECT_TRUE(Find<QWidget>("cbBgColor")->isEnabled());
        EXPECT_EQ(Find<QWidget>("cbFontColor")->isEnabled(), c.FontColor) << c.Type;
        EXPECT_EQ(Find<QWidget>("cbVertAlign")->isEnabled(), c.FontStyle) << c.Type;
        for (const char *name : {"chBold", "chItalic", "chUnderline", "chStrikeOut"})
            EXPECT_EQ(Box(name)->isEnabled(), c.FontStyle) << name << c.Type;
        EXPECT_EQ(Find<QWidget>("btnCustomFont")->isEnabled(), c.CustomFont) << c.Type;
        EXPECT_TRUE(Find<QWidget>("cbFormatType")->isEnabled());
    }
    Frame.SetTypeLocked(true);
    EXPECT_FALSE(Find<QWidget>("cbFormatType")->isEnabled());
    // Loading a style recomputes what is enabled, and this must not lift the lock.
    Frame.SetFormat(Style);
    EXPECT_FALSE(Find<QWidget>("cbFormatType")->isEnabled());

    // The lock is released first, so that the type list can only be disabled because there is no
    // style.
    Frame.SetTypeLocked(false);
    Frame.SetFormat(nullptr);
    for (const char *name : {"cbFormatType", "cbBgColor", "cbFontColor", "cbVertAlign", "chBold", "btnCustomFont"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
}

TEST_F(StyleFrameTest, ListsWriteAtOnce)
{
    auto *bg = Find<TColorCombo>("cbBgColor");
    Pick(bg, bg->findText(QStringLiteral("Red")));
    EXPECT_EQ(Style->BgColor(), clRed);
    auto *fg = Find<TColorCombo>("cbFontColor");
    Pick(fg, fg->findText(QStringLiteral("Highlight Text")));
    EXPECT_EQ(Style->Font()->Color(), clHighlightText);
    // Picked after Red, so the check proves that None is written as a value and is not just the
    // initial state.
    Pick(bg, bg->findText(QStringLiteral("None")));
    EXPECT_EQ(Style->BgColor(), clNone);

    Pick(Find<QComboBox>("cbVertAlign"), 2);
    EXPECT_EQ(Style->VertAlignment(), F::vaBottom);
    Pick(Find<QComboBox>("cbChangeCase"), 4);
    EXPECT_EQ(Style->ChangeCase(), F::ccTitle);
    Click("chMultiline");
    EXPECT_TRUE(Style->MultiLineBorder());

    // The position in this array is also the side index that GetBorderType and GetBorderColor
    // take.
    const char *sides[] = {"Left", "Top", "Right", "Bottom"};
    for (int side = 0; side < 4; ++side) {
        // Each side gets a different line type, from entry 1 for Left to entry 4 for Bottom, so
        // two sides wired the wrong way round would be noticed.
        Pick(Find<QComboBox>(QStringLiteral("cbBorderType%1").arg(QLatin1String(sides[side])).toLatin1()), side + 1);
        auto *color = Find<TColorCombo>(QStringLiteral("cbBorderColor%1").arg(QLatin1String(sides[side])).toLatin1());
        Pick(color, color->findText(QStringLiteral("Blue")));
    }
    // Reading back waits until all sides are written, which also catches a later side overwriting
    // an earlier one.
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(Style->GetBorderType(side), TBorderLineType(side + 1)) << side;
        EXPECT_EQ(Style->GetBorderColor(side), clBlue) << side;
    }
}

TEST_F(StyleFrameTest, CustomColourAndCustomFontComeFromTheChoosers)
{
    // The answers are used up in order, one for each dialog below: a colour, a cancelled colour
    // chooser, then a font.
    TScriptedPrompts prompts{TScriptedAnswer::PickColor(TColor(0x123456)), TScriptedAnswer::Cancel(),
                             TScriptedAnswer::PickFont([](TFont &Font) {
                                 Font.SetName(QStringLiteral("DejaVu Sans"));
                                 Font.SetStyle(fsItalic);
                                 Font.SetColor(clMaroon);
                             })};
    // Puts the scripted prompts in place of the real dialogs for this scope. Being declared after
    // prompts, the guard is destroyed first.
    platform::TPromptsGuard guard(prompts);
    auto *bg = Find<TColorCombo>("cbBgColor");
    Pick(bg, bg->findText(QStringLiteral("Custom...")));
    EXPECT_EQ(Style->BgColor(), TColor(0x123456));
    EXPECT_EQ(bg->Selected(), TColor(0x123456));
    // The picked colour has no entry of its own, so the box shows its value as eight hexadecimal
    // digits.
    EXPECT_EQ(bg->currentText(), QStringLiteral("$00123456"));
    // A cancelled chooser keeps the colour.
    Pick(bg, bg->findText(QStringLiteral("Custom...")));
    EXPECT_EQ(Style->BgColor(), TColor(0x123456));
    EXPECT_EQ(bg->Selected(), TColor(0x123456));

    // The font button is enabled for this style type only, and a click on a disabled button would
    // open nothing.
    Pick(Find<QComboBox>("cbFormatType"), int(F::ftCustomFont));
    QTest::mouseClick(Find<QPushButton>("btnCustomFont"), Qt::LeftButton);
    EXPECT_EQ(Style->Font()->Name(), QStringLiteral("DejaVu Sans"));
    // The chosen font must also flow back into the controls: its italic style checks the box and
    // its colour appears in the colour list.
    EXPECT_EQ(Box("chItalic")->checkState(), Qt::Checked);
    EXPECT_EQ(Find<TColorCombo>("cbFontColor")->Selected(), clMaroon);
    EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(u'\n').toStdString();
    EXPECT_EQ(prompts.Remaining(), 0u);
}

TEST(BorderLineCombo, EachEntryDrawsItsSampleAtHalfHeight)
{
    // There is no fixture here, and a widget cannot be created before the application object
    // exists.
    memotest::App();
    TBorderLineCombo combo;
    ASSERT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("blSolid "));
    for (int i = 0; i < combo.count(); ++i) {
        TRecordingCanvas canvas;
        TBorderLineCombo::DrawEntry(canvas, QRect(0, 20, 60, 16), i, clWindowText);
        TRecordingCanvas expected;
        expected.Pen().SetColor(clWindowText);
        // The rectangle starts at y 20 and is 16 high, so the line runs at 20 + 8 = 28. It keeps 2
        // pixels free at each end: from 0 + 2 to 59 - 2 = 57, where 59 is the last column of a
        // width of 60.
        DrawBorderLine(expected, TBorderLineType(i), QPoint(2, 28), QPoint(57, 28));
        EXPECT_EQ(canvas.Log(), expected.Log()) << i;
        // Entry 0 is the one without a line, and it must leave the canvas empty.
        EXPECT_EQ(canvas.Drawing().isEmpty(), i == 0) << i;
    }
}

// ---------------------------------------------------------------------------------------------

struct RuleStatesTest : memotest::WithApp, ::testing::Test {
    TSyntAnalyzer Lexer;
    TTokenRule *Rule = nullptr;
    TRuleStatesFrame Frame;
    QLineEdit Other; // takes the focus away

    RuleStatesTest()
    {
        Rule = Lexer.TokenRules()->Add();
        Rule->SetStatesPresent(5);
        // A negative value makes sure that the edit shows the number with its sign.
        Rule->SetStatesRemove(-2);
        Frame.SetRule(Rule);
        Frame.show();
        Other.show();
    }
    QLineEdit *Edit(const char *Name) { return Frame.findChild<QLineEdit *>(QLatin1String(Name)); }
    void Type(QLineEdit *E, const QString &Text)
    {
        // Selecting everything first makes the typed text replace the old value and not extend it.
        E->selectAll();
        QTest::keyClicks(E, Text);
    }
    // The focus moves elsewhere (offscreen windows are not activated, so the event is sent).
    static void Leave(QLineEdit *E)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(E, &event);
    }
};

TEST_F(RuleStatesTest, EnterAndLeavingWriteTheDecimalValue)
{
    EXPECT_EQ(Edit("edPresent")->text(), QStringLiteral("5"));
    EXPECT_EQ(Edit("edReset")->text(), QStringLiteral("-2"));
    Type(Edit("edAbsent"), QStringLiteral("12"));
    QTest::keyClick(Edit("edAbsent"), Qt::Key_Return);
    EXPECT_EQ(Rule->StatesAbsent(), 12);

    Type(Edit("edSet"), QStringLiteral("64"));
    // Typing alone writes nothing; the rule still has its old value until the edit is left.
    EXPECT_EQ(Rule->StatesAdd(), 0);
    Leave(Edit("edSet"));
    EXPECT_EQ(Rule->StatesAdd(), 64);
}

TEST_F(RuleStatesTest, ANonNumberIsReportedAndRefilled)
{
    // Exactly one message is expected, and the check of Messages below would also reveal a second
    // report of the same mistake.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    // A valid value goes in first through another edit, to show that the refused one later does
    // not undo it.
    Type(Edit("edAbsent"), QStringLiteral("7"));
    Leave(Edit("edAbsent"));
    Type(Edit("edPresent"), QStringLiteral("x1"));
    // This is the Enter key of the number pad, which Qt tells apart from Return; both have to
    // commit.
    QTest::keyClick(Edit("edPresent"), Qt::Key_Enter);
    EXPECT_EQ(prompts.Messages(), QStringList{QStringLiteral("'x1' is not a valid integer value")});
    EXPECT_EQ(Rule->StatesPresent(), 5);
    EXPECT_EQ(Edit("edPresent")->text(), QStringLiteral("5"));
    EXPECT_EQ(Rule->StatesAbsent(), 7); // written when it lost the focus
}

TEST_F(RuleStatesTest, WithoutARuleTheEditsAreDisabledAndEmpty)
{
    Frame.SetRule(nullptr);
    for (const char *name : {"edPresent", "edAbsent", "edSet", "edReset"}) {
        EXPECT_FALSE(Edit(name)->isEnabled()) << name;
        EXPECT_TRUE(Edit(name)->text().isEmpty()) << name;
    }
    Frame.SetRule(Rule);
    EXPECT_TRUE(Edit("edSet")->isEnabled());
    // An unset value shows as 0, so an empty edit means that there is no rule and not that the
    // value is zero.
    EXPECT_EQ(Edit("edSet")->text(), QStringLiteral("0"));
}

} // namespace
