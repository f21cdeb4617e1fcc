/*
 * Keeps items sorted by integer key and text ranges sorted by start, and finds the entry at or
 * before a key or position by binary search. TRangeList owns its ranges, each running from
 * StartPos up to but not including EndPos. TRangeCollection stacks such lists as layers, so that
 * overlapping ranges can live side by side in different ones. Editing a list reports through
 * Changed to the collection, which refreshes a summary tree over the layers; adding and span
 * queries use that tree to pass over layers. Code that alters FRanges directly must therefore call
 * Changed afterwards.
 */
#include "vxLists.h"

#include "Exception.h"

#include <algorithm>

namespace {

// Keys are compared, never subtracted: far-apart keys would overflow a difference.
int CompareKeys(int itemKey, int key) { return itemKey < key ? -1 : (itemKey > key ? 1 : 0); }

[[noreturn]] void ThrowIndexError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void CheckIndex(int index, std::size_t count)
{
    // The count itself is already out of range, so index 0 on an empty list throws.
    if (index < 0 || std::size_t(index) >= count)
        ThrowIndexError(index);
}

} // namespace

// ---- TSortedList ----------------------------------------------------------------------------------

TSortedList::TSortedList(bool ownsItems) : FOwnsItems(ownsItems) {}

TSortedList::~TSortedList() { Clear(); }

TSortedItem *TSortedList::GetItems(int index) const
{
    CheckIndex(index, FItems.size());
    return FItems[std::size_t(index)];
}

// Takes the pointer out of the list before deleting the item, so the list holds no dangling
// pointer while the item's destructor runs.
void TSortedList::Delete(int index)
{
    CheckIndex(index, FItems.size());
    TSortedItem *item = FItems[std::size_t(index)];
    FItems.erase(FItems.begin() + index);
    if (FOwnsItems)
        delete item;
}

void TSortedList::Clear()
{
    // The items move to a local vector first, so the list is already empty while their destructors
    // run.
    std::vector<TSortedItem *> items;
    items.swap(FItems);
    if (FOwnsItems)
        for (TSortedItem *item : items)
            delete item;
}

// Needs a valid item, as its key is read at once. Keys must not change while an item is in the
// list, because the searches rely on their order.
int TSortedList::Add(TSortedItem *item)
{
    const int key = item->GetKey();
    if (FItems.empty() || key >= FItems.back()->GetKey()) {
        FItems.push_back(item);
        return GetCount() - 1;
    }
    // With keys 1, 5 and 9, key 6 finds index 1 and goes in at 2. A key below all others finds -1
    // and goes in at 0.
    const int index = IndexAtOrBefore(key) + 1;
    FItems.insert(FItems.begin() + index, item);
    return index;
}

int TSortedList::IndexAtOrBefore(int key) const
{
    int index;
    ListBinarySearch(
        GetCount(), [&](int i) { return CompareKeys(FItems[std::size_t(i)]->GetKey(), key); }, index);
    return index;
}

int TSortedList::IndexOfKey(int key) const
{
    const int index = IndexAtOrBefore(key);
    // The search may stop at a smaller key: with keys 1 and 5, looking for 3 gives index 0, whose
    // key differs, so the result is -1.
    return index >= 0 && FItems[std::size_t(index)]->GetKey() == key ? index : -1;
}

TSortedItem *TSortedList::ItemByKey(int key) const
{
    const int index = IndexOfKey(key);
    return index >= 0 ? FItems[std::size_t(index)] : nullptr;
}

// ---- TRangeList -----------------------------------------------------------------------------------

TRangeList::TRangeList(bool unionSiblings) : FUnionSiblings(unionSiblings) {}

TRangeList::~TRangeList() = default;

void TRangeList::IndexError(int index)
{
    ThrowIndexError(index);
}

void TRangeList::Changed()
{
    // A list outside a collection has nobody to tell.
    if (FCollection)
        FCollection->LayerChanged(FLayer);
}

void TRangeList::Delete(int index)
{
    CheckIndex(index, FRanges.size());
    FRanges.erase(FRanges.begin() + index);
    Changed();
}

void TRangeList::Clear()
{
    FRanges.clear();
    Changed();
}

// The caller chooses an index that keeps the starts in order; merging with neighbours is left to
// Add.
void TRangeList::Insert(int index, std::unique_ptr<TRange> range)
{
    FRanges.insert(FRanges.begin() + index, std::move(range));
    Changed();
}

// Hands ownership to the caller. The pointer is moved out before the erase, which then removes an
// empty slot instead of destroying the range.
std::unique_ptr<TRange> TRangeList::Extract(int index)
{
    CheckIndex(index, FRanges.size());
    std::unique_ptr<TRange> range = std::move(FRanges[std::size_t(index)]);
    FRanges.erase(FRanges.begin() + index);
    Changed();
    return range;
}

// Gives the sign the binary search expects. For a range 3 to 7, position 2 gives 1, positions 3 to
// 6 give 0, and 7 gives -1 because the end is exclusive.
int TRangeList::CompareAt(int index, int APos) const
{
    const TRange &r = *FRanges[std::size_t(index)];
    if (APos < r.StartPos)
        return 1;
    if (APos >= r.EndPos)
        return -1;
    return 0;
}

// Finds the last range starting at or before APos, or -1 when APos precedes them all; the range
// found may already have ended. FCache remembers an earlier answer as a hint and is checked
// against the starts before use.
int TRangeList::IndexAtOrBefore(int APos) const
{
    const int count = GetCount();
    // Lists grow at their end and lookups follow: the last range answers most of them.
    if (count > 0 && APos >= FRanges.back()->StartPos) {
        FCache = count - 1;
        return count - 1;
    }
    const int c = FCache;
    // The hint may be left over from a longer list; keeping it below count - 1 makes both it and
    // the range after it valid to read.
    if (c >= 0 && c < count - 1 && APos >= FRanges[std::size_t(c)]->StartPos) {
        if (APos < FRanges[std::size_t(c) + 1]->StartPos)
            return c;
        // Tries one step ahead, which suits a forward walk. With starts 0, 10, 20, 30 and a hint
        // of 1, position 25 is past 20 but before 30, so the answer is 2 without a search.
        if (c + 1 == count - 1 || APos < FRanges[std::size_t(c) + 2]->StartPos) {
            FCache = c + 1;
            return c + 1;
        }
    }
    int index;
    ListBinarySearch(count, [&](int i) { return CompareAt(i, APos); }, index);
    FCache = index;
    return index;
}

int TRangeList::IndexAt(int APos) const
{
    const int index = IndexAtOrBefore(APos);
    return index >= 0 && CompareAt(index, APos) == 0 ? index : -1;
}

int TRangeList::IndexAtOrAfter(int APos) const
{
    const int index = IndexAtOrBefore(APos);
    if (index >= 0 && CompareAt(index, APos) == 0)
        return index;
    // Every range after the one at or before APos starts after it.
    return index + 1 < GetCount() ? index + 1 : -1;
}

// Keeps the list sorted and joins the new range with neighbours that Merges accepts. The result is
// the index of the range that now holds it; after a join with the one before, that is the older
// object, and the one passed in is gone.
int TRangeList::Add(std::unique_ptr<TRange> range)
{
    const int start = range->StartPos;
    // The strict comparison demands a gap. A range that merely touches the last one goes the long
    // way, so that Merges can decide.
    if (FRanges.empty() || FRanges.back()->EndPos < start) {
        FRanges.push_back(std::move(range));
        Changed();
        return GetCount() - 1;
    }
    const int a = IndexAtOrBefore(start);
    Insert(a + 1, std::move(range));
    int b = a + 1;
    if (a != -1 && Merges(FRanges[std::size_t(a)]->EndPos, FRanges[std::size_t(b)]->StartPos))
        b = JoinWithNext(a);
    // A wide range can reach several followers, so joining goes on until one stays apart.
    while (b + 1 < GetCount() && Merges(FRanges[std::size_t(b)]->EndPos, FRanges[std::size_t(b) + 1]->StartPos))
        b = JoinWithNext(b);
    return b;
}

// Adds the range only where it overlaps nothing, and never merges. It is taken by reference so
// that a refusal leaves it with the caller, who can offer it to another layer.
bool TRangeList::TryAdd(std::unique_ptr<TRange> &range)
{
    const int start = range->StartPos;
    if (FRanges.empty() || FRanges.back()->EndPos <= start) {
        FRanges.push_back(std::move(range));
        Changed();
        return true;
    }
    // The new start falls inside the last range. TRangeCollection::NextCandidate rules out layers
    // by this same condition, so the two must stay in step.
    if (start >= FRanges.back()->StartPos)
        return false;
    const int i = IndexAtOrAfter(start);
    // With ranges 0 to 5 and 20 to 30, a new 8 to 12 finds index 1. It fits because 20 is not
    // below 12, and the check below passes as 5 is not above 8.
    if (i < 0 || FRanges[std::size_t(i)]->StartPos < range->EndPos)
        return false;
    if (i > 0 && FRanges[std::size_t(i) - 1]->EndPos > start)
        return false;
    Insert(i, std::move(range));
    return true;
}

int TRangeList::JoinWithNext(int index)
{
    CheckIndex(index, FRanges.size());
    CheckIndex(index + 1, FRanges.size());
    TRange &first = *FRanges[std::size_t(index)];
    const TRange &next = *FRanges[std::size_t(index) + 1];
    // The next range may lie wholly inside the first: joining 0 to 20 with 5 to 8 must keep the
    // end at 20.
    first.EndPos = std::max(first.EndPos, next.EndPos);
    Delete(index + 1); // tells the collection
    return index;
}

// Drops the range containing APos and those after it, and returns where the kept part stops being
// valid. With 0 to 5 and 8 to 12, position 10 cuts the second range and returns 8, while position
// 6 drops it too but returns 6. If no range lies at or after APos, nothing changes and keep is not
// touched.
int TRangeList::TruncateAt(int APos, TRangeList *keep)
{
    const int i = IndexAtOrAfter(APos);
    if (i == -1)
        return APos;
    const int result = std::min(FRanges[std::size_t(i)]->StartPos, APos);
    if (keep) {
        keep->Clear();
        keep->FRanges.reserve(FRanges.size() - std::size_t(i));
        for (std::size_t k = std::size_t(i); k < FRanges.size(); ++k)
            keep->FRanges.push_back(std::move(FRanges[k]));
    }
    // After the move into keep these slots hold null pointers, so they have to go before anything
    // reads the list again.
    FRanges.erase(FRanges.begin() + i, FRanges.end());
    Changed();
    return result;
}

// Moves Ranges[From] up to but not including Ranges[To] into this list, shifted by Delta, leaving
// null pointers behind. Ranges that follow in order are appended directly with one report for all;
// from the first that does not, the rest go through Add.
void TRangeList::AppendShifted(std::vector<std::unique_ptr<TRange>> &Ranges, std::size_t From, std::size_t To, int Delta)
{
    To = std::min(To, Ranges.size());
    int last = FRanges.empty() ? INT_MIN : FRanges.back()->EndPos;
    std::size_t k = From;
    for (; k < To; ++k) {
        TRange &range = *Ranges[k];
        const int start = range.StartPos + Delta;
        // Stops before the range is altered, so the second loop shifts each remaining one exactly
        // once.
        if (start < last || range.EndPos + Delta < start)
            break;
        range.StartPos = start;
        range.EndPos += Delta;
        last = range.EndPos;
        FRanges.push_back(std::move(Ranges[k]));
    }
    if (k > From)
        Changed();
    for (; k < To; ++k) {
        Ranges[k]->StartPos += Delta;
        Ranges[k]->EndPos += Delta;
        Add(std::move(Ranges[k]));
    }
}

void TRangeList::MoveAllTo(TRangeList &To)
{
    To.Clear();
    // A list refilled to about its old size gains from keeping its storage; moving a few items
    // costs less than allocating it again.
    if (FRanges.size() * 8 < FRanges.capacity()) {
        To.FRanges.reserve(FRanges.size());
        for (std::unique_ptr<TRange> &range : FRanges)
            To.FRanges.push_back(std::move(range));
        FRanges.clear();
        FCache = 0;
        Changed();
        To.Changed();
        return;
    }
    // To was cleared above, so the swap leaves this list empty but holding the storage To had.
    Swap(To);
}

// Only the ranges change places: each list stays in its own collection and layer, so both have to
// report. The cached indexes belong to the old contents and start over.
void TRangeList::Swap(TRangeList &other)
{
    FRanges.swap(other.FRanges);
    FCache = 0;
    other.FCache = 0;
    Changed();
    other.Changed();
}

// Adapts the ranges to Count characters inserted at Pos, or deleted there when Count is negative.
// A range that contains Pos or just ends there is dropped: with 0 to 5 and 8 to 10, inserting 3 at
// 5 removes the first and moves the second to 11 to 13. Returns false when nothing was affected.
bool TRangeList::ShiftAfterEdit(int Pos, int Count)
{
    int i = IndexAtOrBefore(Pos);
    if (i != -1 && Pos <= FRanges[std::size_t(i)]->EndPos) {
        Delete(i);
    } else {
        ++i;
        if (i >= GetCount())
            return false;
    }
    if (Count < 0) {
        // Ranges that start inside the deleted span go; erased in one step, as a long deletion
        // can cover thousands of tokens.
        int j = i;
        // Deleting four characters at 10 gives Pos - Count = 14: ranges starting up to 14 go, and
        // one starting at 15 moves to 11.
        while (j < GetCount() && FRanges[std::size_t(j)]->StartPos <= Pos - Count)
            ++j;
        FRanges.erase(FRanges.begin() + i, FRanges.begin() + j);
    }
    for (std::size_t k = std::size_t(i); k < FRanges.size(); ++k) {
        FRanges[k]->StartPos += Count;
        FRanges[k]->EndPos += Count;
    }
    Changed();
    return true;
}

int TRangeList::DeleteOverlapping(int AStart, int AEnd)
{
    int c = IndexAtOrAfter(AStart);
    if (c == -1)
        c = GetCount() - 1;
    else if (FRanges[std::size_t(c)]->StartPos >= AEnd)
        --c;
    if (c < 0)
        return 0;
    int j = c;
    while (j < GetCount() && AStart < FRanges[std::size_t(j)]->EndPos)
        ++j;
    FRanges.erase(FRanges.begin() + c, FRanges.begin() + j);
    Changed();
    return j - c;
}

// ---- TRangeCollection -----------------------------------------------------------------------------

TRangeList *TRangeCollection::GetItems(int index) const
{
    CheckIndex(index, FLayers.size());
    return FLayers[std::size_t(index)].get();
}

std::unique_ptr<TRangeList> TRangeCollection::CreateLayer() const { return std::make_unique<TRangeList>(false); }

// With FLeaves back at 0 the next AddLayer builds the summary tree anew.
void TRangeCollection::Clear()
{
    FLayers.clear();
    FSummary.clear();
    FLeaves = 0;
}

// Puts the range into the lowest layer that takes it, or into a new one. Adding 0 to 10, 5 to 15
// and 12 to 20 puts the first in layer 0, the second in a new layer 1, and the third in layer 0
// again.
void TRangeCollection::Add(std::unique_ptr<TRange> range)
{
    // The layers stepped over cannot take the range: TryAdd would refuse them at its first look.
    const int start = range->StartPos;
    for (int i = NextCandidate(0, start); i != -1; i = NextCandidate(i + 1, start)) {
        ++FLayersTried;
        if (FLayers[std::size_t(i)]->TryAdd(range))
            return;
    }
    AddLayer()->Add(std::move(range));
}

// Makes sure there is a free leaf for one more layer. The tree lies in one array: node 1 is the
// root, node n has children 2n and 2n + 1, and layer i has its leaf at FLeaves + i.
void TRangeCollection::GrowSummary()
{
    if (FLayers.size() < FLeaves)
        return;
    // Twice the leaves, summaries worked out anew: a cost shared by all layers made so far.
    FLeaves = std::max<std::size_t>(FLeaves * 2, 16);
    // These values lose every max and min in Resummarize, so leaves without a layer do not affect
    // their parents.
    FSummary.assign(2 * FLeaves, TLast{INT_MIN, INT_MAX, INT_MAX, INT_MIN});
    for (std::size_t i = 0; i < FLayers.size(); ++i)
        FSummary[FLeaves + i] = LastOf(*FLayers[i]);
    // Runs from high nodes to low, so both children are ready before their parent.
    for (std::size_t node = FLeaves - 1; node >= 1; --node)
        Resummarize(node);
}

TRangeList *TRangeCollection::AddLayer()
{
    // Must come before LayerChanged, which writes to the new layer's leaf.
    GrowSummary();
    const int layer = GetCount();
    FLayers.push_back(CreateLayer());
    FLayers.back()->FCollection = this;
    FLayers.back()->FLayer = layer;
    LayerChanged(layer);
    return FLayers.back().get();
}

// Keeps the first Count layers. Removing from the end leaves the numbers stored in the remaining
// layers valid.
void TRangeCollection::DeleteLayersFrom(int Count)
{
    Count = std::max(Count, 0);
    while (GetCount() > Count) {
        FLayers.pop_back();
        // The leaf stands for no layer again.
        std::size_t node = FLeaves + FLayers.size();
        FSummary[node] = TLast{INT_MIN, INT_MAX, INT_MAX, INT_MIN};
        for (node /= 2; node >= 1; node /= 2)
            Resummarize(node);
    }
}

void TRangeCollection::Swap(TRangeCollection &Other)
{
    FLayers.swap(Other.FLayers);
    FSummary.swap(Other.FSummary);
    std::swap(FLeaves, Other.FLeaves);
    std::swap(FLayersTried, Other.FLayersTried);
    // The layers came across with pointers to their former collection; without this their changes
    // would go to the wrong tree.
    for (TRangeCollection *c : {this, &Other})
        for (const auto &layer : c->FLayers)
            layer->FCollection = c;
}

// Recomputes the leaf and then its ancestors up to the root. With 16 leaves, layer 5 is node 21,
// followed by 10, 5, 2 and 1.
void TRangeCollection::LayerChanged(int Layer)
{
    std::size_t node = FLeaves + std::size_t(Layer);
    FSummary[node] = LastOf(*FLayers[std::size_t(Layer)]);
    for (node /= 2; node >= 1; node /= 2)
        Resummarize(node);
}

void TRangeCollection::Resummarize(std::size_t Node)
{
    const TLast &a = FSummary[2 * Node];
    const TLast &b = FSummary[2 * Node + 1];
    FSummary[Node] = TLast{std::max(a.Start, b.Start), std::min(a.End, b.End), std::min(a.FirstStart, b.FirstStart),
                           std::max(a.MaxEnd, b.MaxEnd)};
}

TRangeCollection::TLast TRangeCollection::LastOf(const TRangeList &List)
{
    if (List.FRanges.empty())
        return TLast{};
    // The ranges of a layer do not overlap: the last one ends last.
    const TRange &last = *List.FRanges.back();
    return TLast{last.StartPos, last.EndPos, List.FRanges.front()->StartPos, last.EndPos};
}

int TRangeCollection::NextCandidate(int From, int S) const
{
    if (From >= GetCount())
        return -1;
    const int layer = NextCandidate(1, 0, int(FLeaves) - 1, From, S);
    return layer < GetCount() ? layer : -1; // the leaves past the layers stand for none
}

// Finds the lowest layer from From on whose last range ends at or before S or starts after S. For
// a last range 10 to 20, S = 20 and S = 5 qualify, S = 15 does not. An inner node mixes values of
// several layers, so passing there only means looking further; the leaf decides.
int TRangeCollection::NextCandidate(std::size_t Node, int Low, int High, int From, int S) const
{
    const TLast &summary = FSummary[Node];
    if (High < From || !(summary.End <= S || summary.Start > S))
        return -1;
    if (Low == High)
        return Low;
    const int middle = Low + (High - Low) / 2;
    const int left = NextCandidate(2 * Node, Low, middle, From, S);
    return left != -1 ? left : NextCandidate(2 * Node + 1, middle + 1, High, From, S);
}

// Appends the ranges containing APos and returns the next position where that set can change, or
// -1 if there is none. With 0 to 10 in one layer and 6 to 8 in another, position 4 appends the
// first, and the smaller of 10 and 6 is returned.
int TRangeCollection::GetRangesAtPos(QList<TRange *> &List, int APos) const
{
    int result = -1;
    for (const auto &layer : FLayers) {
        const int i = layer->IndexAtOrAfter(APos);
        if (i == -1)
            continue;
        TRange *r = layer->GetItems(i);
        int candidate;
        if (r->StartPos <= APos) {
            List.append(r);
            candidate = r->EndPos;
        } else {
            candidate = r->StartPos;
        }
        if (result == -1 || candidate < result)
            result = candidate;
    }
    return result;
}

void TRangeCollection::GetRangesInSpan(QList<TRange *> &List, int AStart, int AEnd) const
{
    if (!FLayers.empty())
        RangesInSpan(1, 0, int(FLeaves) - 1, List, AStart, AEnd, nullptr);
}

// Counts layers whose last range starts before the span and reaches its end, instead of listing
// those ranges. A covering range with later ones behind it in its layer is still listed.
int TRangeCollection::GetRangesInSpanBesideCovering(QList<TRange *> &List, int AStart, int AEnd) const
{
    int covering = 0;
    if (!FLayers.empty())
        RangesInSpan(1, 0, int(FLeaves) - 1, List, AStart, AEnd, &covering);
    return covering;
}

void TRangeCollection::RangesInSpan(std::size_t Node, int Low, int High, QList<TRange *> &List, int AStart, int AEnd,
                                    int *Covering) const
{
    const int count = GetCount();
    if (Low >= count)
        return;
    const TLast &summary = FSummary[Node];
    // No layer below has a range reaching past AStart, or one starting before AEnd.
    if (summary.MaxEnd <= AStart || summary.FirstStart >= AEnd)
        return;
    // Each layer below ends in a range that covers the span, and so has no other range in it.
    if (Covering && High < count && summary.Start < AStart && summary.End >= std::max(AEnd, AStart + 1)) {
        *Covering += High - Low + 1;
        ++FSpanWork;
        return;
    }
    if (Low == High) {
        const TRangeList &layer = *FLayers[std::size_t(Low)];
        ++FSpanWork;
        const int i = layer.IndexAtOrAfter(AStart);
        if (i == -1)
            return;
        // Ranges are sorted by start, so the first one starting at or after AEnd ends the walk.
        for (int k = i; k < layer.GetCount() && layer.GetItems(k)->StartPos < AEnd; ++k) {
            ++FSpanWork;
            List.append(layer.GetItems(k));
        }
        return;
    }
    const int middle = Low + (High - Low) / 2;
    RangesInSpan(2 * Node, Low, middle, List, AStart, AEnd, Covering);
    RangesInSpan(2 * Node + 1, middle + 1, High, List, AStart, AEnd, Covering);
}
