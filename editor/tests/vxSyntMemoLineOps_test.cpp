// Line and word operations: letter case, block indent, line comments, sorting, moving and
// duplicating lines, aligning tokens, the block copy commands, and the enabling of their rows.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "ScriptedPrompts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using Library = synttest::ShippedLibrary;

// Runs line and word commands on a memo without a window and compares the whole text afterwards,
// often with the selection, the caret and the undo steps as well. A test sets the text, selects
// with Select or a column rectangle, and then runs a command by its number or calls the method
// behind it. Options and the read-only state stay on the memo for the rest of a test, so loops
// over cases set what they need each time. Tests with a lexer borrow it from a local library and
// must detach it before they end.
class SyntMemoLineOps : public memotest::WithApp, public ::testing::Test {
private:
    TSyntaxFormat FReadOnly; // outlives the control that asks for it

protected:
    // Must stay below FReadOnly: members are destroyed in reverse order, so the memo goes first.
    TSyntaxMemo Memo;

    void SetUp() override { Memo.SetOptions(Memo.Options() | soEnableBlockSel); }
    void Text(const QString &Value) { Memo.GetLines()->SetTextStr(Value); }
    void Text(const char *Value) { Text(QString::fromUtf8(Value)); }
    QString Text() const { return Memo.GetText(); }
    void Options(TSyntaxMemoOptions Add, TSyntaxMemoOptions Remove = {})
    {
        // Remove is applied last, so a flag given in both sets ends up off.
        Memo.SetOptions((Memo.Options() | Add) & ~Remove);
    }
    // The characters in [From, To) carry a read-only style.
    void ReadOnlyRun(int From, int To) { memotest::ReadOnlyRun(Memo, FReadOnly, From, To); }
    // Selects from (column, line) to (column, line) as a stream selection.
    void Select(QPoint From, QPoint To)
    {
        // From must not come after To, or the length would be negative. The caret is set to From
        // before the selection is made.
        const int start = Memo.CaretToPos(From);
        Memo.SetCaretPos(From);
        Memo.SetSelection(start, Memo.CaretToPos(To) - start);
    }
};

// ---- Letter case ----

TEST_F(SyntMemoLineOps, CaseModesMapCharacterByCharacterAndKeepTheLength)
{
    // These letters lie outside the Basic Multilingual Plane and take two UTF-16 units each, so
    // the mapping must work on whole code points.
    const QString deseretUpper = QString::fromUcs4(U"\U00010400x");
    const QString deseretLower = QString::fromUcs4(U"\U00010428x");
    struct Case {
        QString Before;
        TCustomSyntaxMemo::TLetterCase Mode;
        QString After;
    } cases[] = {
        {QStringLiteral("hELLO 42"), TCustomSyntaxMemo::lcToggle, QStringLiteral("Hello 42")},
        {QStringLiteral("mIXED case"), TCustomSyntaxMemo::lcTitle, QStringLiteral("Mixed Case")},
        {QString::fromUtf8("straße"), TCustomSyntaxMemo::lcUpper, QString::fromUtf8("STRAßE")},
        {QString::fromUtf8("STRAßE"), TCustomSyntaxMemo::lcLower, QString::fromUtf8("straße")},
        {deseretUpper, TCustomSyntaxMemo::lcLower, deseretLower},
        {deseretLower, TCustomSyntaxMemo::lcUpper, QString::fromUcs4(U"\U00010400X")},
        {QStringLiteral("a1_b-c"), TCustomSyntaxMemo::lcTitle, QStringLiteral("A1_B-C")},
    };
    // The ß stays in upper case, since SS would make the text longer and shift every later
    // position. In title case a letter after an underscore or hyphen starts a new word, so a1_b-c
    // gives A1_B-C.
    for (const Case &c : cases) {
        Text(c.Before);
        EXPECT_TRUE(Memo.ChangeCaseRange(0, int(c.Before.size()), c.Mode)) << c.Before.toStdString();
        EXPECT_EQ(Text(), c.After);
    }
    // Title case looks at the letter before the range.
    Text("abcDEF");
    // The range starts at D, but the c before it is a letter, so D is inside a word and becomes
    // small.
    EXPECT_TRUE(Memo.ChangeCaseRange(3, 3, TCustomSyntaxMemo::lcTitle));
    EXPECT_EQ(Text(), QStringLiteral("abcdef"));
    // Nothing to change: no text change, no undo record.
    Text("ABC");
    // Drops the records of the earlier changes, so that CanUndo speaks only for the next call.
    Memo.ClearUndo();
    EXPECT_FALSE(Memo.ChangeCaseRange(0, 3, TCustomSyntaxMemo::lcUpper));
    EXPECT_FALSE(Memo.CanUndo());
}

TEST_F(SyntMemoLineOps, WordCommandsTakeTheWordAtTheCaretAndCharacterCommandsOneCharacter)
{
    Text("one two three");
    // Column 5 is inside two, so the whole word changes although nothing is selected.
    Memo.SetCaretPos(QPoint(5, 0));
    Memo.ExecuteCommand(cmdWordUpperCase);
    EXPECT_EQ(Text(), QStringLiteral("one TWO three"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(5, 0)) << "the caret stays";
    Memo.ExecuteCommand(cmdWordTitleCase);
    EXPECT_EQ(Text(), QStringLiteral("one Two three"));
    // Without a selection 365 to 368 take the character at the caret.
    Memo.SetCaretPos(QPoint(8, 0));
    Memo.ExecuteCommand(cmdUpperCase);
    EXPECT_EQ(Text(), QStringLiteral("one Two Three"));
    // With a selection both groups take the selection, which stays.
    Select(QPoint(0, 0), QPoint(7, 0));
    Memo.ExecuteCommand(cmdWordToggleCase);
    EXPECT_EQ(Text(), QStringLiteral("ONE tWO Three"));
    EXPECT_EQ(Memo.SelStart(), 0);
    EXPECT_EQ(Memo.SelLength(), 7);
    Memo.ExecuteCommand(cmdLowerCase);
    EXPECT_EQ(Text(), QStringLiteral("one two Three"));
    // A column block: each line's part, cut at the line end.
    Text("abcd\r\nab\r\nabcd");
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 2)));
    Memo.ExecuteCommand(cmdUpperCase);
    EXPECT_EQ(Text(), QStringLiteral("aBCd\r\naB\r\naBCd"));
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(1, 0), QPoint(3, 2)));
    // One undo step restores every line.
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("abcd\r\nab\r\nabcd"));
}

TEST_F(SyntMemoLineOps, ReadOnlyTextKeepsItsCase)
{
    Text("abc def");
    ReadOnlyRun(4, 7);
    EXPECT_FALSE(Memo.ChangeCaseRange(4, 3, TCustomSyntaxMemo::lcUpper));
    EXPECT_EQ(Text(), QStringLiteral("abc def"));
    // Only the styled run is locked; the text before it can still change.
    EXPECT_TRUE(Memo.ChangeCaseRange(0, 3, TCustomSyntaxMemo::lcUpper));
    EXPECT_EQ(Text(), QStringLiteral("ABC def"));
}

// ---- Indenting ----

TEST_F(SyntMemoLineOps, UnindentKeepsTheAlignmentOnlyWithTheOption)
{
    // The indents are 4, 2 and 6, with an empty line between. Keeping the alignment shifts all
    // lines by the smallest indent, 2, and leaves 2, 0 and 4. Without it each line loses up to 4
    // on its own, which leaves 0, 0 and 2. The empty line does not count as an indent of 0, while
    // the unindented b in the later rows does and stops the whole block.
    const char *fixture = "    a\r\n  b\r\n\r\n      c\r\n";
    struct Case {
        bool KeepAlign;
        const char *Before;
        const char *After;
    } cases[] = {
        {true, fixture, "  a\r\nb\r\n\r\n    c\r\n"},
        {false, fixture, "a\r\nb\r\n\r\n  c\r\n"},
        {true, "    a\r\nb\r\n  c\r\n", "    a\r\nb\r\n  c\r\n"},
        {false, "    a\r\nb\r\n  c\r\n", "a\r\nb\r\nc\r\n"},
    };
    Memo.SetBlockIndent(4);
    for (const Case &c : cases) {
        // Sets or clears the flag explicitly, since the options carry over from the case before.
        Options(c.KeepAlign ? soUnindentKeepAlign : TSyntaxMemoOptions{}, c.KeepAlign ? TSyntaxMemoOptions{} : soUnindentKeepAlign);
        Text(c.Before);
        Memo.SelectAll();
        Memo.ExecuteCommand(cmdUnindent);
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before << " keep " << c.KeepAlign;
    }
}

TEST_F(SyntMemoLineOps, IndentMovesCaretAndSelectionAndIsOneUndoStep)
{
    Text("ab\r\n\r\n  cd\r\nef");
    Select(QPoint(1, 0), QPoint(1, 2));
    Memo.ExecuteCommand(cmdIndent);
    EXPECT_EQ(Text(), QStringLiteral("  ab\r\n\r\n    cd\r\nef")) << "the blank line stays, the line after the end stays";
    EXPECT_EQ(Memo.SelStart(), 3);
    EXPECT_EQ(Memo.SelStart() + Memo.SelLength(), Memo.CaretToPos(QPoint(3, 2)));
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 0)) << "the caret stays at the selection's start";
    // A selection ending at column 0 leaves that line out.
    Select(QPoint(0, 0), QPoint(0, 2));
    Memo.ExecuteCommand(cmdUnindent);
    EXPECT_EQ(Text(), QStringLiteral("ab\r\n\r\n    cd\r\nef"));
    // Each command is its own step: the first undo brings back the indent of ab, the second takes
    // away the indent from before.
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  ab\r\n\r\n    cd\r\nef"));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("ab\r\n\r\n  cd\r\nef"));
}

TEST_F(SyntMemoLineOps, ColumnBlocksIndentFromTheirLeftColumnWithBlanks)
{
    // Tabs are switched on to show that a block starting right of column 0 is still filled with
    // blanks.
    Memo.SetTabMode(tmTabChar);
    Options(soOptimalFill);
    Text("x = 1\r\nyy = 2");
    Memo.SetSelRect(QRect(QPoint(2, 0), QPoint(4, 1)));
    Memo.ExecuteCommand(cmdIndent);
    // Two blanks go in at column 2 of each line. The rectangle keeps its columns, so the same
    // command can be repeated.
    EXPECT_EQ(Text(), QStringLiteral("x   = 1\r\nyy   = 2"));
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(2, 0), QPoint(4, 1)));
    // From column 0 with optimal fill: tabs to the stops (every 4 columns), then blanks.
    Text("a");
    Memo.SelectAll();
    // A width of 10 is two tabs to column 8 and two blanks.
    Memo.IndentLines(0, 0, true, 0, 10);
    EXPECT_EQ(Text(), QStringLiteral("\t\t  a"));
    // Taking 3 from the width of 10 leaves 7, which is rebuilt as one tab and three blanks. The
    // fill is made anew, not cut from the old characters.
    Memo.IndentLines(0, 0, true, 0, -3);
    EXPECT_EQ(Text(), QStringLiteral("\t   a"));
}

// ---- Comments ----

TEST_F(SyntMemoLineOps, CommentsUseTheLexersLineComment)
{
    Text("a\r\nb");
    bool known = false;
    EXPECT_FALSE(Memo.LineCommandEnabled(560, known)) << "no lexer";
    Library lib;
    Memo.SetSyntaxAnalyzer(lib.Lexer(QStringLiteral("SyntAnal16")));
    ASSERT_TRUE(Memo.GetClientAnalyzer());
    Text("<?php\r\n  $a = 1;\r\n$u = \"http://x\"; // c\r\n");
    EXPECT_TRUE(Memo.CommandEnabled(560));
    Select(QPoint(0, 1), QPoint(3, 2));
    Memo.ExecuteCommand(cmdCommentLines);
    EXPECT_EQ(Text(), QStringLiteral("<?php\r\n//  $a = 1;\r\n//$u = \"http://x\"; // c\r\n"));
    Memo.SetCaretPos(QPoint(0, 1));
    Select(QPoint(0, 1), QPoint(0, 3));
    Memo.ExecuteCommand(cmdUncommentLines);
    EXPECT_EQ(Text(), QStringLiteral("<?php\r\n  $a = 1;\r\n$u = \"http://x\"; // c\r\n"));
    // Only a leading marker (after the indent) is removed.
    Text("<?php\r\n  // x\r\n$u = \"http://x\"; // c\r\n");
    Select(QPoint(0, 0), QPoint(0, 3));
    Memo.ExecuteCommand(cmdUncommentLines);
    // The indent of two blanks and the blank after the marker both stay, which makes three.
    EXPECT_EQ(Text(), QStringLiteral("<?php\r\n   x\r\n$u = \"http://x\"; // c\r\n"));
    Memo.SetReadOnly(true);
    EXPECT_FALSE(Memo.CommandEnabled(560));
    // The library is a local and is gone before the fixture's memo, so the memo must let go of the
    // lexer here.
    Memo.SetSyntaxAnalyzer(nullptr);
}

// ---- Sorting ----

TEST_F(SyntMemoLineOps, SortingOrdersWholeLines)
{
    // Case is ignored by these commands, so C sorts after b. In the third row A1 and a1 are equal
    // and stay in the order they came in.
    struct Case {
        int Command;
        const char *Before;
        const char *After;
    } cases[] = {
        {562, "b\r\nC\r\na", "a\r\nb\r\nC\r\n"}, // the unterminated last line gets its break
        {563, "b\r\nC\r\na\r\n", "C\r\nb\r\na\r\n"},
        {562, "a2\r\nA1\r\na1\r\n", "A1\r\na1\r\na2\r\n"}, // equal keys keep their order
    };
    for (const Case &c : cases) {
        Text(c.Before);
        Memo.SelectAll();
        ASSERT_TRUE(Memo.CommandEnabled(c.Command));
        Memo.ExecuteCommand(c.Command);
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
        // The selection grows with the text when the last line gets its break.
        EXPECT_EQ(Memo.SelLength(), Memo.GetTextLength()) << "the sorted lines stay selected";
    }
    // With case: the collation decides between cases, without it they are equal.
    Text("b\r\nB\r\nb\r\n");
    Memo.SortLines(true, true, 0, -1, 0);
    const QString withCase = Text();
    // The place of B depends on the collation, so both orders pass, but the two b lines must end
    // up next to each other.
    EXPECT_TRUE(withCase == QStringLiteral("b\r\nb\r\nB\r\n") || withCase == QStringLiteral("B\r\nb\r\nb\r\n"));
    Text("b\r\nB\r\nb\r\n");
    Memo.SortLines(true, false, 0, -1, 0);
    // Without case all three lines are equal, so a stable sort leaves them as they are.
    EXPECT_EQ(Text(), QStringLiteral("b\r\nB\r\nb\r\n"));
    // Two lines are not sorted.
    Text("b\r\na\r\n");
    Memo.SelectAll();
    // Not only is the command off, the direct call below must leave the two lines alone as well.
    EXPECT_FALSE(Memo.CommandEnabled(562));
    Memo.SortLines(true, false, 0, -1, 0);
    EXPECT_EQ(Text(), QStringLiteral("b\r\na\r\n"));
}

// From column 2 the keys are 3, 1 and 2, which gives y, x, z; whole lines compared would give x,
// y, z. The lines move as a whole, while the rectangle stays where it was.
TEST_F(SyntMemoLineOps, AColumnBlockSortsByItsLeftColumn)
{
    Text("z 3\r\ny 1\r\nx 2\r\n");
    Memo.SetSelRect(QRect(QPoint(2, 0), QPoint(3, 2)));
    Memo.ExecuteCommand(cmdSortAscending);
    EXPECT_EQ(Text(), QStringLiteral("y 1\r\nx 2\r\nz 3\r\n"));
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(2, 0), QPoint(3, 2)));
}

// ---- Moving and duplicating ----

TEST_F(SyntMemoLineOps, MovingLinesNeverJoinsLines)
{
    // Command 566 moves up and 567 down. A selection ending at column 0 leaves that line out, so
    // the first row moves only b. In the last two rows a line without a break ends up above
    // another one, so it has to get a break or the two would join.
    struct Case {
        const char *Before;
        QPoint From, To;
        int Command;
        const char *After;
    } cases[] = {
        {"a\r\nb\r\nc\r\n", {0, 1}, {0, 2}, 566, "b\r\na\r\nc\r\n"},
        {"a\r\nb\r\nc\r\n", {0, 0}, {0, 2}, 567, "c\r\na\r\nb\r\n"},
        {"a\r\nb\r\nc", {0, 2}, {1, 2}, 566, "a\r\nc\r\nb\r\n"},  // the block is the unterminated last line
        {"a\r\nb\r\nc", {0, 1}, {1, 1}, 567, "a\r\nc\r\nb\r\n"},  // the neighbour is
    };
    for (const Case &c : cases) {
        Text(c.Before);
        Select(c.From, c.To);
        const QString selected = Memo.GetSelText();
        ASSERT_TRUE(Memo.CommandEnabled(c.Command)) << c.Before;
        Memo.ExecuteCommand(c.Command);
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before << " " << c.Command;
        EXPECT_EQ(Memo.GetSelText(), selected) << "the selection travels with the lines";
        // The added line break must go in the same step as the move.
        Memo.Undo();
        EXPECT_EQ(Text(), QString::fromUtf8(c.Before)) << "one undo step";
    }
    Text("a\r\nb");
    Memo.SetCaretPos(QPoint(0, 0));
    EXPECT_FALSE(Memo.CommandEnabled(566));
    // The first line cannot go up and the last cannot go down; the direct calls must do nothing
    // there, just like the disabled commands.
    Memo.MoveLines(true);
    Memo.SetCaretPos(QPoint(0, 1));
    EXPECT_FALSE(Memo.CommandEnabled(567));
    Memo.MoveLines(false);
    EXPECT_EQ(Text(), QStringLiteral("a\r\nb"));
}

TEST_F(SyntMemoLineOps, DuplicatingKeepsTheCaret)
{
    Text("ab\r\ncd");
    Memo.SetCaretPos(QPoint(1, 1));
    Memo.ExecuteCommand(cmdDuplicateLine);
    // The last line has no break, so one is put between the copies and none after them.
    EXPECT_EQ(Text(), QStringLiteral("ab\r\ncd\r\ncd"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(1, 1));
    Memo.SetCaretPos(QPoint(2, 0));
    Memo.ExecuteCommand(cmdDuplicateLine);
    EXPECT_EQ(Text(), QStringLiteral("ab\r\nab\r\ncd\r\ncd"));
    // The caret stays at the same line and column, which puts it in the upper copy.
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
}

// ---- Aligning tokens ----

TEST_F(SyntMemoLineOps, AlignTokensLinesUpColumns)
{
    Library lib;
    Memo.SetSyntaxAnalyzer(lib.Lexer(QStringLiteral("SyntAnal16")));
    Text("<?php\r\n$a = 1;\r\n$bbb = 22;\r\n");
    Select(QPoint(0, 1), QPoint(0, 3));
    Memo.ExecuteCommand(cmdAlignTokens);
    const QStringList lines = Text().split(QStringLiteral("\r\n"));
    // The break at the end gives a fourth, empty part.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].indexOf(QLatin1Char('=')), lines[2].indexOf(QLatin1Char('=')));
    EXPECT_EQ(lines[1].indexOf(QLatin1Char(';')), lines[2].indexOf(QLatin1Char(';')));
    // The longer name $bbb takes columns 0 to 3 and one blank follows, so its sign stays at 5 and
    // the shorter line is padded to it.
    EXPECT_EQ(lines[2].indexOf(QLatin1Char('=')), 5);
    // A comment running over two lines: the second line continues a token.
    const QString openComment = QStringLiteral("<?php\r\n/* a\r\nb */ $x = 1;\r\n$yy = 2;\r\n");
    Text(openComment);
    Memo.AlignTokens(2, 3);
    EXPECT_EQ(Text(), openComment);
    Memo.SetSyntaxAnalyzer(nullptr);
}

// ---- Block commands ----

TEST_F(SyntMemoLineOps, BlockCommandsPasteTheSelectionAtTheirPlace)
{
    // With c selected, 620 and 621 copy it to the end and the start of the text, 622 and 623 move
    // it there, and 624 and 625 insert it beside itself.
    struct Case {
        int Command;
        const char *After;
    } cases[] = {
        {620, "ab\r\ncd\r\nefc"}, {621, "cab\r\ncd\r\nef"}, {622, "ab\r\nd\r\nefc"},
        {623, "cab\r\nd\r\nef"},  {624, "ab\r\nccd\r\nef"}, {625, "ab\r\ncTEXTd\r\nef"},
    };
    for (const Case &c : cases) {
        Text("ab\r\ncd\r\nef");
        Select(QPoint(0, 1), QPoint(1, 1));
        ASSERT_TRUE(Memo.CommandEnabled(c.Command));
        Memo.ExecuteCommand(c.Command);
        QString expected = QString::fromUtf8(c.After);
        // After this 624 and 625 expect the same text.
        expected.replace(QStringLiteral("TEXT"), QStringLiteral("c"));
        EXPECT_EQ(Text(), expected) << c.Command;
        // Every one of these commands, moving or copying, also leaves the selected text on the
        // clipboard.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c"));
    }
    // A column block goes to its left column on the line below it.
    Text("abc\r\ndef\r\nghi\r\n");
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(2, 0)));
    Memo.ExecuteCommand(cmdBlockCopyBelowTop);
    EXPECT_EQ(Text(), QStringLiteral("abc\r\ndbef\r\nghi\r\n"));
    Memo.ResetSelection();
    EXPECT_FALSE(Memo.CommandEnabled(620));
}

// ---- Enabling ----

TEST_F(SyntMemoLineOps, RowsAreEnabledByTheirState)
{
    Text("one\r\ntwo\r\nthree\r\n");
    Memo.SetCaretPos(QPoint(1, 0));
    for (int command : {350, 351, 360, 365, 368, 568})
        EXPECT_TRUE(Memo.CommandEnabled(command)) << command;
    // None of these has what it needs: there is no lexer for 560, no selection for 562, 565 and
    // 620, and no line above for 566.
    for (int command : {560, 562, 565, 566, 620})
        EXPECT_FALSE(Memo.CommandEnabled(command)) << command;
    EXPECT_TRUE(Memo.CommandEnabled(567));
    // The caret is just behind the last letter of two, and a word that ends at the caret still
    // counts.
    Memo.SetCaretPos(QPoint(3, 1));
    EXPECT_TRUE(Memo.CommandEnabled(361));
    Text("one  two");
    Memo.SetCaretPos(QPoint(4, 0));
    EXPECT_FALSE(Memo.CommandEnabled(361)) << "between blanks";
    Memo.SelectAll();
    for (int command : {565, 620, 625})
        EXPECT_TRUE(Memo.CommandEnabled(command)) << command;
    // Read-only turns off even those commands that the selection had just enabled.
    Memo.SetReadOnly(true);
    for (int command : {350, 351, 360, 365, 562, 565, 566, 567, 620, 625})
        EXPECT_FALSE(Memo.CommandEnabled(command)) << command;
}

} // namespace
