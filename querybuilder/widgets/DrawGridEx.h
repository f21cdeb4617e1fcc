#pragma once
// The owner-drawn grid of the builder window and its in-place editor.
//
// TDrawGridEx is a grid of cells that its owner draws and fills through callbacks. A cell is edited
// in place by a TInplaceEditList: a plain edit, an edit with an ellipsis button that runs an owner
// action, or an edit with a drop-down pick list whose items the owner supplies per cell. The owner
// hears of an edited value once, when the value is committed (the editor closes, or a list value is
// taken), never per keystroke.
//
// TPopupListbox is the drop-down list: a top-level window that never takes the focus from the
// editor, with type-ahead search over its items.

#include "StringList.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVector>

#include <functional>

class TCanvas;
class TDrawGridEx;

enum TEditStyle { esSimple = 0, esEllipsis = 1, esPickList = 2 };

enum TGridOption : unsigned {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goColSizing = 0x0020,
    goRowMoving = 0x0040,
    goEditing = 0x0200,
    goAlwaysShowEditor = 0x0800,
    goThumbTracking = 0x4000,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// The drop-down list of a pick-list cell.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int MaxSearchText = 32;
    static constexpr qint64 SearchResetMs = 2000;

    explicit TPopupListbox(QWidget *editor);

    // Milliseconds of a monotonic clock; tests put in their own.
    std::function<qint64()> Clock;

    const QString &SearchText() const { return FSearchText; }
    // One typed character: extends the search (or starts a new one after a pause) and selects the
    // first item that begins with it.
    void SearchKey(QChar ch);
    void ClearSearch() { FSearchText.clear(); }

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height);

    // Called with whether a left-button release lay inside the list's client area.
    std::function<void(bool inside)> OnRelease;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QString FSearchText;
    qint64 FSearchTickCount = 0;
    int FItemHeight = 16;
};

// The in-place editor of TDrawGridEx.
class TInplaceEditList : public QLineEdit {
    Q_OBJECT
public:
    explicit TInplaceEditList(TDrawGridEx *grid);
    ~TInplaceEditList() override;

    TDrawGridEx *Grid() const { return FGrid; }

    int ButtonWidth = 16;
    int DropDownRows = 10;

    TEditStyle EditStyle() const { return FEditStyle; }
    TPopupListbox *PickList();                                 // made on first use
    TPopupListbox *ActiveList() const { return FActiveList; } // the pick list for a pick-list cell
    const TStringList &Items() const { return FItems; }
    bool ListVisible() const { return FListVisible; }
    bool Tracking() const { return FTracking; }
    bool Pressed() const { return FPressed; }
    bool PickListLoaded() const { return FPickListLoaded; }
    bool RightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

    // Where the button sits and where the text is edited, in editor coordinates. Virtual so that an
    // editor with several parts can put the button at the end of any part.
    virtual QRect ButtonRect() const;
    virtual QRect EditRect() const;

    // Sets the editor up for the grid's current cell: style, list and text.
    virtual void UpdateContents();
    void DropDown();
    void CloseUp(bool accept);

    // Paints the button (and nothing else) onto a canvas; the edit's text is left to the edit and
    // kept out of the button by the text margins.
    virtual void PaintButton(TCanvas &canvas);

    // The value the grid last heard of for the current cell; hiding the editor commits only a
    // different text.
    const QString &CommittedText() const { return FCommittedText; }
    void SetCommittedText(const QString &text) { FCommittedText = text; }

protected:
    virtual void DoGetPickListItems();
    virtual void DoEditButtonClick();
    // Keys of a pick-list cell: true when the key was used (the list handles Enter, Escape and the
    // Alt arrows; other keys go to an open list).
    virtual bool DoDropDownKeys(QKeyEvent *event);
    virtual void BoundsChanged();
    // A press outside both the edit and the button rectangle (an editor with parts picks one).
    virtual void PressOutside(const QPoint &) {}

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void TrackButton(const QPoint &pos);
    void StopTracking();
    void ListReleased(bool inside);
    void TakeValue(const QString &value);

    TDrawGridEx *FGrid;
    QPointer<TPopupListbox> FPickList;
    TPopupListbox *FActiveList = nullptr;
    TEditStyle FEditStyle = esSimple;
    bool FListVisible = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FPickListLoaded = false;
    bool FListTracking = false; // a drag from the button went on into the list
    QString FCommittedText;
    TStringList FItems; // the pick list's items as the owner gave them, with their objects
};

class TDrawGridEx : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDrawGridEx(QWidget *parent = nullptr);
    ~TDrawGridEx() override;

    // Shape.
    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    int RowCount() const { return FRowCount; }
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    int ColWidth(int col) const { return FColWidths[col]; }
    void SetColWidth(int col, int width);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return FRowHeight; }
    void SetDefaultRowHeight(int height);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions options);
    int GridLineWidth() const { return 1; }

    // Current cell and scrolling.
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // Makes (col, row) current when the owner lets it; returns whether it did.
    bool FocusCell(int col, int row);
    int TopRow() const { return FTopRow; }
    int LeftCol() const { return FLeftCol; }
    void SetTopRow(int row);
    int VisibleRowCount() const;

    // Geometry in viewport coordinates; an empty rectangle for a cell that is not shown.
    QRect CellRect(int col, int row) const;
    // The cell at a viewport point, or (-1, -1).
    QPoint MouseCoord(const QPoint &pos) const;

    // Editing.
    TInplaceEditList *Editor() const { return FEditor; }
    bool EditorMode() const { return FEditor && FEditor->isVisible(); }
    void ShowEditor();
    // Hides the editor; its text is committed to the owner when it differs from the last value
    // the owner heard of.
    void HideEditor();
    // Closes the editor without committing (Escape).
    void CancelEditor();
    int DragRow() const { return FDragRow; }
    bool Dragging() const { return FDragging; }

    // The edit style of a cell: what OnGetEditStyle says, simple without a handler.
    virtual TEditStyle GetEditStyle(int col, int row);
    virtual QString GetEditText(int col, int row);
    // Runs the owner's OnSetEditText for a committed value.
    virtual void SetEditText(int col, int row, const QString &value);
    virtual bool SelectCell(int col, int row);

    // Paints every visible cell onto a canvas (the screen, or a recording canvas in tests).
    void PaintCells(TCanvas &canvas);
    virtual void DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas);

    // Owner callbacks.
    std::function<void(int col, int row, TEditStyle &style)> OnGetEditStyle;
    std::function<void()> OnEditButtonClick;
    std::function<void(int col, int row, TStrings *items)> OnGetPickListitems;
    std::function<void(int col, int row, TStrings *items, int itemIndex, QString &value)> OnGetListValue;
    std::function<void(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas)> OnDrawCell;
    std::function<void(int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void(int col, int row, QString &value)> OnGetEditText;
    std::function<void(int col, int row, const QString &value)> OnSetEditText;
    // The grid's own double-click handler: when set, double clicks in the editor go to it.
    std::function<void()> OnDblClick;
    // Row moving: the grid tracks a drag that started on DragRow; the owner decides where it may
    // land (accept) and completes it on release.
    std::function<void(TDrawGridEx *source, const QPoint &pos, bool &accept)> OnDragOver;
    std::function<void(TDrawGridEx *source, const QPoint &pos)> OnDragDrop;

protected:
    virtual TInplaceEditList *CreateEditor();

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusOutEvent(QFocusEvent *event) override;

    friend class TInplaceEditList;
    // Keys the editor hands on (row moves); the editor is closed first.
    void EditorKey(QKeyEvent *event);
    void PlaceEditor();
    void MoveCurrent(int col, int row);
    void MakeVisible(int row);
    void UpdateScrollBars();
    int ColLeft(int col) const;
    int SizingColumnAt(const QPoint &pos) const;

private:
    QVector<int> FColWidths;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FRowHeight = 24;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    int FCol = 1;
    int FRow = 1;
    int FTopRow = 1;
    int FLeftCol = 1;
    TInplaceEditList *FEditor = nullptr;
    int FDragRow = -1;
    QPoint FPressPos;
    bool FDragPending = false;
    bool FDragging = false;
    bool FDragAccepted = false;
    int FSizingCol = -1;
    int FSizingStart = 0;
    bool FInHideEditor = false;
};
