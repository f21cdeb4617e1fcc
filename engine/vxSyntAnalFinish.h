#pragma once
// The worker that builds the range collections painting reads (vxSyntAnalCollections.h: styled,
// dynamic and collapsible ranges, staples and line-break ranges) once an analysis is complete.
//
// The worker never touches the analyzer, its lexer, rules or styles: the GUI thread copies what
// it needs into a TFinishSnapshot (spans as positions, rule flags as plain values, the results
// of the lexer's span handlers already applied). Rule, style and range pointers in the snapshot
// are carried into the records as values and never followed by the worker. Positions are those of
// the text when the snapshot was taken.
//
// A large document has hundreds of thousands of ranges, so the GUI thread takes the snapshot in
// time slices (TFinishSnapshotTaker), and what the previous analysis leaves behind is freed by a
// thread of its own (TDisposalThread) instead of holding up the user interface. After an edit,
// once no worker reads it any more, the last snapshot is patched where the edit was instead
// (vxSyntAnalSnapshotPatch.h).
//
// After an edit most items are those of the current collections, moved by the edit or not. The
// folds, staples and separators come in text order; for them the worker works out only the layer
// of each new item and which items at the front and back of the current collections stay, and
// the GUI thread patches the current collections (TFinishUpdate). The styled and dynamic ranges
// are built whole.

#include "vxLists.h"
#include "vxSyntAnalCollections.h"
#include "vxSysUtils.h"

#include <QObject>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QElapsedTimer;

class TClientSyntAnalyzer;
class TLineBreak;
class TParserResults;
class TSyntaxFormat;
class TTagBlockCondition;
class TTextRange;

// What a snapshot reads of an analysis, in the GUI thread; the client analyzer hands it out
// (TClientSyntAnalyzer::FinishSource). Everything is borrowed, and none of it may change while a
// snapshot is taken from it.
struct TFinishSource {
    const TParserResults *Results = nullptr;            // tokens, sub-lexer ranges, lexer and text
    const std::vector<TTextRange *> *Ranges = nullptr;  // the block ranges, by key
    const std::vector<TLineBreak> *LineBreaks = nullptr; // in the order found
    int OpenedCount = 0;                                // block ranges still open
    TClientSyntAnalyzer *Sender = nullptr;              // what the lexer's span handlers are given
};

// A span of text, or none. Spans of blocks kept under a pending shift (TFinishSnapshot::ShiftFrom)
// are stored relative to it and may be negative, so "none" is a value no position takes.
struct TFinishSpan {
    static constexpr int None = INT_MIN;
    int Start = 0;
    int End = None;
    bool Valid() const { return End != None; }
};

// What the worker needs of one block range.
struct TFinishBlock {
    TTextRange *Range = nullptr;        // carried, never followed
    TTagBlockCondition *Rule = nullptr; // carried, never followed
    TSyntaxFormat *Style = nullptr;     // carried, never followed
    int Index = 0;                      // in the block ranges
    int Key = 0;                        // the range's key when taken: a later shift of the key
                                        // moves the bound tokens alike
    TFinishSpan StartToken;             // span of the start token
    TFinishSpan EndToken;               // span of the end token; invalid while the range is open
    TFinishSpan Staple;                 // invalid: no staple
    TFinishSpan Fold;                   // invalid: does not fold
    // Small, so that a snapshot of hundreds of thousands of items costs less memory traffic.
    unsigned char DynHighlight = 0;     // TTagBlockCondition::TDynamicHighlight
    unsigned char HighlightPos = 0;     // TTagBlockCondition::THighlightPos
    bool Highlight = false;
    bool InvertColors = false;
    bool DynSelectMin = false;
};

struct TFinishSnapshot {
    struct TSubRange {
        TFinishSpan Span;
        TSyntaxFormat *Style = nullptr;
    };
    struct TBreak {
        TFinishSpan Token;
        TTagBlockCondition *Rule = nullptr;
    };
    std::vector<TSubRange> SubLexerRanges; // last opened first
    std::vector<TFinishBlock> Blocks;      // in list order
    std::vector<TBreak> LineBreaks;        // in list order
    bool Styled = false;                   // a block yields styled ranges
    int TextLength = 0;                    // of the text the snapshot was taken of
    int RangeCount = 0;                    // block ranges of the analysis
    // The blocks from ShiftFrom on are stored as they were before the edits a patch carried them
    // across (vxSyntAnalSnapshotPatch.h): their spans and keys ShiftDelta behind, their indexes
    // ShiftIndex. Block answers one as it is.
    std::size_t ShiftFrom = SIZE_MAX;
    int ShiftDelta = 0;
    int ShiftIndex = 0;
    TFinishBlock Block(std::size_t I) const;
    // The block range index of block I, as it is.
    int IndexOf(std::size_t I) const { return Blocks[I].Index + (I >= ShiftFrom ? ShiftIndex : 0); }

    // Which snapshot of an analysis this is (0: none told), and what its last patch changed: the
    // blocks before Lo give the items they gave in snapshot From, the blocks from Hi on those that
    // the same block ranges gave there, moved as far as the text and the block ranges moved
    // since. From 0: taken anew.
    std::uint64_t Version = 0;
    struct TWindow {
        std::uint64_t From = 0;
        std::size_t Lo = 0;
        std::size_t Hi = 0;
    } Window;

    // Copies what the collections need from Source in one go, in the GUI thread: the lexer's
    // staple and fold handlers run here.
    static TFinishSnapshot Take(const TFinishSource &Source);
};

// Moves a block's spans and key by Delta and its index by IndexShift.
void MoveFinishBlock(TFinishBlock &Block, int Delta, int IndexShift);
// Whether a range under Rule gives the collections an item in any state.
bool MayYieldFinishBlock(const TTagBlockCondition *Rule);
// What one block range (index I in the block ranges) gives the collections, read from its tokens
// (the lexer's span handlers run): false when it yields no staple, fold or styled span. Styles:
// it yields styled spans.
bool ReadFinishBlock(const TFinishSource &Source, TTextRange *Range, int I, TFinishBlock &Block, bool &Styles);
// The same copied from Previous, where Range's SnapshotSlot still holds its item there, moved as
// far as its key moved; false when it does not. Yields: it gives an item at all.
bool CopyFinishBlock(const TFinishSnapshot &Previous, TTextRange *Range, int I, TFinishBlock &Block, bool &Yields, bool &Styles);
// The sub-lexer ranges and line breaks of a snapshot, taken whole (they are few next to the
// blocks).
void TakeSubLexerRanges(const TFinishSource &Source, TFinishSnapshot &Snapshot);
void TakeLineBreaks(const TFinishSource &Source, TFinishSnapshot &Snapshot);

// Takes a snapshot of an analysis piece by piece in the GUI thread. Between two steps the analysis
// must not change: whoever changes it (a restart, Clear) abandons the taker first, partial
// snapshot and all.
//
// After an edit most block ranges are those of the previous analysis: unchanged before the edit,
// taken over behind it with their key and bound tokens moved alike. Reading their tokens again
// costs a cache miss each; so a range whose SnapshotSlot still points at its own item of the
// previous complete snapshot (Previous) has that item copied, moved as far as its key moved.
// With RecordSlots (the analyzer's own snapshots, which it keeps as the next Previous), each
// range's SnapshotSlot is set to its item of the new snapshot. Items are copied only without the
// lexer's staple and fold handlers: what those answer may depend on anything.
class TFinishSnapshotTaker {
public:
    // Spare: storage for the blocks (see TFinishBuffers).
    explicit TFinishSnapshotTaker(const TFinishSource &Source, std::shared_ptr<const TFinishSnapshot> Previous = {},
                                  bool RecordSlots = false, std::vector<TFinishBlock> Spare = {});
    // Stops for good before the snapshot is complete: the block ranges visited so far forget
    // their slots, which point into a snapshot that will never be complete.
    void Abandon();
    // Block ranges whose item was copied from the previous snapshot, and those whose tokens were
    // read (the others yield nothing, as their rules tell).
    int Reused() const { return FReused; }
    int Read() const { return FRead; }
    TFinishSnapshotTaker(const TFinishSnapshotTaker &) = delete;
    TFinishSnapshotTaker &operator=(const TFinishSnapshotTaker &) = delete;

    // Copies items until the snapshot is complete or the slice has used up its budget of BudgetMs
    // (a few items at least); an invalid slice timer means no budget: the whole rest in one go.
    // True once complete.
    bool Step(const QElapsedTimer &Slice, int BudgetMs = SliceBudgetMs);
    bool Complete() const { return FPhase == TPhase::Done; }
    // The items copied so far (sub-lexer ranges, block ranges and line breaks looked at).
    int ItemsTaken() const { return FItemsTaken; }
    // After Complete: the snapshot, moved out; the previous one is no longer held.
    TFinishSnapshot TakeSnapshot();

private:
    enum class TPhase { SubLexerRanges, Blocks, LineBreaks, Done };
    void TakeItem();

    // A copy of the previous item of Range (index I in the block ranges), or false.
    bool Reuse(TTextRange *Range, int I);

    TFinishSource FSource;
    std::shared_ptr<const TFinishSnapshot> FPrevious;
    bool FRecord;
    TFinishSnapshot FSnapshot;
    TPhase FPhase = TPhase::SubLexerRanges;
    int FNext = 0; // the next item of the phase
    int FItemsTaken = 0;
    int FBlocksVisited = 0;
    int FReused = 0;
    int FRead = 0;
};

// Storage of the large vectors of a snapshot and of the layouts, kept from one analysis for one
// after the next: writing hundreds of thousands of items into memory the system hands out afresh
// costs a page fault per 4 KiB, more than the writing itself. Only what nobody else holds any
// more is taken back.
struct TFinishBuffers {
    std::vector<TFinishBlock> Blocks;
    std::vector<TFinishItem> Items[TFinishLayouts::KindCount];

    void TakeFrom(std::shared_ptr<TFinishSnapshot> &&Snapshot);
    void TakeFrom(std::shared_ptr<TFinishLayouts> &&Layouts);
};

// Builds the five collections; stops early (answers null) once Stop is set.
std::unique_ptr<TFinishCollections> BuildFinishCollections(const TFinishSnapshot &Snapshot, const std::atomic<bool> &Stop);

// The changes that turn collection laid out as Old into the one laid out as New: per layer, the
// items kept at its front (some with another end), the old ones dropped after them, the new ones
// added there and the old ones at its back kept, moved by Delta.
struct TFinishPatch {
    std::vector<int> Keep, Drop, Tail; // per layer of the old collection and beyond
    std::vector<std::vector<std::unique_ptr<TRange>>> Added; // per layer, in text order
    struct TEnd {
        int Layer;
        int Index; // among the kept items of the layer
        int End;
    };
    std::vector<TEnd> Ends;
    int Delta = 0;      // text moved behind the change
    int IndexShift = 0; // block ranges more behind the change (folds name them by index)
    int LayerCount = 0; // layers afterwards
    std::size_t Replaced = 0; // items dropped and added
};

// What the worker hands over: each collection either built whole (in Fresh) or as the changes to
// the collection in place (the patch, and Fresh's collection stays empty).
struct TFinishUpdate {
    std::unique_ptr<TFinishCollections> Fresh;
    std::unique_ptr<TFinishPatch> Patches[TFinishLayouts::KindCount];
    // The items of the blocks a patch of the snapshot left alone came from the previous layouts.
    bool ItemsFromLayouts = false;
};

// Builds the collections of Snapshot; those laid out in text order as changes to the current ones
// where Previous (their layouts) is given. Null once Stop is set. The new layouts are stored in
// Spare's item vectors, when given.
std::unique_ptr<TFinishUpdate> BuildFinishUpdate(const TFinishSnapshot &Snapshot, std::shared_ptr<const TFinishLayouts> Previous,
                                                 const std::atomic<bool> &Stop, TFinishBuffers *Spare = nullptr);
// Makes Current the collections the update describes; what Current no longer holds goes to Dropped
// (to be freed elsewhere). StaleFrom: kept staples that reach this position forget their cached
// horizontal position (the lines there may have changed). A patch that does not fit Current has
// that collection built whole from its layout instead.
void ApplyFinishUpdate(TFinishCollections &Current, TFinishUpdate &Update, int StaleFrom,
                       std::vector<std::unique_ptr<TRange>> &Dropped);

// Frees objects in a thread of its own. What is handed over must be reachable by nobody else, and
// its destruction must touch no live object (ranges and tokens only carry pointers to rules and
// styles, never follow them). Things are freed in the order handed over; the destructor frees
// whatever is still queued and waits for it.
class TDisposalThread {
public:
    // The one the analyzers share: one thread for the whole program, however many documents.
    static TDisposalThread &Shared();

    TDisposalThread() = default;
    ~TDisposalThread();
    TDisposalThread(const TDisposalThread &) = delete;
    TDisposalThread &operator=(const TDisposalThread &) = delete;

    template <class T>
    void Dispose(std::unique_ptr<T> Item)
    {
        if (Item)
            Queue(std::shared_ptr<void>(std::move(Item)));
    }
    template <class T>
    void Dispose(std::shared_ptr<T> Item)
    {
        if (Item)
            Queue(std::shared_ptr<void>(std::move(Item)));
    }
    // Waits until everything handed over so far is freed.
    void Drain();

private:
    void Queue(std::shared_ptr<void> Item);
    void Run();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<std::shared_ptr<void>> FItems;
    bool FBusy = false;
    bool FQuit = false;
    std::thread FThread; // started with the first item
};

// Lives in the owner's thread and hears there that a worker posted to its mailbox.
class TFinishReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void()> OnPosted;
    Q_INVOKABLE void FinishNoticePosted()
    {
        if (OnPosted)
            OnPosted();
    }
};

// Where workers post that they are done, by generation. Shared by the owner and its workers, so
// a worker may outlive the owner: once the owner closes it, posts reach nobody.
class TFinishMailbox {
public:
    explicit TFinishMailbox(TFinishReceiver *Receiver) : FReceiver(Receiver) {}
    // From a worker: records Generation and wakes the receiver's thread.
    void Post(unsigned Generation);
    // In the receiver's thread: the generations posted since the last call, oldest first.
    std::vector<unsigned> Take();
    void Close();

private:
    std::mutex FMutex;
    TFinishReceiver *FReceiver;
    std::vector<unsigned> FPosted;
};

// Builds the collections of one snapshot in a thread of its own. When the build ends the worker
// calls OnDone (in its own thread: it should only post a notice to the owner's thread, which then
// takes the result; no data crosses threads outside this class). The destructor stops the run and
// waits for it (a short wait: the build checks the stop flag before each item).
class TSyntFinishThread {
public:
    // Generation: the owner's count of analysis runs when the snapshot was taken. Previous: the
    // layouts of the owner's current collections (see BuildFinishUpdate).
    TSyntFinishThread(TFinishSnapshot Snapshot, unsigned Generation, std::function<void()> OnDone = {});
    // The same with a snapshot the owner keeps reading (it does not change while a worker holds it).
    TSyntFinishThread(std::shared_ptr<const TFinishSnapshot> Snapshot, unsigned Generation, std::function<void()> OnDone = {},
                      std::shared_ptr<const TFinishLayouts> Previous = {}, TFinishBuffers Spare = {});
    unsigned Generation() const { return FGeneration; }
    ~TSyntFinishThread();
    TSyntFinishThread(const TSyntFinishThread &) = delete;
    TSyntFinishThread &operator=(const TSyntFinishThread &) = delete;

    void Terminate() { FStop = true; }
    // Waits until the thread has ended.
    void WaitFor();
    bool IsDone() const { return FDone.load(std::memory_order_acquire); }
    // After IsDone: the collections, or null when the run was stopped.
    std::unique_ptr<TFinishUpdate> TakeResult();

private:
    std::shared_ptr<const TFinishSnapshot> FSnapshot;
    std::shared_ptr<const TFinishLayouts> FPrevious;
    TFinishBuffers FSpare;
    std::unique_ptr<TFinishUpdate> FResult;
    unsigned FGeneration;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDone{false};
    std::thread FThread;
};
