// The list of open block ranges: its order is the caller's, and whether a range of a rule is open
// must agree with a look through the list after any mix of insertions, removals and cuts, and so
// must the ranges that count as parents.

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalOpenRanges.h"
#include "vxSyntAnalResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

bool HasRuleByWalk(const TOpenRanges &Open, const TRuleCollectionItem *Rule)
{
    return std::any_of(Open.begin(), Open.end(), [Rule](const TTextRange *r) { return r->Rule == Rule; });
}

} // namespace

TEST(OpenRanges, TheRuleCountsFollowEveryChangeOfTheList)
{
    TBlockRuleCollection rules;
    std::vector<TTagBlockCondition *> ruleList;
    // More rules than a cut tallies at once before it tells the counts.
    for (int i = 0; i < 11; ++i)
        ruleList.push_back(rules.Add());
    ruleList[1]->SetIgnoreAsParent(true); // its ranges are no parents for the strict test
    std::vector<std::unique_ptr<TTextRange>> ranges;
    TOpenRanges open;
    std::mt19937 random(7);
    auto pick = [&random](int N) { return int(random() % unsigned(N)); };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        switch (pick(8)) {
        case 0:
        case 1: { // open a range at a random place (a rule, or none); now and then one listed closed
            const int r = pick(12);
            ranges.push_back(std::make_unique<TTextRange>(r < 11 ? ruleList[std::size_t(r)] : nullptr, step));
            ranges.back()->StartCondIdx = step;
            ranges.back()->StartIdx = step - pick(3);
            if (pick(6) == 0)
                ranges.back()->EndIdx = step + pick(3);
            open.Insert(open.begin() + pick(int(open.size()) + 1), ranges.back().get());
            break;
        }
        case 2:
            if (!open.empty())
                open.EraseAt(std::size_t(pick(int(open.size()))));
            break;
        case 3:
            if (!open.empty()) {
                EXPECT_TRUE(open.Remove(open[std::size_t(pick(int(open.size())))]));
            }
            break;
        case 4: { // a cut: every range of one rule goes
            const TRuleCollectionItem *gone = ruleList[std::size_t(pick(11))];
            open.EraseIf([gone](const TTextRange *r) { return r->Rule == gone; });
            break;
        }
        case 5: { // a restart: the ranges made from some step on go, and listed closed ones that end there
            const int from = step - pick(40);
            const auto cut = [from](const TTextRange *r) {
                return r->StartCondIdx >= from || r->StartIdx >= from || (r->IsClosed() && r->EndIdx >= from);
            };
            TOpenRanges::TList expected;
            std::copy_if(open.begin(), open.end(), std::back_inserter(expected), [&](const TTextRange *r) { return !cut(r); });
            open.EraseMadeFrom(from, cut);
            ASSERT_EQ(open.List(), expected);
            break;
        }
        case 6: { // the end of the text closes the ranges of some rules, innermost first
            const auto ends = [&](const TTagBlockCondition *Rule) { return Rule == ruleList[0] || Rule == ruleList[5]; };
            TOpenRanges::TList expected, taken, expectedTaken;
            std::copy_if(open.begin(), open.end(), std::back_inserter(expected), [&](const TTextRange *r) { return !ends(r->Rule); });
            std::copy_if(open.List().rbegin(), open.List().rend(), std::back_inserter(expectedTaken),
                         [&](const TTextRange *r) { return ends(r->Rule); });
            open.EraseByRule(ends, [&](TTextRange *r) { taken.push_back(r); });
            ASSERT_EQ(open.List(), expected);
            ASSERT_EQ(taken, expectedTaken);
            break;
        }
        default:
            if (pick(20) == 0) { // taken over as a whole list, or dropped
                TOpenRanges::TList list(open.begin(), open.end());
                std::reverse(list.begin(), list.end());
                switch (pick(3)) {
                case 0:
                    open.Assign(list);
                    break;
                case 1: { // what the list knew of some of them is handed on; the others are read
                    std::vector<int> made(open.MadeAtList().rbegin(), open.MadeAtList().rend());
                    std::vector<const TTagBlockCondition *> ruleOf(open.RuleList().rbegin(), open.RuleList().rend());
                    for (std::size_t i = 0; i < made.size(); ++i)
                        if (pick(2))
                            made[i] = TOpenRanges::Unknown;
                    open.Assign(list, made, ruleOf);
                    break;
                }
                default:
                    open.Clear();
                    break;
                }
            }
            break;
        }
        for (const TTagBlockCondition *rule : ruleList)
            ASSERT_EQ(open.HasRule(rule), HasRuleByWalk(open, rule));
        TOpenRanges::TList parents;
        std::copy_if(open.begin(), open.end(), std::back_inserter(parents),
                     [](const TTextRange *r) { return !r->Rule || !r->Rule->IgnoreAsParent(); });
        TOpenRanges::TList listed;
        for (std::size_t i = 0; i < open.ParentCount(); ++i)
            listed.push_back(open.Parent(i));
        ASSERT_EQ(listed, parents);
    }
    EXPECT_FALSE(open.Remove(nullptr));
    EXPECT_FALSE(open.HasRule(nullptr)) << "ranges without a rule are not counted";
}
