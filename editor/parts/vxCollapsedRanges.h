#pragma once
// The folded parts of one editor control's text. Each collapsed range keeps its first line
// visible and hides the lines after it; HiddenLines holds the union of the hidden line spans
// (line numbers used as positions), so that a line's visibility, and the next or previous line
// that shows, is one binary search.
//
// Invariant: HiddenLines equals the union of the spans [Line + 1, Line + LineCount) of the
// ranges. Changes that touch many ranges at once (a full collapse, expanding a span, results of
// a new analysis) go through the bulk operations, which rebuild HiddenLines once.

#include "Components.h"
#include "vxLists.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCollapsedRange : public TSortedItem {
public:
    TCollapsedRange(int ALine, int AStartPos, int AEndPos, int ALineCount)
        : Line(ALine), StartPos(AStartPos), EndPos(AEndPos), LineCount(ALineCount)
    {
    }
    int GetKey() const override { return Line; }
    void Assign(const TCollapsedRange &Source) { *this = Source; }

    int Line;      // first line, stays visible
    int StartPos;  // 0-based offset where the folded text begins
    int EndPos;    // 0-based offset where it ends
    int LineCount; // lines from Line to the last hidden line, both included
    bool Valid = true;   // False once an edit moved or preceded the range, until re-resolved
    bool Manual = false; // folded from an explicit text span: never re-resolved
    QString Text;        // text of the collapsed mark
};

class TCollapsedRanges : public TPersistent {
    Q_OBJECT
public:
    explicit TCollapsedRanges(QObject *Owner = nullptr) : TPersistent(Owner) {}
    ~TCollapsedRanges() override;

    // Inserts by Line (after ranges of the same line) and hides its lines.
    void Add(std::unique_ptr<TCollapsedRange> Range);
    // Inserts many ranges and rebuilds HiddenLines once.
    void AddAll(std::vector<std::unique_ptr<TCollapsedRange>> Ranges);
    void Clear();
    void RebuildHiddenLines();
    int Count() const { return FRanges.GetCount(); }
    TCollapsedRange *Items(int Index) const { return static_cast<TCollapsedRange *>(FRanges.GetItems(Index)); }
    TCollapsedRange *ByLine(int Line) const;
    int IndexOfLine(int Line) const;
    void Delete(int Index);
    // Frees every range Condition holds for and rebuilds HiddenLines once; the number freed.
    int DeleteWhere(const std::function<bool(const TCollapsedRange &)> &Condition);
    // Restores the Line order after ranges were given new lines in place (HiddenLines rebuilt).
    void Resort();
    // Follows an edit of Count characters inserted (> 0) or deleted (< 0) at Pos that added
    // LineChange lines. True when a range was opened or lines moved.
    bool TextChanged(int Pos, int Count, int LineChange);

    bool IsLineVisible(int Line) const { return FHiddenLines.IndexAt(Line) < 0; }
    // Line when it shows, else the first shown line after the hidden span that holds it (which
    // may be the line count when the span reaches the text end).
    int NextVisibleLine(int Line) const;
    // Line when it shows, else the last shown line before its hidden span (never below -1).
    int PrevVisibleLine(int Line) const;
    const TRangeList &HiddenLines() const { return FHiddenLines; }

    void Assign(const TPersistent *Source) override;

private:
    void AddSpan(const TCollapsedRange &Range);

    // Not owning: the ranges are freed here, so that bulk deletions can rebuild the order
    // without freeing what they keep.
    TSortedList FRanges{false};
    TRangeList FHiddenLines{true};
};
