/*
 * Keeps two lists in step: the folded ranges sorted by first line, and the line spans they hide.
 * Adding a range extends the spans directly, while deleting a range or moving lines rebuilds them
 * from the ranges, since overlapping folds share hidden lines and one fold's part cannot simply be
 * taken out.
 */
#include "vxCollapsedRanges.h"

void TCollapsedRanges::Add(std::unique_ptr<TCollapsedRange> Range)
{
    const int first = Range->Line + 1;
    const int end = Range->Line + Range->LineCount;
    FRanges.Add(Range.release());
    if (first < end)
        FHiddenLines.Add(std::make_unique<TRange>(first, end));
}

void TCollapsedRanges::Clear()
{
    FRanges.Clear();
    FHiddenLines.Clear();
}

void TCollapsedRanges::RebuildHiddenLines()
{
    FHiddenLines.Clear();
    for (int i = 0; i < Count(); ++i) {
        const TCollapsedRange *range = Items(i);
        if (range->LineCount > 1)
            FHiddenLines.Add(std::make_unique<TRange>(range->Line + 1, range->Line + range->LineCount));
    }
}

TCollapsedRange *TCollapsedRanges::ByLine(int Line) const
{
    const int index = IndexOfLine(Line);
    return index < 0 ? nullptr : Items(index);
}

int TCollapsedRanges::IndexOfLine(int Line) const
{
    int index = FRanges.IndexAtOrBefore(Line);
    if (index < 0 || Items(index)->Line != Line)
        return -1;
    // The first of several ranges on one line.
    while (index > 0 && Items(index - 1)->Line == Line)
        --index;
    return index;
}

void TCollapsedRanges::Delete(int Index)
{
    FRanges.Delete(Index);
    RebuildHiddenLines();
}

bool TCollapsedRanges::TextChanged(int Pos, int Count, int LineChange)
{
    bool deleted = false;
    // Runs from the end because deleting an item shifts the later ones down.
    for (int i = this->Count() - 1; i >= 0; --i) {
        TCollapsedRange *range = Items(i);
        if (Pos > range->EndPos)
            continue;
        range->Valid = false;
        // An insertion at or before the start moves the range. A deletion must also end by the
        // start: removing 5 characters at 10 moves a range starting at 15 to 10, but opens one
        // starting at 12.
        if (Pos <= range->StartPos && range->StartPos >= Pos - Count) {
            range->StartPos += Count;
            range->EndPos += Count;
            range->Line += LineChange;
        } else {
            FRanges.Delete(i);
            deleted = true;
        }
    }
    const bool changed = deleted || LineChange != 0;
    if (changed)
        RebuildHiddenLines();
    return changed;
}

void TCollapsedRanges::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TCollapsedRanges *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear would otherwise empty the source before it is copied.
    if (other == this)
        return;
    Clear();
    for (int i = 0; i < other->Count(); ++i) {
        auto copy = std::make_unique<TCollapsedRange>(0, 0, 0, 0);
        copy->Assign(*other->Items(i));
        Add(std::move(copy));
    }
}
