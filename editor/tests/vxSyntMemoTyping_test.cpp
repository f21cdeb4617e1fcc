// The typing and deleting commands 331-342, 352, 353, the mode rows 371-379, the view toggles
// 530-533 and their enabling; word bounds and word-deleting lengths; breaking lines with automatic
// indent and with automatic closing of open blocks.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxLineNumbers.h"
#include "vxNonPrinted.h"

#include "../../engine/tests/vxSyntAnalTokenize.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"

#include <gtest/gtest.h>

namespace {

using Rule = TTagBlockCondition;

class SyntMemoTyping : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;

    void Text(const char *Value) { Memo.GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    QString Text() const { return Memo.GetLines()->GetTextStr(); }
    void Options(TSyntaxMemoOptions Add, TSyntaxMemoOptions Remove = {})
    {
        Memo.SetOptions((Memo.Options() | Add) & ~Remove);
    }
    // Runs Command with the caret at (Column, Line) of Before and answers the text after it.
    QString After(const char *Before, QPoint Caret, int Command, const QVariant &Data = QVariant())
    {
        Text(Before);
        Memo.SetCaretPos(Caret);
        Memo.ExecuteCommand(Command, Data);
        return Text();
    }
};

TEST_F(SyntMemoTyping, BackspaceUnindentsToTheLineAboveIndentedLess)
{
    Options(soBackUnindent);
    const char *fixture = "a\r\n  b\r\n\r\n      c\r\n    d";
    struct Case {
        QPoint Caret;
        const char *Expected;
        QPoint CaretAfter;
    } cases[] = {
        {{4, 4}, "a\r\n  b\r\n\r\n      c\r\n  d", {2, 4}},  // to the indent of "  b" (the blank line is skipped)
        {{6, 3}, "a\r\n  b\r\n\r\n  c\r\n    d", {2, 3}},    // "  b" is the nearest indented less than 6
        {{5, 4}, "a\r\n  b\r\n\r\n      c\r\n    ", {4, 4}}, // not at the indent: one character
        {{2, 1}, "a\r\nb\r\n\r\n      c\r\n    d", {0, 1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(After(fixture, c.Caret, 331), QString::fromUtf8(c.Expected)) << c.Caret.x() << "," << c.Caret.y();
        EXPECT_EQ(Memo.CaretPos(), c.CaretAfter);
    }
    // Beyond the line end the caret only moves.
    EXPECT_EQ(After("ab", QPoint(5, 0), 331), QStringLiteral("ab"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 0));
    // Without the option one character goes.
    Options({}, soBackUnindent);
    EXPECT_EQ(After(fixture, QPoint(4, 4), 331), QStringLiteral("a\r\n  b\r\n\r\n      c\r\n   d"));
}

TEST_F(SyntMemoTyping, DeleteJoinsTheNextLineAtTheCaret)
{
    EXPECT_EQ(After("ab\r\ncd", QPoint(1, 0), 332), QStringLiteral("a\r\ncd"));
    EXPECT_EQ(After("ab\r\ncd", QPoint(2, 0), 332), QStringLiteral("abcd"));
    EXPECT_EQ(After("ab\r\ncd", QPoint(4, 0), 332), QStringLiteral("ab  cd"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 0));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(After("ab", QPoint(4, 0), 332), QStringLiteral("ab"));
}

TEST_F(SyntMemoTyping, WordDeletionStepsOverCharacterClasses)
{
    struct Case {
        int Column;
        int Command;
        const char *Expected;
    } cases[] = {
        {0, 333, "+= b  \r\nc"},       // a word and its blanks
        {4, 333, "foo b  \r\nc"},      // signs and their blanks
        {3, 333, "foo+= b  \r\nc"},    // blanks up to the next sign
        {9, 333, "foo += b c"},        // blanks and the line break up to the next word
        {8, 334, "foo +=  \r\nc"},     // backward: a word and the blank before it
        {6, 334, "foo b  \r\nc"},      // backward: signs and the blanks before them
        {4, 334, "foo+= b  \r\nc"},    // a blank first: back to the word
    };
    for (const Case &c : cases)
        EXPECT_EQ(After("foo += b  \r\nc", QPoint(c.Column, 0), c.Command), QString::fromUtf8(c.Expected))
            << c.Column << " " << c.Command;
    // At the text's ends nothing goes.
    EXPECT_EQ(After("ab", QPoint(2, 0), 333), QStringLiteral("ab"));
    EXPECT_EQ(After("ab", QPoint(0, 0), 334), QStringLiteral("ab"));
}

TEST_F(SyntMemoTyping, LineDeletingRows)
{
    EXPECT_EQ(After("abcdef", QPoint(4, 0), 335), QStringLiteral("ef"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));
    EXPECT_EQ(After("abcdef\r\nx", QPoint(2, 0), 336), QStringLiteral("ab\r\nx"));
    EXPECT_EQ(After("abcdef\r\nx", QPoint(8, 0), 336), QStringLiteral("abcdef\r\nx"));
    EXPECT_EQ(After("one\r\ntwo\r\nthree", QPoint(2, 1), 337), QStringLiteral("one\r\nthree"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 1));
    EXPECT_EQ(After("one\r\ntwo", QPoint(2, 1), 337), QStringLiteral("one\r\n"));
    EXPECT_EQ(After("one\r\ntwo", QPoint(2, 1), 338), QStringLiteral(""));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("one\r\ntwo"));
}

TEST_F(SyntMemoTyping, EnterIndentsWithAutoIndent)
{
    Options(soAutoIndentMode);
    EXPECT_EQ(After("    abc", QPoint(7, 0), 339), QStringLiteral("    abc\r\n    "));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 1));
    // Breaking inside the indent takes the indent of a line above indented less.
    EXPECT_EQ(After("  x\r\n    abc", QPoint(2, 1), 339), QStringLiteral("  x\r\n  \r\n    abc"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 2));
    Options({}, soAutoIndentMode);
    EXPECT_EQ(After("    abc", QPoint(7, 0), 339), QStringLiteral("    abc\r\n"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 1));
    // 340 breaks the line and leaves the caret.
    EXPECT_EQ(After("abcd", QPoint(2, 0), 340), QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
}

TEST_F(SyntMemoTyping, EnterClosesTheOpenedBlock)
{
    TSyntAnalyzer lexer;
    synttest::AddTokenRule(lexer, QStringLiteral("Word"), QStringLiteral("\\w+"), 2);
    synttest::AddTokenRule(lexer, QStringLiteral("Symbol"), QStringLiteral("[^\\w\\s]"), 3);
    Rule *open = synttest::AddBlock(lexer, QStringLiteral("Open"), QStringLiteral("{"));
    Rule *close = synttest::AddBlock(lexer, QStringLiteral("Close"), QStringLiteral("}"), Rule::btRangeEnd);
    open->SetBlockEndCond(close);
    close->SetBlockEndCond(open);
    open->SetAutoCloseText(QStringLiteral("}"));
    open->SetAutoCloseMode(Rule::acmCloseOpened);
    Memo.SetSyntaxAnalyzer(&lexer);

    EXPECT_EQ(After("  if {", QPoint(6, 0), 339), QStringLiteral("  if {\r\n    \r\n  }"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 1));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  if {"));

    // The nearest: the latest block of the same rule before the caret gives the closing indent.
    const char *nested = "{\r\n  {\r\n  }\r\n  x";
    EXPECT_EQ(After(nested, QPoint(3, 3), 339), QStringLiteral("{\r\n  {\r\n  }\r\n  x\r\n  \r\n}"));
    open->SetAutoCloseMode(Rule::acmCloseNearest);
    EXPECT_EQ(After(nested, QPoint(3, 3), 339), QStringLiteral("{\r\n  {\r\n  }\r\n  x\r\n    \r\n  }"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 4));

    // Not with a selection, not with soDisableAutoClose, not after a closed block.
    EXPECT_EQ(After("{ }", QPoint(3, 0), 339), QStringLiteral("{ }\r\n"));
    Memo.SetOptionsEx(Memo.OptionsEx() | soDisableAutoClose);
    EXPECT_EQ(After("{", QPoint(1, 0), 339), QStringLiteral("{\r\n"));
    Memo.SetSyntaxAnalyzer(nullptr);
}

TEST_F(SyntMemoTyping, CharactersInsertOrOverwrite)
{
    std::vector<std::pair<char32_t, int>> told;
    Memo.SetOnInsertChar(TMethod(QStringLiteral("Ins"), std::function<TAfterInsertChar>([&](TCustomSyntaxMemo *, char32_t C, int Pos) {
                                     told.emplace_back(C, Pos);
                                 })));
    EXPECT_EQ(After("abc", QPoint(1, 0), 341, QVariant::fromValue(uint('x'))), QStringLiteral("axbc"));
    EXPECT_EQ(After("abc", QPoint(1, 0), 341, QVariant::fromValue(uint(9))), QStringLiteral("abc"));
    Memo.ExecuteCommand(cmdOverwriteMode);
    EXPECT_TRUE(Memo.ReplaceMode());
    EXPECT_EQ(After("abc", QPoint(1, 0), 341, QVariant::fromValue(uint('x'))), QStringLiteral("axc"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
    // A pair is one character to overwrite, and one to write.
    EXPECT_EQ(After("a😀c", QPoint(1, 0), 341, QVariant::fromValue(uint(0x1F642))), QString::fromUtf8("a🙂c"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 0));
    // At the line end it inserts.
    EXPECT_EQ(After("ab\r\ncd", QPoint(2, 0), 341, QVariant::fromValue(uint('x'))), QStringLiteral("abx\r\ncd"));
    const std::vector<std::pair<char32_t, int>> expected{{'x', 1}, {'x', 1}, {0x1F642, 1}, {'x', 2}};
    EXPECT_EQ(told, expected);
    Memo.ExecuteCommand(cmdInsertMode);
    EXPECT_FALSE(Memo.ReplaceMode());
    Memo.ExecuteCommand(cmdToggleMode);
    EXPECT_TRUE(Memo.ReplaceMode());
    Memo.ExecuteCommand(cmdToggleMode);
    EXPECT_FALSE(Memo.ReplaceMode());

    EXPECT_EQ(After("ab", QPoint(1, 0), 342, QStringLiteral("xyz")), QStringLiteral("axyzb"));
    EXPECT_EQ(After("ab", QPoint(1, 0), 342), QStringLiteral("ab"));
    Memo.SetTabMode(tmSpaces);
    EXPECT_EQ(After("ab", QPoint(1, 0), 353), QStringLiteral("a\tb"));
}

TEST_F(SyntMemoTyping, BlockMarksAndModes)
{
    Options(soEnableBlockSel);
    Text("one two three");
    Memo.SetCaretPos(QPoint(8, 0));
    Memo.ExecuteCommand(cmdMarkSelStart);
    EXPECT_EQ(Memo.BlockStartMark(), 8);
    Memo.SetCaretPos(QPoint(4, 0));
    Memo.ExecuteCommand(cmdMarkSelEnd);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("two "));
    EXPECT_EQ(Memo.CaretPos(), QPoint(8, 0));
    Memo.ExecuteCommand(cmdResetSelection);
    EXPECT_FALSE(Memo.HasSelection());
    // Any edit forgets the mark.
    Memo.ExecuteCommand(cmdChar, QVariant::fromValue(uint('x')));
    EXPECT_EQ(Memo.BlockStartMark(), -1);
    Memo.ExecuteCommand(cmdMarkSelEnd);
    EXPECT_FALSE(Memo.HasSelection());

    Memo.ExecuteCommand(cmdColumnSelect);
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    Memo.ExecuteCommand(cmdLineSelect);
    EXPECT_EQ(Memo.SelectionMode(), msLine);
    Memo.ExecuteCommand(cmdNormalSelect);
    EXPECT_EQ(Memo.SelectionMode(), msNormal);
    Options({}, soEnableBlockSel);
    Memo.ExecuteCommand(cmdColumnSelect);
    EXPECT_EQ(Memo.SelectionMode(), msNormal);
    EXPECT_FALSE(Memo.CommandEnabled(375));
}

TEST_F(SyntMemoTyping, ViewTogglesFlipTheirProperties)
{
    const bool nonPrinted = Memo.NonPrinted()->Visible();
    Memo.ExecuteCommand(cmdShowNonPrinted);
    EXPECT_NE(Memo.NonPrinted()->Visible(), nonPrinted);
    Memo.ExecuteCommand(cmdToggleWordWrap);
    EXPECT_TRUE(Memo.WordWrap());
    Memo.ExecuteCommand(cmdToggleWordWrap);
    EXPECT_FALSE(Memo.WordWrap());
    Memo.ExecuteCommand(cmdToggleFolding);
    EXPECT_TRUE(Memo.DisableFolding());
    Memo.ExecuteCommand(cmdToggleFolding);
    EXPECT_FALSE(Memo.DisableFolding());
    const bool numbers = Memo.LineNumbers()->Visible();
    Memo.ExecuteCommand(cmdShowLineNumbers);
    EXPECT_NE(Memo.LineNumbers()->Visible(), numbers);
}

TEST_F(SyntMemoTyping, EnablingOfTheRows)
{
    Text("ab\r\ncd");
    struct Case {
        QPoint Caret;
        bool ReadOnly;
        bool Replace;
        int Command;
        QVariant Data;
        bool Enabled;
    } cases[] = {
        {{0, 0}, false, false, 331, {}, false},
        {{0, 1}, false, false, 331, {}, true}, // joins the lines
        {{1, 0}, false, false, 331, {}, true},
        {{1, 0}, true, false, 331, {}, false},
        {{0, 0}, false, false, 332, {}, true},
        {{0, 0}, true, false, 337, {}, false},
        {{0, 0}, false, false, 339, {}, true},
        {{0, 0}, true, false, 340, {}, false},
        {{0, 0}, false, false, 341, {}, false},
        {{0, 0}, false, false, 341, QVariant::fromValue(uint('a')), true},
        {{0, 0}, true, false, 342, QStringLiteral("a"), false},
        {{0, 0}, false, false, 352, {}, true},
        {{0, 0}, false, false, 371, {}, false},
        {{0, 0}, false, true, 371, {}, true},
        {{0, 0}, false, false, 372, {}, true},
        {{0, 0}, false, true, 372, {}, false},
        {{0, 0}, true, false, 373, {}, false},
        {{0, 0}, false, false, 373, {}, true},
    };
    for (const Case &c : cases) {
        Memo.SetReadOnly(false);
        Memo.SetCaretPos(c.Caret);
        Memo.SetReplaceMode(c.Replace);
        Memo.SetReadOnly(c.ReadOnly);
        EXPECT_EQ(Memo.CommandEnabled(c.Command, c.Data), c.Enabled) << c.Command << " at " << c.Caret.x() << "," << c.Caret.y();
    }
    Memo.SetReadOnly(false);
}

TEST_F(SyntMemoTyping, WordBounds)
{
    struct Case {
        const char *Text;
        QPoint P;
        int Start;
        int End;
    } cases[] = {
        {"abc def", {1, 0}, 0, 3},   // inside a word
        {"abc def", {3, 0}, 0, 3},   // right after it
        {"abc  def", {4, 0}, 4, 4},  // on a blank
        {"x\r\n\r\ny", {0, 1}, 3, 3}, // an empty line: its start
        {"a+-b", {2, 0}, 2, 2},      // between two non-word characters
        {"a 𝐀𝐁 c", {3, 0}, 2, 6},  // letters outside the Basic Multilingual Plane
        {"a 𝐀𝐁 c", {6, 0}, 2, 6},
    };
    for (const Case &c : cases) {
        Text(c.Text);
        int start = -1;
        int end = -1;
        Memo.WordBounds(c.P, start, end);
        EXPECT_EQ(start, c.Start) << c.Text << " " << c.P.x();
        EXPECT_EQ(end, c.End) << c.Text << " " << c.P.x();
    }
    Text("abc def");
    EXPECT_EQ(Memo.GetWordAtPos(QPoint(5, 0)), QStringLiteral("def"));
}

} // namespace
