// Conversions between caret positions and client pixels, and the text area's geometry.

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"

#include "TCanvas.h"

#include <algorithm>
#include <climits>

// Caret positions (column in x, line in y) become client pixels and back by starting at the first
// shown line and adding or subtracting line heights until the target is met. Both directions start
// from FTopLine and FTopSubLine and take their heights from the same helper. The column is left to
// the renderer, which gets the line's layout and a rectangle whose left edge already includes the
// scroll. The repaint requests rest on these conversions: while FUpdateCount is not zero they only
// merge into one pending range, which a flush turns into a viewport update.
QRect TCustomSyntaxMemo::TextAreaRect() const
{
    const QRect client = viewport()->rect();
    return QRect(QPoint(client.left() + FTextLeft, client.top() + FTextTop), client.bottomRight());
}

int TCustomSyntaxMemo::VisibleColumns()
{
    // A viewport narrower than FTextLeft gives a negative width, so the count is held at 0 or
    // more.
    return std::max(TextAreaRect().width() / DefTextExt().width(), 0);
}

int TCustomSyntaxMemo::ShownLineHeight(int Line)
{
    // A line without a record counts one line of the default height, both ways, so that the two
    // conversions agree however much of the text has been laid out.
    if (!IsLineShown(Line))
        return 0;
    // LineInfoAt only looks the record up. GetLineLayout would lay the line out, and a walk over
    // many lines would then lay out every one it passes.
    const TLineInfo *info = LineInfoAt(Line);
    if (!info || info->SubLineHeights.empty())
        return DefaultLineHeight();
    return info->Hidden ? 0 : info->GetHeight();
}

int TCustomSyntaxMemo::LineLeft()
{
    // Scrolled by 3 columns of 8 pixels with FTextLeft at 40, a line begins at 40 - 24 = 16, left
    // of the text area.
    return FTextLeft - FScrollPosX * DefTextExt().width();
}

QPoint TCustomSyntaxMemo::CaretPosToPixel(QPoint Pos)
{
    const int count = LineCount();
    const int line = Pos.y();
    int y = FTextTop;
    // The top line's sub-lines above the first shown one are scrolled away.
    if (FTopLine >= 0 && FTopLine < count && FTopSubLine > 0) {
        const TLineInfo *top = GetLineLayout(FTopLine);
        for (int s = 0; s < FTopSubLine && s < top->GetSubLineCount(); ++s)
            y -= top->GetSubLineHeight(s);
    }
    const int lastLine = std::min(line, count);
    const auto heightOf = [this](int Line) { return ShownLineHeight(Line); };
    if (lastLine >= FTopLine) {
        for (int l = FTopLine; l < lastLine; ++l)
            y += heightOf(l);
    } else {
        // The target is above the first shown line, so the heights between them are taken off and
        // y ends up above the text area.
        for (int l = lastLine; l < FTopLine; ++l)
            y -= heightOf(l);
    }
    if (line >= count) {
        if (FSettings.OptionsEx.testFlag(soVirtualCaretPos)) {
            y += (line - count) * DefaultLineHeight();
            return QPoint((Pos.x() - FScrollPosX) * DefTextExt().width() + FTextLeft, y);
        }
        return QPoint(FTextLeft, y);
    }
    TLineInfo *info = GetLineLayout(line);
    // The renderer answers every position of a line of the text; 0 is a pixel like any other.
    TCanvas &canvas = MeasureCanvas();
    QPoint result = Renderer(canvas).PixelOfChar(canvas, info, line,
                                                 QRect(QPoint(LineLeft(), y), QPoint(viewport()->width() - 1, y)), Pos.x());
    if (result.x() == INT_MIN)
        result = QPoint(FTextLeft, y);
    return result;
}

QPoint TCustomSyntaxMemo::PixelToCaretPos(int X, int Y)
{
    const int count = LineCount();
    if (count == 0)
        return QPoint(0, 0);
    int line = std::clamp(FTopLine, 0, count - 1);
    int y = FTextTop;
    {
        const TLineInfo *top = GetLineLayout(line);
        for (int s = 0; s < FTopSubLine && s < top->GetSubLineCount(); ++s)
            y -= top->GetSubLineHeight(s);
    }
    const auto shownHeight = [this](int Line) { return ShownLineHeight(Line); };
    if (Y < y) {
        while (line > 0 && Y < y) {
            --line;
            y -= shownHeight(line);
        }
    } else {
        while (line < count) {
            // Y is never less than y in this loop, so a line of height 0 cannot pass the test
            // below and folded lines are stepped over.
            const int h = shownHeight(line);
            if (Y < y + h)
                break;
            y += h;
            ++line;
        }
    }
    if (line >= count) {
        if (FSettings.OptionsEx.testFlag(soVirtualCaretPos)) {
            // A click 35 pixels below the end with a height of 16 gives 35 / 16 = 2, that is line
            // count + 2. The lower bound of 1 prevents a division by zero.
            const int extra = (Y - y) / std::max(DefaultLineHeight(), 1);
            const int column = std::max((X - FTextLeft) / DefTextExt().width() + FScrollPosX, 0);
            return QPoint(column, count + extra);
        }
        return PosToCaret(GetTextLength());
    }
    // A line above the first shown one reads from its top.
    while (line < count && shownHeight(line) == 0)
        ++line;
    if (line >= count)
        return PosToCaret(GetTextLength());
    TLineInfo *info = GetLineLayout(line);
    TCanvas &canvas = MeasureCanvas();
    QPoint result(Renderer(canvas).CharAtPixel(canvas, info, line,
                                               QRect(QPoint(LineLeft(), y), QPoint(viewport()->width() - 1, y)),
                                               QPoint(X, std::max(Y, y))),
                  0);
    if (!FSettings.OptionsEx.testFlag(soVirtualCaretPos))
        result.setX(std::min(result.x(), LineLength(line)));
    return QPoint(std::max(result.x(), 0), line);
}

int TCustomSyntaxMemo::GetSubLineHeightAt(QPoint Pos)
{
    if (!Visible())
        return 0;
    // A position outside the text is not asked about folding. It goes on to GetLineLayout, whose
    // spare record has one sub-line of the default height.
    if (Pos.y() >= 0 && Pos.y() < LineCount() && !IsLineShown(Pos.y()))
        return 0;
    TLineInfo *info = GetLineLayout(Pos.y());
    if (info->Hidden)
        return 0;
    return info->GetSubLineHeight(info->SubLineOf(Pos.x()));
}

bool TCustomSyntaxMemo::IsOverCollapseMark(int X, int Y)
{
    if (FSettings.CollapseStyle == csLineSeparator)
        return false;
    const QPoint caret = PixelToCaretPos(X, Y);
    if (caret.y() < 0 || caret.y() >= LineCount())
        return false;
    const int lineTop = CaretPosToPixel(QPoint(0, caret.y())).y();
    TLineInfo *info = GetLineLayout(caret.y());
    TCanvas &canvas = MeasureCanvas();
    return !Renderer(canvas)
                .FoldMarkHit(canvas, info, caret.y(),
                             QRect(QPoint(LineLeft(), lineTop), QPoint(viewport()->width() - 1, lineTop)), QPoint(X, Y))
                .isEmpty();
}

void TCustomSyntaxMemo::InvalidateLines(int FromLine, int ToLine, bool Relayout)
{
    // This comes before the pixel conversions, so that GetLineLayout lays out the first and last
    // line again and the edges below use their new layout.
    if (Relayout)
        MarkLinesDirty(false, FromLine, ToLine);
    const int top = CaretPosToPixel(QPoint(0, FromLine)).y();
    const QRect client = viewport()->rect();
    if (top < client.top() || top > client.bottom())
        return;
    int bottom = client.bottom();
    if (ToLine >= 0 && ToLine < LineCount()) {
        const TLineInfo *info = GetLineLayout(ToLine);
        bottom = std::min(bottom, CaretPosToPixel(QPoint(0, ToLine)).y() + info->GetHeight());
    }
    viewport()->update(QRect(QPoint(FTextLeft, top), QPoint(client.right(), bottom)));
}

void TCustomSyntaxMemo::RepaintLines(int From, int To)
{
    if (From < 0)
        From = 0;
    // FRepaintFrom at INT_MAX means nothing is pending and FRepaintTo is stale, so this must run
    // before FRepaintFrom changes. A To of -1 reaches to the end of the text and absorbs any
    // other: 5 to 9 merged with 2 to 7 gives 2 to 9, merged with 2 to -1 it gives 2 to -1.
    FRepaintTo = FRepaintFrom == INT_MAX ? To : (To == -1 || FRepaintTo == -1 ? -1 : std::max(FRepaintTo, To));
    FRepaintFrom = std::min(FRepaintFrom, From);
    if (FUpdateCount == 0)
        FlushRepaint();
}

void TCustomSyntaxMemo::RepaintView()
{
    FRepaintAll = true;
    if (FUpdateCount == 0)
        FlushRepaint();
}

// Returns true when a request was pending, even if its lines are out of view and no update was
// issued.
bool TCustomSyntaxMemo::FlushRepaint()
{
    const bool all = FRepaintAll;
    const int from = FRepaintFrom;
    const int to = FRepaintTo;
    FRepaintAll = false;
    FRepaintFrom = INT_MAX;
    if (all) {
        viewport()->update();
        return true;
    }
    if (from == INT_MAX)
        return false;
    const QRect client = viewport()->rect();
    const int count = LineCount();
    if (count == 0 || from >= count || FSettings.WordWrap) {
        // A changed line may wrap to another height and move every line under it.
        viewport()->update(QRect(QPoint(0, FTextTop), client.bottomRight()));
        return true;
    }
    const int last = to < 0 ? count - 1 : std::min(to, count - 1);
    if (last < FTopLine)
        return true;
    const int first = std::max(from, FTopLine);
    // The first shown line is repainted from FTextTop, because its own top lies higher when some
    // of its sub-lines are scrolled away.
    int top = first == FTopLine ? FTextTop : CaretPosToPixel(QPoint(0, first)).y();
    if (top > client.bottom())
        return true;
    int bottom = client.bottom();
    if (to >= 0) {
        const QPoint end = CaretPosToPixel(QPoint(0, last));
        // A QRect's bottom is inclusive, hence the - 1: a line at 100 with height 16 ends at 115.
        // A folded last line still counts one default height.
        bottom = std::min(bottom, end.y() + std::max(ShownLineHeight(last), DefaultLineHeight()) - 1);
    }
    top = std::max(top, FTextTop);
    if (bottom >= top)
        viewport()->update(QRect(QPoint(0, top), QPoint(client.right(), bottom)));
    return true;
}
