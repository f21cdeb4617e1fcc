#include "vxSyntAnalSnapshotChanges.h"

#include "vxSyntAnalFinish.h"

void TSnapshotChanges::MarkDirty(TTextRange *Range)
{
    const int slot = Range->SnapshotSlot;
    if (slot == DirtySlot)
        return;
    if (FValid && (slot >= 0 || MayYieldFinishBlock(Range->Rule))) {
        FDirty.push_back({Range, slot});
        Range->SnapshotSlot = DirtySlot;
    } else {
        Range->SnapshotSlot = -1;
    }
}
