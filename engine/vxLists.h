#pragma once
// Ordered containers for everything that is located in a document: sorted keyed items, text
// ranges kept sorted and merged, and layered collections of ranges that may nest.
//
// Positions are plain 0-based offsets; a range covers [StartPos, EndPos). Nothing here knows
// about text or lines. A list is used by one thread at a time.

#include <QList>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

// Binary search over count items. compare(index) is negative when the item lies before the key,
// 0 when it matches and positive when it lies after. Returns true with index = the match;
// otherwise false with index = the last item before the key, or -1 when there is none.
template <typename Compare>
bool ListBinarySearch(int count, Compare compare, int &index)
{
    index = -1;
    if (count <= 0)
        return false;
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = compare(middle);
        if (c < 0) {
            low = middle + 1;
        } else if (c == 0) {
            index = middle;
            return true;
        } else {
            high = middle - 1;
        }
    }
    index = low < count ? low : count - 1;
    if (index >= 0 && compare(index) > 0)
        --index;
    return false;
}

// An item with an integer sort key.
class TSortedItem {
public:
    virtual ~TSortedItem() = default;
    virtual int GetKey() const = 0;
};

// Items in non-decreasing key order; equal keys may stand side by side. An owning list frees
// items that are deleted or cleared and all items when it is destroyed.
class TSortedList {
public:
    explicit TSortedList(bool ownsItems);
    virtual ~TSortedList();
    TSortedList(const TSortedList &) = delete;
    TSortedList &operator=(const TSortedList &) = delete;

    int GetCount() const { return int(FItems.size()); }
    TSortedItem *GetItems(int index) const; // a bad index raises "List index out of bounds (%d)"
    bool OwnsItems() const { return FOwnsItems; }
    void Delete(int index);
    void Clear();

    // Inserts in key order and returns the item's index; an item whose key is not below the
    // last key is appended.
    int Add(TSortedItem *item);
    // The index of an item with this key (any of several), else of the last item with a smaller
    // key, else -1.
    int IndexAtOrBefore(int key) const;
    // The same, but -1 unless that item's key equals key.
    int IndexOfKey(int key) const;
    TSortedItem *ItemByKey(int key) const;

private:
    std::vector<TSortedItem *> FItems;
    bool FOwnsItems;
};

class TRangeCollection;

// A span of the document text; the base of every located object.
class TRange : public TSortedItem {
public:
    TRange(int startPos, int endPos) : StartPos(startPos), EndPos(endPos) {}
    int GetKey() const override { return StartPos; }
    int GetSize() const { return EndPos - StartPos; }

    int StartPos;
    int EndPos;
};

// Non-overlapping ranges in text order. The list owns its ranges. Ranges that overlap a new one
// are merged into the range with the lower index; with UnionSiblings, ranges that only touch are
// merged too. A caller that moves a listed range keeps the order itself.
class TRangeList {
public:
    explicit TRangeList(bool unionSiblings);
    virtual ~TRangeList();
    TRangeList(const TRangeList &) = delete;
    TRangeList &operator=(const TRangeList &) = delete;

    int GetCount() const { return int(FRanges.size()); }
    // Read for every token the analysis looks at: the check stays, the call goes.
    TRange *GetItems(int index) const
    {
        if (index < 0 || std::size_t(index) >= FRanges.size()) [[unlikely]]
            IndexError(index);
        return FRanges[std::size_t(index)].get();
    }
    bool UnionSiblings() const { return FUnionSiblings; }
    void Delete(int index);
    virtual void Clear();

    // The range containing APos, else the last range that ends at or before APos; -1 when no
    // range starts at or before APos. Remembers its answer, so forward scans cost O(1).
    int IndexAtOrBefore(int APos) const;
    // The range with start <= APos < end, or -1.
    int IndexAt(int APos) const;
    // The range containing APos, else the first range starting after APos, else -1.
    int IndexAtOrAfter(int APos) const;

    // Takes the range, merges it with the ranges it overlaps and returns the index of the range
    // that now covers its span. The object passed in may have been merged away; read the list
    // through the index.
    virtual int Add(std::unique_ptr<TRange> range);
    // Inserts the range only when it overlaps no listed range (touching is allowed). On success
    // the list owns it and range is empty; otherwise range is left with the caller.
    bool TryAdd(std::unique_ptr<TRange> &range);
    // Merges range index + 1 into range index and frees it; returns index.
    virtual int JoinWithNext(int index);
    // Removes the range containing APos and every range after it, moving them into keep when
    // given (keep is cleared first). Returns the position from which ranges were removed.
    virtual int TruncateAt(int APos, TRangeList *keep);
    // Appends Ranges[From, To), each moved by Delta, after the last range. They must lie in order
    // and overlap nothing listed (as tokens do); then nothing is merged and the list is told of
    // the change once. Ranges that do not are added one by one.
    void AppendShifted(std::vector<std::unique_ptr<TRange>> &Ranges, std::size_t From, std::size_t To, int Delta);
    // Replaces the Count ranges from Index on by Ranges (emptied) and moves the ranges behind them
    // by Delta, telling Moved of each after its move; the replaced ranges go to Removed. The caller
    // keeps the order: Ranges lie in order between their neighbours, as moved, and overlap none.
    template <class TMoved>
    void Splice(int Index, int Count, std::vector<std::unique_ptr<TRange>> &Ranges, int Delta,
                std::vector<std::unique_ptr<TRange>> &Removed, TMoved Moved)
    {
        const auto at = FRanges.begin() + Index;
        Removed.insert(Removed.end(), std::make_move_iterator(at), std::make_move_iterator(at + Count));
        const std::ptrdiff_t added = std::ptrdiff_t(Ranges.size());
        if (added > Count) {
            const std::ptrdiff_t more = added - Count;
            FRanges.resize(FRanges.size() + std::size_t(more));
            std::move_backward(FRanges.begin() + Index + Count, FRanges.end() - more, FRanges.end());
        } else {
            FRanges.erase(at + added, at + Count);
        }
        std::move(Ranges.begin(), Ranges.end(), FRanges.begin() + Index);
        Ranges.clear();
        for (auto it = FRanges.begin() + Index + added; it != FRanges.end(); ++it) {
            TRange &range = **it;
            range.StartPos += Delta;
            range.EndPos += Delta;
            Moved(range);
        }
        FCache = 0;
        Changed();
    }
    // Moves every range into the empty list To. Few ranges are moved one by one, so this list keeps
    // its capacity for the next time it fills; many move with the storage in constant time.
    void MoveAllTo(TRangeList &To);
    // Exchanges the ranges of two lists in constant time (their union modes stay).
    void Swap(TRangeList &other);
    // Makes room for Count ranges, so that growing to that many never moves the list.
    void Reserve(int Count) { FRanges.reserve(std::size_t(std::max(Count, 0))); }
    int Capacity() const { return int(FRanges.capacity()); }
    // Follows an edit of Count characters inserted (> 0) or deleted (< 0) at Pos: the range at
    // or ending at Pos is dropped, ranges inside a deletion too, later ones move. False when no
    // range lies at or after Pos.
    bool ShiftAfterEdit(int Pos, int Count);
    // Deletes the ranges overlapping [AStart, AEnd) and every range after them; returns how many.
    int DeleteOverlapping(int AStart, int AEnd);

protected:
    // Whether a range ending at end merges with one starting at start.
    bool Merges(int end, int start) const { return FUnionSiblings ? end >= start : end > start; }
    void Insert(int index, std::unique_ptr<TRange> range);
    std::unique_ptr<TRange> Extract(int index);
    // Called after every change of the list's ranges (not after a caller moved a range itself).
    void Changed();

private:
    friend class TRangeCollection;

    [[noreturn]] static void IndexError(int index);
    // -1/0/+1: whether APos lies after, inside or before range index.
    int CompareAt(int index, int APos) const;

    std::vector<std::unique_ptr<TRange>> FRanges;
    bool FUnionSiblings;
    mutable int FCache = 0;
    // The collection this list is layer FLayer of, told of every change; null for other lists.
    TRangeCollection *FCollection = nullptr;
    int FLayer = -1;
};

// Layers of range lists for ranges that may nest or overlap: a range goes into the first layer
// where it overlaps nothing, else into a new layer. The collection owns layers and ranges.
//
// Deeply nested ranges (thousands of blocks left open to the end of a text) make as many layers.
// So that adding a range does not cost one look per layer, the collection keeps, over its layers,
// the start and end of each layer's last range: a layer whose last range covers the new range's
// start cannot take it, and such layers are stepped over in bulk. A layer is told of it when a
// change through its own methods moves its last range; a caller that moves a layer's ranges itself
// must not add to the collection afterwards.
class TRangeCollection {
public:
    TRangeCollection() = default;
    virtual ~TRangeCollection() = default;
    TRangeCollection(const TRangeCollection &) = delete;
    TRangeCollection &operator=(const TRangeCollection &) = delete;

    int GetCount() const { return int(FLayers.size()); }
    TRangeList *GetItems(int index) const;
    void Clear();

    void Add(std::unique_ptr<TRange> range);
    // For a caller that lays out the layers itself: a new empty layer after the last one, and
    // dropping the layers from Count on.
    TRangeList *AddLayer();
    void DeleteLayersFrom(int Count);
    // Exchanges the layers of two collections.
    void Swap(TRangeCollection &Other);
    // Appends the range of each layer that contains APos, in layer order, and returns the
    // nearest position after APos where the set of such ranges can change; -1 when no layer has
    // a range at or after APos.
    int GetRangesAtPos(QList<TRange *> &List, int APos) const;
    // Appends, layer by layer and in text order, every range that contains AStart or starts
    // after it and before AEnd.
    void GetRangesInSpan(QList<TRange *> &List, int AStart, int AEnd) const;
    // The same, except that a layer whose only range there starts before AStart and ends after it,
    // at AEnd or beyond, is not read but counted; returns that count. Blocks left open to the end of a
    // text cover every line after them: a line's query does not read each of them.
    int GetRangesInSpanBesideCovering(QList<TRange *> &List, int AStart, int AEnd) const;
    // Layers searched and ranges read by the span queries so far: their work, which must follow
    // what lies in the span, not the number of layers.
    std::int64_t SpanWork() const { return FSpanWork; }

    // The layers Add has offered a range to since the collection was made: the work of adding,
    // which must follow the number of ranges, not the number of layers.
    std::int64_t LayersTried() const { return FLayersTried; }

protected:
    // A new layer; ranges that only touch stay apart.
    virtual std::unique_ptr<TRangeList> CreateLayer() const;

private:
    friend class TRangeList;

    // What a layer's last range tells about the layer: a range starting at S may fit only where
    // the last range ends at or before S or starts after S. An empty layer takes anything.
    // FirstStart and MaxEnd bound where the layer has ranges at all, for the span queries.
    struct TLast {
        int Start = INT_MIN;
        int End = INT_MIN;
        int FirstStart = INT_MAX;
        int MaxEnd = INT_MIN;
    };
    static TLast LastOf(const TRangeList &List);
    void LayerChanged(int Layer);
    // Room in the summary for one more layer than there are.
    void GrowSummary();
    void Resummarize(std::size_t Node);
    // The first layer from From on that may take a range starting at S, or -1.
    int NextCandidate(int From, int S) const;
    int NextCandidate(std::size_t Node, int Low, int High, int From, int S) const;
    // The span queries over the layers below Node; Covering null reads covering layers too.
    void RangesInSpan(std::size_t Node, int Low, int High, QList<TRange *> &List, int AStart, int AEnd,
                      int *Covering) const;

    std::vector<std::unique_ptr<TRangeList>> FLayers;
    // A binary tree over the layers, leaves from FLeaves on: per node the smallest end and the
    // largest start of the last ranges of the layers below it, the smallest first start and the
    // largest end.
    std::vector<TLast> FSummary;
    std::size_t FLeaves = 0;
    std::int64_t FLayersTried = 0;
    mutable std::int64_t FSpanWork = 0;
};
