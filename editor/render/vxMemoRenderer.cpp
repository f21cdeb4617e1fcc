// The line renderer: layout, painting and hit tests of one line (see vxMemoRenderer.h).

#include "vxMemoRenderer.h"

#include "vxGraphemes.h"
#include "vxLineInfo.h"
#include "vxNonPrinted.h"

#include "vxStrUtils.h"
#include "vxSyntAnalStyles.h"

#include "TCanvas.h"
#include "TFont.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace {

// Longest stretch, in code units, that one style lookup covers. SafeEnd runs after this cut, so a
// run can end slightly past it when a cluster would otherwise be split.
constexpr int kMaxRun = 256;
// In mono-font mode the characters below this (the Latin scripts) take one cell each without
// being measured; the others are measured, since the font may lack them.
constexpr char16_t kOwnCells = 0x300;

bool IsHigh(QChar c) { return c.isHighSurrogate(); }

// Length in code units of the code point at I.
int CodeLen(QStringView Text, int I)
{
    return I + 1 < Text.size() && IsHigh(Text[I]) && Text[I + 1].isLowSurrogate() ? 2 : 1;
}

// Length in code units of the cluster at I; a tab always stands alone.
int ClusterLen(QStringView Text, int I)
{
    return Text[I] == QLatin1Char('\t') ? 1 : graphemes::ClusterEnd(Text, I) - I;
}

bool IsBlank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

// One entry of a run, kept for its borders.
struct TRunEntry {
    TSyntaxFormat *Style;
    // Offsets in the whole text, unlike the line-relative From and To of TPaintRun; the border
    // code adds the line's start before it compares the two.
    int Start;
    int End;
};

// One run of a sub-line as the first pass measured it, drawn by the second.
struct TPaintRun {
    int From = 0; // characters of the line
    int To = 0;
    int Column = 0; // display column at From
    int X = 0;
    int Width = 0;
    QString Text; // as drawn: tabs expanded, case changed
    // A copy of the canvas font, since styling the next run changes the canvas before this one is
    // drawn.
    std::unique_ptr<TFont> Font;
    TColor Brush = clNone;
    // True when the run paints no background of its own and shows what lies under it.
    bool Clear = true;
    int VertAlign = 1;
    int TextHeight = 0;
    std::vector<TRunEntry> Entries;
};

} // namespace

void TMemoRenderer::SetResolution(TCanvas &Canvas) const
{
    if (FOptions.PixelsPerInch > 0)
        Canvas.SetPixelsPerInch(FOptions.PixelsPerInch);
}

int TMemoRenderer::WrapLimit(const QRect &Rect)
{
    // INT_MAX stands for no wrapping, and callers test for exactly that value. QRect::right() is
    // the last pixel inside, so a rect at 10 that is 100 wide gives 110; the wrap search breaks
    // past the limit, and text that ends exactly at 110 still fits.
    if (!FOptions.WordWrap)
        return INT_MAX;
    if (!FOptions.Screen)
        return Rect.right() + 1;
    return FView.RenderWrapLimit(Rect);
}

// Settles which characters of the line are shown. Layout, painting and hit tests all start from
// this answer, so they agree on where the text stops and whether a fold mark follows it.
TLineFoldPart TMemoRenderer::FoldPart(int Line, int StartChar, int EndChar)
{
    TLineFoldPart part;
    part.Start = FView.RenderLineStart(Line);
    part.Length = FView.RenderLineLength(Line);
    // Read across the storage's gap: asking for the whole text would move the text behind an edit.
    part.Text = FView.RenderLineText(Line);
    const int len = part.Length;
    part.From = std::max(StartChar, 0);
    part.To = EndChar <= 0 ? len : std::min(EndChar, len);
    // A start at or past the end leaves an empty part at the line's end, which also covers an
    // empty line.
    if (part.From >= len)
        part.To = part.From = len;
    // RenderFoldMark has to run before the range checks, because it fills MarkPos. A mark whose
    // offset lies outside this line is ignored.
    part.HasMark = FOptions.Screen && FView.RenderFoldMark(Line, part.MarkPos, part.Mark) && part.MarkPos >= part.Start
        && part.MarkPos <= part.Start + len;
    // The text from the fold on is replaced by the mark: with the line at 100 and MarkPos 112, To
    // becomes at most 12. From is pulled back below when it lies after that point.
    if (part.HasMark)
        part.To = std::min(part.To, part.MarkPos - part.Start);
    else
        part.Mark.clear();
    part.From = std::min(part.From, part.To);
    return part;
}

int TMemoRenderer::CharAtPixel(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, QPoint Pt)
{
    return HitTest(Canvas, Info, Line, THit::CharAt, Rect, Pt, QPoint(0, 0)).x();
}

QPoint TMemoRenderer::PixelOfChar(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int Char)
{
    // The INT_MIN start value comes back unchanged when the line does not exist; PaintLine tests
    // for it before using the position.
    return HitTest(Canvas, Info, Line, THit::PixelOf, Rect, QPoint(Char, 0), QPoint(INT_MIN, INT_MIN));
}

QSize TMemoRenderer::FoldMarkHit(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, QPoint Pt)
{
    const QPoint size = HitTest(Canvas, Info, Line, THit::Mark, Rect, Pt, QPoint(0, 0));
    return QSize(size.x(), size.y());
}

// Walks the runs of one sub-line as the layout measured them, adding widths until the wanted pixel
// or character is reached. In PixelOf mode Pt.x() is a character index, otherwise Pt is a pixel
// position. CharAt adds its index to Result, so Result must come in as zero, while PixelOf
// replaces it. Info may be null: the line is then one unwrapped sub-line without checkpoints.
QPoint TMemoRenderer::HitTest(TCanvas &Canvas, TLineInfo *Info, int Line, THit Mode, QRect Rect, QPoint Pt,
                              QPoint Result)
{
    if (Line < 0 || Line >= FView.RenderLineCount())
        return Result;
    SetResolution(Canvas);
    const TLineFoldPart part = FoldPart(Line);
    const int lineStart = part.Start;
    const int len = part.Length;
    const QString &text = part.Text;
    const int from = part.From;
    const int to = part.To;
    const bool hasMark = part.HasMark;
    const QString &mark = part.Mark;

    // Wrapping needs both a limit and recorded breaks; a line that fits on one sub-line takes the
    // simpler unwrapped path.
    const bool wrap = WrapLimit(Rect) != INT_MAX && Info && !Info->WordBreaks.empty();
    // The shortcut ignores styles, folds and sub-lines, so each condition excludes something that
    // would move text away from its place in the cells: a wrap, a fold mark, a partial line or a
    // style that hides characters.
    if (FOptions.MonoCells && !wrap && !hasMark && from == 0 && Mode != THit::Mark && !FView.RenderTextMayHide())
        return CellHitTest(text, Mode, Rect, Pt, to, Result);
    const int left = Rect.left();
    const int flags = FOptions.StyleFlags;
    TStyleEntries entries;
    // Styles the canvas for the run at pos and returns the run's end. The end is at least one
    // character on, so the walk advances even if the style source reports no later change. With
    // pos 0, the next change at 600 and 1000 characters shown, it answers 256, or a cluster
    // boundary near it.
    const auto prepare = [&](int pos) {
        entries.Clear();
        const int next = FView.RenderStyleEntries(lineStart + pos, entries, flags) - lineStart;
        FView.RenderPrepareRun(Canvas, Line, 1, entries, nullptr);
        int end = std::min({std::max(next, pos + 1), to, pos + kMaxRun});
        return graphemes::SafeEnd(text, pos, end);
    };

    // Where to start: the sub-line Pt addresses, then the nearest checkpoint on it.
    int sub = 0;
    int y = Rect.top();
    if (wrap) {
        // A character picks its sub-line through the breaks, a pixel through the summed heights. A
        // point below the last sub-line counts as on the last one, a point above the first as on
        // the first.
        if (Mode == THit::PixelOf) {
            sub = Info->SubLineOf(Pt.x());
            for (int s = 0; s < sub; ++s)
                y += Info->GetSubLineHeight(s);
        } else {
            while (sub < Info->GetSubLineCount() - 1 && Pt.y() >= y + Info->GetSubLineHeight(sub)) {
                y += Info->GetSubLineHeight(sub);
                ++sub;
            }
        }
    }
    int pos = std::max(from, wrap ? Info->SubLineStart(sub) : 0);
    int x = left;
    int column = FView.RenderColumnOf(text, pos);
    if (Info && from == 0) {
        const TLineInfo::Checkpoint *best = nullptr;
        // Keeps the last checkpoint that does not pass the target; they are sorted by character,
        // so later matches are nearer. It must lie on the same sub-line, because its x counts from
        // that sub-line's left edge.
        for (const TLineInfo::Checkpoint &point : Info->Checkpoints) {
            if (point.SubLine != sub || point.Char < pos)
                continue;
            if (Mode == THit::PixelOf ? point.Char <= Pt.x() : left + point.X <= Pt.x())
                best = &point;
        }
        if (best) {
            pos = best->Char;
            x = left + best->X;
            column = best->Column;
        }
    }
    // GetWordBreak answers INT_MAX after the last break, and that sub-line runs to the end of the
    // shown text.
    const int subEnd = wrap ? std::min(to, Info->GetWordBreak(sub) == INT_MAX ? to : Info->GetWordBreak(sub)) : to;
    const int target = Mode == THit::PixelOf ? std::clamp(Pt.x(), 0, INT_MAX) : 0;

    while (pos < subEnd) {
        // The first checkpoint falls at the first run start from 2048 on, later ones at least 2048
        // characters after the farthest stored. A walk through a long line thus shortens the next
        // one.
        if (Info && from == 0 && pos / TLineInfo::CheckpointStep > 0
            && (Info->Checkpoints.empty() || pos >= Info->Checkpoints.back().Char + TLineInfo::CheckpointStep))
            Info->AddCheckpoint({pos, column, x - left, sub});
        int end = std::min(prepare(pos), subEnd);
        const bool hidden = FView.RenderRunHidden();
        // The target lies in this run, so the part before it is measured and the sum is its left
        // edge. A target at or before pos measures nothing and gives the run's own left edge.
        if (Mode == THit::PixelOf && end > target) {
            x += FView.RenderMeasure(Canvas, text, pos, std::max(target, pos), column, hidden);
            Result = QPoint(x, y);
            return Result;
        }
        // The whole run is measured on a copy of the column first. If the pixel turns out to lie
        // inside, the walk by clusters below still has the column at the run's start, from which
        // its tabs must expand.
        int runColumn = column;
        const int w = FView.RenderMeasure(Canvas, text, pos, end, runColumn, hidden);
        if (Mode == THit::CharAt && Pt.x() < x + w) {
            for (int i = pos; i < end;) {
                const int n = ClusterLen(text, i);
                const int cw = FView.RenderMeasure(Canvas, text, i, i + n, column, hidden);
                if (Pt.x() < x + cw) {
                    // The nearer edge wins: in a cluster 9 pixels wide, offsets 0 to 4 give its
                    // start and 5 to 8 the position after it. A cluster without width gives its
                    // start.
                    Result.rx() += i + (cw > 0 && Pt.x() - x >= (cw + 1) / 2 ? n : 0);
                    return Result;
                }
                x += cw;
                i += n;
            }
        }
        x += w;
        column = runColumn;
        pos = end;
    }

    if (wrap && subEnd < to) {
        // The sub-line ends at a recorded break.
        if (Mode == THit::CharAt) {
            // Past the end of a wrapped sub-line the answer stays before its last character,
            // because the break index itself belongs to the next sub-line. With a break at 10 the
            // answer is 9, stepped back once more if that is the second half of a surrogate pair.
            int before = std::max(subEnd - 1, Info->SubLineStart(sub));
            if (before > 0 && text[before].isLowSurrogate() && IsHigh(text[before - 1]))
                --before;
            Result.rx() += before;
        } else if (Mode == THit::PixelOf) {
            Result = QPoint(left, y + Info->GetSubLineHeight(sub));
        }
        // Mark mode leaves here with the zero size it came with: the fold mark follows the last
        // sub-line and cannot be hit on an earlier one.
        return Result;
    }

    // After the text: the collapse mark, then virtual columns.
    FView.RenderResetStyle(Canvas);
    if (hasMark) {
        FView.RenderApplyStyle(Canvas, FView.RenderCollapseMarkStyle());
        const int markWidth = Canvas.TextWidth(mark);
        const int markHeight = Canvas.TextHeight(mark);
        if (Mode == THit::Mark) {
            // The mark reacts over the full height of its sub-line, or over its own height where
            // that is greater. The size returned is the mark's own, and a zero size means a miss.
            const int h = Info ? Info->GetSubLineHeight(sub) : markHeight;
            Result = Pt.x() >= x && Pt.x() < x + markWidth && Pt.y() >= y && Pt.y() < y + std::max(h, markHeight)
                ? QPoint(markWidth, markHeight)
                : QPoint(0, 0);
            return Result;
        }
        // At or right of the mark's left edge the answer is the line's full length, behind the
        // folded text and not at the fold.
        if (Mode == THit::CharAt && Pt.x() >= x) {
            Result.rx() += len;
            return Result;
        }
        // The characters the fold replaced have no place of their own, so they are all put at the
        // mark's left edge.
        if (Mode == THit::PixelOf && target >= to) {
            Result = QPoint(x, y);
            return Result;
        }
    }
    if (Mode == THit::Mark) {
        Result = QPoint(0, 0);
        return Result;
    }
    // At least 1, since the distance past the text is divided by it below.
    const int blank = std::max(1, FOptions.MonoCells ? FOptions.MonoCell.width() : Canvas.TextWidth(QStringLiteral(" ")));
    if (Mode == THit::CharAt) {
        Result.rx() += to;
        // Rounds to the nearest virtual column: with blanks of 8 pixels, 3 pixels past the text
        // add nothing and 4 add one.
        if (Pt.x() > x)
            Result.rx() += (Pt.x() - x + blank / 2) / blank;
    } else if (Mode == THit::PixelOf) {
        Result = QPoint(x + std::max(target - to, 0) * blank, y);
    }
    return Result;
}

QPoint TMemoRenderer::CellHitTest(const QString &Text, THit Mode, QRect Rect, QPoint Pt, int To, QPoint Result)
{
    // Every Latin character is one cell (a tab its expanded cells), so positions follow from the
    // text alone, from column 0 and without styles; other characters and clusters are measured.
    TCanvas &canvas = FView.RenderMeasureCanvas();
    // Clusters and characters other fonts draw are measured in the editor's font.
    FView.RenderResetStyle(canvas);
    const QStringView view(Text);
    const int left = Rect.left();
    const int y = Rect.top();
    int x = left;
    int column = 0;
    if (Mode == THit::PixelOf) {
        // Splits the index into the part inside the text, which is measured, and the columns past
        // it, one cell each. With To 10, cells of 8 pixels and index 15, the result lies 40 pixels
        // after the text.
        const int target = std::clamp(Pt.x(), 0, To);
        x += FView.RenderMeasure(canvas, Text, 0, target, column, false);
        Result = QPoint(x + std::max(Pt.x() - To, 0) * FOptions.MonoCell.width(), y);
        return Result;
    }
    const int cell = FOptions.MonoCell.width();
    const bool dropControl = FOptions.DropControlCodes;
    for (int i = 0; i < To;) {
        const QChar c = view[i];
        int n = 1;
        int w = cell;
        if (c == QLatin1Char('\t')) {
            // From column 3 with the next stop at 8 a tab is five cells wide.
            const int next = FView.RenderNextTabStop(column);
            w = (next - column) * cell;
            column = next;
        } else {
            n = ClusterLen(view, i);
            // These codes take no room but still move the column below, so a tab after them keeps
            // its stop.
            if (dropControl && c.unicode() >= 28 && c.unicode() <= 31) {
                w = 0;
            } else if (n > CodeLen(view, i) || c.unicode() >= kOwnCells) {
                // Measured on a copy of the column, because column is advanced by n after this
                // branch and would otherwise move twice.
                int at = column;
                w = FView.RenderMeasure(canvas, Text, i, i + n, at, false);
            }
            column += n;
        }
        if (Pt.x() < x + w) {
            Result.rx() += i + (w > 0 && Pt.x() - x >= (w + 1) / 2 ? n : 0);
            return Result;
        }
        x += w;
        i += n;
    }
    const int blank = std::max(FOptions.MonoCell.width(), 1);
    Result.rx() += To;
    if (Pt.x() > x)
        Result.rx() += (Pt.x() - x + blank / 2) / blank;
    return Result;
}

// Fills Info with the breaks, heights and widths of the line. It goes run by run, searching for a
// break when a run passes the limit, and closes each sub-line through endSubLine, which may take
// over the rest of an earlier layout and end the work early. Styles are asked in layout mode,
// without line highlights. A null Info has nothing to fill and returns at once.
void TMemoRenderer::LayoutLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int StartChar, int EndChar)
{
    if (!Info)
        return;
    SetResolution(Canvas);
    const TLineFoldPart fold = FoldPart(Line, StartChar, EndChar);
    const int lineStart = fold.Start;
    const int len = fold.Length;
    const QString &text = fold.Text;
    const bool hasMark = fold.HasMark;
    const QString &mark = fold.Mark;
    // A part of the line (a printed selection) is laid out alone; its breaks keep the line's
    // character indexes.
    const int partStart = graphemes::SafeEnd(text, 0, std::min(std::max(StartChar, 0), len));
    // An EndChar of 0 or less means the line's end. A StartChar at or past the end makes an empty
    // part there, which still gets a height further down.
    const int partEnd = EndChar <= 0 || StartChar >= len ? len : std::min(EndChar, len);
    const bool part = partStart > 0 || partEnd < len;
    // Text after a fold is not laid out, so the start cannot lie behind the fold.
    const int from = std::min(partStart, fold.To);
    const int to = fold.To;
    const int left = Rect.left();
    const int limit = WrapLimit(Rect);
    const bool wrap = limit != INT_MAX;
    const int flags = FOptions.StyleFlags;
    // Adds the spacing to a measured height. A height of 16 with spacing 2, 3 before and 1 after
    // becomes 22 for a line's sole sub-line, which is both first and last. Negative spacing cannot
    // push the result below 0.
    const auto finishHeight = [this](int Height, bool First, bool Last) {
        Height += FOptions.LineSpacing;
        if (First)
            Height += FOptions.LineSpacingBefore;
        if (Last)
            Height += FOptions.LineSpacingAfter;
        return std::max(Height, 0);
    };

    // Checkpoints hold pixel positions of the layout that is about to be replaced.
    Info->Checkpoints.clear();
    // The old lists are kept beside the new ones: the prefix is copied from them, and endSubLine
    // compares new breaks with them to find out when the rest still holds.
    const std::vector<int> oldBreaks = Info->WordBreaks;
    const std::vector<int> oldHeights = Info->SubLineHeights;
    const std::vector<int> oldWidths = Info->SubLineWidths;
    std::vector<int> shifted = std::move(Info->ShiftedBreaks);
    std::vector<int> shiftedHeights = std::move(Info->ShiftedHeights);
    std::vector<int> shiftedWidths = std::move(Info->ShiftedWidths);
    std::vector<int> shiftedReach = std::move(Info->ShiftedReach);
    std::vector<int> shiftedColumns = std::move(Info->ShiftedColumns);
    const std::vector<int> oldReach = Info->BreakReach;
    const std::vector<int> oldColumns = Info->BreakColumns;
    // The number of leading breaks kept from the old layout. The default of -1 is clamped to 0,
    // which means the whole line; a partial line also starts anew, as its breaks differ from those
    // of the full line.
    int relayoutFrom = wrap && !part ? std::clamp(Info->RelayoutFrom, 0, int(oldBreaks.size())) : 0;
    if (part)
        shifted.clear();
    // The resume point and the shifted lists serve one layout. They are cleared here so that the
    // next one does not act on an edit already dealt with.
    Info->RelayoutFrom = -1;
    Info->ShiftedBreaks.clear();
    Info->ShiftedHeights.clear();
    Info->ShiftedWidths.clear();

    // Mono-font text without wrapping is one cell high whatever its length.
    if (FOptions.MonoCells && !wrap && FOptions.MonoSingleHeight) {
        Info->WordBreaks.clear();
        Info->BreakReach.clear();
        Info->BreakColumns.clear();
        // One height for the whole line, with all three spacings since it is first and last at
        // once. The width stays 0, because the text is not measured on this path.
        Info->SubLineHeights.assign(1, finishHeight(FOptions.MonoCell.height(), true, true));
        Info->SubLineWidths.assign(1, 0);
        Info->Widest = 0;
        Info->Hidden = false;
        // An empty line has no run to ask, so the style at its start decides whether it is hidden.
        // A line with text counts as visible here.
        if (len == 0) {
            TStyleEntries entries;
            FView.RenderStyleEntries(lineStart, entries, flags);
            FView.RenderPrepareRun(Canvas, Line, 1, entries, nullptr);
            Info->Hidden = FView.RenderRunHidden();
        }
        return;
    }

    std::vector<int> breaks(oldBreaks.begin(), oldBreaks.begin() + relayoutFrom);
    std::vector<int> reach(oldReach.begin(), oldReach.begin() + std::min<std::size_t>(relayoutFrom, oldReach.size()));
    // The lists must stay parallel to the breaks. A missing reach becomes INT_MAX, as if the
    // search had read everything, so no edit can count as lying after it; a missing column becomes
    // -1.
    reach.resize(breaks.size(), INT_MAX);
    std::vector<int> columns(oldColumns.begin(), oldColumns.begin() + std::min<std::size_t>(relayoutFrom, oldColumns.size()));
    columns.resize(breaks.size(), -1);
    std::vector<int> heights(oldHeights.begin(), oldHeights.begin() + std::min<std::size_t>(relayoutFrom, oldHeights.size()));
    std::vector<int> widths(oldWidths.begin(), oldWidths.begin() + std::min<std::size_t>(relayoutFrom, oldWidths.size()));
    heights.resize(std::size_t(relayoutFrom), 0);
    widths.resize(std::size_t(relayoutFrom), 0);
    int sub = relayoutFrom;
    // Work resumes at the last kept break, where the sub-line to lay out again begins.
    int pos = sub > 0 ? breaks.back() : from;
    int column = FView.RenderColumnOf(text, pos);
    int x = left;
    int subHeight = 0;
    // allSame holds while each new break equals the old one with the same index. newEnd is the
    // count of heights laid out now, set when kept ones are appended behind them.
    bool allSame = true;
    bool anyHeight = false;
    bool spliced = false;
    int newEnd = -1;
    TStyleEntries entries;

    // Ends sub-line `sub` at break `at`; true when the rest of the old layout can be kept.
    const auto endSubLine = [&](int at, int reached) {
        heights.push_back(subHeight);
        widths.push_back(x - left);
        breaks.push_back(at);
        reach.push_back(reached);
        columns.push_back(column);
        // One break that is new or moved ends the comparison with the old layout for the rest of
        // the line.
        const int index = int(breaks.size()) - 1;
        if (index >= int(oldBreaks.size()) || oldBreaks[std::size_t(index)] != at)
            allSame = false;
        ++sub;
        x = left;
        subHeight = 0;
        // Once more than five sub-lines are done and all breaks agree, the remaining old ones are
        // taken over. From the line's start that needs six equal breaks; with eight kept ones the
        // first equal break is enough.
        if (allSame && !part && sub > 5 && int(breaks.size()) <= int(oldBreaks.size())) {
            newEnd = int(heights.size());
            breaks = oldBreaks;
            reach = oldReach;
            reach.resize(breaks.size(), INT_MAX);
            columns = oldColumns;
            columns.resize(breaks.size(), -1);
            // Only old entries behind those already present are appended, so the sub-lines just
            // measured keep their new heights and widths.
            heights.insert(heights.end(), oldHeights.begin() + std::min(heights.size(), oldHeights.size()), oldHeights.end());
            widths.insert(widths.end(), oldWidths.begin() + std::min(widths.size(), oldWidths.size()), oldWidths.end());
            return true;
        }
        // After an edit the old breaks beyond it, moved by the edit, hold again once one matches.
        const auto it = std::lower_bound(shifted.begin(), shifted.end(), at);
        // Tabs after the break expand from its display column: the old layout holds only when
        // that column is unchanged or no tab follows.
        if (it != shifted.end() && *it == at
            && (shiftedColumns[std::size_t(it - shifted.begin())] == column
                || !QStringView(text).mid(at).contains(QLatin1Char('\t')))) {
            // Where no tab follows, a different column at the break moves all later columns by the
            // same amount: recorded as 80 and now 83, each of them gets 3 added.
            const int columnDelta = column - shiftedColumns[std::size_t(it - shifted.begin())];
            newEnd = int(heights.size());
            const std::size_t j = std::size_t(it - shifted.begin());
            // The matched break is already stored, so breaks, reach and columns continue after it.
            // Heights and widths continue at j itself, since entry j describes the sub-line that
            // begins at that break. This keeps them one entry longer than the breaks.
            breaks.insert(breaks.end(), shifted.begin() + std::ptrdiff_t(j) + 1, shifted.end());
            reach.insert(reach.end(), shiftedReach.begin() + std::ptrdiff_t(j) + 1, shiftedReach.end());
            for (std::size_t k = j + 1; k < shiftedColumns.size(); ++k)
                columns.push_back(shiftedColumns[k] + columnDelta);
            heights.insert(heights.end(), shiftedHeights.begin() + std::ptrdiff_t(j), shiftedHeights.end());
            widths.insert(widths.end(), shiftedWidths.begin() + std::ptrdiff_t(j), shiftedWidths.end());
            return true;
        }
        return false;
    };

    while (pos < to && !spliced) {
        entries.Clear();
        const int next = FView.RenderStyleEntries(lineStart + pos, entries, flags) - lineStart;
        FView.RenderPrepareRun(Canvas, Line, 1, entries, nullptr);
        const int end = graphemes::SafeEnd(text, pos, std::min({std::max(next, pos + 1), to, pos + kMaxRun}));
        // Hidden text moves the column, so that later tabs keep their stops, but adds no width or
        // height and offers no place to break.
        if (FView.RenderRunHidden()) {
            FView.RenderMeasure(Canvas, text, pos, end, column, true);
            pos = end;
            continue;
        }
        // Reached for visible runs alone; if it is never set, the line counts as hidden at the
        // end.
        anyHeight = true;
        // The tallest run sets the height of the sub-line.
        subHeight = std::max(subHeight, FView.RenderTextHeight(Canvas));
        // Checkpoints for later hit tests on a long line, one every few thousand characters.
        if (relayoutFrom == 0 && !part && pos >= TLineInfo::CheckpointStep
            && (Info->Checkpoints.empty() || pos >= Info->Checkpoints.back().Char + TLineInfo::CheckpointStep))
            Info->AddCheckpoint({pos, column, x - left, int(breaks.size())});
        if (!wrap) {
            x += FView.RenderMeasure(Canvas, text, pos, end, column, false);
            pos = end;
            continue;
        }
        // The wrap search: the last break opportunity before the character that passes the limit.
        const int runX = x;
        const int runColumn = column;
        const bool atLeft = x == left;
        // Holds while a run that starts at the left edge has shown nothing but one word. Such a
        // word has no earlier place to break, so each of its characters becomes an opportunity and
        // the word is cut where it meets the limit.
        bool onlyWord = atLeft;
        bool prevWord = true;
        // The run's start is the first candidate: a run whose opening word does not fit goes to
        // the next sub-line as a whole.
        int opportunity = pos;
        int overflow = -1;
        for (int i = pos; i < end;) {
            const QChar c = text[i];
            const int n = ClusterLen(text, i);
            // Clusters of two or more code units count as word characters without being asked
            // about, a tab never does.
            const bool word = n >= 2 || (c != QLatin1Char('\t') && FView.RenderIsWordChar(c));
            // A break may fall before a non-word character or right after one, but not between two
            // word characters.
            if (i > pos && (!word || !prevWord))
                opportunity = i;
            if (onlyWord && !word)
                onlyWord = false;
            if (onlyWord)
                opportunity = i;
            const int w = FView.RenderMeasure(Canvas, text, i, i + n, column, false);
            // With cells of 8 pixels, left 0 and limit 60, "hello world" passes the limit at index
            // 7 (64 pixels) while the last opportunity is 6, after the space. The break is 6 and
            // the reach 7. A single ten-letter word breaks at 7 instead.
            if (x + w > limit) {
                overflow = i;
                break;
            }
            x += w;
            i += n;
            // A space that still fits stays at the end of its sub-line, and the next one begins
            // with the text behind it.
            if (IsSpaceChar(c))
                opportunity = i;
            prevWord = word;
        }
        // The whole run fits; x and column already stand at its end.
        if (overflow < 0) {
            pos = end;
            continue;
        }
        const int subStart = breaks.empty() ? from : breaks.back();
        int at = opportunity;
        // A break at the sub-line's own start would leave it empty and the loop would not advance.
        // One cluster is therefore placed even where it is wider than the limit.
        if (at <= subStart)
            at = subStart + ClusterLen(text, subStart);
        if (at >= to) {
            // The forced character ends the line: no empty sub-line after it.
            column = runColumn;
            x = runX + FView.RenderMeasure(Canvas, text, pos, to, column, false);
            pos = to;
            continue;
        }
        // Goes back to the run's start and measures up to the break alone, so that endSubLine
        // records the width and column that belong to the break and not to the overflowing
        // character.
        column = runColumn;
        x = runX;
        if (at > pos)
            x += FView.RenderMeasure(Canvas, text, pos, at, column, false);
        else if (at < pos)
            column = FView.RenderColumnOf(text, at);
        if (endSubLine(at, overflow)) {
            spliced = true;
            break;
        }
        // The text after the break is styled and searched again as the start of the next sub-line.
        pos = at;
    }

    // Closes the last sub-line, which has no break behind it. After a splice the lists taken over
    // already contain it.
    if (!spliced) {
        if (hasMark) {
            // The mark adds to the width and height of the last sub-line but does not wrap, so it
            // may reach past the limit.
            FView.RenderResetStyle(Canvas);
            FView.RenderApplyStyle(Canvas, FView.RenderCollapseMarkStyle());
            x += Canvas.TextWidth(mark);
            subHeight = std::max(subHeight, Canvas.TextHeight(mark));
            anyHeight = true;
        }
        // Without characters no run has set a height; the style at the start position supplies it,
        // unless that style hides the line.
        if (len == 0 || (part && from >= to)) {
            entries.Clear();
            FView.RenderStyleEntries(lineStart + from, entries, flags);
            FView.RenderPrepareRun(Canvas, Line, 1, entries, nullptr);
            if (!FView.RenderRunHidden()) {
                subHeight = FView.RenderTextHeight(Canvas);
                anyHeight = true;
            }
        }
        heights.push_back(subHeight);
        widths.push_back(x - left);
    }
    const int count = int(breaks.size()) + 1;
    if (newEnd < 0)
        newEnd = int(heights.size());
    // Makes both lists match the breaks, one entry more than there are breaks, with 0 for an entry
    // no old layout supplied.
    heights.resize(std::size_t(count), 0);
    widths.resize(std::size_t(count), 0);
    // Heights laid out now get the line spacing; kept ones carry it already.
    for (int s = relayoutFrom; s < newEnd && s < count; ++s)
        heights[std::size_t(s)] = finishHeight(heights[std::size_t(s)], s == 0, s == count - 1);
    Info->WordBreaks = std::move(breaks);
    Info->BreakReach = std::move(reach);
    Info->BreakColumns = std::move(columns);
    Info->SubLineHeights = std::move(heights);
    Info->SubLineWidths = std::move(widths);
    // A layout that resumed at a later sub-line has not looked at the text before it, so it cannot
    // call the whole line hidden.
    Info->Hidden = !anyHeight && relayoutFrom == 0;
    Info->Widest = *std::max_element(Info->SubLineWidths.begin(), Info->SubLineWidths.end());
}

// Paints sub-lines FirstSub to LastSub, a negative LastSub meaning to the end, from the breaks and
// heights that LayoutLine left in Info. Each sub-line takes two passes: the first styles, measures
// and records its runs, the second fills all backgrounds and then draws the text. This way a later
// run's background cannot cover a glyph that leans out of the run before it.
void TMemoRenderer::PaintLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int FirstSub, int LastSub,
                              int StartChar, int EndChar)
{
    const int count = FView.RenderLineCount();
    if (Line < 0 || Line >= count)
        return;
    const bool own = FOptions.Screen;
    SetResolution(Canvas);
    const TLineFoldPart fold = FoldPart(Line, StartChar, EndChar);
    const int lineStart = fold.Start;
    const int len = fold.Length;
    // Whatever lies between the end of the line's text and the next line's start is its line
    // break. The last line is compared with the text's length instead.
    const int nextLineStart = Line + 1 < count ? FView.RenderLineStart(Line + 1) : FView.RenderTextLength();
    const bool hasBreak = nextLineStart > lineStart + len;
    const QString &text = fold.Text;
    const QStringView view(text);
    const int from = fold.From;
    const int to = fold.To;
    const bool hasMark = fold.HasMark;
    const int foldPos = fold.MarkPos;
    const QString &mark = fold.Mark;
    const std::optional<QRect> canvasClip = Canvas.ClipRect();
    const QRect clip = canvasClip ? *canvasClip : QRect(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2));
    const bool wrap = Info && !Info->WordBreaks.empty();
    const int left = Rect.left();
    const int right = Rect.right() + 1;
    const bool backgrounds = FOptions.Backgrounds;
    const TNonPrinted *nonPrinted = FView.RenderNonPrinted();
    const bool showMarks = FOptions.ShowNonPrinted;
    const bool dropControl = FOptions.DropControlCodes;

    // The selection on this line: characters [selFrom, selTo), the fill past the text, and the
    // column block's columns past the text.
    TLineSelection selection;
    // Other targets keep the default of -1, which switches off all the selection handling below.
    if (own)
        selection = FView.RenderSelectionOn(Line, text);
    const int selFrom = selection.From;
    const int selTo = selection.To;
    const bool selPastEnd = selection.PastEnd;
    const int blockLeft = selection.BlockLeft;
    const int blockRight = selection.BlockRight;

    TLineHighlightAttr records[2];
    FView.RenderLineHighlights(Canvas, Line, FOptions, records);
    // Swaps the colours of a line highlight inside a selection: its font colour fills the
    // background and its background colour the text. A colour of clNone leaves the canvas as it
    // is.
    const auto applyInverted = [&Canvas](const TLineHighlightAttr &Record) {
        if (!Record.Inverted)
            return;
        if (Record.FontColor != clNone)
            Canvas.Brush().SetColor(Record.FontColor);
        if (Record.BgColor != clNone)
            Canvas.Font().SetColor(Record.BgColor);
    };

    // Staples that cross the line and markers on it.
    std::vector<TLineStaple> pendingStaples;
    if (own || FOptions.Staples)
        for (const TLineStaple &staple : FView.RenderStaplesOn(Canvas, Line, FOptions))
            if (left + staple.X >= 0)
                pendingStaples.push_back({staple.Staple, left + staple.X, staple.Start, staple.End});
    std::vector<int> markers;
    if (own)
        markers = FView.RenderMarkersOn(Line);

    const int flags = FOptions.StyleFlags;
    TStyleEntries entries;
    int sub = wrap ? std::clamp(FirstSub, 0, Info->GetSubLineCount() - 1) : 0;
    // Staples are drawn on this sub-line alone, and a sideways skip applies to it alone.
    const int firstDrawn = sub;
    int y = Rect.top();
    int pos = std::max(from, wrap ? Info->SubLineStart(sub) : 0);
    int column = FView.RenderColumnOf(text, pos);
    // A long unwrapped line scrolled sideways starts at the character under the clip's left
    // edge (one before it, for a slanted glyph reaching in), not at its first character.
    int skippedX = left;
    if (!wrap && from == 0 && len > 512 && clip.left() > left) {
        int start = std::clamp(CharAtPixel(Canvas, Info, Line, Rect, QPoint(clip.left(), Rect.top())) - 2, 0, to);
        if (start > 0 && start < len && view[start].isLowSurrogate() && view[start - 1].isHighSurrogate())
            --start;
        if (start > 0) {
            // The skipped text is still measured by the hit test, with help from the checkpoints,
            // so the first drawn run gets the x it would have had in a full walk.
            const QPoint at = PixelOfChar(Canvas, Info, Line, Rect, start);
            if (at.x() != INT_MIN) {
                pos = start;
                skippedX = at.x();
                column = FView.RenderColumnOf(text, pos);
                // No run left of the starting point is visited any more, so the staples there are
                // dropped here instead of being judged against text.
                pendingStaples.erase(std::remove_if(pendingStaples.begin(), pendingStaples.end(),
                                                    [&](const TLineStaple &S) { return S.X < skippedX; }),
                                     pendingStaples.end());
            }
        }
    }
    std::vector<TPaintRun> runs;
    // The line's own background: reset, line highlights, line style and current line.
    const auto prepareBase = [&] {
        TStyleEntries none;
        FView.RenderPrepareRun(Canvas, Line, 0, none, records);
    };

    for (;;) {
        const int subEnd = wrap ? std::min(to, Info->GetWordBreak(sub) == INT_MAX ? to : Info->GetWordBreak(sub)) : to;
        const bool lastSub = subEnd >= to;
        const int subCount = Info ? Info->GetSubLineCount() : 1;
        // Without a layout, or with a recorded height of 0, the default line height keeps the row
        // visible.
        int height = Info ? Info->GetSubLineHeight(sub) : FView.RenderDefaultLineHeight();
        if (height <= 0)
            height = FView.RenderDefaultLineHeight();
        // Takes out again the spacing that the layout added: a height of 22 with spacing 2, 3
        // before and 1 after leaves 16 for the text, starting 3 pixels below y.
        int avail = height - FOptions.LineSpacing;
        int textTop = y;
        if (sub == 0) {
            avail -= FOptions.LineSpacingBefore;
            textTop += FOptions.LineSpacingBefore;
        }
        if (sub == subCount - 1)
            avail -= FOptions.LineSpacingAfter;
        const bool drawStaples = sub == firstDrawn;
        runs.clear();
        int x = sub == firstDrawn ? skippedX : left;

        // First pass: runs and their canvas settings.
        while (pos < subEnd) {
            entries.Clear();
            const int next = FView.RenderStyleEntries(lineStart + pos, entries, flags) - lineStart;
            FView.RenderPrepareRun(Canvas, Line, 0, entries, records);
            int end = std::min({std::max(next, pos + 1), subEnd, pos + kMaxRun});
            const bool hidden = FView.RenderRunHidden();
            // Cuts the run at the selection's edges so that one background serves the whole run.
            // With characters 5 to 12 selected, a run from 0 to 20 becomes 0 to 5, 5 to 12 and 12
            // to 20.
            if (!hidden && selFrom >= 0) {
                if (pos < selFrom && end > selFrom)
                    end = selFrom;
                else if (pos >= selFrom && pos < selTo && end > selTo)
                    end = selTo;
            }
            if (drawStaples && !pendingStaples.empty()) {
                // Blanks get runs of their own, so that a staple over indentation can be told from
                // one that would cut through text.
                if (IsBlank(view[pos])) {
                    int blanks = pos;
                    while (blanks < end && IsBlank(view[blanks]))
                        ++blanks;
                    end = blanks;
                } else {
                    // Text crosses every staple right of where it starts.
                    pendingStaples.erase(std::remove_if(pendingStaples.begin(), pendingStaples.end(),
                                                        [&](const TLineStaple &S) { return S.X - FView.RenderStapleOffset() > x; }),
                                         pendingStaples.end());
                }
            }
            // Follows all the cuts above, since each of them may land inside a cluster.
            end = graphemes::SafeEnd(view, pos, end);
            if (hidden) {
                FView.RenderMeasure(Canvas, text, pos, end, column, true);
                pos = end;
                continue;
            }
            // The first character decides for the run; the cut at the selection's edges has made
            // the others agree, except where a cluster was kept whole.
            const bool selected = selFrom >= 0 && pos >= selFrom && pos < selTo;
            if (selected) {
                FView.RenderApplyStyle(Canvas, FView.RenderSelectionStyle());
                // With the selection among the entries, the loops below also see its case change
                // and its borders.
                AddStyleEntry(entries, FView.RenderSelectionStyle(), lineStart + selFrom, lineStart + selTo);
                applyInverted(records[0]);
                applyInverted(records[1]);
                if (Canvas.Brush().Color() == clNone)
                    Canvas.Brush().SetStyle(bsClear);
                else if (Canvas.Brush().Style() == bsClear && own)
                    Canvas.Brush().SetStyle(bsSolid);
            }
            TPaintRun run;
            run.From = pos;
            run.To = end;
            run.Column = column;
            run.X = x;
            // The drawn text: tabs as blanks to their stops, control codes dropped, case changed.
            int col = column;
            for (int i = pos; i < end;) {
                const QChar c = view[i];
                if (c == QLatin1Char('\t')) {
                    const int nextTab = FView.RenderNextTabStop(col);
                    run.Text += QString(nextTab - col, QLatin1Char(' '));
                    col = nextTab;
                    ++i;
                    continue;
                }
                const int n = CodeLen(view, i);
                if (!(dropControl && c.unicode() >= 28 && c.unicode() <= 31))
                    run.Text += view.mid(i, n);
                col += n;
                i += n;
            }
            if (FOptions.CharCase == 1)
                run.Text = run.Text.toUpper();
            else if (FOptions.CharCase == 2)
                run.Text = run.Text.toLower();
            for (int i = 0; i < entries.GetCount(); ++i) {
                const TStyleEntry *entry = entries.GetItems(i);
                if (!entry->Style || !entry->Style->Enabled())
                    continue;
                // Entries are applied in list order, so a later case change works on the result of
                // an earlier one. Title case touches the first letter only in the run where its
                // entry begins, not where a long entry goes on in another run.
                switch (entry->Style->ChangeCase()) {
                case TSyntaxFormat::ccUpper: run.Text = run.Text.toUpper(); break;
                case TSyntaxFormat::ccLower: run.Text = run.Text.toLower(); break;
                case TSyntaxFormat::ccToggle: ChangeStrCase(run.Text, ::ccToggle); break;
                case TSyntaxFormat::ccTitle:
                    if (entry->StartPos == lineStart + pos && !run.Text.isEmpty())
                        run.Text[0] = run.Text[0].toUpper();
                    break;
                default: break;
                }
                if (entry->Style->HasBorder())
                    run.Entries.push_back({entry->Style, entry->StartPos, entry->EndPos});
            }
            // Measured from the line's own characters, not from the expanded and case-changed
            // copy, so positions agree with those of the layout and the hit tests.
            run.Width = FView.RenderMeasure(Canvas, text, pos, end, column, false);
            run.Font = std::make_unique<TFont>();
            run.Font->Assign(Canvas.Font());
            run.Brush = Canvas.Brush().Color();
            // On other targets a white background is left out, as if there were none.
            run.Clear = Canvas.Brush().Style() == bsClear || (!own && run.Brush == clWhite);
            run.VertAlign = FView.RenderRunVertAlign();
            run.TextHeight = FView.RenderTextHeight(Canvas);
            x += run.Width;
            pos = end;
            runs.push_back(std::move(run));
            // The rest of an unwrapped line lies right of the clip; leaving here saves styling and
            // measuring text that cannot show.
            if (!wrap && x > clip.right())
                break;
        }
        // Taken before the mark is added: markers past the text and the line-end mark are placed
        // from here, while fills go on from behind the mark.
        const int textEnd = x;

        // The collapse mark after the text of the last sub-line.
        TPaintRun markRun;
        bool drawMark = false;
        if (lastSub && hasMark && x <= clip.right()) {
            FView.RenderResetStyle(Canvas);
            FView.RenderApplyStyle(Canvas, FView.RenderCollapseMarkStyle());
            if (own && FView.RenderMarkSelected(foldPos))
                FView.RenderApplyStyle(Canvas, FView.RenderSelectionStyle());
            if (Canvas.Brush().Color() == clNone)
                Canvas.Brush().SetStyle(bsClear);
            markRun.From = markRun.To = len;
            markRun.X = x;
            markRun.Text = mark;
            markRun.Width = Canvas.TextWidth(mark);
            markRun.Font = std::make_unique<TFont>();
            markRun.Font->Assign(Canvas.Font());
            markRun.Brush = Canvas.Brush().Color();
            markRun.Clear = Canvas.Brush().Style() == bsClear;
            markRun.TextHeight = FView.RenderTextHeight(Canvas);
            markRun.VertAlign = FView.RenderRunVertAlign();
            // The mark is framed by the collapse style's borders.
            if (FView.RenderDefaultCollapseMarkStyle()->HasBorder())
                markRun.Entries.push_back({FView.RenderDefaultCollapseMarkStyle(), foldPos, foldPos + 1});
            x += markRun.Width;
            drawMark = true;
        }

        // Second pass, part one: every background of the sub-line.
        const QRect rowRect(left, y, right - left, height);
        if (backgrounds) {
            for (const TPaintRun &run : runs) {
                // Such runs are left to whatever is already on the canvas.
                if (run.Clear || run.Width <= 0)
                    continue;
                Canvas.Brush().SetStyle(bsSolid);
                Canvas.Brush().SetColor(run.Brush);
                const QRect cell(run.X, y, run.Width, height);
                if (cell.intersects(clip))
                    Canvas.FillRect(cell);
            }
            if (drawMark && !markRun.Clear) {
                Canvas.Brush().SetStyle(bsSolid);
                Canvas.Brush().SetColor(markRun.Brush);
                Canvas.FillRect(QRect(markRun.X, y, markRun.Width, height));
            }
            // The start of the area not yet filled; it moves behind the column block when there is
            // one.
            int fillFrom = x;
            if (lastSub && blockLeft >= 0) {
                // The column block past the text, one blank per column.
                prepareBase();
                FView.RenderApplyStyle(Canvas, FView.RenderSelectionStyle());
                const int blank = std::max(1, FOptions.MonoCells ? FOptions.MonoCell.width() : Canvas.TextWidth(QStringLiteral(" ")));
                const int endColumn = FView.RenderColumnOf(text, len);
                // With the text ending at column 10, a block from 14 to 18 and blanks of 8 pixels,
                // the block starts 32 pixels after x and is 32 wide. The gap before it gets the
                // line's own background, and filling goes on 64 pixels after x.
                const int bx = x + (blockLeft - endColumn) * blank;
                const int bw = (blockRight - blockLeft) * blank;
                if (Canvas.Brush().Color() != clNone && bw > 0) {
                    Canvas.Brush().SetStyle(bsSolid);
                    Canvas.FillRect(QRect(bx, y, bw, height));
                }
                if (bx > fillFrom) {
                    prepareBase();
                    if (Canvas.Brush().Style() != bsClear)
                        Canvas.FillRect(QRect(fillFrom, y, bx - fillFrom, height));
                }
                fillFrom = bx + bw;
            }
            if (fillFrom < right) {
                prepareBase();
                // When the selection goes on into the next line, the rest of the last row is
                // filled in the selection's colours.
                if (lastSub && selPastEnd) {
                    FView.RenderApplyStyle(Canvas, FView.RenderSelectionStyle());
                    applyInverted(records[0]);
                    applyInverted(records[1]);
                    if (Canvas.Brush().Color() == clNone)
                        Canvas.Brush().SetStyle(bsClear);
                    else
                        Canvas.Brush().SetStyle(bsSolid);
                }
                if (Canvas.Brush().Style() != bsClear && !(!own && Canvas.Brush().Color() == clWhite))
                    Canvas.FillRect(QRect(fillFrom, y, right - fillFrom, height));
            }
        }

        // Second pass, part two: the text of every run, then what is drawn over it.
        const auto textY = [&](const TPaintRun &Run) {
            if (Run.VertAlign == int(TSyntaxFormat::vaTop))
                return textTop;
            if (Run.VertAlign == int(TSyntaxFormat::vaBottom))
                return textTop + avail - Run.TextHeight;
            // Centred by default: text 12 high in 16 available pixels starts 2 below the top.
            return textTop + (avail - Run.TextHeight) / 2;
        };
        const auto drawText = [&](const TPaintRun &Run) {
            // A run without width is tested as one pixel wide, as an empty rect would intersect
            // nothing.
            if (Run.Text.isEmpty() || !QRect(Run.X, y, std::max(Run.Width, 1), height).intersects(clip))
                return;
            Canvas.Font().Assign(*Run.Font);
            // The backgrounds are already down, so the text is drawn transparently and does not
            // paint over them.
            Canvas.Brush().SetStyle(bsClear);
            Canvas.TextOut(Run.X, textY(Run), Run.Text);
        };
        // Sides are numbered 0 left, 1 top, 2 right and 3 bottom. An entry spread over several
        // runs gets its left side on the run where it starts, its right side on the run where it
        // ends, and top and bottom on each run between.
        const auto drawBorders = [&](const TPaintRun &Run, bool FirstRun, bool LastRun) {
            for (const TRunEntry &entry : Run.Entries) {
                const int runStart = lineStart + Run.From;
                // The fold mark covers no characters and is treated as one character long, so that
                // start and end differ.
                const int runEnd = lineStart + (Run.To > Run.From ? Run.To : Run.From + 1);
                const int x1 = Run.X;
                const int x2 = Run.X + Run.Width - 1;
                const int top = y;
                const int bottom = y + height - 1;
                const auto side = [&](int Index, QPoint P1, QPoint P2) {
                    const TSyntaxFormat::TBorderLineType type = entry.Style->GetBorderType(Index);
                    if (type == TSyntaxFormat::blNone)
                        return;
                    Canvas.Pen().SetColor(entry.Style->GetBorderColor(Index));
                    DrawBorderLine(Canvas, type, P1, P2);
                };
                if (entry.Start == runStart)
                    side(0, QPoint(x1, top), QPoint(x1, bottom));
                else if (entry.Style->MultiLineBorder() && FirstRun && entry.Start < lineStart)
                    side(0, QPoint(left, top), QPoint(left, bottom));
                if (entry.End == runEnd)
                    side(2, QPoint(x2, top), QPoint(x2, bottom));
                else if (entry.Style->MultiLineBorder() && LastRun && entry.End > lineStart + len)
                    side(2, QPoint(right - 1, top), QPoint(right - 1, bottom));
                // A multi-line entry has its top on its first line and its bottom on its last.
                if (entry.Start >= lineStart)
                    side(1, QPoint(x1, top), QPoint(x2, top));
                if (entry.End <= nextLineStart)
                    side(3, QPoint(x1, bottom), QPoint(x2, bottom));
            }
        };
        // The marks of blanks, tabs and line ends: in their own font, else the control's in their colour.
        const auto useMarksFont = [&] {
            if (nonPrinted->UseFont())
                Canvas.Font().Assign(*nonPrinted->Font());
            else {
                Canvas.Font().Assign(*FView.RenderFont());
                Canvas.Font().SetColor(nonPrinted->Color());
            }
            Canvas.Brush().SetStyle(bsClear);
        };
        const auto drawMarksOf = [&](const TPaintRun &Run) {
            if (!showMarks)
                return;
            useMarksFont();
            int col = Run.Column;
            int mx = Run.X;
            for (int i = Run.From; i < Run.To;) {
                const QChar c = view[i];
                const int n = c == QLatin1Char('\t') ? 1 : graphemes::ClusterEnd(view, i) - i;
                int colAfter = col;
                const int w = FView.RenderMeasure(Canvas, text, i, i + n, colAfter, false);
                if (c == QLatin1Char('\t'))
                    Canvas.TextOut(mx, textY(Run), nonPrinted->TabChar());
                else if (c == QLatin1Char(' '))
                    Canvas.TextOut(mx + (w - Canvas.TextWidth(nonPrinted->SpaceChar())) / 2, textY(Run),
                                   nonPrinted->SpaceChar());
                // Widths follow the run's own font, not the marks' font.
                mx += Run.Width > 0 ? w : 0;
                col = colAfter;
                i += n;
            }
        };
        int level = 0;
        // Judges each waiting staple at the first run that reaches past it. It is drawn when the
        // run starts with a blank or starts no further left than the staple less its offset,
        // otherwise text crosses it and it is dropped undrawn. Either way it leaves the list, so
        // it is handled once. All draws whatever is left after the last run.
        const auto handleStaples = [&](int RunX, int RunRight, bool StartsBlank, bool All) {
            if (!drawStaples)
                return;
            for (auto it = pendingStaples.begin(); it != pendingStaples.end();) {
                if (!All && it->X >= RunRight) {
                    ++it;
                    continue;
                }
                if (All || RunX >= it->X - FView.RenderStapleOffset() || StartsBlank)
                    FView.RenderDrawStaple(Canvas, it->X, y, y + height, it->Start, it->End, level++, it->Staple);
                it = pendingStaples.erase(it);
            }
        };
        const auto markerX = [&](const TPaintRun &Run, int Index) {
            if (Index <= Run.From)
                return Run.X;
            int col = Run.Column;
            // The canvas still holds the font of whatever was drawn last, so the run's own font is
            // needed to find the character's place.
            Canvas.Font().Assign(*Run.Font);
            return Run.X + FView.RenderMeasure(Canvas, text, Run.From, std::min(Index, Run.To), col, false);
        };
        for (std::size_t r = 0; r < runs.size(); ++r) {
            TPaintRun &run = runs[r];
            drawText(run);
            // The last run closes a multi-line border at the row's right edge; when a fold mark
            // follows, the mark takes that part.
            drawBorders(run, r == 0, lastSub && r + 1 == runs.size() && !drawMark);
            drawMarksOf(run);
            for (const int index : markers)
                if (index >= run.From && index < run.To)
                    FView.RenderDrawMarker(Canvas, markerX(run, index), y + height - 1);
            handleStaples(run.X, run.X + run.Width, IsBlank(view[run.From]), false);
            FView.RenderTokenDrawn(QRect(run.X, y, run.Width, height), QPoint(run.From, Line), run.To - run.From);
        }
        if (drawMark) {
            drawText(markRun);
            drawBorders(markRun, runs.empty(), true);
        }
        if (lastSub) {
            handleStaples(x, x, true, true);
            // Markers at or behind the end of the text stand in virtual columns: one at length + 3
            // lies three character widths after the text.
            for (const int index : markers)
                if (index >= len)
                    FView.RenderDrawMarker(Canvas, textEnd + (index - len) * FView.RenderCharWidth(), y + height - 1);
            // A fold mark stands in place of the line's end, so the two are not drawn together.
            if (showMarks && hasBreak && !hasMark) {
                useMarksFont();
                Canvas.TextOut(textEnd, textTop + (avail - FView.RenderTextHeight(Canvas)) / 2, nonPrinted->LineBreakChar());
            }
        }

        Q_UNUSED(rowRect);
        y += height;
        // The height is added before this test, so y is already the top of the next row and rows
        // below the clip are not started.
        if (lastSub || (LastSub >= 0 && sub >= LastSub) || y > clip.bottom())
            break;
        ++sub;
        pos = subEnd;
        // Tabs expand from the column in the whole line, not from the start of the sub-line, so
        // the column is worked out again at the break.
        column = FView.RenderColumnOf(text, pos);
    }
}

