#include "vxSyntAnalClient.h"

#include "vxMemoStrings.h"
#include "vxPrefetch.h"
#include "vxSyntAnalBlockPass.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResync.h"
#include "vxSyntAnalSnapshotPatch.h"
#include "vxSyntAnalSubLexerSteps.h"
#include "vxSyntAnalSubLexers.h"

#include "Clock.h"
#include "Collections.h"
#include "TimeSlicedJob.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr int IdleIntervalMs = 100;
// The default slice of the idle job, of taking the snapshot and of a paint's catch-up with a view
// ahead of the tokens. A key typed while the view waits for the analysis costs the paint's
// catch-up and then the idle slice that follows it in the same turn of the event loop: both
// together, with the paint itself, must fit in one frame (16 ms at 60 Hz).
constexpr int FrameSliceMs = 4;
// How often the GUI thread looks whether the worker is done.
// How often the idle block pass looks whether its lists will need more room.
constexpr int BlockPassSampleTokens = 16384;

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
    // Ranges are mostly added in text order: the end, without a search through millions.
    if (Ranges.empty() || Ranges.back()->GetKey() <= Key)
        return Ranges.end();
    return std::upper_bound(Ranges.begin(), Ranges.end(), Key,
                            [](int key, const auto &range) { return key < range->GetKey(); });
}

int ItemCount(const TRangeCollection &Collection)
{
    int count = 0;
    for (int l = 0; l < Collection.GetCount(); ++l)
        count += Collection.GetItems(l)->GetCount();
    return count;
}

[[noreturn]] void RaiseIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// What Clear or a take-over drops: millions of small objects for a large document, freed by the
// disposal thread.
struct TDroppedResults {
    TTokenList Tokens;
    TTokenList OldTokens;
    std::vector<std::unique_ptr<TSubLexerRange>> SubLexerRanges;
    std::vector<TTextRange *> Ranges;
    TTextRangePool RangePool; // holds the ranges
    std::shared_ptr<TFinishCollections> Collections;
    std::unique_ptr<TFinishUpdate> Update;    // the collections an update replaced
    std::vector<std::unique_ptr<TRange>> Items; // and the items it took out of the current ones
    TFinishBuffers Spare;
};

} // namespace

TClientSyntAnalyzer::TClientSyntAnalyzer(TSyntAnalyzer *Lexer, IvxSyntClient *Client, TSrcProc SrcProc)
    : TParserResults(Lexer, Client, std::move(SrcProc)), FSliceBudgetMs(FrameSliceMs),
      FTimerHost(std::make_unique<TFinishReceiver>()),
      FResyncTarget{*this,          FTokens,    FLiveRanges,      FLiveRangesCount,
                    FOpened,        FRanges,    FLineBreaks,      FLineBreaksFound,
                    FRetags,        FSnapshotChanges, FRestartWork.TakeOverReads, FLastAnalyzed,
                    FBlockPassDone, [this](int FirstIndex, int Shift) { LendOldTokens(FirstIndex, Shift); }}
{
    FIdleTimer = new QTimer(FTimerHost.get());
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(IdleIntervalMs);
    QObject::connect(FIdleTimer, &QTimer::timeout, FTimerHost.get(), [this] { IdleAnalyze(); });
    FIdleJob = new TTimeSlicedJob(FTimerHost.get(), [this] { return IdleStep(); }, FSliceBudgetMs);
    FSnapshotJob = new TTimeSlicedJob(FTimerHost.get(), [this] { return SnapshotStep(); }, FSliceBudgetMs);
    FFinishMailbox = std::make_shared<TFinishMailbox>(FTimerHost.get());
    FTimerHost->OnPosted = [this] {
        for (const unsigned generation : FFinishMailbox->Take())
            FinishThreadDone(generation);
    };
    RestartTimer();
}

TClientSyntAnalyzer::~TClientSyntAnalyzer()
{
    StopFinishThread();
    // A worker that ends from now on posts nothing; what it posted before goes with the host.
    FFinishMailbox->Close();
    // The timer and the job go first: nothing may step into a half-destroyed analyzer.
    FTimerHost.reset();
}

// ---- Analysis -------------------------------------------------------------------------------------

void TClientSyntAnalyzer::ClearBlocks()
{
    FOpened.Clear();
    FRanges.clear();
    FLineBreaks.clear();
    FLineBreaksFound.clear();
    FRetags.clear();
    FBlockPassRetags.clear();
}

void TClientSyntAnalyzer::Clear()
{
    StopFinishThread();
    StopIdleJob();
    auto dropped = std::make_unique<TDroppedResults>();
    {
        std::lock_guard guard(FLock);
        FTokens.MoveAllTo(dropped->Tokens);
        dropped->SubLexerRanges = std::move(FSubLexerRanges);
        FSubLexerRanges.clear();
        TParserResults::Clear();
        dropped->Ranges = std::move(FRanges);
        ClearBlocks();
        FLastSnapshot.reset();
        FSnapshotChanges.Invalidate();
        dropped->Spare = std::move(FSpare);
        FSpare = {};
        FResync.reset(); // gives its ranges back to the pool first
        FRangePool.MoveAllTo(dropped->RangePool);
        FChangeFixer.Clear();
        FOldTokens.MoveAllTo(dropped->OldTokens);
        FHasOldTokens = false;
        FTextEndReached = false;
        dropped->Collections = std::exchange(FCollections, std::make_shared<TFinishCollections>());
        FLastAnalyzed = 0;
        FBlockPassDone = 0;
        FViewPos = -1;
        FReportedLexers.clear();
        FActiveDynamic.clear();
        FTokenCache = -1;
    }
    TDisposalThread::Shared().Dispose(std::move(dropped));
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

void TClientSyntAnalyzer::SetIdleSliceBudget(int Milliseconds)
{
    // The jobs take their budget when made: made again, running on where they stood.
    FSliceBudgetMs = Milliseconds;
    const bool idleRunning = FIdleJob->IsRunning();
    const bool snapshotRunning = FSnapshotJob->IsRunning();
    delete FIdleJob;
    delete FSnapshotJob;
    FIdleJob = new TTimeSlicedJob(FTimerHost.get(), [this] { return IdleStep(); }, Milliseconds);
    FSnapshotJob = new TTimeSlicedJob(FTimerHost.get(), [this] { return SnapshotStep(); }, Milliseconds);
    if (idleRunning)
        FIdleJob->Start();
    if (snapshotRunning)
        FSnapshotJob->Start();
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
            if (!StepToken(ReadText(FIdlePos), FIdlePos)) {
                CheckViewReached();
                return true;
            }
            FTextEndReached = true;
            CheckViewReached();
            if (Owner() && Owner()->Deferred()) {
                // The block pass follows, one token count per step.
                FBlockPassNext = std::max(FLastAnalyzed + 1, 1);
                return true;
            }
        } else if (Owner()->Deferred() && FBlockPassNext <= GetTokenCount()) {
            if (FBlockPassNext % BlockPassSampleTokens == 0)
                ReserveForBlockPass();
            RunBlockPassFor(FBlockPassNext++);
            return true;
        }
        FBusy = false;
        Finished();
    } catch (...) {
        // The next restart starts over; a lexer that fails keeps failing, so no retry here.
        FBusy = false;
        ReportCaughtFailure(QStringLiteral("Analysis stopped"));
    }
    return false;
}

void TClientSyntAnalyzer::AnalyzeToPos(int APos) { TokenizeTo(APos, false); }

bool TClientSyntAnalyzer::TokenizeTo(int APos, bool InSlice)
{
    if (IsFinished() || !Owner())
        return true;
    if (Lines()->GetTextLength() == 0)
        return true;
    // The window grows as the steps read on: old tokens taken over need no text.
    const QString &text = ReadText(NextPos());
    if (InSlice && ViewSliceSpent())
        return NextPos() > APos + 2;
    // Reading the clock costs about what a short token does.
    constexpr int TokensBetweenClockReads = 32;
    int sinceClock = 0;
    int pos = NextPos();
    while (pos <= APos + 2) {
        if (StepToken(text, pos)) {
            FTextEndReached = true;
            if (!Owner() || !Owner()->Deferred())
                Finished();
            else if (!FBusy)
                RestartTimer();
            return true;
        }
        if (InSlice && ++sinceClock == TokensBetweenClockReads) {
            sinceClock = 0;
            if (ViewSliceSpent())
                return NextPos() > APos + 2;
        }
    }
    return true;
}

bool TClientSyntAnalyzer::ViewSliceSpent()
{
    if (!FViewSliceOpen) {
        // The slice ends when the event loop turns: the next turn's paint starts a new one.
        FViewSliceOpen = true;
        FViewSliceSpent = false;
        FViewSliceStart = platform::GetTickCount();
        QTimer::singleShot(0, FTimerHost.get(), [this] { FViewSliceOpen = false; });
        return false;
    }
    if (!FViewSliceSpent)
        FViewSliceSpent = platform::TicksBetween(FViewSliceStart, platform::GetTickCount()) >= std::uint32_t(FSliceBudgetMs);
    return FViewSliceSpent;
}

void TClientSyntAnalyzer::CheckViewReached()
{
    if (FViewPos < 0 || (!FTextEndReached && NextPos() <= FViewPos + 2))
        return;
    FViewPos = -1;
    if (Client())
        Client()->ViewReached();
}

void TClientSyntAnalyzer::AnalyzeToPosEx(int APos)
{
    // Old tokens being moved in are missing from the old tokens: move them in as far as painted.
    if (!(FResync && FResync->Copying()) && FOldTokens.GetCount() > 0) {
        const int limit = std::max(FChangeFixer.OldToCur(FOldTokens.GetItems(0)->StartPos), FChangeFixer.ChangedEnd());
        if (limit != 0 && APos > limit)
            APos = limit;
    }
    // A few screens behind cost less than a slice: read at once, as without an event loop.
    constexpr int CatchUpAtOnce = 16384;
    if (!CanUseTimers() || APos - NextPos() < CatchUpAtOnce) {
        TokenizeTo(APos, false);
        return;
    }
    // The idle job is already on its way to this view (a key typed there, the caret moved): the
    // paint draws what there is, and the slice that reads on follows it in the same turn.
    if (FViewPos >= 0 && APos - FViewPos < CatchUpAtOnce) {
        FViewPos = std::max(FViewPos, APos);
        if (!FBusy)
            IdleAnalyze();
        return;
    }
    if (TokenizeTo(APos, true)) {
        if (FViewPos <= APos)
            FViewPos = -1;
        return;
    }
    // The idle job reads on to the view at once; the rest of the text comes after.
    FViewPos = std::max(FViewPos, APos);
    if (!FBusy)
        IdleAnalyze();
}

void TClientSyntAnalyzer::Analyze(bool ResetContent)
{
    if (IsFinished() && !ResetContent)
        return;
    if (!ResetContent) {
        AnalyzeToPos(Lines()->GetTextLength());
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
    // A change without a count tells nothing about what moved: nothing old is taken over then.
    const TTextChangeInfo edit(Pos, Count);
    Restart(Pos, Count != 0 ? &edit : nullptr);
    FChangeFixer.Add(Pos, Count);
}

void TClientSyntAnalyzer::RestartFrom(int APos)
{
    Restart(APos, nullptr);
}

void TClientSyntAnalyzer::Restart(int APos, const TTextChangeInfo *Edit)
{
    StopFinishThread();
    StopIdleJob();
    FRestartWork = {};
    {
        std::lock_guard guard(FLock);
        // What a complete analysis loses here may be taken over again beyond the edit; a tail
        // kept from an earlier restart goes on serving while the analysis has not caught up.
        const bool copying = FResync && FResync->Copying();
        std::unique_ptr<TSyntResync> capture;
        if (Edit && IsFinished() && TSyntResync::Supports(Owner())) {
            capture = std::make_unique<TSyntResync>(FResyncTarget);
            FResync.reset();
        } else if (!Edit) {
            FResync.reset();
        }
        FFinished = false;
        FTextEndReached = false;
        NewScan(); // the text changed in place
        const TSyntAnalyzer *lexer = Owner();
        int r = APos - 1;
        if (lexer) {
            const TSyntMemoStrings *lines = Lines();
            if (lines->GetTextLength() <= lexer->FullRefreshSize())
                r = 0;
            else if (lexer->RestartFromLineStart())
                r = std::min(r, lines->GetLineStart(lines->PosToCaret(std::max(APos, 0)).y()) - 1);
        }
        // While old tokens are still being copied in, the sub-lexer ranges and states taken over
        // already reach beyond the tokens: restart no later than where the tokens end.
        if (copying)
            r = std::min(r, NextPos() - 1);
        for (;;) {
            for (int i = GetSubLexerRangeCount() - 1; i >= 0; --i) {
                TSubLexerRange *range = FSubLexerRanges[std::size_t(i)].get();
                if (r < range->StartPos) {
                    r = std::min(r, range->CondStartPos);
                    if (capture)
                        capture->KeepSubRange(std::move(FSubLexerRanges[std::size_t(i)]));
                    FSubLexerRanges.erase(FSubLexerRanges.begin() + i);
                } else if (r < range->CondEndPos) {
                    const int oldEnd = range->EndPos;
                    if (capture)
                        capture->NoteReopenedSub(range, range->EndPos, range->CondEndPos);
                    else if (FResync)
                        FResync->NoteLaterReopenedSub(i, range->EndPos, range->CondEndPos);
                    range->EndPos = -1;
                    range->CondEndPos = -1;
                    r = std::min(r, oldEnd);
                }
            }
            // A token that a later token's rule retagged goes with that token.
            const int after = FTokens.IndexAtOrAfter(r);
            const int kept = after < 0 ? GetTokenCount() : after;
            const int first = FirstRetagCutAt(kept);
            if (first >= kept)
                break;
            r = GetTokens(first)->StartPos;
        }
        FLiveRangesCount = -1;
        if (FHasOldTokens) {
            // Later restarts free what they cut, unless a tail keeps it; old tokens lent to the
            // tokens go back to painting (a tail gets copies of them).
            TTokenList cut;
            FTokens.TruncateAt(r, &cut);
            const int count = GetTokenCount();
            // The cut tokens: read since the last restart, then lent ones, then read again.
            TTokenList lent, after;
            if (FLent.Active) {
                const int lentFrom = std::clamp(FLent.FirstIndex - count, 0, cut.GetCount());
                const int lentTo = int(std::clamp<std::int64_t>(std::int64_t(FLent.EndIndex) - count, lentFrom, cut.GetCount()));
                cut.SplitOff(lentTo, after);
                cut.SplitOff(lentFrom, lent);
            }
            if (capture) {
                TTokenList &own = capture->OwnTokens();
                own.AppendShifted(cut, 0);
                for (int i = 0; i < lent.GetCount(); ++i)
                    own.Add(*lent.GetItems(i));
                own.AppendShifted(after, 0);
            }
            FLent.EndIndex = std::min(FLent.EndIndex, count);
            if (FLent.Active && count <= FLent.FirstIndex)
                FLent.Active = false;
            ReturnOldTokens(lent, -FLent.Shift);
            if (capture)
                capture->SetTokens(&capture->OwnTokens(), count, false);
        } else {
            FLent = {};
            FTokens.TruncateAt(r, &FOldTokens);
            FHasOldTokens = true;
            if (capture)
                capture->SetTokens(&FOldTokens, GetTokenCount(), true);
        }
        const int count = GetTokenCount();
        // Tokens that the block pass changed after tokenizing cannot be compared with a new
        // reading: such an analysis is not taken over.
        if (capture && std::any_of(FBlockPassRetags.begin(), FBlockPassRetags.end(), [count](int i) { return i >= count; }))
            capture.reset();
        FLastPos = 0;
        CutBlocksAt(count, capture.get());
        RestoreState();
        if (capture) {
            capture->SetWordAtCut(FRuleState);
            capture->FinishCapture(FResyncTarget);
            FResync = std::move(capture);
        } else if (FResync && !FResync->Recut(count, GetSubLexerRangeCount())) {
            FResync.reset();
        }
    }
    if (FResync && Edit)
        FResync->NoteEdit(Edit->Pos, Edit->Count);
    RestartTimer();
}

bool TClientSyntAnalyzer::StepToken(const QString &Text, int &Pos)
{
    if (FResync && FResync->Copying()) {
        const bool done = FResync->CopyTokens(FResyncTarget);
        Pos = NextPos();
        return done;
    }
    const int before = GetTokenCount();
    if (NextToken(Text, Pos)) {
        // Read to the end without meeting the old analysis: nothing left to take over.
        if (FResync && !FResync->TokensTaken())
            FResync.reset();
        return true;
    }
    if (GetTokenCount() > before) {
        ++FRestartWork.TokensRead;
        if (FResync && !FResync->TokensTaken() && FResync->TryTokens(FResyncTarget))
            FRestartWork.TokensTakenOver = true;
    }
    return false;
}

void TClientSyntAnalyzer::ReturnOldTokens(TTokenList &Run, int Shift)
{
    if (Run.GetCount() == 0)
        return;
    // The run fills a gap: the old tokens after it step aside and follow it again.
    TTokenList after;
    FOldTokens.TruncateAt(Run.GetItems(0)->StartPos + Shift, &after);
    FOldTokens.AppendShifted(Run, Shift);
    FOldTokens.AppendShifted(after, 0);
}

void TClientSyntAnalyzer::StopFinishThread()
{
    ++FGeneration;
    if (FSnapshotJob)
        FSnapshotJob->Stop();
    DropSnapshotTaker();
    if (FFinishThread) {
        // The worker reads only its snapshot, so nothing here waits for it to notice the stop;
        // one that is done already holds complete collections, which take a while to free. Its
        // notice, should it still come, names an old generation and is ignored.
        FFinishThread->Terminate();
        TDisposalThread::Shared().Dispose(std::move(FFinishThread));
    }
}

void TClientSyntAnalyzer::DropSnapshotTaker()
{
    if (!FSnapshotTaker)
        return;
    // A partial snapshot is of no use, its storage is. The ranges it visited forget their slots,
    // so what became of them since the last snapshot is no longer known.
    FSnapshotTaker->Abandon();
    FSnapshotChanges.Invalidate();
    FSpare.Blocks = std::move(FSnapshotTaker->TakeSnapshot().Blocks);
    FSnapshotTaker.reset();
}

bool TClientSyntAnalyzer::PatchLastSnapshot()
{
    // Only a snapshot nobody else reads (the worker that read it is gone) changes in place.
    if (!FLastSnapshot || FLastSnapshot.use_count() != 1)
        return false;
    // The count is read plainly: this orders the worker's last reads before the writes here.
    std::atomic_thread_fence(std::memory_order_acquire);
    int read = 0;
    if (!PatchFinishSnapshot(FinishSource(), *FLastSnapshot, FSnapshotChanges, read))
        return false;
    FLastSnapshot->Window.From = FLastSnapshot->Version;
    FLastSnapshot->Version = ++FSnapshotVersions;
    FRestartWork.SnapshotRangesRead = read;
    FRestartWork.SnapshotRangesCopied = 0;
    FRestartWork.SnapshotPatched = true;
    FSnapshotChanges.Start(GetRangeCount());
    return true;
}

void TClientSyntAnalyzer::StartFinishThread()
{
    StopFinishThread();
    const bool patched = PatchLastSnapshot();
    if (!CanUseTimers()) {
        if (!patched) {
            TFinishSnapshotTaker taker(FinishSource(), FLastSnapshot, true, std::move(FSpare.Blocks));
            taker.Step(QElapsedTimer());
            KeepSnapshot(taker);
        }
        const std::atomic<bool> never{false};
        TakeOverResults(BuildFinishUpdate(*FLastSnapshot, FCollections->Layouts, never, &FSpare));
        return;
    }
    if (patched) {
        StartWorker();
        return;
    }
    // The snapshot is taken in slices from the next turn of the event loop on; a restart or Clear
    // before it is complete drops it.
    FSnapshotTaker = std::make_unique<TFinishSnapshotTaker>(FinishSource(), FLastSnapshot, true, std::move(FSpare.Blocks));
    FSnapshotJob->Start();
}

void TClientSyntAnalyzer::KeepSnapshot(TFinishSnapshotTaker &Taker)
{
    FRestartWork.SnapshotRangesCopied = Taker.Reused();
    FRestartWork.SnapshotRangesRead = Taker.Read();
    FSpare.TakeFrom(std::exchange(FLastSnapshot, std::make_shared<TFinishSnapshot>(Taker.TakeSnapshot())));
    FLastSnapshot->Version = ++FSnapshotVersions;
    FSnapshotChanges.Start(GetRangeCount());
}

void TClientSyntAnalyzer::StartWorker()
{
    // The worker posts its end to this thread with the generation it was started for; a restart
    // before that makes the notice stale.
    const unsigned generation = FGeneration;
    TFinishBuffers spare;
    for (int k = 0; k < TFinishLayouts::KindCount; ++k)
        spare.Items[k] = std::move(FSpare.Items[k]);
    FFinishThread = std::make_unique<TSyntFinishThread>(
        FLastSnapshot, generation, [mailbox = FFinishMailbox, generation] { mailbox->Post(generation); }, FCollections->Layouts,
        std::move(spare));
}

bool TClientSyntAnalyzer::SnapshotStep()
{
    if (!FSnapshotTaker)
        return false;
    if (!Owner()) {
        // The lexer went, and its rules with it: the ranges point to nothing a snapshot may read.
        DropSnapshotTaker();
        return false;
    }
    try {
        QElapsedTimer slice;
        slice.start();
        if (!FSnapshotTaker->Step(slice))
            return true;
    } catch (...) {
        // A span handler of the lexer failed: this run gets no collections, as when tokenizing
        // fails; the next restart tries again.
        DropSnapshotTaker();
        ReportCaughtFailure(QStringLiteral("Building the folds and highlighted blocks stopped"));
        return false;
    }
    KeepSnapshot(*FSnapshotTaker);
    FSnapshotTaker.reset();
    StartWorker();
    return false;
}

void TClientSyntAnalyzer::FinishThreadDone(unsigned Generation)
{
    if (!FFinishThread || Generation != FGeneration || FFinishThread->Generation() != Generation)
        return;
    std::unique_ptr<TFinishUpdate> result = FFinishThread->TakeResult();
    FFinishThread.reset();
    if (result)
        TakeOverResults(std::move(result));
}

void TClientSyntAnalyzer::TakeOverResults(std::unique_ptr<TFinishUpdate> Update)
{
    auto dropped = std::make_unique<TDroppedResults>();
    {
        std::lock_guard guard(FLock);
        // Staples measure their place from the indent of their lines: kept ones that reach the
        // line of the first edit measure again.
        int staleFrom = INT_MAX;
        for (int i = 0; i < FChangeFixer.GetCount(); ++i)
            staleFrom = std::min(staleFrom, FChangeFixer.GetItems(i).Pos);
        if (staleFrom != INT_MAX) {
            const TSyntMemoStrings *lines = Lines();
            staleFrom = lines->GetLineStart(lines->PosToCaret(std::clamp(staleFrom, 0, lines->GetTextLength())).y());
        }
        FChangeFixer.Clear();
        FOldTokens.MoveAllTo(dropped->OldTokens);
        FHasOldTokens = false;
        ApplyFinishUpdate(*FCollections, *Update, staleFrom, dropped->Items);
        int replaced = 0;
        for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
            const TFinishPatch *patch = Update->Patches[k].get();
            replaced += patch ? int(patch->Replaced) : ItemCount(FCollections->Of(TFinishLayouts::TKind(k)));
        }
        FRestartWork.CollectionItemsReplaced = replaced;
        FRestartWork.ItemsFromLayouts = Update->ItemsFromLayouts;
        FSpare.TakeFrom(std::move(Update->Fresh->Layouts)); // the layouts replaced
        dropped->Update = std::move(Update);
    }
    TDisposalThread::Shared().Dispose(std::move(dropped));
    RefreshDynamicHighlight();
    if (!Client())
        return;
    // A view that fails to repaint must not take the event loop down, nor go unnoticed.
    try {
        Client()->Finished();
    } catch (...) {
        ReportCaughtFailure(QStringLiteral("A view failed to take the new analysis"));
    }
}

void TClientSyntAnalyzer::ReportCaughtFailure(const QString &What)
{
    QString message = What;
    try {
        throw;
    } catch (const Exception &e) {
        message += QStringLiteral(": ") + e.Message();
    } catch (const std::exception &e) {
        message += QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    ReportBlockError(Owner(), message);
}

void TClientSyntAnalyzer::Finished()
{
    FResync.reset(); // whatever was not taken over is not needed any more
    if (FIdleTimer)
        FIdleTimer->stop();
    TParserResults::Finished();
    CloseSubLexerRangesAtTextEnd(*this, Lines()->GetTextLength());
    const int last = GetTokenCount() - 1;
    if (last >= 0)
        FOpened.EraseByRule([](const TTagBlockCondition *Rule) { return Rule && Rule->EndOfTextClose(); },
                            [&](TTextRange *Range) {
                                Range->EndIdx = last;
                                FSnapshotChanges.MarkDirty(Range);
                            });
    StartFinishThread();
}

void TClientSyntAnalyzer::CompleteAnalysis()
{
    if (IsFinished() || !Owner())
        return;
    int pos = NextPos();
    const QString &text = ReadText(pos);
    while (!StepToken(text, pos)) {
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
    // The rules read the tokens up to this one.
    const QString &text = ReadText(GetTokens(I - 1)->EndPos);
    SelectBlockRulesFor(main->BlockPassLexer(), this, text, I, lexer != main);
    if (lexer != main)
        SelectBlockRulesFor(lexer->BlockPassLexer(), this, text, I, false);
    ++FRestartWork.BlockSteps;
    if (FResync && FResync->TokensTaken() && FResync->TryBlocks(FResyncTarget, I)) {
        // The rest of the pass is taken over; the callers see LastAnalyzed beyond the tokens.
        FRestartWork.BlocksTakenOver = true;
        FBlockPassNext = GetTokenCount() + 1;
        FResync.reset();
    }
}

namespace {

// Makes room for Estimate items while that is cheap: a vector that doubles when full copies all
// it holds in one go, which for hundreds of thousands of items holds the GUI thread up longer
// than a slice may last. Late estimates are left alone: reserving then costs the same copy.
template <class List>
void ReserveEarly(List &Items, double Estimate)
{
    const auto wanted = std::size_t(Estimate * 1.25);
    if (wanted > Items.capacity() && Items.size() * 8 < wanted)
        Items.reserve(wanted);
}

} // namespace

void TClientSyntAnalyzer::ReserveForBlockPass()
{
    // The pass has handled the token counts below FBlockPassNext; what it found so far is taken
    // to be as dense in the rest of the text.
    const double growth = double(GetTokenCount()) / double(std::max(FBlockPassNext - 1, 1));
    ReserveEarly(FRanges, double(FRanges.size()) * growth);
    ReserveEarly(FLineBreaks, double(FLineBreaks.size()) * growth);
    ReserveEarly(FLineBreaksFound, double(FLineBreaksFound.size()) * growth);
}

void TClientSyntAnalyzer::RunDeferredBlockPass()
{
    if (!Owner())
        return;
    for (int i = std::max(FLastAnalyzed + 1, 1); i <= GetTokenCount() && FLastAnalyzed <= i; ++i)
        RunBlockPassFor(i);
}

void TClientSyntAnalyzer::CutBlocksAt(int TokenCount)
{
    CutBlocksAt(TokenCount, nullptr);
}

void TClientSyntAnalyzer::CutBlocksAt(int TokenCount, TSyntResync *Keep)
{
    const auto cut = [TokenCount](const TTextRange *r) { return r->StartCondIdx >= TokenCount || r->StartIdx >= TokenCount; };
    // A range that the end of the text closed (it has no end condition) ends at the last token,
    // which any edit may move: it opens again and the end of the analysis closes it anew.
    const auto endCut = [TokenCount](const TTextRange *r) {
        return r->EndCondIdx >= TokenCount || r->EndIdx >= TokenCount || (r->IsClosed() && r->EndCondIdx < 0);
    };
    // Every range that goes or opens again leaves the open list here, in one pass: thousands of
    // ranges may stay open (HTML), and looking each one up there would cost that many times more.
    FOpened.EraseMadeFrom(TokenCount, [&](const TTextRange *r) { return cut(r) || (r->IsClosed() && endCut(r)); });
    FSnapshotChanges.Cut(Keep != nullptr);
    // One pass in key order: the ranges that go leave the list (to Keep, in key order), the
    // others close up behind them.
    TTextRangePool::TOwnedList kept(&FRangePool);
    // A range keyed behind the last token kept was made by a step at or after its key token, which
    // the restart removed: it goes, and for a tail (hundreds of thousands of them) it is handed
    // over unread. (Without a tail the ranges are read: a lexer's close handler may have moved a
    // range's start before its key.)
    std::size_t behind = FRanges.size();
    if (Keep) {
        const int lastKept = TokenCount > 0 ? GetTokens(TokenCount - 1)->StartPos : INT_MIN;
        behind = std::size_t(std::upper_bound(FRanges.begin(), FRanges.end(), lastKept,
                                              [](int key, const TTextRange *r) { return key < r->GetKey(); })
                             - FRanges.begin());
        kept.reserve(FRanges.size() - behind + 256);
    }
    std::vector<TTextRange *> reopened;
    std::size_t left = 0;
    for (std::size_t i = 0; i < behind; ++i) {
        PrefetchAhead(FRanges, i);
        TTextRange *range = FRanges[i];
        if (cut(range)) {
            FSnapshotChanges.Touch(int(left)); // the ones after it move up
            FSnapshotChanges.Removed(range);
            if (Keep)
                kept.push_back(range);
            else
                FRangePool.Release(range);
            continue;
        }
        FRanges[left++] = range;
        if (endCut(range))
            reopened.push_back(range);
    }
    const std::size_t keptBefore = kept.size(); // of the ranges keyed before the last token kept
    FSnapshotChanges.Touch(int(left));
    for (std::size_t i = behind; i < FRanges.size(); ++i) {
        Q_ASSERT(cut(FRanges[i]));
        kept.push_back(FRanges[i]);
    }
    FRanges.resize(left);
    // Last first, as the ones that follow in the list were opened again first until now: among
    // equal places in the open list that keeps the order.
    for (auto it = reopened.rbegin(); it != reopened.rend(); ++it) {
        TTextRange *range = *it;
        if (Keep)
            Keep->NoteReopenedRange(range, range->EndIdx, range->EndCondIdx);
        if (!range->IsClosed())
            RemoveOpened(range); // still listed: only closed ones left above
        range->EndIdx = -1;
        range->EndCondIdx = -1;
        FSnapshotChanges.MarkDirty(range);
        // Among open ranges with one key the one made first is the outer one, as when the
        // ranges were opened one after the other.
        const auto madeBefore = [](const TTextRange *a, const TTextRange *b) {
            if (a->GetKey() != b->GetKey())
                return a->GetKey() < b->GetKey();
            return a->StartCondIdx != b->StartCondIdx ? a->StartCondIdx < b->StartCondIdx : a->Index < b->Index;
        };
        FOpened.Insert(std::upper_bound(FOpened.begin(), FOpened.end(), range, madeBefore), range);
    }
    if (Keep)
        Keep->KeepRanges(std::move(kept), keptBefore);
    const auto breakCut = [&](std::size_t i) { return FLineBreaks[i].TokenIndex >= TokenCount || FLineBreaksFound[i] >= TokenCount; };
    if (Keep)
        for (std::size_t i = 0; i < FLineBreaks.size(); ++i)
            if (breakCut(i))
                Keep->KeepLineBreak(FLineBreaks[i], FLineBreaksFound[i]);
    for (int i = GetLineBreakCount() - 1; i >= 0; --i)
        if (breakCut(std::size_t(i))) {
            FLineBreaks.erase(FLineBreaks.begin() + i);
            FLineBreaksFound.erase(FLineBreaksFound.begin() + i);
        }
    std::vector<TRetagRecord> laterRetags;
    std::size_t retagsLeft = 0;
    for (const TRetagRecord &r : FRetags) {
        if (r.FoundIdx < TokenCount)
            FRetags[retagsLeft++] = r;
        else if (Keep)
            laterRetags.push_back(r);
    }
    FRetags.resize(retagsLeft);
    if (Keep)
        Keep->KeepRetags(std::move(laterRetags));
    std::erase_if(FBlockPassRetags, [TokenCount](int i) { return i >= TokenCount; });
    // A deferred lexer may not have run the pass as far as the tokens reach: it must resume right
    // after the last count it handled, not at the cut (nor one count later).
    FBlockPassDone = std::min(FBlockPassDone, TokenCount);
    FLastAnalyzed = FBlockPassDone;
}

void TClientSyntAnalyzer::RemoveOpened(const TTextRange *Range)
{
    FOpened.Remove(Range);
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
        return FOpened.HasRule(Block);
    }
    if (FOpened.empty())
        return Block == nullptr;
    // The innermost open range that counts as a parent; ranges of IgnoreAsParent rules are
    // stepped over.
    std::size_t count = FOpened.ParentCount();
    // A rule that closes its own ranges looks past its innermost one: that range ends here.
    if (Rule->ClosesOwnRanges() && FOpened.back()->Rule == Rule && count > 0 && FOpened.Parent(count - 1) == FOpened.back())
        --count;
    FOpened.Looked(1);
    return count > 0 && FOpened.Parent(count - 1)->Rule == Block;
}

void TClientSyntAnalyzer::AddRange(const TTextRange &Range)
{
    TTextRange *range = FRangePool.New(Range);
    range->Index = GetRangeCount();
    range->Parent = FOpened.empty() ? nullptr : FOpened.back();
    const auto at = FRanges.insert(UpperByKey(FRanges, range->GetKey()), range);
    FSnapshotChanges.Touch(int(at - FRanges.begin()));
    if (!range->IsClosed())
        FOpened.Insert(UpperByKey(FOpened.List(), range->GetKey()), range);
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
        FOpened.Looked(1);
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
        FSnapshotChanges.MarkDirty(range);
        FOpened.EraseAt(std::size_t(i));
        return true;
    }
    return false;
}

void TClientSyntAnalyzer::AddLineBreak(const TLineBreak &LineBreak, int FoundIdx)
{
    FLineBreaks.push_back(LineBreak);
    FLineBreaksFound.push_back(FoundIdx < 0 ? GetTokenCount() - 1 : FoundIdx);
}

void TClientSyntAnalyzer::AddRetag(int Index, int FoundIdx)
{
    FRetags.push_back({Index, FoundIdx});
}

int TClientSyntAnalyzer::FirstRetagCutAt(int Kept) const
{
    int first = Kept;
    for (const TRetagRecord &r : FRetags)
        if (r.FoundIdx >= Kept)
            first = std::min(first, r.Index);
    return first;
}

// ---- Results --------------------------------------------------------------------------------------

TTextRange *TClientSyntAnalyzer::GetRanges(int Index) const
{
    if (!InRange(Index, GetRangeCount()))
        RaiseIndexError(Index);
    return FRanges[std::size_t(Index)];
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
                                     [](const TTextRange *range, int key) { return range->GetKey() < key; });
    return it != FRanges.end() && (*it)->GetKey() == Pos ? *it : nullptr;
}

// ---- Errors ---------------------------------------------------------------------------------------

void TClientSyntAnalyzer::ReportBlockError(TSyntAnalyzer *Lexer, const QString &Message)
{
    if (!FReportedLexers.insert(Lexer).second)
        return;
    if (FBlockErrorSink)
        FBlockErrorSink(Lexer, Message);
    else
        TParserResults::ReportBlockError(Lexer, Message);
}

void TClientSyntAnalyzer::DeliverRuleError(TSyntAnalyzer *Lexer, const QString &Message)
{
    if (FBlockErrorSink)
        FBlockErrorSink(Lexer, Message);
    else
        TParserResults::DeliverRuleError(Lexer, Message);
}
