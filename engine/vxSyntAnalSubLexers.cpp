#include "vxSyntAnalSubLexers.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"

// ---- TSubAnalyzerRule -------------------------------------------------------------------------

TSubAnalyzerRule::TSubAnalyzerRule(TCollection *Collection) : TRuleCollectionItem(Collection) {}

TSubAnalyzerRule::~TSubAnalyzerRule()
{
    // Freed while still in its collection (a rule taken out first was unlinked then).
    UnlinkParent(GetSyntOwner());
}

void TSubAnalyzerRule::LinkParent(TSyntAnalyzer *Own)
{
    if (FSyntAnalyzer && Own && FSyntAnalyzer != Own)
        FSyntAnalyzer->AddParent(Own);
}

void TSubAnalyzerRule::UnlinkParent(TSyntAnalyzer *Own)
{
    // Only the last rule naming the sub-lexer ends the link.
    if (FSyntAnalyzer && Own && FSyntAnalyzer != Own && !OtherRuleNames(FSyntAnalyzer))
        FSyntAnalyzer->RemoveParent(Own);
}

bool TSubAnalyzerRule::OtherRuleNames(const TSyntAnalyzer *Lexer) const
{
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
    TSyntAnalyzer *own = GetSyntOwner();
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

void TSubAnalyzerRule::Assign(const TPersistent *Source)
{
    TRuleCollectionItem::Assign(Source);
    const auto *src = qobject_cast<const TSubAnalyzerRule *>(Source);
    if (!src)
        return;
    SetStartExpression(src->StartExpression());
    SetEndExpression(src->EndExpression());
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
    auto *own = qobject_cast<TSyntAnalyzer *>(Owner());
    if (Action == cnAdded)
        rule->LinkParent(own);
    else if (Action == cnExtracting)
        rule->UnlinkParent(own);
}

// ---- Sub-lexer steps of the tokenizer ---------------------------------------------------------

namespace {

// The lexer of a range's text; a range whose sub-lexer has gone falls back to the main lexer.
TSyntAnalyzer *LexerOf(const TSubLexerRange &Range, TSyntAnalyzer *Main)
{
    TSyntAnalyzer *lexer = Range.Rule ? Range.Rule->SyntAnalyzer() : nullptr;
    return lexer ? lexer : Main;
}

// Opens a range of Rule at Pos when its start matches there. True when the rule counts as having
// opened one.
bool TryOpenRange(TParserResults &Results, TSubAnalyzerRule *Rule, const QString &Text, int Pos)
{
    if (!Rule->SyntAnalyzer() || !Results.IsEnabled(Rule, false))
        return false;
    int length = 0;
    if (!(Rule->FromTextBegin() && Pos == 1)) {
        length = Rule->MatchStart(Text, Pos);
        if (length <= 0)
            return false;
    }
    const int count = Results.GetSubLexerRangeCount();
    if (count > 0) {
        const TSubLexerRange *last = Results.GetSubLexerRanges(count - 1);
        // A range of this rule that closed exactly here is not followed by a second one; and the
        // step asks twice at one position when there were no blanks to skip, which must not open
        // the same range twice.
        if (last->Rule == Rule && (last->EndPos == Pos - 1 || last->CondStartPos == Pos - 1))
            return true;
    }
    Results.ApplyRuleStates(Rule);
    const int start = Rule->IncludeBounds() ? Pos - 1 : Pos - 1 + length;
    Results.AddSubLexerRange(std::make_unique<TSubLexerRange>(Rule, Pos - 1, start));
    return true;
}

} // namespace

TSyntAnalyzer *CheckSubLexerEnds(TParserResults &Results, const QString &Text, int Pos)
{
    TSyntAnalyzer *main = Results.Owner();
    TSyntAnalyzer *active = nullptr; // the innermost range that claims the position wins
    for (int i = Results.GetSubLexerRangeCount() - 1; i >= 0; --i) {
        TSubLexerRange &range = *Results.GetSubLexerRanges(i);
        if (range.StartPos >= Pos)
            continue; // begins after the current character
        if (range.IsOpen()) {
            const int length = range.Rule ? range.Rule->MatchEnd(Text, Pos) : 0;
            if (length > 0) {
                range.CondEndPos = Pos - 1 + length;
                if (range.Rule->IncludeBounds()) {
                    // The end match belongs to the range: its sub-lexer tokenizes it.
                    range.EndPos = range.CondEndPos;
                    if (!active)
                        active = LexerOf(range, main);
                } else {
                    range.EndPos = Pos - 1;
                }
                continue;
            }
            if (!active)
                active = LexerOf(range, main);
            break;
        }
        if (range.EndPos > Pos) {
            if (!active)
                active = LexerOf(range, main);
            break;
        }
    }
    return active ? active : main;
}

bool CheckSubLexerStarts(TParserResults &Results, TSyntAnalyzer *Active, const QString &Text, int Pos)
{
    TSubAnalyzerRules *rules = Active->SubAnalyzers();
    for (int i = 0; i < rules->Count(); ++i)
        if (TryOpenRange(Results, rules->GetItems(i), Text, Pos))
            return true;
    TSyntAnalyzer *main = Results.Owner();
    if (Active == main)
        return false;
    rules = main->SubAnalyzers();
    for (int i = 0; i < rules->Count(); ++i) {
        TSubAnalyzerRule *rule = rules->GetItems(i);
        if (rule->AlwaysEnabled() && TryOpenRange(Results, rule, Text, Pos))
            return true;
    }
    return false;
}

void CutTokenAtSubLexerStart(const TParserResults &Results, TSyntToken &Token)
{
    for (int i = Results.GetSubLexerRangeCount() - 1; i >= 0; --i) {
        const int start = Results.GetSubLexerRanges(i)->StartPos;
        if (Token.StartPos < start && start < Token.EndPos) {
            Token.EndPos = start;
            return;
        }
    }
}

void CloseSubLexerRangesAtTextEnd(TParserResults &Results, int TextLength)
{
    for (int i = 0; i < Results.GetSubLexerRangeCount(); ++i) {
        TSubLexerRange &range = *Results.GetSubLexerRanges(i);
        if (range.IsOpen() && range.Rule && range.Rule->ToTextEnd())
            range.EndPos = range.CondEndPos = TextLength;
    }
}
