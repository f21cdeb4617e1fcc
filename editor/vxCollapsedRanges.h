#pragma once
// The folded parts of one editor control's text. Each collapsed range keeps its first line
// visible and hides the lines after it; HiddenLines holds the union of the hidden line spans
// (line numbers used as positions), so that a line's visibility is one lookup.

#include "Components.h"
#include "vxLists.h"

#include <QString>
#include <memory>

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

    // Inserts by Line (after ranges of the same line) and hides its lines.
    void Add(std::unique_ptr<TCollapsedRange> Range);
    void Clear();
    void RebuildHiddenLines();
    int Count() const { return FRanges.GetCount(); }
    TCollapsedRange *Items(int Index) const { return static_cast<TCollapsedRange *>(FRanges.GetItems(Index)); }
    TCollapsedRange *ByLine(int Line) const;
    int IndexOfLine(int Line) const;
    void Delete(int Index);
    // Follows an edit of Count characters inserted (> 0) or deleted (< 0) at Pos that added
    // LineChange lines. True when a range was opened or lines moved.
    bool TextChanged(int Pos, int Count, int LineChange);
    bool IsLineVisible(int Line) const { return FHiddenLines.IndexAt(Line) < 0; }
    const TRangeList &HiddenLines() const { return FHiddenLines; }

    void Assign(const TPersistent *Source) override;

private:
    TSortedList FRanges{true};
    TRangeList FHiddenLines{true};
};
