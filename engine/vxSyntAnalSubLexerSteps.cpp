#include "vxSyntAnalSubLexerSteps.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSubLexers.h"

// ---- Sub-lexer steps of the tokenizer ---------------------------------------------------------

namespace {

// A start or end match of Rule at Pos; a failure of its expression goes to the results' error sink.
int MatchReported(TParserResults &Results, TSubAnalyzerRule *Rule,
                  int (TSubAnalyzerRule::*Match)(const QString &, int, QString *, bool *), const QString &Text, int Pos)
{
    QString failure;
    bool reachedEnd = false;
    int length = (Rule->*Match)(Text, Pos, &failure, &reachedEnd);
    // An answer that depended on where a read window ends is asked again over more text.
    while (reachedEnd && Results.WidenText(Text)) {
        failure.clear();
        length = (Rule->*Match)(Text, Pos, &failure, &reachedEnd);
    }
    if (!failure.isEmpty())
        Results.ReportRuleError(Rule, failure);
    return length;
}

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

// Whether a range of Rule closed exactly at Pos or opened there already: the rule then counts as
// having opened a range, but no second one is made. Only the newest range and those opened at Pos
// with it (ranges nested from the same character on) are looked at.
bool OpenedOrClosedHere(const TParserResults &Results, const TSubAnalyzerRule *Rule, int Pos)
{
    for (int i = Results.GetSubLexerRangeCount() - 1; i >= 0; --i) {
        const TSubLexerRange *range = Results.GetSubLexerRanges(i);
        if (range->Rule == Rule && (range->EndPos == Pos - 1 || range->CondStartPos == Pos - 1))
            return true;
        if (range->CondStartPos != Pos - 1)
            return false;
    }
    return false;
}

enum class TOpened { No, Counted, New };

// The lexer whose range starts are checked at Pos. The step decides the active lexer before it
// checks the starts, so a range that opened since (at this character, or before the blanks that
// were skipped) and whose text has begun is not yet reflected in Active: follow such ranges, each
// opened by a rule of the lexer before it, from the oldest to the newest.
TSyntAnalyzer *ActiveAfterNewRanges(TParserResults &Results, const std::vector<int> &Live, TSyntAnalyzer *Active,
                                    const QString &Text, int Pos, int FirstNew)
{
    TSyntAnalyzer *main = Results.Owner();
    // Only the ranges opened since Active was decided: the older ones were weighed when it was.
    // Thousands of ranges may be open, and each would cost a match of its end expression.
    auto first = Live.end();
    while (first != Live.begin() && *(first - 1) >= FirstNew)
        --first;
    Results.CountSubLexerWork(Live.end() - first);
    for (auto it = first; it != Live.end(); ++it) {
        const TSubLexerRange &range = *Results.GetSubLexerRanges(*it);
        TSubAnalyzerRule *rule = range.Rule;
        if (!rule || !range.IsOpen() || range.StartPos >= Pos || !rule->SyntAnalyzer() || rule->SyntAnalyzer() == Active)
            continue;
        const TSyntAnalyzer *opener = rule->GetSyntOwner();
        if (opener != Active && !(rule->AlwaysEnabled() && opener == main))
            continue;
        if (MatchReported(Results, rule, &TSubAnalyzerRule::MatchEnd, Text, Pos) > 0)
            continue; // ends here: the ends check hands the position back to Active
        Active = rule->SyntAnalyzer();
    }
    return Active;
}

// Opens a range of Rule at Pos when its start matches there.
TOpened TryOpenRange(TParserResults &Results, std::vector<int> &Live, TSubAnalyzerRule *Rule, const QString &Text, int Pos)
{
    if (!Rule->SyntAnalyzer() || !Results.IsEnabled(Rule, false))
        return TOpened::No;
    int length = 0;
    if (!(Rule->FromTextBegin() && Pos == 1)) {
        length = MatchReported(Results, Rule, &TSubAnalyzerRule::MatchStart, Text, Pos);
        if (length <= 0)
            return TOpened::No;
    }
    // The step asks twice at one position when there were no blanks to skip, which must not open
    // the same range twice.
    if (OpenedOrClosedHere(Results, Rule, Pos))
        return TOpened::Counted;
    Results.ApplyRuleStates(Rule);
    const int start = Rule->IncludeBounds() ? Pos - 1 : Pos - 1 + length;
    Live.push_back(Results.GetSubLexerRangeCount());
    Results.AddSubLexerRange(std::make_unique<TSubLexerRange>(Rule, Pos - 1, start));
    return TOpened::New;
}

} // namespace

void UpdateLiveSubLexerRanges(TParserResults &Results, std::vector<int> &Live, int &LivePos, int &LiveCount, int Pos)
{
    const int count = Results.GetSubLexerRangeCount();
    if (LiveCount < 0 || count < LiveCount || Pos <= LivePos) {
        // The ranges were cut or the analysis went back: ask every range again, once. Those that
        // closed before Pos stay out, or every later step would look at them all again.
        Live.clear();
        for (int i = 0; i < count; ++i)
            if (!ClosedBehind(*Results.GetSubLexerRanges(i), Pos))
                Live.push_back(i);
        LiveCount = count;
    }
    for (int i = LiveCount; i < count; ++i)
        if (Live.empty() || i > Live.back()) // the starts check adds the ranges it opens itself
            Live.push_back(i);
    LiveCount = count;
    LivePos = Pos;
    // Ranges close from the innermost outwards (the ends check stops at the first one that goes
    // on), so what closed lies behind the innermost range that has begun and is open: look no
    // further back than that one. A closed range left before it misleads no step (each skips
    // closed ranges) and goes with the next rebuild.
    auto keepUpTo = Live.end();
    while (keepUpTo != Live.begin()) {
        const TSubLexerRange &range = *Results.GetSubLexerRanges(*(keepUpTo - 1));
        if (range.IsOpen() && range.StartPos < Pos)
            break;
        --keepUpTo;
    }
    Results.CountSubLexerWork(Live.end() - keepUpTo);
    Live.erase(std::remove_if(keepUpTo, Live.end(), [&](int i) { return ClosedBehind(*Results.GetSubLexerRanges(i), Pos); }),
               Live.end());
}

TSyntAnalyzer *CheckSubLexerEnds(TParserResults &Results, const std::vector<int> &Live, const QString &Text, int Pos)
{
    TSyntAnalyzer *main = Results.Owner();
    TSyntAnalyzer *active = nullptr; // the innermost range that claims the position wins
    for (auto it = Live.rbegin(); it != Live.rend(); ++it) {
        Results.CountSubLexerWork(1);
        TSubLexerRange &range = *Results.GetSubLexerRanges(*it);
        if (range.StartPos >= Pos)
            continue; // begins after the current character
        if (range.IsOpen()) {
            const int length = range.Rule ? MatchReported(Results, range.Rule, &TSubAnalyzerRule::MatchEnd, Text, Pos) : 0;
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

bool CheckSubLexerStarts(TParserResults &Results, std::vector<int> &Live, TSyntAnalyzer *Active, const QString &Text, int Pos,
                         int FirstNew)
{
    TSyntAnalyzer *main = Results.Owner();
    bool opened = false;
    for (;;) {
        Active = ActiveAfterNewRanges(Results, Live, Active, Text, Pos, FirstNew);
        TOpened result = TOpened::No;
        TSubAnalyzerRules *rules = Active->SubAnalyzers();
        for (int i = 0; i < rules->Count() && result == TOpened::No; ++i)
            result = TryOpenRange(Results, Live, rules->GetItems(i), Text, Pos);
        if (Active != main) {
            rules = main->SubAnalyzers();
            for (int i = 0; i < rules->Count() && result == TOpened::No; ++i)
                if (rules->GetItems(i)->AlwaysEnabled())
                    result = TryOpenRange(Results, Live, rules->GetItems(i), Text, Pos);
        }
        if (result == TOpened::No)
            return opened;
        opened = true;
        // A range whose text begins at this very character makes its lexer the active one here,
        // and a range of that lexer may begin here too: a page that starts with a style element.
        if (result == TOpened::Counted || Results.GetSubLexerRanges(Results.GetSubLexerRangeCount() - 1)->StartPos != Pos - 1)
            return true;
    }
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

TSyntAnalyzer *AnalyzerAtPos(const TParserResults &Results, int P)
{
    TSyntAnalyzer *result = Results.Owner();
    for (int i = 0; i < Results.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange &range = *Results.GetSubLexerRanges(i);
        if (range.StartPos > P)
            break;
        // A rule whose sub-lexer went away leaves its text to the enclosing lexer.
        if ((range.IsOpen() || P < range.EndPos) && range.Rule && range.Rule->SyntAnalyzer())
            result = range.Rule->SyntAnalyzer();
    }
    return result;
}
