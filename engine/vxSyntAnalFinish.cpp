#include "vxSyntAnalFinish.h"

#include "vxMemoStrings.h"
#include "vxPrefetch.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSubLexers.h"


#include "Methods.h"

#include <QElapsedTimer>

#include <array>

namespace {

using Rule = TTagBlockCondition;

TFinishSpan TokenSpan(const TFinishSource &Source, int Index)
{
    if (Index < 0 || Index >= Source.Results->GetTokenCount())
        return {};
    const TSyntToken *token = Source.Results->GetTokens(Index);
    return {token->StartPos, token->EndPos};
}

// From the start of token S to the end of token E, after Handler may have moved both.
TFinishSpan HandlerSpan(const TFinishSource &Source, TTextRange *Range, const TMethod &Handler)
{
    int s = Range->StartIdx;
    int e = Range->EndIdx;
    if (Handler.Assigned())
        Handler.Invoke<TBoundDefEvent>(Source.Sender, Range, s, e);
    if (e == -1)
        return {};
    const TFinishSpan first = TokenSpan(Source, s);
    const TFinishSpan last = TokenSpan(Source, e);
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

TFinishSnapshot TFinishSnapshot::Take(const TFinishSource &Source)
{
    TFinishSnapshotTaker taker(Source);
    taker.Step(QElapsedTimer());
    return taker.TakeSnapshot();
}

TFinishBlock TFinishSnapshot::Block(std::size_t I) const
{
    TFinishBlock block = Blocks[I];
    if (I >= ShiftFrom)
        MoveFinishBlock(block, ShiftDelta, ShiftIndex);
    return block;
}

void MoveFinishBlock(TFinishBlock &Block, int Delta, int IndexShift)
{
    if (Delta != 0) {
        for (TFinishSpan *span : {&Block.StartToken, &Block.EndToken, &Block.Staple, &Block.Fold})
            if (span->Valid()) {
                span->Start += Delta;
                span->End += Delta;
            }
        Block.Key += Delta;
    }
    Block.Index += IndexShift;
}

namespace {

// The rule's flags that the collections read, into Block.
void CopyRuleFlags(const Rule &R, TFinishBlock &Block)
{
    Block.Style = R.Style();
    Block.DynHighlight = static_cast<unsigned char>(R.DynHighlight());
    Block.HighlightPos = static_cast<unsigned char>(R.HighlightPos());
    Block.Highlight = R.Highlight();
    Block.InvertColors = R.InvertColors();
    Block.DynSelectMin = R.DynSelectMin();
}

// Whether a range under R yields styled spans: an open range only for the bounds of its start
// token.
bool YieldsStyles(const Rule &R, bool Closed)
{
    return R.Style() && R.DynHighlight() != Rule::dhNone && (Closed || R.DynHighlight() == Rule::dhBound);
}

// Whether a range under R draws a staple, and whether it folds.
bool YieldsStaple(const Rule &R, bool Closed)
{
    return Closed && R.DrawStaple();
}

bool YieldsFold(const Rule &R, bool Closed)
{
    return Closed && !R.NotCollapsed();
}

} // namespace

bool MayYieldFinishBlock(const TTagBlockCondition *R)
{
    // A closed range yields whatever its rule can give.
    return R && (YieldsStaple(*R, true) || YieldsFold(*R, true) || YieldsStyles(*R, true));
}

bool ReadFinishBlock(const TFinishSource &Source, TTextRange *Range, int I, TFinishBlock &Block, bool &Styles)
{
    const Rule *rule = Range->Rule;
    if (!rule)
        return false;
    // A range that yields no staple, no fold and no styled span is not copied. The rule tells that
    // before any token is read.
    const bool closed = Range->IsClosed();
    const bool staple = YieldsStaple(*rule, closed);
    const bool fold = YieldsFold(*rule, closed);
    Styles = YieldsStyles(*rule, closed);
    if (!staple && !fold && !Styles)
        return false;
    const TSyntAnalyzer *lexer = Source.Results->Owner();
    const TMethod none;
    Block = TFinishBlock();
    Block.Range = Range;
    Block.Rule = Range->Rule;
    Block.Index = I;
    Block.Key = Range->GetKey();
    Block.StartToken = TokenSpan(Source, Range->StartIdx);
    if (closed)
        Block.EndToken = TokenSpan(Source, Range->EndIdx);
    if (staple)
        Block.Staple = HandlerSpan(Source, Range, lexer ? lexer->OnGetStapleRange() : none);
    if (fold)
        Block.Fold = HandlerSpan(Source, Range, lexer ? lexer->OnGetCollapseRange() : none);
    CopyRuleFlags(*rule, Block);
    return Block.Staple.Valid() || Block.Fold.Valid() || Styles;
}

bool CopyFinishBlock(const TFinishSnapshot &Previous, TTextRange *Range, int I, TFinishBlock &Block, bool &Yields, bool &Styles)
{
    const int slot = Range->SnapshotSlot;
    const Rule *rule = Range->Rule;
    if (slot < 0 || std::size_t(slot) >= Previous.Blocks.size() || !rule)
        return false;
    const TFinishBlock &old = Previous.Blocks[std::size_t(slot)];
    const bool closed = Range->IsClosed();
    // The same range in the same state, with the same kinds of items; the rule's flags are read
    // again (they are at hand, the tokens are not).
    if (old.Range != Range || old.Rule != rule || !old.StartToken.Valid() || old.EndToken.Valid() != closed
        || old.Staple.Valid() != YieldsStaple(*rule, closed) || old.Fold.Valid() != YieldsFold(*rule, closed))
        return false;
    Styles = YieldsStyles(*rule, closed);
    Yields = old.Staple.Valid() || old.Fold.Valid() || Styles;
    if (!Yields)
        return true;
    Block = Previous.Block(std::size_t(slot));
    MoveFinishBlock(Block, Range->GetKey() - Block.Key, I - Block.Index);
    CopyRuleFlags(*rule, Block);
    return true;
}

namespace {

void TakeSubLexerRange(const TSubLexerRange &Range, TFinishSnapshot &Snapshot)
{
    TSyntaxFormat *style = Range.Rule ? Range.Rule->Style() : nullptr;
    if (style && !Range.IsOpen())
        Snapshot.SubLexerRanges.push_back({{Range.StartPos, Range.EndPos}, style});
}

void TakeLineBreak(const TFinishSource &Source, const TLineBreak &LineBreak, TFinishSnapshot &Snapshot)
{
    const TFinishSpan token = TokenSpan(Source, LineBreak.TokenIndex);
    if (token.Valid())
        Snapshot.LineBreaks.push_back({token, LineBreak.Rule});
}

} // namespace

void TakeSubLexerRanges(const TFinishSource &Source, TFinishSnapshot &Snapshot)
{
    Snapshot.SubLexerRanges.clear();
    for (int i = Source.Results->GetSubLexerRangeCount() - 1; i >= 0; --i) // last first
        TakeSubLexerRange(*Source.Results->GetSubLexerRanges(i), Snapshot);
}

void TakeLineBreaks(const TFinishSource &Source, TFinishSnapshot &Snapshot)
{
    Snapshot.LineBreaks.clear();
    for (const TLineBreak &lineBreak : *Source.LineBreaks)
        TakeLineBreak(Source, lineBreak, Snapshot);
}

TFinishSnapshotTaker::TFinishSnapshotTaker(const TFinishSource &Source, std::shared_ptr<const TFinishSnapshot> Previous,
                                           bool RecordSlots, std::vector<TFinishBlock> Spare)
    : FSource(Source), FRecord(RecordSlots)
{
    FSnapshot.Blocks = std::move(Spare);
    FSnapshot.Blocks.clear();
    const TSyntAnalyzer *lexer = Source.Results->Owner();
    if (lexer && !lexer->OnGetStapleRange().Assigned() && !lexer->OnGetCollapseRange().Assigned())
        FPrevious = std::move(Previous);
    const TSyntMemoStrings *lines = Source.Results->Lines();
    FSnapshot.TextLength = lines ? lines->GetTextLength() : 0;
    const int rangeCount = int(Source.Ranges->size());
    FSnapshot.RangeCount = rangeCount;
    // Open ranges rarely give the collections anything (see TakeItem), and a text may leave
    // millions of them open.
    FSnapshot.Blocks.reserve(std::size_t(rangeCount - Source.OpenedCount));
    FSnapshot.LineBreaks.reserve(Source.LineBreaks->size());
}

TFinishSnapshot TFinishSnapshotTaker::TakeSnapshot()
{
    FPrevious.reset();
    return std::move(FSnapshot);
}

void TFinishSnapshotTaker::Abandon()
{
    if (!FRecord)
        return;
    const std::vector<TTextRange *> &ranges = *FSource.Ranges;
    const std::size_t count = std::min(std::size_t(FBlocksVisited), ranges.size());
    for (std::size_t i = 0; i < count; ++i)
        ranges[i]->SnapshotSlot = -1;
    FBlocksVisited = 0;
}

bool TFinishSnapshotTaker::Reuse(TTextRange *Range, int I)
{
    if (!FPrevious)
        return false;
    TFinishBlock block;
    bool yields = false;
    bool styles = false;
    if (!CopyFinishBlock(*FPrevious, Range, I, block, yields, styles))
        return false;
    ++FReused;
    FSnapshot.Styled |= styles;
    // Most ranges keep their slot: a write would only dirty their memory.
    const int next = yields ? int(FSnapshot.Blocks.size()) : -1;
    if (FRecord && Range->SnapshotSlot != next)
        Range->SnapshotSlot = next;
    if (yields)
        FSnapshot.Blocks.push_back(block);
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
        const int count = FSource.Results->GetSubLexerRangeCount();
        if (FNext >= count)
            break;
        ++FItemsTaken;
        TakeSubLexerRange(*FSource.Results->GetSubLexerRanges(count - 1 - FNext++), FSnapshot); // last first
        return;
    }
    case TPhase::Blocks: {
        const std::vector<TTextRange *> &ranges = *FSource.Ranges;
        if (FNext >= int(ranges.size()))
            break;
        const int i = FNext++;
        ++FItemsTaken;
        FBlocksVisited = FNext;
        PrefetchAhead(ranges, std::size_t(i));
        TTextRange *range = ranges[std::size_t(i)];
        if (!range->Rule)
            return;
        if (Reuse(range, i))
            return;
        if (FRecord && range->SnapshotSlot != -1)
            range->SnapshotSlot = -1;
        TFinishBlock block;
        bool styles = false;
        const bool yields = ReadFinishBlock(FSource, range, i, block, styles);
        FSnapshot.Styled |= styles;
        if (block.Range)
            ++FRead;
        if (!yields)
            return;
        if (FRecord)
            range->SnapshotSlot = int(FSnapshot.Blocks.size());
        FSnapshot.Blocks.push_back(block);
        return;
    }
    case TPhase::LineBreaks:
        if (FNext >= int(FSource.LineBreaks->size()))
            break;
        ++FItemsTaken;
        TakeLineBreak(FSource, (*FSource.LineBreaks)[std::size_t(FNext++)], FSnapshot);
        return;
    case TPhase::Done:
        return;
    }
    // The phase has no more items: the next one begins.
    FPhase = TPhase(int(FPhase) + 1);
    FNext = 0;
}

void TFinishBuffers::TakeFrom(std::shared_ptr<TFinishSnapshot> &&Snapshot)
{
    // A count of one is final: nobody else holds it to take another copy.
    if (Snapshot && Snapshot.use_count() == 1)
        Blocks = std::move(Snapshot->Blocks);
    Snapshot.reset();
}

void TFinishBuffers::TakeFrom(std::shared_ptr<TFinishLayouts> &&Layouts)
{
    if (Layouts && Layouts.use_count() == 1)
        for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
            std::shared_ptr<TFinishLayout> &kind = Layouts->Kinds[k];
            if (kind && kind.use_count() == 1)
                Items[k] = std::move(kind->Items);
        }
    Layouts.reset();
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
        const TFinishBlock b = Snapshot.Block(i);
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

// The items of the folds, staples and separators of Snapshot, in the order of its blocks. When
// Previous holds the layouts of the snapshot before its last patch, the items of the blocks that
// patch left alone are those layouts' (moved, behind the change), and only the blocks between are
// read: FromLayouts tells.
std::array<TFinishLayout, TFinishLayouts::KindCount> ItemsOf(const TFinishSnapshot &Snapshot, const TFinishLayouts *Previous,
                                                             TFinishBuffers *Spare, bool &FromLayouts)
{
    std::array<TFinishLayout, TFinishLayouts::KindCount> items;
    if (Spare)
        for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
            items[std::size_t(k)].Items = std::move(Spare->Items[k]);
            items[std::size_t(k)].Items.clear();
        }
    std::vector<TFinishItem> &folds = items[TFinishLayouts::Folds].Items;
    std::vector<TFinishItem> &staples = items[TFinishLayouts::Staples].Items;
    // Room for every block: pages not filled are never touched, growing would copy.
    folds.reserve(Snapshot.Blocks.size());
    staples.reserve(Snapshot.Blocks.size());
    // The blocks a patch left behind the edit carry its shift (TFinishSnapshot::ShiftFrom).
    const std::size_t count = Snapshot.Blocks.size();
    const std::size_t shiftFrom = std::min(Snapshot.ShiftFrom, count);
    const auto take = [&](std::size_t From, std::size_t To) {
        const auto run = [&](std::size_t A, std::size_t B, int Delta, int IndexShift) {
            for (std::size_t i = A; i < B; ++i) {
                const TFinishBlock &b = Snapshot.Blocks[i];
                if (b.Fold.Valid())
                    folds.push_back({b.Fold.Start + Delta, b.Fold.End + Delta, nullptr, b.Index + IndexShift, 0});
                if (b.Staple.Valid())
                    staples.push_back({b.Staple.Start + Delta, b.Staple.End + Delta, b.Rule, b.Index + IndexShift, 0});
            }
        };
        run(From, std::clamp(shiftFrom, From, To), 0, 0);
        run(std::clamp(shiftFrom, From, To), To, Snapshot.ShiftDelta, Snapshot.ShiftIndex);
    };

    const TFinishSnapshot::TWindow &window = Snapshot.Window;
    const TFinishLayout *oldFolds = Previous ? Previous->Kinds[TFinishLayouts::Folds].get() : nullptr;
    const TFinishLayout *oldStaples = Previous ? Previous->Kinds[TFinishLayouts::Staples].get() : nullptr;
    FromLayouts = window.From != 0 && Previous && Previous->SnapshotVersion == window.From && oldFolds && oldStaples
                  && window.Lo <= window.Hi && window.Hi <= count;
    if (!FromLayouts) {
        take(0, count);
    } else {
        // Items name their blocks by index, which rises with the blocks: the old items of the
        // blocks before Lo end with that of block Lo - 1, those of the blocks from Hi on begin
        // with that of block Hi as it was.
        const int delta = Snapshot.TextLength - Previous->TextLength;
        const int indexShift = Snapshot.RangeCount - Previous->RangeCount;
        const int frontLast = window.Lo > 0 ? Snapshot.IndexOf(window.Lo - 1) : INT_MIN;
        const int backFirst = window.Hi < count ? Snapshot.IndexOf(window.Hi) - indexShift : INT_MAX;
        const auto byIndex = [](const TFinishItem &Item, int Index) { return Item.Index < Index; };
        struct TOld {
            const std::vector<TFinishItem> &Items;
            std::vector<TFinishItem> &New;
            std::vector<TFinishItem>::const_iterator FrontEnd, BackBegin;
        };
        TOld olds[] = {{oldFolds->Items, folds, {}, {}}, {oldStaples->Items, staples, {}, {}}};
        for (TOld &old : olds) {
            old.FrontEnd = frontLast == INT_MIN ? old.Items.begin()
                                                : std::lower_bound(old.Items.begin(), old.Items.end(), frontLast + 1, byIndex);
            old.BackBegin = std::lower_bound(old.FrontEnd, old.Items.end(), backFirst, byIndex);
            old.New.assign(old.Items.begin(), old.FrontEnd);
        }
        take(window.Lo, window.Hi);
        for (TOld &old : olds)
            for (auto it = old.BackBegin; it != old.Items.end(); ++it)
                old.New.push_back({it->Start + delta, it->End + delta, it->Rule, it->Index + indexShift, 0});
    }
    std::vector<TFinishItem> &separators = items[TFinishLayouts::Separators].Items;
    separators.reserve(Snapshot.LineBreaks.size());
    for (const auto &lineBreak : Snapshot.LineBreaks)
        separators.push_back({lineBreak.Token.Start, lineBreak.Token.End, lineBreak.Rule, 0, 0});
    return items;
}

// Where a range collection puts items added in text order: the first layer whose last item ends at
// or before the item's start, else a new one. A tree over the layers holds the smallest end of
// their last items; layers not yet made count as free, so the first free one from the left is also
// where a new layer goes.
class TLayerTree {
public:
    // Starts from the last ends of the layers made so far.
    void Reset(const std::vector<int> &Last)
    {
        FLeaves = 16;
        while (FLeaves <= Last.size())
            FLeaves *= 2;
        FTree.assign(2 * FLeaves, INT_MIN);
        std::copy(Last.begin(), Last.end(), FTree.begin() + std::ptrdiff_t(FLeaves));
        for (std::size_t n = FLeaves - 1; n >= 1; --n)
            FTree[n] = std::min(FTree[2 * n], FTree[2 * n + 1]);
    }
    // The layer of an item from Start to End, added after the others.
    int Place(int Start, int End)
    {
        std::size_t node = 1;
        while (node < FLeaves)
            node = FTree[2 * node] <= Start ? 2 * node : 2 * node + 1;
        const std::size_t layer = node - FLeaves;
        if (layer + 1 == FLeaves) {
            // The last leaf is taken: twice the leaves, the new ones free.
            std::vector<int> last(FTree.begin() + std::ptrdiff_t(FLeaves), FTree.end());
            Reset(last);
        }
        node = FLeaves + layer;
        FTree[node] = End;
        for (node /= 2; node >= 1; node /= 2)
            FTree[node] = std::min(FTree[2 * node], FTree[2 * node + 1]);
        return int(layer);
    }

private:
    std::vector<int> FTree;
    std::size_t FLeaves = 0;
};

// The same item, New moved by Delta (folds and staples: naming a block range IndexShift further
// on); the layer aside.
bool MovedAlike(TKind Kind, const TFinishItem &Old, const TFinishItem &New, int Delta, int IndexShift)
{
    return New.Start == Old.Start + Delta && New.End == Old.End + Delta && New.Rule == Old.Rule
           && New.Index == Old.Index + (Kind != TFinishLayouts::Separators ? IndexShift : 0);
}

// Lays out the new items of a collection against the old layout and finds which items at its
// front and back stay: the front as long as the items start alike in the same layer (some ending
// elsewhere), the back as long as they are the old ones moved by the edit, in the same layer.
//
// Items equal to the old ones before the first change take their old layers. From there the tree
// places them, fed with the last ends of the layers at that point; the old layout's last ends are
// followed along, aligned from the back. Once every layer's last end is the old one moved by the
// edit and the next item is the old one moved alike, the items take their old layers without the
// tree, for as long as they stay the old ones moved.
class TLayoutPass {
public:
    TLayoutPass(TKind Kind, const TFinishLayout &Old, TFinishLayout &New, int Delta, int IndexShift)
        : FKind(Kind), FOld(Old.Items), FNew(New.Items), FDelta(Delta), FIndexShift(IndexShift),
          FShift(std::ptrdiff_t(New.Items.size()) - std::ptrdiff_t(Old.Items.size())),
          FCommon(std::min(Old.Items.size(), New.Items.size()))
    {
    }
    // Sets every new item's layer; false when the items are not in text order or once Stop is set.
    bool Run(const std::atomic<bool> &Stop);
    std::size_t Front() const { return FFront; }
    // The items at the back that stay, at most those behind the front in both layouts.
    std::size_t Back() const
    {
        return std::min(FCommon - FFront, std::size_t(std::ptrdiff_t(FNew.size()) - 1 - FLastChanged));
    }
    // Per layer the items of the front; the kept items whose end changed.
    const std::vector<int> &Keep() const { return FKeep; }
    std::vector<TFinishPatch::TEnd> TakeEnds() { return std::move(FEnds); }

private:
    bool InOrder(const TFinishItem &Item)
    {
        const bool ordered = Item.Start >= FLastStart && Item.End >= Item.Start;
        FLastStart = Item.Start;
        return ordered;
    }
    void Grow(std::size_t Layer);
    bool Differs(std::size_t Layer) const
    {
        const int old = FOldLast[Layer];
        return FNewLast[Layer] != (old == INT_MIN ? INT_MIN : old + FDelta);
    }
    void SetLast(std::vector<int> &Last, std::size_t Layer, int End)
    {
        Grow(Layer);
        const bool before = Differs(Layer);
        Last[Layer] = End;
        FDiffering += int(Differs(Layer)) - int(before);
    }
    // The old item aligned with new item J from the back, or null.
    const TFinishItem *Aligned(std::size_t J) const
    {
        const std::ptrdiff_t i = std::ptrdiff_t(J) - FShift;
        return i >= 0 && std::size_t(i) < FOld.size() ? &FOld[std::size_t(i)] : nullptr;
    }
    // Whether the layers after new item J - 1 end as after its aligned old item, moved, and item J
    // is its aligned one moved.
    bool Converged(std::size_t J) const
    {
        const TFinishItem *old = Aligned(J);
        return FDiffering == 0 && FOldAt == std::ptrdiff_t(J) - 1 - FShift && old && MovedAlike(FKind, *old, FNew[J], FDelta, FIndexShift);
    }
    // Follows the old layout up to the item aligned with new item J.
    void FollowOld(std::ptrdiff_t J);
    void TrackFront(std::size_t J);
    void StartTree();

    TKind FKind;
    const std::vector<TFinishItem> &FOld;
    std::vector<TFinishItem> &FNew;
    int FDelta, FIndexShift;
    std::ptrdiff_t FShift; // new items more than old ones
    std::size_t FCommon;
    int FLastStart = INT_MIN;
    std::vector<int> FNewLast, FOldLast; // per layer its last item's end; INT_MIN: not made yet
    int FDiffering = 0;                  // layers whose last ends are not the old ones moved
    std::ptrdiff_t FOldAt = -1;          // the old items up to here are in FOldLast
    TLayerTree FTree;
    std::size_t FFront = 0;
    bool FFrontOpen = true;
    std::ptrdiff_t FLastChanged = -1; // the last new item that is not its aligned old one moved
    std::vector<int> FKeep;
    std::vector<TFinishPatch::TEnd> FEnds;
};

void TLayoutPass::Grow(std::size_t Layer)
{
    if (Layer < FNewLast.size())
        return;
    FNewLast.resize(Layer + 1, INT_MIN);
    FOldLast.resize(Layer + 1, INT_MIN);
    FKeep.resize(Layer + 1, 0);
}

void TLayoutPass::FollowOld(std::ptrdiff_t J)
{
    const std::ptrdiff_t to = std::min(J - FShift, std::ptrdiff_t(FOld.size()) - 1);
    while (FOldAt < to) {
        const TFinishItem &old = FOld[std::size_t(++FOldAt)];
        SetLast(FOldLast, std::size_t(old.Layer), old.End);
    }
}

void TLayoutPass::TrackFront(std::size_t J)
{
    if (!FFrontOpen)
        return;
    const TFinishItem &item = FNew[J];
    if (J >= FCommon || FOld[J].Start != item.Start || FOld[J].Rule != item.Rule || FOld[J].Index != item.Index
        || FOld[J].Layer != item.Layer) {
        FFrontOpen = false;
        return;
    }
    const std::size_t layer = std::size_t(item.Layer);
    Grow(layer);
    if (item.End != FOld[J].End)
        FEnds.push_back({item.Layer, FKeep[layer], item.End});
    ++FKeep[layer];
    FFront = J + 1;
}

void TLayoutPass::StartTree()
{
    // The old layout's last ends, moved back, where the new ones are those moved.
    FDiffering = 0;
    for (std::size_t l = 0; l < FNewLast.size(); ++l) {
        const int last = FNewLast[l];
        FOldLast[l] = last == INT_MIN ? INT_MIN : last - FDelta;
    }
    FTree.Reset(FNewLast);
}

bool TLayoutPass::Run(const std::atomic<bool> &Stop)
{
    const std::size_t count = FNew.size();
    std::size_t j = 0;
    // In front of the change: the old items and their layers.
    for (; j < FCommon; ++j) {
        TFinishItem &item = FNew[j];
        const TFinishItem &old = FOld[j];
        if (item.Start != old.Start || item.End != old.End || item.Rule != old.Rule || item.Index != old.Index)
            break;
        if ((j & 4095) == 0 && Stop)
            return false;
        if (!InOrder(item))
            return false;
        item.Layer = old.Layer;
        const std::size_t layer = std::size_t(old.Layer);
        Grow(layer);
        FNewLast[layer] = item.End;
        ++FKeep[layer];
    }
    FFront = j;
    FLastChanged = std::ptrdiff_t(j) - 1;
    // Both layouts' last ends are alike here, and the old items before j are followed.
    FOldLast = FNewLast;
    FOldAt = std::ptrdiff_t(j) - 1;
    FDiffering = 0;
    for (std::size_t l = 0; l < FNewLast.size(); ++l)
        FDiffering += int(Differs(l));
    FollowOld(std::ptrdiff_t(j) - 1);
    FTree.Reset(FNewLast);
    bool copying = false;
    for (; j < count; ++j) {
        if ((j & 4095) == 0 && Stop)
            return false;
        TFinishItem &item = FNew[j];
        if (!InOrder(item))
            return false;
        if (!copying && Converged(j))
            copying = true;
        const TFinishItem *old = Aligned(j);
        if (copying && !MovedAlike(FKind, *old, item, FDelta, FIndexShift)) {
            // Another change: the tree again, from where the items stopped being the old ones.
            copying = false;
            FOldAt = std::ptrdiff_t(j) - 1 - FShift;
            StartTree();
        }
        if (copying) {
            item.Layer = old->Layer;
            const std::size_t layer = std::size_t(item.Layer);
            Grow(layer);
            FNewLast[layer] = item.End;
        } else {
            item.Layer = FTree.Place(item.Start, item.End);
            SetLast(FNewLast, std::size_t(item.Layer), item.End);
            FollowOld(std::ptrdiff_t(j));
            if (!old || old->Layer != item.Layer || !MovedAlike(FKind, *old, item, FDelta, FIndexShift))
                FLastChanged = std::ptrdiff_t(j);
        }
        TrackFront(j);
    }
    return true;
}

std::vector<int> LayerSizes(const std::vector<TFinishItem> &Items)
{
    std::vector<int> sizes;
    for (const TFinishItem &item : Items) {
        if (std::size_t(item.Layer) >= sizes.size())
            sizes.resize(std::size_t(item.Layer) + 1, 0);
        ++sizes[std::size_t(item.Layer)];
    }
    return sizes;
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
void BuildFromLayout(TRangeCollection &Collection, TKind Kind, const TFinishLayout &Layout)
{
    std::vector<std::vector<std::unique_ptr<TRange>>> layers(Layout.LayerSizes.size());
    for (std::size_t l = 0; l < layers.size(); ++l)
        layers[l].reserve(std::size_t(Layout.LayerSizes[l]));
    for (const TFinishItem &item : Layout.Items)
        layers[std::size_t(item.Layer)].push_back(MakeItem(Kind, item));
    for (auto &layer : layers)
        Collection.AddLayer()->AppendShifted(layer, 0, layer.size(), 0);
}

// Lays out New; with Old, the layout of the current collection, answers the changes that turn
// that collection into New's. Null once Stop is set; false in Ordered when New's items are not in
// text order (they are then added one by one).
std::unique_ptr<TFinishPatch> LayOut(TKind Kind, const TFinishLayout *Old, TFinishLayout &New, int Delta, int IndexShift,
                                     const std::atomic<bool> &Stop, bool &Ordered)
{
    static const TFinishLayout none;
    TLayoutPass pass(Kind, Old ? *Old : none, New, Delta, IndexShift);
    Ordered = pass.Run(Stop);
    if (!Ordered || !Old) {
        if (Ordered)
            New.LayerSizes = LayerSizes(New.Items);
        return nullptr;
    }
    const std::vector<TFinishItem> &o = Old->Items;
    const std::vector<TFinishItem> &n = New.Items;
    const std::size_t front = pass.Front();
    const std::size_t back = pass.Back();
    auto patch = std::make_unique<TFinishPatch>();
    patch->Delta = Delta;
    patch->IndexShift = IndexShift;
    patch->Ends = pass.TakeEnds();
    patch->Keep = pass.Keep();
    const auto grow = [&](std::size_t Layer) {
        if (Layer >= patch->Keep.size())
            patch->Keep.resize(Layer + 1, 0);
    };
    for (std::size_t k = front; k < n.size() - back; ++k)
        grow(std::size_t(n[k].Layer));
    if (!Old->LayerSizes.empty())
        grow(Old->LayerSizes.size() - 1);
    const std::size_t layers = patch->Keep.size();
    patch->Drop.assign(layers, 0);
    patch->Tail.assign(layers, 0);
    patch->Added.resize(layers);
    for (std::size_t k = front; k < o.size() - back; ++k)
        ++patch->Drop[std::size_t(o[k].Layer)];
    for (std::size_t l = 0; l < Old->LayerSizes.size(); ++l)
        patch->Tail[l] = Old->LayerSizes[l] - patch->Keep[l] - patch->Drop[l];
    for (std::size_t k = front; k < n.size() - back; ++k)
        patch->Added[std::size_t(n[k].Layer)].push_back(MakeItem(Kind, n[k]));
    New.LayerSizes.assign(layers, 0);
    for (std::size_t l = 0; l < layers; ++l)
        New.LayerSizes[l] = patch->Keep[l] + int(patch->Added[l].size()) + patch->Tail[l];
    while (!New.LayerSizes.empty() && New.LayerSizes.back() == 0)
        New.LayerSizes.pop_back();
    patch->LayerCount = int(New.LayerSizes.size());
    patch->Replaced = (o.size() - back - front) + (n.size() - back - front);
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
        const int shift = Patch.IndexShift;
        switch (Kind) {
        case TFinishLayouts::Folds:
            list->Splice(Patch.Keep[i], Patch.Drop[i], Patch.Added[i], Patch.Delta, Dropped,
                         [shift](TRange &Range) { static_cast<TCollapsibleRange &>(Range).RangeIndex += shift; });
            break;
        case TFinishLayouts::Staples:
            list->Splice(Patch.Keep[i], Patch.Drop[i], Patch.Added[i], Patch.Delta, Dropped,
                         [](TRange &Range) { static_cast<TBlockStaple &>(Range).XPos = -1; });
            break;
        default:
            list->Splice(Patch.Keep[i], Patch.Drop[i], Patch.Added[i], Patch.Delta, Dropped, [](TRange &) {});
            break;
        }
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
                                                 const std::atomic<bool> &Stop, TFinishBuffers *Spare)
{
    auto update = std::make_unique<TFinishUpdate>();
    update->Fresh = std::make_unique<TFinishCollections>();
    auto layouts = std::make_shared<TFinishLayouts>();
    layouts->TextLength = Snapshot.TextLength;
    layouts->RangeCount = Snapshot.RangeCount;
    layouts->SnapshotVersion = Snapshot.Version;
    bool whole[TFinishLayouts::KindCount];
    std::array<TFinishLayout, TFinishLayouts::KindCount> all = ItemsOf(Snapshot, Previous.get(), Spare, update->ItemsFromLayouts);
    for (int k = 0; k < TFinishLayouts::KindCount; ++k) {
        const auto kind = TKind(k);
        auto layout = std::make_shared<TFinishLayout>(std::move(all[std::size_t(k)]));
        const TFinishLayout *old = Previous ? Previous->Kinds[k].get() : nullptr;
        bool ordered = false;
        auto patch = LayOut(kind, old, *layout, Previous ? Snapshot.TextLength - Previous->TextLength : 0,
                            Previous ? Snapshot.RangeCount - Previous->RangeCount : 0, Stop, ordered);
        if (Stop)
            return nullptr;
        whole[k] = !ordered;
        if (whole[k])
            continue;
        layouts->Kinds[k] = layout;
        if (patch)
            update->Patches[k] = std::move(patch);
        else
            BuildFromLayout(update->Fresh->Of(kind), kind, *layout);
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
                                     std::function<void()> OnDone, std::shared_ptr<const TFinishLayouts> Previous,
                                     TFinishBuffers Spare)
    : FSnapshot(std::move(Snapshot)), FPrevious(std::move(Previous)), FSpare(std::move(Spare)), FGeneration(Generation)
{
    FThread = std::thread([this, OnDone = std::move(OnDone)] {
        FResult = BuildFinishUpdate(*FSnapshot, FPrevious, FStop, &FSpare);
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
