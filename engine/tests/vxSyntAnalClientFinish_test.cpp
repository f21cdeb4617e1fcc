// The range collections of a complete analysis (styled and dynamic ranges, folds, staples, line
// separators) and the worker that builds them: its result reaches the client once, a restart
// makes a running build stale, and freeing the analyzer or a style while it runs is safe.

#include "vxSyntAnalClient.h"
#include "vxSyntAnalFinish.h"
#include "AnalysisCompare.h"
#include "TestApp.h"
#include "vxSyntAnalTokenize.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>

using namespace synttest;

namespace {

using Rule = TTagBlockCondition;

// A view that counts the Finished calls. The tests use the count both as the signal that the
// collections have been handed over and as proof that they arrived once or not at all.
class TCountingView : public IvxSyntClient {
public:
    // Format changes are ignored; only finished runs matter to these tests.
    void FormatChanged() override {}
    void Finished() override { ++FinishedCount; }
    int FinishedCount = 0;
};

// A lexer with one style and a begin/end block rule. The member order matters: Lexer is built with
// the address of Owner and Style comes from Lexer, and members are initialised in the order of
// their declaration.
struct TFixture {
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
    TSyntaxFormat *Style = Lexer->Formats()->Add();
    Rule *Begin;
    Rule *End;

    TFixture()
    {
        Style->SetDisplayName(QStringLiteral("Block"));
        // Words and single symbols become tokens, while white space matches neither rule. So
        // "begin a;" yields the three tokens 0-5, 6-7 and 7-8.
        AddTokenRule(*Lexer, "Word", "\\w+", 2);
        AddTokenRule(*Lexer, "Symbol", "[^\\w\\s]", 3);
        Begin = AddBlock(*Lexer, "B", "begin");
        End = AddBlock(*Lexer, "E", "end", Rule::btRangeEnd);
        // The two rules point at each other, so an "end" closes the nearest open "begin". Tests
        // change only Begin to alter how a range is shown or folded.
        Begin->SetBlockEndCond(End);
        End->SetBlockEndCond(Begin);
        AddBlock(*Lexer, "Sep", ";", Rule::btLineBreak);
    }
};

// "start-end" per range, layer by layer, "|" between layers.
QString Spans(const TRangeCollection &C, const std::function<QString(const TRange *)> &Extra = {})
{
    // An empty layer still adds an empty entry, so the bars tell the number of layers. A
    // collection with no layer and one with a single empty layer both give an empty string.
    QStringList layers;
    for (int l = 0; l < C.GetCount(); ++l) {
        QStringList words;
        const TRangeList *list = C.GetItems(l);
        for (int i = 0; i < list->GetCount(); ++i) {
            const TRange *r = list->GetItems(i);
            // The plus binds tighter than the stream operator, so the extra text ends up on the
            // same word as its range, as in "0-5/0".
            words << QStringLiteral("%1-%2").arg(r->StartPos).arg(r->EndPos) + (Extra ? Extra(r) : QString());
        }
        layers << words.join(u' ');
    }
    return layers.join(u'|');
}

// Adds the flags to a styled range, as in "5-8/1". The cast is unchecked, so this may only be
// passed along with a collection that holds TStyledRange items.
QString Flags(const TRange *R)
{
    return QStringLiteral("/%1").arg(static_cast<const TStyledRange *>(R)->Flags);
}

// Turns the event loop until Done holds or ten seconds have passed. Done is asked before the first
// turn, so a condition that is already met costs no events, and it may be called many times, so it
// must not change anything.
bool WaitUntil(const std::function<bool()> &Done)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition met by the very last turn still counts as success.
    return Done();
}

} // namespace

// Runs one text through each combination of highlight kind and caret position. The collections are
// read straight after CompleteAnalysis, with no view attached and without turning the event loop
// here.
TEST(ClientFinish, StylesAndDynamicRangesOfBlockRanges)
{
    // "begin a end begin b": the closed range's tokens are 0-5 and 8-11, the open one starts at 12.
    const struct {
        // Styled lists what gets a style, with its flags after the slash, and Dynamic lists where
        // the caret has to be for it. The open range has a start token only, so it adds 12-17 when
        // bounds are shown and nothing when the whole range or its inside is.
        const char *What;
        Rule::TDynamicHighlight Dyn;
        Rule::THighlightPos Pos;
        bool Highlight, Invert;
        const char *Styled;
        const char *Dynamic;
    } cases[] = {
        {"no highlighting", Rule::dhNone, Rule::cpAny, false, false, "", ""},
        {"bounds of both, only the start of the open one", Rule::dhBound, Rule::cpAny, false, false,
         "0-5/0 8-11/0 12-17/0", ""},
        {"between the bounds, closed only", Rule::dhRangeNoBound, Rule::cpAny, true, false, "5-8/1", ""},
        {"the whole range, inverted", Rule::dhRange, Rule::cpAny, false, true, "0-11/4", ""},
        {"caret at either bound character", Rule::dhRange, Rule::cpBound, false, false, "0-11/0", "0-1 11-12"},
        {"caret on either bound token", Rule::dhBound, Rule::cpBoundTag, false, false, "0-5/0 8-11/0 12-17/0",
         "0-5 8-11 12-17"},
        {"caret inside, shown outside", Rule::dhRange, Rule::cpOutOfRange, true, false, "0-11/3", "0-11"},
        {"caret at the start of either bound", Rule::dhBound, Rule::cpBoundTagBegin, false, false,
         "0-5/0 8-11/0 12-17/0", "0-1 8-9 12-13"},
    };
    // Each case gets a fixture of its own, so no setting of one row leaks into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.Begin->SetStyleName(QStringLiteral("Block"));
        f.Begin->SetDynHighlight(c.Dyn);
        f.Begin->SetHighlightPos(c.Pos);
        f.Begin->SetHighlight(c.Highlight);
        f.Begin->SetInvertColors(c.Invert);
        TDocument doc(f.Lexer, QStringLiteral("begin a end begin b"));
        doc.Client().CompleteAnalysis();
        // Bars become blanks because this table checks the ranges and their order, not which layer
        // they were put in.
        EXPECT_EQ(Spans(doc.Client().StyledRanges(), Flags).replace(u'|', u' '), QString::fromLatin1(c.Styled));
        EXPECT_EQ(Spans(doc.Client().DynamicRanges()).replace(u'|', u' '), QString::fromLatin1(c.Dynamic));
        // The first row yields no styled ranges, so the count is looked at before layer 0 is
        // fetched.
        const TRangeList *styled = doc.Client().StyledRanges().GetCount() ? doc.Client().StyledRanges().GetItems(0) : nullptr;
        if (styled && styled->GetCount()) {
            const auto *first = static_cast<const TStyledRange *>(styled->GetItems(0));
            EXPECT_EQ(first->Style, f.Style);
            // A styled range refers to a dynamic one only if its visibility depends on the caret.
            // With cpAny it is shown regardless and the pointer stays null.
            EXPECT_EQ(first->Range != nullptr, c.Pos != Rule::cpAny);
        }
    }
}

// The inner block spans 9-21, the outer one 0-28, and the last "begin" at 29 has no end. The inner
// range overlaps the outer one and so needs a second layer, while 29-36 starts behind 28 and fits
// into the first.
TEST(ClientFinish, FoldsStaplesAndSeparators)
{
    // Each row sets three switches of the begin rule. NotCollapsed takes away the folds but leaves
    // the staples, and EndOfTextClose lets the open range fold up to the end of the text at 36.
    const struct {
        const char *What;
        bool Staple, NotCollapsed, EndOfTextClose;
        const char *Folds;
        const char *Staples;
    } cases[] = {
        {"nested ranges fold in layers, open ones do not", false, false, false, "0-28|9-21", ""},
        {"with staples", true, false, false, "0-28|9-21", "0-28|9-21"},
        {"not collapsed", true, true, false, "", "0-28|9-21"},
        {"closed at the text end", false, false, true, "0-28 29-36|9-21", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.Begin->SetDrawStaple(c.Staple);
        f.Begin->SetNotCollapsed(c.NotCollapsed);
        f.Begin->SetEndOfTextClose(c.EndOfTextClose);
        TDocument doc(f.Lexer, QStringLiteral("begin a;\nbegin b;\nend;\nc end\nbegin x"));
        doc.Client().CompleteAnalysis();
        QString folds = Spans(doc.Client().CollapsibleRanges());
        EXPECT_EQ(folds, QString::fromLatin1(c.Folds));
        EXPECT_EQ(Spans(doc.Client().Staples()), QString::fromLatin1(c.Staples));
        // The semicolons at 7, 16 and 21 are separators whatever the block switches say, so this
        // expectation is the same for all rows.
        EXPECT_EQ(Spans(doc.Client().LineBreakRanges()), QStringLiteral("7-8 16-17 21-22"));
    }
}

namespace {

using TSpans = std::vector<std::pair<int, int>>; // items in text order

// A snapshot whose blocks fold over Items, every third with a staple and every other one with a
// separator at its start.
TFinishSnapshot SnapshotOf(const TSpans &Items, int TextLength)
{
    // Built by hand without a lexer or a document, so a test can shape the ranges freely. Items
    // must already be sorted by their start.
    TFinishSnapshot snapshot;
    snapshot.TextLength = TextLength;
    snapshot.RangeCount = int(Items.size());
    for (std::size_t i = 0; i < Items.size(); ++i) {
        // The bound tokens are one character wide, which is enough here because only folds,
        // staples and separators are compared afterwards.
        const auto [start, end] = Items[i];
        TFinishBlock block;
        // Staples and separators hang on the position in Items, not on the item itself. Adding or
        // removing one item therefore changes which of the later ones carry them, so the patched
        // collections have more to follow than moved positions.
        block.Index = int(i);
        block.StartToken = {start, start + 1};
        block.EndToken = {end - 1, end};
        block.Fold = {start, end};
        if (i % 3 == 0)
            block.Staple = {start, end};
        snapshot.Blocks.push_back(block);
        if (i % 2 == 0)
            snapshot.LineBreaks.push_back({{start, start + 1}, nullptr});
    }
    return snapshot;
}

QString FoldsStaplesSeparators(TFinishCollections &C)
{
    // Each fold also shows its range index, as in "0-28#0". A patched fold with the right span but
    // an index from before the edit would otherwise pass as equal.
    const auto index = [](const TRange *R) { return QStringLiteral("#%1").arg(static_cast<const TCollapsibleRange *>(R)->RangeIndex); };
    return Spans(C.Collapsible, index) + u';' + Spans(C.Staples) + u';' + Spans(C.LineBreaks);
}

// Items every few characters, nested and overlapping at random.
TSpans RandomSpans(std::mt19937 &Random, int Count)
{
    // Each start lies 0 to 3 characters behind the previous one, so the items come out sorted and
    // several may share a start. Seven in eight are 1 to 12 characters long, the others 0 to 199,
    // which makes them reach over many neighbours and forces more layers.
    TSpans items;
    int start = 0;
    for (int i = 0; i < Count; ++i) {
        start += int(Random() % 4);
        const int length = Random() % 8 == 0 ? int(Random() % 200) : 1 + int(Random() % 12);
        items.push_back({start, start + length});
    }
    return items;
}

// Moves what lies at or after Pos by Delta; an item around Pos stretches.
void Move(TSpans &Items, int Pos, int Delta)
{
    // Both ends are tested on their own. With Pos 6 and Delta 1, an item 5-9 becomes 5-10, 6-9
    // becomes 7-10, 2-6 becomes 2-7 and 1-5 stays. Pos is a copy, so it holds still even if it was
    // read from one of the items being moved.
    for (auto &[start, end] : Items) {
        if (start >= Pos)
            start += Delta;
        if (end >= Pos)
            end += Delta;
    }
}

} // namespace

// The folds, staples and separators patched after a change equal those built whole, whether the
// layers settle right behind the change, far behind it, or only after a second change, and when
// the change adds or removes layers.
TEST(ClientFinish, PatchedFoldsStaplesAndSeparatorsEqualThoseBuiltWhole)
{
    using TEdit = std::function<void(std::mt19937 &, TSpans &, int &)>;
    // Picks an item's index at random. The list must not be empty, as the remainder is taken by
    // its size.
    const auto pick = [](std::mt19937 &Random, const TSpans &Items) { return std::size_t(Random() % Items.size()); };
    // Each edit changes the items and the text length together, in the way a change of the text
    // would. The length has to stay at or beyond the last end.
    const struct {
        const char *What;
        TEdit Edit;
    } cases[] = {
        {"a letter typed", [&](std::mt19937 &R, TSpans &I, int &L) { Move(I, I[pick(R, I)].first + 1, 1), ++L; }},
        {"a letter deleted", [&](std::mt19937 &R, TSpans &I, int &L) {
             // An item of one character or less is left alone, and the length with it, so the
             // picked item never ends before it starts.
             const std::size_t k = pick(R, I);
             if (I[k].second > I[k].first + 1)
                 Move(I, I[k].first + 1, -1), --L;
         }},
        {"an item ends far later",
         [&](std::mt19937 &R, TSpans &I, int &L) { I[pick(R, I)].second += 300 + int(R() % 3000), L += 3300; }},
        {"an item ends at once", [&](std::mt19937 &R, TSpans &I, int &) {
             auto &item = I[pick(R, I)];
             item.second = item.first;
         }},
        {"items over everything behind added", [&](std::mt19937 &R, TSpans &I, int &L) {
             // Inserts one to four items that start where item k does and run to the end of the
             // text. Each of them covers everything behind it, so the number of layers goes up.
             const std::size_t k = pick(R, I);
             for (int n = int(R() % 4); n >= 0; --n)
                 I.insert(I.begin() + std::ptrdiff_t(k), {I[k].first, L});
         }},
        {"items removed", [&](std::mt19937 &R, TSpans &I, int &) {
             // Takes out one to five items from k on, but never the last one; if k is the last,
             // nothing goes. Forty rounds remove at most 200 of the 600 items, so there is always
             // one left to pick.
             const std::size_t k = pick(R, I);
             I.erase(I.begin() + std::ptrdiff_t(k), I.begin() + std::ptrdiff_t(std::min(I.size() - 1, k + 1 + R() % 5)));
         }},
        {"two letters far apart", [&](std::mt19937 &R, TSpans &I, int &L) {
             // The shifts differ by place: what lies behind both positions moves by 2 - 1 = 1,
             // which is what the length grows by, while the stretch between them moves by 2 or by
             // -1, depending on which position comes first.
             Move(I, I[pick(R, I)].first + 1, 2);
             Move(I, I[pick(R, I)].first, -1);
             ++L;
         }},
    };
    const std::atomic<bool> never{false};
    // Owns the ranges that the updates hand over. It is declared outside the loops so that such
    // ranges can outlive the rounds that replaced them.
    std::vector<std::unique_ptr<TRange>> dropped;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // A fixed seed per case makes a failing round repeat exactly, and keeps one case from
        // depending on those before it.
        std::mt19937 random(57);
        TSpans items = RandomSpans(random, 600);
        int length = items.back().second + 500;
        TFinishCollections current;
        // There are no earlier layouts yet, so null is passed and this first build is a whole one.
        // Its layouts are what the first round patches.
        auto first = BuildFinishUpdate(SnapshotOf(items, length), nullptr, never);
        ApplyFinishUpdate(current, *first, INT_MAX, dropped);
        for (int round = 0; round < 40; ++round) {
            c.Edit(random, items, length);
            // Snapshots need the items in text order. A stable sort keeps items with equal starts
            // in their sequence, and with it their index, staple and separator.
            std::stable_sort(items.begin(), items.end(), [](auto &A, auto &B) { return A.first < B.first; });
            const TFinishSnapshot snapshot = SnapshotOf(items, length);
            // Built against the layouts left by the round before, so patches are stacked forty
            // deep and a small error in one of them would show in the later rounds.
            auto update = BuildFinishUpdate(snapshot, current.Layouts, never);
            ASSERT_TRUE(update);
            // Without this check a fall-back to a whole build would make the comparison below pass
            // without any patch being tested.
            ASSERT_TRUE(update->Patches[TFinishLayouts::Folds]) << "patched, not built whole";
            ApplyFinishUpdate(current, *update, INT_MAX, dropped);
            // The same snapshot built with no regard to earlier layouts gives the reference.
            auto whole = BuildFinishCollections(snapshot, never);
            ASSERT_EQ(FoldsStaplesSeparators(current), FoldsStaplesSeparators(*whole)) << "round " << round;
        }
    }
}

// Handlers set on the lexer can change the span of a fold or a staple, or turn it down, before the
// collections are built.
TEST(ClientFinish, TheLexersSpanHandlersMoveFoldsAndStaples)
{
    TFixture f;
    f.Begin->SetDrawStaple(true);
    TMethodTable methods;
    // The handler gets token indexes, not text positions. The range covers tokens 0 to 3 of "begin
    // a b end"; one step inwards on each side leaves tokens 1 and 2, "a" at 6-7 and "b" at 8-9,
    // hence the fold 6-9.
    methods.Add<TBoundDefEvent>(QStringLiteral("Shrink"), [](TClientSyntAnalyzer *, TTextRange *, int &S, int &E) {
        ++S;
        --E;
    });
    // An end of -1 says that there is to be no staple, although the rule asks for one.
    methods.Add<TBoundDefEvent>(QStringLiteral("Drop"), [](TClientSyntAnalyzer *, TTextRange *, int &, int &E) { E = -1; });
    f.Lexer->SetOnGetCollapseRange(*methods.Find(QStringLiteral("Shrink")));
    f.Lexer->SetOnGetStapleRange(*methods.Find(QStringLiteral("Drop")));
    TDocument doc(f.Lexer, QStringLiteral("begin a b end"));
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(Spans(doc.Client().CollapsibleRanges()), QStringLiteral("6-9"));
    EXPECT_EQ(Spans(doc.Client().Staples()), QString());
}

// Completes an analysis, makes it stale by an edit, completes it again, and expects one Finished
// call for the two runs.
TEST(ClientFinish, TheWorkersResultReachesTheViewOnceAndStaleResultsAreDropped)
{
    App();
    TFixture f;
    f.Begin->SetDrawStaple(true);
    TCountingView view;
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("begin a;\nbegin b; end\nend\n");
    TDocument doc(f.Lexer, text, &view);
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(view.FinishedCount, 0) << "the collections come from the event loop";
    // An edit before the result arrives: that result is stale and never taken over.
    doc.Insert(0, QStringLiteral("x "));
    // The edit alone ends the run; nobody has to turn the event loop or call CompleteAnalysis
    // first.
    EXPECT_FALSE(doc.Client().FinishThreadRunning());
    doc.Client().CompleteAnalysis();
    ASSERT_TRUE(WaitUntil([&] { return view.FinishedCount > 0; }));
    // A late result of the first run would only show up in further turns of the loop, so some are
    // made before the count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.FinishedCount, 1);
    // Each of the 300 blocks holds another one, so there are two layers, with the outer blocks in
    // the first.
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetCount(), 2);
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetItems(0)->GetCount(), 300);
    EXPECT_EQ(doc.Client().ChangeFixer().GetCount(), 0);
}

// Takes something away from under a running build: the analyzer, a style it refers to, or the rule
// the ranges were made by. In each case the result must not reach the view.
TEST(ClientFinish, FreeingTheAnalyzerOrAStyleWhileTheWorkerRunsIsSafe)
{
    App();
    // Four thousand ranges, so that there is real work under way when the object goes.
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("begin a; begin b; end end\n");
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        TFixture f;
        f.Begin->SetStyleName(QStringLiteral("Block"));
        f.Begin->SetDynHighlight(Rule::dhBound);
        TCountingView view;
        TDocument doc(f.Lexer, text, &view);
        doc.Client().CompleteAnalysis();
        switch (stage) {
        case 0: // the analyzer goes at once
            doc.Free();
            break;
        case 1: // the style goes: its lexer has every analysis start over
            f.Lexer->Formats()->Delete(0);
            EXPECT_FALSE(doc.Client().FinishThreadRunning());
            break;
        default: // the rule goes
            // The rule is deleted directly, although the end rule was linked to it. f.Begin must
            // not be used after this.
            delete f.Begin;
            break;
        }
        // That nothing arrives cannot be waited for, so a fixed number of turns gives a queued
        // result the chance to show up.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.FinishedCount, 0);
    }
}

namespace {

// The five collections in one line, styled ranges with their flags.
QString AllCollections(const TClientSyntAnalyzer &C)
{
    // All five strings are passed in one arg call, which fills the places in one go, so text put
    // into one place is never searched for the next.
    return QStringLiteral("styled %1; dynamic %2; folds %3; staples %4; separators %5")
        .arg(Spans(C.StyledRanges(), Flags), Spans(C.DynamicRanges()), Spans(C.CollapsibleRanges()), Spans(C.Staples()),
             Spans(C.LineBreakRanges()));
}

// Braces that light up, fold and get staples; its fold handler is slow, so that the snapshot of a
// few hundred ranges takes many slices, and counts its calls.
struct TSlowFixture : TFixture {
    // The handler stored here captures this, so a fixture must stay where it was built. It also
    // works for every analyzer on this lexer, so FoldCalls counts the calls of all of them
    // together.
    TMethodTable Methods;
    int FoldCalls = 0;

    TSlowFixture()
    {
        Begin->SetStyleName(QStringLiteral("Block"));
        Begin->SetDynHighlight(Rule::dhBound);
        Begin->SetHighlightPos(Rule::cpBoundTag);
        Begin->SetDrawStaple(true);
        Methods.Add<TBoundDefEvent>(QStringLiteral("Slow"), std::function<TBoundDefEvent>([this](TClientSyntAnalyzer *, TTextRange *, int &, int &) {
                                        ++FoldCalls;
                                        QElapsedTimer wait;
                                        wait.start();
                                        // Spins for one millisecond per range without turning the
                                        // event loop. A snapshot of 120 ranges so takes at least
                                        // 120 ms and cannot fit into a single short slice. The
                                        // span is left as it came, so the folds are the same as
                                        // without a handler.
                                        while (wait.nsecsElapsed() < 1000000) {
                                        }
                                    }));
        Lexer->SetOnGetCollapseRange(*Methods.Find(QStringLiteral("Slow")));
    }
};

// Each block is 26 characters long and holds two nested ranges and two separators. Blocks(1) folds
// as 0-25 in the first layer and 9-21 in the second.
QString Blocks(int Count)
{
    QString text;
    for (int i = 0; i < Count; ++i)
        text += QStringLiteral("begin a;\nbegin b; end\nend\n");
    return text;
}

// Runs the event loop until the snapshot of Doc's complete analysis is partly taken.
bool SnapshotHalfTaken(TDocument &Doc, const TSlowFixture &F, int RangeCount)
{
    Doc.Client().CompleteAnalysis();
    // Read after CompleteAnalysis, so only handler calls made from the event loop count as
    // progress of the snapshot.
    const int before = F.FoldCalls;
    if (!WaitUntil([&] { return F.FoldCalls > before; }))
        return false;
    // True only if the run is still on and fewer ranges than RangeCount were asked about. Callers
    // assert this, as their case means nothing once the snapshot is complete.
    return Doc.Client().FinishThreadRunning() && F.FoldCalls - before < RangeCount;
}

// The reference for the edit tests: a new analyzer on the same lexer that has never seen an edit.
// If no result arrives, the text returned matches no real collections, so the caller's comparison
// fails.
QString FreshCollections(TSyntAnalyzer *Lexer, const QString &Text)
{
    TCountingView view;
    TDocument fresh(Lexer, Text, &view);
    fresh.Client().CompleteAnalysis();
    if (!WaitUntil([&] { return view.FinishedCount > 0; }))
        return QStringLiteral("no result");
    return AllCollections(fresh.Client());
}

} // namespace

// Takes the same analysis once in one go and once in many small steps, then builds both. The
// document is not touched in between, so any difference comes from the slicing.
TEST(ClientFinish, ASnapshotTakenInPiecesEqualsOneTakenAtOnce)
{
    TFixture f;
    f.Begin->SetStyleName(QStringLiteral("Block"));
    f.Begin->SetDynHighlight(Rule::dhBound);
    f.Begin->SetHighlightPos(Rule::cpBoundTag);
    f.Begin->SetDrawStaple(true);
    TDocument doc(f.Lexer, Blocks(50) + QStringLiteral("begin open"));
    doc.Client().CompleteAnalysis();
    const std::atomic<bool> never{false};
    const std::unique_ptr<TFinishCollections> whole = BuildFinishCollections(TFinishSnapshot::Take(doc.Client().FinishSource()), never);

    TFinishSnapshotTaker taker(doc.Client().FinishSource());
    // The clock is started once and never reset, so with a budget of 0 each step finds its time
    // used up and has to give way early.
    QElapsedTimer spent; // a budget of 0 ms: a few items per step
    spent.start();
    // Starts at 1 because the step that returns true ends the loop without being counted there.
    int steps = 1;
    while (!taker.Step(spent, 0))
        ++steps;
    EXPECT_GT(steps, 10);
    // Every range and every separator was taken, none twice and none left out at the border
    // between two steps.
    EXPECT_EQ(taker.ItemsTaken(), doc.Client().GetRangeCount() + doc.Client().GetLineBreakCount());
    const std::unique_ptr<TFinishCollections> pieces = BuildFinishCollections(taker.TakeSnapshot(), never);
    ASSERT_TRUE(whole && pieces);
    EXPECT_EQ(Spans(pieces->Styled, Flags), Spans(whole->Styled, Flags));
    EXPECT_EQ(Spans(pieces->Dynamic), Spans(whole->Dynamic));
    EXPECT_EQ(Spans(pieces->Collapsible), Spans(whole->Collapsible));
    EXPECT_EQ(Spans(pieces->Staples), Spans(whole->Staples));
    EXPECT_EQ(Spans(pieces->LineBreaks), Spans(whole->LineBreaks));
    // Guards against two empty results being equal. The 50 outer blocks fold, and the open "begin"
    // at the end does not.
    EXPECT_EQ(whole->Collapsible.GetItems(0)->GetCount(), 50);
}

// Stops a snapshot halfway by a change, completes the analysis again, and compares the outcome
// with that of an analyzer which only knew the final state.
TEST(ClientFinish, AChangeBetweenSnapshotSlicesGivesTheResultOfAFreshAnalysisOnce)
{
    App();
    const int blocks = 60; // two ranges each
    // The first edit moves every range. The second goes in front of the closing "end" four
    // characters from the end of the text; the new "begin" takes that "end", which leaves the
    // outer block open. The third only reports a replaced text and leaves its content as it is,
    // and the last changes the lexer, not the text.
    const struct {
        const char *What;
        std::function<void(TDocument &, TSlowFixture &)> Change;
    } cases[] = {
        {"an edit before the ranges", [](TDocument &D, TSlowFixture &) { D.Insert(0, QStringLiteral("begin x end ")); }},
        {"an edit that opens a range near the end",
         [](TDocument &D, TSlowFixture &) { D.Insert(int(D.Client().Lines()->GetTextStr().size()) - 4, QStringLiteral("begin ")); }},
        {"the whole text replaced", [](TDocument &D, TSlowFixture &) { D.Client().TextChanged(-1, 0, 0, 0); }},
        {"a rule changes", [](TDocument &, TSlowFixture &F) { F.Begin->SetDynHighlight(Rule::dhRange); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TSlowFixture f;
        TCountingView view;
        TDocument doc(f.Lexer, Blocks(blocks), &view);
        ASSERT_TRUE(SnapshotHalfTaken(doc, f, 2 * blocks));
        c.Change(doc, f);
        EXPECT_FALSE(doc.Client().FinishThreadRunning()) << "the partial snapshot is dropped";
        doc.Client().CompleteAnalysis();
        ASSERT_TRUE(WaitUntil([&] { return view.FinishedCount > 0; }));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.FinishedCount, 1);
        // The reference runs on the lexer as the case left it, so a changed rule applies to both
        // sides.
        EXPECT_EQ(AllCollections(doc.Client()), FreshCollections(f.Lexer, doc.Client().Lines()->GetTextStr()));
        // Once the result is taken over, neither pending changes nor tokens from before the edit
        // may be left behind.
        EXPECT_EQ(doc.Client().ChangeFixer().GetCount(), 0);
        EXPECT_EQ(doc.Client().OldTokens().GetCount(), 0);
    }
}

TEST(ClientFinish, FreeingTheAnalyzerOrItsLexerWhileTheSnapshotIsHalfTakenIsClean)
{
    App();
    for (const bool freeLexer : {false, true}) {
        SCOPED_TRACE(freeLexer ? "the lexer goes" : "the analyzer goes");
        // Held by pointer so that the lexer can go while the document is still there. Normally the
        // document, declared later, is destroyed first.
        auto f = std::make_unique<TSlowFixture>();
        TCountingView view;
        TDocument doc(f->Lexer, Blocks(40), &view);
        // Forty blocks of two ranges make the 80.
        ASSERT_TRUE(SnapshotHalfTaken(doc, *f, 80));
        if (freeLexer)
            f.reset();
        else
            doc.Free();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.FinishedCount, 0);
    }
}

TEST(ClientFinish, TheDisposalThreadFreesInOrderOffTheCallersThread)
{
    // Notes its number and its thread when destroyed. The destructor runs on another thread, hence
    // the lock; the pointers lead to locals declared before the disposal thread, which therefore
    // outlive it.
    struct TTracked {
        TTracked(std::vector<int> *AOrder, std::mutex *AGuard, std::thread::id *AWhere, int AId)
            : Order(AOrder), Guard(AGuard), Where(AWhere), Id(AId)
        {
        }
        std::vector<int> *Order;
        std::mutex *Guard;
        std::thread::id *Where;
        int Id;
        ~TTracked()
        {
            std::lock_guard lock(*Guard);
            Order->push_back(Id);
            *Where = std::this_thread::get_id();
        }
    };
    std::vector<int> order;
    std::mutex guard;
    std::thread::id where;
    {
        TDisposalThread disposal;
        disposal.Dispose(std::unique_ptr<TTracked>());           // nothing to free
        disposal.Dispose(std::make_unique<TTracked>(&order, &guard, &where, 1));
        // The temporary holds the only reference, so handing it over hands over the last one, and
        // the object dies on the disposal thread.
        disposal.Dispose(std::make_shared<TTracked>(&order, &guard, &where, 2));
        // Waits until the queue is empty; without it the list could still be short when it is read
        // below.
        disposal.Drain();
        // Declared after the disposal thread and so released before that thread's destructor runs,
        // which might otherwise meet a lock held by this one.
        std::lock_guard lock(guard);
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_NE(where, std::this_thread::get_id());
        order.clear();
    }
    {
        // No Drain this time: the objects still waiting when the scope ends have to be freed by
        // the destructor, and in the order they were queued.
        TDisposalThread disposal;
        for (int i = 1; i <= 100; ++i)
            disposal.Dispose(std::make_unique<TTracked>(&order, &guard, &where, i));
    } // the destructor frees what is still queued
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

namespace {

// Completes the analysis and waits for the collections where an event loop hands them over.
void CompleteAndWait(TClientSyntAnalyzer &C, const TCountingView &View)
{
    // Read before the analysis is completed, so a result that is handed over inside the call is
    // counted as well and the wait ends at once.
    const int heard = View.FinishedCount;
    C.CompleteAnalysis();
    // Without an application object there is no event loop to wait for. A wait that runs out is
    // not reported here; it shows in the checks of the caller.
    if (QCoreApplication::instance())
        WaitUntil([&] { return View.FinishedCount > heard; });
}

} // namespace

// A text with thousands of blocks: after an edit the snapshot copies what the previous one held
// for the ranges the edit left alone or moved alike, and the collections are patched; they end
// like a fresh analysis's, whether the edit adds or removes a block or only moves them.
TEST(ClientFinish, EditsOfManyBlocksEndLikeAFreshAnalysis)
{
    TFixture f;
    f.Begin->SetStyleName(QStringLiteral("Block"));
    f.Begin->SetDynHighlight(Rule::dhBound);
    f.Begin->SetHighlightPos(Rule::cpBoundTag);
    f.Begin->SetDrawStaple(true);
    TCountingView view;
    TDocument doc(f.Lexer, Blocks(1500), &view);
    CompleteAndWait(doc.Client(), view);
    // At line starts, so that no word of a block joins the new one.
    const int middle = int(doc.Text().indexOf(u'\n', doc.Text().size() / 2)) + 1;
    const int third = int(doc.Text().indexOf(u'\n', doc.Text().size() / 3)) + 1;
    const int between = int(doc.Text().indexOf(QStringLiteral("end\nbegin a"), middle)) + 4;
    const char *edits[] = {
        "a word between two blocks", "the word deleted", "a word in the middle", "the word deleted", "a word at the start", "a word at the end",
        "a block opened in the middle", "the block gone again", "a block closed early", "a line joined at a third",
    };
    // "+" inserts text at a position and "-" deletes a number of characters from one. All
    // positions come from the text before any edit, so from the fifth script on, which puts two
    // characters at the start, the later ones add 2. The last deletes the line end in front of the
    // shifted line, at third + 2 - 1.
    const QString scripts[] = {
        QStringLiteral("+%1:x ").arg(between), QStringLiteral("-%1:2").arg(between), QStringLiteral("+%1:x ").arg(middle),  QStringLiteral("-%1:2").arg(middle), QStringLiteral("+0:x "),
        QStringLiteral("+%1: x").arg(doc.Text().size() + 2), QStringLiteral("+%1:begin ").arg(middle + 2),
        QStringLiteral("-%1:6").arg(middle + 2), QStringLiteral("+%1:end ").arg(third + 2),
        QStringLiteral("-%1:1").arg(third + 1),
    };
    // The edits pile up on one document, so each run starts from the collections patched by the
    // one before.
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(edits[i]);
        doc.Edit(scripts[i]);
        CompleteAndWait(doc.Client(), view);
        EXPECT_EQ(AllCollections(doc.Client()), FreshCollections(f.Lexer, doc.Text()));
    }
}

// Clear drops the tokens, ranges and collections but keeps the text, so completing the analysis
// afterwards has to rebuild it all from there.
TEST(ClientFinish, ClearDropsEverythingAndTheNextAnalysisStartsFromNothing)
{
    TFixture f;
    f.Begin->SetDrawStaple(true);
    TCountingView view;
    TDocument doc(f.Lexer, Blocks(20), &view);
    TClientSyntAnalyzer &c = doc.Client();
    CompleteAndWait(c, view);
    ASSERT_GT(c.CollapsibleRanges().GetCount(), 0);
    // Position 30 lies inside the second block's "begin", which starts at 26, and turns it into
    // "begixn", a plain word.
    doc.Insert(30, QStringLiteral("x")); // the restart keeps old tokens
    // Makes sure there is something to drop; otherwise the zero expected after Clear would prove
    // nothing.
    ASSERT_GT(c.OldTokens().GetCount(), 0);
    c.Clear();
    EXPECT_EQ(c.GetTokenCount(), 0);
    EXPECT_EQ(c.GetRangeCount(), 0);
    EXPECT_EQ(c.GetOpenedCount(), 0);
    EXPECT_EQ(c.GetLineBreakCount(), 0);
    EXPECT_EQ(c.OldTokens().GetCount(), 0);
    EXPECT_EQ(c.ChangeFixer().GetCount(), 0);
    EXPECT_EQ(AllCollections(c), QStringLiteral("styled ; dynamic ; folds ; staples ; separators "));
    CompleteAndWait(c, view);
    TCountingView freshView;
    TDocument fresh(f.Lexer, c.Lines()->GetTextStr(), &freshView);
    CompleteAndWait(fresh.Client(), freshView);
    EXPECT_EQ(c.GetTokenCount(), fresh.Client().GetTokenCount());
    EXPECT_EQ(AllCollections(c), AllCollections(fresh.Client()));
}

// Lets a fold handler throw while the snapshot is being taken, then lets it work and expects the
// next run to be complete.
TEST(ClientFinish, ASpanHandlerThatFailsWhileTheSnapshotIsTakenCostsOnlyThatRun)
{
    App();
    TFixture f;
    // Captured by reference, so the handler can be switched over later without being set again.
    bool failing = true;
    TMethodTable methods;
    methods.Add<TBoundDefEvent>(QStringLiteral("Fails"), std::function<TBoundDefEvent>([&failing](TClientSyntAnalyzer *, TTextRange *, int &, int &) {
                                    if (failing)
                                        throw Exception(QStringLiteral("handler failed"));
                                }));
    f.Lexer->SetOnGetCollapseRange(*methods.Find(QStringLiteral("Fails")));
    TCountingView view;
    TDocument doc(f.Lexer, Blocks(5), &view);
    QStringList reports;
    doc.Client().SetBlockErrorSink([&reports](TSyntAnalyzer *, const QString &Message) { reports << Message; });
    doc.Client().CompleteAnalysis();
    // The view is never told about a failed run, so the wait is for the run to end instead.
    ASSERT_TRUE(WaitUntil([&] { return !doc.Client().FinishThreadRunning(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.FinishedCount, 0);
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetCount(), 0);
    // Ten ranges would each make the handler throw, yet there is one report: the first failure
    // ends the run.
    ASSERT_EQ(reports.size(), 1u) << "the failure reaches the error sink";
    EXPECT_TRUE(reports[0].contains(QStringLiteral("handler failed"))) << reports[0].toStdString();

    failing = false;
    // The edit makes the analyzer start over, now with a handler that no longer throws.
    doc.Insert(0, QStringLiteral(" "));
    CompleteAndWait(doc.Client(), view);
    EXPECT_EQ(view.FinishedCount, 1);
    ASSERT_EQ(doc.Client().CollapsibleRanges().GetCount(), 2); // outer and inner blocks
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetItems(0)->GetCount(), 5);
}

// ---- Failures outside the block pass, and the threads behind the analysis ---------------------------

namespace {

// Counts the call first and throws afterwards, so a test can tell that the call arrived even
// though it failed.
class TFailingView : public TCountingView {
public:
    void Finished() override
    {
        TCountingView::Finished();
        if (Failing)
            throw Exception(QStringLiteral("view failed"));
    }
    bool Failing = true;
};

// Linux keeps one directory per thread there. Elsewhere the list is empty and the count is 0, so a
// comparison of two counts then holds without telling anything.
int ThreadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

// An exception from the view must end up in the error sink and not leave the event loop, where it
// would break out of WaitUntil.
TEST(ClientFinish, AViewThatFailsOnFinishedIsReportedAndTheEventLoopGoesOn)
{
    App();
    TFixture f;
    TFailingView view;
    TDocument doc(f.Lexer, Blocks(20), &view);
    QStringList reports;
    doc.Client().SetBlockErrorSink([&reports](TSyntAnalyzer *, const QString &Message) { reports << Message; });
    doc.Client().CompleteAnalysis();
    ASSERT_TRUE(WaitUntil([&] { return view.FinishedCount > 0; }));
    // Checked without further turns of the loop: the report is made in the same turn as the
    // failing call.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("view failed"))) << reports[0].toStdString();
    // The analyzer goes on working: the next run reaches the view again.
    view.Failing = false;
    doc.Insert(0, QStringLiteral(" "));
    doc.Client().CompleteAnalysis();
    ASSERT_TRUE(WaitUntil([&] { return view.FinishedCount > 1; }));
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetCount(), 2);
}

// The same rule for the analysis that runs in the event loop: a throwing token handler stops the
// job, is reported, and leaves the analyzer neither busy nor finished.
TEST(ClientFinish, ATokenHandlerThatFailsInIdleAnalysisIsReported)
{
    App();
    TFixture f;
    TMethodTable methods;
    // Throws only once APos is past 40, so the job gets through some tokens first and fails
    // partway.
    methods.Add<TMatchTokenEvent>(QStringLiteral("Fails"), std::function<TMatchTokenEvent>([](TTokenRule *, TParserResults *, const QString &, int APos, int &) {
                                      if (APos > 40)
                                          throw Exception(QStringLiteral("token handler failed"));
                                  }));
    f.Lexer->TokenRules()->GetItems(0)->SetOnMatchToken(*methods.Find(QStringLiteral("Fails")));
    TCountingView view;
    TDocument doc(f.Lexer, Blocks(20), &view);
    QStringList reports;
    doc.Client().SetBlockErrorSink([&reports](TSyntAnalyzer *, const QString &Message) { reports << Message; });
    doc.Client().IdleAnalyze();
    // Waits for the report, as a Finished call will not come from a job that failed.
    ASSERT_TRUE(WaitUntil([&] { return !reports.isEmpty(); })) << "the idle job stops and says why";
    EXPECT_TRUE(reports[0].contains(QStringLiteral("token handler failed"))) << reports[0].toStdString();
    EXPECT_FALSE(doc.Client().Busy());
    EXPECT_EQ(view.FinishedCount, 0);
}

TEST(ClientFinish, AnalyzersShareOneDisposalThread)
{
    App();
    TFixture f;
    // Every analyzer drops results (Clear and take-overs free them off the GUI thread); the threads
    // that do so must not grow with the number of documents.
    std::vector<std::unique_ptr<TDocument>> docs;
    // One document is used and cleared before counting, so that the shared thread, once started,
    // is already part of the number to compare with.
    docs.push_back(std::make_unique<TDocument>(f.Lexer, Blocks(3)));
    docs.back()->Client().Clear();
    TDisposalThread::Shared().Drain();
    const int before = ThreadsOfThisProcess();
    // The documents stay alive in the list, so a disposal thread for each of them would show up as
    // twelve more.
    for (int i = 0; i < 12; ++i) {
        docs.push_back(std::make_unique<TDocument>(f.Lexer, Blocks(3)));
        docs.back()->Client().CompleteAnalysis();
        docs.back()->Client().Clear();
    }
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // Whatever the analyzers handed over is freed (and its threads joined) before counting: on a
    // loaded machine ten turns of the event loop do not say how far the disposal got.
    TDisposalThread::Shared().Drain();
    // One more thread is tolerated, which is still far from one per document.
    EXPECT_LE(ThreadsOfThisProcess(), before + 1);
}
