#pragma once
// Ordered containers for everything that is located in a document: sorted keyed items, text
// ranges kept sorted and merged, and layered collections of ranges that may nest.
//
// Positions are plain 0-based offsets; a range covers [StartPos, EndPos). Nothing here knows
// about text or lines. A list is used by one thread at a time.

#include <QList>
#include <algorithm>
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

private:
    [[noreturn]] static void IndexError(int index);
    // -1/0/+1: whether APos lies after, inside or before range index.
    int CompareAt(int index, int APos) const;

    std::vector<std::unique_ptr<TRange>> FRanges;
    bool FUnionSiblings;
    mutable int FCache = 0;
};

// Layers of range lists for ranges that may nest or overlap: a range goes into the first layer
// where it overlaps nothing, else into a new layer. The collection owns layers and ranges.
class TRangeCollection {
public:
    TRangeCollection() = default;
    virtual ~TRangeCollection() = default;
    TRangeCollection(const TRangeCollection &) = delete;
    TRangeCollection &operator=(const TRangeCollection &) = delete;

    int GetCount() const { return int(FLayers.size()); }
    TRangeList *GetItems(int index) const;
    void Clear() { FLayers.clear(); }

    void Add(std::unique_ptr<TRange> range);
    // Appends the range of each layer that contains APos, in layer order, and returns the
    // nearest position after APos where the set of such ranges can change; -1 when no layer has
    // a range at or after APos.
    int GetRangesAtPos(QList<TRange *> &List, int APos) const;
    // Appends, layer by layer and in text order, every range that contains AStart or starts
    // after it and before AEnd.
    void GetRangesInSpan(QList<TRange *> &List, int AStart, int AEnd) const;

protected:
    // A new layer; ranges that only touch stay apart.
    virtual std::unique_ptr<TRangeList> CreateLayer() const;

private:
    std::vector<std::unique_ptr<TRangeList>> FLayers;
};
