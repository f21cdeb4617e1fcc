#pragma once
// TOpenRanges: the block ranges of an analysis still waiting for their end, in sort-key order
// with the innermost last, and how many of them each rule opened. HTML leaves many elements
// unclosed, so thousands of ranges may stay open; the question the block pass asks at every step,
// whether a range of some rule is open, is answered from the counts, never by a walk of the list.
//
// Ranges are not owned here; a range's rule must not change while it is in the list.

#include <cstddef>
#include <unordered_map>
#include <vector>

class TRuleCollectionItem;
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
        std::erase_if(FList, [&](TTextRange *Range) {
            if (!Cut(Range))
                return false;
            Counted(Range, -1);
            return true;
        });
    }
    void Clear();
    // Replaces the whole list.
    void Assign(TList List);

    // Whether an open range has Rule as its rule.
    bool HasRule(const TRuleCollectionItem *Rule) const
    {
        const auto it = FByRule.find(Rule);
        return it != FByRule.end() && it->second > 0;
    }

private:
    void Counted(const TTextRange *Range, int Delta);

    TList FList;
    std::unordered_map<const TRuleCollectionItem *, int> FByRule;
};
