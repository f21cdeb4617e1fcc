/*
 * Shows the tables of a query as windows on a scrolled canvas, with lines joining a column of one
 * window to a column of another. Each window keeps the select list in step with its check boxes:
 * SetFromItem fills the rows, UpdateChecks brings the query's entries into the boxes, and
 * ColumnsClicked carries the boxes back. Dragging a row onto another window's row ends in
 * LinkColumns, which adds a line and reports it through OnLink. Moving, resizing or scrolling a
 * window places its lines again. The connector manager holds the shared state: the selected line
 * and the targets of the popup menus. A line is listed in both windows and in the area, so all of
 * them must outlive it.
 */
#include "DataDiagram.h"

#include "EventGuard.h"
#include "SQLReader.h"
#include "SQLWriter.h"
#include "TCanvas.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Diagram area and its canvas

TDiagramCanvas::TDiagramCanvas(TDiagramArea *area) : FArea(area)
{
    setObjectName(QStringLiteral("DiagramCanvas"));
    // Qt no longer clears the background before painting, so paintEvent has to fill every exposed
    // part itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only a left click on empty space takes the focus (see mousePressEvent): a right click on a
    // line must leave the line selected.
    setFocusPolicy(Qt::NoFocus);
}

// The base handler runs inside GuardedEvent, and so do the handlers it dispatches to, such as
// paintEvent and mousePressEvent.
bool TDiagramCanvas::event(QEvent *event)
{
    return GuardedEvent("TDiagramCanvas", event, [&] { return QWidget::event(event); });
}

// Searches backwards because PaintConnectors draws in list order, so where lines cross, the last
// one lies on top and should get the click. The bounds are tested first; HitTest then expects the
// point relative to their top left corner. Returns null when no line is hit.
TConnector *TDiagramCanvas::ConnectorAt(const QPoint &pos) const
{
    const QList<TConnector *> &lines = FArea->Connectors();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QRect bounds = (*it)->BoundsRect();
        if (bounds.contains(pos) && (*it)->HitTest(pos - bounds.topLeft()))
            return *it;
    }
    return nullptr;
}

void TDiagramCanvas::PaintConnectors(QPainter &painter, const QRegion &exposed)
{
    TCanvas canvas(&painter);
    canvas.SetPalette(palette());
    for (TConnector *line : FArea->Connectors()) {
        const QRect bounds = line->BoundsRect();
        if (!exposed.intersects(bounds))
            continue;
        // Each line paints in its own coordinates and never outside its bounds.
        painter.setTransform(QTransform::fromTranslate(bounds.left(), bounds.top()));
        // Set after the translation, because QPainter takes a clip in its current coordinates,
        // which are now the line's own. It replaces the clip of the line before.
        painter.setClipRect(QRect(QPoint(0, 0), bounds.size()));
        line->Paint(canvas);
    }
    painter.resetTransform();
    painter.setClipping(false);
}

void TDiagramCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed parts: a moved window exposes a few thin bands of a wide diagram.
    const QColor background = palette().color(QPalette::Base);
    for (const QRect &rect : event->region())
        painter.fillRect(rect, background);
    PaintConnectors(painter, event->region());
}

void TDiagramCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    TConnector *line = ConnectorAt(pos);
    if (!line) {
        // Away from the lines: the manager loses the focus and deselects its line.
        if (event->button() == Qt::LeftButton)
            setFocus(Qt::MouseFocusReason);
        // The base class leaves the press unaccepted, so Qt offers it to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // This also moves the focus to the manager, so the Delete key works on the line from here
        // on.
        line->SetSelected(true);
    } else if (event->button() == Qt::RightButton && line->LinkPopup) {
        // Recorded before the menu opens, because the menu's command reaches the line only through
        // DeletePopupLine.
        FArea->Manager()->PopupLine = line;
        line->LinkPopup->popup(event->globalPosition().toPoint());
    }
}

// Makes the canvas as large as the viewport, and larger where a window reaches beyond it. With a
// viewport 800 wide and a window at x 700 that is 200 wide, the canvas becomes 900 wide. Without
// windows it just fills the viewport. The edges are taken as left plus width because
// QRect::right() is one pixel less.
void TDiagramCanvas::UpdateExtent()
{
    QRect used;
    for (TTableForm *form : FArea->TableForms())
        used |= form->geometry();
    const QSize visible = FArea->viewport()->size();
    const QSize extent(std::max(visible.width(), used.left() + used.width()),
                       std::max(visible.height(), used.top() + used.height()));
    if (size() != extent)
        resize(extent);
}

TDiagramArea::TDiagramArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sbDiagram"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    // Clicks on the diagram itself must not move the focus (see TDiagramCanvas::mousePressEvent).
    setFocusPolicy(Qt::NoFocus);
    // The canvas comes first, as TableForms and UpdateExtent work through it. The scroll area owns
    // it after setWidget.
    FCanvas = new TDiagramCanvas(this);
    setWidget(FCanvas);
    FManager = new TConnectorManager(this);
    FCanvas->UpdateExtent();
}

TDiagramArea::~TDiagramArea()
{
    // The windows and their lines go first, while the canvas they repaint and the manager they
    // report to still exist.
    qDeleteAll(TableForms());
    // takeWidget gives the ownership back, so the canvas is deleted here, while this object is
    // still whole, and not later by the base class.
    delete takeWidget();
}

// The windows are the canvas's direct children, so no separate list is kept. The order follows the
// stacking, since raise() moves a window to the end of its parent's children. A window given to
// Free stays in the result until its deferred deletion has run.
QList<TTableForm *> TDiagramArea::TableForms() const
{
    return FCanvas->findChildren<TTableForm *>(QString(), Qt::FindDirectChildrenOnly);
}

bool TDiagramArea::viewportEvent(QEvent *event)
{
    const bool result = QScrollArea::viewportEvent(event);
    // The viewport already has its new size here, which UpdateExtent reads as the least size of
    // the canvas.
    if (event->type() == QEvent::Resize)
        RunGuarded("TDiagramArea", [&] { FCanvas->UpdateExtent(); });
    return result;
}

// ---------------------------------------------------------------------------------------------
// Join lines

TConnector::TConnector(TFieldsListBox *list1, int index1, TFieldsListBox *list2, int index2)
    : List1(list1), List2(list2), Index1(index1), Index2(index2), FParent(list1->Form()->Diagram())
{
    // Only the area is told here. AddConnector enters the line in the lists of both windows, while
    // the destructor removes it from all three.
    FParent->FConnectors.append(this);
}

// Takes the line out of every list and clears the manager's pointers to it, so both windows, the
// area and the manager must still exist. It changes the Connectors lists, which is why code
// deleting several lines loops over a copy.
TConnector::~TConnector()
{
    Invalidate();
    Form1()->Connectors.removeAll(this);
    Form2()->Connectors.removeAll(this);
    TConnectorManager *manager = FParent->Manager();
    if (manager->Selected == this)
        manager->Selected = nullptr;
    if (manager->PopupLine == this)
        manager->PopupLine = nullptr;
    FParent->FConnectors.removeAll(this);
}

TTableForm *TConnector::Form1() const
{
    return List1->Form();
}

TTableForm *TConnector::Form2() const
{
    return List2->Form();
}

namespace {

// Where a list's client origin lies on the diagram's canvas (the list's window is a child of the canvas).
QPoint ListOrigin(const TFieldsListBox *list)
{
    return list->Form()->pos() + list->pos() + list->viewport()->pos();
}

// The item's rectangle is relative to the list's viewport and can lie above or below it when the
// row is scrolled out of view. That is why the list's size is passed along with its origin.
TDiagramRect ItemOnDiagram(const TFieldsListBox *list, int index)
{
    return ItemRectInDiagram(list->ItemRect(index), list->size(), ListOrigin(list));
}

} // namespace

// Works out the line afresh from where its two rows are now. The order matters: Invalidate reads
// the bounds and both flags, so the first call must come before they change, to clear the old
// picture, and the second after, to show the new one.
void TConnector::Place()
{
    const TConnectorPlacement placement = PlaceConnector(ItemOnDiagram(List1, Index1), ItemOnDiagram(List2, Index2));
    if (placement.Bounds == FBounds && placement.RunsDown == RunsDown && placement.SameSide == SameSide)
        return; // drawn exactly as before
    Invalidate(); // where it was
    RunsDown = placement.RunsDown;
    SameSide = placement.SameSide;
    FBounds = placement.Bounds;
    Invalidate();
}

// Repaints only the region the line's shape covers, not its whole bounds, which can be a large
// rectangle between two distant windows. The region is built in the line's own coordinates and
// then moved onto the canvas.
void TConnector::Invalidate() const
{
    const QRect bounds = BoundsRect();
    if (bounds.isEmpty())
        return;
    FParent->Canvas()->update(
        ConnectorRegion(bounds.width(), bounds.height(), RunsDown, SameSide).translated(bounds.topLeft()));
}

void TConnector::Paint(TCanvas &canvas) const
{
    PaintConnector(canvas, FBounds.Width(), FBounds.Height(), RunsDown, SameSide, IsSelected());
}

// The point is relative to the top left corner of the bounds, as ConnectorAt passes it.
bool TConnector::HitTest(const QPoint &point) const
{
    return ConnectorHitTest(point, FBounds.Width(), FBounds.Height(), RunsDown, SameSide);
}

// The selection is a single pointer in the manager, not a flag in each line, so no two lines can
// be selected at once.
bool TConnector::IsSelected() const
{
    return FParent->Manager()->Selected == this;
}

void TConnector::SetSelected(bool selected)
{
    if (selected == IsSelected())
        return;
    TConnectorManager *manager = FParent->Manager();
    if (selected) {
        if (TConnector *previous = manager->Selected) {
            // Cleared before the old line is repainted, so that it no longer counts as selected
            // when it is drawn.
            manager->Selected = nullptr;
            previous->Invalidate();
        }
        manager->Selected = this;
        // With the focus on the manager, Delete reaches its keyPressEvent, and losing the focus
        // later deselects the line in focusOutEvent.
        manager->setFocus(Qt::OtherFocusReason);
    } else {
        manager->Selected = nullptr;
    }
    Invalidate();
}

// Does not destroy the line itself. It passes the line to the OnUnlink handler of its first
// window, and without a handler nothing happens.
void TConnector::Delete()
{
    TTableForm *form = Form1();
    if (form->OnUnlink)
        form->OnUnlink(this);
}

// ---------------------------------------------------------------------------------------------
// Connector manager

TConnectorManager::TConnectorManager(TDiagramArea *area) : QWidget(area)
{
    setObjectName(QStringLiteral("ConnectorManager"));
    setFocusPolicy(Qt::ClickFocus);
    // The widget has no area on screen: it is there to hold the focus and receive keys for the
    // selected line.
    setGeometry(0, 0, 0, 0);
}

bool TConnectorManager::event(QEvent *event)
{
    return GuardedEvent("TConnectorManager", event, [&] { return QWidget::event(event); });
}

void TConnectorManager::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A popup menu opened on the selected line leaves it selected.
    if (event->reason() != Qt::PopupFocusReason && Selected)
        Selected->SetSelected(false);
}

void TConnectorManager::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that Delete on the numeric keypad counts too. With Shift,
    // Ctrl or Alt held, the key goes to the base class.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        DeleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TConnectorManager::DeleteSelected()
{
    if (Selected)
        Selected->Delete();
}

// PopupLine needs no reset here, since the line's destructor clears it when the line really goes.
void TConnectorManager::DeletePopupLine()
{
    if (PopupLine)
        PopupLine->Delete();
}

void TConnectorManager::RemovePopupTable()
{
    // The table is the one ShowTablePopup recorded when it opened the menu.
    if (TTableForm *form = PopupTable.data()) {
        form->RemoveTable();
        PopupTable = nullptr;
    }
}

void TConnectorManager::CheckAll()
{
    if (TTableForm *form = PopupTable.data()) {
        // "*" stays as it is: all columns ticked one by one stand for the same thing.
        form->SetCheckStates(1, Qt::Checked);
        // SetCheckStates keeps the list's change signals from reaching the query, so this one call
        // carries all the new ticks over together.
        form->ColumnsClicked();
    }
}

void TConnectorManager::UncheckAll()
{
    if (TTableForm *form = PopupTable.data()) {
        // Starts at row 0, so unlike in CheckAll the "*" row changes as well.
        form->SetCheckStates(0, Qt::Unchecked);
        form->ColumnsClicked();
    }
}

// ---------------------------------------------------------------------------------------------
// Column list

namespace {

// Draws the column items: a check box and the name. A selected item shows in the list's own
// colours (the selection only marks the ends of a drag), in bold while a drag hovers over it or
// starts from it. Drawn directly rather than through the style's general item layout: a diagram
// shows hundreds of these.
class TFieldsItemDelegate : public QStyledItemDelegate {
public:
    explicit TFieldsItemDelegate(TFieldsListBox *list) : QStyledItemDelegate(list), FList(list) {}

    // The height is fixed at ItemHeight because ItemRect and ItemAt find rows by multiplying and
    // dividing with it. A row of any other height would put clicks and line ends in the wrong
    // place.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), FList->ItemHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStyle *style = FList->style();
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));

        QStyleOptionViewItem check(option);
        // The style places the check box according to these features, so CheckBoxRect sets the
        // same ones. If the two differed, clicks would be tested against another place than the
        // one drawn.
        check.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, FList);
        // Selection and focus are dropped because the box is drawn alike with or without them.
        // Left in, they would also split the stored pictures into needless variants.
        check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange | QStyle::State_Selected
                         | QStyle::State_HasFocus);
        const auto state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
        check.state |= state == Qt::Checked ? QStyle::State_On
                       : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                       : QStyle::State_Off;
        painter->drawPixmap(check.rect.topLeft(), CheckPicture(check, painter->device()->devicePixelRatio()));

        QFont font = option.font;
        if ((option.state & QStyle::State_Selected) && (FList->DropTarget || FList->Dragging()))
            font.setBold(true);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FList) + 1;
        QRect text = option.rect;
        // With the box ending at x 16 and a style margin of 2, margin is 3 and the text starts at
        // 16 + 1 + 6 = 23.
        text.setLeft(check.rect.right() + 1 + 2 * margin);
        painter->save();
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    // The style draws a check box in many steps; a diagram shows hundreds of them in a handful of
    // looks, so each look is drawn once (on the list's background, as it would be drawn in place)
    // and copied from then on. A change of style or palette starts afresh.
    QPixmap CheckPicture(const QStyleOptionViewItem &check, qreal ratio) const
    {
        // The palette is not part of the picture's key, so when it changes all stored pictures are
        // dropped.
        const qint64 paletteKey = check.palette.cacheKey();
        if (paletteKey != FPaletteKey || FList->style() != FStyle) {
            FChecks.clear();
            FPaletteKey = paletteKey;
            FStyle = FList->style();
        }
        // The key joins the state bits, the size and the pixel ratio. For a 13 by 13 box at ratio
        // 2 it ends in ":13x13@2".
        const QString key = QStringLiteral("%1:%2x%3@%4")
                                .arg(int(check.state))
                                .arg(check.rect.width())
                                .arg(check.rect.height())
                                .arg(ratio);
        auto found = FChecks.constFind(key);
        if (found != FChecks.constEnd())
            return *found;
        // The pixmap is sized in device pixels: a 13 by 13 box at ratio 2 needs 26 by 26. Setting
        // the ratio lets the painter below go on working in 13 by 13 units.
        QPixmap picture(check.rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(check.palette.color(QPalette::Base));
        QPainter painter(&picture);
        QStyleOptionViewItem at(check);
        // The option still holds the box's place in the list, while the picture starts at 0,0.
        at.rect.moveTopLeft(QPoint(0, 0));
        FStyle->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &at, &painter, FList);
        painter.end();
        FChecks.insert(key, picture);
        return picture;
    }

    TFieldsListBox *FList;
    // Mutable because paint is const and fills the store as it goes.
    mutable QHash<QString, QPixmap> FChecks;
    mutable qint64 FPaletteKey = 0;
    mutable const QStyle *FStyle = nullptr;
};

} // namespace

TFieldsListBox::TFieldsListBox(TTableForm *form) : QListWidget(form), FForm(form)
{
    setObjectName(QStringLiteral("FieldsList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In this mode the scroll bar's value is the number of the top row, which TopIndex, ItemRect
    // and ItemAt depend on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own drag and drop stays off, as the mouse handlers below carry out the drag between
    // lists themselves.
    setDragEnabled(false);
    // Two pixels more than the font's height, but at least 16: a font 13 high gives 16, one 17
    // high gives 19.
    FItemHeight = std::max(16, fontMetrics().height() + 2);
    setItemDelegate(new TFieldsItemDelegate(this));
    // The lines follow the scrolled items.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FForm->PlaceConnectors(); });
    // The signal also comes when code changes a box. FUpdatingChecks marks those changes, so that
    // only the user's clicks are written to the query.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (!FForm->FUpdatingChecks)
            FForm->ColumnsClicked();
    });
}

// If the list goes away in the middle of a drag, the list under the mouse would otherwise keep its
// drop mark, as no EndDrag follows.
TFieldsListBox::~TFieldsListBox()
{
    if (FDragging && FDragTarget && FDragTarget != this) {
        FDragTarget->DropTarget = false;
        FDragTarget->SetSelectedIndex(-1);
    }
}

bool TFieldsListBox::event(QEvent *event)
{
    return GuardedEvent("TFieldsListBox", event, [&] { return QListWidget::event(event); });
}

// Mouse and paint events of the rows arrive at the viewport and come through here, not through
// event(), so they need their own guard.
bool TFieldsListBox::viewportEvent(QEvent *event)
{
    return GuardedEvent("TFieldsListBox", event, [&] { return QListWidget::viewportEvent(event); });
}

int TFieldsListBox::TopIndex() const
{
    return verticalScrollBar()->value();
}

// The scroll bar keeps the value within its range, so an index too large stops at the last
// possible position.
void TFieldsListBox::SetTopIndex(int index)
{
    verticalScrollBar()->setValue(index);
}

// In viewport coordinates, with the bottom edge exclusive. With rows 16 high and row 3 on top, row
// 5 spans 32 to 48. Row 1 starts at -32, since rows scrolled out of view are not cut off.
TDiagramRect TFieldsListBox::ItemRect(int index) const
{
    const int top = (index - TopIndex()) * FItemHeight;
    return {0, top, viewport()->width(), top + FItemHeight};
}

// The reverse of ItemRect: with rows 16 high and row 3 on top, y 40 gives 3 + 2 = row 5. The
// result is -1 outside the viewport and below the last row.
int TFieldsListBox::ItemAt(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= viewport()->width() || pos.y() >= viewport()->height())
        return -1;
    const int index = TopIndex() + pos.y() / FItemHeight;
    return index < count() ? index : -1;
}

QRect TFieldsListBox::CheckBoxRect(int index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = ItemRect(index).ToQRect();
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (QListWidgetItem *entry = item(index))
        option.text = entry->text();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

// Away from any row, row 0 serves to measure the column of boxes. Two more pixels count as part of
// the box: with its right edge at 15, x up to 17 is inside.
bool TFieldsListBox::InCheckArea(const QPoint &pos) const
{
    return pos.x() <= CheckBoxRect(std::max(0, ItemAt(pos))).right() + 2;
}

int TFieldsListBox::SelectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Any index out of range, by custom -1, clears the selection.
void TFieldsListBox::SetSelectedIndex(int index)
{
    if (index < 0 || index >= count())
        selectionModel()->clearSelection();
    else
        selectionModel()->select(model()->index(index, 0), QItemSelectionModel::ClearAndSelect);
    // Repainted even if the selection stays the same, because the bold text also depends on
    // DropTarget and FDragging.
    viewport()->update();
}

void TFieldsListBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // The base class does not see a right click, so it leaves the selection alone.
        event->accept();
        FForm->ShowTablePopup(event->globalPosition().toPoint());
        return;
    }
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // ItemAt gives -1 where there is no row, so the test below turns away empty space together
    // with row 0.
    const int index = ItemAt(pos);
    FDragPending = false;
    if (index <= 0 || InCheckArea(pos)) {
        // Neither "*" nor a check box starts a drag.
        SetSelectedIndex(-1);
        return;
    }
    SetSelectedIndex(index);
    FDragPending = true;
    // Kept so that mouseMoveEvent can tell a drag from a slight movement during a click.
    FPressPos = pos;
}

void TFieldsListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !FDragging)
        SetSelectedIndex(-1);
}

void TFieldsListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Moves with the left button held are kept from the base class, which would otherwise let the
    // selection follow the mouse and lose the dragged row.
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (FDragPending && !FDragging
        && (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FDragging = true;
        // The dragged row now has to show in bold.
        viewport()->update();
    }
    if (FDragging)
        TrackDrag(event->globalPosition().toPoint());
}

void TFieldsListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (FDragging && event->button() == Qt::LeftButton) {
        event->accept();
        EndDrag(true, event->globalPosition().toPoint());
        return;
    }
    // A release that ends no drag must reach the base class, because Qt toggles a check box on the
    // release.
    FDragPending = false;
    QListWidget::mouseReleaseEvent(event);
}

void TFieldsListBox::keyPressEvent(QKeyEvent *event)
{
    if (FDragging && event->key() == Qt::Key_Escape) {
        event->accept();
        EndDrag(false, QPoint());
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        FForm->RemoveTable();
        return;
    }
    QListWidget::keyPressEvent(event);
    // Keys can scroll the list. Place returns early for lines that have not moved, so calling it
    // after each key costs little.
    FForm->PlaceConnectors();
}

void TFieldsListBox::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    FocusChanged();
}

void TFieldsListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    // Without the focus, Escape would no longer reach this list, so the drag is given up. A popup
    // menu takes the focus only for a while and does not end it.
    if (FDragging && event->reason() != Qt::PopupFocusReason)
        EndDrag(false, QPoint());
    FocusChanged();
}

// The window's caption shows as active exactly while its list has the focus.
void TFieldsListBox::FocusChanged()
{
    FForm->SetActive(hasFocus());
}

TFieldsListBox *TFieldsListBox::ListAt(const QPoint &globalPos) const
{
    TDiagramArea *area = FForm->Diagram();
    // The canvas can extend beyond the visible part, so a point outside the viewport could still
    // hit a hidden window.
    if (!area->viewport()->rect().contains(area->viewport()->mapFromGlobal(globalPos)))
        return nullptr;
    TDiagramCanvas *canvas = area->Canvas();
    // childAt gives the innermost widget, usually a list's viewport, so the search climbs the
    // parents up to the list. Over a caption, a frame or the bare canvas it ends without a result.
    for (QWidget *widget = canvas->childAt(canvas->mapFromGlobal(globalPos)); widget && widget != canvas;
         widget = widget->parentWidget()) {
        if (auto *list = qobject_cast<TFieldsListBox *>(widget))
            return list;
    }
    return nullptr;
}

void TFieldsListBox::TrackDrag(const QPoint &globalPos)
{
    TFieldsListBox *target = ListAt(globalPos);
    if (target != FDragTarget) {
        // The list left behind clears its drop mark. The source is passed over, as its selection
        // holds the dragged column.
        if (FDragTarget && FDragTarget != this)
            FDragTarget->DragOver(this, QPoint(), true);
        FDragTarget = target;
    }
    FTargetAccepts = target && target->DragOver(this, target->viewport()->mapFromGlobal(globalPos), false);
    viewport()->setCursor(FTargetAccepts ? Qt::DragLinkCursor : Qt::ForbiddenCursor);
}

// Ends a drag by a drop or, with drop false, by cancelling it. The target is copied and the member
// cleared first, so a nested call, such as from a focus loss while the drop is handled, finds no
// target. The copy is a QPointer because a drop handler could delete the target.
void TFieldsListBox::EndDrag(bool drop, const QPoint &globalPos)
{
    QPointer<TFieldsListBox> target = FDragTarget;
    FDragTarget = nullptr;
    FTargetAccepts = false;
    FDragPending = false;
    viewport()->unsetCursor();
    if (drop)
        target = ListAt(globalPos);
    if (target && target != this) {
        const QPoint pos = target->viewport()->mapFromGlobal(globalPos);
        // Asked again at the final position, as the mouse may have moved since the last TrackDrag.
        // DragDrop relies on this answer for valid rows.
        if (drop && target->DragOver(this, pos, false))
            target->DragDrop(this, pos);
        else if (target)
            target->DragOver(this, QPoint(), true);
    }
    // The source keeps its selection up to here, because DragOver and DragDrop read the dragged
    // column from it.
    FDragging = false;
    DoEndDrag();
}

bool TFieldsListBox::DragOver(TFieldsListBox *source, const QPoint &pos, bool leaving)
{
    const int here = ItemAt(pos);
    const int there = source ? source->SelectedIndex() : -1;
    // A drop needs another list, a real column at both ends, as row 0 is "*", and no line yet
    // between the two. Row 3 dragged onto row 5 is refused if a line already joins them, whichever
    // end it was drawn from.
    const bool accept = !leaving && source && source != this && there > 0 && here > 0
                        && !FForm->FindConnector(source->Form(), here, there);
    if (accept) {
        DropTarget = true;
        SetSelectedIndex(here);
    } else if (source != this) {
        DropTarget = false;
        SetSelectedIndex(-1);
    }
    return accept;
}

void TFieldsListBox::DragDrop(TFieldsListBox *source, const QPoint &pos)
{
    // LinkColumns calls the OnLink handler, which could delete this list, so the members are
    // touched afterwards only if it still exists.
    QPointer<TFieldsListBox> self(this);
    FForm->LinkColumns(source->Form(), ItemAt(pos), source->SelectedIndex());
    if (!self)
        return;
    DropTarget = false;
    SetSelectedIndex(-1);
}

void TFieldsListBox::DoEndDrag()
{
    DropTarget = false;
    SetSelectedIndex(-1);
}

// ---------------------------------------------------------------------------------------------
// Table window

TTableForm::TTableForm(TDiagramArea *diagram) : QWidget(diagram->Canvas()), FDiagram(diagram)
{
    setObjectName(QStringLiteral("TableForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a button held, so that the cursor can change over the edges.
    setMouseTracking(true);
    FCaptionFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    FieldsList = new TFieldsListBox(this);
    resize(DefaultWidth, 2 * FrameWidth + CaptionHeight() + FieldsList->ItemHeight() + 5);
    LayoutList();
}

TTableForm::~TTableForm()
{
    // A copy, as each line removes itself from Connectors. The lines go while FieldsList still
    // exists, because their destructor finds this window through it.
    const QList<TConnector *> lines = Connectors;
    for (TConnector *line : lines)
        delete line;
}

bool TTableForm::event(QEvent *event)
{
    return GuardedEvent("TTableForm", event, [&] { return QWidget::event(event); });
}

// Binds the window to an entry of the FROM list and fills its rows, all unticked; UpdateChecks
// then shows what the query selects. Passing the same entry again does nothing, and null empties
// the window.
void TTableForm::SetFromItem(TFromListItem *entry)
{
    if (entry == FromItem)
        return;
    FromItem = entry;
    Table = entry ? entry->Table : nullptr;

    // Table customers of owner shop with alias c gives "shop.customers c". A derived table puts
    // its alias first and its text in brackets, as in "d (SELECT 1)".
    FCaption.clear();
    if (Table) {
        // A table shows its own name with the alias after it, as the FROM list writes it: an alias
        // alone ("shop.c") does not tell the user which table the window is.
        if (Table->Kind == TDataTable::KindDerived)
            FCaption = JoinNonEmpty(
                {Table->Owner, JoinNonEmpty({entry->Alias, QLatin1Char('(') + CollapseBlanks(Table->Name) + QLatin1Char(')')},
                                            QStringLiteral(" "))},
                QStringLiteral("."));
        else
            FCaption = JoinNonEmpty({JoinNonEmpty({Table->Owner, Table->Name}, QStringLiteral(".")), entry->Alias},
                                    QStringLiteral(" "));
    }

    // Keeps changes to the rows from reaching ColumnsClicked while the list is only partly filled.
    FUpdatingChecks = true;
    FieldsList->clear();
    const int columns = Table ? Table->ColumnCount() : 0;
    for (int i = 0; i < columns; ++i) {
        auto *item = new QListWidgetItem(Table->GetColumn(i)->Name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // A plain pointer, which does not keep the column alive.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(Table->GetColumn(i))));
        FieldsList->addItem(item);
    }
    FUpdatingChecks = false;

    const int itemHeight = FieldsList->ItemHeight();
    // Three columns with rows 16 high give 48 + 5 = 53. Beyond MaxVisibleItems the window stops
    // growing and the list scrolls.
    const int clientHeight = std::min(itemHeight * columns, itemHeight * MaxVisibleItems) + 5;
    resize(width(), clientHeight + CaptionHeight() + 2 * FrameWidth);
    // Qt would otherwise put the layout off. Doing it now fits the scroll bar's range to the new
    // rows at once, and TopIndex and SetTopIndex depend on that range.
    FieldsList->doItemsLayout();
    update();
}

void TTableForm::WidenToCaption()
{
    // The caption is drawn 7 pixels into its strip, which lies inside the frame.
    const int needed = QFontMetrics(FCaptionFont).horizontalAdvance(FCaption) + 2 * 7 + 2 * FrameWidth + 2;
    // A window 120 wide whose caption needs 180 becomes 180, if three default widths allow it. A
    // window wider than it needs keeps its width, up to that same limit.
    const int wanted = std::min(std::max(width(), needed), 3 * DefaultWidth);
    if (wanted != width())
        resize(wanted, height());
}

// Changes the boxes from row "from" on without telling the query; the caller follows with
// ColumnsClicked to pass them on.
void TTableForm::SetCheckStates(int from, Qt::CheckState state)
{
    FUpdatingChecks = true;
    for (int i = from; i < FieldsList->count(); ++i)
        FieldsList->item(i)->setCheckState(state);
    FUpdatingChecks = false;
}

// Counts how many select list entries name each column: none leaves the box empty, one ticks it,
// two or more gray it. After "SELECT c.id, c.id" the id box is gray. Without a query or FROM entry
// all boxes are empty.
void TTableForm::UpdateChecks()
{
    FUpdatingChecks = true;
    const int columns = Table ? std::min(Table->ColumnCount(), FieldsList->count()) : 0;
    for (int i = 0; i < columns; ++i) {
        const TColumn *column = Table->GetColumn(i);
        int named = 0;
        if (Select && FromItem)
            for (const auto &entry : Select->SelectList)
                if (entry->Expression.FromItem == FromItem && entry->Expression.Column == column)
                    ++named;
        FieldsList->item(i)->setCheckState(named == 0 ? Qt::Unchecked : named == 1 ? Qt::Checked
                                                                                      : Qt::PartiallyChecked);
    }
    FUpdatingChecks = false;
}

// Brings the select list in line with the boxes. An empty box removes every entry on its column,
// and a ticked one adds an entry only if there is none yet, so existing entries keep their place.
// OnChange is called at the end even if nothing changed.
void TTableForm::ColumnsClicked()
{
    if (Select && FromItem && Table) {
        const int columns = std::min(Table->ColumnCount(), FieldsList->count());
        for (int i = 0; i < columns; ++i) {
            TColumn *column = Table->GetColumn(i);
            // A grayed box counts as ticked: it keeps every entry on its column.
            const bool ticked = FieldsList->item(i)->checkState() != Qt::Unchecked;
            bool named = false;
            for (int k = 0; k < Select->SelectList.Count();) {
                TSelectListItem *entry = Select->SelectList[k];
                if (entry->Expression.FromItem == FromItem && entry->Expression.Column == column) {
                    named = true;
                    if (!ticked) {
                        Select->DeleteSelectItem(entry);
                        // The next entry has moved into position k, so k must not advance, or that
                        // entry would be passed over.
                        continue;
                    }
                }
                ++k;
            }
            if (!named && ticked)
                Select->AddColumn(column, FromItem, -1);
        }
    }
    if (OnChange)
        OnChange(this);
}

// A line can have been drawn from either end, so both directions are compared. A line from row 2
// here to row 5 there is also found by asking the other window for 5 and 2.
TConnector *TTableForm::FindConnector(TTableForm *other, int indexHere, int indexThere) const
{
    for (TConnector *line : Connectors) {
        if (line->List1 == FieldsList && line->List2 == other->FieldsList && line->Index1 == indexHere
            && line->Index2 == indexThere)
            return line;
        if (line->List2 == FieldsList && line->List1 == other->FieldsList && line->Index2 == indexHere
            && line->Index1 == indexThere)
            return line;
    }
    return nullptr;
}

// Returns the existing line if the two rows are already joined, so no pair gets two lines.
TConnector *TTableForm::AddConnector(TTableForm *other, int indexHere, int indexThere)
{
    if (TConnector *line = FindConnector(other, indexHere, indexThere))
        return line;
    auto *line = new TConnector(FieldsList, indexHere, other->FieldsList, indexThere);
    line->Place();
    line->LinkPopup = LinkPopup;
    Connectors.append(line);
    other->Connectors.append(line);
    return line;
}

// Row indexHere belongs to this window, where the drag ended, and indexThere to the source. Both
// windows need a table when OnLink is set, as their columns are passed to it.
void TTableForm::LinkColumns(TTableForm *source, int indexHere, int indexThere)
{
    TConnector *line = AddConnector(source, indexHere, indexThere);
    if (OnLink)
        OnLink(line, Table->GetColumn(indexHere), FromItem, source->FromItem, source->Table->GetColumn(indexThere));
}

void TTableForm::RemoveTable()
{
    // Done while the window is still in place, so that the choice of the next focus is made here
    // and not left to Qt.
    if (FieldsList->hasFocus()) {
        // The focus goes on to the next window's columns, or to the diagram itself.
        const QList<TTableForm *> forms = FDiagram->TableForms();
        const qsizetype here = forms.indexOf(this);
        QWidget *next = FDiagram->Canvas();
        for (qsizetype i = 1; i < forms.size(); ++i) {
            // Goes round the list from the window after this one: with three windows and this one
            // at 2, it tries 0 and then 1.
            TTableForm *form = forms[(here + i) % forms.size()];
            if (form->isVisible()) {
                next = form->FieldsList;
                break;
            }
        }
        next->setFocus(Qt::OtherFocusReason);
    }
    if (Select && FromItem)
        Select->FromList.Remove(FromItem); // frees the entry
    // The entry no longer exists, so the pointer is cleared before OnRemove runs. The window
    // itself is left to that handler.
    FromItem = nullptr;
    if (OnRemove)
        OnRemove(this);
}

void TTableForm::PlaceConnectors()
{
    for (TConnector *line : Connectors)
        line->Place();
}

// Can be called from the window's own event handlers, since deleteLater puts the deletion off
// until control is back in the event loop. The lines go at once, and the callbacks are cleared so
// that nothing is reported in between.
void TTableForm::Free()
{
    const QList<TConnector *> lines = Connectors;
    for (TConnector *line : lines)
        delete line;
    OnChange = nullptr;
    OnLink = nullptr;
    OnUnlink = nullptr;
    OnRemove = nullptr;
    hide();
    deleteLater();
}

// A font 15 high gives 21, and one 10 high gives the minimum of 18.
int TTableForm::CaptionHeight() const
{
    return std::max(18, QFontMetrics(FCaptionFont).height() + 6);
}

// The strip between the frame and the list. Its lower edge is worked out from the list's actual
// height, so it relies on LayoutList having run for the current size.
QRect TTableForm::CaptionRect() const
{
    return TDiagramRect{FrameWidth, FrameWidth, width() - FrameWidth, height() - ClientHeight() - FrameWidth}.ToQRect();
}

int TTableForm::ClientHeight() const
{
    return FieldsList->height();
}

void TTableForm::LayoutList()
{
    FieldsList->setGeometry(FrameWidth, FrameWidth + CaptionHeight(), std::max(0, width() - 2 * FrameWidth),
                            std::max(0, height() - CaptionHeight() - 2 * FrameWidth));
}

// Draws the caption afresh each time, whereas paintEvent copies a stored picture of it.
void TTableForm::PaintNonClient(TCanvas &canvas) const
{
    PaintFrame(canvas);
    PaintCaption(canvas);
}

void TTableForm::PaintFrame(TCanvas &canvas) const
{
    const int w = width();
    const int h = height();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(QRect(0, 0, w, h));
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.Polyline({{0, h - 1}, {0, 0}, {w - 1, 0}});
    canvas.Pen().SetColor(clBtnShadow);
    // Drawn second, so the shadow wins at the top right and bottom left corners, which both lines
    // share.
    canvas.Polyline({{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}});
}

void TTableForm::PaintCaption(TCanvas &canvas) const
{
    const QRect caption = CaptionRect();
    canvas.Brush().SetColor(Active ? clActiveCaption : clInactiveCaption);
    canvas.FillRect(caption);
    canvas.Font().SetName(FCaptionFont.family());
    // A font set in points reports a pixel size of -1, and then its point size is used.
    if (FCaptionFont.pixelSize() > 0)
        canvas.Font().SetHeight(-FCaptionFont.pixelSize());
    else
        canvas.Font().SetSize(std::max(1, qRound(FCaptionFont.pointSizeF())));
    canvas.Font().SetStyle(FCaptionFont.bold() ? TFontStyles(fsBold) : TFontStyles());
    canvas.Font().SetColor(Active ? clCaptionText : clInactiveCaptionText);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(caption, 7, 7, FCaption);
}

void TTableForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TCanvas canvas(&painter);
    canvas.SetPalette(palette());
    PaintFrame(canvas);
    const QRect caption = CaptionRect();
    if (caption.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Drawing the text is the costly part, so the caption is kept as a picture and redone only if
    // one of these has changed. Anything new that PaintCaption comes to depend on must join this
    // test, or the old picture stays on screen.
    if (FCaptionPicture.size() != caption.size() * ratio || FCaptionPicture.devicePixelRatio() != ratio
        || FPicturedCaption != FCaption || FPicturedActive != Active || FPicturedPalette != palette().cacheKey()) {
        FCaptionPicture = QPixmap(caption.size() * ratio);
        FCaptionPicture.setDevicePixelRatio(ratio);
        // Painted on the frame as it is drawn in place, so the copy matches it pixel for pixel.
        FCaptionPicture.fill(canvas.ToQColor(clBtnFace));
        QPainter picturePainter(&FCaptionPicture);
        // PaintCaption draws in window coordinates, so the caption's corner is shifted to the
        // picture's origin.
        picturePainter.translate(-caption.topLeft());
        TCanvas pictureCanvas(&picturePainter);
        pictureCanvas.SetPalette(palette());
        PaintCaption(pictureCanvas);
        FPicturedCaption = FCaption;
        FPicturedActive = Active;
        FPicturedPalette = palette().cacheKey();
    }
    painter.drawPixmap(caption.topLeft(), FCaptionPicture);
}

// Near a corner two edges are set at once, which lets a drag there size both ways.
unsigned TTableForm::EdgesAt(const QPoint &pos) const
{
    unsigned edges = EdgeNone;
    if (pos.x() < FrameWidth)
        edges |= EdgeLeft;
    if (pos.x() >= width() - FrameWidth)
        edges |= EdgeRight;
    if (pos.y() < FrameWidth)
        edges |= EdgeTop;
    if (pos.y() >= height() - FrameWidth)
        edges |= EdgeBottom;
    return edges;
}

namespace {

// Works on the bits by number, so it must stay in step with the Edge constants: 1 and 4 size
// across, 2 and 8 up and down. The corners 1 + 2 and 4 + 8 get one diagonal cursor, and 2 + 4 and
// 1 + 8 the other.
Qt::CursorShape SizingCursor(unsigned edges)
{
    const bool horizontal = edges & (1 | 4);
    const bool vertical = edges & (2 | 8);
    if (horizontal && vertical)
        return (edges & 1) == ((edges & 2) >> 1) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

void TTableForm::ShowTablePopup(const QPoint &globalPos)
{
    if (!TablePopup)
        return;
    // Set before the menu opens, because its commands in the manager find their window through
    // this pointer.
    FDiagram->Manager()->PopupTable = this;
    TablePopup->popup(globalPos);
}

void TTableForm::SetActive(bool active)
{
    if (Active == active)
        return;
    Active = active;
    update(CaptionRect());
}

void TTableForm::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    event->accept();
    if (event->button() == Qt::RightButton) {
        ShowTablePopup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    raise();
    // The drag is measured on the screen from where it began, because the window moves under the
    // mouse and positions relative to it would shift too.
    FPressGlobal = event->globalPosition().toPoint();
    FPressGeometry = geometry();
    FSizingEdges = EdgesAt(pos);
    // An edge takes precedence over the caption, so the top of the window sizes it and the strip
    // below moves it.
    FMoving = FSizingEdges == EdgeNone && pos.y() < FrameWidth + CaptionHeight();
    // The list holds the focus for the whole window, and gaining it turns the caption active
    // through FocusChanged.
    FieldsList->setFocus(Qt::MouseFocusReason);
}

void TTableForm::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton) || (!FMoving && FSizingEdges == EdgeNone)) {
        setCursor(SizingCursor(EdgesAt(event->position().toPoint())));
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - FPressGlobal;
    if (FMoving) {
        // A window never goes past the diagram's top left corner, where it could not be reached.
        move(std::max(0, FPressGeometry.left() + delta.x()), std::max(0, FPressGeometry.top() + delta.y()));
        return;
    }
    const int minWidth = 2 * FrameWidth + 40;
    const int minHeight = 2 * FrameWidth + CaptionHeight() + FieldsList->ItemHeight() + 5;
    int left = FPressGeometry.left();
    int top = FPressGeometry.top();
    // Right and bottom are taken as position plus size, so the widths below come out without a
    // correction of one. Only the dragged edges change. With the window from 100 to 300, dragging
    // the left edge by -150 stops at 0 and gives a width of 300.
    int right = FPressGeometry.left() + FPressGeometry.width();
    int bottom = FPressGeometry.top() + FPressGeometry.height();
    if (FSizingEdges & EdgeLeft)
        left = std::clamp(left + delta.x(), 0, right - minWidth);
    if (FSizingEdges & EdgeRight)
        right = std::max(right + delta.x(), left + minWidth);
    if (FSizingEdges & EdgeTop)
        top = std::clamp(top + delta.y(), 0, bottom - minHeight);
    if (FSizingEdges & EdgeBottom)
        bottom = std::max(bottom + delta.y(), top + minHeight);
    setGeometry(left, top, right - left, bottom - top);
}

void TTableForm::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    FMoving = false;
    FSizingEdges = EdgeNone;
}

// Sizing from the left or top also moves the window, so the lines and the canvas follow here too.
void TTableForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    PlaceConnectors();
    FDiagram->Canvas()->UpdateExtent();
}

void TTableForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list must have its new size first, because PlaceConnectors reads the list's size and the
    // width of its viewport.
    LayoutList();
    PlaceConnectors();
    FDiagram->Canvas()->UpdateExtent();
}
