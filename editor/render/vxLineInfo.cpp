/*
 * Keeps the record of one line's wrapping: break positions with their reach and columns, and per
 * sub-line heights and widths, which after a layout run one entry longer than the breaks. Lookups
 * turn a character into a sub-line by binary search, so breaks must be stored in ascending order.
 * Checkpoints are kept sorted by character too, and both resets drop them because they describe
 * the dropped layout.
 */
#include "vxLineInfo.h"

#include "Exception.h"

#include <algorithm>
#include <numeric>

int TLineInfo::GetSubLineHeight(int Index) const
{
    return Index >= 0 && Index < int(SubLineHeights.size()) ? SubLineHeights[std::size_t(Index)] : 0;
}

void TLineInfo::SetSubLineHeight(int Index, int Height)
{
    if (Index < 0)
        return;
    // Heights may be set out of order; skipped sub-lines read as 0 until they are set.
    if (Index >= int(SubLineHeights.size()))
        SubLineHeights.resize(std::size_t(Index) + 1, 0);
    SubLineHeights[std::size_t(Index)] = Height;
}

int TLineInfo::GetHeight() const
{
    return std::accumulate(SubLineHeights.begin(), SubLineHeights.end(), 0);
}

int TLineInfo::GetWordBreak(int Index) const
{
    if (WordBreaks.empty())
        return -1;
    if (Index < 0)
        return 0;
    return Index < int(WordBreaks.size()) ? WordBreaks[std::size_t(Index)] : INT_MAX;
}

void TLineInfo::SetWordBreak(int Index, int Value)
{
    if (Index >= 0 && Index < int(WordBreaks.size())) {
        WordBreaks[std::size_t(Index)] = Value;
        return;
    }
    if (Index != int(WordBreaks.size()))
        throw Exception(QStringLiteral("Invalid wordbreak setting"));
    WordBreaks.push_back(Value);
}

int TLineInfo::SubLineOf(int X) const
{
    // With breaks 10 and 20, character 9 gives 0, 10 gives 1 and 25 gives 2: a break belongs to
    // the sub-line it begins.
    const auto it = std::upper_bound(WordBreaks.begin(), WordBreaks.end(), X);
    return int(it - WordBreaks.begin());
}

int TLineInfo::SubLineStart(int Index) const
{
    if (Index <= 0 || WordBreaks.empty())
        return 0;
    // An index past the last sub-line is answered with the last break.
    return WordBreaks[std::size_t(std::min(Index, int(WordBreaks.size())) - 1)];
}

void TLineInfo::Clear()
{
    WordBreaks.clear();
    BreakReach.clear();
    BreakColumns.clear();
    SubLineHeights.clear();
    SubLineWidths.clear();
    Widest = 0;
    Checkpoints.clear();
}

void TLineInfo::DropBreaks()
{
    WordBreaks.clear();
    BreakReach.clear();
    BreakColumns.clear();
    RelayoutFrom = -1;
    ShiftedReach.clear();
    ShiftedColumns.clear();
    ShiftedBreaks.clear();
    ShiftedHeights.clear();
    ShiftedWidths.clear();
    Checkpoints.clear();
    // Erase rather than resize: only shrinking is meant, and the optimiser then sees no growth path.
    if (SubLineHeights.size() > 1)
        SubLineHeights.erase(SubLineHeights.begin() + 1, SubLineHeights.end());
    if (SubLineWidths.size() > 1)
        SubLineWidths.erase(SubLineWidths.begin() + 1, SubLineWidths.end());
}

const TLineInfo::Checkpoint *TLineInfo::CheckpointBefore(int Char, int SubLine) const
{
    auto it = std::upper_bound(Checkpoints.begin(), Checkpoints.end(), Char,
                               [](int c, const Checkpoint &p) { return c < p.Char; });
    // Sub-lines grow with the character, so once an earlier sub-line turns up no match can follow.
    while (it != Checkpoints.begin()) {
        --it;
        if (it->SubLine == SubLine)
            return &*it;
        if (it->SubLine < SubLine)
            break;
    }
    return nullptr;
}

void TLineInfo::AddCheckpoint(const Checkpoint &Point)
{
    auto it = std::lower_bound(Checkpoints.begin(), Checkpoints.end(), Point.Char,
                               [](const Checkpoint &p, int c) { return p.Char < c; });
    // One checkpoint per character: the first one stored stays.
    if (it != Checkpoints.end() && it->Char == Point.Char)
        return;
    Checkpoints.insert(it, Point);
}
