#pragma once
// The frame of the Group page: edits the GROUP BY list of a query model. On the left the columns
// that can still be grouped on, on the right the GROUP BY entries, with actions to move entries
// across, to reorder them and to add a free expression. The sorting frame (OrderFrame.h) is the
// same frame on the ORDER BY list.
//
// The frame changes the model directly. Between two RefreshLists calls the actions keep the lists
// and the model in step; the lists refer to their candidates by index (or -2 for an entry that is
// no candidate, a free expression).

#include "QueryStruct.h"

#include <QFrame>

#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

class TfrGroup : public QFrame {
    Q_OBJECT
public:
    static constexpr int FreeExpression = -2;

    explicit TfrGroup(QWidget *parent = nullptr);
    ~TfrGroup() override;

    // The model the frame edits (not owned); set before every refresh.
    void SetSelect(TSelect *select) { Select = select; }
    TSelect *GetSelect() const { return Select; }

    // Rebuilds both lists from the model.
    virtual void RefreshLists();
    void BuildCandidates(bool skipExpressions);
    // Puts the selected entry's text back into the column list at the candidate's place.
    void PutBack(int index);
    // The enabling of the actions, after anything that changes the lists or the expression.
    virtual void UpdateActions();

    const TAvailableColumns &GetCandidates() const { return Candidates; }
    // The candidate index (or -2) of each item of a list, in order.
    static QVector<int> ItemIndices(const QListWidget *list);
    // The text a column candidate is shown with: its FROM entry's name, ".", the column's name.
    static QString ColumnText(const TAvailableColumn &candidate);
    // The text of a GROUP BY or ORDER BY expression in the right list.
    static QString EntryText(const TExpression &expression);
    // The text a candidate is shown with in the lists.
    virtual QString CandidateText(int index) const;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QListWidget *lbxColumns;
    QListWidget *lbxGrouping;
    QLineEdit *edExpr;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QToolButton *SpeedButton5;
    QAction *actAddColumn;
    QAction *actDelColumn;
    QAction *actMoveUp;
    QAction *actMoveDown;
    QAction *actAddExpr;

protected:
    virtual void actAddColumnExecute();
    virtual void actDelColumnExecute();
    virtual void actMoveUpExecute();
    virtual void actMoveDownExecute();
    virtual void actAddExprExecute();
    // Whether an action may touch the model: never on a hidden frame, whose candidates may point
    // into a model that was replaced since its last refresh.
    bool CanRun() const;
    // Moves the selected entry by delta places in the model's list (via swap) and in the list.
    void MoveSelected(int delta, const std::function<void(int, int)> &swapInModel);
    // Moves the selected column item to the right list; returns the candidate index or -1.
    void MoveColumnAcross(int candidate);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QAction *MakeAction(const QString &name, const QString &hint, const QKeySequence &shortcut,
                        void (TfrGroup::*execute)());

    // The row of the selected item of a list, or -1.
    static int SelectedRow(const QListWidget *list);

    QGridLayout *FLayout;
    QVBoxLayout *FSideLayout; // the buttons right of the entry list
    TAvailableColumns Candidates;
    TSelect *Select = nullptr;
};
