#pragma once
// The frame of the Sorting page: the grouping frame on the model's ORDER BY list. Free expressions
// of the select list are offered too (by their alias), a sort on a selected column is linked both
// ways with its select-list entry, and each entry shows its direction, "ASC" or "DESC".

#include "GroupFrame.h"

class TCanvas;

class TfrOrder : public TfrGroup {
    Q_OBJECT
public:
    explicit TfrOrder(QWidget *parent = nullptr);

    void RefreshLists() override;
    // A selected column is shown as its column, unless its entry is an aggregate: sorting on it
    // sorts on the aggregate, so it is shown by its alias (or as written). A free expression of
    // the select list is shown by its alias, else as written.
    QString CandidateText(int index) const override;
    void UpdateActions() override;

    // Draws one entry of the right list: its text, then its direction right-aligned, or right after
    // a text too long to leave room.
    void DrawItem(TCanvas &canvas, int row, const QRect &rect, bool selected);
    int ItemHeight() const;

    QLabel *Label4;
    QToolButton *SpeedButton6;
    QToolButton *SpeedButton7;
    QAction *actSortAsc = nullptr;
    QAction *actSortDesc = nullptr;

protected:
    void actAddColumnExecute() override;
    void actDelColumnExecute() override;
    void actMoveUpExecute() override;
    void actMoveDownExecute() override;
    void actAddExprExecute() override;
    void SetDirection(bool descending);
    // Whether an ORDER BY entry stands for a candidate.
    static bool Matches(const TOrderByItem &entry, const TAvailableColumn &candidate);
};
