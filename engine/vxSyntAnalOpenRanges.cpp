#include "vxSyntAnalOpenRanges.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"

#include <algorithm>
#include <climits>
#include <numeric>

int TOpenRanges::MadeAt(const TTextRange *Range)
{
    return Range->IsClosed() ? INT_MAX : std::max(Range->StartCondIdx, Range->StartIdx);
}

bool TOpenRanges::CountsAsParent(const TTextRange *Range)
{
    return !Range->Rule || !Range->Rule->IgnoreAsParent();
}

std::size_t TOpenRanges::ParentsFrom(std::size_t First) const
{
    return std::size_t(FParents.end() - std::lower_bound(FParents.begin(), FParents.end(), std::uint32_t(First)));
}

void TOpenRanges::MoveParents(std::size_t First, int Delta)
{
    // Touches no more positions than an insertion or removal at First moves ranges anyway.
    for (auto it = FParents.end() - std::ptrdiff_t(ParentsFrom(First)); it != FParents.end(); ++it)
        *it = std::uint32_t(int(*it) + Delta);
}

void TOpenRanges::ListParents()
{
    FParents.clear();
    FAllParents = std::all_of(FList.begin(), FList.end(), CountsAsParent);
    if (FAllParents)
        return;
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (CountsAsParent(FList[i]))
            FParents.push_back(std::uint32_t(i));
}

void TOpenRanges::Insert(TList::const_iterator At, TTextRange *Range)
{
    const auto index = std::size_t(At - FList.begin());
    FWork += std::int64_t(FList.size() - index);
    if (FAllParents && !CountsAsParent(Range)) {
        // The first range that is no parent: from now on the positions are listed.
        FWork += std::int64_t(FList.size());
        FParents.resize(FList.size());
        std::iota(FParents.begin(), FParents.end(), std::uint32_t(0));
        FAllParents = false;
    }
    if (!FAllParents) {
        const std::size_t after = ParentsFrom(index);
        MoveParents(index, +1);
        if (CountsAsParent(Range))
            FParents.insert(FParents.end() - std::ptrdiff_t(after), std::uint32_t(index));
    }
    FList.insert(FList.begin() + std::ptrdiff_t(index), Range);
    FMadeAt.insert(FMadeAt.begin() + std::ptrdiff_t(index), MadeAt(Range));
    Counted(Range, +1);
}

void TOpenRanges::EraseAt(std::size_t Index)
{
    TTextRange *range = FList[Index];
    Counted(range, -1);
    FWork += std::int64_t(FList.size() - Index - 1);
    if (!FAllParents) {
        if (CountsAsParent(range))
            FParents.erase(FParents.end() - std::ptrdiff_t(ParentsFrom(Index)));
        MoveParents(Index + 1, -1);
    }
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
    FMadeAt.erase(FMadeAt.begin() + std::ptrdiff_t(Index));
}

bool TOpenRanges::Remove(const TTextRange *Range)
{
    const auto it = std::find(FList.rbegin(), FList.rend(), Range);
    FWork += it - FList.rbegin();
    if (it == FList.rend())
        return false;
    EraseAt(std::size_t(std::distance(FList.begin(), it.base()) - 1));
    return true;
}

void TOpenRanges::Clear()
{
    FList.clear();
    FMadeAt.clear();
    FParents.clear();
    FAllParents = true;
    FByRule.clear();
}

void TOpenRanges::Assign(TList List)
{
    FWork += std::int64_t(List.size());
    FList = std::move(List);
    FMadeAt.resize(FList.size());
    std::transform(FList.begin(), FList.end(), FMadeAt.begin(), MadeAt);
    FByRule.clear();
    // Counted by runs of one rule: nested blocks of one kind are common, and a whole list may
    // hold thousands of ranges.
    for (std::size_t i = 0; i < FList.size();) {
        const TRuleCollectionItem *rule = FList[i]->Rule;
        std::size_t next = i + 1;
        while (next < FList.size() && FList[next]->Rule == rule)
            ++next;
        if (rule)
            FByRule[rule] += int(next - i);
        i = next;
    }
    ListParents();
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
