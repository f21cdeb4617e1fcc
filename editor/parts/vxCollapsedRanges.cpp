/*
 * Maintains the folds of a text in two linked structures: the ranges ordered by first line, and
 * the spans of lines they hide. The range list does not own its items, so this class frees them
 * and can empty and refill the list while reordering. Adding one range only adds its span; bulk
 * changes, deletions and line moves end in RebuildHiddenLines, which relies on the line order.
 * Visibility queries read the hidden spans alone.
 */
#include "vxCollapsedRanges.h"

#include <algorithm>

TCollapsedRanges::~TCollapsedRanges() { Clear(); }

void TCollapsedRanges::AddSpan(const TCollapsedRange &Range)
{
    if (Range.LineCount > 1)
        FHiddenLines.Add(std::make_unique<TRange>(Range.Line + 1, Range.Line + Range.LineCount));
}

void TCollapsedRanges::Add(std::unique_ptr<TCollapsedRange> Range)
{
    const int line = Range->Line;
    // From here the raw pointer is the owner, until Clear, Delete or DeleteWhere frees the range.
    TCollapsedRange *range = Range.release();
    if (Count() == 0 || line >= Items(Count() - 1)->Line) {
        FRanges.Add(range);
    } else {
        // After every range of the same line: rebuilt in order (rare: folds are mostly made in
        // text order).
        std::vector<TCollapsedRange *> all;
        all.reserve(std::size_t(Count()) + 1);
        bool placed = false;
        for (int i = 0; i < Count(); ++i) {
            if (!placed && Items(i)->Line > line) {
                all.push_back(range);
                placed = true;
            }
            all.push_back(Items(i));
        }
        if (!placed)
            all.push_back(range);
        // Empties the list without freeing the ranges, which are still held in the vector.
        FRanges.Clear();
        for (TCollapsedRange *item : all)
            FRanges.Add(item);
    }
    AddSpan(*range);
}

void TCollapsedRanges::AddAll(std::vector<std::unique_ptr<TCollapsedRange>> Ranges)
{
    if (Ranges.empty())
        return;
    std::vector<TCollapsedRange *> all;
    all.reserve(std::size_t(Count()) + Ranges.size());
    for (int i = 0; i < Count(); ++i)
        all.push_back(Items(i));
    for (std::unique_ptr<TCollapsedRange> &range : Ranges)
        all.push_back(range.release());
    // Stable: ranges of one line keep the order they came in, the ones held first.
    std::stable_sort(all.begin(), all.end(),
                     [](const TCollapsedRange *A, const TCollapsedRange *B) { return A->Line < B->Line; });
    FRanges.Clear();
    for (TCollapsedRange *item : all)
        FRanges.Add(item);
    RebuildHiddenLines();
}

void TCollapsedRanges::Clear()
{
    // Must come before FRanges.Clear, which would drop the last pointers to the ranges.
    for (int i = 0; i < Count(); ++i)
        delete Items(i);
    FRanges.Clear();
    FHiddenLines.Clear();
}

void TCollapsedRanges::RebuildHiddenLines()
{
    FHiddenLines.Clear();
    // The ranges come in line order, so their spans start in order: nested, overlapping and
    // touching ones merge here and each merged span is appended once.
    int start = -1;
    int end = -1;
    for (int i = 0; i < Count(); ++i) {
        const TCollapsedRange *range = Items(i);
        if (range->LineCount <= 1)
            continue;
        const int first = range->Line + 1;
        const int last = range->Line + range->LineCount;
        // Spans [3, 7), [5, 7) and [7, 10) become one [3, 10): the second is nested, and the third
        // touches because its first line equals the exclusive end.
        if (start >= 0 && first <= end) {
            end = std::max(end, last);
            continue;
        }
        if (start >= 0)
            FHiddenLines.Add(std::make_unique<TRange>(start, end));
        start = first;
        end = last;
    }
    if (start >= 0)
        FHiddenLines.Add(std::make_unique<TRange>(start, end));
}

TCollapsedRange *TCollapsedRanges::ByLine(int Line) const
{
    const int index = IndexOfLine(Line);
    return index < 0 ? nullptr : Items(index);
}

int TCollapsedRanges::IndexOfLine(int Line) const
{
    // The search may land on any of several ranges with this line, so the loop below steps back to
    // the first.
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
    TCollapsedRange *range = Items(Index);
    FRanges.Delete(Index);
    delete range;
    RebuildHiddenLines();
}

int TCollapsedRanges::DeleteWhere(const std::function<bool(const TCollapsedRange &)> &Condition)
{
    std::vector<TCollapsedRange *> kept;
    kept.reserve(std::size_t(Count()));
    int deleted = 0;
    for (int i = 0; i < Count(); ++i) {
        TCollapsedRange *range = Items(i);
        // Freed ranges stay in FRanges until it is refilled below, so Condition must look only at
        // its argument and not at this collection.
        if (Condition(*range)) {
            delete range;
            ++deleted;
        } else {
            kept.push_back(range);
        }
    }
    if (deleted == 0)
        return 0;
    FRanges.Clear();
    for (TCollapsedRange *item : kept)
        FRanges.Add(item);
    RebuildHiddenLines();
    return deleted;
}

void TCollapsedRanges::Resort()
{
    std::vector<TCollapsedRange *> all;
    all.reserve(std::size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        all.push_back(Items(i));
    // Stable, so ranges that end up on the same line keep their previous relative order.
    std::stable_sort(all.begin(), all.end(),
                     [](const TCollapsedRange *A, const TCollapsedRange *B) { return A->Line < B->Line; });
    FRanges.Clear();
    for (TCollapsedRange *item : all)
        FRanges.Add(item);
    RebuildHiddenLines();
}

bool TCollapsedRanges::TextChanged(int Pos, int Count, int LineChange)
{
    bool deleted = false;
    // An edit behind a range leaves it alone, one before it shifts it, and one that touches it
    // opens it. The member count needs "this" because the parameter Count hides it.
    for (int i = this->Count() - 1; i >= 0; --i) {
        TCollapsedRange *range = Items(i);
        if (Pos > range->EndPos)
            continue;
        range->Valid = false;
        // For a deletion, Pos - Count is the end of the removed text. With 3 characters deleted at
        // 10, a range starting at 13 moves to 10, while one starting at 12 lost text and is
        // opened.
        if (Pos <= range->StartPos && range->StartPos >= Pos - Count) {
            range->StartPos += Count;
            range->EndPos += Count;
            range->Line += LineChange;
        } else {
            // Marked for the one pass below.
            range->LineCount = -1;
            deleted = true;
        }
    }
    // DeleteWhere rebuilds the hidden lines itself, so a separate rebuild is needed only when
    // lines moved and nothing was opened.
    if (deleted)
        DeleteWhere([](const TCollapsedRange &Range) { return Range.LineCount < 0; });
    else if (LineChange != 0)
        RebuildHiddenLines();
    return deleted || LineChange != 0;
}

int TCollapsedRanges::NextVisibleLine(int Line) const
{
    const int index = FHiddenLines.IndexAt(Line);
    return index < 0 ? Line : FHiddenLines.GetItems(index)->EndPos;
}

int TCollapsedRanges::PrevVisibleLine(int Line) const
{
    const int index = FHiddenLines.IndexAt(Line);
    return index < 0 ? Line : std::max(FHiddenLines.GetItems(index)->StartPos - 1, -1);
}

void TCollapsedRanges::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TCollapsedRanges *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear would free the very ranges about to be copied.
    if (other == this)
        return;
    Clear();
    std::vector<std::unique_ptr<TCollapsedRange>> copies;
    copies.reserve(std::size_t(other->Count()));
    for (int i = 0; i < other->Count(); ++i) {
        // The zeros are placeholders that Assign overwrites.
        auto copy = std::make_unique<TCollapsedRange>(0, 0, 0, 0);
        copy->Assign(*other->Items(i));
        copies.push_back(std::move(copy));
    }
    AddAll(std::move(copies));
}
