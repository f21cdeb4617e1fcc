// Laying out and hit-testing one text line (RenderLine modes 1 to 4): runs of equal style of at
// most 256 characters, tabs expanded to the tab stops, word wrap into sub-lines, and the exact
// conversion between character indexes and pixels. Drawing (mode 0) is painting's (vxSyntMemoPaint.cpp).
//
// Widths are whole pixels summed per character (the canvases measure without kerning), so a run
// is as wide as its characters together and a wrap search agrees with run extents. In mono-font
// mode on the control's canvas a Latin character is one cached cell wide; a grapheme cluster of
// several code points, and a character the font may lack, are as wide as they are drawn.

#include "vxSyntMemoControl.h"

#include "vxCollapsedRanges.h"
#include "vxGraphemes.h"
#include "vxMemoAppearance.h"
#include "vxTabList.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"

#include "TCanvas.h"

#include <algorithm>
#include <climits>

namespace {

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

char32_t CodeAt(QStringView Text, int I)
{
    if (CodeLen(Text, I) == 2)
        return QChar::surrogateToUcs4(Text[I], Text[I + 1]);
    return Text[I].unicode();
}

// Length in code units of the cluster at I; a tab always stands alone.
int ClusterLen(QStringView Text, int I)
{
    return Text[I] == QLatin1Char('\t') ? 1 : graphemes::ClusterEnd(Text, I) - I;
}

} // namespace

TCustomSyntaxMemo::TCharWidths &TCustomSyntaxMemo::WidthsFor(TCanvas &Canvas)
{
    // A few fonts take turns run by run (plain, bold keywords, italic comments): each keeps its
    // table, the last one used is looked at first.
    const TFont &font = Canvas.Font();
    const std::uint64_t owner = IsOwnCanvas(Canvas) ? 0 : Canvas.Serial();
    const auto matches = [&](const TCharWidths &W) {
        return W.Canvas == owner && W.Height == font.Height() && W.Style == int(font.Style())
            && W.Ppi == Canvas.PixelsPerInch() && W.Name == font.Name();
    };
    for (std::size_t i = 0; i < FCharWidths.size(); ++i) {
        if (matches(*FCharWidths[i])) {
            if (i > 0)
                std::swap(FCharWidths[0], FCharWidths[i]);
            return *FCharWidths[0];
        }
    }
    if (FCharWidths.size() >= 16)
        FCharWidths.pop_back();
    auto w = std::make_unique<TCharWidths>();
    w->Canvas = owner;
    w->Height = font.Height();
    w->Style = int(font.Style());
    w->Ppi = Canvas.PixelsPerInch();
    w->Name = font.Name();
    std::fill(std::begin(w->Ascii), std::end(w->Ascii), -1);
    FCharWidths.insert(FCharWidths.begin(), std::move(w));
    return *FCharWidths[0];
}

int TCustomSyntaxMemo::CharWidth(TCanvas &Canvas, char32_t Code)
{
    TCharWidths &w = WidthsFor(Canvas);
    if (Code < 128) {
        int &cached = w.Ascii[Code];
        if (cached < 0)
            cached = Canvas.TextWidth(QString(QChar(char16_t(Code))));
        return cached;
    }
    for (const auto &[code, width] : w.Other)
        if (code == Code)
            return width;
    const char32_t one[1] = {Code};
    const int width = Canvas.TextWidth(QString::fromUcs4(one, 1));
    if (w.Other.size() > 4096)
        w.Other.clear();
    w.Other.emplace_back(Code, width);
    return width;
}

int TCustomSyntaxMemo::ClusterWidth(TCanvas &Canvas, QStringView Cluster)
{
    TCharWidths &w = WidthsFor(Canvas);
    for (const auto &[text, width] : w.Clusters)
        if (text == Cluster)
            return width;
    const QString text = Cluster.toString();
    const int width = Canvas.TextWidth(text);
    if (w.Clusters.size() > 1024)
        w.Clusters.clear();
    w.Clusters.emplace_back(text, width);
    return width;
}

int TCustomSyntaxMemo::MeasureRun(TCanvas &Canvas, const QString &Text, int From, int To, int &Column, bool Hidden)
{
    const QStringView view(Text);
    const bool mono = FMonoFont && IsOwnCanvas(Canvas);
    const bool dropControl = FOptionsEx.testFlag(soExtractAnsiParts) && FOptionsEx.testFlag(soCorrectNonPrinted);
    int width = 0;
    int blank = -1;
    for (int i = From; i < To;) {
        const QChar c = view[i];
        if (c == QLatin1Char('\t')) {
            const int next = FTabList->NextTabPos(Column);
            if (!Hidden) {
                if (mono)
                    width += (next - Column) * FMonoCell.width();
                else {
                    if (blank < 0)
                        blank = CharWidth(Canvas, U' ');
                    width += (next - Column) * blank;
                }
            }
            Column = next;
            ++i;
            continue;
        }
        const int n = ClusterLen(view, i);
        Column += n;
        if (Hidden || (dropControl && c.unicode() >= 28 && c.unicode() <= 31)) {
            // nothing drawn
        } else if (n > CodeLen(view, i)) {
            // Joined code points are one glyph (or a letter with its marks): as wide as drawn.
            width += ClusterWidth(Canvas, view.mid(i, n));
        } else if (mono && c.unicode() < kOwnCells) {
            width += FMonoCell.width();
        } else {
            // In mono-font mode too: a character the font lacks is drawn from another font, as
            // wide as that one draws it.
            width += CharWidth(Canvas, CodeAt(view, i));
        }
        i += n;
    }
    return width;
}

int TCustomSyntaxMemo::WrapLimit(const TCanvas &Canvas, const QRect &Rect)
{
    const bool own = IsOwnCanvas(Canvas);
    if (!(own ? FWordWrap : FPrintOptions.testFlag(mpWordWrap)))
        return INT_MAX;
    const int Left = Rect.left();
    if (!own)
        return Rect.right() + 1;
    if (FOptions.testFlag(soBreakOnRightMargin)) {
        const int margin = RightMargin();
        if (margin <= 0)
            return INT_MAX;
        return margin * DefTextExt().width() + Left + 1;
    }
    return viewport()->width() + Left - FTextLeft;
}

bool TCustomSyntaxMemo::GetCollapsedText(int Line, int &Pos, QString &Text)
{
    Text.clear();
    if (FCollapseStyle == csLineSeparator || FDisableFolding)
        return false;
    TCollapsedRange *range = FCollapsed->ByLine(Line);
    if (!range)
        return false;
    if (FCollapseStyle == csEndEllipsis) {
        Text = QStringLiteral("...");
        // After the head line's own text: the line is drawn whole and the mark follows it.
        const int head = PosToCaret(range->StartPos).y();
        Pos = LineIndex(head) + LineLength(head);
        return true;
    }
    Text = range->Text;
    Pos = range->StartPos;
    if (Text.isEmpty()) {
        if (FCollapseStyle == csNameWhenDefined)
            return false;
        Text = QStringLiteral("...");
    }
    return true;
}

void TCustomSyntaxMemo::RenderLine(TCanvas &Canvas, TLineInfo *Info, int Line, int Mode, QRect Rect, QPoint Pt,
                                   int StartChar, int EndChar, QPoint &Result)
{
    if (Line < 0 || Line >= LineCount() || Mode < 0 || Mode > 4)
        return;
    if (Mode == 0) {
        DrawLine(Canvas, Info, Line, Rect, Pt.x(), Pt.y(), StartChar, EndChar);
        return;
    }
    const bool own = IsOwnCanvas(Canvas);
    if (own)
        Canvas.SetPixelsPerInch(FMonoFont ? 96 : ZoomedPixelsPerInch());
    if (Mode == 1) {
        LayoutLine(Canvas, Info, Line, Rect, StartChar, EndChar);
        return;
    }

    const int lineStart = LineIndex(Line);
    const int len = LineLength(Line);
    // Read across the storage's gap: asking for the whole text would move the text behind an edit.
    const QString text = GetLines()->GetSubText(lineStart + 1, len);
    int from = std::max(StartChar, 0);
    int to = EndChar <= 0 ? len : std::min(EndChar, len);
    if (from >= len)
        to = from = len;
    int foldPos = 0;
    QString mark;
    const bool hasMark = own && GetCollapsedText(Line, foldPos, mark) && foldPos >= lineStart
        && foldPos <= lineStart + len;
    if (hasMark)
        to = std::min(to, foldPos - lineStart);
    from = std::min(from, to);

    const bool wrap = WrapLimit(Canvas, Rect) != INT_MAX && Info && !Info->WordBreaks.empty();
    if (own && FMonoFont && !wrap && !hasMark && from == 0 && (Mode == 2 || Mode == 3) && !TextMayHide()
        && MonoHitTest(text, Mode, Rect, Pt, to, Result))
        return;
    const int left = Rect.left();
    const int flags = StyleFlagsFor(Canvas);
    TStyleEntries entries;
    const auto prepare = [&](int pos) {
        entries.Clear();
        const int next = GetStyleEntries(lineStart + pos, entries, flags, false) - lineStart;
        PrepareRunCanvas(Canvas, Line, Mode, entries, nullptr);
        int end = std::min({std::max(next, pos + 1), to, pos + kMaxRun});
        return graphemes::SafeEnd(text, pos, end);
    };

    // Where to start: the sub-line Pt addresses, then the nearest checkpoint on it.
    int sub = 0;
    int y = Rect.top();
    if (wrap) {
        if (Mode == 3) {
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
    int column = LinePosToColumn(text, pos);
    if (Info && from == 0) {
        const TLineInfo::Checkpoint *best = nullptr;
        for (const TLineInfo::Checkpoint &point : Info->Checkpoints) {
            if (point.SubLine != sub || point.Char < pos)
                continue;
            if (Mode == 3 ? point.Char <= Pt.x() : left + point.X <= Pt.x())
                best = &point;
        }
        if (best) {
            pos = best->Char;
            x = left + best->X;
            column = best->Column;
        }
    }
    const int subEnd = wrap ? std::min(to, Info->GetWordBreak(sub) == INT_MAX ? to : Info->GetWordBreak(sub)) : to;
    const int target = Mode == 3 ? std::clamp(Pt.x(), 0, INT_MAX) : 0;

    while (pos < subEnd) {
        if (Info && from == 0 && pos / TLineInfo::CheckpointStep > 0
            && (Info->Checkpoints.empty() || pos >= Info->Checkpoints.back().Char + TLineInfo::CheckpointStep))
            Info->AddCheckpoint({pos, column, x - left, sub});
        int end = std::min(prepare(pos), subEnd);
        const bool hidden = FCanvasHidden;
        if (Mode == 3 && end > target) {
            x += MeasureRun(Canvas, text, pos, std::max(target, pos), column, hidden);
            Result = QPoint(x, y);
            return;
        }
        int runColumn = column;
        const int w = MeasureRun(Canvas, text, pos, end, runColumn, hidden);
        if (Mode == 2 && Pt.x() < x + w) {
            for (int i = pos; i < end;) {
                const int n = ClusterLen(text, i);
                const int cw = MeasureRun(Canvas, text, i, i + n, column, hidden);
                if (Pt.x() < x + cw) {
                    Result.rx() += i + (cw > 0 && Pt.x() - x >= (cw + 1) / 2 ? n : 0);
                    return;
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
        if (Mode == 2) {
            int before = std::max(subEnd - 1, Info->SubLineStart(sub));
            if (before > 0 && text[before].isLowSurrogate() && IsHigh(text[before - 1]))
                --before;
            Result.rx() += before;
        } else if (Mode == 3) {
            Result = QPoint(left, y + Info->GetSubLineHeight(sub));
        }
        return;
    }

    // After the text: the collapse mark, then virtual columns.
    ResetCanvasStyle(Canvas);
    if (hasMark) {
        ApplyStyle(Canvas, CollapseMarkStyle());
        const int markWidth = Canvas.TextWidth(mark);
        const int markHeight = Canvas.TextHeight(mark);
        if (Mode == 4) {
            const int h = Info ? Info->GetSubLineHeight(sub) : markHeight;
            Result = Pt.x() >= x && Pt.x() < x + markWidth && Pt.y() >= y && Pt.y() < y + std::max(h, markHeight)
                ? QPoint(markWidth, markHeight)
                : QPoint(0, 0);
            return;
        }
        if (Mode == 2 && Pt.x() >= x) {
            Result.rx() += len;
            return;
        }
        if (Mode == 3 && target >= to) {
            Result = QPoint(x, y);
            return;
        }
    }
    if (Mode == 4) {
        Result = QPoint(0, 0);
        return;
    }
    const int blank = std::max(1, FMonoFont && own ? FMonoCell.width() : Canvas.TextWidth(QStringLiteral(" ")));
    if (Mode == 2) {
        Result.rx() += to;
        if (Pt.x() > x)
            Result.rx() += (Pt.x() - x + blank / 2) / blank;
    } else if (Mode == 3) {
        Result = QPoint(x + std::max(target - to, 0) * blank, y);
    }
}

bool TCustomSyntaxMemo::TextMayHide()
{
    if (FOnGetStyleEntry.Assigned() || !FUserRanges->StyledRanges().isEmpty())
        return true;
    if (dynamic_cast<IvxStyleProvider *>(static_cast<QObject *>(FTextSource.data())))
        return true;
    bool provider = false;
    ForEachPlugin<IvxStyleProvider>([&provider](IvxStyleProvider *) {
        provider = true;
        return true;
    });
    if (provider)
        return true;
    const auto hides = [](const TSyntaxFormat *Style) { return Style && Style->Enabled() && Style->GetHidden(); };
    for (TSyntaxFormat *style : {FDefaultStyles->SelectioMark(), FDefaultStyles->SearchMark(),
                                 FDefaultStyles->CurrentLine(), FDefaultStyles->CollapseMark()})
        if (hides(style))
            return true;
    if (const TClientSyntAnalyzer *client = GetClientAnalyzer()) {
        // The lexer and every sub-lexer it reaches, each once.
        QList<const TSyntAnalyzer *> pending{client->Owner()};
        QList<const TSyntAnalyzer *> seen;
        while (!pending.isEmpty()) {
            const TSyntAnalyzer *lexer = pending.takeFirst();
            if (!lexer || seen.contains(lexer))
                continue;
            seen << lexer;
            const TStylesCollection *formats = lexer->Formats();
            for (int i = 0; formats && i < formats->Count(); ++i)
                if (hides(formats->GetItems(i)))
                    return true;
            for (int i = 0; lexer->SubAnalyzers() && i < lexer->SubAnalyzers()->Count(); ++i)
                pending << lexer->SubAnalyzers()->GetItems(i)->SyntAnalyzer();
        }
    }
    return false;
}

bool TCustomSyntaxMemo::MonoHitTest(const QString &Text, int Mode, QRect Rect, QPoint Pt, int To, QPoint &Result)
{
    // Every Latin character is one cell (a tab its expanded cells), so positions follow from the
    // text alone, from column 0 and without styles; other characters and clusters are measured.
    TCanvas &canvas = MeasureCanvas();
    // Clusters and characters other fonts draw are measured in the editor's font.
    ResetCanvasStyle(canvas);
    const QStringView view(Text);
    const int left = Rect.left();
    const int y = Rect.top();
    int x = left;
    int column = 0;
    if (Mode == 3) {
        const int target = std::clamp(Pt.x(), 0, To);
        x += MeasureRun(canvas, Text, 0, target, column, false);
        Result = QPoint(x + std::max(Pt.x() - To, 0) * FMonoCell.width(), y);
        return true;
    }
    const int cell = FMonoCell.width();
    const bool dropControl = FOptionsEx.testFlag(soExtractAnsiParts) && FOptionsEx.testFlag(soCorrectNonPrinted);
    for (int i = 0; i < To;) {
        const QChar c = view[i];
        int n = 1;
        int w = cell;
        if (c == QLatin1Char('\t')) {
            const int next = FTabList->NextTabPos(column);
            w = (next - column) * cell;
            column = next;
        } else {
            n = ClusterLen(view, i);
            if (dropControl && c.unicode() >= 28 && c.unicode() <= 31) {
                w = 0;
            } else if (n > CodeLen(view, i) || c.unicode() >= kOwnCells) {
                int at = column;
                w = MeasureRun(canvas, Text, i, i + n, at, false);
            }
            column += n;
        }
        if (Pt.x() < x + w) {
            Result.rx() += i + (w > 0 && Pt.x() - x >= (w + 1) / 2 ? n : 0);
            return true;
        }
        x += w;
        i += n;
    }
    const int blank = std::max(FMonoCell.width(), 1);
    Result.rx() += To;
    if (Pt.x() > x)
        Result.rx() += (Pt.x() - x + blank / 2) / blank;
    return true;
}

void TCustomSyntaxMemo::LayoutLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int StartChar,
                                   int EndChar)
{
    if (!Info)
        return;
    const int lineStart = LineIndex(Line);
    const int len = LineLength(Line);
    // Read across the storage's gap: asking for the whole text would move the text behind an edit.
    const QString text = GetLines()->GetSubText(lineStart + 1, len);
    const bool own = IsOwnCanvas(Canvas);
    // A part of the line (a printed selection) is laid out alone; its breaks keep the line's
    // character indexes.
    int from = std::max(StartChar, 0);
    int to = EndChar <= 0 ? len : std::min(EndChar, len);
    if (from >= len)
        to = from = len;
    from = graphemes::SafeEnd(text, 0, from);
    const bool part = from > 0 || to < len;
    int foldPos = 0;
    QString mark;
    const bool hasMark = own && GetCollapsedText(Line, foldPos, mark) && foldPos >= lineStart
        && foldPos <= lineStart + len;
    if (hasMark)
        to = std::min(to, foldPos - lineStart);
    from = std::min(from, to);
    const int left = Rect.left();
    const int limit = WrapLimit(Canvas, Rect);
    const bool wrap = limit != INT_MAX;
    const int flags = StyleFlagsFor(Canvas);
    const auto finishHeight = [this](int Height, bool First, bool Last) {
        Height += FLineSpacing;
        if (First)
            Height += FLineSpacingBefore;
        if (Last)
            Height += FLineSpacingAfter;
        return std::max(Height, 0);
    };

    Info->Checkpoints.clear();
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
    int relayoutFrom = wrap && !part ? std::clamp(Info->RelayoutFrom, 0, int(oldBreaks.size())) : 0;
    if (part)
        shifted.clear();
    Info->RelayoutFrom = -1;
    Info->ShiftedBreaks.clear();
    Info->ShiftedHeights.clear();
    Info->ShiftedWidths.clear();

    // Mono-font text without wrapping is one cell high whatever its length.
    if (own && FMonoFont && !wrap && !FOptions.testFlag(soVariableHorzScrollBar)) {
        Info->WordBreaks.clear();
        Info->BreakReach.clear();
        Info->BreakColumns.clear();
        Info->SubLineHeights.assign(1, finishHeight(FMonoCell.height(), true, true));
        Info->SubLineWidths.assign(1, 0);
        Info->Widest = 0;
        Info->Hidden = false;
        if (len == 0) {
            TStyleEntries entries;
            GetStyleEntries(lineStart, entries, flags, false);
            PrepareRunCanvas(Canvas, Line, 1, entries, nullptr);
            Info->Hidden = FCanvasHidden;
        }
        return;
    }

    std::vector<int> breaks(oldBreaks.begin(), oldBreaks.begin() + relayoutFrom);
    std::vector<int> reach(oldReach.begin(), oldReach.begin() + std::min<std::size_t>(relayoutFrom, oldReach.size()));
    reach.resize(breaks.size(), INT_MAX);
    std::vector<int> columns(oldColumns.begin(), oldColumns.begin() + std::min<std::size_t>(relayoutFrom, oldColumns.size()));
    columns.resize(breaks.size(), -1);
    std::vector<int> heights(oldHeights.begin(), oldHeights.begin() + std::min<std::size_t>(relayoutFrom, oldHeights.size()));
    std::vector<int> widths(oldWidths.begin(), oldWidths.begin() + std::min<std::size_t>(relayoutFrom, oldWidths.size()));
    heights.resize(std::size_t(relayoutFrom), 0);
    widths.resize(std::size_t(relayoutFrom), 0);
    int sub = relayoutFrom;
    int pos = sub > 0 ? breaks.back() : from;
    int column = LinePosToColumn(text, pos);
    int x = left;
    int subHeight = 0;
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
        const int index = int(breaks.size()) - 1;
        if (index >= int(oldBreaks.size()) || oldBreaks[std::size_t(index)] != at)
            allSame = false;
        ++sub;
        x = left;
        subHeight = 0;
        if (allSame && !part && sub > 5 && int(breaks.size()) <= int(oldBreaks.size())) {
            newEnd = int(heights.size());
            breaks = oldBreaks;
            reach = oldReach;
            reach.resize(breaks.size(), INT_MAX);
            columns = oldColumns;
            columns.resize(breaks.size(), -1);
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
            const int columnDelta = column - shiftedColumns[std::size_t(it - shifted.begin())];
            newEnd = int(heights.size());
            const std::size_t j = std::size_t(it - shifted.begin());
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
        const int next = GetStyleEntries(lineStart + pos, entries, flags, false) - lineStart;
        PrepareRunCanvas(Canvas, Line, 1, entries, nullptr);
        const int end = graphemes::SafeEnd(text, pos, std::min({std::max(next, pos + 1), to, pos + kMaxRun}));
        if (FCanvasHidden) {
            MeasureRun(Canvas, text, pos, end, column, true);
            pos = end;
            continue;
        }
        anyHeight = true;
        subHeight = std::max(subHeight, GetTextHeight(Canvas));
        // Checkpoints for later hit tests on a long line, one every few thousand characters.
        if (relayoutFrom == 0 && !part && pos >= TLineInfo::CheckpointStep
            && (Info->Checkpoints.empty() || pos >= Info->Checkpoints.back().Char + TLineInfo::CheckpointStep))
            Info->AddCheckpoint({pos, column, x - left, int(breaks.size())});
        if (!wrap) {
            x += MeasureRun(Canvas, text, pos, end, column, false);
            pos = end;
            continue;
        }
        // The wrap search: the last break opportunity before the character that passes the limit.
        const int runX = x;
        const int runColumn = column;
        const bool atLeft = x == left;
        bool onlyWord = atLeft;
        bool prevWord = true;
        int opportunity = pos;
        int overflow = -1;
        for (int i = pos; i < end;) {
            const QChar c = text[i];
            const int n = ClusterLen(text, i);
            const bool word = n >= 2 || (c != QLatin1Char('\t') && IsWordChar(c));
            if (i > pos && (!word || !prevWord))
                opportunity = i;
            if (onlyWord && !word)
                onlyWord = false;
            if (onlyWord)
                opportunity = i;
            const int w = MeasureRun(Canvas, text, i, i + n, column, false);
            if (x + w > limit) {
                overflow = i;
                break;
            }
            x += w;
            i += n;
            if (IsSpaceChar(c))
                opportunity = i;
            prevWord = word;
        }
        if (overflow < 0) {
            pos = end;
            continue;
        }
        const int subStart = breaks.empty() ? from : breaks.back();
        int at = opportunity;
        if (at <= subStart)
            at = subStart + ClusterLen(text, subStart);
        if (at >= to) {
            // The forced character ends the line: no empty sub-line after it.
            column = runColumn;
            x = runX + MeasureRun(Canvas, text, pos, to, column, false);
            pos = to;
            continue;
        }
        column = runColumn;
        x = runX;
        if (at > pos)
            x += MeasureRun(Canvas, text, pos, at, column, false);
        else if (at < pos)
            column = LinePosToColumn(text, at);
        if (endSubLine(at, overflow)) {
            spliced = true;
            break;
        }
        pos = at;
    }

    if (!spliced) {
        if (hasMark) {
            ResetCanvasStyle(Canvas);
            ApplyStyle(Canvas, CollapseMarkStyle());
            x += Canvas.TextWidth(mark);
            subHeight = std::max(subHeight, Canvas.TextHeight(mark));
            anyHeight = true;
        }
        if (len == 0 || (part && from >= to)) {
            entries.Clear();
            GetStyleEntries(lineStart + from, entries, flags, false);
            PrepareRunCanvas(Canvas, Line, 1, entries, nullptr);
            if (!FCanvasHidden) {
                subHeight = GetTextHeight(Canvas);
                anyHeight = true;
            }
        }
        heights.push_back(subHeight);
        widths.push_back(x - left);
    }
    const int count = int(breaks.size()) + 1;
    if (newEnd < 0)
        newEnd = int(heights.size());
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
    Info->Hidden = !anyHeight && relayoutFrom == 0;
    Info->Widest = *std::max_element(Info->SubLineWidths.begin(), Info->SubLineWidths.end());
}
