#include "vxSyntAnalSnapshotPatch.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalFinish.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSnapshotChanges.h"

#include "Methods.h"

#include <algorithm>

namespace {

// A block read again, and where it goes.
struct TNewBlock {
    TTextRange *Range;
    std::size_t Slot;
    TFinishBlock Block;
};

// The index of Range in the block ranges, or -1.
int IndexOf(const std::vector<TTextRange *> &Ranges, TTextRange *Range)
{
    const int key = Range->GetKey();
    auto it = std::lower_bound(Ranges.begin(), Ranges.end(), key, [](const TTextRange *r, int k) { return r->GetKey() < k; });
    for (; it != Ranges.end() && (*it)->GetKey() == key; ++it)
        if (*it == Range)
            return int(it - Ranges.begin());
    return -1;
}

// Whether two blocks stored alike (both plain, or both under one pending shift) give the same
// folds and staples.
bool SameItems(const TFinishBlock &A, const TFinishBlock &B)
{
    const auto same = [](const TFinishSpan &X, const TFinishSpan &Y) {
        return X.Valid() == Y.Valid() && (!X.Valid() || (X.Start == Y.Start && X.End == Y.End));
    };
    return same(A.Fold, B.Fold) && same(A.Staple, B.Staple) && A.Index == B.Index && A.Rule == B.Rule;
}

// Moves blocks [From, To) by Delta and IndexShift: into or out of a pending shift.
void Shift(std::vector<TFinishBlock> &Blocks, std::size_t From, std::size_t To, int Delta, int IndexShift)
{
    for (std::size_t i = From; i < To; ++i)
        MoveFinishBlock(Blocks[i], Delta, IndexShift);
}

} // namespace

bool PatchFinishSnapshot(const TFinishSource &Source, TFinishSnapshot &Snapshot, const TSnapshotChanges &Changes, int &Read)
{
    Read = 0;
    const TSyntAnalyzer *lexer = Source.Results->Owner();
    // What the lexer's span handlers answer may depend on anything: their items are read afresh.
    if (!Changes.Valid() || !lexer || lexer->OnGetStapleRange().Assigned() || lexer->OnGetCollapseRange().Assigned())
        return false;
    const std::vector<TTextRange *> &ranges = *Source.Ranges;
    const int count = int(ranges.size());
    const int front = Changes.Front();
    const int back = Changes.IsTakenOver() ? Changes.Back() : count;
    if (front < 0 || front > back || back > count)
        return false;
    const TSyntMemoStrings *lines = Source.Results->Lines();
    const int textLength = lines ? lines->GetTextLength() : 0;
    const int delta = textLength - Snapshot.TextLength;
    if (Changes.IsTakenOver() && Changes.Delta() != delta)
        return false;
    const int indexShift = count - Snapshot.RangeCount;

    std::vector<TFinishBlock> &blocks = Snapshot.Blocks;
    const std::size_t size = blocks.size();
    // The front's items: those of ranges before Front, which kept their indexes.
    std::size_t lo = 0;
    std::size_t hi = size;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (Snapshot.IndexOf(mid) < front)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::size_t frontEnd = lo;
    std::size_t backStart = size;
    if (Changes.IsTakenOver() && Changes.BackFirstSlot() >= 0) {
        if (std::size_t(Changes.BackEndSlot()) != size)
            return false;
        backStart = std::size_t(Changes.BackFirstSlot());
    }
    if (frontEnd > backStart)
        return false;

    // Everything is read before anything changes: a refusal must leave the snapshot as it was.
    std::vector<TNewBlock> middle;
    std::vector<TTextRange *> middleQuiet; // ranges of the middle that yield nothing
    bool styled = false;
    for (int i = front; i < back; ++i) {
        TTextRange *range = ranges[std::size_t(i)];
        TFinishBlock block;
        bool yields = false;
        bool styles = false;
        // Only an item of the old middle may be copied: the others stay where they are.
        const int slot = range->SnapshotSlot;
        const bool inMiddle = slot >= int(frontEnd) && slot < int(backStart);
        if (!inMiddle || !CopyFinishBlock(Snapshot, range, i, block, yields, styles)) {
            yields = ReadFinishBlock(Source, range, i, block, styles);
            if (block.Range)
                ++Read;
        }
        styled |= styles;
        if (yields)
            middle.push_back({range, frontEnd + middle.size(), block});
        else
            middleQuiet.push_back(range);
    }
    // The back's items move up or down as far as the middle has more or fewer than before.
    const std::ptrdiff_t moved = std::ptrdiff_t(middle.size()) - std::ptrdiff_t(backStart - frontEnd);
    std::vector<TNewBlock> replaced;
    for (const TSnapshotChanges::TDirty &dirty : Changes.Dirty()) {
        TTextRange *range = dirty.Range;
        if (!range)
            continue; // removed since: its item was one of the old middle's
        if (dirty.Slot < 0) {
            // It had no item: one now is a new item, which only the middle can take.
            TFinishBlock block;
            bool styles = false;
            if (!ReadFinishBlock(Source, range, 0, block, styles))
                continue;
            ++Read;
            const int index = IndexOf(ranges, range);
            if (index < front || index >= back)
                return false;
            continue;
        }
        const auto slot = std::size_t(dirty.Slot);
        if (slot >= frontEnd && slot < backStart)
            continue; // in the middle (read above) or gone
        if (slot >= size)
            return false;
        const int index = Snapshot.IndexOf(slot) + (slot >= backStart ? indexShift : 0);
        if (index < 0 || index >= count || ranges[std::size_t(index)] != range)
            return false;
        TFinishBlock block;
        bool styles = false;
        const bool yields = ReadFinishBlock(Source, range, index, block, styles);
        ++Read;
        if (!yields)
            return false; // its item goes: all the items after it would move
        styled |= styles;
        replaced.push_back({range, slot, block});
    }

    // The pending shift: the blocks before the back become plain, those of the back are kept
    // relative to the shift so far, which grows by this edit's.
    const std::size_t shiftFrom = std::min(Snapshot.ShiftFrom, size);
    if (Snapshot.ShiftDelta != 0 || Snapshot.ShiftIndex != 0) {
        if (shiftFrom < frontEnd)
            Shift(blocks, shiftFrom, frontEnd, Snapshot.ShiftDelta, Snapshot.ShiftIndex);
        else if (shiftFrom > backStart)
            Shift(blocks, backStart, shiftFrom, -Snapshot.ShiftDelta, -Snapshot.ShiftIndex);
    }
    const std::size_t newBackStart = frontEnd + middle.size();
    if (moved != 0) {
        if (moved > 0)
            blocks.insert(blocks.begin() + std::ptrdiff_t(backStart), std::size_t(moved), TFinishBlock());
        else
            blocks.erase(blocks.begin() + std::ptrdiff_t(newBackStart), blocks.begin() + std::ptrdiff_t(backStart));
        // The back's ranges follow their items; dirty ones get theirs below.
        for (int i = back; i < count; ++i)
            if (TTextRange *range = ranges[std::size_t(i)]; range->SnapshotSlot >= 0)
                range->SnapshotSlot += int(moved);
    }
    if (newBackStart == blocks.size()) {
        Snapshot.ShiftFrom = SIZE_MAX;
        Snapshot.ShiftDelta = 0;
        Snapshot.ShiftIndex = 0;
    } else {
        Snapshot.ShiftFrom = newBackStart;
        Snapshot.ShiftDelta += delta;
        Snapshot.ShiftIndex += indexShift;
    }
    for (const TSnapshotChanges::TDirty &dirty : Changes.Dirty())
        if (dirty.Range)
            dirty.Range->SnapshotSlot = -1;
    for (TTextRange *range : middleQuiet)
        range->SnapshotSlot = -1;
    for (TNewBlock &item : middle) {
        blocks[item.Slot] = item.Block;
        item.Range->SnapshotSlot = int(item.Slot);
    }
    // What the patch changed, for the items of the collections: the middle, and the blocks
    // read again that give other items now (most give the same: a range opened again and closed
    // where it was).
    std::size_t changedLo = frontEnd;
    std::size_t changedHi = newBackStart;
    for (TNewBlock &item : replaced) {
        std::size_t slot = item.Slot;
        if (slot >= backStart) {
            slot = std::size_t(std::ptrdiff_t(slot) + moved);
            MoveFinishBlock(item.Block, -Snapshot.ShiftDelta, -Snapshot.ShiftIndex);
        }
        if (!SameItems(blocks[slot], item.Block)) {
            changedLo = std::min(changedLo, slot);
            changedHi = std::max(changedHi, slot + 1);
        }
        blocks[slot] = item.Block;
        item.Range->SnapshotSlot = int(slot);
    }
    Snapshot.Window.Lo = changedLo;
    Snapshot.Window.Hi = changedHi;
    Snapshot.Styled |= styled;
    Snapshot.TextLength = textLength;
    Snapshot.RangeCount = count;
    TakeSubLexerRanges(Source, Snapshot);
    TakeLineBreaks(Source, Snapshot);
    return true;
}
