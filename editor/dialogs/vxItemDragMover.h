#pragma once
// Row moves by dragging inside one item view, for the dialogs whose lists the user reorders.

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QWidget;

// Moves rows of one item view by dragging with the left button: pressing on a row, moving past
// the drag distance and releasing on another row calls Move(from, to). CanDrag decides, at the
// first move, whether the pressed row may be dragged; the view handles every other press.
class TItemDragMover : public QObject {
    Q_OBJECT
public:
    TItemDragMover(QAbstractItemView *View, std::function<bool(int Row)> CanDrag,
                   std::function<void(int From, int To)> Move);

    // A drop below the last row moves to the last row (off by default: such a drop does nothing).
    void SetDropBelowLastToEnd(bool Value) { FDropBelowLastToEnd = Value; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Reset();

    QAbstractItemView *FView;
    QWidget *FViewport; // compared only: events arrive while the view is being destroyed
    std::function<bool(int)> FCanDrag;
    std::function<void(int, int)> FMove;
    int FFrom = -1;
    QPoint FPressPos;
    enum { Undecided, Refused, Candidate, Dragging } FState = Undecided;
    bool FDropBelowLastToEnd = false;
};
