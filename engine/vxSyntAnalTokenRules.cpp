/*
 * Matches lexer expressions, stores what the rules have in common, and indexes which token rules
 * can begin at which character. Setters report edits through RuleChanged or StoreField; edits that
 * affect the index also drop it through ForgetCandidates, and FindCandidates fills it again. Style
 * and block are pointers in use but names while the scope is loading: the names are stored as text
 * then, and Loaded looks them up in the scope's formats and block rules.
 */
#include "vxSyntAnalTokenRules.h"


#include <algorithm>

// ---- TLexerExpression -------------------------------------------------------------------------

TLexerExpression::TLexerExpression()
{
    // Lexer expressions use the ASCII word and digit classes, unlike the search.
    FRegExpr.SetModifierBit(rmLocaleClasses, false);
}

void TLexerExpression::SetExpression(const QString &Value)
{
    FRegExpr.SetExpression(Value);
    // Whether the new expression is usable is worked out at the next Ready call and remembered
    // until the expression changes again.
    FState = TState::Unknown;
}

bool TLexerExpression::Ready() const
{
    if (FState == TState::Unknown) {
        // Stays true when IsEmpty throws, so an expression that cannot be used ends up Invalid
        // just like an empty one.
        bool empty = true;
        try {
            empty = FRegExpr.IsEmpty();
        } catch (const Exception &) {
        }
        FState = empty ? TState::Invalid : TState::Ready;
    }
    return FState == TState::Ready;
}

bool TLexerExpression::IsInvalid() const
{
    return !Ready();
}

int TLexerExpression::Match(QStringView Text, int APos, std::uint64_t Scan, QString *Failure)
{
    // Cleared first, so an exception below leaves it false rather than holding the answer of an
    // earlier match.
    FReachedEnd = false;
    // Most rules are asked at places they cannot begin: answered without a walk.
    if (!CanMatchAt(Text, APos)) {
        // A refusal depends on the text's end only if no character stands at APos. With 5
        // characters, APos 6 gives true and APos 5 gives false; an APos below 1 counts as 1.
        FReachedEnd = std::max(APos, 1) > Text.size();
        return 0;
    }
    try {
        const int length = FRegExpr.MatchLength(Text, APos, false, Scan);
        FReachedEnd = FRegExpr.ReachedEnd();
        // Failure is written only on giving up or on an exception and is not cleared on success,
        // so a caller that tests it must pass it in empty.
        if (FRegExpr.GaveUp() && Failure)
            *Failure = QStringLiteral("the match gave up: too many steps or nested too deeply");
        return length;
    } catch (const Exception &e) {
        // The text is still analysed without the rule's token here; the caller reports the rule.
        if (Failure)
            *Failure = e.Message();
        return 0;
    }
}

// ---- TRuleCollectionItem ----------------------------------------------------------------------

TRuleCollectionItem::TRuleCollectionItem(TCollection *Collection) : TSyntCollectionItem(Collection) {}

TSyntAnalyzer *TRuleCollectionItem::GetSyntOwner() const
{
    const TRuleScope *scope = Scope();
    return scope ? scope->Lexer : nullptr;
}

const TRuleScope *TRuleCollectionItem::Scope() const
{
    const TSyntCollection *rules = SyntCollection();
    // Null both outside a collection and in one without a lexer; a non-null scope therefore has a
    // Lexer, and callers test just the pointer.
    return rules && rules->RuleScope().Lexer ? &rules->RuleScope() : nullptr;
}

void TRuleCollectionItem::RuleChanged()
{
    ItemChanged();
}

TRuleCollectionItem *TRuleCollectionItem::FindBlockRule(const QString &Name) const
{
    const TRuleScope *scope = Scope();
    if (!scope || !scope->BlockRules)
        return nullptr;
    // An item of another class under that name gives null as well.
    return qobject_cast<TRuleCollectionItem *>(scope->BlockRules->ItemByName(Name));
}

void TRuleCollectionItem::SetStyle(TSyntaxFormat *Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RuleChanged();
}

void TRuleCollectionItem::SetBlock(TRuleCollectionItem *Value)
{
    if (FBlock == Value)
        return;
    FBlock = Value;
    RuleChanged();
}

QString TRuleCollectionItem::StyleName() const
{
    const TRuleScope *scope = Scope();
    if (!scope)
        return QString();
    // While loading, the stored text is the answer, since the pointer is not looked up until
    // Loaded. Afterwards the name comes from the format itself and so follows its renaming.
    if (scope->Loading())
        return FStyleNameText;
    return FStyle ? FStyle->DisplayName() : QString();
}

void TRuleCollectionItem::SetStyleName(const QString &Value)
{
    const TRuleScope *scope = Scope();
    // Without a scope there is nowhere to look the name up, and it is dropped.
    if (!scope)
        return;
    if (scope->Loading())
        FStyleNameText = Value;
    else
        FStyle = scope->Formats->ItemByName(Value);
    RuleChanged();
}

QString TRuleCollectionItem::BlockName() const
{
    const TRuleScope *scope = Scope();
    if (!scope)
        return QString();
    if (scope->Loading())
        return FBlockNameText;
    return FBlock ? FBlock->DisplayName() : QString();
}

void TRuleCollectionItem::SetBlockName(const QString &Value)
{
    const TRuleScope *scope = Scope();
    if (!scope)
        return;
    if (scope->Loading()) {
        // Only kept as text here: the block rule it names may not have been read yet.
        FBlockNameText = Value;
        return;
    }
    FBlock = FindBlockRule(Value);
    RuleChanged();
}

void TRuleCollectionItem::Loaded()
{
    const TRuleScope *scope = Scope();
    if (!scope)
        return;
    // The stored texts decide, replacing whatever pointers the rule held before.
    FStyle = scope->Formats->ItemByName(FStyleNameText);
    FBlock = FindBlockRule(FBlockNameText);
}

void TRuleCollectionItem::SetStrictParent(bool Value) { StoreField(FStrictParent, Value); }
void TRuleCollectionItem::SetNotParent(bool Value) { StoreField(FNotParent, Value); }
void TRuleCollectionItem::SetAlwaysEnabled(bool Value) { StoreField(FAlwaysEnabled, Value); }
// The state masks are passed as int but held as unsigned bits: -1 is stored as 0xFFFFFFFF, and the
// cast back in Assign gives -1 again.
void TRuleCollectionItem::SetStatesAdd(int Value) { StoreField(FStatesAdd, std::uint32_t(Value)); }
void TRuleCollectionItem::SetStatesRemove(int Value) { StoreField(FStatesRemove, std::uint32_t(Value)); }
void TRuleCollectionItem::SetStatesPresent(int Value) { StoreField(FStatesPresent, std::uint32_t(Value)); }
void TRuleCollectionItem::SetStatesAbsent(int Value) { StoreField(FStatesAbsent, std::uint32_t(Value)); }

void TRuleCollectionItem::Assign(const TPersistent *Source)
{
    // Style and block carry over only if this rule already has a scope, because SetStyleName and
    // SetBlockName do nothing without one. Add the rule to its collection before assigning.
    TSyntCollectionItem::Assign(Source);
    const auto *src = qobject_cast<const TRuleCollectionItem *>(Source);
    if (!src)
        return;
    // Names, not pointers: the source may belong to another lexer.
    SetStyleName(src->StyleName());
    SetBlockName(src->BlockName());
    SetStrictParent(src->FStrictParent);
    SetNotParent(src->FNotParent);
    SetAlwaysEnabled(src->FAlwaysEnabled);
    SetStatesAdd(int(src->FStatesAdd));
    SetStatesRemove(int(src->FStatesRemove));
    SetStatesPresent(int(src->FStatesPresent));
    SetStatesAbsent(int(src->FStatesAbsent));
}

// ---- TTokenRule -------------------------------------------------------------------------------

TTokenRule::TTokenRule(TCollection *Collection) : TRuleCollectionItem(Collection) {}

// FindCandidates looks at neither the token type nor the columns, so these setters leave the index
// alone.
void TTokenRule::SetTokenType(int Value) { StoreField(FTokenType, Value); }
void TTokenRule::SetColumnFrom(int Value) { StoreField(FColumnFrom, Value); }
void TTokenRule::SetColumnTo(int Value) { StoreField(FColumnTo, Value); }

void TTokenRule::SetExpression(const QString &Value)
{
    if (FExpression.Expression() == Value)
        return;
    FExpression.SetExpression(Value);
    CandidatesChanged();
    RuleChanged();
}

void TTokenRule::SetStartFilter(bool On)
{
    // The index is built from CanMatchAt answers, which the filter may change.
    FExpression.SetStartFilter(On);
    CandidatesChanged();
}

void TTokenRule::SetOnMatchToken(const TMethod &Value)
{
    // A rule with a handler is a candidate at every character, so setting or clearing one changes
    // its bits.
    FOnMatchToken = Value;
    CandidatesChanged();
}

void TTokenRule::SetIndex(int Value)
{
    // Bits stand for positions in the collection, so a move also renumbers the rules in between.
    TRuleCollectionItem::SetIndex(Value);
    CandidatesChanged();
}

void TTokenRule::CandidatesChanged()
{
    if (auto *rules = qobject_cast<TTokenRuleCollection *>(Collection()))
        rules->ForgetCandidates();
}

int TTokenRule::Match(const QString &Text, int APos, std::uint64_t Scan, QString *Failure)
{
    return FExpression.Match(Text, APos, Scan, Failure);
}

void TTokenRule::Assign(const TPersistent *Source)
{
    TRuleCollectionItem::Assign(Source);
    const auto *src = qobject_cast<const TTokenRule *>(Source);
    if (!src)
        return;
    SetTokenType(src->FTokenType);
    SetExpression(src->Expression());
    SetOnMatchToken(src->FOnMatchToken);
    FOnMouseClick = src->FOnMouseClick;
    SetColumnFrom(src->FColumnFrom);
    SetColumnTo(src->FColumnTo);
}

// ---- TTokenRuleCollection ---------------------------------------------------------------------

TTokenRuleCollection::TTokenRuleCollection(QObject *Owner)
    : TSyntCollection(TCollection::ItemClassOf<TTokenRule>(), Owner)
{
}

void TTokenRuleCollection::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    // Adding or removing a rule shifts the bits of those after it. Dropped before the base call,
    // so nothing that call sets off can use the old index.
    ForgetCandidates();
    TSyntCollection::Notify(Item, Action);
}

// Fills one mask per character: bit i of FCandidates[c] tells that rule i may begin at c. If rule
// 3 can begin at 'a' (97), FCandidates[97] gets 1 << 3 = 8.
void TTokenRuleCollection::FindCandidates()
{
    std::fill(std::begin(FCandidates), std::end(FCandidates), 0);
    // Rules from MaxCandidates on get no bit, so a mask says nothing about them. The limit must
    // not exceed 64, the width of the shifted value.
    const int count = std::min(Count(), MaxCandidates);
    for (int i = 0; i < count; ++i) {
        TTokenRule *rule = GetItems(i);
        const std::uint64_t bit = std::uint64_t(1) << i;
        // A handler makes the rule a candidate everywhere, whatever its expression can begin with.
        const bool always = rule->OnMatchToken().Assigned();
        QChar one[1];
        for (int c = 0; c < kNoCharacter; ++c) {
            one[0] = QChar(char16_t(c)); // 256 stands for every character from 256 up
            if (always || rule->CanMatchAt(QString(one, 1), 1))
                FCandidates[c] |= bit;
        }
        // The last slot is for a position with no character: an empty text asked at 1 shows
        // whether the rule can match there.
        if (always || rule->CanMatchAt(QString(), 1))
            FCandidates[kNoCharacter] |= bit;
    }
    // Set last, so an exception while filling does not mark a half-built index as known.
    FCandidatesKnown = true;
}
