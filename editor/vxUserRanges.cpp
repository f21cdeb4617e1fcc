/*
 * Keeps stretches of a memo's text, with their style, line breaks and folding, and answers which
 * one covers a position or folds at a line. A range stores character positions and derives its
 * line numbers from the memo as they are set. Beside the collection itself stand three lists of
 * styled, collapsible and line-break ranges; setters that affect membership call Relist, so the
 * lists stay in collection order. Lookups report nothing while the collection is inactive, and the
 * fold queries read just the collapsible list.
 */
#include "vxUserRanges.h"

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"

TUserRange::TUserRange(TCollection *Collection) : TCollectionItem(Collection) {}

TUserRange::~TUserRange()
{
    // The range leaves the side lists while it is still whole. Lines are marked dirty just for a
    // styled range, and not while the whole collection is going down.
    if (TUserRanges *ranges = Ranges()) {
        ranges->Relist(this, true);
        if (!FStyle.isEmpty() && ranges->Memo() && !ranges->FDestroying)
            ranges->Memo()->MarkLinesDirty(false);
    }
}

TUserRanges *TUserRange::Ranges() const { return qobject_cast<TUserRanges *>(Collection()); }

void TUserRange::Relist()
{
    if (TUserRanges *ranges = Ranges())
        ranges->Relist(this, false);
}

// The line is worked out here and kept, so without a memo the old line number stays.
void TUserRange::SetStartPos(int Value)
{
    FStartPos = Value;
    if (TUserRanges *ranges = Ranges(); ranges && ranges->Memo())
        FStartLine = ranges->Memo()->PosToCaret(Value).y();
    Changed(false);
}

void TUserRange::SetEndPos(int Value)
{
    FEndPos = Value;
    if (TUserRanges *ranges = Ranges(); ranges && ranges->Memo()) {
        const QPoint at = ranges->Memo()->PosToCaret(Value);
        FEndLine = at.x() == 0 && at.y() > 0 ? at.y() - 1 : at.y();
    }
    Changed(false);
}

void TUserRange::SetStartLine(int Value)
{
    TUserRanges *ranges = Ranges();
    if (!ranges || !ranges->Memo())
        return;
    // Line starts count from 1 and positions from 0, so a line start of 11 becomes position 10.
    SetStartPos(std::max(ranges->Memo()->GetLines()->GetLineStart(Value) - 1, 0));
}

void TUserRange::SetEndLine(int Value)
{
    TUserRanges *ranges = Ranges();
    if (!ranges || !ranges->Memo())
        return;
    const TSyntMemoStrings *lines = ranges->Memo()->GetLines();
    if (Value < 0 || Value >= lines->GetCount())
        return;
    // The range runs up to the start of the next line and so takes in the line break; SetEndPos
    // then sees column 0 and steps back to Value. The last line has no next start, so the text
    // length is used.
    SetEndPos(Value + 1 < lines->GetCount() ? lines->GetLineStart(Value + 1) - 1 : lines->GetTextLength());
}

void TUserRange::SetStyle(const QString &Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    // Must follow the assignment, because Relist reads the new style to decide whether the range
    // belongs in FStyled.
    Relist();
    if (TUserRanges *ranges = Ranges(); ranges && ranges->Memo())
        ranges->Memo()->MarkLinesDirty(false);
    Changed(false);
}

void TUserRange::SetLineBreaks(TLineBreakBound Value)
{
    if (Value == FLineBreaks)
        return;
    FLineBreaks = Value;
    Relist();
    Changed(false);
}

void TUserRange::SetLineBreakColor(TColor Value)
{
    if (Value == FLineBreakColor)
        return;
    FLineBreakColor = Value;
    Changed(false);
}

void TUserRange::SetCollapsable(bool Value)
{
    if (Value == FCollapsable)
        return;
    FCollapsable = Value;
    Relist();
    Changed(false);
}

void TUserRange::SetHighlightLines(bool Value)
{
    if (Value == FHighlightLines)
        return;
    FHighlightLines = Value;
    Changed(false);
}

void TUserRange::SetFlags(int Flags)
{
    // Bits 0 and 1 hold the line break bounds, 4 collapsing and 8 highlighting: 13 means bound 1
    // with both switches on.
    SetLineBreaks(TLineBreakBound::fromInt(Flags & 3));
    SetCollapsable((Flags & 4) != 0);
    SetHighlightLines((Flags & 8) != 0);
}

void TUserRange::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TUserRange *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetLineBreaks(other->FLineBreaks);
    SetCollapsable(other->FCollapsable);
    SetStyle(other->FStyle);
    // Positions go through the setters so that the line numbers come from this range's own memo,
    // not from the source's.
    SetStartPos(other->FStartPos);
    SetEndPos(other->FEndPos);
}

// ---- The collection ------------------------------------------------------------------------------------

TUserRanges::TUserRanges(TCustomSyntaxMemo *Memo, QObject *Owner)
    : TCollection(ItemClassOf<TUserRange>(), Owner), FMemo(Memo)
{
}

TUserRanges::~TUserRanges()
{
    // Set before Clear, so that dying ranges do not ask the memo to repaint. Clearing here, not in
    // the base destructor, keeps the lists and the cast in Ranges() usable for them.
    FDestroying = true;
    Clear();
}

void TUserRanges::SetActive(bool Value)
{
    FActive = Value;
    if (Count() > 0 && FMemo)
        FMemo->FormatChanged();
}

void TUserRanges::Relist(TUserRange *Range, bool Remove)
{
    // Taking the range out first means that repeated calls never list it twice.
    FStyled.removeAll(Range);
    FCollapsible.removeAll(Range);
    FLineBreakRanges.removeAll(Range);
    if (Remove)
        return;
    // The lists keep collection order.
    auto insert = [this, Range](QList<TUserRange *> &List) {
        const int index = Range->Index();
        int at = 0;
        // With indexes 0, 2 and 5 listed, a range of index 3 goes in at place 2.
        while (at < List.size() && List[at]->Index() < index)
            ++at;
        List.insert(at, Range);
    };
    if (!Range->Style().isEmpty())
        insert(FStyled);
    if (Range->Collapsable())
        insert(FCollapsible);
    if (Range->LineBreaks())
        insert(FLineBreakRanges);
}

void TUserRanges::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    if (Action == cnAdded)
        return;
    // Compared by address only: an item freed directly is no longer a whole range here.
    auto drop = [Item](QList<TUserRange *> &List) {
        List.removeIf([Item](TUserRange *Range) { return static_cast<TCollectionItem *>(Range) == Item; });
    };
    drop(FStyled);
    drop(FCollapsible);
    drop(FLineBreakRanges);
}

void TUserRanges::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    // While the memo is inside an update block no repaint is requested from here.
    if (FMemo && !FDestroying && FMemo->UpdateCount() == 0)
        FMemo->viewport()->update();
}

TUserRange *TUserRanges::RangeAtPos(int APos) const
{
    if (!FActive)
        return nullptr;
    TUserRange *best = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TUserRange *range = Items(i);
        // The end is exclusive and the latest start wins, which picks the inner of two nested
        // ranges: with 0-20 and 5-10, position 7 gives the second and position 10 the first. On
        // equal starts the earlier item stays.
        if (range->StartPos() <= APos && APos < range->EndPos() && (!best || range->StartPos() > best->StartPos()))
            best = range;
    }
    return best;
}

TUserRange *TUserRanges::FindRange(int Pos, int Len) const
{
    if (!FActive)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->StartPos() == Pos && Items(i)->EndPos() == Pos + Len)
            return Items(i);
    return nullptr;
}

TUserRange *TUserRanges::CollapsibleAtLine(int Line) const
{
    if (!FActive)
        return nullptr;
    // A range within one line has nothing to fold and is passed over; if several start here, the
    // first in collection order is returned.
    for (TUserRange *range : FCollapsible)
        if (range->StartLine() == Line && range->StartLine() < range->EndLine())
            return range;
    return nullptr;
}

int TUserRanges::GetLineFoldState(int Line) const
{
    // The result is -3 outside any fold, -2 inside one, -1 on its last line and 0 on its first.
    // The largest value wins, so a line that ends one range and starts another gives 0.
    int state = -3;
    if (!FActive)
        return state;
    for (const TUserRange *range : FCollapsible) {
        if (range->StartLine() >= range->EndLine())
            continue;
        if (Line == range->StartLine())
            state = std::max(state, 0);
        else if (Line == range->EndLine())
            state = std::max(state, -1);
        else if (range->StartLine() < Line && Line < range->EndLine())
            state = std::max(state, -2);
    }
    return state;
}
