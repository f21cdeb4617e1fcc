/*
 * Shows the model's join conditions as grid rows and writes edits back into the model. Typed text
 * arrives in SetEditText and picked columns in TakeListValue; both get their condition from
 * JoinOfRow, which creates it when needed, and end in JoinsChanged, which resizes the grid and
 * then notifies the window. A double click on a box goes to ToggleOuterJoin, which sets the join
 * keywords and moves the condition between WHERE and an ON condition. FMoved remembers where such
 * a condition stood, until it is moved back, its row is deleted or the model changes.
 */
#include "JoinsGrid.h"

#include "SQLNames.h"
#include "SQLWriter.h"
#include "TCanvas.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The node whose children hold `node`, searched from `root` down; null when it is not there.
TCriterion *ParentOf(TCriterion *root, const TCriterion *node)
{
    // A query without a WHERE has no root, so the search simply finds nothing.
    if (!root)
        return nullptr;
    // Depth first, comparing addresses only: `node` is not dereferenced, so a remembered parent
    // that has since left the tree can still be looked for.
    for (const auto &child : root->Children) {
        if (child.get() == node)
            return root;
        if (TCriterion *found = ParentOf(child.get(), node))
            return found;
    }
    return nullptr;
}

// The root counts as in the tree; ParentOf alone gives null for it, since the root has no parent.
bool InTree(TCriterion *root, const TCriterion *node)
{
    return root && (root == node || ParentOf(root, node));
}

// Looks only at the direct children of the ON root. A condition nested deeper in the ON does not
// count.
bool IsOnChild(const TFromListItem *entry, const TCriterion *condition)
{
    return entry->OnCriterion && entry->OnCriterion->Children.IndexOf(condition) >= 0;
}

} // namespace

const QStringList &TJoinsGrid::Operators()
{
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                       QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
    return operators;
}

// goEditing is only the starting state: TModelGrid switches it on and off for the current cell, so
// that the box columns open no editor.
void TJoinsGrid::MakeShape(TDrawGridEx *grid)
{
    grid->SetColCount(5);
    grid->SetDefaultColWidth(90);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(16);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
}

// The base class installs the general handlers; these three are added here, and the base
// destructor clears them too.
TJoinsGrid::TJoinsGrid(TDrawGridEx *grid) : TModelGrid(grid)
{
    grid->OnGetPickListitems = [this](int col, int, TStrings *items) { FillPickList(col, items); };
    grid->OnGetListValue = [this](int col, int, TStrings *items, int index, QString &value) {
        TakeListValue(col, items, index, value);
    };
    grid->OnDblClick = [this] { ToggleOuterJoin(FGrid->Col(), FGrid->Row()); };
    UpdateRows();
}

// The keys and parents in FMoved point into the old model, so they are dropped before the rows are
// rebuilt. A condition moved earlier then counts as one that was read in its ON.
void TJoinsGrid::ModelChanged()
{
    TModelGrid::ModelChanged();
    FMoved.clear();
    UpdateRows();
}

void TJoinsGrid::UpdateRows()
{
    // Three joins give five rows: header 0, joins 1 to 3 and the empty row 4. Without a model the
    // header and the empty row remain.
    FGrid->SetRowCount((Select() ? Select()->JoinCriteria.size() : 0) + 2);
    FGrid->SetFixedRows(1);
    RefreshEditing();
    Repaint();
}

// Row 1 is JoinCriteria[0]. The header, the empty last row and a missing model all give null,
// which callers use as the test for "no join here".
TCriterion *TJoinsGrid::JoinAt(int row) const
{
    if (!Select() || row < 1 || row > Select()->JoinCriteria.size())
        return nullptr;
    return Select()->JoinCriteria[row - 1];
}

// Needs a model: Select() is used unchecked, so callers test it first.
TCriterion *TJoinsGrid::WhereRoot()
{
    if (!Select()->Where) {
        if (OnNewWhereRoot)
            return OnNewWhereRoot();
        // Without a callback the root made here is a hidden AND, under which new conditions can be
        // added side by side.
        auto root = std::make_unique<TCriterion>();
        root->Kind = TCriterion::KindAnd;
        root->Hidden = true;
        Select()->SetWhere(std::move(root));
    }
    return Select()->Where.get();
}

TCriterion *TJoinsGrid::JoinOfRow(int row)
{
    if (TCriterion *join = JoinAt(row))
        return join;
    if (!Select())
        return nullptr;
    // The WHERE tree owns the new condition; JoinCriteria only holds a pointer to it. It is
    // appended, so with two joins an edit in the empty row 3 becomes index 2, which is row 3
    // again.
    auto condition = std::make_unique<TCriterion>();
    condition->Hidden = true;
    TCriterion *made = WhereRoot()->Children.Add(std::move(condition));
    Select()->JoinCriteria.append(made);
    return made;
}

QStringList TJoinsGrid::HeaderTexts() const
{
    return {QStringLiteral("Field"), QStringLiteral("Unmatched"), QStringLiteral("Operator"), QStringLiteral("Field"),
            QStringLiteral("Unmatched")};
}

// The box columns have no text; DrawCell paints them.
QString TJoinsGrid::CellText(int col, int row) const
{
    const TCriterion *join = JoinAt(row);
    if (!join)
        return {};
    switch (col) {
    case 0:
        return ExpressionText(join->Left, Select());
    case 2:
        return join->Operator;
    case 3:
        return ExpressionText(join->Right, Select());
    default:
        return {};
    }
}

// The row plays no part, so the empty last row can be edited and a new join started there.
bool TJoinsGrid::CanEditCell(int col, int) const { return col != LeftBoxCol && col != RightBoxCol; }

TEditStyle TJoinsGrid::EditStyle(int col, int) const { return CanEditCell(col, 0) ? esPickList : esSimple; }

void TJoinsGrid::FillPickList(int col, TStrings *items)
{
    if (col == 2) {
        for (const QString &op : Operators())
            items->Add(op);
    } else if (col == 0 || col == 3) {
        // This also refills FAvailableColumns, the list in which TakeListValue later looks up the
        // picked item.
        AddColumnItems(items, true);
    }
}

void TJoinsGrid::TakeListValue(int col, TStrings *items, int index, QString &value)
{
    if (col != 0 && col != 3)
        return;
    const TAvailableColumn *column = ColumnOfItem(items, index);
    // The column is resolved first, so a pick that matches no candidate does not leave an empty
    // join behind.
    TCriterion *join = column ? JoinOfRow(FGrid->Row()) : nullptr;
    if (!join)
        return;
    TExpression &side = col == 0 ? join->Left : join->Right;
    side.Column = column->Column;
    side.FromItem = column->FromItem;
    side.Text = column->Column->Name;
    // A new join gets an operator with its first field; one already chosen is kept.
    if (join->Operator.isEmpty())
        join->Operator = QStringLiteral("=");
    // The same text CellText gives for this side, so SetEditText recognises the value as already
    // stored and does not replace the column with plain text.
    value = ExpressionText(side, Select());
    JoinsChanged();
}

void TJoinsGrid::SetEditText(int col, int row, const QString &value)
{
    // Leaving the empty last row without typing must not create a join.
    if (!Select() || row < 1 || (value.isEmpty() && !JoinAt(row)))
        return;
    if (col != 0 && col != 2 && col != 3)
        return;
    // The value a pick gave is already in the model.
    if (JoinAt(row) && value == CellText(col, row))
        return;
    TCriterion *join = JoinOfRow(row);
    if (col == 2) {
        join->Operator = value.trimmed();
    } else {
        // Text typed over a field replaces the field: the writer would otherwise keep the column.
        TExpression &side = col == 0 ? join->Left : join->Right;
        side.Text = value.trimmed();
        side.Column = nullptr;
        side.FromItem = nullptr;
    }
    JoinsChanged();
}

// The marks on the condition decide first. Without them the box is derived from the keywords of
// the later FROM entry, as for a join read from text.
int TJoinsGrid::TickedBox(const TCriterion *condition) const
{
    // The names cross over: RightOuterMark belongs to the left box, because a right outer join
    // keeps the right side and lets the left one go unmatched.
    if (condition->RightOuterMark)
        return LeftBoxCol;
    if (condition->LeftOuterMark)
        return RightBoxCol;
    if (!Select() || !condition->Left.FromItem || !condition->Right.FromItem)
        return 0;
    const int a = Select()->FromList.IndexOf(condition->Left.FromItem);
    const int b = Select()->FromList.IndexOf(condition->Right.FromItem);
    if (a < 0 || b < 0 || a == b)
        return 0;
    // The later entry carries the join keywords. They say something about this condition only if
    // it stands in that entry's ON.
    const TFromListItem *later = a < b ? condition->Right.FromItem : condition->Left.FromItem;
    if (!IsOnChild(later, condition))
        return 0;
    // The same rule as setting a box, read backwards.
    const int leftBoxKeyword = a < b ? kwRIGHT : kwLEFT;
    // With FROM A, B and A.x = B.y, a is 0 and b is 1, so the left box stands for RIGHT; LEFT on B
    // therefore ticks the right box, beside B. Written as B.y = A.x, LEFT ticks the left box,
    // again beside B. An inner join ticks neither.
    for (int code : later->JoinKeywords) {
        if (code == kwLEFT || code == kwRIGHT)
            return code == leftBoxKeyword ? LeftBoxCol : RightBoxCol;
    }
    return 0;
}

void TJoinsGrid::ToggleOuterJoin(int col, int row)
{
    if (col != LeftBoxCol && col != RightBoxCol)
        return;
    TCriterion *join = JoinAt(row);
    // A side typed as free text has no FROM entry, so there is no table to mark.
    if (!join || !join->Left.FromItem || !join->Right.FromItem)
        return;
    const int a = Select()->FromList.IndexOf(join->Left.FromItem);
    const int b = Select()->FromList.IndexOf(join->Right.FromItem);
    if (a < 0 || b < 0 || a == b)
        return;
    TFromListItem *later = a < b ? join->Right.FromItem : join->Left.FromItem;
    // Clicking the ticked box clears it; clicking the other one switches sides, so at most one is
    // ticked.
    const int ticked = TickedBox(join) == col ? 0 : col;
    join->RightOuterMark = ticked == LeftBoxCol;
    join->LeftOuterMark = ticked == RightBoxCol;
    if (ticked) {
        int keyword = 0;
        if (ticked == LeftBoxCol)
            keyword = a < b ? kwRIGHT : kwLEFT;
        else
            keyword = a < b ? kwLEFT : kwRIGHT;
        later->JoinKeywords = {keyword, kwOUTER, kwJOIN};
        MoveIntoOn(join, later);
    } else {
        // Must come before the keywords are chosen, since it may remove the ON condition they
        // depend on.
        MoveBackToWhere(join, later);
        // A comma cannot carry an ON condition.
        later->JoinKeywords = later->OnCriterion ? TIntegerArray{kwINNER, kwJOIN} : TIntegerArray{};
    }
    JoinsChanged();
}

void TJoinsGrid::MoveIntoOn(TCriterion *condition, TFromListItem *entry)
{
    // When the tick only changes sides the condition is already here, and the origin noted at the
    // first move must stay.
    if (IsOnChild(entry, condition))
        return;
    TCriterion *parent = ParentOf(Select()->Where.get(), condition);
    if (!parent)
        return;
    // The index is taken before the extraction, while the condition still has a place among its
    // siblings.
    const int index = parent->Children.IndexOf(condition);
    auto taken = parent->Children.Extract(index);
    FMoved.insert(condition, {parent, index});
    // Even a single condition is wrapped in a root, because IsOnChild and MoveBackToWhere look for
    // it among the root's children.
    if (!entry->OnCriterion) {
        auto root = std::make_unique<TCriterion>();
        root->Children.Add(std::move(taken));
        entry->SetOnCriterion(std::move(root));
        return;
    }
    TCriterion *on = entry->OnCriterion.get();
    // An AND takes one more operand as it is. A simple root with one child combines nothing yet,
    // so it can become an AND.
    if (on->Kind == TCriterion::KindAnd || (on->Kind == TCriterion::KindSimple && on->Children.Count() <= 1)) {
        on->Kind = TCriterion::KindAnd;
        on->Children.Add(std::move(taken));
        return;
    }
    // An OR (or XOR) condition keeps its own meaning as one operand of the AND.
    auto root = std::make_unique<TCriterion>();
    root->Kind = TCriterion::KindAnd;
    // With p OR q in the ON, the result is (p OR q) AND the condition. The old root is moved out
    // before SetOnCriterion replaces it.
    root->Children.Add(std::move(entry->OnCriterion));
    root->Children.Add(std::move(taken));
    entry->SetOnCriterion(std::move(root));
}

void TJoinsGrid::MoveBackToWhere(TCriterion *condition, TFromListItem *entry)
{
    // Only a condition that a box moved has an origin. One read in an ON stays there and merely
    // loses its outer join.
    const auto origin = FMoved.find(condition);
    if (origin == FMoved.end())
        return;
    // Copied first, because erasing invalidates the iterator.
    const TOrigin from = origin.value();
    FMoved.erase(origin);
    if (!IsOnChild(entry, condition))
        return;
    TCriterion *on = entry->OnCriterion.get();
    auto taken = on->Children.Extract(on->Children.IndexOf(condition));
    // An emptied ON is removed, so that the caller can go back to a plain comma.
    if (on->Children.Count() == 0)
        entry->SetOnCriterion(nullptr);
    // The place it came from, while that group is still in the WHERE tree; else the root.
    TCriterion *parent = InTree(Select()->Where.get(), from.Parent) ? from.Parent : WhereRoot();
    // Taken from place 1 of p, c, q, the condition goes back between p and q. Under a substitute
    // root the old index means nothing, so it goes last.
    const int index = parent == from.Parent ? from.Index : parent->Children.Count();
    parent->Children.Insert(index, std::move(taken));
}

void TJoinsGrid::JoinsChanged()
{
    UpdateRows();
    if (OnJoinsChanged)
        OnJoinsChanged();
}

// Ctrl+Delete removes the join of the current row. Other modifiers, the header and the empty last
// row return false, which leaves the key to the grid.
bool TJoinsGrid::DeleteKey(Qt::KeyboardModifiers modifiers)
{
    if (modifiers != Qt::ControlModifier)
        return false;
    const int row = FGrid->Row();
    TCriterion *join = JoinAt(row);
    if (!join)
        return false;
    // Done while the row still shows this join; after the removal the same row number stands for
    // the next one.
    FGrid->CancelEditor();
    const bool lastJoin = row == Select()->JoinCriteria.size();
    Select()->JoinCriteria.removeAll(join);
    // Forgotten before OnRemoveJoin takes the condition out of the model; from then on `join` must
    // not be used.
    FMoved.remove(join);
    if (OnRemoveJoin)
        OnRemoveJoin(join);
    UpdateRows();
    // Deleting join 3 of 3 turns row 3 into the empty row, so the focus goes up to row 2. In row 1
    // there is no join above to go to.
    if (lastJoin && row > 1)
        FGrid->FocusCell(FGrid->Col(), row - 1);
    JoinsChanged();
    return true;
}

void TJoinsGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas)
{
    // The header and the empty last row get no join here and so show no box.
    const TCriterion *join = row > 0 ? JoinAt(row) : nullptr;
    if (join && (col == LeftBoxCol || col == RightBoxCol)) {
        DrawCheckBox(rect, TickedBox(join) == col, canvas);
        return;
    }
    TModelGrid::DrawCell(col, row, rect, state, canvas);
}

void TJoinsGrid::DrawCheckBox(const QRect &rect, bool checked, TCanvas &canvas)
{
    // In a cell 90 wide and 16 high the box is 15 square and starts 37 from the left edge.
    const int side = rect.height() - 1;
    const QRect box(rect.left() + (rect.width() - side) / 2, rect.top(), side, side);
    if (QPainter *painter = canvas.Painter()) {
        QStyleOptionButton option;
        option.initFrom(FGrid);
        option.rect = box;
        option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        FGrid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, FGrid);
    }
    // A frame in the grid's colour over the box's edge makes it look flat.
    TPen pen;
    // The caller's pen and brush are copied and put back at the end, as the canvas is not this
    // method's own.
    pen.Assign(canvas.Pen());
    TBrush brush;
    brush.Assign(canvas.Brush());
    canvas.Pen().SetColor(clWindow);
    canvas.Pen().SetWidth(2);
    canvas.Brush().SetStyle(bsClear);
    const int left = box.left() + 1, top = box.top() + 1;
    const int right = box.left() + box.width(), bottom = box.top() + box.height();
    canvas.Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
    canvas.Pen().Assign(pen);
    canvas.Brush().Assign(brush);
}
