#pragma once
// The rows in which a condition tree (WHERE or HAVING) is shown and edited, kept apart from any
// painting so that it runs and is tested without widgets.
//
// The tree is shown as a list of rows. A row stands for a node; a chain of groups with a single
// visible child is shown in one row (a group of one is shown as its member). A row whose node has
// several visible children has a box and may be expanded: its children then follow as rows one
// level deeper, except that a first child that is a simple condition is shown in the group's own
// row. A collapsed row shows its whole subtree as one line of text.
//
// Every operation changes the tree first and then adjusts the rows. Nothing here that only reads
// (texts, boxes, hit tests) ever changes the tree: painting may ask at any time. Only the calls
// that take `create` (an edit that begins, a value that is committed, AND, OR, NOT and Delete) may
// make the missing root or an empty condition to edit.

#include "QueryStruct.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

struct TRowData {
    qint32 Level = 0;
    bool IsLast = true;
    qint32 Parent = 0; // index in the rows (0 for the root row)
    bool Expanded = false;
    TCriterion *Criterion = nullptr;
    // The child rows taken away by collapsing, with Parent relative to the collapsed row (0 = the
    // collapsed row itself); their own saved rows are dropped.
    QVector<TRowData> SavedRows;
};

class TCriteriaRows {
public:
    static QString NewCriterionText() { return QStringLiteral("< New Criterion >"); }

    // Makes a new, empty root for the tree in the model and returns it (the model owns it).
    std::function<TCriterion *()> OnNewRoot;
    TSelect *Select = nullptr; // texts and column lists; not owned
    TCriterion *Root = nullptr; // not owned
    QVector<TRowData> Rows;

    int Count() const { return static_cast<int>(Rows.size()); }

    // Shows a tree (null: no rows) and rebuilds all rows.
    void SetRoot(TCriterion *root);

    // The node that a cell means; index counts the data rows from 0, col is 0 (the logical operand)
    // or 1 (the condition). With create, a missing root or empty condition is made (see the class
    // comment); without it such a cell gives null.
    TCriterion *CellCriterion(int index, int col, bool create);

    // The first condition of the row's group when the row shows it in its own line, else null.
    TCriterion *FirstShown(int index) const;
    // The row's node followed through single visible children.
    TCriterion *Effective(int index) const;
    bool HasBox(int index) const;
    void Expand(int index);
    void Collapse(int index);
    void Toggle(int index);

    // Column 1: the condition text with its closing " )" marks.
    QString RowText(int index) const;
    // Column 0: the connective with the NOT and "(" marks, and the marks shown at the right edge.
    QString LeftText(int index) const;
    QString RightText(int index) const;

    // The tree operations on the node of the cell (index, col). Each returns the row that should
    // become current (or index when nothing changed).
    int AddCriterion(int index, int col, quint8 kind);
    int InvertCriterion(int index, int col);
    int DeleteCriterion(int index, int col);

    // Moves the hidden children (joins) of node to the root, so that they survive a change to the
    // group that held them. With deep, hidden nodes anywhere below node are moved.
    void MoveHiddenToRoot(TCriterion *node, bool deep = false);

    // The group whose children hold node, or null (the root, or a node outside the tree).
    TCriterion *ParentOf(const TCriterion *node) const;
    // The row that shows node (its own row, the group row that shows it first, the row of the
    // chain it belongs to), or of its nearest shown ancestor; -1 when there is none.
    int RowOfNode(const TCriterion *node) const;

    // True for an OR group, or a negated group of several conditions: the groups shown in "( )".
    static bool IsParenGroup(const TCriterion *group);
    static QString ConnectiveText(quint8 kind);
    // Whether a group of one is shown in "( )": as the writer puts it.
    bool ShowsParens(const TCriterion *node) const;

private:
    struct TViewState {
        QHash<const TCriterion *, bool> Expanded;
        QHash<const TCriterion *, bool> HadBox;
        QHash<const TCriterion *, QVector<TRowData>> Saved;
    };
    TViewState SaveState() const;
    // Lays the rows out again from the tree, keeping each row's expanded state and saved rows;
    // rows whose chain holds a node of force are expanded.
    void Relayout(const TViewState &state, const QVector<const TCriterion *> &force);
    void EmitChildren(QVector<TRowData> &out, int parentIndex, int level, TCriterion *group, const TViewState &state,
                      const QVector<const TCriterion *> &force, bool keepSaved) const;
    bool ChainHolds(const TCriterion *top, const QVector<const TCriterion *> &nodes) const;
    static void ShiftParents(QVector<TRowData> &rows, int from, int after, int delta);
    // The " )" marks that close what the row at index opened, for its last child row.
    QString ClosingMarks(int index) const;
    // The one-line text of a collapsed row's node, without its own NOT.
    QString GroupLineText(const TCriterion *node) const;
    // Takes node and everything below it out of the statement's join list before it is freed.
    void ForgetJoins(const TCriterion *node);
};
