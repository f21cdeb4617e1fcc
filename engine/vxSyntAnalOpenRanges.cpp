#include "vxSyntAnalOpenRanges.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"

#include <algorithm>

void TOpenRanges::Insert(TList::const_iterator At, TTextRange *Range)
{
    FList.insert(At, Range);
    Counted(Range, +1);
}

void TOpenRanges::EraseAt(std::size_t Index)
{
    Counted(FList[Index], -1);
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
}

bool TOpenRanges::Remove(const TTextRange *Range)
{
    const auto it = std::find(FList.rbegin(), FList.rend(), Range);
    if (it == FList.rend())
        return false;
    EraseAt(std::size_t(std::distance(FList.begin(), it.base()) - 1));
    return true;
}

void TOpenRanges::Clear()
{
    FList.clear();
    FByRule.clear();
}

void TOpenRanges::Assign(TList List)
{
    FList = std::move(List);
    FByRule.clear();
    for (const TTextRange *range : FList)
        Counted(range, +1);
}

void TOpenRanges::Counted(const TTextRange *Range, int Delta)
{
    const TRuleCollectionItem *rule = Range->Rule;
    if (!rule)
        return;
    int &count = FByRule[rule];
    count += Delta;
    if (count <= 0)
        FByRule.erase(rule);
}
