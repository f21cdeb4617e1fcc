/*
 * Draws a grid of cells whose content lives with the owner: text, edit style, painting and
 * permission to move are asked for through On... handlers. Mouse and keys end in FocusCell, which
 * moves the current cell (FCol, FRow), and ShowEditor lays a single line editor over that cell.
 * The editor loads its text in UpdateContents, may open a pop-up list or show a button, and its
 * text goes back to the owner when HideEditor finds it changed. Because editor and grid both
 * address the cell through FCol and FRow, an edit has to be ended before those two change. Scroll
 * positions are derived from the scroll bars, and the editor is placed again after each scroll.
 */
#include "DrawGridEx.h"

#include "EventGuard.h"
#include "TCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The timer starts on the first call, so the value means nothing by itself; only differences
// between two calls count. Being monotonic, it does not jump when the system clock is set.
qint64 MonotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// ---------------------------------------------------------------------------------------------
// TPopupListbox

TPopupListbox::TPopupListbox(QWidget *editor) : QListWidget(editor), Clock(MonotonicMs)
{
    // Its own window beside the editor's, above everything, and never activated (a tool-tip kind of
    // window): typing goes on in the editor, which hands the list the keys that are meant for it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // With uniform sizes Qt measures one item and applies the result to the rest, so the items
    // must share one height. SetItemHeight and DoGetPickListItems both give them FItemHeight.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Drawn as focused although it never has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    SetItemHeight(fontMetrics().height() + 2);
}

// Resizes the items already present; items added later have to be given ItemHeight() by whoever
// adds them, as DoGetPickListItems does. Heights below 1 become 1.
void TPopupListbox::SetItemHeight(int height)
{
    FItemHeight = std::max(1, height);
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, FItemHeight));
}

// Type-ahead search: characters that follow each other within SearchResetMs build up one prefix.
// Typing "c" and then "u" quickly looks for "cu", while after a longer pause the "u" starts a new
// search. Once MaxSearchText characters are held, further ones are dropped but still restart the
// pause. Without a match the current row stays and the prefix is kept.
void TPopupListbox::SearchKey(QChar ch)
{
    const qint64 now = Clock();
    if (now - FSearchTickCount > SearchResetMs)
        FSearchText.clear();
    FSearchTickCount = now;
    if (FSearchText.size() < MaxSearchText)
        FSearchText += ch;
    // The first match from the top wins, whatever row is current. Making it current also selects
    // it, which CloseUp requires before it takes a value.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(FSearchText, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return;
        }
    }
}

// The keys come from the editor through DoDropDownKeys, since the list has no focus of its own.
// Backspace and Escape just forget the search prefix, printable characters without Ctrl or Alt
// extend it, and the rest, such as the arrows, go to the base class for moving the selection.
void TPopupListbox::keyPressEvent(QKeyEvent *event)
{
    RunGuarded("TPopupListbox", [&] {
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
            FSearchText.clear();
            event->accept();
            return;
        }
        const QString text = event->text();
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            SearchKey(text[0]);
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    });
}

bool TPopupListbox::viewportEvent(QEvent *event)
{
    return GuardedEvent("TPopupListbox", event, [&] { return QListWidget::viewportEvent(event); });
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class comes first so that the selection is settled before OnRelease, which closes
    // the list and may read the selected row.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnRelease)
        OnRelease(viewport()->rect().contains(viewport()->mapFrom(this, event->position().toPoint())));
}

// ---------------------------------------------------------------------------------------------
// TInplaceEditList

TInplaceEditList::TInplaceEditList(TDrawGridEx *grid) : QLineEdit(grid->viewport()), FGrid(grid)
{
    // The parent is the grid's viewport, so a rectangle from CellRect can be used as the editor's
    // geometry without conversion.
    setFrame(false);
    setMouseTracking(true); // the arrow cursor over the button
    hide();
    ButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

TInplaceEditList::~TInplaceEditList()
{
    // The application-wide filter is installed while the list is open. An editor destroyed in that
    // state has to take it off; if it is not installed, Qt ignores the call.
    qApp->removeEventFilter(this);
}

// Made on first need and then reused for each pick-list cell; the rows are replaced by
// DoGetPickListItems. As a child of the editor it is freed with it, although it is a window of its
// own.
TPopupListbox *TInplaceEditList::PickList()
{
    if (!FPickList) {
        FPickList = new TPopupListbox(this);
        FPickList->hide();
        FPickList->OnRelease = [this](bool inside) { ListReleased(inside); };
    }
    return FPickList;
}

// Empty for a plain cell, so a contains() test on it fails for every point. With a width of 100
// and a ButtonWidth of 17 the button starts at x = 83 and runs to the right edge; in right-to-left
// layout it starts at 0.
QRect TInplaceEditList::ButtonRect() const
{
    if (FEditStyle == esSimple)
        return {};
    if (RightToLeft())
        return {0, 0, ButtonWidth, height()};
    return {width() - ButtonWidth, 0, ButtonWidth, height()};
}

// The corners are inclusive. At a width of 100 the text area spans x = 2 to 97, and with a 17
// pixel button on the right it ends at 80. Pixels 81 and 82 then belong to neither text nor
// button, and mousePressEvent passes a press there to PressOutside.
QRect TInplaceEditList::EditRect() const
{
    QRect r(QPoint(2, 2), QPoint(width() - 3, height() - 1));
    if (FEditStyle != esSimple) {
        if (RightToLeft())
            r.setLeft(r.left() + ButtonWidth + 2);
        else
            r.setRight(r.right() - ButtonWidth);
    }
    return r;
}

// Depends on both the size and FEditStyle, so it has to run after either changes: resizeEvent and
// UpdateContents call it.
void TInplaceEditList::BoundsChanged()
{
    // The text never runs under the button.
    const bool button = FEditStyle != esSimple;
    setTextMargins(button && RightToLeft() ? ButtonWidth + 2 : 0, 0, button && !RightToLeft() ? ButtonWidth : 0, 0);
}

// Loads the editor for the grid's current cell, so FCol and FRow must already be the new ones. An
// open list is closed before FActiveList is reset, because CloseUp still works on it. The text
// read here becomes FCommittedText, the value HideEditor compares with to decide whether anything
// needs writing.
void TInplaceEditList::UpdateContents()
{
    if (FListVisible)
        CloseUp(false);
    FActiveList = nullptr;
    FPickListLoaded = false;
    FEditStyle = FGrid->GetEditStyle(FGrid->Col(), FGrid->Row());
    if (FEditStyle == esPickList)
        FActiveList = PickList();
    const QString text = FGrid->GetEditText(FGrid->Col(), FGrid->Row());
    setText(text);
    FCommittedText = text;
    setModified(false);
    BoundsChanged();
    update();
}

// Asks the owner for the choices when they are first needed, not when the editor opens. FItems and
// the rows of the list are filled in the same order, so a row number is also the index into FItems
// that OnGetListValue receives.
void TInplaceEditList::DoGetPickListItems()
{
    if (FPickListLoaded || !FActiveList)
        return;
    FItems.Clear();
    if (FGrid->OnGetPickListitems)
        FGrid->OnGetPickListitems(FGrid->Col(), FGrid->Row(), &FItems);
    FActiveList->clear();
    for (int i = 0; i < FItems.Count(); ++i) {
        auto *item = new QListWidgetItem(FItems.Get(i));
        item->setSizeHint(QSize(0, FActiveList->ItemHeight()));
        FActiveList->addItem(item);
    }
    FActiveList->ClearSearch();
    // An empty answer does not count as loaded, so the owner is asked again at the next attempt.
    FPickListLoaded = FActiveList->count() > 0;
}

void TInplaceEditList::DoEditButtonClick()
{
    if (FGrid->OnEditButtonClick)
        FGrid->OnEditButtonClick();
}

// Fills, sizes and places the list, then opens it. Does nothing when it is already open or the
// cell is not a pick-list cell, in which case FActiveList is null.
void TInplaceEditList::DropDown()
{
    if (FListVisible || !FActiveList)
        return;
    DoGetPickListItems();
    TPopupListbox *list = FActiveList;
    // An empty list would only catch the arrow keys: nothing to show.
    if (list->count() == 0)
        return;
    list->setPalette([&] {
        QPalette pal = list->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        pal.setColor(QPalette::Text, palette().color(QPalette::Text));
        return pal;
    }());
    // The font has to be set before the items are measured below, or the width would be worked out
    // for another font.
    list->setFont(font());
    // Up to DropDownRows rows are shown and the rest scroll. With 25 items, a limit of 10, an item
    // height of 16 and a frame of 1 the height is 16 * 10 + 2 = 162; with 3 items it is 50.
    const int rows = std::min(list->count(), DropDownRows);
    const int frame = 2 * list->frameWidth();
    const int listHeight = list->ItemHeight() * rows + frame;

    // Starts without a selection and then selects the row that equals the cell's text exactly,
    // case included. If there is none, nothing is selected, and closing with accept takes no value
    // until the user picks a row.
    list->setCurrentRow(-1);
    list->clearSelection();
    if (!text().isEmpty()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == text()) {
                list->setCurrentRow(i);
                break;
            }
        }
    }

    // As wide as the editor, wider when an item needs it.
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 4;
    // Uses the same test as the scroll bar policy further down, so room is reserved exactly when
    // the bar will be there.
    const int scrollBar = list->count() > DropDownRows ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int listWidth = std::max(width(), widest + margin + scrollBar + frame);

    // Opens under the editor, or above it when the screen ends too soon. QRect::bottom() is the
    // last pixel inside, hence the + 1: on a screen 1080 high, an editor from 980 to 1000 with a
    // 162 high list would need 1162, so the list goes to 980 - 162 = 818.
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen *scr = screen();
    if (scr && at.y() + listHeight > scr->geometry().bottom() + 1)
        at.setY(mapToGlobal(QPoint(0, 0)).y() - listHeight);
    list->setVerticalScrollBarPolicy(list->count() > DropDownRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    list->setGeometry(at.x(), at.y(), listWidth, listHeight);
    if (list->currentRow() >= 0)
        list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtTop);
    else
        list->scrollToTop();

    // The flag and the filter are in place before the list appears, so events caused by showing it
    // already find it open. The filter sees presses on other widgets of the program, which is how
    // a click elsewhere closes the list.
    FListVisible = true;
    qApp->installEventFilter(this);
    list->show();
    update();
    // The list refuses the focus, so the editor must hold it for the keys to reach the list
    // through DoDropDownKeys.
    if (!hasFocus())
        setFocus();
}

// Closes the list and, with `accept`, takes the selected row as the cell's value. Returns at once
// when no list is open, so callers such as HideEditor and PlaceEditor need not check first.
void TInplaceEditList::CloseUp(bool accept)
{
    if (!FListVisible)
        return;
    qApp->removeEventFilter(this);
    FListTracking = false;
    TPopupListbox *list = FActiveList ? FActiveList : FPickList.data();
    QString value;
    // Kept apart from `value` because a taken value may itself be empty and must still be told
    // from no choice.
    bool haveValue = false;
    // The owner's list-value handler may change the model (take a column, say), so it only runs
    // for a value that is taken.
    if (accept && list && list->currentRow() >= 0 && list->currentItem()->isSelected()) {
        const int index = list->currentRow();
        value = list->item(index)->text();
        if (FGrid->OnGetListValue)
            FGrid->OnGetListValue(FGrid->Col(), FGrid->Row(), &FItems, index, value);
        haveValue = true;
    }
    // The list is hidden and FListVisible cleared before TakeValue, whose call reaches the owner.
    // If the owner's handler leads back into the grid, a further CloseUp finds nothing left to do.
    if (list)
        list->hide();
    FListVisible = false;
    update();
    if (haveValue && value != text())
        TakeValue(value);
}

// Writes a value to the owner at once instead of waiting for the end of the edit. FCommittedText
// moves along with it, so HideEditor later sees no difference and does not write the same value
// twice.
void TInplaceEditList::TakeValue(const QString &value)
{
    setText(value);
    setModified(true);
    FCommittedText = value;
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), value);
}

void TInplaceEditList::ListReleased(bool inside) { CloseUp(inside); }

// Returns true when the key has been used up for the list. Enter closes it with the selected value
// and Escape without; Alt with Up or Down opens it, or closes it with the value. While it is open
// the remaining keys go to it as well, so typed characters search the list and do not change the
// cell's text.
bool TInplaceEditList::DoDropDownKeys(QKeyEvent *event)
{
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if ((IsEnter(key) || key == Qt::Key_Escape) && FListVisible && !alt) {
        CloseUp(IsEnter(key));
        return true;
    }
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (FListVisible)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    if (FListVisible && FActiveList) {
        QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        QApplication::sendEvent(FActiveList, &copy);
        return true;
    }
    return false;
}

bool TInplaceEditList::event(QEvent *event)
{
    // Keys the list uses must not become shortcuts of the window while it is open.
    if (event->type() == QEvent::ShortcutOverride && FListVisible) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent can then pass to the list.
        event->accept();
        return true;
    }
    return GuardedEvent("TInplaceEditList", event, [&] { return QLineEdit::event(event); });
}

// The list gets the first look at a key: while it is open, Enter and Escape close it, and a second
// press is needed to end the edit. Without a list Enter commits through HideEditor, Escape
// restores through CancelEditor, and the vertical movement keys go to the grid.
void TInplaceEditList::keyPressEvent(QKeyEvent *event)
{
    if (FEditStyle == esPickList && DoDropDownKeys(event))
        return;
    const int key = event->key();
    // Enter on the number pad carries the keypad modifier; without masking it, Ctrl with that key
    // would not compare equal to Ctrl alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (IsEnter(key)) {
        if (mods == Qt::ControlModifier && FEditStyle == esEllipsis)
            DoEditButtonClick();
        else
            FGrid->HideEditor();
        return;
    }
    if (key == Qt::Key_Escape) {
        FGrid->CancelEditor();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        FGrid->EditorKey(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The button looks pressed just while the held mouse is over it, so sliding off releases it and
// sliding back presses it again. It is repainted only on a change.
void TInplaceEditList::TrackButton(const QPoint &pos)
{
    const bool pressed = ButtonRect().contains(pos);
    if (pressed != FPressed) {
        FPressed = pressed;
        update(ButtonRect());
    }
}

void TInplaceEditList::StopTracking()
{
    if (FTracking) {
        FTracking = false;
        // This point lies outside any button rectangle, so TrackButton clears FPressed and
        // repaints.
        TrackButton(QPoint(-1, -1));
    }
}

void TInplaceEditList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && FEditStyle != esSimple && ButtonRect().contains(pos)) {
        // A press on the button of an open list closes it. This relies on eventFilter leaving
        // presses on the editor alone: had the filter closed the list first, this code would find
        // it closed and open it again.
        if (FListVisible) {
            CloseUp(false);
        } else {
            FTracking = true;
            TrackButton(pos);
            if (FActiveList)
                DropDown();
        }
        event->accept();
        return;
    }
    if (!EditRect().contains(pos) && !ButtonRect().contains(pos)) {
        PressOutside(pos);
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// Qt keeps sending moves to the widget that was pressed, so a drag from the button into the list
// arrives here and not in the list. Positions are therefore converted through global coordinates
// into the list's viewport.
void TInplaceEditList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (FListTracking && FActiveList) {
        // The gesture went on into the list: the item under the mouse follows it.
        const QPoint at = FActiveList->viewport()->mapFromGlobal(mapToGlobal(pos));
        if (QListWidgetItem *item = FActiveList->itemAt(at))
            FActiveList->setCurrentItem(item);
        return;
    }
    if (FTracking) {
        TrackButton(pos);
        if (FListVisible && FActiveList) {
            const QPoint at = FActiveList->viewport()->mapFromGlobal(mapToGlobal(pos));
            if (FActiveList->viewport()->rect().contains(at)) {
                // Once the mouse enters the list, the gesture changes from FTracking to
                // FListTracking. From then on the button is up and the release decides about the
                // list's value instead of the button.
                StopTracking();
                FListTracking = true;
                if (QListWidgetItem *item = FActiveList->itemAt(at))
                    FActiveList->setCurrentItem(item);
            }
        }
        return;
    }
    setCursor(ButtonRect().contains(pos) ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}

// Ends whichever gesture is running. After a drag into the list, a release inside takes the row
// and one outside closes the list without a value. After a plain click on the button, the list
// just opened stays open.
void TInplaceEditList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (FListTracking && FActiveList) {
        FListTracking = false;
        const QPoint at = FActiveList->viewport()->mapFromGlobal(mapToGlobal(pos));
        const bool inside = FActiveList->viewport()->rect().contains(at);
        if (inside)
            if (QListWidgetItem *item = FActiveList->itemAt(at))
                FActiveList->setCurrentItem(item);
        ListReleased(inside);
        return;
    }
    if (FTracking) {
        // Read before StopTracking, which clears FPressed. The ellipsis action thus runs only if
        // the mouse was still on the button at release.
        const bool wasPressed = FPressed;
        StopTracking();
        if (event->button() == Qt::LeftButton && FEditStyle == esEllipsis && wasPressed)
            DoEditButtonClick();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TInplaceEditList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Qt reports a quick second click as a double click. On the button it is swallowed here, so it
    // does not count as a double click on the cell.
    if (FEditStyle != esSimple && ButtonRect().contains(pos)) {
        event->accept();
        return;
    }
    // An OnDblClick handler takes precedence over the built-in actions below, which open the
    // ellipsis action or step through the pick list.
    if (FEditStyle == esSimple || FGrid->OnDblClick) {
        QLineEdit::mouseDoubleClickEvent(event);
        if (FGrid->OnDblClick)
            FGrid->OnDblClick();
        return;
    }
    if (FEditStyle == esEllipsis) {
        DoEditButtonClick();
        return;
    }
    // A pick-list cell: each double click takes the next item.
    DoGetPickListItems();
    TPopupListbox *list = FActiveList;
    if (!list || list->count() == 0)
        return;
    // Starts from the list's current row, or failing that from the row equal to the text. Without
    // either, `current` stays -1 and the first item is next. With three items, row 2 gives 3 >= 3
    // and wraps to 0.
    int current = list->currentRow();
    if (current < 0)
        for (int i = 0; i < list->count() && current < 0; ++i)
            if (list->item(i)->text() == text())
                current = i;
    const int next = current + 1 >= list->count() ? 0 : current + 1;
    list->setCurrentRow(next);
    QString value = list->item(next)->text();
    if (FGrid->OnGetListValue)
        FGrid->OnGetListValue(FGrid->Col(), FGrid->Row(), &FItems, next, value);
    setText(value);
    setModified(true);
    FCommittedText = value;
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), value);
    selectAll();
}

void TInplaceEditList::focusOutEvent(QFocusEvent *event)
{
    // Runs whatever the reason for losing the focus, since the list works only with keys passed on
    // by the focused editor.
    CloseUp(false);
    QLineEdit::focusOutEvent(event);
    // Focus that went to another control takes the edited value with it; a window that is merely
    // deactivated keeps the editor as it is.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Focus that stays within the grid does not end the edit here: the grid takes it itself in
    // mousePressEvent and HideEditor, and decides there what becomes of the editor.
    QWidget *now = QApplication::focusWidget();
    if (now && (now == FGrid || FGrid->isAncestorOf(now)))
        return;
    FGrid->HideEditor();
}

bool TInplaceEditList::eventFilter(QObject *watched, QEvent *event)
{
    // Watching only: a failure here must not keep the event from its target.
    RunGuarded("TInplaceEditList", [&] {
        if (!FListVisible)
            return;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            // The filter also sees objects that are not widgets, such as the native window object
            // that gets a press before its widget does. The cast gives null for them and they are
            // skipped; the press is judged when it arrives at the widget.
            auto *widget = qobject_cast<QWidget *>(watched);
            const bool ours = widget && (widget == this || (FActiveList && (widget == FActiveList ||
                                                                            FActiveList->isAncestorOf(widget))));
            if (widget && !ours)
                CloseUp(false);
        } else if (event->type() == QEvent::ApplicationDeactivate) {
            CloseUp(false);
        }
    });
    return QLineEdit::eventFilter(watched, event);
}

void TInplaceEditList::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (FEditStyle == esSimple)
        return;
    QPainter painter(this);
    TCanvas canvas(&painter);
    canvas.SetPalette(palette());
    PaintButton(canvas);
}

void TInplaceEditList::PaintButton(TCanvas &canvas)
{
    const QRect r = ButtonRect();
    if (r.isEmpty())
        return;
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    const bool raised = !FPressed;
    // Light edge top and left, dark edge bottom and right; a pressed button is flat.
    canvas.Pen().SetColor(raised ? clBtnHighlight : clBtnShadow);
    canvas.MoveTo(left, bottom - 1);
    canvas.LineTo(left, top);
    canvas.LineTo(right - 1, top);
    canvas.Pen().SetColor(clBtnShadow);
    canvas.MoveTo(right - 1, top);
    canvas.LineTo(right - 1, bottom - 1);
    canvas.LineTo(left, bottom - 1);

    const int shift = FPressed ? 1 : 0;
    if (FEditStyle == esEllipsis) {
        // Three square dots with gaps as wide as themselves. A ButtonWidth of 17 gives w = 2 and
        // offsets of -4, 0 and 4; up to a width of 7 the dots are single pixels.
        const int w = ButtonWidth <= 7 ? 1 : ButtonWidth / 8;
        const int x = left + r.width() / 2 - 1 + shift;
        const int y = top + r.height() / 2 - 1 + shift;
        canvas.Brush().SetColor(clBlack);
        for (int dx : {-2 * w, 0, 2 * w})
            canvas.FillRect(QRect(x + dx, y, w, w));
        return;
    }
    // The drop-down arrow, grey while the cell has no list.
    const int half = std::max(2, ButtonWidth / 4);
    const int cx = left + r.width() / 2 + shift;
    const int cy = top + (r.height() - half) / 2 + shift;
    canvas.Pen().SetColor(FActiveList ? clBtnText : clGrayText);
    // Draws a triangle pointing down, one line per row and a pixel narrower on both sides each
    // time. For a ButtonWidth of 17, `half` is 4: the first line runs from cx - 3 to cx + 3 and
    // the fourth has shrunk to cx.
    for (int i = 0; i < half; ++i) {
        canvas.MoveTo(cx - half + i + 1, cy + i);
        canvas.LineTo(cx + half - i - 1, cy + i);
    }
}

void TInplaceEditList::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    BoundsChanged();
}

// ---------------------------------------------------------------------------------------------
// TDrawGridEx

TDrawGridEx::TDrawGridEx(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The length of this list is what SetColCount changes to set the number of columns, so a new
    // grid has five.
    FColWidths.fill(FDefaultColWidth, 5);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a pressed button too, or the sizing cursor could not appear when
    // the mouse passes a column edge.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    UpdateScrollBars();
}

TDrawGridEx::~TDrawGridEx()
{
    // The editor goes while the grid is whole: losing the focus, it would still call back.
    delete FEditor;
    FEditor = nullptr;
}

TInplaceEditList *TDrawGridEx::CreateEditor()
{
    auto *editor = new TInplaceEditList(this);
    editor->DropDownRows = 10;
    return editor;
}

bool TDrawGridEx::event(QEvent *event)
{
    return GuardedEvent("TDrawGridEx", event, [&] { return QAbstractScrollArea::event(event); });
}

bool TDrawGridEx::viewportEvent(QEvent *event)
{
    return GuardedEvent("TDrawGridEx", event, [&] { return QAbstractScrollArea::viewportEvent(event); });
}

// Keeps at least one column, and at least one that is not fixed. FFixedCols is lowered first
// because it is the lower bound of the clamps after it, and std::clamp needs a lower bound no
// greater than the upper one. Going to 2 columns with 2 fixed leaves 1 fixed and makes column 1
// current.
void TDrawGridEx::SetColCount(int count)
{
    count = std::max(count, 1);
    FColWidths.resize(count);
    // Columns added by the resize come in with width 0 and get the default here. A column that was
    // set to width 0 before gets it too.
    for (int &w : FColWidths)
        if (w <= 0)
            w = FDefaultColWidth;
    FFixedCols = std::min(FFixedCols, count - 1);
    FCol = std::clamp(FCol, FFixedCols, count - 1);
    FLeftCol = std::clamp(FLeftCol, FFixedCols, count - 1);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

// Same rules and same order as SetColCount: one row at least, one of them not fixed, and the fixed
// count settled before the current and top rows are clamped to it.
void TDrawGridEx::SetRowCount(int count)
{
    FRowCount = std::max(count, 1);
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    FRow = std::clamp(FRow, FFixedRows, FRowCount - 1);
    FTopRow = std::clamp(FTopRow, FFixedRows, FRowCount - 1);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TDrawGridEx::SetFixedCols(int count)
{
    // The old count is needed to recognise an unscrolled view. Going from 1 fixed column to 0 with
    // FLeftCol at 1 moves FLeftCol to 0, while an FLeftCol of 3 stays at 3.
    const int oldFixed = FFixedCols;
    FFixedCols = std::clamp(count, 0, ColCount() - 1);
    FCol = std::max(FCol, FFixedCols);
    // A view scrolled to the first scrollable column stays there when fewer columns are fixed.
    FLeftCol = FLeftCol == oldFixed ? FFixedCols : std::max(FLeftCol, FFixedCols);
    UpdateScrollBars();
    viewport()->update();
}

void TDrawGridEx::SetFixedRows(int count)
{
    FFixedRows = std::clamp(count, 0, FRowCount - 1);
    FRow = std::max(FRow, FFixedRows);
    FTopRow = std::max(FTopRow, FFixedRows);
    UpdateScrollBars();
    viewport()->update();
}

// `col` must be an existing column. Negative widths become 0.
void TDrawGridEx::SetColWidth(int col, int width)
{
    FColWidths[col] = std::max(width, 0);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TDrawGridEx::SetDefaultColWidth(int width)
{
    FDefaultColWidth = std::max(width, 1);
    FColWidths.fill(FDefaultColWidth);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TDrawGridEx::SetDefaultRowHeight(int height)
{
    FRowHeight = std::max(height, 1);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TDrawGridEx::SetOptions(TGridOptions options)
{
    FOptions = options;
    // Withdrawing goEditing ends a running edit through HideEditor, so changed text is still
    // written to the owner and not dropped.
    if (!(FOptions & goEditing))
        HideEditor();
    viewport()->update();
}

// Counts the whole rows that fit below the fixed ones, and gives at least 1 so that paging still
// moves in a tiny window. With a height of 200, rows of 20, one-pixel lines and one fixed row it
// is (200 - 21) / 21 = 8.
int TDrawGridEx::VisibleRowCount() const
{
    const int free = viewport()->height() - FFixedRows * (FRowHeight + GridLineWidth());
    return std::max(1, free / (FRowHeight + GridLineWidth()));
}

// Fixed columns are laid out from 0, and behind them the scrollable ones starting at FLeftCol.
// With one fixed column of 30, others of 64, one-pixel lines and FLeftCol 3, column 4 starts at 31
// + 65 = 96. A column scrolled out of view gets the edge of the fixed area, so visibility has to
// be checked separately, as CellRect does.
int TDrawGridEx::ColLeft(int col) const
{
    int x = 0;
    if (col < FFixedCols) {
        for (int c = 0; c < col; ++c)
            x += FColWidths[c] + GridLineWidth();
        return x;
    }
    for (int c = 0; c < FFixedCols; ++c)
        x += FColWidths[c] + GridLineWidth();
    for (int c = FLeftCol; c < col; ++c)
        x += FColWidths[c] + GridLineWidth();
    return x;
}

// Gives a null rectangle for a cell that does not exist, is scrolled away or starts beyond the
// viewport; callers test isNull() for that. A partly visible cell gets its full size. With one
// fixed row, FTopRow 5 and a step of 21, row 7 lies at (1 + 7 - 5) * 21 = 63.
QRect TDrawGridEx::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= FRowCount)
        return {};
    if ((col >= FFixedCols && col < FLeftCol) || (row >= FFixedRows && row < FTopRow))
        return {};
    const int y = row < FFixedRows ? row * (FRowHeight + GridLineWidth())
                                   : (FFixedRows + row - FTopRow) * (FRowHeight + GridLineWidth());
    const QRect rect(ColLeft(col), y, FColWidths[col], FRowHeight);
    if (rect.left() >= viewport()->width() || rect.top() >= viewport()->height())
        return {};
    return rect;
}

// The reverse of CellRect, with (-1, -1) for a point on no cell. The grid line after a cell counts
// as part of it, so there are no dead pixels between cells. With one fixed row, FTopRow 5 and a
// step of 21, y = 70 gives 3, then 3 - 1 + 5 = row 7.
QPoint TDrawGridEx::MouseCoord(const QPoint &pos) const
{
    int col = -1;
    for (int c = 0; c < ColCount() && col < 0; ++c) {
        // The column is searched in a row that is on display: row 0 if it is fixed, otherwise the
        // top row. Another row could be scrolled away and yield null rectangles.
        const QRect r = CellRect(c, FFixedRows > 0 ? 0 : FTopRow);
        if (!r.isNull() && pos.x() >= r.left() && pos.x() < r.left() + r.width() + GridLineWidth())
            col = c;
    }
    if (col < 0 || pos.y() < 0)
        return {-1, -1};
    const int step = FRowHeight + GridLineWidth();
    int row = pos.y() / step;
    if (row >= FFixedRows)
        row = row - FFixedRows + FTopRow;
    if (row >= FRowCount)
        return {-1, -1};
    return {col, row};
}

// Finds the column whose right edge is within 2 pixels of the mouse, looking only at the fixed
// rows. A grid without fixed rows therefore offers no sizing. Where two edges are that close
// together, the left one wins.
int TDrawGridEx::SizingColumnAt(const QPoint &pos) const
{
    if (!(FOptions & goColSizing) || pos.y() >= FFixedRows * (FRowHeight + GridLineWidth()))
        return -1;
    for (int c = 0; c < ColCount(); ++c) {
        const QRect r = CellRect(c, 0);
        if (r.isNull())
            continue;
        const int edge = r.left() + r.width();
        if (std::abs(pos.x() - edge) <= 2)
            return c;
    }
    return -1;
}

// Without a handler the cell is edited as plain text, with neither button nor list.
TEditStyle TDrawGridEx::GetEditStyle(int col, int row)
{
    TEditStyle style = esSimple;
    if (OnGetEditStyle)
        OnGetEditStyle(col, row, style);
    return style;
}

QString TDrawGridEx::GetEditText(int col, int row)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(col, row, value);
    return value;
}

void TDrawGridEx::SetEditText(int col, int row, const QString &value)
{
    if (OnSetEditText)
        OnSetEditText(col, row, value);
}

// The owner's chance to refuse a move; FocusCell asks before it changes anything. Without a
// handler every cell may be entered.
bool TDrawGridEx::SelectCell(int col, int row)
{
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(col, row, can);
    return can;
}

void TDrawGridEx::DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas)
{
    if (OnDrawCell)
        OnDrawCell(col, row, rect, state, canvas);
}

void TDrawGridEx::PaintCells(TCanvas &canvas)
{
    const QRect area = viewport()->rect();
    auto paintRow = [&](int row) {
        for (int col = 0; col < ColCount(); ++col) {
            if (col >= FFixedCols && col < FLeftCol)
                continue;
            const QRect rect = CellRect(col, row);
            if (rect.isNull())
                continue;
            TGridDrawState state = 0;
            const bool fixed = col < FFixedCols || row < FFixedRows;
            if (fixed)
                state |= gdFixed;
            if (col == FCol && row == FRow) {
                state |= gdSelected;
                // While a cell is edited the focus is in the editor, not the grid, yet the cell
                // still has to be drawn as focused.
                if (hasFocus() || (FEditor && FEditor->hasFocus()))
                    state |= gdFocused;
            }
            canvas.Brush().SetColor(fixed ? clBtnFace : (state & gdSelected ? clHighlight : clWindow));
            canvas.FillRect(rect);
            // Keeps the owner's drawing inside its cell. The clip is lifted before the grid lines,
            // which lie on the first pixels to the right of and below the cell and would otherwise
            // be cut off.
            canvas.SetClipRect(rect);
            DrawCell(col, row, rect, state, canvas);
            canvas.ResetClip();
            const bool lines = fixed ? (FOptions & (goFixedVertLine | goFixedHorzLine)) : (FOptions & (goVertLine | goHorzLine));
            if (lines) {
                canvas.Pen().SetColor(fixed ? clBtnShadow : clSilver);
                const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
                canvas.MoveTo(right, rect.top());
                canvas.LineTo(right, bottom);
                canvas.LineTo(rect.left() - 1, bottom);
            }
            if (rect.left() + rect.width() >= area.width())
                break;
        }
    };
    for (int row = 0; row < FFixedRows; ++row)
        paintRow(row);
    for (int row = FTopRow; row < FRowCount; ++row) {
        // A row is below the viewport only if both probes are null. Column 0 alone would not do,
        // because without fixed columns it can be scrolled away; the first scrollable column alone
        // would not do either, because wide fixed columns can push it past the right edge.
        if (CellRect(FFixedCols < ColCount() ? std::max(FFixedCols, FLeftCol) : 0, row).isNull() &&
            CellRect(0, row).isNull())
            break;
        paintRow(row);
    }
}

void TDrawGridEx::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    canvas.SetPalette(palette());
    PaintCells(canvas);
}

// Both bars count cells, not pixels, from the first one that is not fixed. With 50 rows, one fixed
// and 8 visible the range is 0 to 41; at 41 the top row is 42 and rows 42 to 49 fill the view. The
// horizontal bar lets the last column become the leftmost one, and has no range when everything
// fits.
void TDrawGridEx::UpdateScrollBars()
{
    const int movable = FRowCount - FFixedRows;
    verticalScrollBar()->setRange(0, std::max(0, movable - VisibleRowCount()));
    verticalScrollBar()->setPageStep(VisibleRowCount());
    int total = 0;
    for (int w : FColWidths)
        total += w + GridLineWidth();
    horizontalScrollBar()->setRange(0, total > viewport()->width() ? std::max(0, ColCount() - FFixedCols - 1) : 0);
    horizontalScrollBar()->setPageStep(1);
}

// The scroll bars hold the position, and FTopRow and FLeftCol follow from them here. The pixel
// offsets are of no use as the bars count cells, so the viewport is repainted whole.
void TDrawGridEx::scrollContentsBy(int, int)
{
    FTopRow = FFixedRows + verticalScrollBar()->value();
    FLeftCol = FFixedCols + horizontalScrollBar()->value();
    PlaceEditor();
    viewport()->update();
}

// Goes through the scroll bar instead of setting FTopRow, so the bar's range limits the row and
// scrollContentsBy does the rest.
void TDrawGridEx::SetTopRow(int row)
{
    verticalScrollBar()->setValue(std::max(0, row - FFixedRows));
}

// Scrolls no further than needed. With FTopRow 1 and 8 visible rows, row 10 makes row 3 the top
// one, so that row 10 is the last shown; a row above the view becomes the top row. Fixed rows need
// no scrolling.
void TDrawGridEx::MakeVisible(int row)
{
    if (row < FFixedRows)
        return;
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + VisibleRowCount())
        SetTopRow(row - VisibleRowCount() + 1);
}

void TDrawGridEx::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceEditor();
}

void TDrawGridEx::PlaceEditor()
{
    if (!EditorMode())
        return;
    const QRect rect = CellRect(FCol, FRow);
    if (rect.isNull()) {
        // The list is a window of its own and would be left standing on the screen after its cell
        // has scrolled away.
        FEditor->CloseUp(false);
        FEditor->move(-10000, -10000); // scrolled away; keeps the edit going
        return;
    }
    FEditor->setGeometry(rect);
}

void TDrawGridEx::MoveCurrent(int col, int row)
{
    FocusCell(col, row);
}

// Moves the current cell and takes a running edit along. Targets outside the grid are clamped to
// the nearest scrollable cell, so the key handlers can pass FRow - 1 or a whole page unchecked.
// Returns false only when SelectCell refuses, and then nothing has changed.
bool TDrawGridEx::FocusCell(int col, int row)
{
    col = std::clamp(col, FFixedCols, ColCount() - 1);
    row = std::clamp(row, FFixedRows, FRowCount - 1);
    if (col == FCol && row == FRow)
        return true;
    if (!SelectCell(col, row))
        return false;
    // HideEditor writes its text to FCol and FRow, so it must run while they still name the old
    // cell. ShowEditor in turn reads them, so it must wait until they name the new one.
    const bool editing = EditorMode();
    if (editing)
        HideEditor();
    FCol = col;
    FRow = row;
    MakeVisible(row);
    viewport()->update();
    if (editing || (FOptions & goAlwaysShowEditor))
        ShowEditor();
    return true;
}

// Does nothing without goEditing or on a fixed cell, so a caller that goes on to use the editor
// has to check EditorMode() first, as keyPressEvent does.
void TDrawGridEx::ShowEditor()
{
    if (!(FOptions & goEditing) || FCol < FFixedCols || FRow < FFixedRows)
        return;
    if (!FEditor)
        FEditor = CreateEditor();
    // The row must be in view before CellRect is asked, since a scrolled-away cell has no
    // rectangle. The contents are loaded before show(), so the editor does not appear with the
    // text of the last cell.
    MakeVisible(FRow);
    FEditor->UpdateContents();
    FEditor->setGeometry(CellRect(FCol, FRow));
    FEditor->show();
    FEditor->setFocus();
    FEditor->selectAll();
    viewport()->update();
}

// Ends the edit and writes the text to the owner if it differs from the committed one; text typed
// back to its old state causes no write. FInHideEditor blocks a second entry, which the focus
// change or the owner's handler could otherwise bring about halfway through.
void TDrawGridEx::HideEditor()
{
    if (!EditorMode() || FInHideEditor)
        return;
    FInHideEditor = true;
    FEditor->CloseUp(false);
    const QString text = FEditor->text();
    const bool commit = text != FEditor->CommittedText();
    // The grid takes the focus before the editor is hidden. Qt would otherwise pass the focus of a
    // hidden widget to the next one in the tab order, possibly outside the grid.
    const bool hadFocus = FEditor->hasFocus();
    if (hadFocus)
        setFocus();
    FEditor->hide();
    if (commit) {
        // The new text is recorded as committed before the owner is told, so an enquiry from
        // within the handler finds the editor already up to date.
        FEditor->SetCommittedText(text);
        SetEditText(FCol, FRow, text);
    }
    FInHideEditor = false;
    viewport()->update();
}

// Follows the steps of HideEditor but puts the committed text back instead of writing. A value
// taken from the list has already gone to the owner through TakeValue and is not undone.
void TDrawGridEx::CancelEditor()
{
    if (!EditorMode() || FInHideEditor)
        return;
    FInHideEditor = true;
    FEditor->CloseUp(false);
    FEditor->setText(FEditor->CommittedText());
    if (FEditor->hasFocus())
        setFocus();
    FEditor->hide();
    FInHideEditor = false;
    viewport()->update();
}

// Commits the edit and then treats the key as if the grid had received it. As the editor is hidden
// by the time FocusCell runs, it reopens on the new cell only with goAlwaysShowEditor.
void TDrawGridEx::EditorKey(QKeyEvent *event)
{
    HideEditor();
    setFocus();
    keyPressEvent(event);
}

void TDrawGridEx::keyPressEvent(QKeyEvent *event)
{
    // The targets computed below may lie outside the grid. PageUp from row 3 with a page of 8 asks
    // for row -5, and FocusCell turns that into the first scrollable row.
    const int page = std::max(1, VisibleRowCount());
    switch (event->key()) {
    case Qt::Key_Up:
        MoveCurrent(FCol, FRow - 1);
        break;
    case Qt::Key_Down:
        MoveCurrent(FCol, FRow + 1);
        break;
    case Qt::Key_PageUp:
        MoveCurrent(FCol, FRow - page);
        break;
    case Qt::Key_PageDown:
        MoveCurrent(FCol, FRow + page);
        break;
    case Qt::Key_Left:
        MoveCurrent(FCol - 1, FRow);
        break;
    case Qt::Key_Right:
        MoveCurrent(FCol + 1, FRow);
        break;
    case Qt::Key_Home:
        MoveCurrent(FFixedCols, (event->modifiers() & Qt::ControlModifier) ? FFixedRows : FRow);
        break;
    case Qt::Key_End:
        MoveCurrent(ColCount() - 1, (event->modifiers() & Qt::ControlModifier) ? FRowCount - 1 : FRow);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        ShowEditor();
        break;
    default: {
        const QString text = event->text();
        if ((FOptions & goEditing) && text.size() == 1 && text[0].isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Typing over the cell starts editing with that character.
            ShowEditor();
            // ShowEditor may have declined. Otherwise the whole text is selected, so the character
            // sent on replaces it, while the old text remains the committed one and Escape brings
            // it back.
            if (EditorMode()) {
                FEditor->selectAll();
                QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
                QApplication::sendEvent(FEditor, &copy);
            }
            break;
        }
        // Returns without reaching accept() at the end, so the base class decides whether the key
        // travels on to the parent.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    }
    event->accept();
}

void TDrawGridEx::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // An open editor loses the focus to the grid here but is not closed by it, because its
    // focusOutEvent ignores moves within the grid. MoveCurrent below can then commit it and reopen
    // it on the clicked cell.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int sizing = SizingColumnAt(pos);
    if (sizing >= 0) {
        FSizingCol = sizing;
        // The left edge is kept, so the new width is simply the mouse position minus it: with the
        // edge at 96, a mouse at x = 180 makes the column 84 wide.
        FSizingStart = ColLeft(sizing);
        return;
    }
    const QPoint cell = MouseCoord(pos);
    if (cell.x() < 0)
        return;
    // A row drag is merely prepared here and starts in mouseMoveEvent. This comes before the test
    // for fixed cells, so a row can be dragged by its fixed cell too, though a press there does
    // not move the current cell.
    if (FOptions & goRowMoving) {
        FDragRow = cell.y();
        FDragPending = !EditorMode();
        FPressPos = pos;
    }
    if (cell.x() < FFixedCols || cell.y() < FFixedRows)
        return;
    if (cell.x() == FCol && cell.y() == FRow) {
        // A second click on the current cell edits it; it is no row drag then.
        if (!EditorMode()) {
            ShowEditor();
            if (EditorMode())
                FDragPending = false;
        }
    } else {
        MoveCurrent(cell.x(), cell.y());
    }
}

void TDrawGridEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (FSizingCol >= 0) {
        SetColWidth(FSizingCol, std::max(1, pos.x() - FSizingStart));
        return;
    }
    // Small movements during a click do not start a drag; the mouse first has to travel the
    // distance set by the platform.
    if (FDragPending && (event->buttons() & Qt::LeftButton) &&
        (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FDragPending = false;
        FDragging = true;
    }
    if (FDragging) {
        // The owner is asked anew on each move whether the row may be dropped here; without a
        // handler the answer is no. The cursor shows the answer.
        bool accept = false;
        if (OnDragOver)
            OnDragOver(this, pos, accept);
        FDragAccepted = accept;
        viewport()->setCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    if (SizingColumnAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void TDrawGridEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FDragPending = false;
    if (FSizingCol >= 0) {
        FSizingCol = -1;
        return;
    }
    if (FDragging) {
        // The drag is over before the handlers run. OnDragOver is asked once more for the release
        // point, since the last move may have been elsewhere, and only its consent leads to
        // OnDragDrop.
        FDragging = false;
        viewport()->unsetCursor();
        bool accept = false;
        if (OnDragOver)
            OnDragOver(this, pos, accept);
        if (accept && OnDragDrop)
            OnDragDrop(this, pos);
    }
}

void TDrawGridEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (OnDblClick) {
        OnDblClick();
        return;
    }
    // Without a handler the second click counts as an ordinary press. The first one made the cell
    // current, so this one opens its editor.
    mousePressEvent(event);
}

void TDrawGridEx::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The current cell is drawn differently with and without the focus, so it has to be painted
    // again.
    viewport()->update();
}
