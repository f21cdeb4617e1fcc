#include "vxSyntAnalFinish.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"


#include "Methods.h"

#include <QElapsedTimer>

namespace {

using Rule = TTagBlockCondition;

TFinishSpan TokenSpan(const TClientSyntAnalyzer &Client, int Index)
{
    if (Index < 0 || Index >= Client.GetTokenCount())
        return {};
    const TSyntToken *token = Client.GetTokens(Index);
    return {token->StartPos, token->EndPos};
}

// From the start of token S to the end of token E, after Handler may have moved both.
TFinishSpan HandlerSpan(TClientSyntAnalyzer &Client, TTextRange *Range, const TMethod &Handler)
{
    int s = Range->StartIdx;
    int e = Range->EndIdx;
    if (Handler.Assigned())
        Handler.Invoke<TBoundDefEvent>(&Client, Range, s, e);
    if (e == -1)
        return {};
    const TFinishSpan first = TokenSpan(Client, s);
    const TFinishSpan last = TokenSpan(Client, e);
    if (!first.Valid() || !last.Valid())
        return {}; // a handler that points outside the tokens gets nothing drawn
    return {first.Start, last.End};
}

template <class T, class... Args>
void AddTo(TRangeCollection &Collection, Args &&...args)
{
    Collection.Add(std::make_unique<T>(std::forward<Args>(args)...));
}

} // namespace

TFinishSnapshot TFinishSnapshot::Take(TClientSyntAnalyzer &Client)
{
    TFinishSnapshotTaker taker(Client);
    taker.Step(QElapsedTimer());
    return taker.TakeSnapshot();
}

TFinishSnapshotTaker::TFinishSnapshotTaker(TClientSyntAnalyzer &Client, std::shared_ptr<const TFinishSnapshot> Previous,
                                           bool RecordSlots)
    : FClient(Client), FRecord(RecordSlots)
{
    const TSyntAnalyzer *lexer = Client.Owner();
    if (lexer && !lexer->OnGetStapleRange().Assigned() && !lexer->OnGetCollapseRange().Assigned())
        FPrevious = std::move(Previous);
    // Open ranges rarely give the collections anything (see TakeItem), and a text may leave
    // millions of them open.
    FSnapshot.Blocks.reserve(std::size_t(Client.GetRangeCount() - Client.GetOpenedCount()));
    FSnapshot.LineBreaks.reserve(std::size_t(Client.GetLineBreakCount()));
}

void TFinishSnapshotTaker::Abandon()
{
    if (!FRecord)
        return;
    const int count = std::min(FBlocksVisited, FClient.GetRangeCount());
    for (int i = 0; i < count; ++i)
        FClient.GetRanges(i)->SnapshotSlot = -1;
    FBlocksVisited = 0;
}

bool TFinishSnapshotTaker::Reuse(TTextRange *Range, int I)
{
    const int slot = Range->SnapshotSlot;
    if (!FPrevious || slot < 0 || std::size_t(slot) >= FPrevious->Blocks.size())
        return false;
    const TFinishBlock &old = FPrevious->Blocks[std::size_t(slot)];
    const Rule *rule = Range->Rule;
    const bool closed = Range->IsClosed();
    // The same range in the same state, with the same kinds of items; the rule's flags are read
    // again (they are at hand, the tokens are not).
    if (old.Range != Range || old.Rule != rule || !old.StartToken.Valid() || old.EndToken.Valid() != closed
        || old.Staple.Valid() != (rule->DrawStaple() && closed) || old.Fold.Valid() != (closed && !rule->NotCollapsed()))
        return false;
    TFinishBlock block = old;
    const int d = Range->GetKey() - old.Key;
    for (TFinishSpan *span : {&block.StartToken, &block.EndToken, &block.Staple, &block.Fold})
        if (span->Valid()) {
            span->Start += d;
            span->End += d;
        }
    block.Index = I;
    block.Key = Range->GetKey();
    block.Style = rule->Style();
    block.DynHighlight = rule->DynHighlight();
    block.HighlightPos = rule->HighlightPos();
    block.Highlight = rule->Highlight();
    block.InvertColors = rule->InvertColors();
    block.DynSelectMin = rule->DynSelectMin();
    const bool styles = block.Style && block.DynHighlight != Rule::dhNone && (closed || block.DynHighlight == Rule::dhBound);
    const bool yields = block.Staple.Valid() || block.Fold.Valid() || styles;
    if (FRecord)
        Range->SnapshotSlot = yields ? int(FSnapshot.Blocks.size()) : -1;
    if (yields)
        FSnapshot.Blocks.push_back(block);
    ++FReused;
    return true;
}

bool TFinishSnapshotTaker::Step(const QElapsedTimer &Slice, int BudgetMs)
{
    // Reading the clock costs about as much as copying an item: look at it every few items.
    constexpr int ItemsBetweenClockReads = 16;
    const bool budgeted = Slice.isValid();
    while (FPhase != TPhase::Done) {
        for (int i = 0; i < ItemsBetweenClockReads && FPhase != TPhase::Done; ++i)
            TakeItem();
        if (budgeted && SliceExpired(Slice, BudgetMs))
            break;
    }
    return Complete();
}

void TFinishSnapshotTaker::TakeItem()
{
    switch (FPhase) {
    case TPhase::SubLexerRanges: {
        const int count = FClient.GetSubLexerRangeCount();
        if (FNext >= count)
            break;
        const TSubLexerRange *range = FClient.GetSubLexerRanges(count - 1 - FNext++); // last first
        ++FItemsTaken;
        TSyntaxFormat *style = range->Rule ? range->Rule->Style() : nullptr;
        if (style && !range->IsOpen())
            FSnapshot.SubLexerRanges.push_back({{range->StartPos, range->EndPos}, style});
        return;
    }
    case TPhase::Blocks: {
        if (FNext >= FClient.GetRangeCount())
            break;
        const int i = FNext++;
        ++FItemsTaken;
        FBlocksVisited = FNext;
        TTextRange *range = FClient.GetRanges(i);
        const Rule *rule = range->Rule;
        if (rule && Reuse(range, i))
            return;
        if (FRecord)
            range->SnapshotSlot = -1;
        if (!rule)
            return;
        // A range that yields no staple, no fold and no styled span is not copied: an open range
        // yields a span only for the bounds of its start token. The rule tells that before any
        // token is read.
        const bool closed = range->IsClosed();
        const bool staple = rule->DrawStaple() && closed;
        const bool fold = closed && !rule->NotCollapsed();
        const bool styles = rule->Style() && rule->DynHighlight() != Rule::dhNone && (closed || rule->DynHighlight() == Rule::dhBound);
        if (!staple && !fold && !styles)
            return;
        ++FRead;
        const TSyntAnalyzer *lexer = FClient.Owner();
        const TMethod none;
        TFinishBlock block;
        block.Range = range;
        block.Rule = range->Rule;
        block.Style = rule->Style();
        block.Index = i;
        block.Key = range->GetKey();
        block.StartToken = TokenSpan(FClient, range->StartIdx);
        if (closed)
            block.EndToken = TokenSpan(FClient, range->EndIdx);
        if (staple)
            block.Staple = HandlerSpan(FClient, range, lexer ? lexer->OnGetStapleRange() : none);
        if (fold)
            block.Fold = HandlerSpan(FClient, range, lexer ? lexer->OnGetCollapseRange() : none);
        block.DynHighlight = rule->DynHighlight();
        block.HighlightPos = rule->HighlightPos();
        block.Highlight = rule->Highlight();
        block.InvertColors = rule->InvertColors();
        block.DynSelectMin = rule->DynSelectMin();
        if (block.Staple.Valid() || block.Fold.Valid() || styles) {
            if (FRecord)
                range->SnapshotSlot = int(FSnapshot.Blocks.size());
            FSnapshot.Blocks.push_back(block);
        }
        return;
    }
    case TPhase::LineBreaks: {
        if (FNext >= FClient.GetLineBreakCount())
            break;
        const TLineBreak &lineBreak = FClient.GetLineBreaks(FNext++);
        ++FItemsTaken;
        const TFinishSpan token = TokenSpan(FClient, lineBreak.TokenIndex);
        if (token.Valid())
            FSnapshot.LineBreaks.push_back({token, lineBreak.Rule});
        return;
    }
    case TPhase::Done:
        return;
    }
    // The phase has no more items: the next one begins.
    FPhase = TPhase(int(FPhase) + 1);
    FNext = 0;
}

std::unique_ptr<TFinishCollections> BuildFinishCollections(const TFinishSnapshot &Snapshot, const std::atomic<bool> &Stop)
{
    auto result = std::make_unique<TFinishCollections>();
    for (const auto &sub : Snapshot.SubLexerRanges) {
        if (Stop)
            return nullptr;
        AddTo<TStyledRange>(result->Styled, sub.Span.Start, sub.Span.End, sub.Style, TStyledRange::sfSubLexer);
    }
    for (const TFinishBlock &b : Snapshot.Blocks) {
        if (Stop)
            return nullptr;
        if (b.Staple.Valid())
            AddTo<TBlockStaple>(result->Staples, b.Staple.Start, b.Staple.End, b.Rule);
        if (b.Fold.Valid())
            AddTo<TCollapsibleRange>(result->Collapsible, b.Fold.Start, b.Fold.End, b.Index);
        if (!b.Style || b.DynHighlight == Rule::dhNone || !b.StartToken.Valid())
            continue;
        const bool closed = b.EndToken.Valid();
        std::vector<TFinishSpan> styled;
        switch (b.DynHighlight) {
        case Rule::dhBound:
            styled.push_back(b.StartToken);
            if (closed)
                styled.push_back(b.EndToken);
            break;
        case Rule::dhRangeNoBound:
            if (closed)
                styled.push_back({b.StartToken.End, b.EndToken.Start});
            break;
        case Rule::dhRange:
            if (closed)
                styled.push_back({b.StartToken.Start, b.EndToken.End});
            break;
        default:
            break;
        }
        if (styled.empty())
            continue;
        TTextRange *dynRange = nullptr;
        if (b.HighlightPos != Rule::cpAny) {
            dynRange = b.Range;
            TTagBlockCondition *rule = b.DynSelectMin ? b.Rule : nullptr;
            std::vector<TFinishSpan> dyn;
            switch (b.HighlightPos) {
            case Rule::cpBound:
                dyn.push_back({b.StartToken.Start, b.StartToken.Start + 1});
                if (closed)
                    dyn.push_back({b.EndToken.End, b.EndToken.End + 1});
                break;
            case Rule::cpBoundTag:
                dyn.push_back(b.StartToken);
                if (closed)
                    dyn.push_back(b.EndToken);
                break;
            case Rule::cpRange:
            case Rule::cpOutOfRange:
                if (closed)
                    dyn.push_back({b.StartToken.Start, b.EndToken.End});
                break;
            case Rule::cpBoundTagBegin:
                dyn.push_back({b.StartToken.Start, b.StartToken.Start + 1});
                if (closed)
                    dyn.push_back({b.EndToken.Start, b.EndToken.Start + 1});
                break;
            default:
                break;
            }
            for (const TFinishSpan &span : dyn)
                AddTo<TDynoRange>(result->Dynamic, span.Start, span.End, b.Range, rule);
        }
        unsigned char flags = 0;
        if (b.Highlight)
            flags |= TStyledRange::sfHighlight;
        if (b.InvertColors)
            flags |= TStyledRange::sfInvertColors;
        if (b.HighlightPos == Rule::cpOutOfRange)
            flags |= TStyledRange::sfOutOfRange;
        for (const TFinishSpan &span : styled)
            AddTo<TStyledRange>(result->Styled, span.Start, span.End, b.Style, flags, dynRange);
    }
    for (const auto &lineBreak : Snapshot.LineBreaks) {
        if (Stop)
            return nullptr;
        AddTo<TLineBreakRange>(result->LineBreaks, lineBreak.Token.Start, lineBreak.Token.End, lineBreak.Rule);
    }
    return result;
}

// ---- TDisposalThread ----------------------------------------------------------------------------

TDisposalThread &TDisposalThread::Shared()
{
    static TDisposalThread shared;
    return shared;
}

TDisposalThread::~TDisposalThread()
{
    {
        std::lock_guard guard(FMutex);
        FQuit = true;
    }
    FWake.notify_one();
    if (FThread.joinable())
        FThread.join();
}

void TDisposalThread::Queue(std::shared_ptr<void> Item)
{
    {
        std::lock_guard guard(FMutex);
        FItems.push_back(std::move(Item));
        if (!FThread.joinable())
            FThread = std::thread([this] { Run(); });
    }
    FWake.notify_one();
}

void TDisposalThread::Drain()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FItems.empty() && !FBusy; });
}

void TDisposalThread::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || !FItems.empty(); });
        if (FItems.empty())
            return; // quitting with nothing left
        std::shared_ptr<void> item = std::move(FItems.front());
        FItems.pop_front();
        FBusy = true;
        lock.unlock();
        item.reset();
        lock.lock();
        FBusy = false;
        if (FItems.empty())
            FIdle.notify_all();
    }
}

// ---- TFinishMailbox -----------------------------------------------------------------------------

void TFinishMailbox::Post(unsigned Generation)
{
    std::lock_guard guard(FMutex);
    FPosted.push_back(Generation);
    if (FReceiver)
        QMetaObject::invokeMethod(FReceiver, "FinishNoticePosted", Qt::QueuedConnection);
}

std::vector<unsigned> TFinishMailbox::Take()
{
    std::lock_guard guard(FMutex);
    return std::exchange(FPosted, {});
}

void TFinishMailbox::Close()
{
    std::lock_guard guard(FMutex);
    FReceiver = nullptr;
    FPosted.clear();
}

// ---- TSyntFinishThread ---------------------------------------------------------------------------

TSyntFinishThread::TSyntFinishThread(TFinishSnapshot Snapshot, unsigned Generation, std::function<void()> OnDone)
    : TSyntFinishThread(std::make_shared<const TFinishSnapshot>(std::move(Snapshot)), Generation, std::move(OnDone))
{
}

TSyntFinishThread::TSyntFinishThread(std::shared_ptr<const TFinishSnapshot> Snapshot, unsigned Generation,
                                     std::function<void()> OnDone)
    : FSnapshot(std::move(Snapshot)), FGeneration(Generation)
{
    FThread = std::thread([this, OnDone = std::move(OnDone)] {
        FResult = BuildFinishCollections(*FSnapshot, FStop);
        FDone.store(true, std::memory_order_release);
        if (OnDone)
            OnDone();
    });
}

std::unique_ptr<TFinishCollections> TSyntFinishThread::TakeResult()
{
    WaitFor();
    return FStop ? nullptr : std::move(FResult);
}

TSyntFinishThread::~TSyntFinishThread()
{
    Terminate();
    WaitFor();
}

void TSyntFinishThread::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}
