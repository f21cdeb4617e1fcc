#pragma once
// TTextRangePool: where the block ranges of one analysis live. A text can leave millions of
// ranges open at once (a block opened on every character), and a heap object per range costs
// an allocation and its bookkeeping each time; so ranges are fixed records in large slabs, handed
// out and taken back through a free list. Records never move while they are handed out, so the
// range lists hold plain pointers to them.
//
// What keeps a range after the analysis let it go (a restart's tail that may take it over again)
// holds it as TOwned, which gives it back to the pool when dropped. The pool must outlive every
// record and TOwned it handed out. Used by one thread at a time; a whole pool may be handed to
// another thread to be freed.

#include "vxSyntAnalResults.h"

#include <cstddef>
#include <memory>
#include <vector>

class TTextRangePool {
public:
    TTextRangePool() = default;
    TTextRangePool(const TTextRangePool &) = delete;
    TTextRangePool &operator=(const TTextRangePool &) = delete;

    // Gives a record back when its owner is dropped.
    struct TRelease {
        TTextRangePool *Pool = nullptr;
        void operator()(TTextRange *Range) const
        {
            if (Pool)
                Pool->Release(Range);
        }
    };
    using TOwned = std::unique_ptr<TTextRange, TRelease>;

    // A record holding a copy of Range.
    TTextRange *New(const TTextRange &Range);
    // Takes back a record of this pool; it must not be read again.
    void Release(TTextRange *Range);
    TOwned Own(TTextRange *Range) { return TOwned(Range, TRelease{this}); }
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
