#include "vxSyntAnalClient.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"

#include "Collections.h"
#include "TimeSlicedJob.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>

namespace {

constexpr int IdleIntervalMs = 100;
// How often the GUI thread looks whether the worker is done.
constexpr int FinishPollMs = 2;

// Timers need an event loop; without one (a command-line run) analysis happens on demand only.
bool CanUseTimers()
{
    return QAbstractEventDispatcher::instance() != nullptr;
}

bool InRange(int Index, int Count)
{
    return Index >= 0 && Index < Count;
}

// The position after the last range whose key is not above Key: a range with the key of an
// earlier one goes after it.
template <class List>
auto UpperByKey(List &Ranges, int Key)
{
    return std::upper_bound(Ranges.begin(), Ranges.end(), Key,
                            [](int key, const auto &range) { return key < range->GetKey(); });
}

[[noreturn]] void RaiseIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

} // namespace

TClientSyntAnalyzer::TClientSyntAnalyzer(TSyntAnalyzer *Lexer, IvxSyntClient *Client, TSrcProc SrcProc)
    : TParserResults(Lexer, Client, std::move(SrcProc)), FTimerHost(std::make_unique<QObject>())
{
    FIdleTimer = new QTimer(FTimerHost.get());
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(IdleIntervalMs);
    QObject::connect(FIdleTimer, &QTimer::timeout, FTimerHost.get(), [this] { IdleAnalyze(); });
    FIdleJob = new TTimeSlicedJob(FTimerHost.get(), [this] { return IdleStep(); });
    FFinishPoll = new QTimer(FTimerHost.get());
    FFinishPoll->setInterval(FinishPollMs);
    QObject::connect(FFinishPoll, &QTimer::timeout, FTimerHost.get(), [this] { FinishThreadDone(); });
    RestartTimer();
}

TClientSyntAnalyzer::~TClientSyntAnalyzer()
{
    StopFinishThread();
    // The timer and the job go first: nothing may step into a half-destroyed analyzer.
    FTimerHost.reset();
}

// ---- Analysis -------------------------------------------------------------------------------------

void TClientSyntAnalyzer::ClearBlocks()
{
    FOpened.clear();
    FRanges.clear();
    FLineBreaks.clear();
    FLineBreaksFound.clear();
}

void TClientSyntAnalyzer::Clear()
{
    StopFinishThread();
    StopIdleJob();
    {
        std::lock_guard guard(FLock);
        TParserResults::Clear();
        ClearBlocks();
        FChangeFixer.Clear();
        FOldTokens.Clear();
        FHasOldTokens = false;
        FTextEndReached = false;
        FCollections = std::make_shared<TFinishCollections>();
        FLastAnalyzed = 0;
        FReportedLexers.clear();
        FActiveDynamic.clear();
        FTokenCache = -1;
    }
    RestartTimer();
}

void TClientSyntAnalyzer::StopIdleJob()
{
    FInterrupt = true;
    FBusy = false;
    if (FIdleTimer)
        FIdleTimer->stop();
    if (FIdleJob)
        FIdleJob->Stop();
}

void TClientSyntAnalyzer::RestartTimer()
{
    if (IsFinished() || !FIdleTimer || !CanUseTimers())
        return;
    FIdleTimer->start(); // a running single-shot timer starts over
}

bool TClientSyntAnalyzer::IdleTimerActive() const
{
    return FIdleTimer && FIdleTimer->isActive();
}

void TClientSyntAnalyzer::SetSuspended(bool Value)
{
    if (FSuspended == Value)
        return;
    FSuspended = Value;
    if (!IsFinished())
        IdleAnalyze();
}

void TClientSyntAnalyzer::IdleAnalyze()
{
    if (FBusy || FSuspended || IsFinished() || !Owner())
        return;
    FIdleTimer->stop();
    FInterrupt = false;
    FBusy = true;
    FIdlePos = 0;
    FBlockPassNext = std::max(FLastAnalyzed + 1, 1);
    if (CanUseTimers())
        FIdleJob->Start();
    else
        while (IdleStep()) {
        }
}

bool TClientSyntAnalyzer::IdleStep()
{
    if (FInterrupt || IsFinished() || !Owner() || FSuspended) {
        FBusy = false;
        return false;
    }
    try {
        if (!FTextEndReached) {
            FIdlePos = std::max(FIdlePos, NextPos());
            if (!NextToken(Lines()->GetTextStr(), FIdlePos))
                return true;
            FTextEndReached = true;
            if (Owner() && Owner()->Deferred()) {
                // The block pass follows, one token count per step.
                FBlockPassNext = std::max(FLastAnalyzed + 1, 1);
                return true;
            }
        } else if (Owner()->Deferred() && FBlockPassNext <= GetTokenCount()) {
            RunBlockPassFor(FBlockPassNext++);
            return true;
        }
        FBusy = false;
        Finished();
    } catch (const std::exception &) {
        // The next restart starts over; a lexer that fails keeps failing, so no retry here.
        FBusy = false;
    }
    return false;
}

void TClientSyntAnalyzer::AnalyzeToPos(int APos)
{
    if (IsFinished() || !Owner())
        return;
    const QString &text = Lines()->GetTextStr();
    if (text.isEmpty())
        return;
    int pos = NextPos();
    while (pos <= APos + 2) {
        if (NextToken(text, pos)) {
            FTextEndReached = true;
            if (!Owner() || !Owner()->Deferred())
                Finished();
            else if (!FBusy)
                RestartTimer();
            return;
        }
    }
}

void TClientSyntAnalyzer::AnalyzeToPosEx(int APos)
{
    if (FOldTokens.GetCount() > 0) {
        const int limit = std::max(FChangeFixer.OldToCur(FOldTokens.GetItems(0)->StartPos), FChangeFixer.ChangedEnd());
        if (limit != 0 && APos > limit)
            APos = limit;
    }
    AnalyzeToPos(APos);
}

void TClientSyntAnalyzer::Analyze(bool ResetContent)
{
    if (IsFinished() && !ResetContent)
        return;
    if (!ResetContent) {
        AnalyzeToPos(int(Lines()->GetTextStr().size()));
        return;
    }
    // The block pass of a deferred lexer runs right after tokenizing: the caller gets complete
    // results either way.
    Clear();
    CompleteAnalysis();
}

int TClientSyntAnalyzer::TokenAtPos(int APos)
{
    AnalyzeToPos(APos);
    return FTokens.IndexAt(APos);
}

void TClientSyntAnalyzer::TextChanged(int Pos, int Count, int Line, int LineChange)
{
    Q_UNUSED(Line);
    Q_UNUSED(LineChange);
    if (Pos < 0) {
        Clear();
        return;
    }
    RestartFrom(Pos);
    FChangeFixer.Add(Pos, Count);
}

void TClientSyntAnalyzer::RestartFrom(int APos)
{
    StopFinishThread();
    StopIdleJob();
    {
        std::lock_guard guard(FLock);
        FFinished = false;
        FTextEndReached = false;
        const TSyntAnalyzer *lexer = Owner();
        int r = APos - 1;
        if (lexer) {
            const TSyntMemoStrings *lines = Lines();
            if (lines->GetTextStr().size() <= lexer->FullRefreshSize())
                r = 0;
            else if (lexer->RestartFromLineStart())
                r = std::min(r, lines->GetLineStart(lines->PosToCaret(std::max(APos, 0)).y()) - 1);
        }
        for (int i = GetSubLexerRangeCount() - 1; i >= 0; --i) {
            TSubLexerRange *range = FSubLexerRanges[std::size_t(i)].get();
            if (r < range->StartPos) {
                r = std::min(r, range->CondStartPos);
                FSubLexerRanges.erase(FSubLexerRanges.begin() + i);
            } else if (r < range->CondEndPos) {
                const int oldEnd = range->EndPos;
                range->EndPos = -1;
                range->CondEndPos = -1;
                r = std::min(r, oldEnd);
            }
        }
        FLiveRangesCount = -1;
        if (FHasOldTokens) {
            FTokens.TruncateAt(r, nullptr);
        } else {
            FTokens.TruncateAt(r, &FOldTokens);
            FHasOldTokens = true;
        }
        FLastPos = 0;
        CutBlocksAt(GetTokenCount());
        RestoreState();
    }
    RestartTimer();
}

void TClientSyntAnalyzer::StopFinishThread()
{
    ++FGeneration;
    if (FFinishPoll)
        FFinishPoll->stop();
    FFinishThread.reset(); // asks the build to stop and waits for it
}

void TClientSyntAnalyzer::StartFinishThread()
{
    StopFinishThread();
    TFinishSnapshot snapshot = TFinishSnapshot::Take(*this);
    if (!CanUseTimers()) {
        const std::atomic<bool> never{false};
        TakeOverResults(BuildFinishCollections(snapshot, never));
        return;
    }
    // A restart stops the thread and the poll together; the generation guards the take-over too.
    FFinishThread = std::make_unique<TSyntFinishThread>(std::move(snapshot), FGeneration);
    FFinishPoll->start();
}

void TClientSyntAnalyzer::FinishThreadDone()
{
    if (!FFinishThread) {
        FFinishPoll->stop();
        return;
    }
    if (!FFinishThread->IsDone())
        return;
    FFinishPoll->stop();
    const bool current = FFinishThread->Generation() == FGeneration;
    std::unique_ptr<TFinishCollections> result = FFinishThread->TakeResult();
    FFinishThread.reset();
    if (result && current)
        TakeOverResults(std::move(result));
}

void TClientSyntAnalyzer::TakeOverResults(std::shared_ptr<TFinishCollections> Collections)
{
    {
        std::lock_guard guard(FLock);
        FChangeFixer.Clear();
        FOldTokens.Clear();
        FHasOldTokens = false;
        FCollections = std::move(Collections);
    }
    RefreshDynamicHighlight();
    if (Client())
        Client()->Finished();
}

void TClientSyntAnalyzer::Finished()
{
    if (FIdleTimer)
        FIdleTimer->stop();
    TParserResults::Finished();
    CloseSubLexerRangesAtTextEnd(*this, int(Lines()->GetTextStr().size()));
    const int last = GetTokenCount() - 1;
    for (int i = GetOpenedCount() - 1; i >= 0; --i) {
        TTextRange *range = FOpened[std::size_t(i)];
        if (range->Rule && range->Rule->EndOfTextClose() && last >= 0) {
            range->EndIdx = last;
            FOpened.erase(FOpened.begin() + i);
        }
    }
    StartFinishThread();
}

void TClientSyntAnalyzer::CompleteAnalysis()
{
    if (IsFinished() || !Owner())
        return;
    const QString &text = Lines()->GetTextStr();
    int pos = NextPos();
    while (!NextToken(text, pos)) {
    }
    FTextEndReached = true;
    if (Owner() && Owner()->Deferred())
        RunDeferredBlockPass();
    StopIdleJob();
    Finished();
}

void TClientSyntAnalyzer::RunBlockPassFor(int I)
{
    TSyntAnalyzer *main = Owner();
    const TRuleCollectionItem *rule = GetTokens(I - 1)->Rule;
    TSyntAnalyzer *lexer = rule ? rule->GetSyntOwner() : nullptr;
    if (!lexer)
        lexer = main;
    const QString &text = Lines()->GetTextStr();
    main->SelectBlockRules(this, text, I, lexer != main);
    if (lexer != main)
        lexer->SelectBlockRules(this, text, I, false);
}

void TClientSyntAnalyzer::RunDeferredBlockPass()
{
    if (!Owner())
        return;
    const int count = GetTokenCount();
    for (int i = std::max(FLastAnalyzed + 1, 1); i <= count; ++i)
        RunBlockPassFor(i);
}

void TClientSyntAnalyzer::CutBlocksAt(int TokenCount)
{
    const auto cut = [TokenCount](const TTextRange *r) { return r->StartCondIdx >= TokenCount || r->StartIdx >= TokenCount; };
    const auto endCut = [TokenCount](const TTextRange *r) { return r->EndCondIdx >= TokenCount || r->EndIdx >= TokenCount; };
    std::erase_if(FOpened, [&](const TTextRange *r) { return cut(r) || (r->IsClosed() && endCut(r)); });
    for (int i = GetRangeCount() - 1; i >= 0; --i) {
        TTextRange *range = FRanges[std::size_t(i)].get();
        if (cut(range)) {
            RemoveOpened(range);
            FRanges.erase(FRanges.begin() + i);
        } else if (endCut(range)) {
            range->EndIdx = -1;
            range->EndCondIdx = -1;
            RemoveOpened(range);
            FOpened.insert(UpperByKey(FOpened, range->GetKey()), range);
        }
    }
    for (int i = GetLineBreakCount() - 1; i >= 0; --i)
        if (FLineBreaks[std::size_t(i)].TokenIndex >= TokenCount || FLineBreaksFound[std::size_t(i)] >= TokenCount) {
            FLineBreaks.erase(FLineBreaks.begin() + i);
            FLineBreaksFound.erase(FLineBreaksFound.begin() + i);
        }
    // A deferred lexer may not have run the pass as far as the tokens reach: it must resume where
    // it stopped, not at the cut.
    FLastAnalyzed = std::min(FLastAnalyzed, TokenCount);
}

void TClientSyntAnalyzer::RemoveOpened(const TTextRange *Range)
{
    const auto it = std::find(FOpened.begin(), FOpened.end(), Range);
    if (it != FOpened.end())
        FOpened.erase(it);
}

// ---- Block bookkeeping ----------------------------------------------------------------------------

bool TClientSyntAnalyzer::IsEnabled(TRuleCollectionItem *Rule, bool OnlyAlways)
{
    if (!TParserResults::IsEnabled(Rule, OnlyAlways))
        return false;
    return ParentMatches(Rule, Rule->Block(), Rule->StrictParent()) != Rule->NotParent();
}

bool TClientSyntAnalyzer::ParentMatches(const TRuleCollectionItem *Rule, const TRuleCollectionItem *Block, bool Strict) const
{
    if (!Strict) {
        if (!Block)
            return true;
        return std::any_of(FOpened.begin(), FOpened.end(), [Block](const TTextRange *r) { return r->Rule == Block; });
    }
    if (FOpened.empty())
        return Block == nullptr;
    int i = GetOpenedCount() - 1;
    // A rule that closes its own ranges looks past its innermost one: that range ends here.
    if (Rule->ClosesOwnRanges() && FOpened[std::size_t(i)]->Rule == Rule)
        --i;
    while (i >= 0 && FOpened[std::size_t(i)]->Rule && FOpened[std::size_t(i)]->Rule->IgnoreAsParent())
        --i;
    return i >= 0 && FOpened[std::size_t(i)]->Rule == Block;
}

void TClientSyntAnalyzer::AddRange(std::unique_ptr<TTextRange> Range)
{
    TTextRange *range = Range.get();
    range->Index = GetRangeCount();
    range->Parent = FOpened.empty() ? nullptr : FOpened.back();
    FRanges.insert(UpperByKey(FRanges, range->GetKey()), std::move(Range));
    if (!range->IsClosed())
        FOpened.insert(UpperByKey(FOpened, range->GetKey()), range);
}

bool TClientSyntAnalyzer::CloseRange(TTagBlockCondition *Rule, int RefPos, int TokenCount)
{
    if (!Rule)
        return false;
    const int count = TokenCount < 0 ? GetTokenCount() : std::min(TokenCount, GetTokenCount());
    const int endIdx = RefPos - Rule->BlockOffset();
    if (!InRange(endIdx, count))
        return false;
    QString ident;
    if (Rule->SameIdent()) {
        const int identIdx = RefPos - Rule->IdentIndex();
        if (!InRange(identIdx, count))
            return false;
        ident = GetTokenStr(identIdx);
    }
    const bool startRule = Rule->BlockType() == TTagBlockCondition::btRangeStart;
    for (int i = GetOpenedCount() - 1; i >= 0; --i) {
        TTextRange *range = FOpened[std::size_t(i)];
        const TTagBlockCondition *own = range->Rule;
        if (!own)
            continue;
        const bool matches = startRule ? Rule->SelfClose() && own == Rule
                                       : own->BlockEndCond() == Rule || Rule->BlockEndCond() == own;
        if (!matches)
            continue;
        if (Rule->SameIdent()
            && (!InRange(range->IdentIdx, GetTokenCount()) || GetTokenStr(range->IdentIdx).compare(ident, Qt::CaseInsensitive) != 0))
            continue;
        int startIdx = range->StartIdx;
        int endIndex = endIdx;
        // A range that the next one of its rule closes ends before the token that opens it.
        if (own == Rule && endIndex > 0)
            --endIndex;
        // The newest token, not the reference token: a restart that removes the token whose pass
        // closed the range must open it again, or running that pass again closes another one.
        range->EndCondIdx = count - 1;
        if (Owner() && Owner()->OnCloseTextRange().Assigned())
            Owner()->OnCloseTextRange().Invoke<TBoundDefEvent>(this, range, startIdx, endIndex);
        range->StartIdx = startIdx;
        range->EndIdx = endIndex;
        FOpened.erase(FOpened.begin() + i);
        return true;
    }
    return false;
}

void TClientSyntAnalyzer::AddLineBreak(const TLineBreak &LineBreak, int FoundIdx)
{
    FLineBreaks.push_back(LineBreak);
    FLineBreaksFound.push_back(FoundIdx < 0 ? GetTokenCount() - 1 : FoundIdx);
}

// ---- Results --------------------------------------------------------------------------------------

TTextRange *TClientSyntAnalyzer::GetRanges(int Index) const
{
    if (!InRange(Index, GetRangeCount()))
        RaiseIndexError(Index);
    return FRanges[std::size_t(Index)].get();
}

TTextRange *TClientSyntAnalyzer::GetOpenedRanges(int Index) const
{
    if (!InRange(Index, GetOpenedCount()))
        RaiseIndexError(Index);
    return FOpened[std::size_t(Index)];
}

const TLineBreak &TClientSyntAnalyzer::GetLineBreaks(int Index) const
{
    if (!InRange(Index, GetLineBreakCount()))
        RaiseIndexError(Index);
    return FLineBreaks[std::size_t(Index)];
}

TTextRange *TClientSyntAnalyzer::RangeByStartToken(int Pos) const
{
    const auto it = std::lower_bound(FRanges.begin(), FRanges.end(), Pos,
                                     [](const std::unique_ptr<TTextRange> &range, int key) { return range->GetKey() < key; });
    return it != FRanges.end() && (*it)->GetKey() == Pos ? it->get() : nullptr;
}

// ---- Errors ---------------------------------------------------------------------------------------

void TClientSyntAnalyzer::ReportBlockError(TSyntAnalyzer *Lexer, const QString &Message)
{
    if (!FReportedLexers.insert(Lexer).second)
        return;
    if (FBlockErrorSink)
        FBlockErrorSink(Lexer, Message);
    else
        qWarning("Block rules of lexer %s: %s", Lexer ? qPrintable(Lexer->objectName()) : "?", qPrintable(Message));
}
