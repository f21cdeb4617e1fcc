/*
 * Lists a range as dirty once, moving its old slot into the record and leaving the record's index
 * behind.
 */
#include "vxSyntAnalSnapshotChanges.h"

void TSnapshotChanges::MarkDirty(TTextRange *Range)
{
    const int slot = Range->SnapshotSlot;
    if (IsDirtySlot(slot))
        return;
    if (FValid && (slot >= 0 || FMayYield(Range->Rule))) {
        Range->SnapshotSlot = -2 - int(FDirty.size());
        FDirty.push_back({Range, slot});
    } else {
        Range->SnapshotSlot = -1;
    }
}
