/*
 * Holds the rule tree and links it. AddBranch and AddItem build it, after which token types are
 * still -1 and named references null. Resolve fills both in, so IsValid gives a meaningful answer
 * only after it, passing the question from rule to branches to items.
 */
#include "vxSyntGrammaRules.h"

namespace {

char16_t AsciiLower(char16_t c)
{
    // Shifts only A to Z, so "Q" becomes "q" while a letter such as "Ä" stays as it is and matches
    // only itself.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

bool SameTextAscii(QStringView A, QStringView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (AsciiLower(A[i].unicode()) != AsciiLower(B[i].unicode()))
            return false;
    return true;
}

TParserRuleItem::TParserRuleItem(TParserRuleBranch *ABranch, TParserItemKind AKind, QString AText)
    : FBranch(ABranch), FKind(AKind), FText(std::move(AText))
{
}

// Defined here because the header declares the item before TParserRule is complete, and deleting
// FOwnedRule needs the complete type.
TParserRuleItem::~TParserRuleItem() = default;

void TParserRuleItem::SetRepeater(QChar Repeater)
{
    // Another character leaves the bounds alone, which are 1 and 1 for a new item.
    if (Repeater == u'+')
        SetRepetitions(1, -1);
    else if (Repeater == u'?')
        SetRepetitions(0, 1);
    else if (Repeater == u'*')
        SetRepetitions(0, -1);
}

void TParserRuleItem::SetRepetitions(int Min, int Max)
{
    FRepMin = Min;
    FRepMax = Max;
}

void TParserRuleItem::SetOwnedRule(std::unique_ptr<TParserRule> Rule)
{
    FKind = TParserItemKind::Rule;
    FOwnedRule = std::move(Rule);
    // FRule mirrors the owned pointer so that Rule() serves named and enclosed rules alike.
    FRule = FOwnedRule.get();
}

void TParserRuleItem::Resolve(const QStringList &TokenTypeNames,
                              const std::function<TParserRule *(QStringView)> &RuleByName)
{
    switch (FKind) {
    case TParserItemKind::TokenType:
        // Reset first, so that resolving again with a changed list leaves no old number behind.
        // The first equal name wins: <id> in the list "Any", "Id" gives 1.
        FTokenType = -1;
        for (qsizetype i = 0; i < TokenTypeNames.size(); ++i)
            if (SameTextAscii(TokenTypeNames[i], FText)) {
                FTokenType = int(i);
                break;
            }
        break;
    case TParserItemKind::Rule:
        // Only enclosed rules are descended into. A named rule is just linked, so rules that refer
        // to themselves cannot make this recurse without end.
        if (!FOwnedRule) {
            FRule = RuleByName(FText);
            break;
        }
        for (int b = 0; b < FOwnedRule->GetCount(); ++b) {
            TParserRuleBranch *branch = FOwnedRule->GetBranches(b);
            for (int i = 0; i < branch->GetCount(); ++i)
                branch->GetItems(i)->Resolve(TokenTypeNames, RuleByName);
        }
        break;
    default:
        break;
    }
}

bool TParserRuleItem::IsValid() const
{
    switch (FKind) {
    case TParserItemKind::Term:
    case TParserItemKind::TermNoCase:
        return !FText.isEmpty();
    case TParserItemKind::TokenType:
        return FTokenType != -1;
    case TParserItemKind::Rule:
        return FRule != nullptr;
    }
    return false;
}

TParserRuleItem *TParserRuleBranch::AddItem(TParserItemKind Kind, const QString &Text)
{
    // The items live on the heap, so the returned pointer survives later growth of the vector.
    FItems.push_back(std::make_unique<TParserRuleItem>(this, Kind, Text));
    return FItems.back().get();
}

std::unique_ptr<TParserRuleItem> TParserRuleBranch::TakeLastItem()
{
    if (FItems.empty())
        return nullptr;
    std::unique_ptr<TParserRuleItem> item = std::move(FItems.back());
    FItems.pop_back();
    return item;
}

bool TParserRuleBranch::IsValid() const
{
    for (const auto &item : FItems)
        if (!item->IsValid())
            return false;
    return true;
}

TParserRuleBranch *TParserRule::AddBranch()
{
    FBranches.push_back(std::make_unique<TParserRuleBranch>(this));
    return FBranches.back().get();
}

bool TParserRule::IsValid() const
{
    for (const auto &branch : FBranches)
        if (!branch->IsValid())
            return false;
    // "A = ;" has one empty branch and is invalid; "A = x | ;" has two branches and passes, its
    // empty one standing for nothing to match.
    return FBranches.size() > 1 || (FBranches.size() == 1 && FBranches.front()->GetCount() > 0);
}
