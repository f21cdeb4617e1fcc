// The layout cache and the visual lines: one TLineInfo per text line (or none), laid out lazily,
// and the index of visual lines per text line that makes counting and walking them O(log n).

#include "vxSyntMemoControl.h"

#include "vxCollapsedRanges.h"

#include "vxMemoStrings.h"

#include "TCanvas.h"

#include <algorithm>

TLineInfo *TCustomSyntaxMemo::LineInfoAt(int Line) const
{
    if (Line < 0 || Line >= int(FLineInfos.size()))
        return nullptr;
    return FLineInfos[std::size_t(Line)].get();
}

bool TCustomSyntaxMemo::IsLineShown(int Line) const
{
    return FSettings.DisableFolding || FCollapsed->IsLineVisible(Line);
}

int TCustomSyntaxMemo::LineVisualCount(int Line) const
{
    if (!IsLineShown(Line))
        return 0;
    const TLineInfo *info = LineInfoAt(Line);
    return info ? info->VisualCount() : 1;
}

TCustomSyntaxMemo::TPreparedLines TCustomSyntaxMemo::PrepareLines(int LineCount)
{
    TPreparedLines lines;
    lines.Infos.resize(std::size_t(std::max(LineCount, 0)));
    lines.Index.Rebuild(std::max(LineCount, 0), [](int) { return 1; });
    return lines;
}

void TCustomSyntaxMemo::RebuildVisualIndex()
{
    ++FVisualIndexBuilds;
    const int count = LineCount();
    if (int(FLineInfos.size()) != count)
        FLineInfos.resize(std::size_t(count));
    if (FSettings.DisableFolding || FCollapsed->HiddenLines().GetCount() == 0) {
        // Nothing folded (always so for a text just loaded): a line counts as its layout says,
        // one without a layout, and the walk over a big text asks nothing else per line.
        FVisualIndex.Rebuild(count, [this](int Line) {
            const TLineInfo *info = FLineInfos[std::size_t(Line)].get();
            return info ? info->VisualCount() : 1;
        });
        return;
    }
    FVisualIndex.Rebuild(count, [this](int Line) { return LineVisualCount(Line); });
}

int TCustomSyntaxMemo::VisualLinesTotal()
{
    if (!FVisualIndex.Valid() || FVisualIndex.LineCount() != LineCount())
        RebuildVisualIndex();
    return FVisualIndex.Total();
}

TLineInfo *TCustomSyntaxMemo::GetLineLayout(int Line)
{
    const int count = LineCount();
    if (Line < 0 || Line >= count) {
        FSpareLineInfo->Clear();
        FSpareLineInfo->Hidden = false;
        FSpareLineInfo->Dirty = false;
        FSpareLineInfo->SetSubLineHeight(0, DefTextExt().height());
        return FSpareLineInfo.get();
    }
    if (int(FLineInfos.size()) != count || !FVisualIndex.Valid() || FVisualIndex.LineCount() != count)
        RebuildVisualIndex();
    std::unique_ptr<TLineInfo> &slot = FLineInfos[std::size_t(Line)];
    if (!slot)
        slot = std::make_unique<TLineInfo>();
    TLineInfo *info = slot.get();
    if (!info->Dirty)
        return info;
    PrepareTo(Line + 1 < count ? LineIndex(Line + 1) : GetTextLength());
    // Analysis may have changed the text's records; the slot stays ours.
    info = LineInfoAt(Line);
    if (!info)
        return FSpareLineInfo.get();
    TCanvas &canvas = MeasureCanvas();
    Renderer(canvas).LayoutLine(canvas, info, Line, QRect(QPoint(LineLeft(), 0), QPoint(viewport()->width() - 1, -1)));
    info->Dirty = false;
    if (FVisualIndex.Valid())
        FVisualIndex.Set(Line, LineVisualCount(Line));
    return info;
}

void TCustomSyntaxMemo::MarkLinesDirty(bool ClearBreaks, int FromLine, int ToLine)
{
    FDefTextExtValid = false;
    const int count = LineCount();
    if (int(FLineInfos.size()) != count) {
        FLineInfos.resize(std::size_t(std::max(count, 0)));
        FVisualIndex.Invalidate();
    }
    if (ToLine < 0 || ToLine >= count)
        ToLine = count - 1;
    FromLine = std::max(FromLine, 0);
    for (int line = FromLine; line <= ToLine; ++line) {
        TLineInfo *info = FLineInfos[std::size_t(line)].get();
        if (!info)
            continue;
        info->Dirty = true;
        info->Checkpoints.clear();
        if (ClearBreaks)
            info->DropBreaks();
    }
    // Folds may have changed with the call; hidden spans change visual counts too. With nothing
    // folded the index stays when every line still counts what it holds (a walk of the counts,
    // cheaper than building them again; a text just loaded keeps its prepared index this way).
    if (!FVisualIndex.Valid() || FVisualIndex.LineCount() != count
        || (!FSettings.DisableFolding && FCollapsed->HiddenLines().GetCount() != 0)) {
        FVisualIndex.Invalidate();
        return;
    }
    for (int line = 0; line < count; ++line) {
        const TLineInfo *info = FLineInfos[std::size_t(line)].get();
        if (FVisualIndex.CountOf(line) != (info ? info->VisualCount() : 1)) {
            FVisualIndex.Invalidate();
            return;
        }
    }
}

void TCustomSyntaxMemo::LinesChanged(QPoint Pos, int LineChange, int Count)
{
    const int y = std::max(Pos.y(), 0);
    const std::size_t size = FLineInfos.size();
    if (int(size) != LineCount() - LineChange) {
        // The cache did not match the text before the change: start it afresh.
        FLineInfos.clear();
        FLineInfos.resize(std::size_t(LineCount()));
        FVisualIndex.Invalidate();
        return;
    }
    if (LineChange < 0 && size > 0) {
        const std::size_t from = Pos.x() == 0 ? std::min<std::size_t>(std::size_t(y), size)
                                              : std::min<std::size_t>(std::size_t(y) + 1, size);
        const std::size_t to = std::min(size, from + std::size_t(-LineChange));
        FLineInfos.erase(FLineInfos.begin() + std::ptrdiff_t(from), FLineInfos.begin() + std::ptrdiff_t(to));
    } else if (LineChange > 0) {
        const std::size_t at = std::min<std::size_t>(std::size_t(y) + 1, size);
        std::vector<std::unique_ptr<TLineInfo>> added;
        added.resize(std::size_t(LineChange));
        FLineInfos.insert(FLineInfos.begin() + std::ptrdiff_t(at), std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
    }
    if (TLineInfo *info = LineInfoAt(y)) {
        info->Dirty = true;
        info->Checkpoints.clear();
        // A long wrapped line is laid out again from the first break whose wrap search reached
        // the change; the old breaks after the change, moved by it, let the layout stop once it
        // meets them again.
        int keep = 0;
        if (LineChange == 0 && Count != 0 && info->BreakReach.size() == info->WordBreaks.size()
            && info->BreakColumns.size() == info->WordBreaks.size())
            while (keep < int(info->WordBreaks.size()) && info->BreakReach[std::size_t(keep)] < Pos.x())
                ++keep;
        if (keep > 0) {
            const int changeEnd = Pos.x() + std::max(Count, 0);
            const int deletedEnd = Pos.x() - std::min(Count, 0);
            info->ShiftedBreaks.clear();
            info->ShiftedHeights.clear();
            info->ShiftedWidths.clear();
            info->ShiftedReach.clear();
            info->ShiftedColumns.clear();
            for (std::size_t j = std::size_t(keep); j < info->WordBreaks.size(); ++j) {
                const int old = info->WordBreaks[j];
                const int moved = old + Count;
                if (old <= deletedEnd || moved <= changeEnd)
                    continue;
                // Break j begins sub-line j + 1: its height and width go with it.
                info->ShiftedBreaks.push_back(moved);
                info->ShiftedReach.push_back(info->BreakReach[j] + Count);
                info->ShiftedColumns.push_back(info->BreakColumns[j]);
                info->ShiftedHeights.push_back(info->GetSubLineHeight(int(j) + 1));
                info->ShiftedWidths.push_back(j + 1 < info->SubLineWidths.size() ? info->SubLineWidths[j + 1] : 0);
            }
            info->WordBreaks.resize(std::size_t(keep));
            info->BreakReach.resize(std::size_t(keep));
            info->BreakColumns.resize(std::size_t(keep));
            info->RelayoutFrom = keep;
        } else {
            info->DropBreaks();
        }
    }
    if (LineChange != 0 || int(FLineInfos.size()) != LineCount())
        FVisualIndex.Invalidate();
    else if (FVisualIndex.Valid())
        FVisualIndex.Set(y, LineVisualCount(y));
}

int TCustomSyntaxMemo::CountVisualLines()
{
    RebuildVisualIndex();
    return FVisualIndex.Total();
}

int TCustomSyntaxMemo::NextShownLine(int Line, bool Forward)
{
    const int count = LineCount();
    if (Line >= count && FSettings.OptionsEx.testFlag(soVirtualCaretPos))
        return Line;
    if (FSettings.DisableFolding)
        return Line;
    return Forward ? FCollapsed->NextVisibleLine(Line) : FCollapsed->PrevVisibleLine(Line);
}

int TCustomSyntaxMemo::ForEachShownLine(int FromLine, bool Forward, bool LayOut, const TShownLineCallback &Callback)
{
    const int count = LineCount();
    if (FromLine < 0 || FromLine >= count)
        return 0;
    int line = FromLine;
    while (line >= 0 && line < count) {
        const int shown = NextShownLine(line, Forward);
        if (shown != line) {
            line = shown;
            continue;
        }
        TLineInfo *info = LayOut ? GetLineLayout(line) : LineInfoAt(line);
        if (!info || !info->Hidden) {
            bool stop = false;
            Callback(line, info, stop);
            if (stop)
                return line;
        }
        line += Forward ? 1 : -1;
    }
    return Forward ? count : -1;
}

int TCustomSyntaxMemo::VisualIndexOf(int Line, int SubLine)
{
    VisualLinesTotal();
    const int count = FVisualIndex.CountOf(Line);
    return FVisualIndex.Before(Line) + (SubLine >= 0 && SubLine < count ? SubLine : 0);
}

QPoint TCustomSyntaxMemo::VisualToLine(int Index)
{
    VisualLinesTotal();
    int offset = 0;
    const int line = FVisualIndex.LineAt(Index, offset);
    return QPoint(line, line < LineCount() ? offset : 0);
}
