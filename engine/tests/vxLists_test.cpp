#include "vxLists.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Span = std::pair<int, int>;

// A range that reports its own destruction, so tests see which objects a list freed.
class TTracedRange : public TRange {
public:
    TTracedRange(int s, int e, std::set<const TRange *> *freed) : TRange(s, e), FFreed(freed) {}
    ~TTracedRange() override
    {
        if (FFreed)
            FFreed->insert(this);
    }

private:
    std::set<const TRange *> *FFreed;
};

std::vector<Span> Spans(const TRangeList &list)
{
    std::vector<Span> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.emplace_back(list.GetItems(i)->StartPos, list.GetItems(i)->EndPos);
    return out;
}

void Fill(TRangeList &list, const std::vector<Span> &spans)
{
    for (const auto &[s, e] : spans)
        list.Add(std::make_unique<TRange>(s, e));
}

class TKeyed : public TSortedItem {
public:
    TKeyed(int key, int tag = 0) : Key(key), Tag(tag) {}
    int GetKey() const override { return Key; }
    int Key;
    int Tag;
};

TEST(ListBinarySearch, Table)
{
    const std::vector<int> keys = {10, 20, 30};
    const struct {
        std::vector<int> keys;
        int key;
        bool found;
        int index;
    } cases[] = {
        {{}, 5, false, -1},        // empty list
        {keys, 5, false, -1},      // before all
        {keys, 10, true, 0},
        {keys, 25, false, 1},
        {keys, 30, true, 2},
        {keys, 99, false, 2},      // after all: the last index
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.key);
        int index = 77;
        const bool found = ListBinarySearch(
            int(t.keys.size()), [&](int i) { return t.keys[std::size_t(i)] < t.key ? -1 : t.keys[std::size_t(i)] > t.key; }, index);
        EXPECT_EQ(found, t.found);
        EXPECT_EQ(index, t.index);
    }
}

TEST(SortedList, KeysAreComparedNotSubtracted)
{
    TSortedList list(true);
    list.Add(new TKeyed(INT_MIN + 1));
    list.Add(new TKeyed(0));
    list.Add(new TKeyed(INT_MAX - 1));
    // A difference of these keys overflows; a comparison does not.
    EXPECT_EQ(list.IndexAtOrBefore(INT_MAX), 2);
    EXPECT_EQ(list.IndexAtOrBefore(INT_MIN), -1);
    EXPECT_EQ(list.IndexOfKey(INT_MAX - 1), 2);
    EXPECT_EQ(list.IndexOfKey(INT_MAX), -1);
    EXPECT_EQ(list.Add(new TKeyed(INT_MIN)), 0);
}

TEST(SortedList, AddOrderAndLookups)
{
    TSortedList list(true);
    EXPECT_EQ(list.Add(new TKeyed(5, 1)), 0);
    EXPECT_EQ(list.Add(new TKeyed(9, 2)), 1);
    EXPECT_EQ(list.Add(new TKeyed(9, 3)), 2); // equal to the last key: appended at the end
    EXPECT_EQ(list.Add(new TKeyed(7, 4)), 1);
    EXPECT_EQ(list.Add(new TKeyed(1, 5)), 0);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(static_cast<TKeyed *>(list.GetItems(4))->Tag, 3);
    EXPECT_EQ(list.IndexAtOrBefore(8), 2);
    EXPECT_EQ(list.IndexAtOrBefore(0), -1);
    EXPECT_EQ(list.IndexOfKey(8), -1);
    EXPECT_EQ(static_cast<TKeyed *>(list.ItemByKey(7))->Tag, 4);
    EXPECT_EQ(list.ItemByKey(6), nullptr);
    list.Delete(0);
    EXPECT_EQ(list.GetItems(0)->GetKey(), 5);
    try {
        list.GetItems(4);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (4)");
    }
}

TEST(SortedList, PlainListDoesNotFree)
{
    TKeyed a(1), b(2);
    {
        TSortedList list(false);
        list.Add(&a);
        list.Add(&b);
        list.Delete(0);
        list.Clear();
    } // a and b live on the stack: freeing them here would crash under the sanitizer
    EXPECT_EQ(a.Key + b.Key, 3);
}

TEST(RangeList, AddMerges)
{
    const struct {
        const char *what;
        bool unionSiblings;
        std::vector<Span> before;
        Span added;
        std::vector<Span> after;
        int result;
    } cases[] = {
        {"touching, union", true, {{0, 5}}, {5, 8}, {{0, 8}}, 0},
        {"touching, apart", false, {{0, 5}}, {5, 8}, {{0, 5}, {5, 8}}, 1},
        {"spanning several", false, {{0, 5}, {8, 10}, {12, 15}}, {3, 20}, {{0, 20}}, 0},
        {"append after a gap", false, {{0, 5}}, {7, 9}, {{0, 5}, {7, 9}}, 1},
        {"insert in a gap", false, {{0, 5}, {10, 12}}, {6, 8}, {{0, 5}, {6, 8}, {10, 12}}, 1},
        {"before all, overlapping first", false, {{4, 6}, {10, 12}}, {1, 5}, {{1, 6}, {10, 12}}, 0},
        {"inside a range", true, {{0, 10}}, {2, 3}, {{0, 10}}, 0},
        {"joins two touching, union", true, {{0, 5}, {8, 10}}, {5, 8}, {{0, 10}}, 0},
        {"into an empty list", true, {}, {3, 4}, {{3, 4}}, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        TRangeList list(t.unionSiblings);
        Fill(list, t.before);
        EXPECT_EQ(list.Add(std::make_unique<TRange>(t.added.first, t.added.second)), t.result);
        EXPECT_EQ(Spans(list), t.after);
    }
}

TEST(RangeList, MergeKeepsTheLowerObjectAndFreesTheOthers)
{
    std::set<const TRange *> freed;
    TRangeList list(false);
    auto *first = new TTracedRange(0, 5, &freed);
    auto *second = new TTracedRange(8, 10, &freed);
    auto *third = new TTracedRange(12, 15, &freed);
    list.Add(std::unique_ptr<TRange>(first));
    list.Add(std::unique_ptr<TRange>(second));
    list.Add(std::unique_ptr<TRange>(third));
    auto *added = new TTracedRange(3, 20, &freed);
    EXPECT_EQ(list.Add(std::unique_ptr<TRange>(added)), 0);
    EXPECT_EQ(list.GetItems(0), first);
    EXPECT_EQ(freed, (std::set<const TRange *>{second, third, added}));
    list.Clear();
    EXPECT_TRUE(freed.count(first));
}

TEST(RangeList, TryAdd)
{
    const struct {
        std::vector<Span> before;
        Span added;
        bool ok;
    } cases[] = {
        {{{0, 5}, {8, 9}}, {5, 8}, true},   // touches both neighbours
        {{{0, 5}, {8, 9}}, {4, 6}, false},  // overlaps the first
        {{{0, 5}, {8, 9}}, {6, 9}, false},  // overlaps the last
        {{{0, 5}, {8, 9}}, {9, 12}, true},  // after the last
        {{{2, 5}, {8, 9}}, {0, 2}, true},   // before the first
        {{{2, 5}, {8, 9}}, {0, 3}, false},
        {{}, {1, 2}, true},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.added.first) + "-" + std::to_string(t.added.second));
        TRangeList list(false);
        Fill(list, t.before);
        auto range = std::make_unique<TRange>(t.added.first, t.added.second);
        TRange *raw = range.get();
        EXPECT_EQ(list.TryAdd(range), t.ok);
        std::vector<Span> expected = t.before;
        if (t.ok) {
            EXPECT_EQ(range, nullptr); // the list owns it now
            expected.push_back(t.added);
            std::sort(expected.begin(), expected.end());
        } else {
            EXPECT_EQ(range.get(), raw); // still the caller's
        }
        EXPECT_EQ(Spans(list), expected);
    }
}

TEST(RangeList, Lookups)
{
    TRangeList list(false);
    Fill(list, {{2, 5}, {8, 10}, {12, 20}});
    const struct {
        int pos, before, at, after;
    } cases[] = {
        {0, -1, -1, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, -1, 1}, // at a range's end: not in it
        {9, 1, 1, 1},   {10, 1, -1, 2}, {19, 2, 2, 2}, {20, 2, -1, -1}, {99, 2, -1, -1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.pos);
        EXPECT_EQ(list.IndexAtOrBefore(t.pos), t.before);
        EXPECT_EQ(list.IndexAt(t.pos), t.at);
        EXPECT_EQ(list.IndexAtOrAfter(t.pos), t.after);
    }
}

TEST(RangeList, ShiftAfterEdit)
{
    const struct {
        int pos, count;
        std::vector<Span> before;
        bool result;
        std::vector<Span> after;
    } cases[] = {
        {10, 3, {{2, 5}, {8, 10}, {12, 20}}, true, {{2, 5}, {15, 23}}},
        {10, -4, {{2, 5}, {12, 20}, {30, 40}}, true, {{2, 5}, {26, 36}}},
        {30, 5, {{2, 5}, {8, 10}}, false, {{2, 5}, {8, 10}}},           // all before Pos
        {0, 2, {{2, 5}}, true, {{4, 7}}},
        {3, 1, {{2, 5}, {6, 7}}, true, {{7, 8}}},                       // inside a range: dropped
        {1, -10, {{2, 5}, {6, 7}, {11, 12}, {13, 14}}, true, {{3, 4}}}, // deletion swallows ranges
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.pos) + "," + std::to_string(t.count));
        TRangeList list(false);
        Fill(list, t.before);
        EXPECT_EQ(list.ShiftAfterEdit(t.pos, t.count), t.result);
        EXPECT_EQ(Spans(list), t.after);
    }
}

TEST(RangeList, TruncateAtWithKeep)
{
    TRangeList list(false), keep(false);
    Fill(list, {{0, 5}, {6, 9}, {10, 12}});
    Fill(keep, {{100, 101}});
    EXPECT_EQ(list.TruncateAt(7, &keep), 6);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{0, 5}}));
    EXPECT_EQ(Spans(keep), (std::vector<Span>{{6, 9}, {10, 12}}));

    // After the last range nothing moves and keep stays as it is.
    EXPECT_EQ(list.TruncateAt(50, &keep), 50);
    EXPECT_EQ(Spans(keep), (std::vector<Span>{{6, 9}, {10, 12}}));

    // In a gap, the position itself; without keep the ranges are freed.
    std::set<const TRange *> freed;
    TRangeList other(false);
    auto *tail = new TTracedRange(10, 12, &freed);
    Fill(other, {{0, 5}});
    other.Add(std::unique_ptr<TRange>(tail));
    EXPECT_EQ(other.TruncateAt(7, nullptr), 7);
    EXPECT_EQ(freed, (std::set<const TRange *>{tail}));
}

// Ranges taken over after an edit join a list moved by the edit, in bulk.
TEST(RangeList, AppendShifted)
{
    TRangeList now(false);
    std::vector<std::unique_ptr<TRange>> tail;
    for (const Span &span : std::vector<Span>{{3, 5}, {5, 8}, {9, 12}})
        tail.push_back(std::make_unique<TRange>(span.first, span.second));
    Fill(now, {{0, 2}, {2, 4}});
    EXPECT_EQ(now.IndexAtOrBefore(10), 1); // leaves a cached answer behind
    now.AppendShifted(tail, 0, 2, 1); // in two steps, as an idle slice would
    now.AppendShifted(tail, 2, 3, 1);
    EXPECT_EQ(Spans(now), (std::vector<Span>{{0, 2}, {2, 4}, {4, 6}, {6, 9}, {10, 13}}));
    EXPECT_EQ(now.IndexAt(7), 3);

    // Ranges that overlap the list are added one by one, with the list's merging.
    std::vector<std::unique_ptr<TRange>> overlapping;
    overlapping.push_back(std::make_unique<TRange>(10, 20));
    overlapping.push_back(std::make_unique<TRange>(30, 31));
    now.AppendShifted(overlapping, 0, 2, 0);
    EXPECT_EQ(Spans(now), (std::vector<Span>{{0, 2}, {2, 4}, {4, 6}, {6, 9}, {10, 20}, {30, 31}}));

    // Moving every range out: a few move one by one and the list keeps its room.
    TRangeList big(false), out(false);
    big.Reserve(100);
    Fill(big, {{0, 1}, {2, 3}});
    big.MoveAllTo(out);
    EXPECT_EQ(big.GetCount(), 0);
    EXPECT_GE(big.Capacity(), 100);
    EXPECT_EQ(Spans(out), (std::vector<Span>{{0, 1}, {2, 3}}));
    big.MoveAllTo(out);
    EXPECT_EQ(out.GetCount(), 0);
}

// A patch replaces a stretch of a layer by more or fewer ranges and moves the rest by the edit,
// telling the caller of each moved range; lookups cached before see the new ranges.
TEST(RangeList, SpliceReplacesAStretchAndMovesTheRest)
{
    const struct {
        const char *What;
        int Index, Count;
        std::vector<Span> Added;
        int Delta;
        std::vector<Span> Expected;
        std::vector<Span> Removed;
    } cases[] = {
        {"more ranges than replaced", 1, 1, {{3, 4}, {4, 6}}, 2, {{0, 2}, {3, 4}, {4, 6}, {7, 10}, {11, 14}, {14, 17}}, {{3, 5}}},
        {"fewer ranges than replaced", 1, 2, {{3, 7}}, -1, {{0, 2}, {3, 7}, {8, 11}, {11, 14}}, {{3, 5}, {5, 8}}},
        {"nothing replaced, nothing moved", 4, 0, {}, 0, {{0, 2}, {3, 5}, {5, 8}, {9, 12}, {12, 15}}, {}},
        {"all after the first replaced", 1, 4, {}, 5, {{0, 2}}, {{3, 5}, {5, 8}, {9, 12}, {12, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TRangeList list(false);
        Fill(list, {{0, 2}, {3, 5}, {5, 8}, {9, 12}, {12, 15}});
        EXPECT_EQ(list.IndexAtOrBefore(13), 4); // leaves a cached answer behind
        std::vector<std::unique_ptr<TRange>> added, removed;
        for (const Span &span : c.Added)
            added.push_back(std::make_unique<TRange>(span.first, span.second));
        int moved = 0;
        list.Splice(c.Index, c.Count, added, c.Delta, removed, [&](TRange &) { ++moved; });
        EXPECT_EQ(Spans(list), c.Expected);
        EXPECT_TRUE(added.empty());
        std::vector<Span> gone;
        for (const auto &range : removed)
            gone.push_back({range->StartPos, range->EndPos});
        EXPECT_EQ(gone, c.Removed);
        EXPECT_EQ(moved, 5 - c.Index - c.Count);
        EXPECT_EQ(list.IndexAt(c.Expected.back().first), int(c.Expected.size()) - 1);
    }
}

TEST(RangeList, SwapExchangesRangesAndForgetsCachedLookups)
{
    TRangeList a(false), b(false);
    Fill(a, {{0, 5}, {6, 9}, {10, 12}});
    Fill(b, {{100, 101}});
    EXPECT_EQ(a.IndexAtOrBefore(11), 2); // leaves a cached answer behind
    a.Swap(b);
    EXPECT_EQ(Spans(a), (std::vector<Span>{{100, 101}}));
    EXPECT_EQ(Spans(b), (std::vector<Span>{{0, 5}, {6, 9}, {10, 12}}));
    EXPECT_EQ(a.IndexAtOrBefore(11), -1);
    EXPECT_EQ(a.IndexAtOrBefore(100), 0);
    EXPECT_EQ(b.IndexAtOrBefore(7), 1);
}

TEST(RangeList, DeleteOverlapping)
{
    const struct {
        int start, end;
        int deleted;
        std::vector<Span> after;
    } cases[] = {
        {6, 7, 0, {{0, 5}, {8, 10}, {12, 15}}}, // in a gap
        {9, 13, 2, {{0, 5}}},                   // overlapping: it and everything after
        {20, 30, 0, {{0, 5}, {8, 10}, {12, 15}}},
        {14, 30, 1, {{0, 5}, {8, 10}}},
        {-5, 0, 0, {{0, 5}, {8, 10}, {12, 15}}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.start) + "-" + std::to_string(t.end));
        TRangeList list(false);
        Fill(list, {{0, 5}, {8, 10}, {12, 15}});
        EXPECT_EQ(list.DeleteOverlapping(t.start, t.end), t.deleted);
        EXPECT_EQ(Spans(list), t.after);
    }
}

TEST(RangeCollection, LayersAndQueries)
{
    TRangeCollection c;
    c.Add(std::make_unique<TRange>(0, 10));
    c.Add(std::make_unique<TRange>(2, 5));
    c.Add(std::make_unique<TRange>(3, 4));
    ASSERT_EQ(c.GetCount(), 3);
    EXPECT_FALSE(c.GetItems(1)->UnionSiblings());

    QList<TRange *> at;
    EXPECT_EQ(c.GetRangesAtPos(at, 3), 4);
    ASSERT_EQ(at.size(), 3);
    EXPECT_EQ(at[0]->StartPos, 0);
    EXPECT_EQ(at[2]->StartPos, 3);

    // A range that fits beside another goes into the first layer that takes it.
    c.Add(std::make_unique<TRange>(10, 12));
    c.Add(std::make_unique<TRange>(5, 7));
    EXPECT_EQ(c.GetItems(0)->GetCount(), 2);
    EXPECT_EQ(c.GetItems(1)->GetCount(), 2);
    EXPECT_EQ(c.GetCount(), 3);

    at.clear();
    EXPECT_EQ(c.GetRangesAtPos(at, 1), 2); // only [0,10); the next change is where [2,5) starts
    EXPECT_EQ(at.size(), 1);
    at.clear();
    EXPECT_EQ(c.GetRangesAtPos(at, 12), -1); // everything ends at or before 12
    EXPECT_TRUE(at.isEmpty());

    QList<TRange *> span;
    c.GetRangesInSpan(span, 4, 10);
    std::vector<Span> got;
    for (auto *r : span)
        got.emplace_back(r->StartPos, r->EndPos);
    EXPECT_EQ(got, (std::vector<Span>{{0, 10}, {2, 5}, {5, 7}}));
}

// Each range goes into the first layer that takes it, as a walk over all layers would place it,
// whatever order the ranges come in and however the layers are changed in between.
TEST(RangeCollection, LayersEqualAWalkOverAllLayers)
{
    std::mt19937 rng(58);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        TRangeCollection c;
        std::vector<std::unique_ptr<TRangeList>> walked;
        const int n = int(rng() % 200);
        const bool ordered = round % 2 == 0; // in start order, as blocks come, or in any order
        int pos = 0;
        for (int i = 0; i < n; ++i) {
            pos = ordered ? pos + int(rng() % 3) : int(rng() % 300);
            const int end = pos + int(rng() % (rng() % 4 == 0 ? 120 : 6));
            c.Add(std::make_unique<TRange>(pos, end));
            auto mine = std::make_unique<TRange>(pos, end);
            bool placed = false;
            for (auto &layer : walked)
                if ((placed = layer->TryAdd(mine)))
                    break;
            if (!placed) {
                walked.push_back(std::make_unique<TRangeList>(false));
                walked.back()->Add(std::move(mine));
            }
            if (rng() % 50 == 0 && c.GetCount() > 0) {
                // A change through a layer's own methods: its last range goes.
                const int layer = int(rng() % unsigned(c.GetCount()));
                TRangeList *list = c.GetItems(layer);
                if (list->GetCount() > 0) {
                    list->Delete(list->GetCount() - 1);
                    walked[std::size_t(layer)]->Delete(walked[std::size_t(layer)]->GetCount() - 1);
                }
            }
        }
        ASSERT_EQ(std::size_t(c.GetCount()), walked.size());
        for (int i = 0; i < c.GetCount(); ++i)
            EXPECT_EQ(Spans(*c.GetItems(i)), Spans(*walked[std::size_t(i)])) << "layer " << i;
    }
}

// A caller that lays out the layers itself: layers it adds and drops, and collections it swaps,
// still take ranges as Add would place them.
TEST(RangeCollection, LayersLaidOutByTheCallerTakeRangesAsAddPlacesThem)
{
    TRangeCollection a;
    std::vector<std::unique_ptr<TRange>> items;
    items.push_back(std::make_unique<TRange>(0, 100));
    a.AddLayer()->AppendShifted(items, 0, 1, 0);
    for (int i = 0; i < 20; ++i) // layers 1..20, one range each: enough to grow the summary
        a.AddLayer()->Add(std::make_unique<TRange>(i, 50));
    a.DeleteLayersFrom(2);
    ASSERT_EQ(a.GetCount(), 2);
    // Layer 1 ends at 50; the dropped layers take nothing.
    a.Add(std::make_unique<TRange>(60, 70));
    a.Add(std::make_unique<TRange>(40, 45));
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(Spans(*a.GetItems(1)), (std::vector<Span>{{0, 50}, {60, 70}}));
    EXPECT_EQ(Spans(*a.GetItems(2)), (std::vector<Span>{{40, 45}}));

    TRangeCollection b;
    b.Add(std::make_unique<TRange>(5, 6));
    a.Swap(b);
    ASSERT_EQ(a.GetCount(), 1);
    ASSERT_EQ(b.GetCount(), 3);
    // Both go on by their own layers: the lists tell the collection that holds them now.
    b.GetItems(2)->Delete(0);
    b.Add(std::make_unique<TRange>(41, 42));
    EXPECT_EQ(Spans(*b.GetItems(2)), (std::vector<Span>{{41, 42}}));
    a.Add(std::make_unique<TRange>(5, 9));
    EXPECT_EQ(a.GetCount(), 2);
}

// Ranges nested N deep make N layers; adding them and what lies inside them costs in proportion
// to the ranges, not to ranges times layers.
TEST(RangeCollection, AddingCostsTheSameWhateverTheNesting)
{
    const auto work = [](int N) {
        TRangeCollection c;
        for (int i = 0; i < N; ++i) {
            const int start = i * 10;
            c.Add(std::make_unique<TRange>(start, INT_MAX - i)); // open to the end of the text
            c.Add(std::make_unique<TRange>(start + 2, start + 5)); // a small block inside
            c.Add(std::make_unique<TRange>(start + 3, start + 4));
        }
        EXPECT_EQ(c.GetCount(), N + 2); // the two small blocks of the innermost range lie below it
        return c.LayersTried();
    };
    const std::int64_t n = work(1000);
    const std::int64_t n4 = work(4000);
    EXPECT_LE(n4, 5 * n) << n << " " << n4;
}

// The span queries skip layers by the summary: they must find what a walk over every layer finds,
// after adds and after changes through the layers' own methods.
TEST(RangeCollection, SpanQueriesEqualAWalkOverAllLayers)
{
    std::mt19937 rng(94);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        TRangeCollection c;
        const int n = int(rng() % 150);
        for (int i = 0; i < n; ++i) {
            const int pos = int(rng() % 300);
            const int end = rng() % 8 == 0 ? 400 : pos + int(rng() % (rng() % 4 == 0 ? 120 : 6));
            c.Add(std::make_unique<TRange>(pos, end));
            if (rng() % 40 == 0 && c.GetCount() > 0) {
                TRangeList *list = c.GetItems(int(rng() % unsigned(c.GetCount())));
                if (list->GetCount() > 0)
                    list->Delete(int(rng() % unsigned(list->GetCount())));
            }
        }
        for (int q = 0; q < 40; ++q) {
            const int start = int(rng() % 420);
            const int end = start + int(rng() % 30);
            std::vector<const TRange *> walked;
            std::vector<const TRange *> besideCovering;
            int covering = 0;
            for (int l = 0; l < c.GetCount(); ++l) {
                const TRangeList &layer = *c.GetItems(l);
                std::vector<const TRange *> inLayer;
                for (int k = 0; k < layer.GetCount(); ++k) {
                    const TRange *r = layer.GetItems(k);
                    if (r->EndPos > start && r->StartPos < end)
                        inLayer.push_back(r);
                }
                walked.insert(walked.end(), inLayer.begin(), inLayer.end());
                const TRange *last = layer.GetCount() > 0 ? layer.GetItems(layer.GetCount() - 1) : nullptr;
                if (last && last->StartPos < start && last->EndPos >= end && last->EndPos > start)
                    ++covering;
                else
                    besideCovering.insert(besideCovering.end(), inLayer.begin(), inLayer.end());
            }
            QList<TRange *> found;
            c.GetRangesInSpan(found, start, end);
            EXPECT_EQ(std::vector<const TRange *>(found.begin(), found.end()), walked) << start << ".." << end;
            found.clear();
            EXPECT_EQ(c.GetRangesInSpanBesideCovering(found, start, end), covering) << start << ".." << end;
            EXPECT_EQ(std::vector<const TRange *>(found.begin(), found.end()), besideCovering) << start << ".." << end;
        }
    }
}

// Blocks left open to the end of a text make a layer each; a query about a line after them reads
// what lies on the line, not every open block.
TEST(RangeCollection, SpanQueriesCostTheSameWhateverTheOpenBlocks)
{
    const auto work = [](int Open) {
        TRangeCollection c;
        for (int i = 0; i < Open; ++i) {
            c.Add(std::make_unique<TRange>(i * 10, INT_MAX - i));
            c.Add(std::make_unique<TRange>(i * 10 + 2, i * 10 + 5));
        }
        const int line = Open * 10 + 100; // closed blocks on the lines after the open ones
        for (int i = 0; i < 50; ++i)
            c.Add(std::make_unique<TRange>(line + i * 10 + 1, line + i * 10 + 25));
        const std::int64_t before = c.SpanWork();
        int covering = 0;
        for (int i = 0; i < 50; ++i) {
            QList<TRange *> found;
            covering += c.GetRangesInSpanBesideCovering(found, line + i * 10, line + i * 10 + 10);
            EXPECT_FALSE(found.isEmpty());
        }
        EXPECT_GE(covering, 50 * Open);
        return c.SpanWork() - before;
    };
    const std::int64_t few = work(100);
    const std::int64_t many = work(5000);
    EXPECT_LE(many, 2 * few) << few << " " << many;
}

// The cached lookup must agree with a plain search whatever order the questions come in.
TEST(RangeList, CachedLookupEqualsBinarySearch)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        TRangeList list(false);
        int pos = int(rng() % 5);
        const int n = int(rng() % 30);
        for (int i = 0; i < n; ++i) {
            const int len = int(rng() % 4); // empty ranges included
            list.Add(std::make_unique<TRange>(pos, pos + len));
            pos += len + int(rng() % 3);
        }
        for (int q = 0; q < 300; ++q) {
            const int p = q < 150 ? q / 2 - 2 : int(rng() % (pos + 6)) - 3; // forward scan, then random
            int plain;
            ListBinarySearch(
                list.GetCount(),
                [&](int i) {
                    const TRange *r = list.GetItems(i);
                    return p < r->StartPos ? 1 : (p >= r->EndPos ? -1 : 0);
                },
                plain);
            ASSERT_EQ(list.IndexAtOrBefore(p), plain) << "round " << round << " pos " << p;
        }
    }
}

} // namespace
