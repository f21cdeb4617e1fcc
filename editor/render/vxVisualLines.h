#pragma once
// TVisualLineIndex: how many visual lines each text line shows (1 for a line without a layout
// record, its sub-line count once laid out, 0 when hidden or folded away), kept as prefix sums in
// a Fenwick tree so that the visual index of a line, the line of a visual index and the total cost
// O(log n). A change of the line count invalidates it; it is rebuilt in one pass on next use.

#include <functional>
#include <vector>

class TVisualLineIndex {
public:
    // Rebuilds for Count lines, CountOf(line) giving each line's visual lines.
    void Rebuild(int Count, const std::function<int(int)> &CountOf);
    bool Valid() const { return FValid; }
    void Invalidate() { FValid = false; }
    int LineCount() const { return int(FCounts.size()); }

    // Sets one line's count (nothing when the index is not valid or Line is outside it).
    void Set(int Line, int Count);
    int CountOf(int Line) const;
    // Visual lines of the lines before Line.
    int Before(int Line) const;
    int Total() const { return FTotal; }
    // The line holding visual index V and V's offset inside it; the line count when V is at or
    // past the total.
    int LineAt(int V, int &Offset) const;

private:
    std::vector<int> FCounts;
    std::vector<int> FTree; // 1-based Fenwick tree over FCounts
    int FTotal = 0;
    int FTopBit = 0;
    bool FValid = false;
};
