#pragma once
// What became of the block ranges since the last complete snapshot for the collections was taken
// (vxSyntAnalFinish.h), kept so that the next snapshot can patch that one where the edit was
// instead of visiting every range again.
//
// After the restarts since and the take-over the range list is, against the list the snapshot
// was taken of:
//
//   front  - ranges [0, Front): the same ranges in the same places;
//   middle - ranges [Front, Back): whatever the new analysis made or kept there;
//   back   - ranges [Back, count): the last ones of the old list, all taken over in order, their
//            keys and bound tokens moved alike by Delta (BackFirstSlot..BackEndSlot: their items
//            in the snapshot, one after the other).
//
// Ranges of the front or back whose end or bound tokens changed otherwise are listed as dirty,
// with the slot their item had (ranges that the end of the text closed open again at every edit,
// so there may be thousands). Anything these records cannot describe (a take-over that mixes old
// and new ranges, a snapshot abandoned half taken) makes them invalid, and the next snapshot
// visits every range.

#include "vxSyntAnalTextRange.h"

#include <algorithm>
#include <vector>

class TSnapshotChanges {
public:
    // Whether a range under a rule can give the collections an item at all: only those are worth
    // listing when they had none in the snapshot. The owner passes the test the snapshot uses.
    using TMayYield = bool (*)(const TTagBlockCondition *Rule);

    explicit TSnapshotChanges(TMayYield MayYield) : FMayYield(MayYield) {}

    // A range listed as dirty has the slot -2 - the index of its record.
    static bool IsDirtySlot(int Slot) { return Slot <= -2; }

    struct TDirty {
        TTextRange *Range; // null once a restart removed it
        int Slot;          // where its item was in the snapshot; -1 none
    };

    // A snapshot of RangeCount ranges was just taken.
    void Start(int RangeCount)
    {
        FValid = true;
        FTakenOver = false;
        FFront = RangeCount;
        FBack = RangeCount;
        FBackFirstSlot = -1;
        FBackEndSlot = -1;
        FDelta = 0;
        FDirty.clear();
    }
    void Invalidate()
    {
        FValid = false;
        FDirty.clear();
    }
    bool Valid() const { return FValid; }

    // The ranges from Index on moved or were replaced.
    void Touch(int Index) { FFront = std::min(FFront, Index); }
    // A restart cuts the ranges. Ranges it hands to a tail unread (Unread) might be dirty ones:
    // followed no further (that happens only when a complete analysis is cut, before which the
    // snapshot was patched or taken). The back of a take-over before it becomes part of the
    // middle: what is left of it is visited again.
    void Cut(bool Unread)
    {
        if (Unread && !FDirty.empty())
            Invalidate();
        FTakenOver = false;
    }
    // A restart removed Range: its record goes (its item, if any, was one of the middle's).
    void Removed(const TTextRange *Range)
    {
        const int slot = Range->SnapshotSlot;
        if (!IsDirtySlot(slot) || !FValid)
            return;
        const auto record = std::size_t(-2 - slot);
        if (record < FDirty.size() && FDirty[record].Range == Range)
            FDirty[record].Range = nullptr;
        else
            Invalidate();
    }
    // The range's item may differ from the snapshot's: its slot no longer counts. A range whose
    // rule never gives an item is not listed (ranges the end of the text closed, thousands of
    // them in HTML, mostly are such).
    void MarkDirty(TTextRange *Range);
    // A take-over moved in the old list's ranges from its index Back on, keys moved by Delta; their
    // items are the snapshot's slots FirstSlot up to EndSlot (-1, -1: none).
    void TakenOver(int Back, int FirstSlot, int EndSlot, int Delta)
    {
        FTakenOver = true;
        FBack = Back;
        FBackFirstSlot = FirstSlot;
        FBackEndSlot = EndSlot;
        FDelta = Delta;
    }

    int Front() const { return FFront; }
    bool IsTakenOver() const { return FTakenOver; }
    int Back() const { return FBack; }
    int BackFirstSlot() const { return FBackFirstSlot; }
    int BackEndSlot() const { return FBackEndSlot; }
    int Delta() const { return FDelta; }
    const std::vector<TDirty> &Dirty() const { return FDirty; }

private:
    TMayYield FMayYield;
    bool FValid = false;
    bool FTakenOver = false;
    int FFront = 0;
    int FBack = 0;
    int FBackFirstSlot = -1;
    int FBackEndSlot = -1;
    int FDelta = 0;
    std::vector<TDirty> FDirty;
};
