// Painting: the view (Paint), block staples and markers. Each line is painted by the line
// renderer (vxMemoRenderer.h).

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

bool IsBlank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

} // namespace

// ---- Staples and markers ----------------------------------------------------------------------------

void TCustomSyntaxMemo::DrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd, int Level,
                                   TBlockStaple *Staple)
{
    const TTagBlockCondition *rule = Staple ? Staple->Rule : nullptr;
    Canvas.Pen().Assign(rule && rule->UseCustomPen() ? rule->Pen()->Pen() : FStaplePen->Pen());
    // The handler runs after the pen is chosen and before it is scaled, so a pen width it sets is
    // scaled like the default one.
    FOnBeforeDrawStaple.Invoke<TBeforeDrawStaple>(this, &Canvas, Staple, Level);
    int tick = 10;
    int inset = 1;
    int offset = FSettings.StapleOffset;
    if (!IsOwnCanvas(Canvas) || FSettings.Zoom != 100) {
        // Printers and zoomed views scale the staple with their resolution.
        const int ppi = IsOwnCanvas(Canvas) ? ZoomedPixelsPerInch() : Canvas.PixelsPerInch();
        const auto scale = [ppi](int Value) { return Value * ppi / 96; };
        // On a printer of 600 pixels per inch the tick of 10 becomes 62 and the inset 6. At zoom
        // 50 a pen of width 1 would scale to 0, hence the minimum of 1.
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
        // The closing tick is raised by the inset so that it falls inside the block's last row,
        // not on the row below it.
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
    // Leading blanks and tabs are counted as characters and then turned into a column, so indents
    // made of tabs and of blanks can be compared.
    const auto indent = [this](const QString &T) {
        int i = 0;
        while (i < T.size() && IsBlank(T[i]))
            ++i;
        return LinePosToColumn(T, i);
    };
    TCanvas &measure = Target ? *Target : MeasureCanvas();
    // The canvas takes the style at the start of the first line, so the width of a blank is the
    // one in force there. Indents of 8 and 4 columns with a blank of 7 pixels put the staple at
    // 28.
    PrepareCanvasAt(measure, LineIndex(FirstLine));
    const int blank = FMonoFont && !Target ? FMonoCell.width() : measure.TextWidth(QStringLiteral(" "));
    const int xPos = std::min(indent(firstText), indent(lastText)) * blank;
    if (!Target)
        Staple->XPos = xPos;
    return xPos;
}

void TCustomSyntaxMemo::DrawMarker(TCanvas &Canvas, int X, int Y)
{
    // The brush is saved and put back because the caller may go on painting with it. The pen is
    // left solid, black and 1 wide, so whoever draws lines afterwards must set it.
    const TColor brush = Canvas.Brush().Color();
    const TBrushStyle style = Canvas.Brush().Style();
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(clRed);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetColor(clBlack);
    // A triangle pointing up, 8 pixels wide and 4 high, with the middle of its base at (X, Y).
    Canvas.Polygon({QPoint(X - 4, Y), QPoint(X + 4, Y), QPoint(X, Y - 4)});
    Canvas.Brush().SetColor(brush);
    Canvas.Brush().SetStyle(style);
}

// ---- The view -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::PaintGutterStrip(TCanvas &Canvas, int Line, int Top, int Bottom)
{
    if (!FGutter->Visible() || FGutter->Width() <= 0)
        return;
    const QRect rect(0, Top, FGutter->Width(), Bottom - Top);
    // A negative line means the space below the last line: it gets the gutter's bands but no line
    // content.
    if (Line < 0) {
        PaintGutterBands(Canvas, rect);
        return;
    }
    // The collapse state of the line above is passed along as well; the first line has none above
    // it and passes -3.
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
    // While this is set, IsOwnCanvas accepts the canvas, so mono cells and the zoom apply to it.
    // The former value is put back at the end, so a nested Paint leaves the outer one intact.
    TCanvas *previous = FPaintCanvas;
    FPaintCanvas = &Canvas;
    const QRect client = viewport()->rect();
    const QRect area = TextAreaRect();
    const int gutterRight = FGutter->Visible() ? FGutter->TextOffset() : 0;

    // The strip between the gutter and the text, and the gutter's separator.
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(FSettings.Color);
    Canvas.FillRect(QRect(gutterRight, FTextTop, FTextLeft - gutterRight, client.height() - FTextTop));
    PaintGutterSeparator(Canvas, FTextTop, client.height());
    PaintRulerStrip(Canvas);

    // PaintLines sets and resets the clip for each line, so the caller's clip is kept here. The
    // handlers below swallow failures, so control still reaches the code that restores the clip
    // and FPaintCanvas.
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
    // The caret comes after the lines and under the restored clip, so no line's background covers
    // it.
    if (hasFocus())
        FCaret->Draw(Canvas, FSettings.Color);
    if (IsOwnCanvas(Canvas))
        FAnimation->DrawFrame(Canvas);
    Q_UNUSED(area);
    FPaintCanvas = previous;
}

void TCustomSyntaxMemo::PaintLines(TCanvas &Canvas, const QRect &Clip)
{
    const QRect client = viewport()->rect();
    const int count = LineCount();
    // A ground that is not plain, or double buffering, has the whole text area filled before any
    // line. Otherwise that fill is skipped and only the space below the text is filled, at the
    // end.
    const bool plainGround = FBackGround->IsPlain() && !FSettings.DoubleBuffered;
    const QRect textClip = Clip.intersected(QRect(FTextLeft, FTextTop, client.width() - FTextLeft, client.height() - FTextTop));
    if (!plainGround && textClip.isValid()) {
        Canvas.SetClipRect(textClip);
        TSyntaxFormat *def = LexerDefaultStyle();
        // The whole text area is passed, not the part being repainted, so the ground receives the
        // same rectangle for every partial repaint; the clip limits what changes.
        FBackGround->FillRect(Canvas, QRect(FTextLeft, FTextTop, client.width() - FTextLeft, client.height() - FTextTop),
                              def && def->BgColor() != clNone ? def->BgColor() : FSettings.Color);
    }
    int y = FTextTop;
    const int left = LineLeft();
    // The top line may lie beyond the text after a deletion, so it is clamped first. With no lines
    // at all the loop is never entered.
    int line = count > 0 ? NextShownLine(std::clamp(FTopLine, 0, count - 1), true) : 0;
    while (y <= Clip.bottom() && line < count && (line == 0 || FSettings.MultiLine)) {
        // The text is prepared up to the start of the next line, or to the end of the text for the
        // last line, before the layout is asked for.
        PrepareTo(line + 1 < count ? LineIndex(line + 1) : GetTextLength());
        TLineInfo *info = GetLineLayout(line);
        // Tested after the layout, whose Hidden flag is read here. The maximum makes the walk
        // advance by at least one line whatever NextShownLine returns, so it cannot stall.
        if (info->Hidden || !IsLineShown(line)) {
            line = std::max(NextShownLine(line + 1, true), line + 1);
            continue;
        }
        // Only the top line can start at a later sub-line. With FTopSubLine 2, a line of three
        // sub-lines starts at its third; if it now has only two, it is painted from its first.
        const int firstSub = line == FTopLine && FTopSubLine < info->GetSubLineCount() ? FTopSubLine : 0;
        int bottom = y;
        for (int s = firstSub; s < info->GetSubLineCount(); ++s)
            bottom += info->GetSubLineHeight(s);
        // A line wholly above the clip is not painted, but its height still moves y on. The bottom
        // is exclusive: y 100 and a height of 20 give bottom 120 and rows 100 to 119.
        if (bottom > Clip.top()) {
            QRect lineClip = QRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1)).intersected(Clip);
            // A collapsed line without a mark shows its fold as a line along its bottom; else the
            // lexer's separator above the line, else a user range's.
            const QRect separatorRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1));
            if (DrawCollapsedLineSeparator(Canvas, line, separatorRect)) {
                // The separator is already drawn on the bottom row, so the line's clip gives that
                // row up; otherwise the line's background would cover it. For rows 100 to 119 the
                // clip ends at 118.
                lineClip.setBottom(std::min(lineClip.bottom(), bottom - 2));
            } else {
                bool drawn = false;
                if (TClientSyntAnalyzer *analyzer = GetClientAnalyzer()) {
                    if (TLineBreakRange *separator = analyzer->LineBreakAtLine(line)) {
                        const TTagBlockCondition *rule = separator->Rule;
                        // A custom pen wins over the style's background colour. A rule with
                        // neither draws nothing and leaves the place to a user range.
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
                // As with the fold line, the separator's row is taken out of the clip, here the
                // top one.
                if (drawn)
                    lineClip.setTop(std::max(lineClip.top(), y + 1));
            }
            // Not valid when the repaint touches nothing but the separator's row; the line and its
            // two events are then skipped.
            if (lineClip.isValid()) {
                Canvas.SetClipRect(lineClip);
                // The line is laid from LineLeft but clipped at FTextLeft, so text that begins
                // left of the text area does not run into the gutter. Both line events draw under
                // the same clip.
                const QRect lineRect(QPoint(left, y), QPoint(client.width() - 1, bottom - 1));
                FOnBeforeLineDraw.Invoke<TLineDrawEvent>(this, lineRect, line);
                Renderer(Canvas).PaintLine(Canvas, info, line, lineRect, firstSub, -1);
                FOnAfterLineDraw.Invoke<TLineDrawEvent>(this, lineRect, line);
            }
            // The gutter, focus frame and margins reach outside the line's clip, so it is lifted
            // first.
            Canvas.ResetClip();
            if (Clip.left() < FTextLeft)
                PaintGutterStrip(Canvas, line, y, bottom);
            if (FSettings.Options.testFlag(soDrawCurLineFocus) && line == FCaretPos.y() && hasFocus())
                Canvas.DrawFocusRect(QRect(QPoint(FTextLeft, y), QPoint(client.width() - 1, bottom - 1)));
            PaintTextMargins(Canvas, y, bottom);
        }
        y = bottom;
        line = NextShownLine(line + 1, true);
    }
    // Below the text.
    if (y <= Clip.bottom()) {
        const QRect rest(QPoint(FTextLeft, y), QPoint(client.width() - 1, Clip.bottom()));
        // When the ground is not plain, this space was already filled before the first line.
        if (plainGround) {
            Canvas.SetClipRect(Clip);
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Brush().SetColor(FSettings.Color);
            Canvas.FillRect(rest);
            Canvas.ResetClip();
        }
        // Margins and gutter are carried on to the end of the clip, so both look unbroken below a
        // short text.
        PaintTextMargins(Canvas, y, Clip.bottom() + 1);
        if (Clip.left() < FTextLeft)
            PaintGutterStrip(Canvas, -1, y, Clip.bottom() + 1);
    }
}
