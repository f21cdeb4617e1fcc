#pragma once
// TTextRange: one block range the block pass made, as the range pool, the snapshot bookkeeping
// and the analysis results hold it. A header of its own so that what only stores or counts ranges
// needs neither the results nor the rules.

class TTagBlockCondition;

// A plain record, no virtual members: the client keeps millions of them in slabs
// (vxSyntAnalRangePool.h).
class TTextRange {
public:
    TTextRange(TTagBlockCondition *ARule, int AKey) : Rule(ARule), FKey(AKey) {}

    // StartPos of the token that started the range when it was created.
    int GetKey() const { return FKey; }
    bool IsClosed() const { return EndIdx != -1; }
    // The number of ranges in the parent chain.
    int GetLevel() const;
    // Range is one of this range's ancestors.
    bool IsParent(const TTextRange *Range) const;
    // Follows the text when the range is taken over after an edit before it.
    void ShiftKey(int Delta) { FKey += Delta; }

    TTagBlockCondition *Rule;
    int StartIdx = -1;
    int EndIdx = -1;
    int IdentIdx = -1;
    // Where the snapshot of the last complete analysis for the collections holds what this range
    // gave (vxSyntAnalFinish.h); -1 when that must be worked out again (below -1: listed as
    // changed since, vxSyntAnalSnapshotChanges.h). Whatever moves its bound tokens other than
    // together with its key marks it so.
    int SnapshotSlot = -1;
    TTextRange *Parent = nullptr;
    int StartCondIdx = -1;
    int EndCondIdx = -1;
    int Index = 0;

private:
    int FKey;
};
