/*
 * Watches the mouse events of a view's viewport and turns a left-button drag from one row to
 * another into one call of the Move callback. A press records the row and the position, the first
 * move asks CanDrag, further moves wait for the drag distance, and the release finds the target
 * row. The model is only read here; the callback does the reordering.
 */
#include "vxItemDragMover.h"

#include "vxEventGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

TItemDragMover::TItemDragMover(QAbstractItemView *View, std::function<bool(int Row)> CanDrag,
                               std::function<void(int From, int To)> Move)
    : QObject(View), FView(View), FViewport(View->viewport()), FCanDrag(std::move(CanDrag)), FMove(std::move(Move))
{
    FViewport->installEventFilter(this);
}

void TItemDragMover::Reset()
{
    if (FState == Dragging)
        FViewport->unsetCursor();
    FState = Undecided;
    FFrom = -1;
}

bool TItemDragMover::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("moving a row", [&] {
        if (Watched != FViewport)
            return false;
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            Reset();
            if (mouse->button() == Qt::LeftButton) {
                FFrom = FView->indexAt(mouse->position().toPoint()).row();
                FPressPos = mouse->position().toPoint();
            }
            return false; // the view selects the row as usual
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            if (FFrom < 0 || !(mouse->buttons() & Qt::LeftButton))
                return false;
            // Asked once for each press. The view has handled the press by now, so the callback
            // can go by the new selection.
            if (FState == Undecided)
                FState = FCanDrag(FFrom) ? Candidate : Refused;
            if (FState == Refused)
                return false;
            // The distance is the sum of both axes: with a start distance of 10, a move of 6
            // across and 4 down begins the drag.
            if (FState == Candidate
                && (mouse->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
                FState = Dragging;
                FViewport->setCursor(Qt::DragMoveCursor);
            }
            return true; // no drag-selection while a row is dragged
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // Copied out first, because Reset clears both. Reset runs before FMove so that the
            // callback finds the mover idle, even if it opens a message box.
            const bool dragging = FState == Dragging;
            const int from = FFrom;
            Reset();
            if (!dragging)
                return false;
            int to = FView->indexAt(mouse->position().toPoint()).row();
            if (to < 0 && FDropBelowLastToEnd) {
                const int last = FView->model()->rowCount() - 1;
                // A point with no row may also lie beside the rows, so the bottom edge of the last
                // row decides.
                if (last >= 0
                    && mouse->position().toPoint().y() > FView->visualRect(FView->model()->index(last, 0)).bottom())
                    to = last;
            }
            if (to >= 0 && to != from)
                FMove(from, to);
            return true;
        }
        default:
            return false;
        }
    });
}
