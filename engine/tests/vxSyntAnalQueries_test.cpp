// What painting, folding and the caret ask of an analysis: token and range styles, whole-line
// marks, dynamic highlighting, fold states, separators and staples, also between an edit and the
// next complete analysis, when the previous results answer shifted through the edits.
//
// No event loop runs here, so a complete analysis builds its collections at once and an edit
// leaves the stale ones in place until the test completes the analysis again.

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalTokenize.h"

#include "ScriptedPrompts.h"

#include <QFileInfo>

#include <random>

#include <gtest/gtest.h>

using namespace synttest;

namespace {

using Rule = TTagBlockCondition;

// Words (styled "Word"), symbols (unstyled), begin/end ranges and ';' separators.
struct TFixture {
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
    TSyntaxFormat *WordStyle = Lexer->Formats()->Add();
    TSyntaxFormat *BlockStyle = Lexer->Formats()->Add();
    TTokenRule *Word;
    Rule *Begin;
    Rule *End;
    Rule *Separator;

    TFixture()
    {
        WordStyle->SetDisplayName(QStringLiteral("Word"));
        BlockStyle->SetDisplayName(QStringLiteral("Block"));
        Word = AddTokenRule(*Lexer, "Word", "\\w+", 2);
        AddTokenRule(*Lexer, "Symbol", "[^\\w\\s]", 3);
        Begin = AddBlock(*Lexer, "B", "begin");
        End = AddBlock(*Lexer, "E", "end", Rule::btRangeEnd);
        Begin->SetBlockEndCond(End);
        End->SetBlockEndCond(Begin);
        Separator = AddBlock(*Lexer, "Sep", ";", Rule::btLineBreak);
    }
    // The begin/end ranges styled "Block".
    void StyleBlocks(Rule::TDynamicHighlight Dyn, Rule::THighlightPos Pos = Rule::cpAny)
    {
        Begin->SetStyleName(QStringLiteral("Block"));
        Begin->SetDynHighlight(Dyn);
        Begin->SetHighlightPos(Pos);
    }
};

// A document analysed to its end before the queries start.
class TAnalysedDocument : public TDocument {
public:
    TAnalysedDocument(TSyntAnalyzer *Lexer, const QString &Text) : TDocument(Lexer, Text) { Client().CompleteAnalysis(); }
};

// "start-end/priority" per entry.
QString Describe(const TStyleEntries &Entries)
{
    QStringList words;
    for (int i = 0; i < Entries.GetCount(); ++i) {
        const TStyleEntry *e = Entries.GetItems(i);
        words << QStringLiteral("%1-%2/%3").arg(e->StartPos).arg(e->EndPos).arg(e->Priority);
    }
    return words.join(u' ');
}

// Walks the text as the painter does, each call starting where the previous one said the styling
// changes, and names the text under every token style entry: "start-end:text".
QString WalkTokenStyles(TDocument &Doc)
{
    QStringList words;
    int pos = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        TStyleEntries entries;
        const int next = Doc.Client().GetTokenStyle(pos, entries);
        for (int i = 0; i < entries.GetCount(); ++i) {
            const TStyleEntry *e = entries.GetItems(i);
            words << QStringLiteral("%1-%2:").arg(e->StartPos).arg(e->EndPos) + Doc.Text().mid(e->StartPos, e->EndPos - e->StartPos);
        }
        if (next == -1)
            break;
        if (next <= pos)
            return QStringLiteral("stuck at %1").arg(pos);
        pos = next;
    }
    return words.join(u' ');
}

} // namespace

// ---- Token styles ---------------------------------------------------------------------------------

TEST(Queries, TokenStyleAtEachPosition)
{
    // "ab  cd;": words 0-2 and 4-6 are styled, the symbol at 6 is not.
    const struct {
        int Pos;
        int Next;
        const char *Entries;
    } cases[] = {
        {0, 2, "0-2/0"},
        {1, 2, "0-2/0"},
        {2, 4, ""}, // in the blanks before a token: its start, nothing styled
        {3, 4, ""},
        {4, 6, "4-6/0"},
        {6, 7, ""}, // a token whose rule has no style
        {7, -1, ""},
        {50, -1, ""},
    };
    TFixture f;
    f.Word->SetStyleName(QStringLiteral("Word"));
    TAnalysedDocument doc(f.Lexer, QStringLiteral("ab  cd;"));
    // In text order (the token cache answers) and backwards (every call searches).
    for (bool backwards : {false, true}) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const auto &c = cases[backwards ? std::size(cases) - 1 - k : k];
            SCOPED_TRACE(testing::Message() << "pos " << c.Pos << (backwards ? " backwards" : ""));
            TStyleEntries entries;
            EXPECT_EQ(doc.Client().GetTokenStyle(c.Pos, entries), c.Next);
            EXPECT_EQ(Describe(entries), QString::fromLatin1(c.Entries));
            if (entries.GetCount()) {
                EXPECT_EQ(entries.GetItems(0)->Style, f.WordStyle);
            }
        }
    }
}

TEST(Queries, TokenStylesBetweenEditsAreTheOldTokensShiftedThroughEveryEdit)
{
    // "alpha beta gamma": the first restart keeps the tokens it removes, the second frees what it
    // removes; until the next complete analysis the kept ones answer, moved by both edits.
    const struct {
        const char *What;
        std::vector<const char *> Edits;
        bool PaintFirst; // the painter asks for the whole text: analysed up to where the old tokens take over
        const char *Walk;
    } cases[] = {
        {"insert, then delete at the start", {"+6:XX ", "-0:2"}, false, "7-11:beta 12-17:gamma"},
        {"insert before the last word, then at the start", {"+11:ZZ ", "+0:Y"}, false, "15-20:gamma"},
        {"the second edit inside the first one's text", {"+6:one two ", "-8:3"}, false, "0-5:alpha 11-15:beta 16-21:gamma"},
        {"a deletion inside an old token", {"+0:q ", "-2:2"}, false, "2-5:pha 6-10:beta 11-16:gamma"},
        {"a deletion that takes a whole old token", {"+0:q ", "-8:5"}, false, "2-7:alpha 8-13:gamma"},
        {"painting analyses the edited part first", {"+6:XX ", "-0:2"}, true,
         "0-3:pha 4-6:XX 7-11:beta 12-17:gamma"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.Word->SetStyleName(QStringLiteral("Word"));
        TAnalysedDocument doc(f.Lexer, QStringLiteral("alpha beta gamma"));
        for (const char *edit : c.Edits)
            doc.Edit(QString::fromLatin1(edit));
        ASSERT_FALSE(doc.Client().IsFinished());
        if (c.PaintFirst)
            doc.Client().AnalyzeToPosEx(int(doc.Text().size()));
        EXPECT_EQ(WalkTokenStyles(doc), QString::fromLatin1(c.Walk)) << doc.Text().toStdString();
        // Once complete, every word of the new text is a current token.
        doc.Client().CompleteAnalysis();
        EXPECT_EQ(doc.Client().OldTokens().GetCount(), 0);
        QStringList words;
        for (const QString &w : doc.Text().split(u' ', Qt::SkipEmptyParts))
            words << w;
        QString walk = WalkTokenStyles(doc);
        QStringList texts;
        for (const QString &entry : walk.split(u' '))
            texts << entry.section(u':', 1);
        EXPECT_EQ(texts, words);
    }
}

// ---- Range styles ---------------------------------------------------------------------------------

TEST(Queries, RangeStylesFollowEditsUntilTheNextCompleteAnalysis)
{
    // "x begin a end y": the block range is styled over 2-13.
    const struct {
        const char *What;
        const char *Edit; // null: none
        int Pos;
        int Next;
        const char *Entries;
    } cases[] = {
        {"before the range", nullptr, 1, 2, ""},
        {"at its start", nullptr, 2, 13, "2-13/0"},
        {"inside", nullptr, 8, 13, "2-13/0"},
        {"at its end", nullptr, 13, -1, ""},
        {"insert before: shifted", "+0:QQQ", 4, 5, ""},
        {"insert before: at the shifted start", "+0:QQQ", 5, 16, "5-16/0"},
        {"insert before: at the shifted end", "+0:QQQ", 16, -1, ""},
        {"insert inside: the range grows", "+8:ZZZ", 9, 16, "2-16/0"},
        {"delete before: shifted back", "-0:2", 0, 11, "0-11/0"},
        // Everything the range covered is gone: it must not answer the asked position again.
        {"delete the whole range", "-2:11", 2, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.StyleBlocks(Rule::dhRange);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("x begin a end y"));
        if (c.Edit)
            doc.Edit(QString::fromLatin1(c.Edit));
        TStyleEntries entries;
        EXPECT_EQ(doc.Client().GetRangeStyles(c.Pos, entries, true), c.Next);
        EXPECT_EQ(Describe(entries), QString::fromLatin1(c.Entries));
    }
}

TEST(Queries, AfterADeletionTheNextCharacterIsStyledAndTheNextChangeLiesAhead)
{
    // Bound styles at 2-7, 10-13 and 14-19; deleting 2..13 leaves "x  begin", the last at 3-8.
    TFixture f;
    f.StyleBlocks(Rule::dhBound);
    TAnalysedDocument doc(f.Lexer, QStringLiteral("x begin a end begin"));
    doc.Delete(2, 11);
    TStyleEntries entries;
    EXPECT_EQ(doc.Client().GetRangeStyles(2, entries, false), 3);
    EXPECT_EQ(Describe(entries), QString());
    EXPECT_EQ(doc.Client().GetRangeStyles(3, entries, false), 8);
    EXPECT_EQ(Describe(entries), QStringLiteral("3-8/0"));
}

// ---- Dynamic highlighting ---------------------------------------------------------------------------

TEST(Queries, DynamicHighlightChangesOnlyWhenTheActiveSetDoes)
{
    // "begin a end x": the caret on either bound token switches the range on.
    const struct {
        int Caret;
        bool Changed;
        const char *Shown; // dynamic entries at 0 afterwards
    } steps[] = {
        {1, true, "0-5/1"}, {1, false, "0-5/1"}, {2, false, "0-5/1"}, {12, true, ""},
        {12, false, ""},    {9, true, "0-5/1"},  {0, false, "0-5/1"}, {6, true, ""},
    };
    TFixture f;
    f.StyleBlocks(Rule::dhBound, Rule::cpBoundTag);
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a end x"));
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << "caret " << s.Caret);
        EXPECT_EQ(doc.Client().UpdateDynamicHighlight(s.Caret, true), s.Changed);
        TStyleEntries entries;
        doc.Client().GetRangeStyles(0, entries, true);
        EXPECT_EQ(Describe(entries), QString::fromLatin1(s.Shown));
        entries.Clear();
        doc.Client().GetRangeStyles(0, entries, false);
        EXPECT_EQ(Describe(entries), QString()) << "without dynamic styles nothing shows";
    }
    // A whole new text frees the ranges: none stays active, so the next refresh changes nothing.
    EXPECT_TRUE(doc.Client().UpdateDynamicHighlight(1, true));
    doc.Client().TextChanged(-1, 0, 0, 0);
    EXPECT_FALSE(doc.Client().RefreshDynamicHighlight());
}

TEST(Queries, DynamicStylesShownInsideOrOutsideTheBlock)
{
    const struct {
        Rule::THighlightPos Pos;
        int Caret;
        const char *Shown;
    } cases[] = {
        {Rule::cpRange, 8, "2-13/1"},
        {Rule::cpRange, 15, ""},
        {Rule::cpOutOfRange, 8, ""},
        {Rule::cpOutOfRange, 15, "2-13/1"},
        {Rule::cpBound, 2, "2-13/1"},  // one character at the start
        {Rule::cpBound, 13, "2-13/1"}, // one character after the end
        {Rule::cpBound, 12, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "highlight pos " << c.Pos << ", caret " << c.Caret);
        TFixture f;
        f.StyleBlocks(Rule::dhRange, c.Pos);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("x begin a end y"));
        doc.Client().UpdateDynamicHighlight(c.Caret, false);
        TStyleEntries entries;
        doc.Client().GetRangeStyles(5, entries, true);
        EXPECT_EQ(Describe(entries), QString::fromLatin1(c.Shown));
    }
}

TEST(Queries, DynSelectMinActivatesOnlyTheInnermostRangeOfItsRule)
{
    // "begin begin a end end": the outer range is 0-21, the inner one 6-17; the caret sits on a.
    const struct {
        bool SelectMin;
        const char *Shown;
    } cases[] = {
        {true, "6-17/1"},
        {false, "0-21/1 6-17/1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SelectMin);
        TFixture f;
        f.StyleBlocks(Rule::dhRange, Rule::cpRange);
        f.Begin->SetDynSelectMin(c.SelectMin);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("begin begin a end end"));
        EXPECT_TRUE(doc.Client().UpdateDynamicHighlight(12, true));
        TStyleEntries entries;
        doc.Client().GetRangeStyles(12, entries, true);
        EXPECT_EQ(Describe(entries), QString::fromLatin1(c.Shown));
    }
}

TEST(Queries, NewCollectionsRefreshTheDynamicHighlightAtTheRememberedCaret)
{
    TFixture f;
    f.StyleBlocks(Rule::dhBound, Rule::cpBoundTag);
    TAnalysedDocument doc(f.Lexer, QStringLiteral("x begin a end"));
    EXPECT_FALSE(doc.Client().UpdateDynamicHighlight(0, true)) << "the caret is on no bound";
    // "begin x begin a end": the caret at 0 is now on the start token of an open range, but only
    // the next complete analysis knows.
    doc.Insert(0, QStringLiteral("begin "));
    TStyleEntries entries;
    doc.Client().GetRangeStyles(0, entries, true);
    EXPECT_EQ(Describe(entries), QString());
    doc.Client().CompleteAnalysis();
    doc.Client().GetRangeStyles(0, entries, true);
    EXPECT_EQ(Describe(entries), QStringLiteral("0-5/1"));
    EXPECT_FALSE(doc.Client().RefreshDynamicHighlight()) << "the take-over refreshed already";
}

// ---- Whole-line marks ---------------------------------------------------------------------------------

TEST(Queries, LineHighlightOfWholeLineRanges)
{
    // Lines: "a", "begin b", "end", "c". The range covers lines 1 and 2.
    const struct {
        const char *What;
        bool Highlight, Enabled, Invert;
        TSyntaxFormat::TFormatType Type;
        int Line;
        bool WantInvert;
        TColor WantBg, WantFont;
    } cases[] = {
        {"a marked line", true, true, false, TSyntaxFormat::ftFontAttr, 1, false, clYellow, clRed},
        {"its last line", true, true, true, TSyntaxFormat::ftFontAttr, 2, true, clYellow, clRed},
        {"a line outside keeps the caller's values", true, true, true, TSyntaxFormat::ftFontAttr, 0, true, clWhite, clBlack},
        {"the line after it too", true, true, false, TSyntaxFormat::ftFontAttr, 3, true, clWhite, clBlack},
        {"a background style leaves the font colour", true, true, false, TSyntaxFormat::ftBackGround, 1, false, clYellow, clBlack},
        {"a disabled style marks nothing", true, false, false, TSyntaxFormat::ftFontAttr, 1, true, clWhite, clBlack},
        {"a range that styles characters only", false, true, false, TSyntaxFormat::ftFontAttr, 1, true, clWhite, clBlack},
        {"no such line", true, true, false, TSyntaxFormat::ftFontAttr, 9, true, clWhite, clBlack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.StyleBlocks(Rule::dhRange);
        f.Begin->SetHighlight(c.Highlight);
        f.Begin->SetInvertColors(c.Invert);
        f.BlockStyle->SetBgColor(clYellow);
        f.BlockStyle->Font()->SetColor(clRed);
        f.BlockStyle->SetFormatType(c.Type);
        f.BlockStyle->SetEnabled(c.Enabled);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("a\nbegin b\nend\nc"));
        bool invert = true;
        TColor bg = clWhite;
        TColor font = clBlack;
        doc.Client().GetLineHighlight(c.Line, invert, bg, font, false);
        EXPECT_EQ(invert, c.WantInvert);
        EXPECT_EQ(bg, c.WantBg);
        EXPECT_EQ(font, c.WantFont);
    }
}

TEST(Queries, LineHighlightOfADynamicRangeNeedsTheCaretAndWithDynamic)
{
    const struct {
        int Caret;
        bool WithDynamic;
        TColor Want;
    } cases[] = {
        {4, true, clYellow},
        {4, false, clWhite},
        {14, true, clWhite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "caret " << c.Caret << " with dynamic " << c.WithDynamic);
        TFixture f;
        f.StyleBlocks(Rule::dhRange, Rule::cpRange);
        f.Begin->SetHighlight(true);
        f.BlockStyle->SetBgColor(clYellow);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("a\nbegin b\nend\nc"));
        doc.Client().UpdateDynamicHighlight(c.Caret, true);
        bool invert = false;
        TColor bg = clWhite;
        TColor font = clBlack;
        doc.Client().GetLineHighlight(1, invert, bg, font, c.WithDynamic);
        EXPECT_EQ(bg, c.Want);
    }
}

// ---- Folds ------------------------------------------------------------------------------------------

TEST(Queries, FoldStatesOfLines)
{
    // Lines: "begin a", "end begin", "b", "end", "c": one fold ends on line 1 where the next starts.
    const struct {
        const char *What;
        const char *Edit;
        std::vector<int> States;
    } cases[] = {
        {"as analysed", nullptr, {0, 0, -2, -1, -3}},
        {"a line inserted at the top, before the next analysis", "+0:zz\n", {-3, 0, 0, -2, -1, -3}},
        {"the inner line removed", "-18:2", {0, 0, -1, -3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a\nend begin\nb\nend\nc"));
        if (c.Edit)
            doc.Edit(QString::fromLatin1(c.Edit));
        std::vector<int> states;
        for (int line = 0; line < int(c.States.size()); ++line)
            states.push_back(doc.Client().GetLineFoldState(line));
        EXPECT_EQ(states, c.States);
        EXPECT_EQ(doc.Client().GetLineFoldState(-1), -3);
        EXPECT_EQ(doc.Client().GetLineFoldState(int(c.States.size())), -3);
    }
}

TEST(Queries, FoldedRangesByLineAndByPosition)
{
    // Ranges: 0-11 (line 0 to 1) and 12-23 (line 1 to 3). Each answer is the start of the found
    // range's start token, -1 for none.
    TFixture f;
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a\nend begin\nb\nend\nc"));
    auto start = [&](const TTextRange *Range) { return Range ? doc.Client().GetRangeBound(Range).x() : -1; };
    const std::pair<int, int> byLine[] = {{0, 0}, {1, 12}, {2, -1}, {3, -1}, {4, -1}, {5, -1}};
    for (const auto &[line, want] : byLine)
        EXPECT_EQ(start(doc.Client().CollapsibleRangeAtLine(line)), want) << "line " << line;
    const std::pair<int, int> byPos[] = {{0, 0}, {10, 0}, {11, -1}, {12, 12}, {19, 12}, {23, -1}, {24, -1}};
    for (const auto &[pos, want] : byPos)
        EXPECT_EQ(start(doc.Client().CollapsibleRangeAtPos(pos)), want) << "pos " << pos;
}

TEST(Queries, FoldedRangesInsideNestedFoldsAndAfterEdits)
{
    TFixture f;
    // Ranges: 0-23 (lines 0-3) and 8-19 (lines 1-2).
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a\nbegin b\nend\nend"));
    auto start = [&](const TTextRange *Range) { return Range ? doc.Client().GetRangeBound(Range).x() : -1; };
    EXPECT_EQ(start(doc.Client().CollapsibleRangeAtPos(14)), 8) << "the innermost fold";
    EXPECT_EQ(start(doc.Client().CollapsibleRangeAtPos(4)), 0);
    EXPECT_EQ(start(doc.Client().CollapsibleRangeAtLine(1)), 8);
    // An edit in the inner range cuts its end and all that follows: the folds are stale, the block
    // ranges current; the inner range still starts where its fold does.
    doc.Insert(15, QStringLiteral("xx"));
    EXPECT_EQ(start(doc.Client().CollapsibleRangeAtLine(1)), 8);
    EXPECT_EQ(start(doc.Client().CollapsibleRangeAtPos(16)), 8) << "inserted text lies in the fold";
    // An edit before both removes their block ranges: no fold refers to a range that is gone.
    doc.Insert(0, QStringLiteral("q "));
    EXPECT_EQ(doc.Client().CollapsibleRangeAtLine(0), nullptr);
    EXPECT_EQ(doc.Client().CollapsibleRangeAtPos(16), nullptr);
    EXPECT_EQ(doc.Client().GetLineFoldState(1), 0) << "the stale fold still shows, shifted";
}

TEST(Queries, FoldAtPosAfterAnEditNeverAnswersAnotherBlock)
{
    TFixture f;
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a end\nbegin b end"));
    const auto contains = [&](const TTextRange *Range, int Pos) {
        // A range still open reaches on past the analysed text.
        const QPoint bound = doc.Client().GetRangeBound(Range);
        return bound.x() >= 0 && bound.x() <= Pos && (!Range->IsClosed() || Pos <= bound.y());
    };
    // A block inserted before both: the second fold's range index now names a range that the
    // analysis made again for other text.
    doc.Insert(0, QStringLiteral("begin x end\n"));
    doc.Client().AnalyzeToPos(int(doc.Text().size()) - 1);
    const int caret = int(doc.Text().indexOf(u'b', 20)); // in "begin b end"
    for (int pos : {caret, caret + 4, 13, 2}) {
        if (const TTextRange *range = doc.Client().CollapsibleRangeAtPos(pos)) {
            EXPECT_TRUE(contains(range, pos)) << "pos " << pos << " answered " << doc.Client().GetRangeBound(range).x() << "-"
                                              << doc.Client().GetRangeBound(range).y();
        }
    }
}

// ---- Separators ------------------------------------------------------------------------------------

TEST(Queries, LineBreakAtLineTopAndBottom)
{
    // Lines: "a;", "b", "c;". Each answer is the start of the separator token found, -1 for none.
    const struct {
        Rule::TLineBreakPos Pos;
        std::vector<int> ByLine; // lines -1 .. 3
    } cases[] = {
        {Rule::lbTop, {-1, 1, -1, 6, -1}},
        {Rule::lbBottom, {-1, -1, 1, -1, -1}}, // drawn above the next line; none after the last
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pos);
        TFixture f;
        f.Separator->SetLinePos(c.Pos);
        TAnalysedDocument doc(f.Lexer, QStringLiteral("a;\nb\nc;"));
        std::vector<int> found;
        for (int line = -1; line <= 3; ++line) {
            const TLineBreakRange *r = doc.Client().LineBreakAtLine(line);
            found.push_back(r ? r->StartPos : -1);
        }
        EXPECT_EQ(found, c.ByLine);
    }
}

// ---- Staples and bounds -------------------------------------------------------------------------------

TEST(Queries, StaplesOfLinesAndTheirLines)
{
    TFixture f;
    f.Begin->SetDrawStaple(true);
    // Ranges: 0-23 (lines 0-3) and 8-19 (lines 1-2).
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a\nbegin b\nend\nend\nx"));
    const struct {
        int Line;
        const char *Staples;
    } cases[] = {{0, "0-23"}, {1, "0-23 8-19"}, {2, "0-23 8-19"}, {3, "0-23"}, {4, ""}, {5, ""}};
    for (const auto &c : cases) {
        QList<TBlockStaple *> staples;
        doc.Client().GetLineStaples(c.Line, staples);
        QStringList words;
        for (const TBlockStaple *s : staples)
            words << QStringLiteral("%1-%2").arg(s->StartPos).arg(s->EndPos);
        EXPECT_EQ(words.join(u' '), QString::fromLatin1(c.Staples)) << "line " << c.Line;
    }
    QList<TBlockStaple *> staples;
    doc.Client().GetLineStaples(1, staples);
    ASSERT_EQ(staples.size(), 2);
    staples[1]->XPos = 40;
    int first = -1, last = -1;
    doc.Client().GetStapleLines(staples[1], first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(1, 2));
    // Shifted by a line inserted at the top before the next analysis.
    doc.Insert(0, QStringLiteral("zz\n"));
    doc.Client().GetStapleLines(staples[1], first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(2, 3));
    doc.Client().ResetStaplePositions();
    EXPECT_EQ(staples[1]->XPos, -1);
}

TEST(Queries, RangeAndCollapseBounds)
{
    TFixture f;
    TMethodTable methods;
    methods.Add<TBoundDefEvent>(QStringLiteral("Inner"), [](TClientSyntAnalyzer *, TTextRange *, int &S, int &E) {
        ++S;
        if (E != -1)
            --E;
    });
    f.Lexer->SetOnGetCollapseRange(*methods.Find(QStringLiteral("Inner")));
    // "begin a b end begin c": a closed range and an open one.
    TAnalysedDocument doc(f.Lexer, QStringLiteral("begin a b end begin c"));
    TClientSyntAnalyzer &client = doc.Client();
    ASSERT_EQ(client.GetRangeCount(), 2);
    EXPECT_EQ(client.GetRangeBound(client.GetRanges(0)), QPoint(0, 13));
    EXPECT_EQ(client.GetCollapseBound(client.GetRanges(0)), QPoint(6, 9));
    EXPECT_EQ(client.GetRangeBound(client.GetRanges(1)), QPoint(14, 14)) << "open: Y is X";
    EXPECT_EQ(client.GetCollapseBound(client.GetRanges(1)), QPoint(20, 20));
}

// ---- The shipped PHP lexer under random edits ---------------------------------------------------------

namespace {

// Walks the text as the painter does (optionally analysing up to each position first, as painting
// does) and reports what a painter could not live with: an answer that does not move on, an entry
// that does not cover the asked position or lies outside the text, token entries that overlap.
void CheckPainterWalk(TDocument &Doc, bool Analyze, QStringList &Faults)
{
    const int length = int(Doc.Text().size());
    for (bool tokens : {true, false}) {
        int pos = 0;
        int lastEnd = 0;
        for (int guard = 0; guard <= length + 1; ++guard) {
            if (Analyze && tokens)
                Doc.Client().AnalyzeToPosEx(pos);
            TStyleEntries entries;
            const int next = tokens ? Doc.Client().GetTokenStyle(pos, entries) : Doc.Client().GetRangeStyles(pos, entries, true);
            const char *kind = tokens ? "token" : "range";
            for (int i = 0; i < entries.GetCount(); ++i) {
                const TStyleEntry *e = entries.GetItems(i);
                if (e->StartPos > pos || e->EndPos <= pos || e->EndPos > length)
                    Faults << QStringLiteral("%1 entry %2-%3 at %4").arg(kind).arg(e->StartPos).arg(e->EndPos).arg(pos);
                if (tokens && e->StartPos < lastEnd)
                    Faults << QStringLiteral("token entry %1-%2 overlaps the one before").arg(e->StartPos).arg(e->EndPos);
                lastEnd = e->EndPos;
            }
            if (next == -1)
                break;
            if (next <= pos) {
                Faults << QStringLiteral("%1 styles stuck at %2").arg(kind).arg(pos);
                break;
            }
            pos = next;
        }
    }
}

void CheckLineQueries(TDocument &Doc, QStringList &Faults)
{
    TClientSyntAnalyzer &client = Doc.Client();
    const int lines = Doc.Client().Lines()->GetCount();
    const int length = int(Doc.Text().size());
    for (int line = -1; line <= lines; ++line) {
        const int state = client.GetLineFoldState(line);
        if (state < -3 || state > 0)
            Faults << QStringLiteral("fold state %1 of line %2").arg(state).arg(line);
        if (const TTextRange *range = client.CollapsibleRangeAtLine(line)) {
            const QPoint bound = client.GetRangeBound(range);
            if (bound.x() < 0 || bound.x() > bound.y() || bound.y() > length)
                Faults << QStringLiteral("fold of line %1 at %2-%3").arg(line).arg(bound.x()).arg(bound.y());
        }
        client.LineBreakAtLine(line);
        QList<TBlockStaple *> staples;
        client.GetLineStaples(line, staples);
        for (const TBlockStaple *staple : staples) {
            int first = -1, last = -1;
            client.GetStapleLines(staple, first, last);
            if (first < 0 || first > last || last >= lines)
                Faults << QStringLiteral("staple of line %1 on lines %2-%3").arg(line).arg(first).arg(last);
        }
    }
    for (int pos = 0; pos <= length; pos += 7) {
        client.UpdateDynamicHighlight(pos, true);
        if (const TTextRange *range = client.CollapsibleRangeAtPos(pos)) {
            const QPoint bound = client.GetRangeBound(range);
            // A range whose end the edit cut reaches on to the end of the analysed text.
            if (bound.x() < 0 || bound.x() > pos || (range->IsClosed() && bound.y() < pos))
                Faults << QStringLiteral("fold at %1 answers the range at %2-%3").arg(pos).arg(bound.x()).arg(bound.y());
        }
    }
}

} // namespace

TEST(Queries, PaintingAPhpDocumentBetweenEditsNeverStallsOrStylesTheWrongPlace)
{
    synttest::ShippedLibrary lib;
    TSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr) << "the shipped library has its PHP lexer";
    const QString text = QStringLiteral(
        "<html><body>\n<?php\nfunction f($a) {\n  if ($a) { echo \"x $a\"; } // c\n  /* long\n  comment */\n"
        "  return [1, 2];\n}\nclass K { function m() { return 1; } }\n?>\n<script>var s = 'a'; function g() { return 1; }</script>\n"
        "<style>p { color: red; }</style>\n</body></html>\n");
    const QStringList pieces = {"\n", "//", "/*", "*/", "<?php ", "?>", "{", "}", ";", " ", "x", "echo ", "function ", "\"", "'"};
    QStringList faults;
    for (unsigned seed = 1; seed <= 8 && faults.size() < 5; ++seed) {
        std::mt19937 random(seed);
        TAnalysedDocument doc(php, text);
        const bool analyze = seed % 2 == 0;
        for (int step = 0; step < 12 && faults.size() < 5; ++step) {
            const int length = int(doc.Text().size());
            const int pos = int(random() % unsigned(length + 1));
            if (random() % 3 == 0 && pos < length)
                doc.Delete(pos, 1 + int(random() % 12));
            else
                doc.Insert(pos, pieces.at(int(random() % unsigned(pieces.size()))));
            const QString where = QStringLiteral("seed %1 step %2: ").arg(seed).arg(step);
            QStringList found;
            CheckPainterWalk(doc, analyze, found);
            CheckLineQueries(doc, found);
            for (const QString &fault : found)
                faults << where + fault;
        }
        doc.Client().CompleteAnalysis();
        QStringList found;
        CheckPainterWalk(doc, false, found);
        CheckLineQueries(doc, found);
        for (const QString &fault : found)
            faults << QStringLiteral("seed %1 complete: ").arg(seed) + fault;
    }
    EXPECT_EQ(faults, QStringList());
}
