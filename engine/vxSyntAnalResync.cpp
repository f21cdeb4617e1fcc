#include "vxSyntAnalResync.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalOpenRanges.h"
#include "vxSyntAnalSnapshotChanges.h"
#include "vxSyntAnalSubLexers.h"
#include "vxPrefetch.h"

#include <QList>
#include <climits>
#include <algorithm>
#include <functional>
#include <iterator>

namespace {

constexpr int Changed = -2; // a position inside changed text

// The lexer, then every sub-lexer reachable from it, each once.
QList<TSyntAnalyzer *> Family(TSyntAnalyzer *Lexer)
{
    QList<TSyntAnalyzer *> reached{Lexer};
    for (qsizetype i = 0; i < reached.size(); ++i) {
        const TSubAnalyzerRules *rules = reached[i]->SubAnalyzers();
        for (int r = 0; r < rules->Count(); ++r)
            if (TSyntAnalyzer *sub = rules->GetItems(r)->SyntAnalyzer(); sub && !reached.contains(sub))
                reached.append(sub);
    }
    return reached;
}

bool IsSkipPair(const TConditionCollection &Conds, int I)
{
    return Conds.GetItems(I)->CondType() == TSingleTagCondition::tcSkip && I + 1 < Conds.Count()
           && Conds.GetItems(I + 1)->CondType() != TSingleTagCondition::tcSkip;
}

// The steps come in token order, and a rule retags a token shortly before the newest one: the
// records are nearly in order of Index already, and sorting them by moving each back to its place
// costs little more than a look at each. Should they be far from it, a general sort takes over.
void SortByIndex(std::vector<TRetagRecord> &Retags)
{
    const std::size_t n = Retags.size();
    std::size_t budget = 4 * n;
    for (std::size_t i = 1; i < n; ++i) {
        const TRetagRecord r = Retags[i];
        std::size_t j = i;
        for (; j > 0 && Retags[j - 1].Index > r.Index; --j) {
            if (budget-- == 0) {
                Retags[j] = r;
                std::sort(Retags.begin(), Retags.end(), [](const TRetagRecord &a, const TRetagRecord &b) { return a.Index < b.Index; });
                return;
            }
            Retags[j] = Retags[j - 1];
        }
        Retags[j] = r;
    }
}

} // namespace

// ---- What can be compared -----------------------------------------------------------------------

bool TSyntResync::Supports(TSyntAnalyzer *Lexer)
{
    return Unsupported(Lexer).isEmpty();
}

QString TSyntResync::Unsupported(TSyntAnalyzer *Lexer)
{
    // With block rules in step with tokenizing, tokens depend on block ranges and states that
    // the block pass changes: not compared here.
    if (!Lexer)
        return QStringLiteral("no lexer");
    if (!Lexer->Deferred())
        return QStringLiteral("block pass in step with tokenizing");
    for (TSyntAnalyzer *lexer : Family(Lexer)) {
        const QString where = lexer->objectName() + QStringLiteral(": ");
        if (lexer->OnCloseTextRange().Assigned())
            return where + QStringLiteral("range close handler");
        const TTokenRuleCollection *tokens = lexer->TokenRules();
        for (int i = 0; i < tokens->Count(); ++i) {
            const TTokenRule *rule = tokens->GetItems(i);
            // A handler may read anything; a column depends on the text before the line start; a
            // parent test reads the open ranges, which the deferred pass has not brought up to date.
            if (rule->OnMatchToken().Assigned())
                return where + QStringLiteral("token handler");
            if (rule->HasColumnLimit())
                return where + QStringLiteral("column limit of token rule ") + rule->DisplayName();
            if (rule->Block() || rule->StrictParent())
                return where + QStringLiteral("parent test of token rule ") + rule->DisplayName();
        }
        const TSubAnalyzerRules *subs = lexer->SubAnalyzers();
        for (int i = 0; i < subs->Count(); ++i)
            if (subs->GetItems(i)->Block() || subs->GetItems(i)->StrictParent())
                return where + QStringLiteral("parent test of sub-lexer rule ") + subs->GetItems(i)->DisplayName();
        const TBlockRuleCollection *blocks = lexer->BlockRules();
        for (int i = 0; i < blocks->Count(); ++i) {
            const TTagBlockCondition *rule = blocks->GetItems(i);
            // Grammar rules and handlers look back without bound.
            if (rule->GrammaRule() || !rule->GrammaRuleName().isEmpty())
                return where + QStringLiteral("grammar rule ") + rule->DisplayName();
            if (rule->OnBlockCheck().Assigned())
                return where + QStringLiteral("block check handler ") + rule->DisplayName();
        }
    }
    return {};
}

// ---- Capture ------------------------------------------------------------------------------------

TSyntResync::TSyntResync(const TResyncTarget &Client)
    : FOldLastPos(Client.Results.LastPos()), FFinalOpened(Client.Opened.List()), FFinalMadeAt(Client.Opened.MadeAtList()),
      FFinalRules(Client.Opened.RuleList())
{
    for (TSyntAnalyzer *lexer : Family(Client.Results.Owner())) {
        const TBlockRuleCollection *blocks = lexer->BlockRules();
        for (int i = 0; i < blocks->Count(); ++i)
            FTagRules = FTagRules || blocks->GetItems(i)->BlockType() == TTagBlockCondition::btTagDetect;
    }
    // Without rules of the main lexer that run inside sub-lexer ranges, every token belongs to the
    // lexer that was active when it was read (or to the lexer of a rule that retagged it).
    if (TSyntAnalyzer *main = Client.Results.Owner()) {
        const TTokenRuleCollection *tokens = main->TokenRules();
        for (int i = 0; i < tokens->Count(); ++i)
            FMainOnly = FMainOnly && !tokens->GetItems(i)->AlwaysEnabled();
        const TBlockRuleCollection *blocks = main->BlockRules();
        for (int i = 0; i < blocks->Count(); ++i)
            FMainOnly = FMainOnly && !blocks->GetItems(i)->AlwaysEnabled();
    }
}

void TSyntResync::NoteReopenedSub(const TSubLexerRange *Range, int EndPos, int CondEndPos)
{
    // Indexes still move while the restart removes ranges: they are taken once it is done.
    FReopenedSubRanges.emplace(Range, std::make_pair(EndPos, CondEndPos));
}

void TSyntResync::NoteLaterReopenedSub(int Index, int EndPos, int CondEndPos)
{
    // Only the ranges the new analysis shares with the old one, and only those that were closed
    // when the tail was made: the new analysis does not end those again before this restart, so
    // their end is still the old one. (Ranges open then may have been ended by the new analysis.)
    if (Index < FPrefixSubCount && !std::binary_search(FPrefixOpenSubs.begin(), FPrefixOpenSubs.end(), Index))
        FReopenedSubs.emplace(Index, std::make_pair(EndPos, CondEndPos));
}

void TSyntResync::SetTokens(TTokenList *Tokens, int FirstIndex, bool Lent)
{
    FTokens = Tokens;
    FLent = Lent;
    FT0 = FirstIndex;
    FNewCut = FirstIndex;
    FOldTokenCount = FirstIndex + Tokens->GetCount();
}

void TSyntResync::NoteReopenedRange(TTextRange *Range, int EndIdx, int EndCondIdx)
{
    FReopened.emplace(Range, std::make_pair(EndIdx, EndCondIdx));
}

void TSyntResync::KeepLineBreak(const TLineBreak &LineBreak, int FoundIdx)
{
    FOwnBreaks.push_back(LineBreak);
    FOwnBreaksFound.push_back(FoundIdx);
}

void TSyntResync::FinishCapture(const TResyncTarget &Client)
{
    // They came last first: putting each in front would move all the others every time.
    std::reverse(FOwnSubs.begin(), FOwnSubs.end());
    FPrefixRangeCount = int(Client.Ranges.size());
    const std::vector<TTextRange *> &opened = Client.Opened.List();
    FPrefixOpen.reserve(opened.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
        PrefetchAhead(opened, i);
        TTextRange *range = opened[i];
        TOldRange old{range, range->Rule, range->StartIdx, range->IdentIdx, range->StartCondIdx, -1, -1, range->GetKey(), range->Index};
        if (const auto it = FReopened.find(range); it != FReopened.end()) {
            old.EndIdx = it->second.first;
            old.EndCondIdx = it->second.second;
        }
        FPrefixOpen.push_back(old);
    }
    // The tail's own ranges are looked at only as far as the block pass gets (AdvanceOldOpen):
    // usually a few near the edit of all those behind it.

    FPrefixSubCount = Client.Results.GetSubLexerRangeCount();
    for (int i = 0; i < FPrefixSubCount; ++i) {
        const TSubLexerRange *range = Client.Results.GetSubLexerRanges(i);
        if (const auto it = FReopenedSubRanges.find(range); it != FReopenedSubRanges.end())
            FReopenedSubs.emplace(i, it->second);
        if (range->IsOpen())
            FPrefixOpenSubs.push_back(i);
    }
    FReopenedSubRanges.clear();
    SortByIndex(FRetags);
    for (const TRetagRecord &r : FRetags)
        FRetagSpan = std::max(FRetagSpan, r.FoundIdx - r.Index);
    ResetPhases();
}

// ---- Edits --------------------------------------------------------------------------------------

void TSyntResync::NoteEdit(int Pos, int Count)
{
    const int deleted = std::max(0, -Count);
    if (!FEdited) {
        FEdited = true;
        FLo = Pos;
        FHi = Pos + deleted;
        FDelta = Count;
        return;
    }
    // In old terms: what lies before the edit is unchanged when it lay before FLo; what follows the
    // edit is unchanged and shifted when it lay from FHi on.
    FLo = std::min(FLo, Pos);
    FHi = std::max(FHi, Pos + deleted - FDelta);
    FDelta += Count;
}

bool TSyntResync::Recut(int TokenCount, int SubCount)
{
    if (FMoved)
        return false;
    // The old analysis before the cut is shared with the new one: it must stay.
    if (TokenCount < FT0 || SubCount < FPrefixSubCount)
        return false;
    FNewCut = TokenCount;
    ResetPhases();
    return true;
}

void TSyntResync::ResetPhases()
{
    FTokensTaken = false;
    FCopyNext = -1;
    FDk = 0;
    FSyncCount = 0;
    FSameFrom = 0;
    FSameBlocked = true;
    FOldOpen.clear();
    for (const TOldRange &range : FPrefixOpen)
        FOldOpen.push_back(&range);
    FOldOpenCount = FT0;
    FToAdd.clear();
    FToClose.clear();
    for (const TOldRange &range : FPrefixOpen)
        if (range.EndCondIdx >= 0)
            Schedule(FToClose, &range, ClosesLater);
    for (const TOldRange &range : FTailRanges)
        ScheduleTail(range);
    FWalkBounds.clear();
    FReachMemo = {};
}

int TSyntResync::MapPos(int P) const
{
    if (P < 0)
        return P;
    if (P < FLo)
        return P;
    if (P >= FHi)
        return P + FDelta;
    return Changed;
}

int TSyntResync::MapKey(int Key) const
{
    const int mapped = MapPos(Key);
    return mapped == Changed ? Key + FDelta : mapped;
}

const TSyntToken *TSyntResync::OldToken(int X) const
{
    if (X < FT0 || X >= FOldTokenCount)
        return nullptr;
    return FTokens->GetItems(X - FT0);
}

int TSyntResync::OldWordAfter(int Count) const
{
    const TSyntToken *last = OldToken(Count - 1);
    return last ? last->State : FWordAtCut;
}

TSyntResync::TOldSub TSyntResync::OldSub(const TResyncTarget &Client, int Index) const
{
    const TSubLexerRange *range = Index < FPrefixSubCount ? Client.Results.GetSubLexerRanges(Index)
                                                          : FOwnSubs[std::size_t(Index - FPrefixSubCount)].get();
    TOldSub old{range->Rule, range->CondStartPos, range->StartPos, range->EndPos, range->CondEndPos};
    if (const auto it = FReopenedSubs.find(Index); it != FReopenedSubs.end()) {
        old.EndPos = it->second.first;
        old.CondEndPos = it->second.second;
    } else if (Index < FPrefixSubCount && std::binary_search(FPrefixOpenSubs.begin(), FPrefixOpenSubs.end(), Index)) {
        // Open in the old analysis; the new one may have ended it since.
        old.EndPos = old.CondEndPos = -1;
    }
    return old;
}

// ---- Tokens -------------------------------------------------------------------------------------

bool TSyntResync::TryTokens(TResyncTarget &Client)
{
    if (!FEdited || FTokensTaken)
        return false;
    const int count = Client.Results.GetTokenCount();
    const TSyntToken *token = Client.Results.GetTokens(count - 1);
    // The token and the character before it (anchors look back one) lie beyond the changed text.
    const int oldStart = token->StartPos - FDelta;
    if (oldStart < FHi + 1 || count - 1 < FNewCut)
        return false;
    const int at = FTokens->IndexAt(oldStart);
    if (at < 0)
        return false;
    const TSyntToken *old = FTokens->GetItems(at);
    if (old->StartPos != oldStart || old->EndPos + FDelta != token->EndPos || old->Rule != token->Rule
        || old->TokenType != token->TokenType)
        return false;
    const int j = FT0 + at;
    if (Client.Results.RuleState() != OldWordAfter(j + 1))
        return false;
    // The sub-lexer ranges that later steps read: those open at the token, the last one. Closed
    // ranges that still reach beyond the token are not compared: refuse.
    const int s = token->StartPos;
    std::vector<TSubLexerRange *> news;
    for (int i : Client.LiveSubs) {
        TSubLexerRange *range = Client.Results.GetSubLexerRanges(i);
        if (range->IsOpen()) {
            news.push_back(range);
            continue;
        }
        const bool bounds = range->Rule && range->Rule->IncludeBounds();
        if ((bounds ? range->CondEndPos > s : range->EndPos > s) || range->StartPos > s)
            return false;
    }
    std::vector<int> olds;
    int oldLast = -1;
    auto consider = [&](int index) {
        const TOldSub sub = OldSub(Client, index);
        if (sub.CondStartPos > oldStart)
            return true;
        oldLast = std::max(oldLast, index);
        if (sub.EndPos < 0) {
            olds.push_back(index);
            return true;
        }
        const bool bounds = sub.Rule && sub.Rule->IncludeBounds();
        if (bounds ? sub.CondEndPos > oldStart : sub.EndPos > oldStart) {
            if (bounds)
                return false; // its end match may have begun before the token
            olds.push_back(index);
            return true;
        }
        return sub.StartPos <= oldStart;
    };
    for (int index : FPrefixOpenSubs)
        if (!consider(index))
            return false;
    if (!FPrefixOpenSubs.empty() || FPrefixSubCount > 0)
        oldLast = std::max(oldLast, FPrefixSubCount - 1);
    for (int i = 0; i < int(FOwnSubs.size()); ++i) {
        if (FOwnSubs[std::size_t(i)]->CondStartPos > oldStart)
            break;
        if (!consider(FPrefixSubCount + i))
            return false;
    }
    std::sort(olds.begin(), olds.end());
    if (olds.size() != news.size())
        return false;
    for (std::size_t i = 0; i < olds.size(); ++i) {
        const TOldSub sub = OldSub(Client, olds[i]);
        const TSubLexerRange *now = news[i];
        if (sub.Rule != now->Rule || MapPos(sub.CondStartPos) != now->CondStartPos || MapPos(sub.StartPos) != now->StartPos)
            return false;
        if ((sub.EndPos >= 0 && MapPos(sub.EndPos) == Changed) || (sub.CondEndPos >= 0 && MapPos(sub.CondEndPos) == Changed))
            return false;
    }
    // The tokenizer asks the last range whether it closed or opened just here.
    const bool newLastOpen = Client.Results.GetSubLexerRangeCount() > 0 && Client.Results.GetSubLexerRanges(Client.Results.GetSubLexerRangeCount() - 1)->IsOpen();
    const bool oldLastOpen = oldLast >= 0 && !olds.empty() && olds.back() == oldLast;
    if (newLastOpen != oldLastOpen)
        return false;

    if (FTagRules) {
        // Later tag steps would retag a token up to here in the old analysis: the old tokens there
        // are not what this point of it held.
        if (RetaggedLater(j))
            return false;
        // Every token a later tag step reads or retags equals the old one. A sub-lexer's rule runs
        // only where that sub-lexer is active; a token before the first such step that ends the
        // rule's skip keeps its walks above this point.
        const int dk = count - (j + 1);
        TSyntAnalyzer *main = Client.Results.Owner();
        const auto take = [&](const TTagBlockCondition *rule) {
            return rule->BlockType() == TTagBlockCondition::btTagDetect
                   && (rule->GetSyntOwner() == main || !WalkStaysAbove(Client, *rule, j + 1));
        };
        const auto same = [&](int x) { return x >= count - 1 || SameShifted(Client, x, dk); };
        const int reach = Reach(Client, count, take, same);
        if (reach < 0)
            return false;
        for (int x = reach; x < count - 1; ++x)
            if (!SameShifted(Client, x, dk))
                return false;
    }

    // Equal: take the rest over.
    FTokensTaken = true;
    FDk = count - (j + 1);
    FSyncCount = count;
    FSameFrom = count - 1; // the token just compared
    FSameBlocked = false;
    for (std::size_t i = 0; i < olds.size(); ++i) {
        const TOldSub sub = OldSub(Client, olds[i]);
        news[i]->EndPos = MapPos(sub.EndPos);
        news[i]->CondEndPos = MapPos(sub.CondEndPos);
    }
    for (const auto &sub : FOwnSubs) {
        if (sub->CondStartPos <= oldStart)
            continue;
        auto copy = std::make_unique<TSubLexerRange>(sub->Rule, sub->CondStartPos + FDelta, sub->StartPos + FDelta);
        copy->EndPos = sub->EndPos < 0 ? -1 : sub->EndPos + FDelta;
        copy->CondEndPos = sub->CondEndPos < 0 ? -1 : sub->CondEndPos + FDelta;
        Client.Results.AddSubLexerRange(std::move(copy));
    }
    Client.LiveSubsCount = -1;
    // (Those with a later token than j are all retagged later: a step retags before its newest.)
    auto retag = RetagsFrom(j + 1 - FRetagSpan);
    Client.Retags.reserve(Client.Retags.size() + std::size_t(FRetags.end() - retag));
    for (; retag != FRetags.end(); ++retag)
        if (retag->FoundIdx > j)
            Client.Retags.push_back({retag->Index + FDk, retag->FoundIdx + FDk});
    Client.Results.SetRuleState(OldWordAfter(FOldTokenCount));
    FCopyNext = j + 1;
    return true;
}

bool TSyntResync::CopyTokens(TResyncTarget &Client)
{
    if (FCopyNext < 0)
        return true;
    // Chunks move, and their shift waits until a token of them is read: no token is touched.
    FMoved = true;
    TTokenList moving;
    if (FCopyNext < FOldTokenCount)
        FTokens->SplitOff(FCopyNext - FT0, moving);
    FOldTokenCount = FCopyNext;
    if (FLent)
        Client.LendOldTokens(Client.Results.GetTokenCount(), FDelta);
    Client.Tokens.AppendShifted(moving, FDelta);
    FCopyNext = -1;
    Client.Results.SetLastPos(FOldLastPos + FDelta);
    return true;
}

// ---- Blocks -------------------------------------------------------------------------------------

bool TSyntResync::SameToken(const TResyncTarget &Client, int X)
{
    if (X >= FSyncCount)
        return X < Client.Results.GetTokenCount(); // taken over
    if (X < 0)
        return false;
    while (X < FSameFrom) {
        if (FSameBlocked)
            return false;
        // Only tokens read again since the restart can equal old ones shifted; the ones kept
        // before it keep their indexes.
        const int y = FSameFrom - 1;
        if (!SameShifted(Client, y, FDk)) {
            FSameBlocked = true;
            return false;
        }
        FSameFrom = y;
    }
    return true;
}

bool TSyntResync::SameShifted(const TResyncTarget &Client, int X, int Dk) const
{
    // Only tokens read again since the restart can equal old ones shifted; the ones kept before
    // it keep their indexes.
    const TSyntToken *old = X >= FNewCut ? OldToken(X - Dk) : nullptr;
    if (!old || old->StartPos < FHi + 1)
        return false;
    const TSyntToken *now = Client.Results.GetTokens(X);
    return old->StartPos + FDelta == now->StartPos && old->EndPos + FDelta == now->EndPos && old->Rule == now->Rule
           && old->TokenType == now->TokenType;
}

std::vector<TRetagRecord>::const_iterator TSyntResync::RetagsFrom(int Index) const
{
    return std::lower_bound(FRetags.begin(), FRetags.end(), Index, [](const TRetagRecord &r, int index) { return r.Index < index; });
}

bool TSyntResync::RetaggedLater(int Last) const
{
    auto it = RetagsFrom(Last - FRetagSpan);
    for (; it != FRetags.end() && it->Index <= Last; ++it)
        if (it->FoundIdx > Last)
            return true;
    return false;
}

bool TSyntResync::WalkStaysAbove(const TResyncTarget &Client, const TTagBlockCondition &Rule, int From)
{
    if (!FMainOnly)
        return false;
    const TConditionCollection &conds = *Rule.ConditionList();
    int skips = 0, at = -1;
    for (int i = 0; i < conds.Count(); ++i)
        if (IsSkipPair(conds, i)) {
            ++skips;
            at = i;
        }
    if (skips != 1)
        return false;
    const TSingleTagCondition *skip = conds.GetItems(at);
    const TSingleTagCondition *next = conds.GetItems(at + 1);
    const TSyntAnalyzer *lexer = Rule.GetSyntOwner();
    TWalkBound &bound = FWalkBounds[&Rule];
    if (bound.FirstActive < From) {
        bound.FirstActive = FirstActiveStep(Client, lexer, From);
        bound.Stop = -1;
        bound.None = false;
    }
    if (bound.FirstActive == INT_MAX)
        return true; // the rule never runs again
    // A walk from there or later stops at the highest token that ends the skip; below that the
    // rule reads its remaining conditions and its offsets.
    const int below = conds.Count() - at + std::max(0, Rule.IdentIndex()) + std::max(0, Rule.BlockOffset()) + 1;
    const int last = bound.FirstActive - std::max(0, Rule.BackOffset()) - at;
    if (bound.Stop >= From + below)
        return true;
    if (bound.None)
        return false;
    // Tokens are read through the storage's read window, grown over each one read.
    const QString &text = Client.Results.Lines()->ReadWindow(0);
    bound.Stop = -1;
    for (int x = std::max(From + below, bound.Stop); x <= last; ++x) {
        const TSyntToken *token = OldToken(x);
        Client.Results.Lines()->WidenWindow(text, token->EndPos - 1);
        if ((next->CheckToken(text, *token) || !skip->CheckToken(text, *token)) && !Retagged(x)) {
            bound.Stop = x;
            return true;
        }
    }
    bound.None = true; // nor for any later start before the same step
    return false;
}

int TSyntResync::FirstActiveStep(const TResyncTarget &Client, const TSyntAnalyzer *Lexer, int From) const
{
    const TSyntToken *from = OldToken(From);
    if (!from)
        return INT_MAX;
    // A sub-lexer is active only inside its ranges, from where their start match begins: the
    // first old range of Lexer that reaches beyond the token tells where its steps can begin.
    // The ranges the restart kept that the old analysis had open there, then the removed ones in
    // order of opening.
    const int pos = from->StartPos;
    int at = INT_MAX;
    const auto consider = [&](int Index) {
        const TOldSub sub = OldSub(Client, Index);
        if (sub.Rule && sub.Rule->SyntAnalyzer() == Lexer && (sub.EndPos < 0 || std::max(sub.EndPos, sub.CondEndPos) > pos))
            at = std::min(at, std::max(sub.CondStartPos, pos));
    };
    for (int index : FPrefixOpenSubs)
        consider(index);
    for (int i = 0; i < int(FOwnSubs.size()) && FOwnSubs[std::size_t(i)]->CondStartPos < at; ++i)
        consider(FPrefixSubCount + i);
    int first = INT_MAX;
    if (at != INT_MAX) {
        const int x = FTokens->IndexAtOrAfter(at);
        if (x >= 0)
            first = std::max(FT0 + x, From);
    }
    // A token a later step retagged may lie outside the ranges (the rule that retagged it reads
    // back from where its lexer is active).
    const auto retag = RetagsFrom(From);
    if (retag != FRetags.end())
        first = std::min(first, retag->Index);
    return first < FOldTokenCount ? first : INT_MAX;
}

bool TSyntResync::Retagged(int X) const
{
    const auto it = RetagsFrom(X);
    return it != FRetags.end() && it->Index == X;
}

int TSyntResync::LowestReach(TResyncTarget &Client, int Count)
{
    if (Count >= Client.Results.GetTokenCount())
        return Count; // no later step
    return Reach(Client, Count, [](const TTagBlockCondition *) { return true; }, [&](int x) { return SameToken(Client, x); },
                 &FReachMemo, true);
}

TSyntResync::TStretchWalk TSyntResync::WalkThroughStretch(const TResyncTarget &Client, const TSingleTagCondition &Skip,
                                                          const TSingleTagCondition &Next) const
{
    // The new tokens from the cut up to the first one known to equal the old one shifted, and the
    // old ones in their place.
    const int newEnd = FSameFrom;
    const int oldEnd = FSameFrom - FDk;
    if (FSameFrom > FSyncCount || newEnd < FT0 || oldEnd < FT0 || oldEnd > FOldTokenCount)
        return TStretchWalk::Unknown;
    // An old token that a later step retagged read otherwise to the walks before that step.
    if (const auto retag = RetagsFrom(FT0); retag != FRetags.end() && retag->Index < oldEnd)
        return TStretchWalk::Unknown;
    // What the walk does at a token, by its type alone: on, or the rule fails there; else unknown
    // (the next condition may take it, and then the walk's end is a token whose text may differ).
    const auto walk = [&](auto TokenAt, int End) {
        for (int x = End - 1; x >= FT0; --x) {
            const int type = TokenAt(x)->TokenType;
            if (Next.CheckTokenType(type) != 0)
                return TStretchWalk::Unknown;
            const int skip = Skip.CheckTokenType(type);
            if (skip == 0)
                return TStretchWalk::Fails;
            if (skip < 0)
                return TStretchWalk::Unknown;
        }
        return TStretchWalk::Passes;
    };
    const TStretchWalk now = walk([&](int x) { return Client.Results.GetTokens(x); }, newEnd);
    const TStretchWalk old = walk([&](int x) { return OldToken(x); }, oldEnd);
    return now == old ? now : TStretchWalk::Unknown;
}

template <class TSame>
int TSyntResync::RuleReach(TResyncTarget &Client, const TTagBlockCondition &Rule, int Count, TSame Same, TReachMemo *Memo,
                           bool Stretch)
{
    // The walk went through the tokens read again: all it reads from there on are the tokens before
    // the cut, the old ones, and it ends where the old one ended.
    bool belowCut = false;
    int failedAt = INT_MAX; // the lowest token at which a walk made the rule fail
    // Tokens are read through the storage's read window, grown over each one read.
    const QString &text = Client.Results.Lines()->ReadWindow(0);
    const int last = Client.Results.GetTokenCount() - 1;
    const TConditionCollection &conds = *Rule.ConditionList();
    // The lowest walk starts at the lowest newest token; a walk from a later token never goes
    // lower (a skip stops at the nearest token that ends it, wherever it starts), and one from a
    // token not read yet goes no lower than one from the last token read.
    const int start = Count - Rule.BackOffset();
    int p = start;
    for (int i = 0; i < conds.Count(); ++i) {
        if (!IsSkipPair(conds, i)) {
            --p;
            continue;
        }
        const TSingleTagCondition *skip = conds.GetItems(i);
        const TSingleTagCondition *next = conds.GetItems(i + 1);
        p = std::min(p, last);
        const int from = p;
        // Tokens from Lo to Hi end no skip, and a walk down through them met a token that
        // differs from the old one: a walk that reaches one of them fails alike.
        TReachMemo::TFailed *failed = Memo ? &Memo->Failed[{&Rule, i}] : nullptr;
        for (;;) {
            if (p < 0)
                break;
            if (failed && p >= failed->Lo && p <= failed->Hi) {
                failed->Hi = std::max(failed->Hi, from);
                return -1;
            }
            if (!Same(p)) {
                if (Stretch && !belowCut && p >= FT0) {
                    const TStretchWalk walk = WalkThroughStretch(Client, *skip, *next);
                    if (walk == TStretchWalk::Fails) {
                        // Every walk that gets here fails: the walks that make something end
                        // above From.
                        p = from + 1;
                        break;
                    }
                    // A tag-detect rule whose walk ends below the cut retags nothing there: a
                    // token that a later step retagged was cut with that step.
                    if (walk == TStretchWalk::Passes) {
                        belowCut = true;
                        p = -2; // somewhere below the cut: all it reads there is old
                        break;
                    }
                }
                if (failed)
                    *failed = {p, from};
                return -1;
            }
            const TSyntToken &token = *Client.Results.GetTokens(p);
            ++Client.TakeOverReads;
            Client.Results.Lines()->WidenWindow(text, token.EndPos - 1);
            if (next->CheckToken(text, token))
                break;
            if (!skip->CheckToken(text, token)) {
                // The rule fails here, having read nothing lower; a walk that ends the skip starts
                // higher and ends above From.
                failedAt = std::min(failedAt, p);
                p = from + 1;
                break;
            }
            --p;
        }
        if (belowCut)
            break;
    }
    const int refIdx = p + 1;
    const int refPos = Rule.RefToCondEnd() ? refIdx : start;
    // A range's bound and identifying tokens; a bound one lower when a rule closes its own range.
    const int reads[] = {refIdx, refPos, refPos - std::max(0, Rule.IdentIndex()), refPos - std::max(0, Rule.BlockOffset()) - 1,
                         refIdx - std::max(0, Rule.BlockOffset())};
    int low = failedAt;
    for (const int x : reads)
        if (x >= FT0 || !belowCut)
            low = std::min(low, x);
    return low == INT_MAX ? Count : std::max(low, 0);
}

template <class TTake, class TSame>
int TSyntResync::Reach(TResyncTarget &Client, int Count, TTake Take, TSame Same, TReachMemo *Memo, bool Stretch)
{
    if (FReachRules.empty())
        for (TSyntAnalyzer *lexer : Family(Client.Results.Owner())) {
            const TBlockRuleCollection *rules = lexer->BlockRules();
            for (int r = 0; r < rules->Count(); ++r)
                FReachRules.push_back(rules->GetItems(r));
        }
    const auto taken = [&](const TTagBlockCondition *rule) {
        return rule->Enabled() && rule->ConditionList()->Count() > 0 && Take(rule);
    };
    int lowest = Count;
    // The rule whose walk failed last time is likely to fail again: tried first.
    const TTagBlockCondition *blocker = Memo ? Memo->Blocker : nullptr;
    if (blocker && taken(blocker)) {
        const int low = RuleReach(Client, *blocker, Count, Same, Memo, Stretch);
        if (low < 0)
            return -1;
        lowest = std::min(lowest, low);
    }
    for (const TTagBlockCondition *rule : FReachRules) {
        if (rule == blocker || !taken(rule))
            continue;
        const int low = RuleReach(Client, *rule, Count, Same, Memo, Stretch);
        if (low < 0) {
            if (Memo)
                Memo->Blocker = rule;
            return -1;
        }
        lowest = std::min(lowest, low);
    }
    return std::max(lowest, 0);
}

bool TSyntResync::MadeLater(const TOldRange *A, const TOldRange *B)
{
    if (A->StartCondIdx != B->StartCondIdx)
        return A->StartCondIdx > B->StartCondIdx;
    return A->Index != B->Index ? A->Index > B->Index : A->Order > B->Order;
}

bool TSyntResync::ClosesLater(const TOldRange *A, const TOldRange *B)
{
    return A->EndCondIdx > B->EndCondIdx;
}

void TSyntResync::Schedule(std::vector<const TOldRange *> &Heap, const TOldRange *Range, bool (*Later)(const TOldRange *, const TOldRange *))
{
    Heap.push_back(Range);
    std::push_heap(Heap.begin(), Heap.end(), Later);
}

void TSyntResync::ScheduleTail(const TOldRange &Range)
{
    Schedule(FToAdd, &Range, MadeLater);
    if (Range.EndCondIdx >= 0 && Range.EndCondIdx > Range.StartCondIdx)
        Schedule(FToClose, &Range, ClosesLater);
}

void TSyntResync::AdvanceOldOpen(int Count, int KeyLimit)
{
    // A range is made by a step no earlier than its start token: the ranges the steps up to Count
    // made, or closed, have keys up to the start of the old token Count - 1.
    // Room for all at once: the ranges stay where they are, as the heaps and FOldOpen point to
    // them, and the storage is touched only as far as it is used.
    if (FTailRanges.capacity() < FOwnRanges.size())
        FTailRanges.reserve(FOwnRanges.size());
    while (FScanned < FOwnRanges.size() && FOwnRanges[FScanned]->GetKey() <= KeyLimit) {
        const TTextRange &range = *FOwnRanges[FScanned];
        FTailRanges.push_back({FOwnRanges[FScanned], range.Rule, range.StartIdx, range.IdentIdx, range.StartCondIdx,
                               range.EndIdx, range.EndCondIdx, range.GetKey(), range.Index, int(FScanned)});
        ++FScanned;
        ScheduleTail(FTailRanges.back());
    }
    // Ranges made by the steps up to Count, then those the steps up to Count closed: the order
    // within the list depends only on keys and the order of making.
    while (!FToAdd.empty() && FToAdd.front()->StartCondIdx < Count) {
        std::pop_heap(FToAdd.begin(), FToAdd.end(), MadeLater);
        const TOldRange *range = FToAdd.back();
        FToAdd.pop_back();
        if (range->EndCondIdx >= 0 && range->EndCondIdx <= range->StartCondIdx)
            continue; // complete when made
        const auto at = std::upper_bound(FOldOpen.begin(), FOldOpen.end(), range->Key,
                                         [](int key, const TOldRange *r) { return key < r->Key; });
        FOldOpen.insert(at, range);
    }
    while (!FToClose.empty() && FToClose.front()->EndCondIdx < Count) {
        std::pop_heap(FToClose.begin(), FToClose.end(), ClosesLater);
        const TOldRange *range = FToClose.back();
        FToClose.pop_back();
        const auto it = std::find(FOldOpen.begin(), FOldOpen.end(), range);
        if (it != FOldOpen.end())
            FOldOpen.erase(it);
    }
    FOldOpenCount = Count;
}

bool TSyntResync::TryBlocks(TResyncTarget &Client, int Count)
{
    if (!FTokensTaken || Copying() || Count < FSyncCount || FGivenUp)
        return false;
    const int oldCount = Count - FDk;
    if (oldCount < FOldOpenCount)
        return false;
    AdvanceOldOpen(oldCount, Client.Results.GetTokens(Count - 1)->StartPos - FDelta);

    // Open ranges: the same rules, bound and identifying tokens, in the same order.
    const std::vector<TTextRange *> &opened = Client.Opened.List();
    if (opened.size() != FOldOpen.size())
        return false;
    // Two open ranges with one key are ambiguous: refused. A range that stayed open keeps its key,
    // so the new list can hold another pair only next to a range made anew (looked at below).
    for (std::size_t i = 1; i < FOldOpen.size(); ++i)
        if (FOldOpen[i - 1]->Key == FOldOpen[i]->Key)
            return false;
    auto sameIdx = [&](int oldIdx, int newIdx) {
        if (oldIdx < FT0)
            return oldIdx == newIdx;
        return MapIdx(oldIdx) == newIdx && SameToken(Client, newIdx);
    };
    // From the innermost outwards: a difference is most likely there.
    for (std::size_t i = opened.size(); i-- > 0;) {
        const TOldRange &old = *FOldOpen[i];
        const TTextRange *now = opened[i];
        if (old.Obj == now)
            continue;
        if (old.Rule != now->Rule || !sameIdx(old.StartIdx, now->StartIdx) || !sameIdx(old.IdentIdx, now->IdentIdx))
            return false;
        const int key = now->GetKey();
        if ((i > 0 && opened[i - 1]->GetKey() == key) || (i + 1 < opened.size() && opened[i + 1]->GetKey() == key))
            return false;
    }
    // Every token the later steps read or change equals the old one.
    const int reach = LowestReach(Client, Count);
    if (reach < 0 || !SameToken(Client, reach))
        return false;

    // Counterparts of the old open ranges. Most are their own: they stayed in the client's list
    // (thousands may stay open, HTML). Only the ones the restart removed, or that the new analysis
    // closed, have another, listed in sorted pairs (a tree would allocate for each).
    const std::less<const TTextRange *> less;
    std::vector<std::pair<const TTextRange *, TTextRange *>> remade;
    for (std::size_t i = 0; i < opened.size(); ++i)
        if (FOldOpen[i]->Obj != opened[i])
            remade.emplace_back(FOldOpen[i]->Obj, opened[i]);
    std::sort(remade.begin(), remade.end(), [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
    // The new range in the place of old range Old; Old itself when it stayed, or is made later.
    const auto counterpart = [&](TTextRange *Old) -> TTextRange * {
        const auto it = std::lower_bound(remade.begin(), remade.end(), Old,
                                         [&less](const auto &p, const TTextRange *o) { return less(p.first, o); });
        return it != remade.end() && it->first == Old ? it->second : Old;
    };
    // A range of the old analysis that the client still holds: the restart kept it.
    const int cut = FT0;
    const auto stayed = [cut](const TTextRange *Old) { return Old->StartCondIdx < cut && Old->StartIdx < cut; };
    // Ranges open at the end were open here or are made later: the tail's own from oldCount on.
    // One of the tail's own made earlier was open here, and has a counterpart.
    const auto accounted = [&](TTextRange *Old) {
        return counterpart(Old) != Old || Old->StartCondIdx >= oldCount || stayed(Old);
    };
    // A range made later has a parent that was open when it was made: open here, or made later.
    int before = 0;
    for (std::size_t i = 0; i < FOwnRanges.size(); ++i) {
        PrefetchAhead(FOwnRanges.List(), i);
        const TTextRange *range = FOwnRanges[i];
        if (range->StartCondIdx < oldCount)
            ++before;
        else if (range->Parent && !accounted(range->Parent))
            return false; // not expected: the old analysis does not add up
    }

    // The open ranges at the end, in place of the old ones: most of them stayed (HTML leaves
    // thousands open), and what the open list knew of those when the restart took it holds, so
    // they are not read. Worked out where the old ones were: past this point the take-over
    // either happens or is given up.
    for (std::size_t i = 0; i < FFinalOpened.size(); ++i) {
        PrefetchAhead(FFinalOpened, i);
        TTextRange *old = FFinalOpened[i];
        TTextRange *now = remade.empty() ? old : counterpart(old);
        if (now != old || FFinalMadeAt[i] >= cut) { // not listed open and kept by the restart
            if (!accounted(old)) {
                FGivenUp = true;
                return false; // not expected: the old analysis does not add up
            }
            FFinalMadeAt[i] = TOpenRanges::Unknown;
        }
        FFinalOpened[i] = now;
    }
    const int indexShift = int(Client.Ranges.size()) - (FPrefixRangeCount + before);
    TSnapshotChanges &changes = Client.SnapshotChanges;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const TOldRange &old = *FOldOpen[i];
        opened[i]->EndIdx = MapIdx(old.EndIdx);
        opened[i]->EndCondIdx = MapIdx(old.EndCondIdx);
        changes.MarkDirty(opened[i]);
    }
    // What moves in: from here on the client's list holds them. For the next snapshot they are
    // the old list's last ranges when none after the first one stays behind and none came from
    // before the ranges keyed behind the cut; their items, the snapshot's last ones in a row.
    // Both lists are in key order; at equal keys the ranges made first come first. Usually all
    // that moves in comes after the ranges the client holds, and is appended to them; otherwise
    // it is merged in below.
    std::vector<TTextRange *> &ranges = Client.Ranges;
    const auto firstIn = std::find_if(FOwnRanges.List().begin(), FOwnRanges.List().end(),
                                      [oldCount](const TTextRange *r) { return r->StartCondIdx >= oldCount; });
    const bool appending = firstIn == FOwnRanges.List().end() || ranges.empty()
                           || ranges.back()->GetKey() <= MapKey((*firstIn)->GetKey());
    const std::size_t held = ranges.size();
    std::vector<TTextRange *> merged;
    std::vector<TTextRange *> &in = appending ? ranges : merged;
    in.reserve(in.size() + FOwnRanges.size() - std::size_t(before));
    bool lastOnes = true;
    int firstSlot = -1;
    int endSlot = -1;
    for (std::size_t i = 0; i < FOwnRanges.size(); ++i) {
        PrefetchAhead(FOwnRanges.List(), i);
        if (FOwnRanges[i]->StartCondIdx < oldCount) {
            lastOnes &= in.size() == (appending ? held : 0);
            continue;
        }
        lastOnes &= i >= FOwnKeyedBefore;
        if (const int slot = FOwnRanges[i]->SnapshotSlot; slot >= 0) {
            lastOnes &= endSlot < 0 || slot == endSlot;
            if (firstSlot < 0)
                firstSlot = slot;
            endSlot = slot + 1;
        } else {
            lastOnes &= slot == -1;
        }
        TTextRange *range = FOwnRanges.Release(i);
        range->StartIdx = MapIdx(range->StartIdx);
        range->IdentIdx = MapIdx(range->IdentIdx);
        range->StartCondIdx = MapIdx(range->StartCondIdx);
        range->EndIdx = MapIdx(range->EndIdx);
        range->EndCondIdx = MapIdx(range->EndCondIdx);
        range->ShiftKey(MapKey(range->GetKey()) - range->GetKey());
        // Its item in the last snapshot moves with the key only while the bound tokens moved alike.
        if (range->StartIdx < FSyncCount || (range->EndIdx >= 0 && range->EndIdx < FSyncCount))
            changes.MarkDirty(range);
        range->Index += indexShift;
        if (range->Parent)
            range->Parent = counterpart(range->Parent);
        in.push_back(range);
    }
    // Only the ranges after the first one moving in take part; the ones before keep their place.
    std::size_t movedIn = ranges.size() - held;
    if (!appending) {
        const auto keyLess = [](const TTextRange *a, const TTextRange *b) { return a->GetKey() < b->GetKey(); };
        const auto split = std::upper_bound(ranges.begin(), ranges.end(), merged.front(), keyLess);
        const std::vector<TTextRange *> after(split, ranges.end());
        ranges.erase(split, ranges.end());
        ranges.reserve(ranges.size() + after.size() + merged.size());
        std::merge(after.begin(), after.end(), merged.begin(), merged.end(), std::back_inserter(ranges), keyLess);
        lastOnes &= after.empty();
        movedIn = merged.size();
    }
    if (lastOnes)
        changes.TakenOver(int(ranges.size() - movedIn), firstSlot, endSlot, FDelta);
    else
        changes.Invalidate();
    Client.Opened.Assign(std::move(FFinalOpened), std::move(FFinalMadeAt), std::move(FFinalRules));

    // Line breaks found by the later steps; lines move by as many as the edits added.
    int lineShift = 0;
    bool lineShiftKnown = false;
    const TSyntMemoStrings *lines = Client.Results.Lines();
    for (std::size_t i = 0; i < FOwnBreaks.size(); ++i) {
        if (FOwnBreaksFound[i] < oldCount)
            continue;
        TLineBreak lineBreak = FOwnBreaks[i];
        lineBreak.TokenIndex = MapIdx(lineBreak.TokenIndex);
        if (!lineShiftKnown) {
            const int line = lines->PosToCaret(Client.Results.GetTokens(lineBreak.TokenIndex)->StartPos).y()
                             + (lineBreak.Rule && lineBreak.Rule->LinePos() == TTagBlockCondition::lbBottom ? 1 : 0);
            lineShift = line - lineBreak.Line;
            lineShiftKnown = true;
        }
        lineBreak.Line += lineShift;
        Client.LineBreaks.push_back(lineBreak);
        Client.LineBreaksFound.push_back(MapIdx(FOwnBreaksFound[i]));
    }
    Client.LastAnalyzed = Client.Results.GetTokenCount() + 1;
    Client.BlockPassDone = Client.Results.GetTokenCount();
    return true;
}
