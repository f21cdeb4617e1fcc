/*
 * Shows the query's select list in a grid and writes edits straight back to it. Cell texts are
 * read from the model on demand, while typed or picked values pass through SetEditText to one
 * setter per column, which may refuse them. A column picked from the list is stored earlier, in
 * TakeListValue. Sorting lives in a separate OrderBy list to which each sorted entry points, so
 * changes to an entry have to keep the two in step. The grid's row count must follow the list,
 * since the last row is the one for new entries.
 */
#include "SelectionGrid.h"

#include <QKeyEvent>

namespace {

const QString SNone = QStringLiteral("None");
const QString SNotSorted = QStringLiteral("Not Sorted");
const QString SSubquery = QStringLiteral("< Subquery >");
const QString SAliasExists = QStringLiteral("Alias %1 already exists.");
const QString SInvalidSummary = QStringLiteral("Invalid summary function.");
const QString SInvalidSortOrder = QStringLiteral("Invalid sort order.");
const QString SAsc = QStringLiteral("ASC");
const QString SDesc = QStringLiteral("DESC");

const QStringList &SummaryFunctions()
{
    static const QStringList functions{QStringLiteral("AVG"), QStringLiteral("COUNT"), QStringLiteral("MAX"),
                                       QStringLiteral("MIN"), QStringLiteral("SUM")};
    return functions;
}

} // namespace

void TSelectionGrid::MakeShape(TDrawGridEx *grid)
{
    grid->SetColCount(6);
    static const int widths[] = {125, 65, 85, 70, 75, 60};
    for (int col = 0; col < 6; ++col)
        grid->SetColWidth(col, widths[col]);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(16);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowMoving | goEditing);
}

TSelectionGrid::TSelectionGrid(TDrawGridEx *grid) : TModelGrid(grid)
{
    grid->OnGetPickListitems = [this](int col, int row, TStrings *items) { FillPickList(col, row, items); };
    grid->OnGetListValue = [this](int col, int row, TStrings *items, int index, QString &value) {
        TakeListValue(col, row, items, index, value);
    };
    grid->OnDragOver = [this](TDrawGridEx *source, const QPoint &pos, bool &accept) { DragOverRow(source, pos, accept); };
    grid->OnDragDrop = [this](TDrawGridEx *, const QPoint &pos) { DropRow(pos); };
    UpdateRows();
}

void TSelectionGrid::ModelChanged()
{
    TModelGrid::ModelChanged();
    UpdateRows();
}

void TSelectionGrid::UpdateRows()
{
    FGrid->HideEditor();
    // Two rows beyond the entries: the header and the empty last row. Three entries give five
    // rows, with entries in rows 1 to 3 and the empty one in row 4. Without a model two rows
    // remain.
    FGrid->SetRowCount((Select() ? Select()->SelectList.Count() : 0) + 2);
    RefreshEditing();
    Repaint();
}

TSelectListItem *TSelectionGrid::SelectItemOfRow(int row) const
{
    // Row 1 is entry 0. Both limits are checked because the list and the row count change one
    // after the other, and in between they can disagree.
    if (!Select() || row < 1 || row > FGrid->RowCount() - 2 || row > Select()->SelectList.Count())
        return nullptr;
    return Select()->SelectList[row - 1];
}

QStringList TSelectionGrid::HeaderTexts() const
{
    return {QStringLiteral("Column"),    QStringLiteral("Alias"),     QStringLiteral("Table"),
            QStringLiteral("Summary"),   QStringLiteral("Sort Type"), QStringLiteral("Sort Order")};
}

QString TSelectionGrid::CellText(int col, int row) const
{
    const TSelectListItem *item = SelectItemOfRow(row);
    if (!item)
        return {};
    const TExpression &expression = item->Expression;
    switch (col) {
    case 0:
        return expression.Text;
    case 1:
        return item->Alias;
    case 2: {
        if (!expression.Column)
            return {};
        const TFromListItem *from = expression.FromItem;
        // The alias used in this query wins over the table's own name, so two uses of one table
        // can be told apart. A derived table without an alias shows the subquery text.
        if (from && !from->Alias.isEmpty())
            return from->Alias;
        const TDataTable *table = from ? from->Table : expression.Column->Table;
        return table->Kind == TDataTable::KindDerived ? SSubquery : table->Name;
    }
    case 3:
        return expression.Aggregate;
    case 4:
        return item->OrderByItem ? (item->OrderByItem->Descending ? SDesc : SAsc) : QString();
    case 5:
        // The place in the sort sequence, counted from 1: the entry at index 1 of OrderBy shows 2.
        return item->OrderByItem ? QString::number(Select()->OrderBy.IndexOf(item->OrderByItem) + 1) : QString();
    default:
        return {};
    }
}

bool TSelectionGrid::CanEditCell(int col, int row) const
{
    if (col == 2)
        return false;
    // The empty last row takes input only in the first column, since the other columns need an
    // entry to write to.
    if (row == FGrid->RowCount() - 1 && col != 0)
        return false;
    if (const TSelectListItem *item = SelectItemOfRow(row)) {
        // A place in the sequence can be edited only once the entry is sorted, which is done
        // through the sort type.
        if (!item->OrderByItem && col == 5)
            return false;
        const bool star = item->Expression.Text == QLatin1String("*");
        if (star && (col == 4 || col == 5))
            return false;
        // A table's star cannot be summarised.
        if (star && item->Expression.Column && col == 3)
            return false;
    }
    return true;
}

TEditStyle TSelectionGrid::EditStyle(int col, int) const
{
    return col == 0 || col == 3 || col == 4 ? esPickList : esSimple;
}

void TSelectionGrid::FillPickList(int col, int row, TStrings *items)
{
    if (!Select())
        return;
    switch (col) {
    case 0:
        // The star is offered only in the first row and only while the list has at most one entry,
        // so it is not suggested beside other columns.
        if (Select()->SelectList.Count() <= 1 && row == 1)
            items->AddObject(QStringLiteral("*"), reinterpret_cast<void *>(StarObject));
        AddColumnItems(items, false);
        break;
    case 3:
        items->Add(SNone);
        for (const QString &function : SummaryFunctions())
            items->Add(function);
        break;
    case 4:
        items->Add(SNotSorted);
        items->Add(SAsc);
        items->Add(SDesc);
        break;
    default:
        break;
    }
}

// Turns a pick into the cell's value. For summary and sort type, index 0 is the "None" or "Not
// Sorted" line and becomes empty text, which SetSummary and SetSortType read as removal. A picked
// column goes into the model here, because its table link would be lost in plain text. When the
// same name then reaches SetColumnText, it compares equal and the link stays.
void TSelectionGrid::TakeListValue(int col, int row, TStrings *items, int index, QString &value)
{
    if (!Select())
        return;
    if (col == 3 || col == 4) {
        if (index == 0)
            value.clear();
        return;
    }
    if (col != 0)
        return;
    if (const TAvailableColumn *column = ColumnOfItem(items, index)) {
        value = column->Column->Name;
        if (row == FGrid->RowCount() - 1) {
            Select()->AddColumn(column->Column, column->FromItem, -1);
            FGrid->SetRowCount(FGrid->RowCount() + 1);
        } else if (TSelectListItem *item = SelectItemOfRow(row)) {
            item->Expression.Column = column->Column;
            item->Expression.FromItem = column->FromItem;
            item->Expression.Text = column->Column->Name;
            // The old sort entry was made for the previous column, so it goes when the column is
            // replaced.
            DropSort(item);
        }
    }
    ColumnsChanged();
    RefreshEditing();
    Repaint();
}

void TSelectionGrid::SetEditText(int col, int row, const QString &value)
{
    if (!Select() || row < 1)
        return;
    TSelectListItem *item = SelectItemOfRow(row);
    bool accepted = true;
    if (col == 0)
        accepted = SetColumnText(row, item, value);
    else if (item && col == 1)
        accepted = SetAlias(item, value);
    else if (item && col == 3)
        accepted = SetSummary(item, value);
    else if (item && col == 4)
        accepted = SetSortType(item, value);
    else if (item && col == 5)
        accepted = SetSortOrder(item, value);
    // A refused value left the model unchanged, so the editor is put back as well.
    if (!accepted)
        RestoreEditor();
    RefreshEditing();
    Repaint();
}

bool TSelectionGrid::SetColumnText(int row, TSelectListItem *item, const QString &value)
{
    const QString text = value.trimmed();
    if (!item) {
        // Only text in the last row makes a new entry. Empty text there is accepted and ignored,
        // so leaving the row blank is no error.
        if (row != FGrid->RowCount() - 1 || text.isEmpty())
            return true;
        auto entry = std::make_unique<TSelectListItem>();
        entry->Expression.Text = text;
        Select()->MakeColumnAlias(entry.get());
        Select()->SelectList.Add(std::move(entry));
        FGrid->SetRowCount(FGrid->RowCount() + 1);
        ColumnsChanged();
        return true;
    }
    // An entry without any text would write a statement the server cannot read.
    if (text.isEmpty())
        return false;
    // Case is ignored: typing "name" over "Name" changes nothing and keeps the column link. Other
    // text becomes a free expression, so the links to column and table are cleared.
    if (text.compare(item->Expression.Text, Qt::CaseInsensitive) != 0) {
        if (item->Expression.Column)
            DropSort(item);
        item->Expression.Column = nullptr;
        item->Expression.FromItem = nullptr;
        item->Expression.Text = text;
        if (item->Alias.isEmpty())
            Select()->MakeColumnAlias(item);
    }
    ColumnsChanged();
    return true;
}

bool TSelectionGrid::SetAlias(TSelectListItem *item, const QString &value)
{
    if (!value.isEmpty()) {
        const TSelectListItem *other = Select()->FindSelectItem(value);
        // Finding the entry itself is no clash, so its own alias can be entered again.
        if (other && other != item) {
            Inform(SAliasExists.arg(value));
            return false;
        }
    }
    item->Alias = value;
    // The sort entry refers to the column by alias, or by expression when there is none, so it has
    // to follow the change.
    if (item->OrderByItem)
        item->OrderByItem->Expression.Text = value.isEmpty() ? item->Expression.Text : value;
    return true;
}

bool TSelectionGrid::SetSummary(TSelectListItem *item, const QString &value)
{
    const QString function = value.toUpper();
    if (!function.isEmpty() && !SummaryFunctions().contains(function)) {
        Inform(SInvalidSummary);
        return false;
    }
    item->Expression.Aggregate = function;
    return true;
}

bool TSelectionGrid::SetSortType(TSelectListItem *item, const QString &value)
{
    if (value.isEmpty()) {
        DropSort(item);
        return true;
    }
    const QString type = value.toUpper();
    if (type != SAsc && type != SDesc)
        return false;
    // A new sort entry is made only when there is none. Switching between ASC and DESC just sets
    // the flag, so the entry keeps its place in the sequence.
    if (!item->OrderByItem) {
        auto entry = std::make_unique<TOrderByItem>();
        entry->SelectItem = item;
        entry->Expression.Column = item->Expression.Column;
        entry->Expression.FromItem = item->Expression.FromItem;
        entry->Expression.Text = item->Alias.isEmpty() ? item->Expression.Text : item->Alias;
        item->SetOrderByItem(Select()->OrderBy.Add(std::move(entry)));
    }
    item->OrderByItem->Descending = type == SDesc;
    return true;
}

bool TSelectionGrid::SetSortOrder(TSelectListItem *item, const QString &value)
{
    bool number = false;
    const int position = value.trimmed().toInt(&number);
    if (!item->OrderByItem || !number || position < 1 || position > Select()->OrderBy.Count()) {
        Inform(SInvalidSortOrder);
        return false;
    }
    // The limit was checked against the count before extraction, so the insert index is at most
    // the size of the shortened list. With A, B, C, giving A position 3 leaves B, C and inserts at
    // index 2: B, C, A.
    auto entry = Select()->OrderBy.Extract(Select()->OrderBy.IndexOf(item->OrderByItem));
    Select()->OrderBy.Insert(position - 1, std::move(entry));
    return true;
}

void TSelectionGrid::DropSort(TSelectListItem *item)
{
    if (!item->OrderByItem)
        return;
    // The pointer is needed to find the sort entry, so it is cleared only after the removal;
    // otherwise the item would go on pointing at an entry no longer in the list.
    Select()->OrderBy.Remove(item->OrderByItem);
    item->SetOrderByItem(nullptr);
}

void TSelectionGrid::ColumnsChanged()
{
    if (OnColumnsChanged)
        OnColumnsChanged();
}

bool TSelectionGrid::DeleteKey(Qt::KeyboardModifiers modifiers)
{
    // While a cell is being edited, plain Delete belongs to the text and only Ctrl+Delete removes
    // the entry.
    if (FGrid->EditorMode() && modifiers != Qt::ControlModifier)
        return false;
    TSelectListItem *item = SelectItemOfRow(FGrid->Row());
    if (!item)
        return false;
    // The editor is cancelled before the entry goes, so unfinished text is not written to a row
    // that now means something else.
    FGrid->CancelEditor();
    Select()->DeleteSelectItem(item);
    ColumnsChanged();
    UpdateRows();
    return true;
}

void TSelectionGrid::DragOverRow(TDrawGridEx *source, const QPoint &pos, bool &accept)
{
    const int row = FGrid->MouseCoord(pos).y();
    // Accepts only rows of this same grid, dropped on a different row, with both rows holding
    // entries; the header and the empty last row are ruled out.
    accept = source == FGrid && row != FGrid->DragRow() && SelectItemOfRow(row) && SelectItemOfRow(FGrid->DragRow());
}

void TSelectionGrid::DropRow(const QPoint &pos)
{
    const int row = FGrid->MouseCoord(pos).y();
    if (!SelectItemOfRow(row) || !SelectItemOfRow(FGrid->DragRow()))
        return;
    // The entry ends up at the row it was dropped on, in either direction. Dragging row 1 of A, B,
    // C to row 3 extracts A and inserts it at index 2, giving B, C, A, and the focus follows it to
    // row 3.
    auto entry = Select()->SelectList.Extract(FGrid->DragRow() - 1);
    Select()->SelectList.Insert(row - 1, std::move(entry));
    FGrid->FocusCell(FGrid->Col(), row);
    RefreshEditing();
    Repaint();
}
