/*
 * Keeps the open ranges in FList with two parallel vectors, FMadeAt and FRules, so each insertion
 * or removal must touch all three at the same index. FByRule counts the ranges per rule, and
 * FParents holds ascending positions in FList once some range does not count as a parent. After
 * that FParents stays in use, even if the range goes, until Clear or Assign decides anew. FWork
 * adds up the entries searched or shifted.
 */
#include "vxSyntAnalOpenRanges.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"

#include <algorithm>
#include <climits>
#include <numeric>

// With StartCondIdx 7 and StartIdx 5 the result is 7, so a cut at count 6 takes the range out and
// one at 8 keeps it.
int TOpenRanges::MadeAt(const TTextRange *Range)
{
    return Range->IsClosed() ? ListedClosed : std::max(Range->StartCondIdx, Range->StartIdx);
}

bool TOpenRanges::CountsAsParent(const TTextRange *Range)
{
    return CountsAsParent(Range->Rule);
}

bool TOpenRanges::CountsAsParent(const TTagBlockCondition *Rule)
{
    return !Rule || !Rule->IgnoreAsParent();
}

std::size_t TOpenRanges::ParentsFrom(std::size_t First) const
{
    // Binary search works because the positions ascend: for {0, 2, 5} and First 2 the answer is 2.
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
    FAllParents = std::all_of(FRules.begin(), FRules.end(), [](const TTagBlockCondition *r) { return CountsAsParent(r); });
    if (FAllParents)
        return;
    for (std::size_t i = 0; i < FRules.size(); ++i)
        if (CountsAsParent(FRules[i]))
            FParents.push_back(std::uint32_t(i));
}

void TOpenRanges::Insert(TList::const_iterator At, TTextRange *Range)
{
    const auto index = std::size_t(At - FList.begin());
    FWork += std::int64_t(FList.size() - index);
    if (FAllParents && !CountsAsParent(Range)) {
        // The first range that is no parent: from now on the positions are listed.
        FWork += std::int64_t(FList.size());
        // The positions describe the list before the insertion; the block below then shifts them
        // like any others.
        FParents.resize(FList.size());
        std::iota(FParents.begin(), FParents.end(), std::uint32_t(0));
        FAllParents = false;
    }
    if (!FAllParents) {
        // Counted from the end, the insertion point survives the shift. Inserting a parent at 2
        // into {0, 2, 5} gives after = 2, shifted positions {0, 3, 6} and finally {0, 2, 3, 6}.
        const std::size_t after = ParentsFrom(index);
        MoveParents(index, +1);
        if (CountsAsParent(Range))
            FParents.insert(FParents.end() - std::ptrdiff_t(after), std::uint32_t(index));
    }
    FList.insert(FList.begin() + std::ptrdiff_t(index), Range);
    FMadeAt.insert(FMadeAt.begin() + std::ptrdiff_t(index), MadeAt(Range));
    FRules.insert(FRules.begin() + std::ptrdiff_t(index), Range->Rule);
    Counted(Range->Rule, +1);
}

void TOpenRanges::EraseAt(std::size_t Index)
{
    Counted(FRules[Index], -1);
    FWork += std::int64_t(FList.size() - Index - 1);
    if (!FAllParents) {
        // The entry for Index is the first that ParentsFrom counts, so this lands on it exactly.
        // It must go before the later positions move down.
        if (CountsAsParent(FRules[Index]))
            FParents.erase(FParents.end() - std::ptrdiff_t(ParentsFrom(Index)));
        MoveParents(Index + 1, -1);
    }
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
    FMadeAt.erase(FMadeAt.begin() + std::ptrdiff_t(Index));
    FRules.erase(FRules.begin() + std::ptrdiff_t(Index));
}

bool TOpenRanges::Remove(const TTextRange *Range)
{
    const auto it = std::find(FList.rbegin(), FList.rend(), Range);
    FWork += it - FList.rbegin();
    if (it == FList.rend())
        return false;
    // The base of a reverse iterator points one past the element found, hence the minus one.
    EraseAt(std::size_t(std::distance(FList.begin(), it.base()) - 1));
    return true;
}

void TOpenRanges::Clear()
{
    FList.clear();
    FMadeAt.clear();
    FRules.clear();
    FParents.clear();
    FAllParents = true;
    FByRule.clear();
}

void TOpenRanges::Assign(TList List)
{
    // Taken before the call, because the arguments may be evaluated in any order and the move
    // could empty List first.
    const std::size_t count = List.size();
    Assign(std::move(List), std::vector<int>(count, Unknown), std::vector<const TTagBlockCondition *>(count));
}

// Made and Rules must be as long as List, since all three are indexed together.
void TOpenRanges::Assign(TList List, std::vector<int> Made, std::vector<const TTagBlockCondition *> Rules)
{
    FWork += std::int64_t(List.size());
    FList = std::move(List);
    FMadeAt = std::move(Made);
    FRules = std::move(Rules);
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (FMadeAt[i] == Unknown) {
            FMadeAt[i] = MadeAt(FList[i]);
            FRules[i] = FList[i]->Rule;
        }
    FByRule.clear();
    TRuleTally listed(*this, +1);
    for (const TTagBlockCondition *rule : FRules)
        listed.Add(rule);
    listed.Flush();
    ListParents();
}

void TOpenRanges::Counted(const TRuleCollectionItem *Rule, int Delta)
{
    if (!Rule)
        return;
    int &count = FByRule[Rule];
    count += Delta;
    // Dropping a rule at zero keeps the map down to rules that have an open range.
    if (count <= 0)
        FByRule.erase(Rule);
}

void TOpenRanges::TRuleTally::Add(const TTagBlockCondition *Rule)
{
    if (!Rule)
        return;
    for (int i = 0; i < FCount; ++i)
        if (FRuns[i].first == Rule) {
            ++FRuns[i].second;
            return;
        }
    // A ninth distinct rule first sends the eight held runs to the owner. A rule met again later
    // starts a new run, and Counted adds the two up.
    if (FCount == int(std::size(FRuns)))
        Flush();
    FRuns[FCount++] = {Rule, 1};
}

// Must be called after the last Add, as runs still held are otherwise never counted.
void TOpenRanges::TRuleTally::Flush()
{
    for (int i = 0; i < FCount; ++i)
        FOwner.Counted(FRuns[i].first, FDelta * FRuns[i].second);
    FCount = 0;
}
