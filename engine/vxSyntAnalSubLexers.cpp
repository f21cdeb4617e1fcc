/*
 * Keeps the rules that open and close ranges of another lexer, together with the parent links
 * those rules imply. A rule joins two expressions, a sub-lexer and a few flags, and its setters
 * report through RuleChanged. Links go through the TRuleScope of the rule's collection and are
 * made or dropped when the sub-lexer is set, when the collection gains or loses a rule, and when a
 * rule is destroyed. Without a scope nothing is linked.
 */
#include "vxSyntAnalSubLexers.h"

// ---- TSubAnalyzerRule -------------------------------------------------------------------------

TSubAnalyzerRule::TSubAnalyzerRule(TCollection *Collection) : TRuleCollectionItem(Collection) {}

TSubAnalyzerRule::~TSubAnalyzerRule()
{
    // Freed while still in its collection (a rule taken out first was unlinked then).
    UnlinkParent(Scope());
}

void TSubAnalyzerRule::LinkParent(const TRuleScope *Own)
{
    // A rule naming its own lexer makes no link; UnlinkParent has the same test, so both sides
    // agree. With two rules naming one sub-lexer this runs twice, but the link ends only when the
    // second rule lets go.
    if (FSyntAnalyzer && Own && FSyntAnalyzer != Own->Lexer)
        Own->LinkSubLexer(Own->Lexer, FSyntAnalyzer, true);
}

void TSubAnalyzerRule::UnlinkParent(const TRuleScope *Own)
{
    // Only the last rule naming the sub-lexer ends the link.
    if (FSyntAnalyzer && Own && FSyntAnalyzer != Own->Lexer && !OtherRuleNames(FSyntAnalyzer))
        Own->LinkSubLexer(Own->Lexer, FSyntAnalyzer, false);
}

bool TSubAnalyzerRule::OtherRuleNames(const TSyntAnalyzer *Lexer) const
{
    // Outside a collection there is no other rule to keep the link.
    const TCollection *rules = Collection();
    if (!rules)
        return false;
    for (int i = 0; i < rules->Count(); ++i) {
        const auto *rule = static_cast<const TSubAnalyzerRule *>(rules->Items(i));
        if (rule != this && rule->FSyntAnalyzer == Lexer)
            return true;
    }
    return false;
}

void TSubAnalyzerRule::SetStartExpression(const QString &Value)
{
    FStartExpression.SetExpression(Value);
    RuleChanged();
}

void TSubAnalyzerRule::SetEndExpression(const QString &Value)
{
    FEndExpression.SetExpression(Value);
    RuleChanged();
}

void TSubAnalyzerRule::SetSyntAnalyzer(TSyntAnalyzer *Value)
{
    if (FSyntAnalyzer == Value)
        return;
    const TRuleScope *own = Scope();
    // Must come before the assignment, because UnlinkParent reads the old sub-lexer from
    // FSyntAnalyzer; LinkParent then reads the new one.
    UnlinkParent(own);
    FSyntAnalyzer = Value;
    LinkParent(own);
    RuleChanged();
}

void TSubAnalyzerRule::SetFromTextBegin(bool Value)
{
    FFromTextBegin = Value;
    RuleChanged();
}

void TSubAnalyzerRule::SetToTextEnd(bool Value)
{
    FToTextEnd = Value;
    RuleChanged();
}

void TSubAnalyzerRule::SetIncludeBounds(bool Value)
{
    FIncludeBounds = Value;
    RuleChanged();
}

int TSubAnalyzerRule::MatchStart(const QString &Text, int APos, QString *Failure, bool *ReachedEnd)
{
    const int length = FStartExpression.Match(Text, APos, 0, Failure);
    // The flag belongs to the expression's latest Match, so it is read before that expression is
    // matched again.
    if (ReachedEnd)
        *ReachedEnd = FStartExpression.ReachedEnd();
    return length;
}

int TSubAnalyzerRule::MatchEnd(const QString &Text, int APos, QString *Failure, bool *ReachedEnd)
{
    const int length = FEndExpression.Match(Text, APos, 0, Failure);
    if (ReachedEnd)
        *ReachedEnd = FEndExpression.ReachedEnd();
    return length;
}

void TSubAnalyzerRule::Assign(const TPersistent *Source)
{
    TRuleCollectionItem::Assign(Source);
    const auto *src = qobject_cast<const TSubAnalyzerRule *>(Source);
    if (!src)
        return;
    SetStartExpression(src->StartExpression());
    SetEndExpression(src->EndExpression());
    // The pointer itself is copied, so both rules then name the same lexer, and the setter moves
    // the parent links.
    SetSyntAnalyzer(src->FSyntAnalyzer);
    SetFromTextBegin(src->FFromTextBegin);
    SetToTextEnd(src->FToTextEnd);
    SetIncludeBounds(src->FIncludeBounds);
}

// ---- TSubAnalyzerRules ------------------------------------------------------------------------

TSubAnalyzerRules::TSubAnalyzerRules(QObject *Owner)
    : TSyntCollection(TCollection::ItemClassOf<TSubAnalyzerRule>(), Owner)
{
}

void TSubAnalyzerRules::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    TSyntCollection::Notify(Item, Action);
    // An item being freed directly is no longer a rule here; its destructor has unlinked it.
    auto *rule = qobject_cast<TSubAnalyzerRule *>(Item);
    if (!rule)
        return;
    // Null for a collection without a lexer, which makes both calls below do nothing. The rule
    // keeps its sub-lexer when extracted, so adding it to another collection links it there.
    const TRuleScope *own = RuleScope().Lexer ? &RuleScope() : nullptr;
    if (Action == cnAdded)
        rule->LinkParent(own);
    else if (Action == cnExtracting)
        rule->UnlinkParent(own);
}
