/*
 * Recursive descent over the token list, driven by the shared cursor FPos. ReadRules takes "Name
 * =" and hands the right side to ReadBranches, which loops over ReadBranch, which loops over
 * ReadItem; a "(" leads from ReadItem back into ReadBranches. A failure at any depth travels up to
 * ReadRules, which drops the unfinished rule and ends. The tokens are held by reference and must
 * outlive the reader.
 */
#include "vxSyntGrammaReader.h"

std::vector<std::unique_ptr<TParserRule>> TGrammaReader::ReadRules()
{
    std::vector<std::unique_ptr<TParserRule>> rules;
    FPos = 0;
    while (NextIs(TGrammaTokenKind::Name) && FPos + 1 < FTokens.size()
           && FTokens[FPos + 1].Kind == TGrammaTokenKind::Equal) {
        // The index is taken before the push and only complete rules are pushed, so it equals the
        // rule's position in the result.
        auto rule = std::make_unique<TParserRule>(FTokens[FPos].Text, int(rules.size()));
        FPos += 2;
        if (!ReadBranches(rule.get(), 0))
            break;
        rules.push_back(std::move(rule));
    }
    return rules;
}

bool TGrammaReader::ReadBranches(TParserRule *Rule, int Depth)
{
    while (true) {
        if (!ReadBranch(Rule, Depth))
            return false;
        // Each "|" opens a further branch, even an empty one: "A = x | ;" gives two branches, the
        // second without items.
        if (NextIs(TGrammaTokenKind::Or)) {
            ++FPos;
            continue;
        }
        if (NextIs(TGrammaTokenKind::Stop))
            ++FPos;
        return true;
    }
}

bool TGrammaReader::ReadBranch(TParserRule *Rule, int Depth)
{
    TParserRuleBranch *branch = Rule->AddBranch();
    std::size_t lastItemStart = FPos;
    while (true) {
        const std::size_t start = FPos;
        const TItemResult result = ReadItem(branch, Depth);
        if (result == TItemResult::Failed)
            return false;
        if (result == TItemResult::None)
            break;
        lastItemStart = start;
    }
    if (AtEnd())
        return false;
    switch (FTokens[FPos].Kind) {
    case TGrammaTokenKind::Stop:
    case TGrammaTokenKind::Or:
    case TGrammaTokenKind::Close:
        return true;
    // With tokens A(0) =(1) x(2) B(3) =(4), B was read as an item and FPos is 4. B is taken back
    // and FPos returns to 3, where ReadRules finds "B =".
    case TGrammaTokenKind::Equal:
        // "A = x B = y;": the ";" after x was left out and B starts the next rule.
        if (branch->GetCount() > 0 && branch->GetItems(branch->GetCount() - 1)->Kind() == TParserItemKind::Rule) {
            branch->TakeLastItem();
            FPos = lastItemStart;
            return true;
        }
        return false;
    default:
        return false;
    }
}

TGrammaReader::TItemResult TGrammaReader::ReadItem(TParserRuleBranch *Branch, int Depth)
{
    if (AtEnd())
        return TItemResult::None;
    const TGrammaToken &token = FTokens[FPos];
    TParserRuleItem *item = nullptr;
    switch (token.Kind) {
    case TGrammaTokenKind::Term:
    case TGrammaTokenKind::TermNoCase:
    case TGrammaTokenKind::TokenType:
        // An empty term such as "" is left unread, so ReadBranch meets it in its switch and
        // rejects the rule.
        if (token.Text.isEmpty())
            return TItemResult::None;
        item = Branch->AddItem(token.Kind == TGrammaTokenKind::Term         ? TParserItemKind::Term
                               : token.Kind == TGrammaTokenKind::TermNoCase ? TParserItemKind::TermNoCase
                                                                            : TParserItemKind::TokenType,
                               token.Text);
        ++FPos;
        break;
    case TGrammaTokenKind::Name:
        item = Branch->AddItem(TParserItemKind::Rule, token.Text);
        ++FPos;
        break;
    case TGrammaTokenKind::Open: {
        // Rules start at depth 0, so 200 nested groups are read and the 201st "(" fails.
        if (Depth >= MaxNesting)
            return TItemResult::Failed;
        ++FPos;
        auto group = std::make_unique<TParserRule>(QString(), -1);
        if (!ReadBranches(group.get(), Depth + 1) || !NextIs(TGrammaTokenKind::Close))
            return TItemResult::Failed;
        ++FPos;
        item = Branch->AddItem(TParserItemKind::Rule, QString());
        item->SetOwnedRule(std::move(group));
        break;
    }
    default:
        return TItemResult::None;
    }
    if (NextIs(TGrammaTokenKind::Repeater)) {
        // One repeater per item: in "x**" the second "*" is no item and makes the rule malformed.
        item->SetRepeater(FTokens[FPos].Text.at(0));
        ++FPos;
    }
    return TItemResult::Item;
}
