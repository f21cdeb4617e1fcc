#pragma once
// The diagram of tables and joins: the FROM list of a query model as small windows on a
// scrollable area, and the joins between them as lines.
//
// - TDiagramArea is the scroll area; its canvas (TDiagramCanvas) is the parent of the table
//   windows and paints every join line in its own paint event, so the lines lie beneath the
//   windows. The canvas hit-tests the lines itself: a line is transparent to the mouse everywhere
//   but on its own shape.
// - TTableForm is one FROM entry: a caption strip and a check list of the table's columns
//   (TFieldsListBox). Ticking a column adds it to the select list. The window moves when its
//   caption is dragged and resizes by its frame.
// - Dragging a column of one window onto a column of another draws a TConnector and reports the
//   join to the window's owner. The drag is tracked with the mouse inside the diagram.
// - TConnectorManager (one per diagram area) knows the selected line and the window or line a
//   popup menu was opened on; it takes the keyboard while a line is selected.
//
// The windows and lines change the model only through the handlers their owner (the builder
// window) gives them; the owner decides which windows and lines exist.

#include "ConnectorGeometry.h"
#include "QueryStruct.h"

#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>

#include <functional>

class QMenu;
class TCanvas;
class TConnector;
class TConnectorManager;
class TDiagramArea;
class TFieldsListBox;
class TTableForm;

// The scrolled surface of the diagram: the table windows are its children, the lines are painted on it.
class TDiagramCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TDiagramCanvas(TDiagramArea *area);

    TDiagramArea *Area() const { return FArea; }
    // The topmost line whose shape contains a point of the canvas, or none.
    TConnector *ConnectorAt(const QPoint &pos) const;
    // Paints the lines that meet `exposed` (canvas coordinates).
    void PaintConnectors(QPainter &painter, const QRegion &exposed);
    // Grows or shrinks the canvas to hold every window (at least the visible part of the area).
    void UpdateExtent();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TDiagramArea *FArea;
};

class TDiagramArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TDiagramArea(QWidget *parent = nullptr);
    ~TDiagramArea() override;

    TDiagramCanvas *Canvas() const { return FCanvas; }
    TConnectorManager *Manager() const { return FManager; }
    // Every line on the diagram, in the order they were made (the order they are painted in).
    const QList<TConnector *> &Connectors() const { return FConnectors; }
    // The table windows on the diagram, in the canvas's child order.
    QList<TTableForm *> TableForms() const;

protected:
    bool viewportEvent(QEvent *event) override;

private:
    friend class TConnector;
    TDiagramCanvas *FCanvas;
    TConnectorManager *FManager;
    QList<TConnector *> FConnectors;
};

// A join line between a column of one window and a column of another. Not a widget: the diagram's
// canvas paints it and hit-tests it. A line is listed in both windows' Connectors and freed with
// either window; when it goes it takes itself out of both lists and out of the manager.
class TConnector {
public:
    TConnector(TFieldsListBox *list1, int index1, TFieldsListBox *list2, int index2);
    ~TConnector();
    TConnector(const TConnector &) = delete;
    TConnector &operator=(const TConnector &) = delete;

    // Follows the two items: new bounds and direction from their rectangles; repaints.
    void Place();
    // Paints the line in its own coordinates.
    void Paint(TCanvas &canvas) const;
    // Whether a point in the line's own coordinates lies on it.
    bool HitTest(const QPoint &point) const;
    void SetSelected(bool selected);
    bool IsSelected() const;
    // Asks the owner of List1's window (its OnUnlink) to remove the line.
    void Delete();

    // Bounds on the diagram's canvas.
    QRect BoundsRect() const { return FBounds.ToQRect(); }
    const TDiagramRect &Bounds() const { return FBounds; }
    TDiagramArea *Parent() const { return FParent; }
    TTableForm *Form1() const;
    TTableForm *Form2() const;

    TFieldsListBox *List1;
    TFieldsListBox *List2;
    int Index1;
    int Index2;
    bool RunsDown = false;
    bool SameSide = false;
    TCriterion *Join = nullptr; // the condition the line stands for (set by the owner, not owned)
    QMenu *LinkPopup = nullptr;

private:
    void Invalidate() const;

    TDiagramArea *FParent;
    TDiagramRect FBounds;
};

// Invisible keeper of the diagram's line selection and popup targets. It takes the focus while a
// line is selected, so Delete removes the line; when it loses the focus the line is deselected.
class TConnectorManager : public QWidget {
    Q_OBJECT
public:
    explicit TConnectorManager(TDiagramArea *area);

    void DeleteSelected();
    // The link popup's "Remove".
    void DeletePopupLine();
    // The table popup's "Remove".
    void RemovePopupTable();
    // The table popup's "Select All" and "Unselect All".
    void CheckAll();
    void UncheckAll();

    TConnector *Selected = nullptr;
    TConnector *PopupLine = nullptr;
    QPointer<TTableForm> PopupTable;

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The column list of a table window: one check item per column, "*" first. A box is grayed
// (partially checked) when two or more select-list entries name its column.
class TFieldsListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFieldsListBox(TTableForm *form);
    ~TFieldsListBox() override;

    TTableForm *Form() const { return FForm; }
    int ItemHeight() const { return FItemHeight; }
    // Index of the first item shown.
    int TopIndex() const;
    void SetTopIndex(int index);
    // An item's rectangle in the list's client coordinates (also for items scrolled out of view).
    TDiagramRect ItemRect(int index) const;
    // The item at a point of the list's client area, or -1.
    int ItemAt(const QPoint &pos) const;
    // Where an item's check box is drawn, in client coordinates.
    QRect CheckBoxRect(int index) const;
    // Whether a client point lies in the check box area at the left of the items.
    bool InCheckArea(const QPoint &pos) const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index); // -1 selects nothing

    // The drag of a column onto a column of another window, seen from the target list.
    bool DragOver(TFieldsListBox *source, const QPoint &pos, bool leaving);
    void DragDrop(TFieldsListBox *source, const QPoint &pos);
    void DoEndDrag();
    bool Dragging() const { return FDragging; }

    bool DropTarget = false;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TTableForm;
    void FocusChanged();
    // The column list under a global point on the same diagram, or none.
    TFieldsListBox *ListAt(const QPoint &globalPos) const;
    void TrackDrag(const QPoint &globalPos);
    void EndDrag(bool drop, const QPoint &globalPos);

    TTableForm *FForm;
    int FItemHeight = 16;
    QPoint FPressPos;
    bool FDragPending = false;
    bool FDragging = false;
    bool FPressInCheckArea = false;
    QPointer<TFieldsListBox> FDragTarget;
    bool FTargetAccepts = false;
};

// One FROM entry on the diagram: a caption and the check list of its table's columns.
class TTableForm : public QWidget {
    Q_OBJECT
public:
    // Width of the sizing frame around the caption and the column list.
    static constexpr int FrameWidth = 4;
    // A new window shows at most this many columns before it scrolls.
    static constexpr int MaxVisibleItems = 10;
    static constexpr int DefaultWidth = 160;

    explicit TTableForm(TDiagramArea *diagram);
    ~TTableForm() override;

    TDiagramArea *Diagram() const { return FDiagram; }

    // Shows an entry: caption, column list and height are rebuilt when it differs from the current one.
    void SetFromItem(TFromListItem *entry);
    // Widens the window, up to three default widths, so that its caption shows whole.
    void WidenToCaption();
    void SetSelect(TSelect *select) { Select = select; }
    void SetOnChange(std::function<void(TTableForm *)> handler) { OnChange = std::move(handler); }
    // Sets every column's box from the select list.
    void UpdateChecks();
    // Adds or deletes select-list entries to match the boxes; then OnChange.
    void ColumnsClicked();
    // The line between this window and `other` on these two columns, in either direction, or none.
    TConnector *FindConnector(TTableForm *other, int indexHere, int indexThere) const;
    TConnector *AddConnector(TTableForm *other, int indexHere, int indexThere);
    // Deletes the window's FROM entry from the model and tells the owner (OnRemove).
    void RemoveTable();
    void PlaceConnectors();
    // Frees the window's lines now and the window itself once control is back in the event loop;
    // the way for an owner to free a window from inside one of its handlers.
    void Free();

    QString Caption() const { return FCaption; }
    int CaptionHeight() const;
    // The caption strip, in window coordinates.
    QRect CaptionRect() const;
    int ClientHeight() const;
    // Paints the frame and the caption strip (window coordinates).
    void PaintNonClient(TCanvas &canvas) const;
    void PaintFrame(TCanvas &canvas) const;
    void PaintCaption(TCanvas &canvas) const;
    bool Active = false; // the column list has the focus

    TFromListItem *FromItem = nullptr; // not owned
    TDataTable *Table = nullptr;       // not owned
    TSelect *Select = nullptr;         // not owned
    std::function<void(TTableForm *)> OnChange;
    TFieldsListBox *FieldsList;
    // A line was drawn onto this window: (line, left column, left FROM entry, right FROM entry,
    // right column); the left side is this window.
    std::function<void(TConnector *, TColumn *, TFromListItem *, TFromListItem *, TColumn *)> OnLink;
    // A line that starts at this window is to be removed; the owner frees it.
    std::function<void(TConnector *)> OnUnlink;
    QList<TConnector *> Connectors;
    // The window's FROM entry was deleted from the model; the owner frees the window (Free).
    std::function<void(TTableForm *)> OnRemove;
    QMenu *TablePopup = nullptr;
    QMenu *LinkPopup = nullptr;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TFieldsListBox;
    friend class TConnectorManager;
    enum Edge : unsigned { EdgeNone = 0, EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
    unsigned EdgesAt(const QPoint &pos) const;
    void LayoutList();
    void ShowTablePopup(const QPoint &globalPos);
    void SetActive(bool active);
    // Sets the boxes from index `from` on without reporting them as clicked.
    void SetCheckStates(int from, Qt::CheckState state);
    // Links a column of this window (the target of a drag) with a column of the source's window.
    void LinkColumns(TTableForm *source, int indexHere, int indexThere);

    TDiagramArea *FDiagram;
    QString FCaption;
    QFont FCaptionFont;
    // The caption strip as last painted, and what it was painted from: a repaint of the diagram
    // copies it rather than laying out its text again.
    QPixmap FCaptionPicture;
    QString FPicturedCaption;
    bool FPicturedActive = false;
    qint64 FPicturedPalette = 0;
    bool FUpdatingChecks = false;
    // Moving by the caption or sizing by the frame.
    unsigned FSizingEdges = EdgeNone;
    bool FMoving = false;
    QPoint FPressGlobal;
    QRect FPressGeometry;
};
