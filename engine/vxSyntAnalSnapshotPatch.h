#pragma once
// Brings the last snapshot for the collections (vxSyntAnalFinish.h) up to date after an edit,
// from the record of what became of the block ranges since it was taken
// (vxSyntAnalSnapshotChanges.h), instead of visiting every range again:
//
//   - the items of the front stay where they are, those of its dirty ranges are read again;
//   - the items of the middle are read again (or copied, where a range's slot still holds its
//     item) and take the place of the old middle's;
//   - the items of the back stay where they are and carry the edit's shift as one pending amount
//     (TFinishSnapshot::ShiftFrom), those of its dirty ranges are read again.
//
// The work is that of the edit's neighbourhood, the dirty ranges and the distance between this
// edit and the last one (where the pending shift moves), not the number of ranges; only an edit
// that changes how many items there are moves the back's items and slots. The ranges'
// SnapshotSlot point at the patched items afterwards.

class TSnapshotChanges;
struct TFinishSnapshot;
struct TFinishSource;

// False, with Snapshot and the ranges untouched, when Changes do not describe the change: the
// snapshot must then be taken anew. Read: the ranges whose tokens were read.
bool PatchFinishSnapshot(const TFinishSource &Source, TFinishSnapshot &Snapshot, const TSnapshotChanges &Changes, int &Read);
