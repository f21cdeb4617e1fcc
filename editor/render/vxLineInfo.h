#pragma once
// TLineInfo: the layout of one text line — where word wrap breaks it into sub-lines, how tall each
// sub-line is, how wide the widest one is, and whether the line shows at all. The control keeps
// one per text line (or none: one sub-line of the default height) and lays it out again when it
// is dirty.

#include <climits>
#include <vector>

class TLineInfo {
public:
    // Number of sub-lines: word breaks + 1.
    int GetSubLineCount() const { return int(WordBreaks.size()) + 1; }
    // 0 past the end.
    int GetSubLineHeight(int Index) const;
    void SetSubLineHeight(int Index, int Height);
    // Sum of the sub-line heights.
    int GetHeight() const;
    // The character index that begins sub-line Index + 1: -1 without breaks, INT_MAX past the last.
    int GetWordBreak(int Index) const;
    // Replaces break Index or appends exactly one after the last; anything else raises
    // "Invalid wordbreak setting".
    void SetWordBreak(int Index, int Value);
    // The sub-line that holds character X: the first whose break lies after X, else the last.
    int SubLineOf(int X) const;
    // The character index where sub-line Index starts (0 for the first).
    int SubLineStart(int Index) const;
    // Breaks dropped, heights emptied, widest 0.
    void Clear();
    // Drops the break positions and the measuring shortcuts; the record counts one sub-line.
    void DropBreaks();
    // The number of visual lines the record stands for: 0 when hidden.
    int VisualCount() const { return Hidden ? 0 : GetSubLineCount(); }

    std::vector<int> WordBreaks;     // index in the line of the first character of sub-line 1, 2, ...
    std::vector<int> SubLineHeights; // height of sub-line 0, 1, ...
    std::vector<int> SubLineWidths;  // width of each sub-line (the widest is their maximum)
    bool Hidden = false;             // no visible text: no visual lines
    bool Dirty = true;               // to be laid out again
    int Widest = 0;                  // width of the widest sub-line
    // For each break, the last character its wrap search looked at: an edit after it leaves the
    // break as it is.
    std::vector<int> BreakReach;
    // The display column at each break (tabs after it expand from there).
    std::vector<int> BreakColumns;

    // After an edit of a wrapped line: the first sub-line to lay out again (the breaks before it
    // stay) and the old breaks after the change, already moved by the edit, that a new layout may
    // meet again and stop at. -1: lay the whole line out.
    int RelayoutFrom = -1;
    std::vector<int> ShiftedBreaks;
    std::vector<int> ShiftedHeights;
    std::vector<int> ShiftedWidths;
    std::vector<int> ShiftedReach;
    std::vector<int> ShiftedColumns;

    // Hit tests on a long line need not measure it from column 0 each time: x positions (from the
    // line's left edge) at run starts every CheckpointStep characters, kept until the next layout.
    struct Checkpoint {
        int Char;   // character index in the line
        int Column; // display column there
        int X;      // pixels from the line's left x
        int SubLine;
    };
    static constexpr int CheckpointStep = 2048;
    std::vector<Checkpoint> Checkpoints;
    // The last checkpoint at or before character Char on sub-line SubLine, else null.
    const Checkpoint *CheckpointBefore(int Char, int SubLine) const;
    void AddCheckpoint(const Checkpoint &Point);
};
