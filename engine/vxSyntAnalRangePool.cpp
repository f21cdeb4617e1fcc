#include "vxSyntAnalRangePool.h"

#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RANGE_POOL_POISON(Address, Size) ASAN_POISON_MEMORY_REGION(Address, Size)
#define RANGE_POOL_UNPOISON(Address, Size) ASAN_UNPOISON_MEMORY_REGION(Address, Size)
#else
#define RANGE_POOL_POISON(Address, Size) ((void)(Address), (void)(Size))
#define RANGE_POOL_UNPOISON(Address, Size) ((void)(Address), (void)(Size))
#endif

// Records are given back without running a destructor, and slabs are freed as raw memory.
static_assert(std::is_trivially_destructible_v<TTextRange>);
static_assert(std::is_trivially_copyable_v<TTextRange>);

TTextRange *TTextRangePool::New(const TTextRange &Range)
{
    TSlot *slot = FFree;
    if (slot) {
        RANGE_POOL_UNPOISON(slot, sizeof(TSlot));
        FFree = std::launder(reinterpret_cast<TFree *>(slot))->Next;
    } else {
        if (FUsed == SlabSlots) {
            // Default-initialised: the pages are only touched as records are handed out.
            FSlabs.push_back(std::unique_ptr<TSlot[]>(new TSlot[SlabSlots]));
            FUsed = 0;
        }
        slot = &FSlabs.back()[FUsed++];
    }
    ++FLive;
    return new (slot->Bytes) TTextRange(Range);
}

void TTextRangePool::Release(TTextRange *Range)
{
    if (!Range)
        return;
    --FLive;
    auto *slot = reinterpret_cast<TSlot *>(Range);
    new (slot->Bytes) TFree{FFree};
    FFree = slot;
    // A record read after it was given back is a fault the sanitizer should see.
    RANGE_POOL_POISON(slot->Bytes + sizeof(TFree), sizeof(TSlot) - sizeof(TFree));
}

void TTextRangePool::TOwnedList::Clear()
{
    for (TTextRange *range : FItems)
        if (range)
            FPool->Release(range);
    FItems.clear();
}

void TTextRangePool::MoveAllTo(TTextRangePool &To)
{
    To.FSlabs = std::move(FSlabs);
    FSlabs.clear();
    To.FUsed = std::exchange(FUsed, SlabSlots);
    To.FFree = std::exchange(FFree, nullptr);
    To.FLive = std::exchange(FLive, 0);
}
