#pragma once
// The grid in which the builder window shows and edits a condition tree (WHERE or HAVING).
//
// Column 0 ("Logical Operand") shows the connective that joins a row to the rows above, the NOT
// and parenthesis marks, and tree lines with boxes that expand and collapse nested groups.
// Column 1 ("Criterion") shows one condition per row and edits it in place in three parts: the
// left expression, the operator and the right expression, each with its pick list. The rows
// themselves live in TCriteriaRows; this unit paints them and turns clicks and keys into its calls.

#include "CriteriaRows.h"
#include "DrawGridEx.h"

class TCriteriaGrid;

// An in-place list editor whose edit field and button sit in one part of the cell; the subclass
// says where that part is and paints the rest.
class TInplaceEditPartition : public TInplaceEditList {
    Q_OBJECT
public:
    explicit TInplaceEditPartition(TDrawGridEx *grid);

    // The part of the cell (editor coordinates) that holds the edit field and the button.
    virtual QRect ActivePartRect() const { return rect(); }

    QRect ButtonRect() const override;
    QRect EditRect() const override;

    // The button is shown only while the part has list items.
    bool ButtonVisible() const { return FButtonVisible; }

protected:
    void BoundsChanged() override;
    // Fetches the current part's list again and shows or hides the button with it.
    void LoadPartList();
    // Puts an open list under the edit field of the part rather than under the whole cell.
    void PlaceList();

    bool DoDropDownKeys(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    bool FButtonVisible = false;
};

// The condition editor of column 1.
class TInplaceEditCriterion : public TInplaceEditPartition {
    Q_OBJECT
public:
    explicit TInplaceEditCriterion(TCriteriaGrid *grid);
    ~TInplaceEditCriterion() override;

    int ActivePart = 0; // 0 left expression, 1 operator, 2 right expression
    int SideWidth = 0;
    int OperatorWidth = 0;

    QRect PartRect(int part) const;
    QRect ActivePartRect() const override { return PartRect(ActivePart); }
    // Makes another part the edit field; what was typed into the part that is left is kept.
    void SetActivePart(int part);
    // The part under an x position of the editor.
    int PartAt(int x) const;

    void UpdateContents() override;
    void setVisible(bool visible) override;

    // Paints the two parts that are not being edited, with their separator lines.
    void PaintParts(TCanvas &canvas);

protected:
    void BoundsChanged() override;
    void PressOutside(const QPoint &pos) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TCriteriaGrid *CriteriaGrid() const;
    void UpdateWidths();

    TCanvas *FPartCanvas; // owned: paints the inactive parts
    bool FBlocked = false; // the current cell may not be edited: stay hidden
};

class TCriteriaGrid : public TDrawGridEx {
    Q_OBJECT
public:
    static const QStringList &Operators();

    explicit TCriteriaGrid(QWidget *parent = nullptr);
    ~TCriteriaGrid() override;

    // Shows a tree (null: no rows). An edit in progress is dropped: the old tree may be gone.
    void SetRoot(TCriterion *root);
    TCriterion *Root() const { return FLogic.Root; }
    void SetSelect(TSelect *select) { FLogic.Select = select; }
    TSelect *Select() const { return FLogic.Select; }
    // Makes a new, empty root in the model for the tree and returns it.
    void SetOnNewRoot(std::function<TCriterion *()> handler) { FLogic.OnNewRoot = std::move(handler); }
    const TCriteriaRows &Logic() const { return FLogic; }
    const QVector<TRowData> &Rows() const { return FLogic.Rows; }

    // The actions of the builder window's toolbar, on the current cell.
    void AddAndCriterion();
    void AddOrCriterion();
    void InvertCriterion();
    void DeleteCriterion();

    // Whether the in-place editor may be shown on a cell.
    bool CanEditShow(int col, int row) const;
    // The text of one part of a condition, as its editor shows it.
    QString PartText(const TCriterion *node, int part) const;
    TInplaceEditCriterion *CriterionEditor() const;
    // The condition the editor was last set up for; the editor starts at the left part for another.
    TCriterion *LastEditedCriterion = nullptr;
    TAvailableColumns AvailableColumns;

    TEditStyle GetEditStyle(int col, int row) override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString &value) override;
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas) override;

protected:
    TInplaceEditList *CreateEditor() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class TInplaceEditCriterion;
    TCriterion *EditCriterion(bool create);
    void Add(quint8 kind);
    void AfterChange(int index);
    void UpdateRowCount();
    void DrawLogical(int index, const QRect &rect, TCanvas &canvas);
    void FillPickList(TStrings *items);
    void TakeListValue(int itemIndex, QString &value);

    TCriteriaRows FLogic;
};
