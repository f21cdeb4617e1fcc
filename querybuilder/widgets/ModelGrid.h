#pragma once
// What the Selection and Joins grids of the builder window share. The window makes each grid as a
// plain TDrawGridEx; a TModelGrid attached to it fills the grid's owner callbacks: cells drawn
// and edited from the query model, each cell editable or not, column pick lists built from the
// model's FROM tables, and the Delete keys heard by the grid even while a cell is being edited.

#include "DrawGridEx.h"
#include "QueryStruct.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TModelGrid : public QObject {
    Q_OBJECT
public:
    // Takes over the grid's owner callbacks until this object goes.
    explicit TModelGrid(TDrawGridEx *grid);
    ~TModelGrid() override;

    TDrawGridEx *Grid() const { return FGrid; }

    // The model the grid shows, asked for on every use: the window replaces its model as a whole.
    TSelect *Select() const { return FSelectSource ? FSelectSource() : nullptr; }
    void SetSelectSource(std::function<TSelect *()> source);
    // Shows one model (null: none).
    void SetSelect(TSelect *select);

    // The columns the last column pick list was built from; an item's object is its index here.
    const TAvailableColumns &AvailableColumns() const { return FAvailableColumns; }

    // The header row's texts, in column order.
    virtual QStringList HeaderTexts() const = 0;
    // The text a cell shows (empty for the header and the last row).
    virtual QString CellText(int col, int row) const = 0;
    // Whether the in-place editor may be shown on a cell.
    virtual bool CanEditCell(int col, int row) const = 0;

    // Widen the columns whose headers (or, in the columns FitsCellTexts names, whose cell texts)
    // would be cut off in the font the cells are drawn with. Neither narrows a column: a width the
    // user chose stays.
    void FitHeaders();
    void FitCellTexts();

protected:
    virtual void DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas);
    // Whether a column widens to show the texts of its cells whole (FitCellTexts).
    virtual bool FitsCellTexts(int) const { return false; }
    virtual TEditStyle EditStyle(int col, int row) const = 0;
    virtual void SetEditText(int col, int row, const QString &value) = 0;
    // The Delete key (with its modifiers), also while the editor is open; true when it was used.
    virtual bool DeleteKey(Qt::KeyboardModifiers modifiers) = 0;
    // A new model is shown: what was remembered of the old one goes.
    virtual void ModelChanged();

    // Switches editing on or off for the current cell (after the model changed under it).
    void RefreshEditing();
    // Adds every available column of the FROM tables as "alias-or-table.column" with its index in
    // AvailableColumns() as object; stars are left out when skipStar.
    void AddColumnItems(TStrings *items, bool skipStar);
    // The available column a pick-list item stands for, or null.
    const TAvailableColumn *ColumnOfItem(const TStrings *items, int index) const;
    // A message of the grid: an information box with OK.
    static void Inform(const QString &text);
    // A committed value the grid refused: the open editor goes back to the cell's text.
    void RestoreEditor();
    void Repaint();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<TDrawGridEx> FGrid;
    std::function<TSelect *()> FSelectSource;
    TAvailableColumns FAvailableColumns;

private:
    void SetEditing(bool on);
};
