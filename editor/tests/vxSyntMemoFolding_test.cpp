// Folding on the real control: which ranges fold and which lines they hide, fold states, the
// folding commands, folds following edits and new analysis results, the caret leaving folded
// text, the collapse mark per style, and a random script checked against brute force.

#include "LayoutTestSupport.h"

#include "../../engine/tests/vxSyntAnalTokenize.h"
#include "vxCommands.h"

#include "vxCollapsedRanges.h"
#include "vxMemoAppearance.h"
#include "vxUserRanges.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSysUtils.h"

#include <random>

#include <gtest/gtest.h>

namespace {

using namespace synttest;

// Words, symbols and begin ... end blocks; "end" closes a block only at a line end, and its token
// takes the line break along, so a block ends at column 0 of the line after its "end".
struct TFoldLexer {
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
    TTagBlockCondition *Begin = nullptr;
    TTagBlockCondition *End = nullptr;

    TFoldLexer()
    {
        AddTokenRule(*Lexer, QStringLiteral("EndLine"), QStringLiteral("end\\r?\\n"), 5);
        AddTokenRule(*Lexer, QStringLiteral("Word"), QStringLiteral("\\w+"), 2);
        AddTokenRule(*Lexer, QStringLiteral("Symbol"), QStringLiteral("[^\\w\\s]"), 3);
        Begin = AddBlock(*Lexer, QStringLiteral("B"), QStringLiteral("begin"));
        End = Lexer->BlockRules()->Add();
        End->SetDisplayName(QStringLiteral("E"));
        End->SetBlockType(TTagBlockCondition::btRangeEnd);
        End->ConditionList()->Add()->SetTokenTypes(1u << 5);
        Begin->SetBlockEndCond(End);
        End->SetBlockEndCond(Begin);
        Begin->SetCollapseFmt(QStringLiteral("%s0 ..."));
    }
};

// Lines: 3 holds a block on one line; 5-9 a block ending at column 0 of line 10 with a block on
// lines 7-8 inside it; 10 and 11 are blank.
const QString kText = QStringLiteral("alpha\nbeta\ngamma\ndelta begin q end\nx\n"
                                     "begin one\na\nbegin two\nb end\nc end\n\n  \nomega\nlast\n");

void Analyse(TCustomSyntaxMemo &Memo)
{
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    client->CompleteAnalysis();
    ASSERT_TRUE(memotest::WaitFor([client] { return !client->FinishThreadRunning(); }));
    QCoreApplication::processEvents();
}

QList<int> HiddenLines(TCustomSyntaxMemo &Memo)
{
    QList<int> hidden;
    for (int line = 0; line < Memo.LineCount(); ++line)
        if (!Memo.CollapsedRanges()->IsLineVisible(line))
            hidden << line;
    return hidden;
}

QList<int> Span(int From, int To)
{
    QList<int> lines;
    for (int line = From; line <= To; ++line)
        lines << line;
    return lines;
}

class Folding : public memotest::WithApp, public ::testing::Test {
protected:
    TFoldLexer Fixture;
    TSyntaxMemo Memo;
    Folding()
    {
        layouttest::UseFixedMetrics(Memo);
        Memo.SetText(kText);
        Memo.SetSyntaxAnalyzer(Fixture.Lexer);
        Analyse(Memo);
    }
};

TEST_F(Folding, WhichLinesABlockHides)
{
    const struct {
        const char *Case;
        bool EmptyLines;
        int Line;
        bool Changed;
        QList<int> Hidden;
    } rows[] = {
        {"end at column 0 of line 10", false, 5, true, Span(6, 9)},
        {"with the blank lines after it", true, 5, true, Span(6, 11)},
        {"nested block", false, 7, true, Span(8, 8)},
        {"one-line block", false, 3, false, {}},
        {"no block", false, 0, false, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        Memo.ExpandRanges(0, -1);
        Memo.SetOptions(row.EmptyLines ? Memo.Options() | soCallapseEmptyLines : Memo.Options() & ~soCallapseEmptyLines);
        EXPECT_EQ(Memo.ToggleCollapse(row.Line), row.Changed);
        EXPECT_EQ(HiddenLines(Memo), row.Hidden);
        EXPECT_EQ(Memo.GetLineCollapseState(row.Line), row.Changed ? 1 : Memo.GetLineCollapseState(row.Line));
    }
    // Toggling again opens it.
    Memo.SetOptions(Memo.Options() & ~soCallapseEmptyLines);
    Memo.ExpandRanges(0, -1);
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    EXPECT_EQ(Memo.CollapsedRanges()->Items(0)->Text, QStringLiteral("begin ..."));
    EXPECT_TRUE(Memo.ToggleCollapse(5));
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
    EXPECT_FALSE(Memo.ToggleCollapse(-1));
    EXPECT_FALSE(Memo.ToggleCollapse(Memo.LineCount()));
}

TEST_F(Folding, ToggleNestedOpensWithTheInnerFoldsAndFoldsOnlyChildren)
{
    // On an open block: the children fold, the block stays open.
    EXPECT_TRUE(Memo.ToggleNested(5));
    EXPECT_EQ(Memo.GetLineCollapseState(5), 0);
    EXPECT_EQ(Memo.GetLineCollapseState(7), 1);
    EXPECT_EQ(HiddenLines(Memo), Span(8, 8));
    // On a fold: it opens with every fold inside it.
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 2);
    EXPECT_TRUE(Memo.ToggleNested(5));
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
    EXPECT_FALSE(Memo.ToggleNested(0));
}

TEST_F(Folding, CollapseNearestAndCollapseText)
{
    // The innermost block around the end of a line.
    Memo.CollapseNearest(6);
    EXPECT_EQ(HiddenLines(Memo), Span(6, 9));
    Memo.ExpandRanges(0, -1);
    Memo.CollapseNearest(8);
    EXPECT_EQ(HiddenLines(Memo), Span(8, 8));
    Memo.ExpandRanges(0, -1);
    Memo.CollapseNearest(0);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);

    // A selection folds as a Manual range from its first to its last line.
    Memo.SetSelection(Memo.LineIndex(1) + 2, Memo.LineIndex(3) + 1 - (Memo.LineIndex(1) + 2));
    Memo.ExecuteCommand(cmdCollapseSelection);
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 1);
    EXPECT_TRUE(Memo.CollapsedRanges()->Items(0)->Manual);
    EXPECT_EQ(HiddenLines(Memo), Span(2, 3));
    // Within one line nothing folds.
    Memo.CollapseText(Memo.LineIndex(0), Memo.LineIndex(0) + 3);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 1);
}

TEST_F(Folding, StatePrecedenceOverLexerAndUserRanges)
{
    // A collapsible user range over lines 12-13 and one from line 9 to line 12 inside nothing of
    // the lexer's.
    TUserRange *tail = Memo.UserRanges()->Add();
    tail->SetStartPos(Memo.LineIndex(12));
    tail->SetEndPos(Memo.LineIndex(13) + 2);
    tail->SetCollapsable(true);
    TUserRange *across = Memo.UserRanges()->Add();
    across->SetStartPos(Memo.LineIndex(6));
    across->SetEndPos(Memo.LineIndex(7) + 1);
    across->SetCollapsable(true);
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    ASSERT_EQ(client->GetLineFoldState(5), 0);
    ASSERT_EQ(client->GetLineFoldState(6), -2);
    ASSERT_EQ(client->GetLineFoldState(12), -3);
    const struct {
        int Line, State;
    } rows[] = {
        {5, 0},   // lexer start
        {6, 0},   // lexer inside, user start: start wins
        {7, 0},   // lexer start, user end: start wins
        {12, 0},  // user start only
        {13, -1}, // user end only
        {1, -3},  // nothing
        {-1, -3}, // outside the text
        {99, -3},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Memo.GetLineCollapseState(row.Line), row.State) << row.Line;
    ASSERT_TRUE(Memo.ToggleCollapse(12));
    EXPECT_EQ(Memo.GetLineCollapseState(12), 1);

    // DisableFolding: every line -3 and shown, the folds come back afterwards; 532 flips it.
    Memo.ExecuteCommand(cmdToggleFolding);
    EXPECT_TRUE(Memo.DisableFolding());
    for (int line = 0; line < Memo.LineCount(); ++line) {
        EXPECT_EQ(Memo.GetLineCollapseState(line), -3);
        EXPECT_TRUE(Memo.IsLineShown(line));
    }
    EXPECT_EQ(Memo.CountVisualLines(), Memo.LineCount());
    Memo.ExecuteCommand(cmdToggleFolding);
    EXPECT_FALSE(Memo.DisableFolding());
    EXPECT_EQ(Memo.GetLineCollapseState(12), 1);
    EXPECT_FALSE(Memo.IsLineShown(13));
    EXPECT_EQ(Memo.CountVisualLines(), Memo.LineCount() - 1);

    // Active False: no user fold state.
    Memo.UserRanges()->SetActive(false);
    EXPECT_EQ(Memo.GetLineCollapseState(13), -3);
}

TEST_F(Folding, FullCollapseByLevelAndUserRanges)
{
    // A multi-line user range that is not collapsible still folds in a full collapse.
    TUserRange *user = Memo.UserRanges()->Add();
    user->SetStartPos(Memo.LineIndex(0));
    user->SetEndPos(Memo.LineIndex(2));
    EXPECT_FALSE(Memo.ToggleCollapse(0)) << "not collapsible";

    Memo.SetCollapseLevel(1);
    Memo.ExecuteCommand(cmdFullCollapse);
    // Level 1: only the inner block, plus the user range.
    EXPECT_EQ(HiddenLines(Memo), Span(1, 1) + Span(8, 8));
    Memo.ExecuteCommand(cmdFullExpand);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);

    Memo.SetCollapseLevel(-1);
    Memo.ExecuteCommand(cmdFullCollapse);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 3) << "outer, inner and the user range";
    // Opening the outer fold leaves the inner one folded.
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    EXPECT_EQ(HiddenLines(Memo), Span(1, 1) + Span(8, 8));
}

TEST_F(Folding, FullCollapseAnalysesAnUnfinishedTextFirst)
{
    Memo.ReplaceText(0, 0, QStringLiteral("begin z\nend\n"));
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    ASSERT_FALSE(client->IsFinished());
    Memo.CollapseRanges(0, -1);
    EXPECT_TRUE(client->IsFinished());
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 3);
    EXPECT_EQ(Memo.CollapsedRanges()->Items(0)->Line, 0) << "the block typed at the start";
    EXPECT_EQ(WaitCursorNesting(), 0);
}

TEST_F(Folding, CollapseAndExpandInSelection)
{
    Memo.SetSelection(Memo.LineIndex(6), Memo.LineIndex(10) - Memo.LineIndex(6));
    EXPECT_TRUE(Memo.CommandEnabled(527));
    EXPECT_FALSE(Memo.CommandEnabled(528));
    Memo.ExecuteCommand(cmdCollapseInSelection);
    // Only the inner block lies wholly in the selection.
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 1);
    EXPECT_EQ(Memo.CollapsedRanges()->Items(0)->Line, 7);
    EXPECT_TRUE(Memo.CommandEnabled(528));
    Memo.SetSelection(Memo.LineIndex(7), 3);
    Memo.ExecuteCommand(cmdExpandInSelection);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
}

TEST_F(Folding, CommandsAndTheirEnabling)
{
    Memo.SetCaretPos(QPoint(0, 5));
    EXPECT_TRUE(Memo.CommandEnabled(520));
    EXPECT_TRUE(Memo.CommandEnabled(521));
    EXPECT_FALSE(Memo.CommandEnabled(522));
    EXPECT_TRUE(Memo.CommandEnabled(523));
    EXPECT_FALSE(Memo.CommandEnabled(524));
    EXPECT_FALSE(Memo.CommandEnabled(525)) << "no selection";
    EXPECT_TRUE(Memo.CommandEnabled(526));
    EXPECT_FALSE(Memo.CommandEnabled(527));
    Memo.ExecuteCommand(cmdToggleCollapse);
    EXPECT_EQ(Memo.GetLineCollapseState(5), 1);
    EXPECT_TRUE(Memo.CommandEnabled(522));
    EXPECT_TRUE(Memo.CommandEnabled(524));
    Memo.ExecuteCommand(cmdExpand);
    EXPECT_EQ(Memo.GetLineCollapseState(5), 0);
    Memo.ExecuteCommand(cmdExpand); // not on a fold: nothing
    EXPECT_EQ(Memo.GetLineCollapseState(5), 0);
    // 526: toggles on a start, folds the nearest block inside one.
    Memo.SetCaretPos(QPoint(0, 6));
    Memo.ExecuteCommand(cmdToggleCollapseNearest);
    EXPECT_EQ(Memo.GetLineCollapseState(5), 1);
    Memo.ExecuteCommand(cmdToggleCollapseNearest);
    EXPECT_EQ(Memo.GetLineCollapseState(5), 0);
    Memo.SetCaretPos(QPoint(0, 1));
    EXPECT_FALSE(Memo.CommandEnabled(520));
    EXPECT_FALSE(Memo.CommandEnabled(521));
    EXPECT_FALSE(Memo.CommandEnabled(526));
    // 525 needs a stream selection over two lines.
    Memo.SetSelection(0, 3);
    EXPECT_FALSE(Memo.CommandEnabled(525));
    Memo.SetSelection(0, Memo.LineIndex(2));
    EXPECT_TRUE(Memo.CommandEnabled(525));
    // Without analyzer and user ranges there is nothing to collapse.
    TSyntaxMemo plain;
    EXPECT_FALSE(plain.CommandEnabled(523));
    plain.UserRanges()->Add();
    EXPECT_TRUE(plain.CommandEnabled(523));
}

TEST_F(Folding, TheFoldFollowsEdits)
{
    const auto fold = [this] { return Memo.CollapsedRanges()->Count() ? Memo.CollapsedRanges()->Items(0) : nullptr; };
    const struct {
        const char *Case;
        int Pos;      // offset from the fold's StartPos
        int Delete;   // characters deleted there
        const char *Insert;
        bool Stays;
        int Shift, LineShift;
    } rows[] = {
        {"insertion at StartPos moves it", 0, 0, "zz", true, 2, 0},
        {"insertion of a line before it", -2, 0, "\n", true, 1, 1},
        {"deletion wholly before it", -6, 2, "", true, -2, 0},
        {"deletion of a line before it", -2, 2, "", true, -2, -1},
        {"deletion covering StartPos", -1, 3, "", false, 0, 0},
        {"insertion inside", 3, 0, "q", false, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        Memo.SetText(kText);
        Analyse(Memo);
        ASSERT_TRUE(Memo.ToggleCollapse(5));
        const TCollapsedRange before = *fold();
        const int at = before.StartPos + row.Pos;
        Memo.ReplaceText(at, row.Delete, QString::fromUtf8(row.Insert));
        if (!row.Stays) {
            EXPECT_EQ(fold(), nullptr);
            continue;
        }
        ASSERT_NE(fold(), nullptr);
        EXPECT_EQ(fold()->StartPos, before.StartPos + row.Shift);
        EXPECT_EQ(fold()->EndPos, before.EndPos + row.Shift);
        EXPECT_EQ(fold()->Line, before.Line + row.LineShift);
        EXPECT_FALSE(fold()->Valid);
        EXPECT_EQ(HiddenLines(Memo), Span(before.Line + row.LineShift + 1, before.Line + row.LineShift + 4));
    }
    // Typing at the very end of the folded span opens it.
    Memo.SetText(kText);
    Analyse(Memo);
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    Memo.ReplaceText(fold()->EndPos, 0, QStringLiteral("w"));
    EXPECT_EQ(fold(), nullptr);

    // Two folds heading one line; toggling removes one of them.
    Memo.SetText(kText);
    Analyse(Memo);
    Memo.CollapseText(Memo.LineIndex(5), Memo.LineIndex(6));
    Memo.CollapseBlock(Memo.GetClientAnalyzer()->CollapsibleRangeAtLine(5), true);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 2);
    EXPECT_TRUE(Memo.ToggleCollapse(5));
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 1);
}

TEST_F(Folding, NewAnalysisResolvesMovedFolds)
{
    // The outer block folded with the blank lines after it, and a Manual fold before it.
    Memo.SetOptions(Memo.Options() | soCallapseEmptyLines);
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    ASSERT_EQ(Memo.CollapsedRanges()->Items(0)->LineCount, 7);
    Memo.CollapseText(Memo.LineIndex(0), Memo.LineIndex(1) + 1);
    // Edits before them move them and make them stale.
    Memo.ReplaceText(Memo.LineIndex(2), 0, QStringLiteral("\n"));
    Memo.ReplaceText(0, 0, QStringLiteral("!"));
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 2);
    EXPECT_FALSE(Memo.CollapsedRanges()->Items(1)->Valid);
    Analyse(Memo);
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 2);
    const TCollapsedRange *manual = Memo.CollapsedRanges()->Items(0);
    EXPECT_TRUE(manual->Manual);
    EXPECT_FALSE(manual->Valid) << "a Manual fold is never re-resolved";
    // Re-resolved to the block's bound: from "begin" to the end of "c end\n" (line 11, column 0).
    const TCollapsedRange *outer = Memo.CollapsedRanges()->Items(1);
    EXPECT_TRUE(outer->Valid);
    EXPECT_EQ(outer->Line, 6);
    EXPECT_EQ(outer->EndPos, Memo.LineIndex(11));
    EXPECT_EQ(outer->LineCount, 6);
    EXPECT_EQ(HiddenLines(Memo), Span(1, 1) + Span(7, 11));

    // A fold whose block vanished goes: "x" typed before "begin" makes it a word of its own.
    Memo.ExpandRanges(0, -1);
    ASSERT_TRUE(Memo.ToggleCollapse(8));
    Memo.ReplaceText(Memo.LineIndex(8), 0, QStringLiteral("x"));
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 1);
    Analyse(Memo);
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
}

TEST_F(Folding, TheCaretLeavesTextThatGetsFolded)
{
    Memo.SetCaretPos(QPoint(1, 7));
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    // The head's mark text starts at its column 0: nothing of the line shows before it.
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 5));
    // Moving down from the head skips the folded lines.
    Memo.ExecuteCommand(cmdDown);
    EXPECT_EQ(Memo.CaretPos().y(), 10);
    Memo.ExecuteCommand(cmdUp);
    EXPECT_EQ(Memo.CaretPos().y(), 5);
    // Folding disabled and enabled again with the caret in hidden text.
    Memo.SetDisableFolding(true);
    Memo.SetCaretPos(QPoint(0, 8));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 8));
    Memo.SetDisableFolding(false);
    EXPECT_EQ(Memo.CaretPos().y(), 5);
}

TEST_F(Folding, TheCollapseMarkPerStyle)
{
    ASSERT_TRUE(Memo.ToggleCollapse(5)); // text "begin ..."
    Memo.CollapseText(Memo.LineIndex(0) + 2, Memo.LineIndex(1) + 1); // no text
    const int lineEnd5 = Memo.LineIndex(5) + Memo.LineLength(5);
    const struct {
        TCollapseStyle Style;
        int Line;
        bool HasMark;
        const char *Text;
        int Pos;
    } rows[] = {
        {csRegionName, 5, true, "begin ...", Memo.LineIndex(5)},
        {csRegionName, 0, true, "...", 2},
        {csNameWhenDefined, 5, true, "begin ...", Memo.LineIndex(5)},
        {csNameWhenDefined, 0, false, "", 0},
        {csEndEllipsis, 5, true, "...", lineEnd5},
        {csEndEllipsis, 0, true, "...", Memo.LineLength(0)},
        {csLineSeparator, 5, false, "", 0},
        {csRegionName, 1, false, "", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QStringLiteral("style %1 line %2").arg(int(row.Style)).arg(row.Line).toStdString());
        Memo.SetCollapseStyle(row.Style);
        int pos = 0;
        QString text;
        EXPECT_EQ(Memo.GetCollapsedText(row.Line, pos, text), row.HasMark);
        if (row.HasMark) {
            EXPECT_EQ(text, QString::fromUtf8(row.Text));
            EXPECT_EQ(pos, row.Pos);
        }
    }
}

TEST_F(Folding, DrawingTheMarkAndTheSeparator)
{
    ASSERT_TRUE(Memo.ToggleCollapse(5));
    TRecordingCanvas canvas;
    canvas.SetCharWidth(10);
    Memo.SetCollapseStyle(csRegionName);
    Memo.DefaultStyles()->CollapseMark()->SetBorderTypeLeft(TSyntaxFormat::blSolid);
    Memo.DefaultStyles()->CollapseMark()->SetBorderColorLeft(clRed);
    EXPECT_EQ(Memo.DrawCollapseMark(canvas, 5, 40, 16, 16), 90);
    const QStringList drawing = canvas.Drawing();
    EXPECT_TRUE(drawing.join(u'\n').contains(QStringLiteral("begin ..."))) << drawing.join(u'\n').toStdString();
    EXPECT_EQ(Memo.DrawCollapseMark(canvas, 4, 40, 16, 16), 0);
    // The separator only under a head without mark text.
    canvas.ClearLog();
    EXPECT_FALSE(Memo.DrawCollapsedLineSeparator(canvas, 5, QRect(0, 16, 200, 16)));
    Memo.SetCollapseStyle(csLineSeparator);
    EXPECT_TRUE(Memo.DrawCollapsedLineSeparator(canvas, 5, QRect(0, 16, 200, 16)));
    EXPECT_FALSE(Memo.DrawCollapsedLineSeparator(canvas, 4, QRect(0, 0, 200, 16)));
    EXPECT_EQ(canvas.Drawing(), (QStringList{QStringLiteral("MoveTo(0,31)"), QStringLiteral("LineTo(200,31)")}));
}

// A caret placed beyond what a folded head line shows stops at the end of it; without a mark
// text the whole line shows.
TEST_F(Folding, TheCaretStopsAtTheEndOfAFoldedHeadsVisiblePart)
{
    Memo.SetOptions(Memo.Options() & ~soKeepCaretInText);
    Memo.CollapseText(Memo.LineIndex(0) + 2, Memo.LineIndex(1) + 1); // "al" shows, then the mark
    const struct {
        TCollapseStyle Style;
        QPoint Placed;
        QPoint Result;
    } rows[] = {
        {csRegionName, QPoint(4, 0), QPoint(2, 0)},
        {csRegionName, QPoint(1, 0), QPoint(1, 0)},
        {csEndEllipsis, QPoint(9, 0), QPoint(5, 0)}, // the line shows whole, the mark after it
        {csLineSeparator, QPoint(9, 0), QPoint(9, 0)},
        {csRegionName, QPoint(9, 2), QPoint(9, 2)}, // not a folded line
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.Style));
        Memo.SetCollapseStyle(row.Style);
        Memo.SetCaretPos(QPoint(0, 3));
        Memo.SetCaretPos(row.Placed);
        EXPECT_EQ(Memo.CaretPos(), row.Result);
    }
}

// Blocks left open to the end of the text cover every line after them. Painting the gutter finds
// each line's fold state by search: the work follows the lines shown, not the open blocks.
TEST(FoldingOpenBlocks, TheGutterDoesNotWalkEveryOpenBlock)
{
    memotest::App();
    const auto paint = [](int Open, int &StateBelow) {
        TFoldLexer fixture;
        TSyntaxMemo memo;
        layouttest::UseFixedMetrics(memo);
        memo.resize(400, 300);
        QString text;
        for (int i = 0; i < Open; ++i)
            text += QStringLiteral("begin %1\n").arg(i);
        for (int i = 0; i < 40; ++i)
            text += i % 4 == 0 ? QStringLiteral("begin x\n") : i % 4 == 2 ? QStringLiteral("y end\n") : QStringLiteral("z\n");
        memo.SetText(text);
        memo.SetSyntaxAnalyzer(fixture.Lexer);
        Analyse(memo);
        memo.SetTopLine(Open + 1);
        StateBelow = memo.GetLineCollapseState(Open + 1);
        memo.show();
        QCoreApplication::processEvents();
        const std::int64_t before = memo.GetClientAnalyzer()->CollapsibleRanges().SpanWork();
        memo.viewport()->grab(); // one paint of the view, gutter included
        return memo.GetClientAnalyzer()->CollapsibleRanges().SpanWork() - before;
    };
    int stateFew = 0;
    int stateMany = 0;
    const std::int64_t few = paint(10, stateFew);
    const std::int64_t many = paint(2000, stateMany);
    EXPECT_EQ(stateFew, -2) << "a line inside the open blocks";
    EXPECT_EQ(stateMany, -2);
    EXPECT_GT(few, 0);
    EXPECT_LE(many, 2 * few) << few << " " << many;
}

// Random folding, edits and analyses: the hidden lines are always the union of the folds' spans,
// and visibility and the next and previous shown line agree with brute force.
TEST_F(Folding, RandomScriptKeepsHiddenLinesTheUnionOfTheFolds)
{
    std::mt19937 random(23);
    const auto pick = [&random](int N) { return int(random() % unsigned(std::max(N, 1))); };
    const QStringList pieces = {QStringLiteral("begin "), QStringLiteral("end\n"), QStringLiteral("w "),
                                QStringLiteral("\n"), QStringLiteral("\n\n"), QStringLiteral("x")};
    QString text;
    for (int i = 0; i < 300; ++i)
        text += pieces[pick(int(pieces.size()))];
    Memo.SetText(text);
    Analyse(Memo);
    const auto check = [this](int Step) {
        TCollapsedRanges &folds = *Memo.CollapsedRanges();
        const int count = Memo.LineCount();
        std::vector<bool> hidden(std::size_t(count) + 2, false);
        for (int i = 0; i < folds.Count(); ++i) {
            const TCollapsedRange *fold = folds.Items(i);
            if (i > 0) {
                ASSERT_LE(folds.Items(i - 1)->Line, fold->Line) << "step " << Step;
            }
            for (int line = fold->Line + 1; line < fold->Line + fold->LineCount; ++line)
                if (line >= 0 && line < int(hidden.size()))
                    hidden[std::size_t(line)] = true;
        }
        for (int line = 0; line < int(hidden.size()); ++line) {
            int next = line;
            while (next < int(hidden.size()) && hidden[std::size_t(next)])
                ++next;
            int prev = line;
            while (prev >= 0 && hidden[std::size_t(prev)])
                --prev;
            ASSERT_EQ(folds.IsLineVisible(line), !hidden[std::size_t(line)]) << "step " << Step << " line " << line;
            ASSERT_EQ(folds.NextVisibleLine(line), next) << "step " << Step << " line " << line;
            ASSERT_EQ(folds.PrevVisibleLine(line), prev) << "step " << Step << " line " << line;
        }
        int shown = 0;
        for (int line = 0; line < count; ++line)
            shown += hidden[std::size_t(line)] ? 0 : 1;
        ASSERT_EQ(Memo.CountVisualLines(), shown) << "step " << Step;
    };
    for (int step = 0; step < 400; ++step) {
        const int length = Memo.GetTextLength();
        const int line = pick(Memo.LineCount());
        const int a = pick(length + 1);
        const int b = std::min(length, a + pick(200));
        switch (pick(10)) {
        case 0:
            Memo.ToggleCollapse(line);
            break;
        case 1:
            Memo.ToggleNested(line);
            break;
        case 2:
            Memo.SetCollapseLevel(pick(3) - 1);
            Memo.CollapseRanges(0, -1);
            break;
        case 3:
            Memo.CollapseRanges(a, b);
            break;
        case 4:
            Memo.ExpandRanges(a, b);
            break;
        case 5:
            Memo.CollapseText(a, b);
            break;
        case 6:
            Memo.CollapseNearest(line);
            break;
        case 7:
        case 8:
            Memo.ReplaceText(a, std::min(pick(12), length - a), pieces[pick(int(pieces.size()))]);
            break;
        default:
            Analyse(Memo);
            break;
        }
        check(step);
        if (HasFatalFailure())
            return;
    }
}

// The shipped PHP lexer: a function body folds from its line to the closing brace.
TEST(FoldingPhp, AFunctionBodyFolds)
{
    memotest::App();
    synttest::ShippedLibrary library;
    TSyntaxMemo memo;
    layouttest::UseFixedMetrics(memo);
    memo.SetText(QStringLiteral("<?php\n// a\n// b\n// c\n// d\nfunction f($x) {\n  $a = 1;\n\n  $b = 2;\n"
                                "  return $a;\n}\n\n\necho f(1);\n"));
    memo.SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    Analyse(memo);
    const struct {
        bool EmptyLines;
        QList<int> Hidden;
    } rows[] = {{false, Span(6, 10)}, {true, Span(6, 12)}};
    for (const auto &row : rows) {
        memo.ExpandRanges(0, -1);
        memo.SetOptions(row.EmptyLines ? memo.Options() | soCallapseEmptyLines : memo.Options() & ~soCallapseEmptyLines);
        EXPECT_TRUE(memo.ToggleCollapse(5));
        EXPECT_EQ(HiddenLines(memo), row.Hidden);
    }
    EXPECT_FALSE(memo.ToggleCollapse(13)) << "a line with no block";
    memo.ExpandRanges(0, -1);
    memo.SetOptions(memo.Options() & ~soCallapseEmptyLines);
    memo.CollapseNearest(7);
    EXPECT_EQ(HiddenLines(memo), Span(6, 10));
}

} // namespace
