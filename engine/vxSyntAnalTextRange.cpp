/*
 * Walks the Parent chain to count a range's ancestors (0 without a parent) or to find one.
 */
#include "vxSyntAnalTextRange.h"

int TTextRange::GetLevel() const
{
    int level = 0;
    for (const TTextRange *r = Parent; r; r = r->Parent)
        ++level;
    return level;
}

bool TTextRange::IsParent(const TTextRange *Range) const
{
    for (const TTextRange *r = Parent; r; r = r->Parent)
        if (r == Range)
            return true;
    return false;
}
