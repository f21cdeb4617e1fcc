// The block pass: after each new token, a lexer's block rules are matched backwards from the
// newest token, and what a match asks for (a retag, a line separator, a range that opens or
// closes) is handed to the results through their hooks. The rules themselves only hold data and
// match (vxSyntAnalBlockRules.h).

#include "vxSyntAnalBlockPass.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"
#include "vxSyntGramma.h"

#include "Exception.h"

#include <algorithm>
#include <memory>

namespace {

bool InRange(int Index, int Count)
{
    return Index >= 0 && Index < Count;
}

char16_t FoldedAscii(char16_t C, bool Fold)
{
    return Fold && C >= u'A' && C <= u'Z' ? char16_t(C + (u'a' - u'A')) : C;
}

// True when the rule cannot apply at this token count whatever the client's state: its own
// conditions cannot match, and neither a handler nor a grammar rule has a say.
bool RuledOut(const TBlockRuleCollection::TPassEntry &Entry, const TParserResults &Client, const QString &Text, int TokenCount,
              bool TypeChecked)
{
    if (Entry.Decided)
        return false;
    if (Entry.NoConditions)
        return true;
    const int first = TokenCount - 1 - Entry.BackOffset;
    if (first < 0)
        return true;
    const TSyntToken &token = *Client.GetTokens(first);
    if (!TypeChecked && Entry.FirstTypes != 0 && (Entry.FirstTypes >> (std::uint32_t(token.TokenType) & 31u) & 1u) == 0)
        return true;
    if (!Entry.FirstCharsKnown || token.StartPos < 0 || token.StartPos >= token.EndPos || token.StartPos >= Text.size())
        return false;
    // The words all begin below 128: so must the token, unless folding may bring it there.
    const char16_t c = FoldedAscii(Text[token.StartPos].unicode(), Entry.FirstCharsFolded);
    return c < 0x80 && (Entry.FirstChars[c >> 6] >> (c & 63) & 1u) == 0;
}

// Calls Apply with each rule, in rule order, that is not ruled out at this token count, until
// Apply returns False. Should Apply change the rules, the walk goes on by index over the new
// entries.
template <class TApply>
void ForEachPassRule(TBlockRuleCollection &Rules, const TParserResults &Client, const QString &Text, int TokenCount, TApply Apply)
{
    int next = 0;
    if (TokenCount > 0) {
        const std::vector<int> &order = Rules.PassOrder(Client.GetTokens(TokenCount - 1)->TokenType);
        for (const int i : order) {
            const TBlockRuleCollection::TPassEntry &entry = Rules.PassEntries()[std::size_t(i)];
            // The order has sorted out by type the rules that look at the newest token.
            if ((entry.BackOffset != 0 || entry.FirstCharsKnown) && RuledOut(entry, Client, Text, TokenCount, entry.BackOffset == 0))
                continue;
            if (!Apply(entry.Rule))
                return;
            if (!Rules.PassEntriesKnown()) {
                next = i + 1;
                break;
            }
        }
        if (Rules.PassEntriesKnown())
            return;
    }
    for (int i = next; i < Rules.Count(); ++i) {
        const TBlockRuleCollection::TPassEntry &entry = Rules.PassEntries()[std::size_t(i)];
        if (RuledOut(entry, Client, Text, TokenCount, false))
            continue;
        if (!Apply(entry.Rule))
            return;
    }
}

// Lets the rule's handler override the match.
void RunBlockCheck(const TTagBlockCondition &Rule, TParserResults &Client, const QString &Text, int &RefIdx, bool &Accept)
{
    if (Rule.OnBlockCheck().Assigned())
        Rule.OnBlockCheck().Invoke<TBlockCheckEvent>(const_cast<TTagBlockCondition *>(&Rule), Client.BlockCheckClient(), Text, RefIdx,
                                                      Accept);
}

// The token at Index is taken over by a tag-detect rule: its rule (and so its style) and, when
// the rule names one, its type. A retag of an earlier token than the newest is reported, for
// restarts. In the deferred block pass (BlockPass) a change is reported: what the quick pass found
// is then no longer what the tokens hold.
void Retag(TParserResults &Client, int Index, TTagBlockCondition *Rule, int TokenCount, bool BlockPass)
{
    TSyntToken *token = Client.GetTokens(Index);
    const int type = Rule->TokenType() >= 0 ? Rule->TokenType() : token->TokenType;
    if (BlockPass && (token->Rule != Rule || token->TokenType != type))
        Client.BlockPassRetagged(TokenCount - 1);
    token->Rule = Rule;
    token->TokenType = type;
    if (Index < TokenCount - 1)
        Client.AddRetag(Index, TokenCount - 1);
}

// One rule of the block pass; False when the rule asks that later rules are not tried.
bool ApplyBlockRule(const TBlockPassLexer &Lexer, TParserResults &Client, TTagBlockCondition *Rule, const QString &Text,
                    int TokenCount, bool OnlyAlways)
{
    if (Lexer.Deferred && Rule->BlockType() == TTagBlockCondition::btTagDetect && Rule->Block() && Rule->GrammaRule())
        return true;
    if (!Client.IsEnabled(Rule, OnlyAlways))
        return true;

    int refIdx = -1;
    bool accept;
    if (Rule->GrammaRule() && Rule->Gramma()) {
        refIdx = Rule->Gramma()->MatchStart(TokenCount - 1, Rule->GrammaRule(), &Client);
        accept = refIdx != -1;
    } else {
        accept = Rule->Check(Text, Client.TokenList(), refIdx, TokenCount);
    }
    RunBlockCheck(*Rule, Client, Text, refIdx, accept);
    if (!accept)
        return true;

    Client.ApplyRuleStates(Rule);
    const int refPos = Rule->RefPos(refIdx, TokenCount);
    const int identIdx = refPos - Rule->IdentIndex();
    if (InRange(identIdx, TokenCount)) {
        switch (Rule->BlockType()) {
        case TTagBlockCondition::btTagDetect:
            Retag(Client, identIdx, Rule, TokenCount, Lexer.Deferred);
            break;
        case TTagBlockCondition::btLineBreak: {
            TLineBreak lineBreak;
            lineBreak.TokenIndex = identIdx;
            lineBreak.Line = Client.Lines()->PosToCaret(Client.GetTokens(identIdx)->StartPos).y()
                + (Rule->LinePos() == TTagBlockCondition::lbBottom ? 1 : 0);
            lineBreak.Rule = Rule;
            Client.AddLineBreak(lineBreak, TokenCount - 1);
            break;
        }
        case TTagBlockCondition::btRangeStart: {
            if (Rule->SelfClose())
                Client.CloseRange(Rule, refPos, TokenCount);
            const int keyIdx = refPos - Rule->BlockOffset();
            if (!InRange(keyIdx, TokenCount))
                break;
            // A complete range starts at the earliest matched token; it is skipped when that
            // index lies outside the tokens.
            const int startIdx = Rule->NoEndRule() ? refIdx - Rule->BlockOffset() : keyIdx;
            if (!InRange(startIdx, TokenCount))
                break;
            TTextRange range(Rule, Client.GetTokens(keyIdx)->StartPos);
            range.StartIdx = startIdx;
            range.IdentIdx = identIdx;
            range.StartCondIdx = TokenCount - 1;
            if (Rule->NoEndRule()) {
                range.EndIdx = TokenCount - 1 - Rule->BackOffset();
                range.EndCondIdx = TokenCount - 1;
            }
            Client.AddRange(range);
            break;
        }
        case TTagBlockCondition::btRangeEnd:
            // Nothing to close: the rule counts as not applied, also for CancelNextRules.
            if (!Client.CloseRange(Rule, refPos, TokenCount))
                return true;
            break;
        }
    }
    return !Rule->CancelNextRules();
}

} // namespace

void SelectBlockRulesFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, int TokenCount, bool OnlyAlways)
{
    if (!Client || !Client->KeepsBlocks())
        return;
    if (TokenCount < 0)
        TokenCount = Client->GetTokenCount();
    TokenCount = std::min(TokenCount, Client->GetTokenCount());
    Client->BlockPassAt(TokenCount);
    TBlockRuleCollection *rules = Lexer.Rules;
    if (!rules)
        return;
    try {
        ForEachPassRule(*rules, *Client, Text, TokenCount, [&](TTagBlockCondition *Rule) {
            return ApplyBlockRule(Lexer, *Client, Rule, Text, TokenCount, OnlyAlways);
        });
    } catch (const Exception &e) {
        Client->ReportBlockError(Lexer.Lexer, e.Message());
    } catch (const std::exception &e) {
        Client->ReportBlockError(Lexer.Lexer, QString::fromLocal8Bit(e.what()));
    }
}

void DetectTagsFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, bool OnlyAlways)
{
    TBlockRuleCollection *rules = Lexer.Rules;
    if (!Client || !rules)
        return;
    const int tokenCount = Client->GetTokenCount();
    try {
        ForEachPassRule(*rules, *Client, Text, tokenCount, [&](TTagBlockCondition *rule) {
            if (!rule->Enabled() || rule->BlockType() != TTagBlockCondition::btTagDetect || rule->Block()
                || rule->GrammaRule() || (OnlyAlways && !rule->AlwaysEnabled()))
                return true;
            int refIdx = -1;
            bool accept = rule->Check(Text, Client->TokenList(), refIdx, tokenCount);
            if (rule->OnBlockCheck().Assigned())
                RunBlockCheck(*rule, *Client, Text, refIdx, accept);
            if (!accept)
                return true;
            const int identIdx = rule->RefPos(refIdx, tokenCount) - rule->IdentIndex();
            if (!InRange(identIdx, tokenCount))
                return true;
            Retag(*Client, identIdx, rule, tokenCount, false);
            return !rule->CancelNextRules();
        });
    } catch (const Exception &e) {
        Client->ReportBlockError(Lexer.Lexer, e.Message());
    } catch (const std::exception &e) {
        Client->ReportBlockError(Lexer.Lexer, QString::fromLocal8Bit(e.what()));
    }
}
