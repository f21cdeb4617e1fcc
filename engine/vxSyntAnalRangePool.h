#pragma once
// TTextRangePool: where the block ranges of one analysis live. A text can leave millions of
// ranges open at once (a block opened on every character), and a heap object per range costs
// an allocation and its bookkeeping each time; so ranges are fixed records in large slabs, handed
// out and taken back through a free list. Records never move while they are handed out, so the
// range lists hold plain pointers to them.
//
// What keeps ranges after the analysis let them go (a restart's tail that may take them over again)
// holds them in a TOwnedList, which gives them back to the pool when dropped. The pool must outlive
// every record and list it handed out. Used by one thread at a time; a whole pool may be handed to
// another thread to be freed.

#include "vxSyntAnalTextRange.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class TTextRangePool {
public:
    TTextRangePool() = default;
    TTextRangePool(const TTextRangePool &) = delete;
    TTextRangePool &operator=(const TTextRangePool &) = delete;

    // Records that someone other than the analysis holds, given back to the pool with the list: a
    // pointer each, as a restart's tail may hold hundreds of thousands.
    class TOwnedList {
    public:
        explicit TOwnedList(TTextRangePool *Pool = nullptr) : FPool(Pool) {}
        ~TOwnedList() { Clear(); }
        TOwnedList(TOwnedList &&Other) noexcept : FPool(Other.FPool), FItems(std::move(Other.FItems)) { Other.FItems.clear(); }
        TOwnedList &operator=(TOwnedList &&Other) noexcept
        {
            if (this != &Other) {
                Clear();
                FPool = Other.FPool;
                FItems = std::move(Other.FItems);
                Other.FItems.clear();
            }
            return *this;
        }

        std::size_t size() const { return FItems.size(); }
        bool empty() const { return FItems.empty(); }
        void reserve(std::size_t Count) { FItems.reserve(Count); }
        // Range: a record of the list's pool, no longer listed by the analysis.
        void push_back(TTextRange *Range) { FItems.push_back(Range); }
        // Null once released.
        TTextRange *operator[](std::size_t Index) const { return FItems[Index]; }
        const std::vector<TTextRange *> &List() const { return FItems; }
        // Hands record Index back to the caller, who holds it from now on.
        TTextRange *Release(std::size_t Index) { return std::exchange(FItems[Index], nullptr); }
        // Gives every record still held back to the pool.
        void Clear();

    private:
        TTextRangePool *FPool;
        std::vector<TTextRange *> FItems;
    };

    // A record holding a copy of Range.
    TTextRange *New(const TTextRange &Range);
    // Takes back a record of this pool; it must not be read again.
    void Release(TTextRange *Range);
    // The records handed out and not given back.
    std::size_t Live() const { return FLive; }
    // Moves every record into the empty pool To, in constant time; this pool is empty afterwards.
    void MoveAllTo(TTextRangePool &To);

private:
    // Room for one record; a free one holds the link to the next free one.
    struct alignas(TTextRange) TSlot {
        unsigned char Bytes[sizeof(TTextRange)];
    };
    struct TFree {
        TSlot *Next;
    };
    static constexpr std::size_t SlabSlots = 4096;

    std::vector<std::unique_ptr<TSlot[]>> FSlabs;
    std::size_t FUsed = SlabSlots; // slots of the last slab handed out at least once
    TSlot *FFree = nullptr;
    std::size_t FLive = 0;
};
