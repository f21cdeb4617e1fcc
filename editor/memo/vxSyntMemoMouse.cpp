// The mouse side of the control: presses, double and triple clicks, selecting by dragging in the
// three modes, the drag-scroll timer, block staples and text margins dragged with Ctrl, clicks in
// the gutter, and the pointer shape.

#include "vxSyntMemoControl.h"

#include "vxGutter.h"
#include "vxTextMargins.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalCollections.h"
#include "vxSyntAnalTokenRules.h"

#include "Clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The pointer of the control's Cursor property (the platform's cursor numbers).
Qt::CursorShape ShapeOfCursor(int Cursor)
{
    // Numbers without a case of their own, zero among them, give the arrow.
    switch (Cursor) {
    case -4: return Qt::IBeamCursor;
    case -3: return Qt::CrossCursor;
    case -11: return Qt::WaitCursor;
    case -14: return Qt::SplitHCursor;
    case -21: return Qt::PointingHandCursor;
    case -1: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// A pending text drag scrolls only with the mouse this close to the text area.
constexpr int DragScrollReach = 30;
// A text margin is taken within this distance.
constexpr int MarginGrip = 3;
// A block staple is taken within this distance (inclusive).
constexpr int StapleGrip = 1;

} // namespace

// ---- Seams -------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::IsOnFoldMark(int Line, QPoint Pt)
{
    return IsOverExpandButton(Line, GetLineCollapseState(Line), Pt);
}

// MouseDown passes the state of Ctrl as Nested for marks in the gutter and false for marks in the
// text. A true result means that the click is used up; on false the press goes on to its next
// meaning.
bool TCustomSyntaxMemo::ToggleFoldAt(int Line, bool Nested) { return Nested ? ToggleNested(Line) : ToggleCollapse(Line); }

bool TCustomSyntaxMemo::GutterMovesCaret(int X) const { return FGutter->CanMoveCaret(X); }

// ---- Selecting with the mouse ----------------------------------------------------------------------

TSyntSelectionMode TCustomSyntaxMemo::GetMouseSelMode(Qt::KeyboardModifiers Shift)
{
    // The present mode outlives a press only under soKeepSelMode and with none of Shift, Alt and
    // Ctrl held. In the other cases the choice starts from msNone: Alt alone gives msColumn, Alt
    // with Ctrl gives msLine, and Ctrl or Shift alone leaves msNone.
    TSyntSelectionMode mode = FSelectionMode;
    if ((Shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        || !FSettings.Options.testFlag(soKeepSelMode)) {
        mode = msNone;
        if (Shift.testFlag(Qt::AltModifier))
            mode = Shift.testFlag(Qt::ControlModifier) ? msLine : msColumn;
    }
    FOnGetMouseSelMode.Invoke<TGetMouseSelMode>(this, Shift, mode);
    return mode;
}

void TCustomSyntaxMemo::BeginMouseSelect(QPoint P, Qt::KeyboardModifiers Shift)
{
    // While this is set, MouseMove takes the caret along with the pointer and DragScrollTick keeps
    // working; MouseUp clears it and stops the timer.
    FMouseSelecting = true;
    FDragScrollTimer->start();
    TSyntSelectionMode mode = GetMouseSelMode(Shift);
    // Tested after GetMouseSelMode, so a column mode kept from an earlier selection is turned down
    // just as one asked for with Alt.
    if (mode == msColumn && !FSettings.Options.testFlag(soEnableBlockSel))
        mode = msNone;
    if (mode != FSelectionMode) {
        // A column selection is dropped when the mode changes, while a selection made in another
        // mode stays for the steps below.
        if (FSelectionMode == msColumn)
            ResetSelection();
        FSelectionMode = mode;
    }
    // Without Shift a new selection starts at the press. With Shift the old anchor is left alone,
    // so the command below extends from it. The anchor is held twice, as a caret position and as a
    // text offset, and the two must be set together.
    if (!Shift.testFlag(Qt::ShiftModifier)) {
        ResetSelection();
        QPoint anchor;
        CorrectCaretPos(P.x(), P.y(), anchor, true);
        FSelAnchorPos = anchor;
        FSelAnchor = CaretToPos(anchor);
    }
    // These are the "go to" step 17 in its three ranges, as RunNavigationCommand splits them: 17
    // moves the caret, 117 extends a stream and 217 a column selection (217 / 100 = 2, 217 % 100 =
    // 17). Line mode shares 117, because that range leaves msLine as it is.
    const int command = mode == msNone ? 17 : mode == msColumn ? 217 : 117;
    ExecuteCommand(command, QVariant(P));
}

void TCustomSyntaxMemo::mousePressEvent(QMouseEvent *Event)
{
    Event->accept();
    Guarded("mouse down", [this, Event] { MouseDown(*Event, false); });
}

void TCustomSyntaxMemo::mouseDoubleClickEvent(QMouseEvent *Event)
{
    Event->accept();
    // Qt sends this event in place of the second press, so the work of a press has to be started
    // from here too, after the handler has been told.
    Guarded("double click", [this, Event] {
        // A handler may destroy the control. This local weak pointer can still be asked
        // afterwards, whereas touching a member could not be allowed.
        const std::weak_ptr<bool> alive = FAlive;
        if (Event->button() == Qt::LeftButton)
            FOnDblClick.Invoke<TMemoNotifyEvent>(this);
        if (!alive.expired())
            MouseDown(*Event, true);
    });
}

void TCustomSyntaxMemo::MouseDown(QMouseEvent &Event, bool DoubleClick)
{
    const std::weak_ptr<bool> alive = FAlive;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    StopIncSearch();
    if (alive.expired())
        return;
    CancelHint();
    const QPoint pt = Event.position().toPoint();
    const Qt::MouseButton button = Event.button();
    const Qt::KeyboardModifiers shift = Event.modifiers();
    // Kept for DragScrollTick, since a timer tick brings no mouse position of its own.
    FLastMousePos = pt;
    const QPoint p = PixelToCaretPos(pt.x(), pt.y());

    // Left of the text area a fold mark is tried first, with whichever button was pressed;
    // GutterClick gets the press only when no fold was toggled.
    if (pt.x() < TextAreaRect().left()) {
        if (IsOnFoldMark(p.y(), pt) && ToggleFoldAt(p.y(), shift.testFlag(Qt::ControlModifier)))
            return;
        GutterClick(p.y(), button, pt, shift);
        return;
    }
    // Inside the text a collapse mark answers to a double click or a Ctrl click. A plain single
    // click passes on and places the caret as usual.
    if (button == Qt::LeftButton && (DoubleClick || shift.testFlag(Qt::ControlModifier))
        && IsOverCollapseMark(pt.x(), pt.y()) && ToggleFoldAt(p.y(), false))
        return;

    // A token rule may want to hear of clicks on its tokens.
    if (TClientSyntAnalyzer *client = GetClientAnalyzer(); client && p.y() < LineCount()) {
        // A negative index means that no token lies at the position. The cast gives null for a
        // token without a rule or with a rule of another type, and the click then goes on
        // unreported.
        const int index = client->TokenAtPos(CaretToPos(p));
        if (index >= 0)
            if (auto *rule = dynamic_cast<TTokenRule *>(client->GetTokens(index)->Rule);
                rule && rule->OnMouseClick().Assigned()) {
                rule->OnMouseClick().Invoke<TMouseClickEvent>(this, index, button, shift);
                if (alive.expired())
                    return;
            }
    }
    // A right click inside the selection leaves the caret alone, so the selection is still there
    // for the menu. With the default popup and no FPopupMenu the press ends here, before
    // FOnMouseDown and the plug-ins.
    if (button == Qt::RightButton) {
        if (FSettings.OptionsEx.testFlag(soRightClickMoveCaret) && !IsInSelection(p))
            SetCaretPos(p);
        // The menu itself comes with the context-menu event that follows.
        if (FSettings.DefaultPopup && !FPopupMenu)
            return;
    }

    FOnMouseDown.Invoke<TMouseEvent>(this, button, shift, pt.x(), pt.y());
    if (alive.expired())
        return;
    if (button == Qt::LeftButton) {
        const std::uint32_t now = platform::GetTickCount();
        const std::uint32_t interval = std::uint32_t(std::max(QApplication::doubleClickInterval(), 0));
        // With an interval of 400 ms and a double click at tick 1000, a press at 1300 counts as
        // recent (300 < 400) and one at 1500 does not. FHadDoubleClick keeps FLastDoubleClick from
        // being used before there was a double click.
        const bool recentDouble = FHadDoubleClick && platform::TicksBetween(FLastDoubleClick, now) < interval;
        if (DoubleClick && !recentDouble) {
            FLastDoubleClick = now;
            FHadDoubleClick = true;
            // MouseMove must not drag the caret, and with it the fresh selection, while the button
            // of the second click is still down.
            FMouseSelecting = false;
            if (FSettings.Options.testFlag(soDoubleClickLine)) {
                // The position may lie below the last line, where there is no line to select.
                if (p.y() < LineCount())
                    SelectLine(p.y());
            } else {
                SetCaretPos(p);
                SelectWordAtCaret();
            }
            return;
        }
        // Under soDoubleClickLine the double click has already taken the line, so the third press
        // goes on as an ordinary one. Clearing FHadDoubleClick lets a following double click count
        // as a new one.
        if (!DoubleClick && recentDouble && !FSettings.Options.testFlag(soDoubleClickLine)) {
            // The third click of a quick run selects the line.
            FHadDoubleClick = false;
            if (p.y() < LineCount())
                SelectLine(p.y());
            return;
        }
        // A staple wins over a text margin at the same place. If neither is near, the Ctrl press
        // goes on to selecting. Here the grip is only remembered: the margin follows in MouseMove,
        // while the lines of a staple are shifted in MouseUp.
        if (shift.testFlag(Qt::ControlModifier)) {
            const TStapleGrip staple = StapleNear(pt);
            if (staple.FirstLine >= 0) {
                FDraggedStaple = staple;
                viewport()->setCursor(Qt::SplitHCursor);
                return;
            }
            const int margin = TextMarginNear(pt.x(), true);
            if (margin >= 0) {
                FDraggedMargin = margin;
                return;
            }
        }
        // A press inside the selection must not clear it yet, as it may turn out to be a drag or a
        // click; MouseMove or MouseUp decides. Shift is excluded because it extends the selection
        // instead.
        if (FSettings.Options.testFlag(soDragText) && !shift.testFlag(Qt::ShiftModifier) && HasSelection()
            && IsInSelection(p)) {
            // The drag of the text starts from this state.
            FDragPending = true;
            FDragStartPos = pt;
            FDragScrollTimer->start();
            return;
        }
        BeginMouseSelect(p, shift);
        if (alive.expired())
            return;
    }
    // Presses used up earlier, such as a toggled fold, a double click or the start of a drag, have
    // returned before the plug-ins are asked.
    ForEachPlugin<IvxMemoInputHook>([&](IvxMemoInputHook *Hook) { return Hook->MouseDown(button, shift, pt.x(), pt.y()); });
}

void TCustomSyntaxMemo::mouseMoveEvent(QMouseEvent *Event)
{
    Event->accept();
    Guarded("mouse move", [this, Event] { MouseMove(*Event); });
}

void TCustomSyntaxMemo::MouseMove(QMouseEvent &Event)
{
    const std::weak_ptr<bool> alive = FAlive;
    QPoint pt = Event.position().toPoint();
    FLastMousePos = pt;
    // Ends the hiding begun by HidePointerWhileTyping; ShowPointer then replaces the blank shape,
    // as it differs from the one chosen.
    FPointerHidden = false;
    FOnMouseMove.Invoke<TMouseMoveEvent>(this, Event.modifiers(), pt.x(), pt.y());
    if (alive.expired())
        return;
    if (FMouseSelecting) {
        const QRect area = TextAreaRect();
        // Outside the text area a move is left to DragScrollTick. The exception is a gutter band
        // that may move the caret: the point is pulled to the left edge of the text, so dragging
        // down the band selects from line to line.
        if (!area.contains(pt)) {
            const bool inGutter = pt.x() < area.left() && pt.y() >= area.top() && pt.y() <= area.bottom();
            if (!inGutter || !GutterMovesCaret(pt.x()))
                return;
            pt.setX(area.left());
        }
        const QPoint p = PixelToCaretPos(pt.x(), pt.y());
        if (p != FCaretPos)
            SetCaretPos(p);
        return;
    }
    if (FDraggedStaple.FirstLine >= 0) {
        if (viewport()->cursor().shape() != Qt::SplitHCursor)
            viewport()->setCursor(Qt::SplitHCursor);
        return;
    }
    if (FDraggedMargin >= 0) {
        // The index dates from the press, so it is checked against the present count.
        if (FDraggedMargin < FTextMargins->Count()) {
            const int width = std::max(DefTextExt().width(), 1);
            // The pixel distance is rounded to the nearest column and the scrolled columns are
            // added: with a width of 8 and 10 columns scrolled, 43 pixels into the text give 10 +
            // 5 = 15. Left of column 0 the margin stops at 0.
            const int column = FScrollPosX + int(std::lround(double(pt.x() - TextAreaRect().left()) / width));
            FTextMargins->Items(FDraggedMargin)->SetPosition(std::max(column, 0));
        }
        return;
    }
    if (FDragPending) {
        // Small jitters of the hand stay a click. The state is cleared before the drag starts, so
        // a release or a timer tick during it finds nothing pending.
        if ((pt - FDragStartPos).manhattanLength() >= QApplication::startDragDistance()) {
            FDragPending = false;
            FDragScrollTimer->stop();
            StartOleDrag();
        }
        return;
    }
    HintMouseMoved(pt);
    ShowPointer(pt, Event.modifiers());
}

void TCustomSyntaxMemo::mouseReleaseEvent(QMouseEvent *Event)
{
    Event->accept();
    Guarded("mouse up", [this, Event] {
        const std::weak_ptr<bool> alive = FAlive;
        MouseUp(*Event);
        // A left press and release over the control is a click, told after the release's own work.
        if (!alive.expired() && Event->button() == Qt::LeftButton && viewport()->rect().contains(Event->position().toPoint()))
            FOnClick.Invoke<TMemoNotifyEvent>(this);
    });
}

void TCustomSyntaxMemo::MouseUp(QMouseEvent &Event)
{
    const std::weak_ptr<bool> alive = FAlive;
    const QPoint pt = Event.position().toPoint();
    // The handler is told first, while the selecting and dragging states are still as they were
    // during the drag.
    FOnMouseUp.Invoke<TMouseEvent>(this, Event.button(), Event.modifiers(), pt.x(), pt.y());
    if (alive.expired())
        return;
    CancelHint();
    FMouseSelecting = false;
    FDraggedMargin = -1;
    FDragScrollTimer->stop();
    if (FDraggedStaple.FirstLine >= 0) {
        // The lines follow the staple by the whole columns it moved.
        const TStapleGrip staple = FDraggedStaple;
        // Copied and cleared first, because ShowPointer below holds the split shape for as long as
        // a staple is marked as dragged.
        FDraggedStaple = TStapleGrip();
        const int width = std::max(DefTextExt().width(), 1);
        // With a width of 8, nothing scrolled and the staple at 32, a release 50 pixels into the
        // text gives 18 / 8, rounded to 2 columns; a release at 18 gives -14 / 8, rounded to -2.
        const int change =
            FScrollPosX + int(std::lround(double(pt.x() - TextAreaRect().left() - staple.XPos) / width));
        // The line numbers were taken at the press, so they are checked against the text as it is
        // now.
        if (staple.LastLine < LineCount())
            IndentLines(staple.FirstLine, staple.LastLine, false, 0, change);
        ShowPointer(pt, Event.modifiers());
        return;
    }
    if (FDragPending && Event.button() == Qt::LeftButton) {
        // No drag came of the press inside the selection: it was a plain click.
        FDragPending = false;
        ResetSelection();
        SetCaretPos(PixelToCaretPos(pt.x(), pt.y()));
        ResetSelection();
    }
}

void TCustomSyntaxMemo::DragScrollTick()
{
    // The states can end without the timer being stopped, as when a double click clears
    // FMouseSelecting, so the tick stops its own timer.
    if (!FDragPending && !FMouseSelecting) {
        FDragScrollTimer->stop();
        return;
    }
    const QRect area = TextAreaRect();
    const QPoint pt = FLastMousePos;
    if (area.contains(pt))
        return;
    // A pending text drag scrolls only in a frame of DragScrollReach around the area, corners
    // included. With the bottom at 400, a pointer at 420 scrolls and one at 440 does not.
    // Selecting has no such limit.
    if (FDragPending) {
        const bool besideY = pt.y() >= area.top() - DragScrollReach && pt.y() <= area.bottom() + DragScrollReach;
        const bool besideX = pt.x() >= area.left() - DragScrollReach && pt.x() <= area.right() + DragScrollReach;
        const bool horizontally = (pt.x() < area.left() && pt.x() >= area.left() - DragScrollReach)
                                  || (pt.x() > area.right() && pt.x() <= area.right() + DragScrollReach);
        const bool vertically = (pt.y() < area.top() && pt.y() >= area.top() - DragScrollReach)
                                || (pt.y() > area.bottom() && pt.y() <= area.bottom() + DragScrollReach);
        if (!((horizontally && besideY) || (vertically && besideX)))
            return;
    }
    // The last mouse position is turned into a caret position anew on each tick, so the caret goes
    // on following a pointer that is held still outside the area.
    const QPoint p = PixelToCaretPos(pt.x(), pt.y());
    if (p != FCaretPos)
        SetCaretPos(p);
    else
        CaretIntoView();
}

// ---- Text margins and the pointer ------------------------------------------------------------------

int TCustomSyntaxMemo::TextMarginNear(int X, bool Draggable)
{
    // The first margin in list order wins, and hidden ones are passed over. Position 80 with 10
    // columns scrolled and a width of 8 lies 560 pixels right of the text's left edge. The test is
    // strict, so a grip of 3 reaches 2 pixels to each side.
    const int width = DefTextExt().width();
    for (int i = 0; i < FTextMargins->Count(); ++i) {
        const TvxTextMargin *margin = FTextMargins->Items(i);
        if (!margin->Visible() || (Draggable && !margin->AllowDrag()))
            continue;
        const int x = TextAreaRect().left() + (margin->Position() - FScrollPosX) * width;
        if (std::abs(x - X) < MarginGrip)
            return i;
    }
    return -1;
}

TCustomSyntaxMemo::TStapleGrip TCustomSyntaxMemo::StapleNear(QPoint Pt)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    const int line = PixelToCaretPos(Pt.x(), Pt.y()).y();
    // The callers test FirstLine >= 0, so an empty result has to keep a negative FirstLine.
    if (!client || line < 0 || line >= LineCount())
        return {};
    QList<TBlockStaple *> staples;
    client->GetLineStaples(line, staples);
    // The staple is drawn its offset left of its x, scaled as the painter scales it.
    const int staple = FSettings.StapleOffset;
    // At a zoom other than 100, an offset of 4 with 144 pixels per inch becomes 4 * 144 / 96 = 6.
    const int offset = FSettings.Zoom != 100 ? staple * ZoomedPixelsPerInch() / 96 : staple;
    for (TBlockStaple *staple : staples) {
        int first = 0;
        int last = 0;
        client->GetStapleLines(staple, first, last);
        // Staples that stay within one line or do not reach this one cannot be taken.
        if (first >= last || line < first || line > last)
            continue;
        const int xPos = StapleXPos(staple, first, last);
        // The x handed back is without the drawing offset; MouseUp measures the move of the staple
        // from it.
        if (std::abs(LineLeft() + xPos - offset - Pt.x()) <= StapleGrip)
            return {first, last, xPos};
    }
    return {};
}

Qt::CursorShape TCustomSyntaxMemo::GetCursorAt(int X, int Y, Qt::KeyboardModifiers Shift)
{
    // Later choices replace earlier ones: the Cursor property, then a collapse mark or a selection
    // that can be dragged, and last the plug-ins, which are given the shape found so far.
    Qt::CursorShape cursor = ShapeOfCursor(FSettings.Cursor);
    if (IsOverCollapseMark(X, Y)) {
        cursor = Qt::PointingHandCursor;
    } else if (HasSelection() && FSettings.Options.testFlag(soDragText) && !ReadOnly()) {
        const QPoint p = PixelToCaretPos(X, Y);
        if (IsInSelection(p))
            cursor = Qt::ArrowCursor;
    }
    ForEachPlugin<IvxMemoInputHook>([&](IvxMemoInputHook *Hook) {
        Hook->GetCursor(X, Y, Shift, cursor);
        return false;
    });
    return cursor;
}

void TCustomSyntaxMemo::ShowPointer(QPoint Pt, Qt::KeyboardModifiers Shift)
{
    // Errors while choosing a pointer only leave the one shown.
    Guarded("choosing the pointer", [&] {
        if (!viewport()->rect().contains(Pt))
            return;
        Qt::CursorShape shape;
        if (Pt.x() < TextAreaRect().left()) {
            // The object under the pointer, else its band, else the gutter chooses.
            shape = FGutter->Visible() ? CursorShapeOf(GutterCursorAt(Pt.x(), Pt.y())) : Qt::ArrowCursor;
        } else if (FDraggedMargin >= 0 || FDraggedStaple.FirstLine >= 0
                   || (Shift.testFlag(Qt::ControlModifier)
                       && (StapleNear(Pt).FirstLine >= 0 || TextMarginNear(Pt.x(), false) >= 0))) {
            shape = Qt::SplitHCursor;
        } else {
            shape = GetCursorAt(Pt.x(), Pt.y(), Shift);
        }
        if (viewport()->cursor().shape() != shape)
            viewport()->setCursor(shape);
    });
}

void TCustomSyntaxMemo::HidePointerWhileTyping()
{
    // The place is asked of the system, since the mouse need not have moved lately. Over the
    // gutter or outside the text the pointer stays visible; over the text it is blank until
    // MouseMove chooses a shape again.
    const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    if (!TextAreaRect().contains(pt))
        return;
    FPointerHidden = true;
    viewport()->setCursor(Qt::BlankCursor);
}
