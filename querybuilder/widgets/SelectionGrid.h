#pragma once
// The Selection page's grid (dgSelection): one select-list entry a row with its column or
// expression, alias, table, summary function, sort type and sort order; the empty last row takes
// a new entry. Edits go straight into the query model; rows are reordered by dragging them.

#include "ModelGrid.h"

#include <functional>

class TSelectionGrid : public TModelGrid {
    Q_OBJECT
public:
    // The pick-list object of the "*" entry.
    static constexpr qintptr StarObject = -100;

    explicit TSelectionGrid(TDrawGridEx *grid);

    // The grid's shape: six columns, no fixed column, rows of 16, row moving.
    static void MakeShape(TDrawGridEx *grid);

    // Closes the editor and sizes the grid to the select list (a header and an empty last row).
    void UpdateRows();
    // The entry of a row, or null for the header and the last row.
    TSelectListItem *SelectItemOfRow(int row) const;

    // The select list's columns changed (the window then keeps its table windows in step).
    std::function<void()> OnColumnsChanged;

    QStringList HeaderTexts() const override;
    QString CellText(int col, int row) const override;
    bool CanEditCell(int col, int row) const override;

protected:
    TEditStyle EditStyle(int col, int row) const override;
    void SetEditText(int col, int row, const QString &value) override;
    void ModelChanged() override;
    bool DeleteKey(Qt::KeyboardModifiers modifiers) override;

private:
    void FillPickList(int col, int row, TStrings *items);
    void TakeListValue(int col, int row, TStrings *items, int index, QString &value);
    // Each returns false when the value is refused (the model keeps its old value).
    bool SetColumnText(int row, TSelectListItem *item, const QString &value);
    bool SetAlias(TSelectListItem *item, const QString &value);
    bool SetSummary(TSelectListItem *item, const QString &value);
    bool SetSortType(TSelectListItem *item, const QString &value);
    bool SetSortOrder(TSelectListItem *item, const QString &value);
    void DropSort(TSelectListItem *item);
    void ColumnsChanged();
    void DragOverRow(TDrawGridEx *source, const QPoint &pos, bool &accept);
    void DropRow(const QPoint &pos);
};
