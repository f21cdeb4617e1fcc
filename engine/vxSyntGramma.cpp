#include "vxSyntGramma.h"

#include "vxMemoStrings.h"
#include "vxSyntGrammaReader.h"
#include "vxSyntGrammaText.h"

namespace {

// Thrown inside one match when rules nest deeper than the cap or the match takes more steps than
// allowed; the match then has no result.
struct TMatchAbandoned {};

// One backward match: the current token index, the rules being matched with the token index each
// was entered at, and whether the Skip rule is being applied.
class TBackwardMatcher {
public:
    TBackwardMatcher(const TTokenHolder &Tokens, const TParserRule *SkipRule, int TokenIndex)
        : FTokens(Tokens), FSkipRule(SkipRule), FCount(Tokens.GetTokenCount()), FIndex(TokenIndex)
    {
    }

    std::unique_ptr<TParserBranchNode> MatchRule(const TParserRule *Rule)
    {
        // The index only falls as rules nest, so the entries made at this index are on top.
        for (auto it = FStack.rbegin(); it != FStack.rend() && it->TokenIndex == FIndex; ++it)
            if (it->Rule == Rule)
                throw EGrammaError(QStringLiteral("Circular stack"));
        if (FStack.size() >= std::size_t(TGrammaAnalyzer::MaxMatchDepth))
            throw TMatchAbandoned{};
        FStack.push_back({Rule, FIndex});
        struct TPop {
            std::vector<TEntry> &Stack;
            ~TPop() { Stack.pop_back(); }
        } pop{FStack};

        // Alternatives are tried from the last one written to the first.
        for (int b = Rule->GetCount() - 1; b >= 0; --b)
            if (std::unique_ptr<TParserBranchNode> node = MatchBranch(Rule->GetBranches(b)))
                return node;
        return nullptr;
    }

private:
    struct TEntry {
        const TParserRule *Rule;
        int TokenIndex;
    };

    // Items from the last to the first, each as often as it matches up to its maximum; greedy,
    // without going back into an earlier item's choice.
    std::unique_ptr<TParserBranchNode> MatchBranch(const TParserRuleBranch *Branch)
    {
        if (Branch->GetCount() == 0)
            return nullptr;
        const int start = FIndex;
        auto node = std::make_unique<TParserBranchNode>(Branch);
        for (int i = Branch->GetCount() - 1; i >= 0; --i) {
            const TParserRuleItem *item = Branch->GetItems(i);
            int matched = 0;
            while (item->RepMax() < 0 || matched < item->RepMax()) {
                const int before = FIndex;
                std::unique_ptr<TParserNode> child = MatchItem(item);
                if (!child)
                    break;
                node->Add(std::move(child));
                ++matched;
                // A group that matched no token would match the same way forever.
                if (FIndex == before)
                    break;
            }
            if (matched < item->RepMin()) {
                FIndex = start;
                return nullptr;
            }
        }
        return node;
    }

    std::unique_ptr<TParserNode> MatchItem(const TParserRuleItem *Item)
    {
        if (++FSteps > TGrammaAnalyzer::MaxMatchSteps)
            throw TMatchAbandoned{};
        if (FIndex < 0)
            return nullptr;
        if (Item->Kind() == TParserItemKind::Rule)
            return Item->Rule() ? MatchRule(Item->Rule()) : nullptr;
        if (FIndex >= FCount || !TokenMatches(Item))
            return nullptr;
        auto node = std::make_unique<TParserTermNode>(Item, FIndex);
        --FIndex;
        ApplySkip();
        return node;
    }

    bool TokenMatches(const TParserRuleItem *Item) const
    {
        switch (Item->Kind()) {
        case TParserItemKind::Term:
            return FTokens.GetTokenStr(FIndex) == Item->Text();
        case TParserItemKind::TermNoCase:
            return SameTextAscii(FTokens.GetTokenStr(FIndex), Item->Text());
        case TParserItemKind::TokenType:
            if (Item->TokenType() == 0)
                return true; // the first type stands for every token
            return Item->TokenType() > 0 && FTokens.GetTokenType(FIndex) == Item->TokenType();
        case TParserItemKind::Rule:
            break;
        }
        return false;
    }

    // The Skip rule takes what it matches (comments, say) before the next item is tried.
    void ApplySkip()
    {
        if (!FSkipRule || FSkipping)
            return;
        FSkipping = true;
        struct TUnmark {
            bool &Skipping;
            ~TUnmark() { Skipping = false; }
        } unmark{FSkipping};
        MatchRule(FSkipRule);
    }

    const TTokenHolder &FTokens;
    const TParserRule *FSkipRule;
    const int FCount;
    int FIndex;
    bool FSkipping = false;
    std::int64_t FSteps = 0;
    std::vector<TEntry> FStack;
};

} // namespace

TGrammaAnalyzer::TGrammaAnalyzer(QObject *Parent) : TPersistent(Parent), FText(std::make_unique<TSyntMemoStrings>())
{
}

TGrammaAnalyzer::~TGrammaAnalyzer() = default;

QString TGrammaAnalyzer::GetGramma() const
{
    return FText->GetTextStr();
}

void TGrammaAnalyzer::SetGramma(const QString &Value)
{
    FText->SetTextStr(Value);
    if (OnChange)
        OnChange(this);
}

void TGrammaAnalyzer::Assign(const TPersistent *Source)
{
    if (auto *other = qobject_cast<const TGrammaAnalyzer *>(Source)) {
        SetGramma(other->GetGramma());
        return;
    }
    TPersistent::Assign(Source);
}

bool TGrammaAnalyzer::Compile(const QStringList &TokenTypeNames)
{
    FSkipRule = nullptr;
    FRules.clear();
    const QString text = GetGramma();
    if (text.isEmpty())
        return true;

    const std::vector<TGrammaToken> tokens = SplitGrammaText(text);
    FRules = TGrammaReader(tokens).ReadRules();
    const auto byName = [this](QStringView Name) { return RuleByName(Name); };
    for (const auto &rule : FRules)
        for (int b = 0; b < rule->GetCount(); ++b) {
            TParserRuleBranch *branch = rule->GetBranches(b);
            for (int i = 0; i < branch->GetCount(); ++i)
                branch->GetItems(i)->Resolve(TokenTypeNames, byName);
        }
    FSkipRule = RuleByName(u"Skip");
    return true;
}

TParserRule *TGrammaAnalyzer::RuleByName(QStringView Name) const
{
    if (Name.isEmpty())
        return nullptr;
    for (const auto &rule : FRules)
        if (SameTextAscii(rule->Name(), Name))
            return rule.get();
    return nullptr;
}

std::unique_ptr<TParserBranchNode> TGrammaAnalyzer::ParseBackward(int TokenIndex, const TParserRule *Rule,
                                                                  const TTokenHolder *Tokens) const
{
    if (!Rule || !Tokens)
        return nullptr;
    TBackwardMatcher matcher(*Tokens, FSkipRule, TokenIndex);
    try {
        return matcher.MatchRule(Rule);
    } catch (const TMatchAbandoned &) {
        return nullptr;
    }
}

int TGrammaAnalyzer::MatchStart(int TokenIndex, const TParserRule *Rule, const TTokenHolder *Tokens) const
{
    const std::unique_ptr<TParserBranchNode> tree = ParseBackward(TokenIndex, Rule, Tokens);
    return tree ? tree->FirstTokenIndex() : -1;
}
