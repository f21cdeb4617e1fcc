#pragma once
// The Joins page's grid (dgJoins): one join condition of the model a row, with its two fields, its operator
// and an "Unmatched" box beside each field; the empty last row takes a new join.
//
// The box beside a field marks that field's table as the side that may have no match: the later
// of the two FROM entries then carries LEFT or RIGHT OUTER JOIN, and the condition moves into
// that entry's ON condition (a condition in WHERE would drop the unmatched rows again). Clearing
// the box moves a condition the box had moved back to where it came from. A join read from text
// whose later entry carries such keywords shows its box ticked.

#include "ModelGrid.h"

#include <QHash>

#include <functional>

class TJoinsGrid : public TModelGrid {
    Q_OBJECT
public:
    // The columns of the two boxes.
    static constexpr int LeftBoxCol = 1;
    static constexpr int RightBoxCol = 4;

    static const QStringList &Operators();

    explicit TJoinsGrid(TDrawGridEx *grid);

    // The grid's shape: five columns of 90, no fixed column, rows of 16.
    static void MakeShape(TDrawGridEx *grid);

    // Sizes the grid to the model's join conditions (a header and an empty last row).
    void UpdateRows();
    // The condition of a row up to the last condition, else null.
    TCriterion *JoinAt(int row) const;
    // The condition of a row; on a later row a new, hidden condition is made under the WHERE root.
    TCriterion *JoinOfRow(int row);
    // Which box a condition shows ticked: LeftBoxCol, RightBoxCol or 0.
    int TickedBox(const TCriterion *condition) const;
    // Double click on a box cell of a condition row: toggles that side's outer join.
    void ToggleOuterJoin(int col, int row);

    // A join changed (the window then rebuilds its join lines).
    std::function<void()> OnJoinsChanged;
    // Makes the model's WHERE root when there is none and returns it.
    std::function<TCriterion *()> OnNewWhereRoot;
    // Takes a condition that has left JoinCriteria out of the model.
    std::function<void(TCriterion *)> OnRemoveJoin;

    QStringList HeaderTexts() const override;
    QString CellText(int col, int row) const override;
    bool CanEditCell(int col, int row) const override;

protected:
    TEditStyle EditStyle(int col, int row) const override;
    void SetEditText(int col, int row, const QString &value) override;
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas) override;
    // The field columns show qualified names whole.
    bool FitsCellTexts(int col) const override { return col == 0 || col == 3; }
    void ModelChanged() override;
    bool DeleteKey(Qt::KeyboardModifiers modifiers) override;

private:
    // Where a box took a condition from, so that clearing it puts the condition back.
    struct TOrigin {
        TCriterion *Parent;
        int Index;
    };

    void FillPickList(int col, TStrings *items);
    void TakeListValue(int col, TStrings *items, int index, QString &value);
    void JoinsChanged();
    TCriterion *WhereRoot();
    void DrawCheckBox(const QRect &rect, bool checked, TCanvas &canvas);
    void MoveIntoOn(TCriterion *condition, TFromListItem *entry);
    void MoveBackToWhere(TCriterion *condition, TFromListItem *entry);

    QHash<const TCriterion *, TOrigin> FMoved;
};
