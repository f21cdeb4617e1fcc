/*
 * Paints a condition tree as grid rows and edits one condition in place, one part at a time. The
 * editor asks the grid for the TCriterion under the current row, and typed or picked values go
 * back into that node through SetEditText and TakeListValue. Both sides share LastEditedCriterion
 * and ActivePart, which decide whose text is read and which field is written, so they have to be
 * right before text is fetched or stored. Toolbar actions hide the editor, let FLogic change the
 * tree, then adjust the row count, the focus and the picture. Grid row 0 is the heading, so grid
 * row n stands for FLogic row n - 1.
 */
#include "CriteriaGrid.h"

#include "SQLWriter.h"
#include "TCanvas.h"

#include <QKeyEvent>
#include <QStyle>
#include <QPainter>

#include <algorithm>

namespace {

const QString SLogicalOperand = QStringLiteral("Logical Operand");
const QString SCriterion = QStringLiteral("Criterion");

void UseWidgetFont(TCanvas &canvas, const QFont &font)
{
    canvas.Font().SetName(font.family());
    // A QFont set in pixels reports a point size of -1, so its size is passed on as a negative
    // height instead.
    if (font.pointSize() > 0)
        canvas.Font().SetSize(font.pointSize());
    else
        canvas.Font().SetHeight(-font.pixelSize());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TInplaceEditPartition

TInplaceEditPartition::TInplaceEditPartition(TDrawGridEx *grid) : TInplaceEditList(grid) {}

// An empty rectangle stands for "no button"; EditRect and the double-click handler rely on that
// rather than testing the style again.
QRect TInplaceEditPartition::ButtonRect() const
{
    if (EditStyle() == esSimple || !FButtonVisible)
        return {};
    const QRect part = ActivePartRect();
    if (RightToLeft())
        return {part.left(), 0, ButtonWidth, height()};
    return {part.left() + part.width() - ButtonWidth, 0, ButtonWidth, height()};
}

// The text area is the active part less a 2 pixel inset and the button. For a part covering x 0 to
// 159 and a button 16 wide, the text runs from 2 to 143 and the button from 144 to 159, so the two
// meet without overlapping.
QRect TInplaceEditPartition::EditRect() const
{
    const QRect part = ActivePartRect();
    // Built from two corner points, so right and bottom are inclusive here, unlike the
    // left-and-width form used in ButtonRect.
    QRect r(QPoint(part.left() + 2, 2), QPoint(part.right(), height() - 1));
    if (!ButtonRect().isEmpty()) {
        if (RightToLeft())
            r.setLeft(part.left() + ButtonWidth + 2);
        else
            r.setRight(part.right() - ButtonWidth);
    }
    return r;
}

void TInplaceEditPartition::BoundsChanged()
{
    // The edit's own text area is the edit rectangle: the other parts and the button stay free.
    const QRect edit = EditRect();
    // The line edit still spans the whole cell; only its margins confine the text. In a 400 wide
    // editor with an operator part at 160 to 239 and no button, both side margins come to 160. The
    // clamp to 0 covers a cell too narrow for its parts.
    setTextMargins(std::max(0, edit.left() - 2), 0, std::max(0, width() - edit.right() - 1), 0);
    // Keeps the caret in view after the text area moved.
    setCursorPosition(cursorPosition());
}

void TInplaceEditPartition::LoadPartList()
{
    // The loaded flag and the old items go first, so that the list is fetched anew for the part
    // that is now active and doesn't keep entries of the previous one.
    FPickListLoaded = false;
    if (FActiveList)
        FActiveList->clear();
    DoGetPickListItems();
    // Has to come after the fetch, since an empty list hides the button. EditRect depends on this
    // flag, so callers run BoundsChanged afterwards.
    FButtonVisible = EditStyle() == esPickList && FActiveList && FActiveList->count() > 0;
}

// Adjusts a list that is already open: x and width change, while y and height stay as the base
// class set them. Does nothing when the list is closed.
void TInplaceEditPartition::PlaceList()
{
    TPopupListbox *list = ActiveList();
    if (!ListVisible() || !list)
        return;
    const QRect edit = EditRect();
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    // Room beside the text for the item margins, the frame and, when there are more items than
    // DropDownRows, the scroll bar. Without it the widest entry would be cut off.
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 4 +
                       2 * list->frameWidth() +
                       (list->count() > DropDownRows ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    const int x = mapToGlobal(QPoint(edit.left() - 2, 0)).x();
    list->setGeometry(x, list->geometry().y(), std::max(edit.width() + 2, widest + margin), list->height());
}

bool TInplaceEditPartition::DoDropDownKeys(QKeyEvent *event)
{
    // Remembered before the base class acts, so that a list is placed only when this key may have
    // opened it, not on each key pressed while it is open.
    const bool wasVisible = ListVisible();
    const bool used = TInplaceEditList::DoDropDownKeys(event);
    if (!wasVisible)
        PlaceList();
    return used;
}

void TInplaceEditPartition::mousePressEvent(QMouseEvent *event)
{
    const bool wasVisible = ListVisible();
    TInplaceEditList::mousePressEvent(event);
    if (!wasVisible)
        PlaceList();
}

void TInplaceEditPartition::mouseMoveEvent(QMouseEvent *event)
{
    TInplaceEditList::mouseMoveEvent(event);
    // Over the inactive parts the pointer is an arrow, as no text can be selected there. While the
    // button is being tracked the cursor is left alone.
    if (!Tracking() && !EditRect().contains(event->position().toPoint()))
        setCursor(Qt::ArrowCursor);
}

void TInplaceEditPartition::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A double click on an inactive part is swallowed; passed on, it would act on the text of the
    // active part, which lies elsewhere.
    if (!EditRect().contains(pos) && !ButtonRect().contains(pos)) {
        event->accept();
        return;
    }
    TInplaceEditList::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TInplaceEditCriterion

TInplaceEditCriterion::TInplaceEditCriterion(TCriteriaGrid *grid)
    : TInplaceEditPartition(grid), FPartCanvas(new TCanvas)
{
}

TInplaceEditCriterion::~TInplaceEditCriterion() { delete FPartCanvas; }

// The cast holds because the constructor accepts only a TCriteriaGrid.
TCriteriaGrid *TInplaceEditCriterion::CriteriaGrid() const { return static_cast<TCriteriaGrid *>(Grid()); }

// The operator gets about a fifth of the width and the sides share the rest equally. Rounding
// leftovers go to the operator, so the three add up to the full width: 401 gives 160, 81 and 160.
void TInplaceEditCriterion::UpdateWidths()
{
    const int w = width();
    SideWidth = (w - w / 5) / 2;
    OperatorWidth = w - 2 * SideWidth;
}

// Works from the stored widths, so UpdateWidths must have run since the last resize. The clamp
// keeps the right part from getting a negative width if it has not.
QRect TInplaceEditCriterion::PartRect(int part) const
{
    switch (part) {
    case 0:
        return {0, 0, SideWidth, height()};
    case 1:
        return {SideWidth, 0, OperatorWidth, height()};
    default:
        return {SideWidth + OperatorWidth, 0, std::max(0, width() - SideWidth - OperatorWidth), height()};
    }
}

// Uses the same borders as PartRect. Positions left of the editor count as part 0 and those beyond
// its right edge as part 2.
int TInplaceEditCriterion::PartAt(int x) const
{
    if (x < SideWidth)
        return 0;
    if (x < SideWidth + OperatorWidth)
        return 1;
    return 2;
}

void TInplaceEditCriterion::BoundsChanged()
{
    // The widths come first because the base class derives the text margins from the active part's
    // rectangle.
    UpdateWidths();
    TInplaceEditPartition::BoundsChanged();
}

void TInplaceEditCriterion::UpdateContents()
{
    TCriteriaGrid *grid = CriteriaGrid();
    // FBlocked is set on each call and makes setVisible refuse to show the editor, which is how
    // cells that can't be edited stay without one.
    FBlocked = !grid->CanEditShow(grid->Col(), grid->Row());
    if (FBlocked)
        return;
    // The edit begins here: this may make the root or the empty condition that is edited.
    TCriterion *node = grid->EditCriterion(true);
    FBlocked = !node;
    if (FBlocked)
        return;
    // Another condition starts at its left part, while the same one keeps the part being edited.
    // Both values are settled before the contents are updated, because GetEditText reads them.
    if (node != grid->LastEditedCriterion) {
        ActivePart = 0;
        grid->LastEditedCriterion = node;
    }
    UpdateWidths();
    TInplaceEditPartition::UpdateContents();
    LoadPartList();
    BoundsChanged();
    update();
}

void TInplaceEditCriterion::setVisible(bool visible)
{
    // Only showing is refused; hiding goes through even when the cell is blocked.
    if (visible && FBlocked)
        return;
    TInplaceEditPartition::setVisible(visible);
}

void TInplaceEditCriterion::SetActivePart(int part)
{
    // Stepping past either end stays on the end part and returns below without touching the text.
    part = std::clamp(part, 0, 2);
    if (part == ActivePart)
        return;
    // The open list belongs to the part being left, so it is closed before ActivePart changes.
    CloseUp(false);
    TCriteriaGrid *grid = CriteriaGrid();
    // What was typed into the part that is left goes to the model, as it would on leaving the cell.
    if (text() != CommittedText()) {
        const QString typed = text();
        SetCommittedText(typed);
        // Must run before ActivePart changes, because SetEditText picks the field to write by it.
        // It also sets LastEditedCriterion, from which the new part's text is read below.
        grid->SetEditText(grid->Col(), grid->Row(), typed);
    }
    ActivePart = part;
    const QString partText = grid->PartText(grid->LastEditedCriterion, part);
    setText(partText);
    SetCommittedText(partText);
    setModified(false);
    // The list decides whether there is a button, and the button decides the text area, hence this
    // order.
    LoadPartList();
    BoundsChanged();
    selectAll();
    update();
}

void TInplaceEditCriterion::PressOutside(const QPoint &pos) { SetActivePart(PartAt(pos.x())); }

void TInplaceEditCriterion::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that arrows carrying it count too. The exact comparison
    // below leaves combinations such as Ctrl+Shift+Left to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        SetActivePart(ActivePart + (event->key() == Qt::Key_Left ? -1 : 1));
        event->accept();
        return;
    }
    TInplaceEditPartition::keyPressEvent(event);
}

void TInplaceEditCriterion::PaintParts(TCanvas &canvas)
{
    const TCriteriaGrid *grid = CriteriaGrid();
    // A clear brush lets the text be drawn without a background of its own; the solid style is
    // restored before the separators.
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor(clWindowText);
    for (int part = 0; part < 3; ++part) {
        if (part == ActivePart)
            continue;
        const QRect r = PartRect(part);
        canvas.TextRect(r, r.left() + 2, 2, grid->PartText(grid->LastEditedCriterion, part));
    }
    canvas.Brush().SetStyle(bsSolid);
    canvas.Pen().SetColor(clBtnFace);
    // The separators occupy the last pixel column of parts 0 and 1, at x 159 and 239 for an editor
    // 400 wide.
    for (const int x : {SideWidth - 1, SideWidth + OperatorWidth - 1}) {
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, height());
    }
}

void TInplaceEditCriterion::paintEvent(QPaintEvent *event)
{
    // Calls QLineEdit directly, passing over the classes between, then draws the inactive parts
    // and the button on top of the plain edit field.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    FPartCanvas->SetPainter(&painter);
    FPartCanvas->SetPalette(palette());
    UseWidgetFont(*FPartCanvas, font());
    PaintParts(*FPartCanvas);
    if (EditStyle() != esSimple)
        PaintButton(*FPartCanvas);
    // The canvas outlives the local painter, so it must not keep a pointer to it.
    FPartCanvas->SetPainter(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TCriteriaGrid

const QStringList &TCriteriaGrid::Operators()
{
    // Only a choice for the pick list, in this order: SetEditText stores a typed operator without
    // checking it against these.
    static const QStringList operators{"=",       "<>",          "<",    ">",           "<=",     ">=",       "BETWEEN",
                                       "IN",      "IS NULL",     "IS NOT NULL", "LIKE", "NOT BETWEEN", "NOT IN", "NOT LIKE"};
    return operators;
}

TCriteriaGrid::TCriteriaGrid(QWidget *parent) : TDrawGridEx(parent)
{
    SetColCount(2);
    SetFixedCols(0);
    // One heading row and one data row, the minimum that UpdateRowCount also keeps.
    SetRowCount(2);
    SetFixedRows(1);
    SetColWidth(0, 150);
    SetColWidth(1, 400);
    SetDefaultRowHeight(18);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing | goThumbTracking);
    // Without a fixed column the first scrollable column is column 0: bring the view back to it.
    scrollContentsBy(0, 0);
    OnGetPickListitems = [this](int, int, TStrings *items) { FillPickList(items); };
    OnGetListValue = [this](int, int, TStrings *, int itemIndex, QString &value) { TakeListValue(itemIndex, value); };
}

TCriteriaGrid::~TCriteriaGrid() = default;

TInplaceEditList *TCriteriaGrid::CreateEditor()
{
    auto *editor = new TInplaceEditCriterion(this);
    editor->DropDownRows = 10;
    return editor;
}

// Depends on CreateEditor making this type. The result can be null while no editor exists, and
// GetEditText and SetEditText then work on the left part.
TInplaceEditCriterion *TCriteriaGrid::CriterionEditor() const { return static_cast<TInplaceEditCriterion *>(Editor()); }

void TCriteriaGrid::SetRoot(TCriterion *root)
{
    // The edit is cancelled and its node forgotten before the tree is replaced, so nothing is
    // written to or read from a condition of the old tree.
    CancelEditor();
    LastEditedCriterion = nullptr;
    FLogic.SetRoot(root);
    UpdateRowCount();
    viewport()->update();
}

// An empty tree still gets one data row, where the first condition can be entered; three
// conditions give four grid rows.
void TCriteriaGrid::UpdateRowCount() { SetRowCount(std::max(2, FLogic.Count() + 1)); }

TCriterion *TCriteriaGrid::EditCriterion(bool create) { return FLogic.CellCriterion(Row() - 1, 1, create); }

bool TCriteriaGrid::CanEditShow(int col, int row) const
{
    if (col != 1 || row < 1)
        return false;
    // With no conditions yet, only the first data row accepts an edit, and UpdateContents then
    // asks for a condition to be created.
    if (FLogic.Rows.isEmpty())
        return row == 1;
    const int index = row - 1;
    if (index >= FLogic.Count())
        return false;
    // A collapsed group stands for several conditions, so there is no single one to edit until it
    // is expanded.
    if (FLogic.HasBox(index) && !FLogic.Rows[index].Expanded)
        return false;
    return !FLogic.RowText(index).isEmpty();
}

QString TCriteriaGrid::PartText(const TCriterion *node, int part) const
{
    if (!node)
        return QString();
    switch (part) {
    case 0:
        return ExpressionText(node->Left, Select());
    case 1:
        return node->Operator;
    default:
        return ExpressionText(node->Right, Select());
    }
}

TEditStyle TCriteriaGrid::GetEditStyle(int col, int) { return col == 1 ? esPickList : esSimple; }

QString TCriteriaGrid::GetEditText(int col, int row)
{
    if (col != 1)
        return QString();
    // The condition being edited wins over the row passed in; the lookup by row is only the
    // fallback and passes false, so reading text creates nothing.
    const TCriterion *node = LastEditedCriterion ? LastEditedCriterion : FLogic.CellCriterion(row - 1, 1, false);
    const TInplaceEditCriterion *editor = CriterionEditor();
    return PartText(node, editor ? editor->ActivePart : 0);
}

void TCriteriaGrid::SetEditText(int col, int row, const QString &value)
{
    if (col != 1)
        return;
    TCriterion *node = FLogic.CellCriterion(row - 1, 1, true);
    if (!node)
        return;
    const TInplaceEditCriterion *editor = CriterionEditor();
    const int part = editor ? editor->ActivePart : 0;
    if (part == 1) {
        node->Operator = value.trimmed();
    } else {
        // A side is rewritten only if its text differs. Leaving a part unchanged, or storing the
        // text TakeListValue returned, therefore keeps the link to the picked column.
        TExpression &side = part == 0 ? node->Left : node->Right;
        // Typed text replaces a picked column: the statement then says what was typed.
        if (value != ExpressionText(side, Select())) {
            side.Text = value.trimmed();
            side.Column = nullptr;
            side.FromItem = nullptr;
            side.Aggregate.clear();
        }
    }
    LastEditedCriterion = node;
    UpdateRowCount();
    viewport()->update();
    TDrawGridEx::SetEditText(col, row, value);
}

void TCriteriaGrid::FillPickList(TStrings *items)
{
    const TInplaceEditCriterion *editor = CriterionEditor();
    if (editor && editor->ActivePart == 1) {
        for (const QString &op : Operators())
            items->Add(op);
        return;
    }
    // Emptied before the check for a statement, so without one the list has no items and the
    // button disappears.
    AvailableColumns.clear();
    if (!Select())
        return;
    Select()->GetAvailableColumns(AvailableColumns, false, true);
    for (int i = 0; i < AvailableColumns.size(); ++i) {
        // Items are added in the order of AvailableColumns, so an item's index is also the index
        // TakeListValue uses to find its column.
        const TAvailableColumn &column = AvailableColumns[i];
        items->AddObject(column.FromItem->Name() + QLatin1Char('.') + column.Column->Name,
                         reinterpret_cast<void *>(quintptr(i)));
    }
}

// Turns a picked item into a column reference on the active side. Operators need no lookup, so for
// them value stays as it is.
void TCriteriaGrid::TakeListValue(int itemIndex, QString &value)
{
    TInplaceEditCriterion *editor = CriterionEditor();
    if (!editor || editor->ActivePart == 1 || itemIndex < 0 || itemIndex >= AvailableColumns.size())
        return;
    TCriterion *node = EditCriterion(true);
    if (!node)
        return;
    const TAvailableColumn &column = AvailableColumns[itemIndex];
    TExpression &side = editor->ActivePart == 0 ? node->Left : node->Right;
    side.Column = column.Column;
    side.FromItem = column.FromItem;
    side.Text = column.Column->Name;
    side.Aggregate.clear();
    // Picking a column in a condition without an operator makes it a comparison with "="; an
    // operator already chosen is kept.
    if (node->Operator.isEmpty())
        node->Operator = QStringLiteral("=");
    // The edit gets the text that the new expression yields, not the list's caption, so
    // SetEditText finds it unchanged and keeps the column.
    value = ExpressionText(side, Select());
    LastEditedCriterion = node;
    editor->update();
    viewport()->update();
}

void TCriteriaGrid::AddAndCriterion() { Add(TCriterion::KindAnd); }

void TCriteriaGrid::AddOrCriterion() { Add(TCriterion::KindOr); }

// The editor is hidden before the tree changes under it; the index FLogic returns tells
// AfterChange which row to focus.
void TCriteriaGrid::Add(quint8 kind)
{
    HideEditor();
    AfterChange(FLogic.AddCriterion(Row() - 1, Col(), kind));
}

void TCriteriaGrid::InvertCriterion()
{
    HideEditor();
    AfterChange(FLogic.InvertCriterion(Row() - 1, Col()));
}

void TCriteriaGrid::DeleteCriterion()
{
    HideEditor();
    // The node may be the one about to be deleted, so the pointer is dropped first.
    LastEditedCriterion = nullptr;
    AfterChange(FLogic.DeleteCriterion(Row() - 1, Col()));
}

void TCriteriaGrid::AfterChange(int index)
{
    UpdateRowCount();
    // The row count is updated first so that the target row exists. A negative index lands on the
    // first data row, and index 2 on grid row 3.
    FocusCell(Col(), std::max(0, index) + 1);
    viewport()->update();
}

void TCriteriaGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    canvas.SetPalette(palette());
    UseWidgetFont(canvas, font());
    PaintCells(canvas);
}

void TCriteriaGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas)
{
    canvas.Brush().SetStyle(bsClear);
    // Heading cells keep the normal text colour even when the state marks them as selected.
    const bool selected = (state & gdSelected) && !(state & gdFixed);
    canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
    if (row == 0)
        canvas.TextOut(rect.left() + 2, rect.top() + 2, col == 0 ? SLogicalOperand : SCriterion);
    else if (col == 0)
        DrawLogical(row - 1, rect, canvas);
    else
        canvas.TextOut(rect.left() + 2, rect.top() + 2, FLogic.RowText(row - 1));
    canvas.Brush().SetStyle(bsSolid);
    TDrawGridEx::DrawCell(col, row, rect, state, canvas);
}

// Draws the tree lines, the box and the connective texts of one row. Each level shifts by 20
// pixels: at level 1 with x0 = 0 the indent is 20, the connector 30 and the text starts at 53.
void TCriteriaGrid::DrawLogical(int index, const QRect &rect, TCanvas &canvas)
{
    const int x0 = rect.left();
    const int top = rect.top();
    const int bottom = rect.top() + rect.height();
    const int y = rect.top() + rect.height() / 2;
    canvas.Pen().SetColor(clGray);
    // An empty tree gets a short stub in its only data row, as a place for the first condition.
    if (FLogic.Rows.isEmpty()) {
        if (index == 0) {
            canvas.MoveTo(x0 + 10, y);
            canvas.LineTo(x0 + 30, y);
        }
        return;
    }
    if (index >= FLogic.Count())
        return;
    const TRowData &row = FLogic.Rows[index];
    const int level = row.Level;
    const int indent = x0 + 20 * level;
    const int connector = indent + 10;

    // The trunks of every open group on the way up.
    for (int r = index, k = 0; k < level; ++k, r = FLogic.Rows[r].Parent) {
        // A line through the full height means that more siblings follow below. The walk starts at
        // the row itself and takes as many steps as its level, so a row at level 0 draws none.
        if (!FLogic.Rows[r].IsLast) {
            const int x = x0 + 20 * FLogic.Rows[r].Level + 10;
            canvas.MoveTo(x, top);
            canvas.LineTo(x, bottom);
        }
    }
    // Joins the row to the one above; the first row has nothing to join.
    if (index > 0) {
        canvas.MoveTo(connector, top);
        canvas.LineTo(connector, y);
    }
    canvas.MoveTo(connector, y);
    canvas.LineTo(indent + 30, y);

    if (FLogic.HasBox(index)) {
        if (row.Expanded) {
            // This line starts at indent + 30, which is the connector position of a row one level
            // deeper, so it meets the line that the first child draws from its top.
            canvas.MoveTo(indent + 30, y);
            canvas.LineTo(indent + 30, bottom);
        }
        // An 11 by 11 pixel box centred on the connector. It is filled first to cover the tree
        // lines running through it.
        const QRect box(QPoint(indent + 5, y - 5), QPoint(indent + 15, y + 5));
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(clWindow);
        canvas.FillRect(box);
        canvas.Brush().SetStyle(bsClear);
        canvas.MoveTo(box.left(), box.top());
        canvas.LineTo(box.right(), box.top());
        canvas.LineTo(box.right(), box.bottom());
        canvas.LineTo(box.left(), box.bottom());
        canvas.LineTo(box.left(), box.top());
        canvas.Pen().SetColor(clBlack);
        canvas.MoveTo(indent + 7, y);
        canvas.LineTo(indent + 14, y);
        // The second stroke turns the minus into a plus while the group is collapsed.
        if (!row.Expanded) {
            canvas.MoveTo(connector, y - 3);
            canvas.LineTo(connector, y + 4);
        }
    }

    const QString left = FLogic.LeftText(index);
    if (!left.isEmpty())
        canvas.TextOut(indent + 33, top + 2, left);
    const QString right = FLogic.RightText(index);
    if (!right.isEmpty())
        canvas.TextOut(x0 + rect.width() - 3 - canvas.TextWidth(right), top + 2, right);
}

void TCriteriaGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint cell = MouseCoord(pos);
    const int index = cell.y() - 1;
    if (event->button() == Qt::LeftButton && cell.x() == 0 && index >= 0 && index < FLogic.Count()) {
        const QRect rect = CellRect(0, cell.y());
        // The same arithmetic as in DrawLogical; if the indent or box changes there, it has to
        // change here, or clicks will miss the box.
        const int connector = rect.left() + 20 * FLogic.Rows[index].Level + 10;
        const int y = rect.top() + rect.height() / 2;
        if (pos.x() > connector - 5 && pos.x() < connector + 6 && pos.y() > y - 5 && pos.y() < y + 6) {
            // Toggling changes which condition a row stands for, so the editor goes first.
            HideEditor();
            FLogic.Toggle(index);
            UpdateRowCount();
            viewport()->update();
        }
    }
    TDrawGridEx::mousePressEvent(event);
    // The press may have moved the current cell to one that can't be edited, such as a group just
    // collapsed, so this is checked after the base class has handled it.
    if (EditorMode() && !CanEditShow(Col(), Row()))
        HideEditor();
}
