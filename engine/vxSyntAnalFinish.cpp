#include "vxSyntAnalFinish.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"


#include "Methods.h"

#include <QElapsedTimer>

#include <array>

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
    FSnapshot.TextLength = Client.Lines() ? Client.Lines()->GetTextLength() : 0;
    FSnapshot.RangeCount = Client.GetRangeCount();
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
    FSnapshot.Styled |= styles;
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
        FSnapshot.Styled |= styles;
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

TRangeCollection &TFinishCollections::Of(TFinishLayouts::TKind Kind)
{
    switch (Kind) {
    case TFinishLayouts::Folds:
        return Collapsible;
    case TFinishLayouts::Staples:
        return Staples;
    default:
        return LineBreaks;
    }
}

namespace {

using TKind = TFinishLayouts::TKind;

// Fills Result from Snapshot: the styled and dynamic ranges always, the other collections where
// Whole says so. False once Stop is set.
bool BuildCollections(TFinishCollections &Result, const TFinishSnapshot &Snapshot, const std::atomic<bool> &Stop,
                      const bool (&Whole)[TFinishLayouts::KindCount])
{
    for (const auto &sub : Snapshot.SubLexerRanges) {
        if (Stop)
            return false;
        AddTo<TStyledRange>(Result.Styled, sub.Span.Start, sub.Span.End, sub.Style, TStyledRange::sfSubLexer);
    }
    // Blocks that give no styles and only collections laid out elsewhere need no look here.
    const bool blocks = Snapshot.Styled || Whole[TFinishLayouts::Folds] || Whole[TFinishLayouts::Staples];
    for (std::size_t i = 0, count = blocks ? Snapshot.Blocks.size() : 0; i < count; ++i) {
        const TFinishBlock &b = Snapshot.Blocks[i];
        if (Stop)
            return false;
        if (b.Staple.Valid() && Whole[TFinishLayouts::Staples])
            AddTo<TBlockStaple>(Result.Staples, b.Staple.Start, b.Staple.End, b.Rule);
        if (b.Fold.Valid() && Whole[TFinishLayouts::Folds])
            AddTo<TCollapsibleRange>(Result.Collapsible, b.Fold.Start, b.Fold.End, b.Index);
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
                AddTo<TDynoRange>(Result.Dynamic, span.Start, span.End, b.Range, rule);
        }
        unsigned char flags = 0;
        if (b.Highlight)
            flags |= TStyledRange::sfHighlight;
        if (b.InvertColors)
            flags |= TStyledRange::sfInvertColors;
        if (b.HighlightPos == Rule::cpOutOfRange)
            flags |= TStyledRange::sfOutOfRange;
        for (const TFinishSpan &span : styled)
            AddTo<TStyledRange>(Result.Styled, span.Start, span.End, b.Style, flags, dynRange);
    }
    if (Whole[TFinishLayouts::Separators])
        for (const auto &lineBreak : Snapshot.LineBreaks) {
            if (Stop)
                return false;
            AddTo<TLineBreakRange>(Result.LineBreaks, lineBreak.Token.Start, lineBreak.Token.End, lineBreak.Rule);
        }
    return true;
}

// The items of the folds, staples and separators in the order the build adds them, in one pass
// over the blocks.
std::array<TFinishLayout, TFinishLayouts::KindCount> ItemsOf(const TFinishSnapshot &Snapshot)
{
    std::array<TFinishLayout, TFinishLayouts::KindCount> items;
    TFinishLayout &folds = items[TFinishLayouts::Folds];
    TFinishLayout &staples = items[TFinishLayouts::Staples];
    folds.reserve(Snapshot.Blocks.size());
    for (const TFinishBlock &b : Snapshot.Blocks) {
        if (b.Fold.Valid())
            folds.push_back({b.Fold.Start, b.Fold.End, nullptr, b.Index, 0});
        if (b.Staple.Valid())
            staples.push_back({b.Staple.Start, b.Staple.End, b.Rule, 0, 0});
    }
    TFinishLayout &separators = items[TFinishLayouts::Separators];
    separators.reserve(Snapshot.LineBreaks.size());
    for (const auto &lineBreak : Snapshot.LineBreaks)
        separators.push_back({lineBreak.Token.Start, lineBreak.Token.End, lineBreak.Rule, 0, 0});
    return items;
}

// Sets the layer a range collection gives each item when they are added in text order: the first
// layer whose last item ends at or before the item's start, else a new one. False (layers unset)
// when the items are not in text order.
bool LayOut(TFinishLayout &Items, const std::atomic<bool> &Stop)
{
    int last = INT_MIN;
    for (const TFinishItem &item : Items) {
        if (item.Start < last || item.End < item.Start)
            return false;
        last = item.Start;
    }
    // A tree over the layers holding the smallest end of their last items; layers not yet made
    // count as free, so the first free one from the left is also where a new layer goes.
    std::size_t leaves = 16;
    std::vector<int> tree(2 * leaves, INT_MIN);
    for (std::size_t k = 0; k < Items.size(); ++k) {
        if ((k & 4095) == 0 && Stop)
            return false;
        TFinishItem &item = Items[k];
        std::size_t node = 1;
        while (node < leaves)
            node = tree[2 * node] <= item.Start ? 2 * node : 2 * node + 1;
        const std::size_t layer = node - leaves;
        item.Layer = int(layer);
        if (layer + 1 == leaves) {
            // The last leaf is taken: twice the leaves, the new ones free.
            std::vector<int> grown(4 * leaves, INT_MIN);
            for (std::size_t i = 0; i < leaves; ++i)
                grown[2 * leaves + i] = tree[leaves + i];
            leaves *= 2;
            tree = std::move(grown);
            for (std::size_t n = leaves - 1; n >= 1; --n)
                tree[n] = std::min(tree[2 * n], tree[2 * n + 1]);
        }
        node = leaves + layer;
        tree[node] = item.End;
        for (node /= 2; node >= 1; node /= 2)
            tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
    }
    return true;
}

int LayerCount(const TFinishLayout &Items)
{
    int count = 0;
    for (const TFinishItem &item : Items)
        count = std::max(count, item.Layer + 1);
    return count;
}

std::unique_ptr<TRange> MakeItem(TKind Kind, const TFinishItem &Item)
{
    switch (Kind) {
    case TFinishLayouts::Folds:
        return std::make_unique<TCollapsibleRange>(Item.Start, Item.End, Item.Index);
    case TFinishLayouts::Staples:
        return std::make_unique<TBlockStaple>(Item.Start, Item.End, Item.Rule);
    default:
        return std::make_unique<TLineBreakRange>(Item.Start, Item.End, Item.Rule);
    }
}

// The collection a layout describes, built whole.
void BuildFromLayout(TRangeCollection &Collection, TKind Kind, const TFinishLayout &Items)
{
    std::vector<std::vector<std::unique_ptr<TRange>>> layers(std::size_t(LayerCount(Items)));
    for (const TFinishItem &item : Items)
        layers[std::size_t(item.Layer)].push_back(MakeItem(Kind, item));
    for (auto &layer : layers)
        Collection.AddLayer()->AppendShifted(layer, 0, layer.size(), 0);
}

// Old and New describe the same item, New moved by Delta behind the change.
bool SameMoved(TKind Kind, const TFinishItem &Old, const TFinishItem &New, int Delta, int IndexShift)
{
    return New.Start == Old.Start + Delta && New.End == Old.End + Delta && New.Rule == Old.Rule && New.Layer == Old.Layer
           && New.Index == Old.Index + (Kind == TFinishLayouts::Folds ? IndexShift : 0);
}

std::unique_ptr<TFinishPatch> Diff(TKind Kind, const TFinishLayout &Old, const TFinishLayout &New, int Delta, int IndexShift)
{
    auto patch = std::make_unique<TFinishPatch>();
    patch->Delta = Delta;
    patch->IndexShift = IndexShift;
    const std::size_t n0 = Old.size();
    const std::size_t n1 = New.size();
    const std::size_t common = std::min(n0, n1);
    // In front of the change the items start alike and keep their layers; one around the change
    // ends elsewhere.
    std::size_t front = 0;
    while (front < common && Old[front].Start == New[front].Start && Old[front].Rule == New[front].Rule
           && Old[front].Index == New[front].Index && Old[front].Layer == New[front].Layer)
        ++front;
    std::size_t back = 0;
    while (back < common - front && SameMoved(Kind, Old[n0 - 1 - back], New[n1 - 1 - back], Delta, IndexShift))
        ++back;
    patch->LayerCount = LayerCount(New);
    const std::size_t layers = std::size_t(std::max(LayerCount(Old), patch->LayerCount));
    patch->Keep.assign(layers, 0);
    patch->Drop.assign(layers, 0);
    patch->Tail.assign(layers, 0);
    patch->Added.resize(layers);
    for (std::size_t k = 0; k < front; ++k) {
        const int layer = New[k].Layer;
        if (New[k].End != Old[k].End)
            patch->Ends.push_back({layer, patch->Keep[std::size_t(layer)], New[k].End});
        ++patch->Keep[std::size_t(layer)];
    }
    for (std::size_t k = front; k < n0 - back; ++k)
        ++patch->Drop[std::size_t(Old[k].Layer)];
    for (std::size_t k = n0 - back; k < n0; ++k)
        ++patch->Tail[std::size_t(Old[k].Layer)];
    for (std::size_t k = front; k < n1 - back; ++k)
        patch->Added[std::size_t(New[k].Layer)].push_back(MakeItem(Kind, New[k]));
    patch->Replaced = (n0 - back - front) + (n1 - back - front);
    return patch;
}

// Applies Patch to Collection (laid out as the patch's old layout), or false, untouched, when it
// does not fit.
bool ApplyPatch(TRangeCollection &Collection, TKind Kind, TFinishPatch &Patch, int StaleFrom,
                std::vector<std::unique_ptr<TRange>> &Dropped)
{
    const int oldLayers = Collection.GetCount();
    const int layers = int(Patch.Keep.size());
    if (oldLayers > layers)
        return false;
    for (int l = 0; l < layers; ++l) {
        const std::size_t i = std::size_t(l);
        const int count = l < oldLayers ? Collection.GetItems(l)->GetCount() : 0;
        if (count != Patch.Keep[i] + Patch.Drop[i] + Patch.Tail[i])
            return false;
    }
    std::vector<bool> endsChanged(std::size_t(layers), false);
    for (const TFinishPatch::TEnd &end : Patch.Ends) {
        TRange *range = Collection.GetItems(end.Layer)->GetItems(end.Index);
        range->EndPos = end.End;
        if (Kind == TFinishLayouts::Staples)
            static_cast<TBlockStaple *>(range)->XPos = -1;
        endsChanged[std::size_t(end.Layer)] = true;
    }
    const bool moves = Patch.Delta != 0 || (Kind == TFinishLayouts::Folds && Patch.IndexShift != 0)
                       || Kind == TFinishLayouts::Staples;
    for (int l = 0; l < layers; ++l) {
        const std::size_t i = std::size_t(l);
        TRangeList *list = l < oldLayers ? Collection.GetItems(l) : Collection.AddLayer();
        if (Kind == TFinishLayouts::Staples) {
            // The kept staples whose lines may have changed measure their place again.
            for (int k = Patch.Keep[i] - 1; k >= 0 && list->GetItems(k)->EndPos >= StaleFrom; --k)
                static_cast<TBlockStaple *>(list->GetItems(k))->XPos = -1;
        }
        if (Patch.Drop[i] == 0 && Patch.Added[i].empty() && !endsChanged[i] && (Patch.Tail[i] == 0 || !moves))
            continue;
        std::vector<std::unique_ptr<TRange>> rest = list->TakeFrom(Patch.Keep[i]);
        const std::size_t drop = std::size_t(Patch.Drop[i]);
        for (std::size_t k = 0; k < drop; ++k)
            Dropped.push_back(std::move(rest[k]));
        list->AppendShifted(Patch.Added[i], 0, Patch.Added[i].size(), 0);
        for (std::size_t k = drop; k < rest.size(); ++k) {
            if (Kind == TFinishLayouts::Folds)
                static_cast<TCollapsibleRange *>(rest[k].get())->RangeIndex += Patch.IndexShift;
            else if (Kind == TFinishLayouts::Staples)
                static_cast<TBlockStaple *>(rest[k].get())->XPos = -1;
        }
        list->AppendShifted(rest, drop, rest.size(), Patch.Delta);
    }
    Collection.DeleteLayersFrom(Patch.LayerCount);
    return true;
}

} // namespace

std::unique_ptr<TFinishCollections> BuildFinishCollections(const TFinishSnapshot &Snapshot, const std::atomic<bool> &Stop)
{
    auto result = std::make_unique<TFinishCollections>();
    const bool whole[TFinishLayouts::KindCount] = {true, true, true};
    if (!BuildCollections(*result, Snapshot, Stop, whole))
        return nullptr;
    return result;
}

std::unique_ptr<TFinishUpdate> BuildFinishUpdate(const TFinishSnapshot &Snapshot, std::shared_ptr<const TFinishLayouts> Previous,
                                                 const std::atomic<bool> &Stop)
{
    auto update = std::make_unique<TFinishUpdate>();
    update->Fresh = std::make_unique<TFinishCollections>();
    auto layouts = std::make_shared<TFinishLayouts>();
    layouts->TextLength = Snapshot.TextLength;
    layouts->RangeCount = Snapshot.RangeCount;
    bool whole[TFinishLayouts::KindCount];
    std::array<TFinishLayout, TFinishLayouts::KindCount> all = ItemsOf(Snapshot);
    for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
        const auto kind = TKind(k);
        auto items = std::make_shared<TFinishLayout>(std::move(all[std::size_t(k)]));
        whole[k] = !LayOut(*items, Stop);
        if (Stop)
            return nullptr;
        if (whole[k])
            continue;
        layouts->Kinds[k] = items;
        if (Previous && Previous->Kinds[k])
            update->Patches[k] = Diff(kind, *Previous->Kinds[k], *items, Snapshot.TextLength - Previous->TextLength,
                                      Snapshot.RangeCount - Previous->RangeCount);
        else
            BuildFromLayout(update->Fresh->Of(kind), kind, *items);
    }
    if (!BuildCollections(*update->Fresh, Snapshot, Stop, whole))
        return nullptr;
    update->Fresh->Layouts = std::move(layouts);
    return update;
}

void ApplyFinishUpdate(TFinishCollections &Current, TFinishUpdate &Update, int StaleFrom,
                       std::vector<std::unique_ptr<TRange>> &Dropped)
{
    TFinishCollections &fresh = *Update.Fresh;
    Current.Styled.Swap(fresh.Styled);
    Current.Dynamic.Swap(fresh.Dynamic);
    for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
        const auto kind = TKind(k);
        TFinishPatch *patch = Update.Patches[k].get();
        if (patch && ApplyPatch(Current.Of(kind), kind, *patch, StaleFrom, Dropped))
            continue;
        if (patch) // not the collection the patch was made for: built whole from the new layout
            BuildFromLayout(fresh.Of(kind), kind, *fresh.Layouts->Kinds[k]);
        Current.Of(kind).Swap(fresh.Of(kind));
    }
    std::swap(Current.Layouts, fresh.Layouts);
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
                                     std::function<void()> OnDone, std::shared_ptr<const TFinishLayouts> Previous)
    : FSnapshot(std::move(Snapshot)), FPrevious(std::move(Previous)), FGeneration(Generation)
{
    FThread = std::thread([this, OnDone = std::move(OnDone)] {
        FResult = BuildFinishUpdate(*FSnapshot, FPrevious, FStop);
        FDone.store(true, std::memory_order_release);
        if (OnDone)
            OnDone();
    });
}

std::unique_ptr<TFinishUpdate> TSyntFinishThread::TakeResult()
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
