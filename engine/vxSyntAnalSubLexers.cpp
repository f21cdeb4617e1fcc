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

// A range that closed behind Pos: tokenizing from Pos on never looks at it again.
bool ClosedBehind(const TSubLexerRange &Range, int Pos)
{
    return !Range.IsOpen() && Range.EndPos <= Pos && Range.StartPos < Pos;
}

// Opens a range of Rule at Pos when its start matches there. True when the rule counts as having
// opened one.
bool TryOpenRange(TParserResults &Results, std::vector<int> &Live, TSubAnalyzerRule *Rule, const QString &Text, int Pos)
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
    Live.push_back(count);
    return true;
}

} // namespace

void UpdateLiveSubLexerRanges(const TParserResults &Results, std::vector<int> &Live, int &LivePos, int &LiveCount, int Pos)
{
    const int count = Results.GetSubLexerRangeCount();
    if (LiveCount < 0 || count < LiveCount || Pos <= LivePos) {
        // The ranges were cut or the analysis went back: ask every range again.
        Live.clear();
        LiveCount = 0;
    }
    for (int i = LiveCount; i < count; ++i)
        if (Live.empty() || i > Live.back()) // the starts check adds the ranges it opens itself
            Live.push_back(i);
    LiveCount = count;
    LivePos = Pos;
    std::erase_if(Live, [&](int i) { return ClosedBehind(*Results.GetSubLexerRanges(i), Pos); });
}

TSyntAnalyzer *CheckSubLexerEnds(TParserResults &Results, const std::vector<int> &Live, const QString &Text, int Pos)
{
    TSyntAnalyzer *main = Results.Owner();
    TSyntAnalyzer *active = nullptr; // the innermost range that claims the position wins
    for (auto it = Live.rbegin(); it != Live.rend(); ++it) {
        TSubLexerRange &range = *Results.GetSubLexerRanges(*it);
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

bool CheckSubLexerStarts(TParserResults &Results, std::vector<int> &Live, TSyntAnalyzer *Active, const QString &Text, int Pos)
{
    TSubAnalyzerRules *rules = Active->SubAnalyzers();
    for (int i = 0; i < rules->Count(); ++i)
        if (TryOpenRange(Results, Live, rules->GetItems(i), Text, Pos))
            return true;
    TSyntAnalyzer *main = Results.Owner();
    if (Active == main)
        return false;
    rules = main->SubAnalyzers();
    for (int i = 0; i < rules->Count(); ++i) {
        TSubAnalyzerRule *rule = rules->GetItems(i);
        if (rule->AlwaysEnabled() && TryOpenRange(Results, Live, rule, Text, Pos))
            return true;
    }
    return false;
}

void CutTokenAtSubLexerStart(const TParserResults &Results, const std::vector<int> &Live, TSyntToken &Token)
{
    for (auto it = Live.rbegin(); it != Live.rend(); ++it) {
        const int start = Results.GetSubLexerRanges(*it)->StartPos;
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

void RestartSubLexerRanges(TParserResults &Results, int Pos)
{
    int keep = 0;
    while (keep < Results.GetSubLexerRangeCount() && Results.GetSubLexerRanges(keep)->CondStartPos < Pos)
        ++keep;
    Results.TruncateSubLexerRanges(keep);
    for (int i = 0; i < keep; ++i) {
        TSubLexerRange &range = *Results.GetSubLexerRanges(i);
        if (range.CondEndPos > Pos)
            range.EndPos = range.CondEndPos = -1;
    }
}
