// Painting: the view (Paint), one line (RenderLine mode 0), block staples and markers.
//
// A sub-line is painted in two passes: first the background of every run, then the text of every
// run with a clear brush, then borders, marks, markers and staples. A slanted glyph that reaches
// over the next run's cell is therefore never painted over by that run's background.

#include "vxSyntMemoControl.h"

#include "vxCaret.h"
#include "vxCollapsedRanges.h"
#include "vxGraphemes.h"
#include "vxGutter.h"
#include "vxHorzRuler.h"
#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxTabList.h"
#include "vxTextMargins.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalCollections.h"
#include "vxSyntAnalStyles.h"

#include "TCanvas.h"
#include "TFont.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kMaxRun = 256;

int CodeLen(QStringView Text, int I)
{
    return I + 1 < Text.size() && Text[I].isHighSurrogate() && Text[I + 1].isLowSurrogate() ? 2 : 1;
}

bool IsBlank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

// One entry of a run, kept for its borders.
struct TRunEntry {
    TSyntaxFormat *Style;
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
    std::unique_ptr<TFont> Font;
    TColor Brush = clNone;
    bool Clear = true;
    int VertAlign = 1;
    int TextHeight = 0;
    std::vector<TRunEntry> Entries;
};

} // namespace

// ---- Staples and markers ----------------------------------------------------------------------------

void TCustomSyntaxMemo::DrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd, int Level,
                                   TBlockStaple *Staple)
{
    const TTagBlockCondition *rule = Staple ? Staple->Rule : nullptr;
    Canvas.Pen().Assign(rule && rule->UseCustomPen() ? rule->Pen()->Pen() : FStaplePen->Pen());
    FOnBeforeDrawStaple.Invoke<TBeforeDrawStaple>(this, &Canvas, Staple, Level);
    int tick = 10;
    int inset = 1;
    int offset = FStapleOffset;
    if (!IsOwnCanvas(Canvas) || FZoom != 100) {
        // Printers and zoomed views scale the staple with their resolution.
        const int ppi = IsOwnCanvas(Canvas) ? ZoomedPixelsPerInch() : Canvas.PixelsPerInch();
        const auto scale = [ppi](int Value) { return Value * ppi / 96; };
        tick = scale(tick);
        inset = scale(inset);
        offset = scale(offset);
        Canvas.Pen().SetWidth(std::max(1, scale(Canvas.Pen().Width())));
    }
    const int x = X - offset;
    Canvas.MoveTo(x, Top);
    Canvas.LineTo(x, Bottom);
    if (IsStart) {
        Canvas.MoveTo(x, Top);
        Canvas.LineTo(x + tick, Top);
    }
    if (IsEnd) {
        Canvas.MoveTo(x, Bottom - inset);
        Canvas.LineTo(x + tick, Bottom - inset);
    }
}

int TCustomSyntaxMemo::StapleXPos(TBlockStaple *Staple, int FirstLine, int LastLine, TCanvas *Target)
{
    // The staple stands at the smaller indent of its first and last line. The screen's position is
    // measured once and kept; another target (a printer) measures at its own resolution each time.
    if (!Target && Staple->XPos >= 0)
        return Staple->XPos;
    const QString firstText = GetLines()->Get(FirstLine);
    const QString lastText = GetLines()->Get(LastLine);
    const auto indent = [this](const QString &T) {
        int i = 0;
        while (i < T.size() && IsBlank(T[i]))
            ++i;
        return LinePosToColumn(T, i);
    };
    TCanvas &measure = Target ? *Target : MeasureCanvas();
    PrepareCanvasAt(measure, LineIndex(FirstLine));
    const int blank = FMonoFont && !Target ? FMonoCell.width() : measure.TextWidth(QStringLiteral(" "));
    const int xPos = std::min(indent(firstText), indent(lastText)) * blank;
    if (!Target)
        Staple->XPos = xPos;
    return xPos;
}

void TCustomSyntaxMemo::DrawMarker(TCanvas &Canvas, int X, int Y)
{
    const TColor brush = Canvas.Brush().Color();
    const TBrushStyle style = Canvas.Brush().Style();
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(clRed);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetColor(clBlack);
    Canvas.Polygon({QPoint(X - 4, Y), QPoint(X + 4, Y), QPoint(X, Y - 4)});
    Canvas.Brush().SetColor(brush);
    Canvas.Brush().SetStyle(style);
}

// ---- One line -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::DrawLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int FirstSub, int LastSub,
                                 int StartChar, int EndChar)
{
    const int count = LineCount();
    if (Line < 0 || Line >= count)
        return;
    const bool own = IsOwnCanvas(Canvas);
    if (own)
        Canvas.SetPixelsPerInch(FMonoFont ? 96 : ZoomedPixelsPerInch());
    const int lineStart = LineIndex(Line);
    const int len = LineLength(Line);
    const int nextLineStart = Line + 1 < count ? LineIndex(Line + 1) : GetTextLength();
    const bool hasBreak = nextLineStart > lineStart + len;
    // Read across the storage's gap: asking for the whole text would move the text behind an edit.
    const QString text = GetLines()->GetSubText(lineStart + 1, len);
    const QStringView view(text);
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
    const std::optional<QRect> canvasClip = Canvas.ClipRect();
    const QRect clip = canvasClip ? *canvasClip : QRect(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2));
    const bool wrap = Info && !Info->WordBreaks.empty();
    const int left = Rect.left();
    const int right = Rect.right() + 1;
    // A printer paints backgrounds only when asked to (mpBackColor).
    const bool backgrounds = own ? FBackGround->IsPlain() && !FDoubleBuffered : FPrintOptions.testFlag(mpBackColor);
    const bool showMarks = own && FNonPrinted->Visible();
    const bool dropControl = FOptionsEx.testFlag(soExtractAnsiParts) && FOptionsEx.testFlag(soCorrectNonPrinted);

    // The selection on this line: characters [selFrom, selTo), the fill past the text, and the
    // column block's columns past the text.
    int selFrom = -1;
    int selTo = -1;
    bool selPastEnd = false;
    int blockLeft = -1;
    int blockRight = -1;
    if (own && (hasFocus() || !FOptions.testFlag(soHideSelection))) {
        if (FSelectionMode == msColumn) {
            if (FSelRect.left() < FSelRect.right() && Line >= FSelRect.top() && Line <= FSelRect.bottom()) {
                selFrom = std::min(ColumnToCaretPos(QPoint(FSelRect.left(), Line)).x(), len);
                selTo = std::min(ColumnToCaretPos(QPoint(FSelRect.right(), Line)).x(), len);
                const int endColumn = LinePosToColumn(text, len);
                if (FSelRect.right() > endColumn) {
                    blockLeft = std::max(FSelRect.left(), endColumn);
                    blockRight = FSelRect.right();
                }
            }
        } else if (FSelLength > 0) {
            const int s = FSelStart - lineStart;
            const int e = FSelStart + FSelLength - lineStart;
            if (e > 0 && s <= len) {
                selFrom = std::max(s, 0);
                selTo = std::min(e, len);
                selPastEnd = e > len;
                if (FOptionsEx.testFlag(soNormalSelToLineEnd)
                    && (FSelectionMode == msNone || FSelectionMode == msNormal))
                    selPastEnd = false;
            }
        }
        if (selFrom >= selTo) {
            selFrom = selTo = -1;
        }
    }

    TLineHighlightAttr records[2];
    GetLineHighlights(Canvas, Line, records);
    const auto applyInverted = [&Canvas](const TLineHighlightAttr &Record) {
        if (!Record.Inverted)
            return;
        if (Record.FontColor != clNone)
            Canvas.Brush().SetColor(Record.FontColor);
        if (Record.BgColor != clNone)
            Canvas.Font().SetColor(Record.BgColor);
    };

    // Staples that cross the line and markers on it.
    QList<TBlockStaple *> staples;
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (client && (own || FPrintOptions.testFlag(mpBlockStaples)))
        client->GetLineStaples(Line, staples);
    struct TStapleAt {
        TBlockStaple *Staple;
        int X;
        bool Start;
        bool End;
    };
    std::vector<TStapleAt> pendingStaples;
    for (TBlockStaple *staple : staples) {
        int first = 0;
        int last = 0;
        client->GetStapleLines(staple, first, last);
        if (first >= last || Line < first || Line > last)
            continue;
        if (Line == first && FCollapsed->ByLine(first))
            continue;
        const int xPos = own ? StapleXPos(staple, first, last) : StapleXPos(staple, first, last, &Canvas);
        if (left + xPos < 0)
            continue;
        pendingStaples.push_back({staple, left + xPos, Line == first, Line == last});
    }
    std::vector<int> markers;
    if (own) {
        for (const std::unique_ptr<TMarker> &marker : FMarkers) {
            if (FOptions.testFlag(soFloatMarkers)) {
                if (marker->Position >= lineStart && marker->Position <= lineStart + len)
                    markers.push_back(marker->Position - lineStart);
            } else if (marker->CaretY == Line) {
                markers.push_back(marker->CaretX);
            }
        }
    }

    const int flags = StyleFlagsFor(Canvas);
    TStyleEntries entries;
    int sub = wrap ? std::clamp(FirstSub, 0, Info->GetSubLineCount() - 1) : 0;
    const int firstDrawn = sub;
    int y = Rect.top();
    int pos = std::max(from, wrap ? Info->SubLineStart(sub) : 0);
    int column = LinePosToColumn(text, pos);
    // A long unwrapped line scrolled sideways starts at the character under the clip's left
    // edge (one before it, for a slanted glyph reaching in), not at its first character.
    int skippedX = left;
    if (!wrap && from == 0 && len > 512 && clip.left() > left) {
        QPoint hit(0, 0);
        RenderLine(Canvas, Info, Line, 2, Rect, QPoint(clip.left(), Rect.top()), 0, 0, hit);
        int start = std::clamp(hit.x() - 2, 0, to);
        if (start > 0 && start < len && view[start].isLowSurrogate() && view[start - 1].isHighSurrogate())
            --start;
        if (start > 0) {
            QPoint at(INT_MIN, INT_MIN);
            RenderLine(Canvas, Info, Line, 3, Rect, QPoint(start, 0), 0, 0, at);
            if (at.x() != INT_MIN) {
                pos = start;
                skippedX = at.x();
                column = LinePosToColumn(text, pos);
                pendingStaples.erase(std::remove_if(pendingStaples.begin(), pendingStaples.end(),
                                                    [&](const TStapleAt &S) { return S.X < skippedX; }),
                                     pendingStaples.end());
            }
        }
    }
    std::vector<TPaintRun> runs;
    // The line's own background: reset, line highlights, line style and current line.
    const auto prepareBase = [&] {
        TStyleEntries none;
        PrepareRunCanvas(Canvas, Line, 0, none, records);
    };

    for (;;) {
        const int subEnd = wrap ? std::min(to, Info->GetWordBreak(sub) == INT_MAX ? to : Info->GetWordBreak(sub)) : to;
        const bool lastSub = subEnd >= to;
        const int subCount = Info ? Info->GetSubLineCount() : 1;
        int height = Info ? Info->GetSubLineHeight(sub) : DefaultLineHeight();
        if (height <= 0)
            height = DefaultLineHeight();
        int avail = height - FLineSpacing;
        int textTop = y;
        if (sub == 0) {
            avail -= FLineSpacingBefore;
            textTop += FLineSpacingBefore;
        }
        if (sub == subCount - 1)
            avail -= FLineSpacingAfter;
        const bool drawStaples = sub == firstDrawn;
        runs.clear();
        int x = sub == firstDrawn ? skippedX : left;

        // First pass: runs and their canvas settings.
        while (pos < subEnd) {
            entries.Clear();
            const int next = GetStyleEntries(lineStart + pos, entries, flags, false) - lineStart;
            PrepareRunCanvas(Canvas, Line, 0, entries, records);
            int end = std::min({std::max(next, pos + 1), subEnd, pos + kMaxRun});
            const bool hidden = FCanvasHidden;
            if (!hidden && selFrom >= 0) {
                if (pos < selFrom && end > selFrom)
                    end = selFrom;
                else if (pos >= selFrom && pos < selTo && end > selTo)
                    end = selTo;
            }
            if (drawStaples && !pendingStaples.empty()) {
                if (IsBlank(view[pos])) {
                    int blanks = pos;
                    while (blanks < end && IsBlank(view[blanks]))
                        ++blanks;
                    end = blanks;
                } else {
                    // Text crosses every staple right of where it starts.
                    pendingStaples.erase(std::remove_if(pendingStaples.begin(), pendingStaples.end(),
                                                        [&](const TStapleAt &S) { return S.X - FStapleOffset > x; }),
                                         pendingStaples.end());
                }
            }
            end = graphemes::SafeEnd(view, pos, end);
            if (hidden) {
                MeasureRun(Canvas, text, pos, end, column, true);
                pos = end;
                continue;
            }
            const bool selected = selFrom >= 0 && pos >= selFrom && pos < selTo;
            if (selected) {
                ApplyStyle(Canvas, SelectionStyle());
                AddStyleEntry(entries, SelectionStyle(), lineStart + selFrom, lineStart + selTo);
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
                    const int nextTab = FTabList->NextTabPos(col);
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
            if (FCharCase == ecUpperCase)
                run.Text = run.Text.toUpper();
            else if (FCharCase == ecLowerCase)
                run.Text = run.Text.toLower();
            for (int i = 0; i < entries.GetCount(); ++i) {
                const TStyleEntry *entry = entries.GetItems(i);
                if (!entry->Style || !entry->Style->Enabled())
                    continue;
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
            run.Width = MeasureRun(Canvas, text, pos, end, column, false);
            run.Font = std::make_unique<TFont>();
            run.Font->Assign(Canvas.Font());
            run.Brush = Canvas.Brush().Color();
            run.Clear = Canvas.Brush().Style() == bsClear || (!own && run.Brush == clWhite);
            run.VertAlign = FCanvasVertAlign;
            run.TextHeight = GetTextHeight(Canvas);
            x += run.Width;
            pos = end;
            runs.push_back(std::move(run));
            if (!wrap && x > clip.right())
                break;
        }
        const int textEnd = x;

        // The collapse mark after the text of the last sub-line.
        TPaintRun markRun;
        bool drawMark = false;
        if (lastSub && hasMark && x <= clip.right()) {
            ResetCanvasStyle(Canvas);
            ApplyStyle(Canvas, CollapseMarkStyle());
            if (FSelLength > 0 && foldPos >= FSelStart && foldPos < FSelStart + FSelLength && own
                && FSelectionMode != msColumn && (hasFocus() || !FOptions.testFlag(soHideSelection)))
                ApplyStyle(Canvas, SelectionStyle());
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
            markRun.TextHeight = GetTextHeight(Canvas);
            markRun.VertAlign = FCanvasVertAlign;
            // The mark is framed by the collapse style's borders.
            if (FDefaultStyles->CollapseMark()->HasBorder())
                markRun.Entries.push_back({FDefaultStyles->CollapseMark(), foldPos, foldPos + 1});
            x += markRun.Width;
            drawMark = true;
        }

        // Second pass, part one: every background of the sub-line.
        const QRect rowRect(left, y, right - left, height);
        if (backgrounds) {
            for (const TPaintRun &run : runs) {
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
            int fillFrom = x;
            if (lastSub && blockLeft >= 0) {
                // The column block past the text, one blank per column.
                prepareBase();
                ApplyStyle(Canvas, SelectionStyle());
                const int blank = std::max(1, FMonoFont && own ? FMonoCell.width() : Canvas.TextWidth(QStringLiteral(" ")));
                const int endColumn = LinePosToColumn(text, len);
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
                if (lastSub && selPastEnd) {
                    ApplyStyle(Canvas, SelectionStyle());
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
            return textTop + (avail - Run.TextHeight) / 2;
        };
        const auto drawText = [&](const TPaintRun &Run) {
            if (Run.Text.isEmpty() || !QRect(Run.X, y, std::max(Run.Width, 1), height).intersects(clip))
                return;
            Canvas.Font().Assign(*Run.Font);
            Canvas.Brush().SetStyle(bsClear);
            Canvas.TextOut(Run.X, textY(Run), Run.Text);
        };
        const auto drawBorders = [&](const TPaintRun &Run, bool FirstRun, bool LastRun) {
            for (const TRunEntry &entry : Run.Entries) {
                const int runStart = lineStart + Run.From;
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
        const auto drawMarksOf = [&](const TPaintRun &Run) {
            if (!showMarks)
                return;
            if (FNonPrinted->UseFont())
                Canvas.Font().Assign(*FNonPrinted->Font());
            else {
                Canvas.Font().Assign(*FFont);
                Canvas.Font().SetColor(FNonPrinted->Color());
            }
            Canvas.Brush().SetStyle(bsClear);
            int col = Run.Column;
            int mx = Run.X;
            for (int i = Run.From; i < Run.To;) {
                const QChar c = view[i];
                const int n = c == QLatin1Char('\t') ? 1 : graphemes::ClusterEnd(view, i) - i;
                int colAfter = col;
                const int w = MeasureRun(Canvas, text, i, i + n, colAfter, false);
                if (c == QLatin1Char('\t'))
                    Canvas.TextOut(mx, textY(Run), FNonPrinted->TabChar());
                else if (c == QLatin1Char(' '))
                    Canvas.TextOut(mx + (w - Canvas.TextWidth(FNonPrinted->SpaceChar())) / 2, textY(Run),
                                   FNonPrinted->SpaceChar());
                // Widths follow the run's own font, not the marks' font.
                mx += Run.Width > 0 ? w : 0;
                col = colAfter;
                i += n;
            }
        };
        int level = 0;
        const auto handleStaples = [&](int RunX, int RunRight, bool StartsBlank, bool All) {
            if (!drawStaples)
                return;
            for (auto it = pendingStaples.begin(); it != pendingStaples.end();) {
                if (!All && it->X >= RunRight) {
                    ++it;
                    continue;
                }
                if (All || RunX >= it->X - FStapleOffset || StartsBlank)
                    DrawStaple(Canvas, it->X, y, y + height, it->Start, it->End, level++, it->Staple);
                it = pendingStaples.erase(it);
            }
        };
        const auto markerX = [&](const TPaintRun &Run, int Index) {
            if (Index <= Run.From)
                return Run.X;
            int col = Run.Column;
            Canvas.Font().Assign(*Run.Font);
            return Run.X + MeasureRun(Canvas, text, Run.From, std::min(Index, Run.To), col, false);
        };
        for (std::size_t r = 0; r < runs.size(); ++r) {
            TPaintRun &run = runs[r];
            drawText(run);
            drawBorders(run, r == 0, lastSub && r + 1 == runs.size() && !drawMark);
            drawMarksOf(run);
            for (const int index : markers)
                if (index >= run.From && index < run.To)
                    DrawMarker(Canvas, markerX(run, index), y + height - 1);
            handleStaples(run.X, run.X + run.Width, IsBlank(view[run.From]), false);
            FOnDrawToken.Invoke<TDrawTokenEvent>(this, QRect(run.X, y, run.Width, height), QPoint(run.From, Line),
                                                 run.To - run.From);
        }
        if (drawMark) {
            drawText(markRun);
            drawBorders(markRun, runs.empty(), true);
        }
        if (lastSub) {
            handleStaples(x, x, true, true);
            for (const int index : markers)
                if (index >= len)
                    DrawMarker(Canvas, textEnd + (index - len) * DefTextExt().width(), y + height - 1);
            if (showMarks && hasBreak && !hasMark) {
                if (FNonPrinted->UseFont())
                    Canvas.Font().Assign(*FNonPrinted->Font());
                else {
                    Canvas.Font().Assign(*FFont);
                    Canvas.Font().SetColor(FNonPrinted->Color());
                }
                Canvas.Brush().SetStyle(bsClear);
                Canvas.TextOut(textEnd, textTop + (avail - GetTextHeight(Canvas)) / 2, FNonPrinted->LineBreakChar());
            }
        }

        Q_UNUSED(rowRect);
        y += height;
        if (lastSub || (LastSub >= 0 && sub >= LastSub) || y > clip.bottom())
            break;
        ++sub;
        pos = subEnd;
        column = LinePosToColumn(text, pos);
    }
}

// ---- The view -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::PaintGutterStrip(TCanvas &Canvas, int Line, int Top, int Bottom)
{
    if (!FGutter->Visible() || FGutter->Width() <= 0)
        return;
    const QRect rect(0, Top, FGutter->Width(), Bottom - Top);
    if (Line < 0) {
        PaintGutterBands(Canvas, rect);
        return;
    }
    PaintGutterLine(Canvas, Line, rect, GetLineCollapseState(Line), Line > 0 ? GetLineCollapseState(Line - 1) : -3);
}

void TCustomSyntaxMemo::PaintRulerStrip(TCanvas &Canvas)
{
    if (FHorzRuler->Visible() && FHorzRuler->Height() > 0)
        FHorzRuler->Paint(Canvas);
}

void TCustomSyntaxMemo::Paint(TCanvas &Canvas, const QRect &Clip)
{
    if (FUpdateCount > 0)
        return;
    TCanvas *previous = FPaintCanvas;
    FPaintCanvas = &Canvas;
    const QRect client = viewport()->rect();
    const QRect area = TextAreaRect();
    const int gutterRight = FGutter->Visible() ? FGutter->TextOffset() : 0;

    // The strip between the gutter and the text, and the gutter's separator.
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(FColor);
    Canvas.FillRect(QRect(gutterRight, FTextTop, FTextLeft - gutterRight, client.height() - FTextTop));
    PaintGutterSeparator(Canvas, FTextTop, client.height());
    PaintRulerStrip(Canvas);

    const std::optional<QRect> savedClip = Canvas.ClipRect();
    const QRect clip = Clip.intersected(QRect(0, FTextTop, client.width(), client.height() - FTextTop));
    try {
        PaintLines(Canvas, clip);
    } catch (const std::exception &Error) {
        // A broken style or handler ends this paint; it is told once, and the next paint starts
        // afresh.
        const QString message = QString::fromUtf8(Error.what());
        if (!FPaintErrorsLogged.contains(message)) {
            FPaintErrorsLogged << message;
            std::fprintf(stderr, "editor control, paint: %s\n", Error.what());
        }
    } catch (...) {
        if (!FPaintErrorsLogged.contains(QStringLiteral("?"))) {
            FPaintErrorsLogged << QStringLiteral("?");
            std::fprintf(stderr, "editor control, paint: unknown failure\n");
        }
    }
    if (savedClip)
        Canvas.SetClipRect(*savedClip);
    else
        Canvas.ResetClip();
    if (hasFocus())
        FCaret->Draw(Canvas, FColor);
    if (IsOwnCanvas(Canvas))
        FAnimation->DrawFrame(Canvas);
    Q_UNUSED(area);
    FPaintCanvas = previous;
}

void TCustomSyntaxMemo::PaintLines(TCanvas &Canvas, const QRect &Clip)
{
    const QRect client = viewport()->rect();
    const int count = LineCount();
    const bool plainGround = FBackGround->IsPlain() && !FDoubleBuffered;
    const QRect textClip = Clip.intersected(QRect(FTextLeft, FTextTop, client.width() - FTextLeft, client.height() - FTextTop));
    if (!plainGround && textClip.isValid()) {
        Canvas.SetClipRect(textClip);
        TSyntaxFormat *def = LexerDefaultStyle();
        FBackGround->FillRect(Canvas, QRect(FTextLeft, FTextTop, client.width() - FTextLeft, client.height() - FTextTop),
                              def && def->BgColor() != clNone ? def->BgColor() : FColor);
    }
    int y = FTextTop;
    const int left = LineLeft();
    int line = count > 0 ? NextShownLine(std::clamp(FTopLine, 0, count - 1), true) : 0;
    while (y <= Clip.bottom() && line < count && (line == 0 || FMultiLine)) {
        PrepareTo(line + 1 < count ? LineIndex(line + 1) : GetTextLength());
        TLineInfo *info = GetLineLayout(line);
        if (info->Hidden || !IsLineShown(line)) {
            line = std::max(NextShownLine(line + 1, true), line + 1);
            continue;
        }
        const int firstSub = line == FTopLine && FTopSubLine < info->GetSubLineCount() ? FTopSubLine : 0;
        int bottom = y;
        for (int s = firstSub; s < info->GetSubLineCount(); ++s)
            bottom += info->GetSubLineHeight(s);
        if (bottom > Clip.top()) {
            QRect lineClip = QRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1)).intersected(Clip);
            // A collapsed line without a mark shows its fold as a line along its bottom; else the
            // lexer's separator above the line, else a user range's.
            const QRect separatorRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1));
            if (DrawCollapsedLineSeparator(Canvas, line, separatorRect)) {
                lineClip.setBottom(std::min(lineClip.bottom(), bottom - 2));
            } else {
                bool drawn = false;
                if (TClientSyntAnalyzer *analyzer = GetClientAnalyzer()) {
                    if (TLineBreakRange *separator = analyzer->LineBreakAtLine(line)) {
                        const TTagBlockCondition *rule = separator->Rule;
                        if (rule && rule->UseCustomPen()) {
                            Canvas.Pen().Assign(rule->Pen()->Pen());
                            drawn = true;
                        } else if (rule && rule->Style() && rule->Style()->BgColor() != clNone) {
                            Canvas.Pen().SetStyle(psSolid);
                            Canvas.Pen().SetWidth(1);
                            Canvas.Pen().SetColor(rule->Style()->BgColor());
                            drawn = true;
                        }
                        if (drawn) {
                            Canvas.MoveTo(FTextLeft, y);
                            Canvas.LineTo(client.width(), y);
                        }
                    }
                }
                if (!drawn)
                    drawn = FUserRanges->DrawLineSeparator(Canvas, line, separatorRect);
                if (drawn)
                    lineClip.setTop(std::max(lineClip.top(), y + 1));
            }
            if (lineClip.isValid()) {
                Canvas.SetClipRect(lineClip);
                const QRect lineRect(QPoint(left, y), QPoint(client.width() - 1, bottom - 1));
                FOnBeforeLineDraw.Invoke<TLineDrawEvent>(this, lineRect, line);
                DrawLine(Canvas, info, line, lineRect, firstSub, -1, 0, 0);
                FOnAfterLineDraw.Invoke<TLineDrawEvent>(this, lineRect, line);
            }
            Canvas.ResetClip();
            if (Clip.left() < FTextLeft)
                PaintGutterStrip(Canvas, line, y, bottom);
            if (FOptions.testFlag(soDrawCurLineFocus) && line == FCaretPos.y() && hasFocus())
                Canvas.DrawFocusRect(QRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1)));
            PaintTextMargins(Canvas, y, bottom);
        }
        y = bottom;
        line = NextShownLine(line + 1, true);
    }
    // Below the text.
    if (y <= Clip.bottom()) {
        const QRect rest(QPoint(FTextLeft, y), QPoint(client.width() - 1, Clip.bottom()));
        if (plainGround) {
            Canvas.SetClipRect(Clip);
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Brush().SetColor(FColor);
            Canvas.FillRect(rest);
            Canvas.ResetClip();
        }
        PaintTextMargins(Canvas, y, Clip.bottom() + 1);
        if (Clip.left() < FTextLeft)
            PaintGutterStrip(Canvas, -1, y, Clip.bottom() + 1);
    }
}
