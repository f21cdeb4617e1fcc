// The control's own hints: what the hint timer shows when the mouse rests (the hidden lines of a
// fold, the hints of gutter objects and text margins, token hints), where a hint goes on the
// desktop, and the line hint while the vertical thumb is dragged.

#include "vxSyntMemoControl.h"

#include "vxCollapsedRanges.h"
#include "vxGutter.h"
#include "vxHintProps.h"
#include "vxTextMargins.h"

#include "vxSyntAnalClient.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// How far below the mouse a hint goes when it does not sit below what it tells of.
constexpr int HintBelowMouse = 16;
// Half the side of the square around the mouse that keeps a margin hint.
constexpr int MarginTriggerHalf = 5;
// The desktop's right edge keeps this distance from a hint.
constexpr int DesktopGap = 5;
// The width the scroll hint is measured within.
constexpr int ScrollHintWidth = 100;

} // namespace

QRect TCustomSyntaxMemo::HintDesktopAt(QPoint ScreenPoint) const
{
    // When set, FHintDesktop replaces the whole lookup. Otherwise a point on no screen falls back
    // to the control's own screen, and without one to a fixed size.
    if (FHintDesktop)
        return FHintDesktop(ScreenPoint);
    const QScreen *screen = QGuiApplication::screenAt(ScreenPoint);
    if (!screen)
        screen = this->screen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

void TCustomSyntaxMemo::ShowHintRect(const QString &Text, const QRect &Rect, int Time)
{
    if (!FHintWindow || !FHintTimer)
        return;
    FHintWindow->ActivateHint(Rect, Text);
    FHintTimer->stop();
    // Tag 1 says that a hint is up, so the next HintTimerTick takes it down instead of looking for
    // a new one. Stopping the timer first keeps a tick already under way from doing that too
    // early.
    FHintTimer->setProperty("Tag", 1);
    // Time 0: the hint stays until something cancels it.
    if (Time > 0) {
        FHintTimer->setInterval(Time);
        FHintTimer->start();
    }
}

void TCustomSyntaxMemo::ShowHintAt(const QString &Text, QPoint Point, bool FullWidth, int Time)
{
    if (!FHintWindow)
        return;
    const QPoint screenPoint = viewport()->mapToGlobal(Point);
    const QRect desktop = HintDesktopAt(screenPoint);
    const int rightEdge = desktop.left() + desktop.width() - DesktopGap;
    // On a desktop 1920 wide the right edge is 1915. A hint at 1800 may then be 115 wide, or 1915
    // with FullWidth, in which case it is moved left below until it fits.
    const int limit = FullWidth ? desktop.width() - DesktopGap : rightEdge - screenPoint.x();
    QRect rect = FHintWindow->CalcHintRect(limit, Text);
    rect.moveTopLeft(screenPoint);
    if (rect.left() + rect.width() > rightEdge)
        rect.moveLeft(rightEdge - rect.width());
    ShowHintRect(Text, rect, Time);
}

void TCustomSyntaxMemo::ShowCollapsedHint(int Line, const QRect &TriggerRect)
{
    const TCollapsedRange *range = FCollapsed->ByLine(Line);
    if (!range || !FHintWindow)
        return;
    // LineCount includes the fold's first line, hence the - 1. A range of 10 lines with a limit of
    // 5 shows Line + 1 to Line + 5, and Line as well with ShowFirstLine.
    const int count = std::min(range->LineCount - 1, FHintProps->CollapsedLines());
    FHintWindow->SetLines(FHintProps->ShowFirstLine() ? Line : Line + 1, Line + count);
    FHintTrigger = TriggerRect;
    const int top = CaretPosToPixel(QPoint(0, Line)).y();
    const int height = std::max(GetLineLayout(Line)->GetHeight(), 1);
    // The text is empty because SetLines has supplied the content. The hint starts on the line's
    // last pixel row, so no gap is left between them.
    ShowHintAt(QString(), QPoint(FTextLeft, top + height - 1), false, FHintProps->TimeCollapsed());
}

void TCustomSyntaxMemo::ShowScrollHint()
{
    if (!FHintWindow || !FHintProps->ShowHints().testFlag(THintProps::shScroll))
        return;
    const QString text = QStringLiteral("Line: %1").arg(FTopLine + 1);
    FHintWindow->ClearContent();
    QRect rect = FHintWindow->CalcHintRect(ScrollHintWidth, text);
    const int right = mapToGlobal(QPoint(width(), 0)).x();
    // The hint's right edge lines up with the control's, and its height follows the mouse as the
    // thumb is dragged. A time of 0 then keeps it up without a timer.
    rect.moveTopLeft(QPoint(right - rect.width(), QCursor::pos().y()));
    ShowHintRect(text, rect, 0);
}

void TCustomSyntaxMemo::HintMouseMoved(QPoint Point)
{
    // While the mouse stays inside the area that raised the hint, nothing is cancelled or
    // restarted.
    if (!FHintTimer || FHintTrigger.contains(Point))
        return;
    CancelHint();
    FHintTrigger = QRect();
    // Starting a running QTimer begins its interval anew, so the tick comes only once the mouse
    // has rested.
    FHintTimer->start();
}

void TCustomSyntaxMemo::HintTimerTick()
{
    if (!FHintTimer)
        return;
    // One timer serves both ends of a hint: with Tag 1 its time is up, otherwise the mouse has
    // rested and a hint is looked for. Without the focus no hint is shown.
    if (FHintTimer->property("Tag").toInt() == 1 || !hasFocus()) {
        CancelHint();
        return;
    }
    FHintTimer->stop();
    const QPoint point = FLastMousePos;
    if (!viewport()->rect().contains(point) || LineCount() == 0)
        return;
    const QPoint caret = PixelToCaretPos(point.x(), point.y());
    const int line = caret.y();
    if (line < 0 || line >= LineCount())
        return;
    const THintProps::TSyntShowHints shown = FHintProps->ShowHints();
    const int gutterWidth = FGutter->Visible() ? FGutter->Width() : 0;
    if (point.x() < gutterWidth) {
        const int state = GetLineCollapseState(line);
        // The button of a collapsed fold comes before the gutter's objects, but only if its own
        // setting is on; if not, an object there may still show its hint.
        if (state == 1 && shown.testFlag(THintProps::shCollapsed) && IsOverExpandButton(line, state, point)) {
            const int top = CaretPosToPixel(QPoint(0, line)).y();
            const int height = std::max(GetLineLayout(line)->GetSubLineHeight(0), 1);
            ShowCollapsedHint(line, ExpandButtonRect(top, top + height));
        } else if (shown.testFlag(THintProps::shGutter)) {
            ShowGutterHint(line, point);
        }
        // Over the gutter the search ends here, with or without a hint, so text hints never appear
        // there.
        return;
    }
    // A fold's mark tells of its lines whatever the settings say.
    if (ShowCollapseMarkHint(line, point) || ShowMarginHint(point))
        return;
    if (shown.testFlag(THintProps::shTokens))
        ShowTokenHint(line, caret.x(), point);
}

bool TCustomSyntaxMemo::ShowGutterHint(int Line, QPoint Point)
{
    const std::weak_ptr<bool> alive = FAlive;
    TGutterObjectList objects;
    CollectGutterObjects(Line, objects);
    // Collecting runs handlers, and one of them may have destroyed the control.
    if (alive.expired())
        return false;
    const int top = CaretPosToPixel(QPoint(0, Line)).y();
    LayoutGutterObjects(Line, top, objects);
    const TLineInfo *info = GetLineLayout(Line);
    for (int i = 0; i < objects.Count(); ++i) {
        const TCustomGutterObject *object = objects.Items(i);
        if (!object || object->Bounds().isEmpty() || object->Hint().isEmpty())
            continue;
        QList<QRect> places{object->Bounds()};
        if (object->SubLine() == -2) {
            // A line-break object stands on every continuation sub-line, centred in each.
            int subTop = top + info->GetSubLineHeight(0) + info->GetSubLineHeight(1);
            for (int sub = 2; sub < info->GetSubLineCount(); ++sub) {
                const int height = info->GetSubLineHeight(sub);
                QRect place = object->Bounds();
                place.moveTop(subTop + (height - place.height()) / 2);
                places << place;
                subTop += height;
            }
        }
        for (const QRect &place : std::as_const(places)) {
            if (!place.contains(Point))
                continue;
            // Only the row under the mouse becomes the trigger, so moving to another row of the
            // same object cancels the hint and starts the wait again.
            FHintTrigger = place;
            ShowHintAt(object->Hint(), Point + QPoint(0, HintBelowMouse), true, FHintProps->TimeGutter());
            return true;
        }
    }
    return false;
}

bool TCustomSyntaxMemo::ShowCollapseMarkHint(int Line, QPoint Point)
{
    if (FSettings.CollapseStyle == csLineSeparator || !IsOverCollapseMark(Point.x(), Point.y()))
        return false;
    int foldPos = 0;
    QString mark;
    if (!GetCollapsedText(Line, foldPos, mark))
        return false;
    // The mark starts where the folded text would; the renderer measures it.
    const QPoint start = CaretPosToPixel(QPoint(std::max(foldPos - LineIndex(Line), 0), Line));
    const int lineTop = CaretPosToPixel(QPoint(0, Line)).y();
    TCanvas &canvas = MeasureCanvas();
    const QSize size = Renderer(canvas).FoldMarkHit(
        canvas, GetLineLayout(Line), Line, QRect(QPoint(LineLeft(), lineTop), QPoint(viewport()->width() - 1, lineTop)),
        Point);
    QRect trigger(start, QSize(std::max(size.width(), 1), std::max(size.height(), 1)));
    // The trigger has to contain the mouse, or the next small move would cancel the hint. If the
    // measured mark misses it, a square of 10 by 10 around the mouse is used.
    if (!trigger.contains(Point))
        trigger = QRect(Point - QPoint(MarginTriggerHalf, MarginTriggerHalf),
                        QSize(2 * MarginTriggerHalf, 2 * MarginTriggerHalf));
    ShowCollapsedHint(Line, trigger);
    return true;
}

bool TCustomSyntaxMemo::ShowMarginHint(QPoint Point)
{
    const TvxTextMargin *margin = TextMarginAt(Point.x());
    if (!margin || margin->Hint().isEmpty())
        return false;
    // A margin is a thin line over the full height, so the hint is tied to a small square around
    // the mouse instead.
    FHintTrigger = QRect(Point - QPoint(MarginTriggerHalf, MarginTriggerHalf),
                         QSize(2 * MarginTriggerHalf, 2 * MarginTriggerHalf));
    ShowHintAt(margin->Hint(), Point + QPoint(MarginTriggerHalf, MarginTriggerHalf), false,
               FHintProps->TimeGutter());
    return true;
}

bool TCustomSyntaxMemo::ShowTokenHint(int Line, int Column, QPoint Point)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    // A point past the end of the line has no character and so no token.
    if (!client || Column < 0 || Column >= LineLength(Line))
        return false;
    const int pos = LineIndex(Line) + Column;
    const int index = client->TokenAtPos(pos);
    if (index < 0)
        return false;
    const std::weak_ptr<bool> alive = FAlive;
    QString text;
    DoGetTokenHint(index, text);
    if (alive.expired())
        return true;
    // The handler may have changed the text or the analyzer, so the analyzer is fetched again and
    // the index checked before the token is read.
    client = GetClientAnalyzer();
    if (text.isEmpty() || !client || index >= client->GetTokenCount())
        return false;
    const TSyntToken *token = client->GetTokens(index);
    const int startLine = LineFromPos(token->StartPos);
    // EndPos is just past the token, so the last character decides the end line; the maximum
    // covers an empty token.
    const int endLine = LineFromPos(std::max(token->EndPos - 1, token->StartPos));
    const QPoint start = CaretPosToPixel(QPoint(token->StartPos - LineIndex(startLine), startLine));
    const QPoint end = CaretPosToPixel(QPoint(token->EndPos - LineIndex(endLine), endLine));
    QPoint at;
    // A token on one row is its own trigger and has the hint directly below it. One that spans
    // rows takes the full text width of its lines, with the hint placed below the mouse.
    if (startLine == endLine && start.y() == end.y()) {
        const int height = GetSubLineHeightAt(QPoint(token->StartPos - LineIndex(startLine), startLine));
        // This QRect constructor takes both corners as inside, hence the - 1 on each side.
        FHintTrigger = QRect(start, QPoint(std::max(end.x() - 1, start.x()), start.y() + height - 1));
        at = QPoint(start.x(), start.y() + height);
    } else {
        const QRect area = TextAreaRect();
        const int top = CaretPosToPixel(QPoint(0, startLine)).y();
        const int bottom = CaretPosToPixel(QPoint(0, endLine)).y() + GetLineLayout(endLine)->GetHeight();
        FHintTrigger = QRect(QPoint(area.left(), top), QPoint(area.right(), bottom - 1));
        at = Point + QPoint(0, HintBelowMouse);
    }
    ShowHintAt(text, at, true, FHintProps->TimeTokens());
    return true;
}
