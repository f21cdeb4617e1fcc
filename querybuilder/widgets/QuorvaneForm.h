#pragma once
// TQuorvaneForm: the builder window, "Quorvane for MySQL".
//
// The user builds one SELECT statement visually: the schema tree on the right lists the tables of
// the connected server; a table dropped on the diagram becomes a FROM entry with its window;
// ticking columns fills the select list; dragging one column onto another makes a join; the pages
// below the diagram edit the select list, the conditions, grouping and sorting; the SQL page
// shows and edits the statement as text and the Result page runs it.
//
// The statement lives in one query model (FSelect), replaced as a whole whenever a text is read
// or New is chosen; the table windows, join lines, grids and frames are rebuilt from it (RefreshAll
// and the narrower Sync... operations). The window's settings live in the registry and are
// written each time it is hidden.
//
// The components carry their usual names as object names; the add-in object reaches them through
// the public members below (MyConnection, the main menu, actDisconnect, the modal run).

#include "BuilderGrids.h"
#include "MySqlConnection.h"
#include "QueryStruct.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TConnector;
class TCriteriaGrid;
class TDataTable;
class TDiagramArea;
class TDrawGridEx;
class TMyConnectDialog;
class TMyMetaData;
class TNelMemo;
class TPageControl;
class TRegistry;
class TResultQuery;
class TTableForm;
class TfrGroup;
class TfrOrder;

class TQuorvaneForm : public QMainWindow, public IBuilderGridHost {
    Q_OBJECT
public:
    // The window as the add-in object makes it: no owner.
    static TQuorvaneForm *CreateEmbedded();
    explicit TQuorvaneForm(QWidget *parent = nullptr);
    ~TQuorvaneForm() override;

    // A SQL text handed in: read into the model while connected, else (or when it cannot be read)
    // shown raw on the SQL page.
    void SetSQL(const QString &text);
    // The current SQL: the text last handed in while disconnected, the SQL page's text while it
    // is the active page, else the model's text.
    QString GetSQL();
    // Whether GetSQL differs from the text of the last SetSQL.
    bool Modified();

    // Shows the window modal and waits until it is hidden; the modal result (mrCancel when it was
    // closed otherwise than by setting one).
    int ShowModal();
    // Setting a result other than 0 closes a modal window.
    void SetModalResult(int result);
    int ModalResult = 0;
    bool IsModal() const { return FModal; }
    // Asked before the window closes; false keeps it open. May set ModalResult.
    std::function<bool()> OnCloseQuery;

    // ---- IBuilderGridHost
    TSelect *GetSelect() const override { return FSelect.get(); }
    TDrawGridEx *SelectionGrid() const override { return dgSelection; }
    TDrawGridEx *JoinsGrid() const override { return dgJoins; }
    TAvailableColumns &AvailableColumns() override { return FAvailableColumns; }
    void SyncTableWindows() override;
    void SyncConnectors() override;
    void UpdateSelectionRows() override;
    void UpdateJoinRows() override;
    TCriterion *WhereRoot() override;
    void RemoveJoin(TCriterion *condition) override;

    // ---- The model and what is built from it
    // Reads a text into a new model; on success the new model replaces the old one (RefreshAll),
    // on a reading error the old model stays and the error goes on.
    void ParseSQL(const QString &text);
    void ShowRawText(const QString &text);
    void NewSQL();
    void RefreshAll();
    void PruneModel();
    void ColumnsChanged();
    void RefreshFramePages();
    TCriterion *NewWhereRoot();
    TCriterion *NewHavingRoot();
    // A schema tree node at (x, y) of the diagram; a table that cannot be loaded adds nothing.
    void AddTable(QTreeWidgetItem *node, int x, int y);
    TTableForm *CreateTableWindow(TFromListItem *item, int x, int y);
    const QList<TTableForm *> &TableWindows() const { return FTableWindows; }
    // A join line drawn on the diagram (left: the column the drag ended on) and its removal.
    void DoLink(TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                TColumn *rightColumn);
    void DoUnlink(TConnector *line);

    // ---- Connection and schema
    void FillSchemaTree();
    // The table nodes keep their owner and table name in these roles; the text is only shown.
    static constexpr int OwnerRole = Qt::UserRole;
    static constexpr int TableRole = Qt::UserRole + 1;

    // ---- Pages: every change of the main page goes through pcMain (OnChanging, OnChange).
    bool SetActivePage(QWidget *page);

    // ---- Settings
    void LoadSettings();
    void SaveSettings();
    const QString &DefaultDir() const { return FDefaultDir; }
    static QString RegKey() { return QStringLiteral("Software\\Ostrelle\\Quorvane"); }
    static QString AppearanceKey() { return QStringLiteral("\\Software\\Ostrelle\\Quorvane\\Appearance"); }

    // The help page, beside the add-in library.
    static QString HelpFileName();

    // ---- Components
    platform::MySqlConnection MyConnection;
    std::unique_ptr<TMyConnectDialog> MyConnectDialog1;
    std::unique_ptr<TResultQuery> quResult;

    TPageControl *pcMain;
    QWidget *tsDataDiagram;
    QWidget *tsSQL;
    QWidget *tsResult;
    QSplitter *Splitter1;
    QWidget *pnLeft;
    QWidget *pnRight;
    QComboBox *cbOwner;
    QTreeWidget *tvSchema;
    QSplitter *Splitter2;
    QWidget *pnDiagram;
    TDiagramArea *sbDiagram;
    TPageControl *pcSelect;
    QWidget *tsSelection;
    QWidget *tsCriteria;
    QWidget *tsJoins;
    QWidget *tsGroup;
    QWidget *tsGroupCriteria;
    QWidget *tsSorting;
    QCheckBox *cbUniqueRecords;
    TDrawGridEx *dgSelection;
    TDrawGridEx *dgJoins;
    QToolBar *dcCriteria;
    QToolBar *dcGroupCriteria;
    TfrGroup *frGrouping;
    TfrOrder *frOrder;
    TNelMemo *meSQL;
    QTableView *dgResult;
    QToolBar *tbTools;
    QToolBar *tbSQL;
    QLabel *stConnectionStatus;
    QLabel *stUserStatus;
    QLabel *stStatus;
    QMenu *TablePopup;
    QMenu *LinkPopup;

    QAction *actConnect;
    QAction *actDisconnect;
    QAction *actLoadFromFile;
    QAction *actSaveToFile;
    QAction *actExit;
    QAction *actHelp;
    QAction *actAbout;
    QAction *actRun;
    QAction *actNewSQL;
    QAction *actCopyToClipboard;
    QAction *actAndCriterion;
    QAction *actOrCriterion;
    QAction *actInvertCriterion;
    QAction *actDeleteCriterion;
    QAction *actAndGroupCriterion;
    QAction *actOrGroupCriterion;
    QAction *actInvertGroupCriterion;
    QAction *actDeleteGroupCriterion;

    TCriteriaGrid *FWhereGrid;
    TCriteriaGrid *FHavingGrid;
    std::unique_ptr<TMyMetaData> FMetaData;
    std::unique_ptr<TSelect> FSelect;
    QString FSQL;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions();
    void BuildPages();
    void BuildDiagramPage();
    void BuildSelectPages();
    void BuildBars();
    QAction *MakeAction(const char *name, const QString &caption, const QString &hint,
                        const QKeySequence &shortcut, void (TQuorvaneForm::*handler)());
    // Runs a handler; a failure is shown through the prompts service.
    void Guarded(const std::function<void()> &body);
    static void ShowError(const std::exception &e);
    // The schema tree: a drag from it carries its node's owner and table.
    QTreeWidget *MakeSchemaTree(QWidget *parent);
    // A drag from the schema tree over the diagram's canvas, and its drop; false for other events.
    bool DiagramDragEvent(QEvent *event);
    static int RightEdge(const QWidget *widget) { return widget->x() + widget->width(); }

    void actConnectExecute();
    void actDisconnectExecute();
    void actLoadFromFileExecute();
    void actSaveToFileExecute();
    void actExitExecute();
    void actHelpExecute();
    void actAboutExecute();
    void actRunExecute();
    void actNewSQLExecute();
    void actCopyToClipboardExecute();
    void UpdateActions();

    void MyConnectionAfterConnect();
    void MyConnectionAfterDisconnect();
    void cbOwnerChange(int index);
    // The node under the mouse.
    void tvSchemaDblClick(QTreeWidgetItem *node);
    void pcMainChanging(QWidget *newPage, bool &allow);
    void pcMainChange();
    void pcSelectChange();
    void cbUniqueRecordsClick();
    // The node a drag from the tree started on; the diagram takes only table nodes.
    bool sbDiagramDragOver() const;
    void sbDiagramDragDrop(const QPoint &canvasPos);
    void ResetSchemaTree();
    void ApplySplitters();
    void tvSchemaExpandedChanged(QTreeWidgetItem *node);

    // Whether a condition only names FROM entries still in the model; drops the others.
    bool PruneCriteria(TCriterion *criterion);
    bool InFromList(const TFromListItem *entry) const;
    TTableForm *WindowOf(const TFromListItem *entry) const;
    void ReplaceModel(std::unique_ptr<TSelect> select);

    QList<TTableForm *> FTableWindows;
    std::unique_ptr<TBuilderGrids> FGrids;
    TAvailableColumns FAvailableColumns;
    QString FDefaultDir;
    std::unique_ptr<TRegistry> FRegIni;
    QTreeWidgetItem *FDraggedNode = nullptr;
    bool FModal = false;
    QEventLoop *FModalLoop = nullptr;
    // The splitter positions to apply once the window is laid out.
    int FSplitterWidth = 186;
    int FHSplitterHeight = 190;
    bool FSplittersPending = true;
};
