#pragma once
// TOpenRanges: the block ranges of an analysis still waiting for their end, in sort-key order
// with the innermost last, and how many of them each rule opened. HTML leaves many elements
// unclosed, so thousands of ranges may stay open; the question the block pass asks at every step,
// whether a range of some rule is open, is answered from the counts, never by a walk of the list.
// The strict parent test asks for the innermost range that counts as a parent (one whose rule is
// not IgnoreAsParent): while some open range is none, where the parents stand in the list is kept
// in a list of their own, in the same order, at four bytes a range; while every open range counts
// (as for most lexers), that list is left empty and the list itself answers. A restart takes out
// the ranges made behind its cut: when each range was made and its rule are kept beside it (twelve
// bytes), so neither the ones that stay nor the ones that go are read.
//
// Ranges are not owned here; a range's rule, start and making step must not change while it is in
// the list.

#include "vxPrefetch.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TRuleCollectionItem;
class TTagBlockCondition;
class TTextRange;

class TOpenRanges {
public:
    using TList = std::vector<TTextRange *>;

    std::size_t size() const { return FList.size(); }
    bool empty() const { return FList.empty(); }
    TTextRange *operator[](std::size_t Index) const { return FList[Index]; }
    TTextRange *back() const { return FList.back(); }
    TList::const_iterator begin() const { return FList.begin(); }
    TList::const_iterator end() const { return FList.end(); }
    const TList &List() const { return FList; }

    // Inserts Range before the one at At.
    void Insert(TList::const_iterator At, TTextRange *Range);
    void EraseAt(std::size_t Index);
    // Takes Range out of the list (searched from the innermost end); false when it is not in it.
    bool Remove(const TTextRange *Range);
    // Takes out every range for which Cut answers true.
    template <class TCut>
    void EraseIf(TCut Cut)
    {
        EraseWhere([&](std::size_t Index) {
            PrefetchAhead(FList, Index);
            return Cut(FList[Index]);
        });
    }
    // Takes out the ranges made from token count Count on: every range that was open when it was
    // listed and has its start token or the step that made it there, and of the ranges listed
    // closed, those for which Cut answers true. Only those are read.
    template <class TCut>
    void EraseMadeFrom(int Count, TCut Cut)
    {
        EraseWhere([&](std::size_t Index) {
            const int made = FMadeAt[Index];
            return made >= Count && (made != ListedClosed || Cut(FList[Index]));
        });
    }
    // Takes out every range for whose rule Ends answers true, telling Taken of each first (the
    // innermost first). Only the rules kept beside the list are read for the others.
    template <class TEnds, class TTaken>
    void EraseByRule(TEnds Ends, TTaken Taken)
    {
        bool any = false;
        for (std::size_t i = FRules.size(); i-- > 0;)
            if (Ends(FRules[i])) {
                Taken(FList[i]);
                any = true;
            }
        if (any)
            EraseWhere([&](std::size_t Index) { return Ends(FRules[Index]); });
    }
    void Clear();
    // Replaces the whole list.
    void Assign(TList List);
    // The same, with what is known of the ranges already: per range its MadeAt (or Unknown) and,
    // where that is known, its rule. Only the ranges not known are read.
    static constexpr int Unknown = INT_MIN;
    void Assign(TList List, std::vector<int> Made, std::vector<const TTagBlockCondition *> Rules);
    // Per listed range: the later of its start token and the step that made it, when it was
    // listed (above every count for one listed closed); its rule.
    const std::vector<int> &MadeAtList() const { return FMadeAt; }
    const std::vector<const TTagBlockCondition *> &RuleList() const { return FRules; }

    // The open ranges looked at by searches and moved by insertions and removals so far: the
    // work the list costs, which must follow the work of the analysis, not grow with the number
    // of ranges left open.
    std::int64_t Work() const { return FWork; }
    // A search looked at Count ranges.
    void Looked(std::int64_t Count) const { FWork += Count; }

    // The open ranges that count as parents, in list order (innermost last): how many, and the
    // one at Index among them.
    std::size_t ParentCount() const { return FAllParents ? FList.size() : FParents.size(); }
    TTextRange *Parent(std::size_t Index) const { return FList[FAllParents ? Index : FParents[Index]]; }
    // Whether Range counts as a parent: its rule is not IgnoreAsParent.
    static bool CountsAsParent(const TTextRange *Range);
    static bool CountsAsParent(const TTagBlockCondition *Rule);

    // Whether an open range has Rule as its rule.
    bool HasRule(const TRuleCollectionItem *Rule) const
    {
        const auto it = FByRule.find(Rule);
        return it != FByRule.end() && it->second > 0;
    }

private:
    static constexpr int ListedClosed = INT_MAX; // MadeAt of a range listed closed
    void Counted(const TRuleCollectionItem *Rule, int Delta);
    // How many ranges counting as parents lie in the list from First on.
    std::size_t ParentsFrom(std::size_t First) const;
    // Positions from First on moved by Delta in the list.
    void MoveParents(std::size_t First, int Delta);
    void ListParents();
    // Takes out the ranges at the indexes Gone answers true for, in one pass.
    template <class TGone>
    void EraseWhere(TGone Gone)
    {
        FWork += std::int64_t(FList.size());
        std::size_t left = 0;
        std::size_t parent = 0; // the next listed parent position
        std::size_t parentsLeft = 0;
        TRuleTally gone(*this, -1);
        for (std::size_t i = 0; i < FList.size(); ++i) {
            const bool isParent = !FAllParents && parent < FParents.size() && FParents[parent] == i;
            parent += isParent;
            if (Gone(i)) {
                gone.Add(FRules[i]);
                continue;
            }
            if (isParent)
                FParents[parentsLeft++] = std::uint32_t(left);
            FList[left] = FList[i];
            FMadeAt[left] = FMadeAt[i];
            FRules[left] = FRules[i];
            ++left;
        }
        gone.Flush();
        FList.resize(left);
        FMadeAt.resize(left);
        FRules.resize(left);
        if (!FAllParents)
            FParents.resize(parentsLeft);
    }
    // What EraseMadeFrom compares with Count: the later of the range's start token and the step
    // that made it; above every count for a closed range.
    static int MadeAt(const TTextRange *Range);

    // Ranges listed or taken out (Delta +1 or -1), counted per rule before the counts are told:
    // a restart may take out thousands, of a few rules.
    class TRuleTally {
    public:
        TRuleTally(TOpenRanges &Owner, int Delta) : FOwner(Owner), FDelta(Delta) {}
        void Add(const TTagBlockCondition *Rule);
        void Flush();

    private:
        TOpenRanges &FOwner;
        int FDelta;
        std::pair<const TTagBlockCondition *, int> FRuns[8];
        int FCount = 0;
    };

    TList FList;
    std::vector<int> FMadeAt; // MadeAt of each listed range when it was listed
    std::vector<const TTagBlockCondition *> FRules; // the rule of each listed range
    std::vector<std::uint32_t> FParents; // positions in FList, unless FAllParents
    bool FAllParents = true;             // every listed range counts as a parent
    mutable std::int64_t FWork = 0;
    std::unordered_map<const TRuleCollectionItem *, int> FByRule;
};
