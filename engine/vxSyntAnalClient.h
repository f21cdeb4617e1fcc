#pragma once
// TClientSyntAnalyzer: the analysis of one document by one lexer. On top of the tokens of
// TParserResults it keeps what the block rules find:
//
//   block ranges  - every range, ordered by sort key (the start of the token that began it); a
//                   range added with the key of an earlier one goes after it;
//   open ranges   - the ranges still waiting for their end, in the same order, innermost last;
//   line breaks   - the separators of line-break rules, in the order found.
//
// The block pass (the lexer's SelectBlockRules) calls AddRange, CloseRange, AddLineBreak and the
// parent test through IsEnabled. When the lexer defers block analysis, tokenizing runs only the
// quick tag pass and RunDeferredBlockPass later catches up with every token from LastAnalyzed on.
//
// Analysis runs in the GUI thread's idle time: 100 ms after the last restart the idle timer starts
// a time-sliced job that tokenizes (and, for a deferred lexer, runs the block pass) about 10 ms
// at a time and then lets the event loop run; an edit (TextChanged) stops the job and cuts the
// results back to the changed position. AnalyzeToPos tokenizes synchronously where a caller needs
// tokens now. Until the next complete analysis the change fixer remembers the edits and the first
// restart keeps the tokens it removed (old tokens), so callers can map stale positions. A restart
// that cuts a complete analysis keeps what it cut, and once the new reading beyond the edit falls
// back in step with the old one, the rest is taken over instead of worked out again
// (vxSyntAnalResync.h).
//
// Errors inside the block pass (a grammar that recurses at one token, a handler that throws), and
// failures that stop the idle analysis, the snapshot for the collections or a view's Finished, are
// reported to the error sink once per analysis run and lexer; the run ends with Clear.
//
// Threads: only the GUI thread reads or changes the analysis. The worker that builds the range
// collections reads a snapshot of its own and posts its end back to the GUI thread; what a
// take-over or Clear drops is freed by the disposal thread all analyzers share.

#include "vxSyntAnalFinish.h"
#include "vxSyntAnalOpenRanges.h"
#include "vxSyntAnalRangePool.h"
#include "vxSyntAnalRangeNames.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalResync.h"
#include "vxSyntAnalSnapshotChanges.h"
#include "vxSyntAnalViews.h"

#include "TColor.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QObject;
class QTimer;
class TStyleEntries;
class TTagBlockCondition;
class TTimeSlicedJob;

class TClientSyntAnalyzer : public TParserResults {
public:
    // Receives one report per lexer and analysis run for its block rules, and one per rule and
    // failure text for rules whose expression failed; the default sink logs the message.
    using TBlockErrorSink = std::function<void(TSyntAnalyzer *Lexer, const QString &Message)>;

    TClientSyntAnalyzer(TSyntAnalyzer *Lexer, IvxSyntClient *Client, TSrcProc SrcProc);
    ~TClientSyntAnalyzer() override;

    // ---- Analysis -----------------------------------------------------------------------------------
    // Drops tokens, sub-lexer ranges, states, block ranges, open ranges and line breaks;
    // LastAnalyzed becomes 0 and a new analysis run begins.
    void Clear() override;
    // Marks the analysis complete: sub-lexer ranges with ToTextEnd end at the text end, and open
    // ranges whose rule has EndOfTextClose close at the last token. Then the range collections
    // are built: the event loop copies what they need in time slices and a worker thread builds
    // them, whose end it posts back to the event loop, which hands the result over (the previous
    // collections are freed by the shared disposal thread); where there is no event loop, at
    // once. Once they are in place the client hears Finished.
    void Finished() override;
    // Stops a running collection build (the snapshot being taken, or the worker); its result will
    // never be taken over.
    void StopFinishThread();
    // True from the end of the analysis until its collections are taken over.
    bool FinishThreadRunning() const { return FFinishThread != nullptr || FSnapshotTaker != nullptr; }
    // Tokenizes the whole text from where it stopped; a deferred lexer then runs the block pass
    // for every token not yet seen by it. Finishes the analysis.
    void CompleteAnalysis();

    // The text changed: Count characters inserted (> 0) or deleted (< 0) at 0-based Pos; Pos -1
    // means the whole text was replaced. Restarts the analysis and records the edit. Line and
    // LineChange (where and how many lines changed) are not needed here.
    void TextChanged(int Pos, int Count, int Line, int LineChange);
    // Cuts the results back to where an edit at 0-based APos can first change them: the token
    // before APos (0 for a text not longer than the lexer's FullRefreshSize, the line start with
    // RestartFromLineStart), earlier still when a sub-lexer range starts after that point or its
    // end match reaches past it (such a range opens again). Later tokens go; the first restart
    // since the last complete analysis keeps them as old tokens. Restarts the idle timer.
    void RestartFrom(int APos);
    // Tokenizes synchronously until tokens cover one character beyond 0-based APos. At the text
    // end the analysis finishes, or, for a deferred lexer, the idle job runs the block pass.
    void AnalyzeToPos(int APos);
    // For painting: with pending edits, no further than where the old tokens can take over. With
    // an event loop, a view far ahead of the tokens (a view jumped into the middle of a large
    // text must not wait for everything before it) gets one slice budget per turn of the event
    // loop for all such calls: what they cannot reach the idle job reads next, without the idle
    // delay and before the rest of the text, and the client hears ViewReached once tokens cover it.
    void AnalyzeToPosEx(int APos);
    // Where the idle job is to catch up with a view, -1 when no view waits.
    int PendingViewPos() const { return FViewPos; }
    // The work since the last restart: tokens the tokenizer read, steps of the block pass, and
    // whether the rest of the previous analysis was taken over (see vxSyntAnalResync.h).
    struct TRestartWork {
        int TokensRead = 0;
        int BlockSteps = 0;
        bool TokensTakenOver = false;
        bool BlocksTakenOver = false;
        // Tokens the take-over tests looked at after the steps (walks back over the tokens that
        // later steps could read).
        int TakeOverReads = 0;
        // Of the block ranges the collections' snapshot looked at: how many it read afresh (their
        // tokens), and how many it copied from the previous snapshot (the rest yield nothing).
        int SnapshotRangesRead = 0;
        int SnapshotRangesCopied = 0;
        // The snapshot was patched where the edits were instead of taken anew (none copied then).
        bool SnapshotPatched = false;
        // ... and the items of the folds and staples outside what the patch changed came from the
        // layouts of the collections in place, not from the snapshot.
        bool ItemsFromLayouts = false;
        // Items of the folds, staples and separators made or dropped when the collections were
        // put in place (the others are shifted or stay). Styled and dynamic ranges are always
        // made anew.
        int CollectionItemsReplaced = 0;
    };
    const TRestartWork &RestartWork() const { return FRestartWork; }
    // The whole text; with ResetContent everything is analysed again, block pass included.
    void Analyze(bool ResetContent);
    // Starts the idle job unless it runs already or analysis is suspended or finished.
    void IdleAnalyze();
    // Unless finished: the idle timer fires a full 100 ms from now.
    void RestartTimer();
    bool Suspended() const { return FSuspended; }
    // Pauses or resumes idle analysis; resuming starts it at once.
    void SetSuspended(bool Value);
    // True while the idle job is between slices of its work.
    bool Busy() const { return FBusy; }
    // How long one slice of the idle job (and of taking the collections' snapshot) may run before
    // the event loop gets a turn (4 ms by default, so that a paint's catch-up and the slice after
    // it fit in one frame); 0 makes every step a slice of its own, as a loaded machine may: edits
    // then land between any two steps.
    void SetIdleSliceBudget(int Milliseconds);
    // True while the idle timer waits to start the job.
    bool IdleTimerActive() const;

    // Edits since the last complete analysis, and the tokens the first restart since then removed
    // (positions of the text of that analysis).
    const TChangeFixer &ChangeFixer() const { return FChangeFixer; }
    const TTokenList &OldTokens() const { return FOldTokens; }
    // The index of the token containing 0-based APos after analysing up to there, else -1.
    int TokenAtPos(int APos);
    int TokenIndexAtOrBefore(int APos) const { return FTokens.IndexAtOrBefore(APos); }
    int TokenIndexAtOrAfter(int APos) const { return FTokens.IndexAtOrAfter(APos); }
    // The deferred block pass for the token counts LastAnalyzed+1 .. the token count: each count
    // goes to the main lexer (only its AlwaysEnabled rules when the newest token came from a
    // sub-lexer) and then to that sub-lexer.
    void RunDeferredBlockPass();
    // Drops what the block pass found from token index TokenCount on: ranges that began there go,
    // ranges that ended there open again, line breaks there go. "There" also counts what the pass
    // found for a newest token from TokenCount on, so that running the pass again for those
    // tokens neither closes another range nor adds a line break twice. LastAnalyzed goes back to
    // TokenCount when it was beyond.
    void CutBlocksAt(int TokenCount);
    // The earliest token that a rule matched at token Kept or later retagged; Kept when none.
    int FirstRetagCutAt(int Kept) const;

    // The mark of the block pass: one more than the token count it handled last.
    int LastAnalyzed() const { return FLastAnalyzed; }
    void SetLastAnalyzed(int Value) { FLastAnalyzed = FBlockPassDone = Value; }

    // The hooks of the block pass: ranges, separators and retags are kept here.
    bool KeepsBlocks() const override { return true; }
    void BlockPassAt(int TokenCount) override
    {
        FLastAnalyzed = TokenCount + 1;
        FBlockPassDone = TokenCount;
    }
    TClientSyntAnalyzer *BlockCheckClient() override { return this; }

    // ---- Block bookkeeping -------------------------------------------------------------------------
    // The state test and the parent test: the parent test passes when ParentMatches(Rule,
    // Rule's parent block, Rule's StrictParent) differs from Rule's NotParent.
    bool IsEnabled(TRuleCollectionItem *Rule, bool OnlyAlways) override;
    // Strict: the innermost open range (skipping one of Rule's own when Rule closes itself, and
    // every range whose rule is IgnoreAsParent) has Block as its rule; with no open range, Block
    // is null. Not strict: Block is null or any open range has it.
    bool ParentMatches(const TRuleCollectionItem *Rule, const TRuleCollectionItem *Block, bool Strict) const;
    // Keeps a copy of the range: sets Index and Parent (the innermost open range), inserts it by
    // sort key and, when it has no end, opens it.
    void AddRange(const TTextRange &Range) override;
    // Closes the innermost open range that Rule ends; RefPos is the reference token of Rule's
    // match. A range-start rule ends only open ranges of its own, and only when it closes itself
    // (SelfClose); an end rule ends ranges whose rule names it as BlockEnd, or that it names.
    // With SameIdent the identifying tokens must read the same, ignoring case; ranges that do
    // not fit are passed over and stay open. The range ends at token RefPos-BlockOffset (one
    // earlier when a rule closes its own range), then the lexer's OnCloseTextRange may move both
    // bounds. EndCondIdx becomes the newest token (TokenCount-1). False when nothing was closed,
    // also when an index worked out from Rule's offsets lies outside 0 .. TokenCount-1
    // (TokenCount -1: the client's token count).
    bool CloseRange(TTagBlockCondition *Rule, int RefPos, int TokenCount = -1) override;
    // FoundIdx is the newest token when the rule matched (-1: the last token).
    void AddLineBreak(const TLineBreak &LineBreak, int FoundIdx = -1) override;
    // A tag-detect rule matched at the newest token FoundIdx retagged the earlier token Index. A
    // restart that removes token FoundIdx removes token Index too, so that it is read again.
    void AddRetag(int Index, int FoundIdx) override;
    void BlockPassRetagged(int FoundIdx) override { FBlockPassRetags.push_back(FoundIdx); }

    // ---- Results -----------------------------------------------------------------------------------
    int GetRangeCount() const { return int(FRanges.size()); }
    TTextRange *GetRanges(int Index) const;
    // All of them, in key order: for passes over hundreds of thousands.
    const std::vector<TTextRange *> &RangeList() const { return FRanges; }
    int GetOpenedCount() const { return int(FOpened.size()); }
    TTextRange *GetOpenedRanges(int Index) const;
    // The work the list of open ranges has cost so far (TOpenRanges::Work).
    std::int64_t OpenedRangesWork() const { return FOpened.Work(); }
    int GetLineBreakCount() const { return int(FLineBreaks.size()); }
    const TLineBreak &GetLineBreaks(int Index) const;
    // A range whose sort key equals Pos, else null.
    TTextRange *RangeByStartToken(int Pos) const;

    // What a snapshot for the collections reads of this analysis (see vxSyntAnalFinish.h).
    TFinishSource FinishSource() { return {this, &FRanges, &FLineBreaks, GetOpenedCount(), this}; }

    // ---- Range collections of the last complete analysis (see vxSyntAnalFinish.h) ---------------
    const TRangeCollection &StyledRanges() const { return FCollections->Styled; }
    const TRangeCollection &DynamicRanges() const { return FCollections->Dynamic; }
    const TRangeCollection &CollapsibleRanges() const { return FCollections->Collapsible; }
    const TRangeCollection &Staples() const { return FCollections->Staples; }
    const TRangeCollection &LineBreakRanges() const { return FCollections->LineBreaks; }

    // ---- Names of ranges (see vxSyntAnalRangeNames.h) ----------------------------------------------
    QString FormatRangeName(const QString &Format, const TTextRange *Range) const
    {
        return rangenames::FormatRangeName(*this, Format, Range);
    }
    QString GetRangeName(const TTextRange *Range) const { return rangenames::GetRangeName(*this, Range); }
    QString GetRangeGroup(const TTextRange *Range) const { return rangenames::GetRangeGroup(*this, Range); }
    QString GetCollapsedText(const TTextRange *Range) const { return rangenames::GetCollapsedText(*this, Range); }
    QString GetAutoCloseText(const TTextRange *Range, const QString &Indent) const
    {
        return rangenames::GetAutoCloseText(*this, Range, Indent);
    }

    // ---- Queries for the editor --------------------------------------------------------------------
    // What painting, folding and the caret ask. They read the tokens and the collections of the
    // last complete analysis as they stand, map the current positions they are given into the text
    // of that analysis through the change fixer and map what they return back, so that between an
    // edit and the next complete analysis the previous results show, shifted by the edits. They
    // never analyse further and never wait. Positions are 0-based offsets of the current text,
    // lines are 0-based.

    // The token at or after APos: in the blanks before it, its start (no entry); on it, an entry
    // for its rule's style (priority 0) and its end. Past the current tokens the old tokens answer,
    // shifted through the edits. -1 when no token lies at or after APos. Consecutive calls that
    // each start where the previous token ended need no search.
    int GetTokenStyle(int APos, TStyleEntries &Entries);
    // Entries for the styled ranges at APos that mark characters, not whole lines: plain ones with
    // priority 0 and, with WithDynamic, those of dynamic highlighting that the caret switched on
    // (or, for ranges shown while the caret is outside, off) with priority 1. Returns where the
    // set of styled ranges next changes, -1 when no styled range lies at or after APos.
    int GetRangeStyles(int APos, TStyleEntries &Entries, bool WithDynamic) const;
    // The whole-line marks that meet Line, later ones overriding earlier ones; the outputs keep
    // the caller's values when none applies (and for a colour of clNone).
    void GetLineHighlight(int Line, bool &Invert, TColor &BgColor, TColor &FontColor, bool WithDynamic) const;
    // The block ranges whose dynamic highlighting is on with the caret at APos (of ranges whose
    // rule selects the innermost range only, the innermost one). True when that set changed;
    // the editor repaints then. APos and Flag are remembered for RefreshDynamicHighlight.
    bool UpdateDynamicHighlight(int APos, bool Flag);
    // UpdateDynamicHighlight with the remembered arguments (when new collections arrive).
    bool RefreshDynamicHighlight();
    // 0: a fold starts on Line (and goes on); -1: a fold ends on Line; -2: Line lies inside a
    // fold; -3: none of these.
    int GetLineFoldState(int Line) const;
    // The block range of the fold that starts on Line, else null. A fold whose start a handler
    // moved away from its range's start token is not found.
    TTextRange *CollapsibleRangeAtLine(int Line) const;
    // The block range of the innermost fold containing APos, else null.
    TTextRange *CollapsibleRangeAtPos(int APos) const;
    // The separator drawn at the top of Line: a top separator on Line, else a bottom separator on
    // the line above; null when none or Line is not a line of the text.
    TLineBreakRange *LineBreakAtLine(int Line) const;
    // Appends the staples that meet Line.
    void GetLineStaples(int Line, QList<TBlockStaple *> &List) const;
    // The lines of the staple's start and end in the current text.
    void GetStapleLines(const TBlockStaple *Staple, int &StartLine, int &EndLine) const;
    // Forgets the painter's horizontal positions of all staples (zoom, font or printer changed).
    void ResetStaplePositions();
    // X: the start of the range's start token; Y: the end of its end token (X for an open range).
    // -1 for X when the start token is gone.
    QPoint GetRangeBound(const TTextRange *Range) const;
    // The same for the token span that folds, after the lexer's OnGetCollapseRange moved it.
    QPoint GetCollapseBound(TTextRange *Range);

    // ---- Errors and the lock -----------------------------------------------------------------------
    void SetBlockErrorSink(TBlockErrorSink Sink) { FBlockErrorSink = std::move(Sink); }
    // Passes Message to the sink unless Lexer already reported in this analysis run.
    void ReportBlockError(TSyntAnalyzer *Lexer, const QString &Message) override;
    void DeliverRuleError(TSyntAnalyzer *Lexer, const QString &Message) override;
    // Only the GUI thread reads or changes the analysis (the worker that builds the collections
    // reads a snapshot of its own), so there is nothing to guard: the tokenizer and the block pass
    // change the data without this lock. It is kept for callers that bracket their reads with it.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

private:
    // Restarts at APos; Edit is the change that caused it, when known (the previous analysis may
    // then be taken over beyond it).
    void Restart(int APos, const TTextChangeInfo *Edit);
    // One tokenizer step, or moving the old tokens in once the tokenizer fell back in step
    // with the previous analysis; true when the tokens reach the text end.
    bool StepToken(const QString &Text, int &Pos);
    // AnalyzeToPos; InSlice: within what is left of this event-loop turn's slice, false when
    // that ran out before tokens covered APos.
    bool TokenizeTo(int APos, bool InSlice);
    // Whether the slice of the paint path's calls in this turn of the event loop is used up.
    bool ViewSliceSpent();
    // The idle job's tokens cover the position a view waits for: the client is told.
    void CheckViewReached();
    // CutBlocksAt, handing what it drops or opens again to Keep.
    void CutBlocksAt(int TokenCount, TSyntResync *Keep);
    // Old tokens moved into the tokens from index FirstIndex on, shifted by Shift; a restart that
    // cuts them gives them back (ReturnOldTokens), so painting finds them again.
    void LendOldTokens(int FirstIndex, int Shift) { FLent = {true, FirstIndex, INT_MAX, Shift}; }
    // Puts Run back among the old tokens, each token moved by Shift into the positions of the old
    // text; Run ends empty.
    void ReturnOldTokens(TTokenList &Run, int Shift);
    void ClearBlocks();
    // The block pass of the deferred lexer for token count I.
    void RunBlockPassFor(int I);
    // One piece of idle work; false when no more remains.
    bool IdleStep();
    // Gives the block lists room for what the rest of the idle block pass will likely add.
    void ReserveForBlockPass();
    void StopIdleJob();
    void StartFinishThread();
    // Abandons the snapshot being taken, keeping its storage for the next one.
    void DropSnapshotTaker();
    // Brings FLastSnapshot up to date where the edits since were; false when it must be taken anew.
    bool PatchLastSnapshot();
    // Makes the complete snapshot of Taker the last one, from which the changes are recorded.
    void KeepSnapshot(TFinishSnapshotTaker &Taker);
    // Starts the worker on FLastSnapshot, complete.
    void StartWorker();
    // One slice of taking the worker's snapshot; starts the worker once it is complete. False
    // when no more remains.
    bool SnapshotStep();
    // The worker's notice that it is done, posted to the GUI thread: takes over its collections
    // unless a restart since its start made them stale.
    void FinishThreadDone(unsigned Generation);
    // Inside a catch handler: reports What and the exception caught to the error sink.
    void ReportCaughtFailure(const QString &What);
    // The complete results are in place: pending edits are forgotten and the client is told.
    void TakeOverResults(std::unique_ptr<TFinishUpdate> Update);
    void RemoveOpened(const TTextRange *Range);

    std::mutex FLock;
    // Holds every block range, also those a restart's tail keeps (FResync, declared later, goes
    // first).
    TTextRangePool FRangePool;
    std::vector<TTextRange *> FRanges; // by sort key
    TOpenRanges FOpened;                              // by sort key, innermost last
    std::vector<TLineBreak> FLineBreaks;
    std::vector<int> FLineBreaksFound; // the newest token when each line break was found
    std::vector<TRetagRecord> FRetags;
    // Newest tokens of block-pass steps that changed a token the quick tag pass had set: the
    // tokens behind them are not what tokenizing alone gives, so they are never taken over.
    std::vector<int> FBlockPassRetags;
    int FLastAnalyzed = 0;
    // The token counts 1 .. FBlockPassDone went through the block pass. LastAnalyzed is one more
    // after a pass call, so it cannot tell where a pass cut short by a restart must resume.
    int FBlockPassDone = 0;
    TBlockErrorSink FBlockErrorSink;
    std::set<const TSyntAnalyzer *> FReportedLexers;

    std::unique_ptr<TSyntResync> FResync; // what the last restart cut from a complete analysis
    TRestartWork FRestartWork;
    struct {
        bool Active = false;
        int FirstIndex = 0; // the lent tokens are those from FirstIndex up to EndIndex
        int EndIndex = 0;
        int Shift = 0;
    } FLent; // old tokens lent to the tokens

    TChangeFixer FChangeFixer;
    TTokenList FOldTokens;
    bool FHasOldTokens = false; // a restart since the last complete analysis kept its tokens
    bool FSuspended = false;
    bool FInterrupt = false;
    bool FBusy = false;
    bool FTextEndReached = false; // tokenizing reached the end; a deferred block pass may remain
    int FIdlePos = 0;
    int FViewPos = -1; // a view waits for tokens up to here (AnalyzeToPosEx ran out of time)
    // The slice the paint path's calls share until the event loop turns again.
    bool FViewSliceOpen = false;
    bool FViewSliceSpent = false;
    std::uint32_t FViewSliceStart = 0;
    int FSliceBudgetMs; // of the idle job and of the paint path's calls
    int FBlockPassNext = 1; // the token count the idle job's block pass handles next
    std::shared_ptr<TFinishCollections> FCollections = std::make_shared<TFinishCollections>();
    std::unique_ptr<TFinishSnapshotTaker> FSnapshotTaker; // while the snapshot is taken in slices
    // The last complete snapshot: the block ranges' SnapshotSlot point into it.
    std::shared_ptr<TFinishSnapshot> FLastSnapshot;
    std::uint64_t FSnapshotVersions = 0; // versions given to snapshots so far (TFinishSnapshot::Version)
    // What the snapshot before it and the layouts before the current ones left for reuse.
    TFinishBuffers FSpare;
    // What became of the block ranges since FLastSnapshot was taken.
    TSnapshotChanges FSnapshotChanges{MayYieldFinishBlock};
    std::unique_ptr<TSyntFinishThread> FFinishThread;
    // Where the worker posts its end; the timer host hears of it.
    std::shared_ptr<TFinishMailbox> FFinishMailbox;
    unsigned FGeneration = 0; // counts restarts: a result built before the last one is stale
    // Parent of the idle timer and job: freed first, so no slice runs during destruction.
    std::unique_ptr<TFinishReceiver> FTimerHost;
    QTimer *FIdleTimer = nullptr;
    TTimeSlicedJob *FIdleJob = nullptr;
    TTimeSlicedJob *FSnapshotJob = nullptr;

    // The block range of a fold of the last complete analysis while it still starts where the
    // fold does (shifted through the edits since), else null.
    TTextRange *CurrentRangeOfFold(const TCollapsibleRange &Fold) const;
    // The span of Line in the text of the last complete analysis; false when Line is no line.
    bool OldLineSpan(int Line, int &Start, int &End) const;
    // Whether a styled range linked to a block range shows: its range is active and it is not
    // shown outside, or the other way round.
    bool DynamicStyleShows(const TStyledRange &Range) const;
    int FTokenCache = -1; // index of the token GetTokenStyle found last
    // The block ranges whose dynamic highlighting is on. Compared by address only, never followed:
    // a restart may free them while the collections that name them still show.
    std::vector<const TTextRange *> FActiveDynamic;
    int FDynamicPos = -1; // the last arguments of UpdateDynamicHighlight
    bool FDynamicFlag = false;

    // What a take-over reads and changes here, bound once (see TSyntResync).
    TResyncTarget FResyncTarget;
};
