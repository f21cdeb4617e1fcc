#include "QuorvaneForm.h"

#include "AtomicFile.h"
#include "CriteriaGrid.h"
#include "DataDiagram.h"
#include "DrawGridEx.h"
#include "EventGuard.h"
#include "MyMetaData.h"
#include "NelMemo.h"
#include "Opener.h"
#include "OrderFrame.h"
#include "PageControl.h"
#include "Prompts.h"
#include "QuorvaneAbout.h"
#include "QuorvaneConnectForm.h"
#include "Registry.h"
#include "ResultQuery.h"
#include "SQLParser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace {

const QString SchemaNodeMime = QStringLiteral("application/x-quorvane-schema-node");
const QString SqlFilter = QStringLiteral("SQL script|*.sql|All Files|*.*");

// The schema tree: a drag carries the node's owner and table in a format of ours, and the tree
// tells its owner which node a drag starts from.
class TSchemaTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> OnStartDrag;

protected:
    QStringList mimeTypes() const override { return {SchemaNodeMime}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        QStringList names;
        for (const QTreeWidgetItem *item : items)
            names << item->data(0, TQuorvaneForm::OwnerRole).toString()
                  << item->data(0, TQuorvaneForm::TableRole).toString();
        data->setData(SchemaNodeMime, names.join(QLatin1Char('\n')).toUtf8());
        return data;
    }
    void startDrag(Qt::DropActions actions) override
    {
        if (OnStartDrag)
            OnStartDrag();
        QTreeWidget::startDrag(actions);
    }
};

QString ErrorText(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return QString::fromLocal8Bit(e.what());
}

void ShowError(const QString &message)
{
    platform::Prompts().MessageDlg(message, mtError, mbOK);
}

QWidget *PlainPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}

QVBoxLayout *TightLayout(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

int RightEdge(const QWidget *widget)
{
    return widget->x() + widget->width();
}

} // namespace

template <typename F>
void TQuorvaneForm::Guarded(F &&body)
{
    try {
        body();
    } catch (const std::exception &e) {
        ShowError(ErrorText(e));
    } catch (...) {
        ShowError(QStringLiteral("Unknown failure"));
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

TQuorvaneForm *TQuorvaneForm::CreateEmbedded()
{
    return new TQuorvaneForm(nullptr);
}

TQuorvaneForm::TQuorvaneForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QuorvaneForm"));
    setWindowTitle(QStringLiteral("Quorvane for MySQL"));
    resize(780, 560);

    FMetaData = std::make_unique<TMyMetaData>();
    FMetaData->SetQuery(&MyConnection);
    FSelect = std::make_unique<TSelect>(FMetaData.get());
    quResult = std::make_unique<TResultQuery>(&MyConnection);
    MyConnectDialog1 = std::make_unique<TMyConnectDialog>();
    MyConnectDialog1->Parent = this;
    MyConnection.LoginPrompt = true;
    MyConnection.OnLogin = [this](platform::MySqlConnection &connection) {
        return MyConnectDialog1->Execute(connection);
    };
    MyConnection.AfterConnect = [this] { MyConnectionAfterConnect(); };
    MyConnection.AfterDisconnect = [this] { MyConnectionAfterDisconnect(); };

    BuildActions();
    BuildPages();
    BuildBars();

    pcMain->SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
    FGrids = CreateBuilderGrids(*this);
    SyncConnectors();
    UpdateSelectionRows();
    MyConnectionAfterDisconnect();

    FRegIni = std::make_unique<TRegistry>();
    LoadSettings();
}

TQuorvaneForm::~TQuorvaneForm()
{
    RunGuarded("TQuorvaneForm", [this] { actDisconnectExecute(); });
    MyConnection.AfterConnect = nullptr;
    MyConnection.AfterDisconnect = nullptr;
    MyConnection.OnLogin = nullptr;
    FGrids.reset();
    for (TTableForm *form : FTableWindows) {
        form->OnChange = nullptr;
        form->OnLink = nullptr;
        form->OnUnlink = nullptr;
        form->OnRemove = nullptr;
    }
    // The pages show the model: they go while it is still there.
    delete takeCentralWidget();
}

QAction *TQuorvaneForm::MakeAction(const char *name, const QString &caption, const QString &hint,
                                   const QKeySequence &shortcut, void (TQuorvaneForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, handler] {
        TQuorvaneForm *form = this;
        Guarded([form, handler] { (form->*handler)(); });
    });
    addAction(action);
    return action;
}

void TQuorvaneForm::BuildActions()
{
    QStyle *s = style();
    actConnect = MakeAction("actConnect", QStringLiteral("Connect"), QStringLiteral("Connect to database"),
                            QKeySequence(Qt::CTRL | Qt::Key_L), &TQuorvaneForm::actConnectExecute);
    actConnect->setIcon(s->standardIcon(QStyle::SP_DriveNetIcon));
    actDisconnect = MakeAction("actDisconnect", QStringLiteral("Disconnect"),
                               QStringLiteral("Disconnect from database"), {}, &TQuorvaneForm::actDisconnectExecute);
    actDisconnect->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    actLoadFromFile = MakeAction("actLoadFromFile", QStringLiteral("Load SQL From File..."),
                                 QStringLiteral("Load SQL from file"), {}, &TQuorvaneForm::actLoadFromFileExecute);
    actLoadFromFile->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    actSaveToFile = MakeAction("actSaveToFile", QStringLiteral("Save SQL To File..."), QStringLiteral("Save SQL to file"),
                               QKeySequence(Qt::CTRL | Qt::Key_S), &TQuorvaneForm::actSaveToFileExecute);
    actSaveToFile->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    actExit = MakeAction("actExit", QStringLiteral("Exit"), {}, QKeySequence(Qt::ALT | Qt::Key_X),
                         &TQuorvaneForm::actExitExecute);
    actHelp = MakeAction("actHelp", QStringLiteral("Quorvane for MySQL Help"), {}, {}, &TQuorvaneForm::actHelpExecute);
    actHelp->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    actAbout = MakeAction("actAbout", QStringLiteral("About..."), {}, {}, &TQuorvaneForm::actAboutExecute);
    actRun = MakeAction("actRun", QStringLiteral("Run"), QStringLiteral("Run SQL on server"), QKeySequence(Qt::Key_F9),
                        &TQuorvaneForm::actRunExecute);
    actRun->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    actNewSQL = MakeAction("actNewSQL", QStringLiteral("New"), QStringLiteral("New"),
                           QKeySequence(Qt::CTRL | Qt::Key_N), &TQuorvaneForm::actNewSQLExecute);
    actNewSQL->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    actCopyToClipboard = MakeAction("actCopyToClipboard", QStringLiteral("Copy To Clipboard"),
                                    QStringLiteral("Copy SQL to clipboard"), {}, &TQuorvaneForm::actCopyToClipboardExecute);

    // The criteria toolbars act on the grid of their own page.
    struct CriteriaAction {
        const char *Name;
        QString Caption;
        QString Hint;
        void (TCriteriaGrid::*Operation)();
    };
    const CriteriaAction criteria[] = {
        {"AndCriterion", QStringLiteral("AND"), QStringLiteral("Add 'AND' expression"), &TCriteriaGrid::AddAndCriterion},
        {"OrCriterion", QStringLiteral("OR"), QStringLiteral("Add 'OR' expression"), &TCriteriaGrid::AddOrCriterion},
        {"InvertCriterion", QStringLiteral("NOT"), QStringLiteral("Invert current expression"),
         &TCriteriaGrid::InvertCriterion},
        {"DeleteCriterion", QStringLiteral("Delete"), QStringLiteral("Delete expression"),
         &TCriteriaGrid::DeleteCriterion},
    };
    QAction **whereActions[] = {&actAndCriterion, &actOrCriterion, &actInvertCriterion, &actDeleteCriterion};
    QAction **havingActions[] = {&actAndGroupCriterion, &actOrGroupCriterion, &actInvertGroupCriterion,
                                 &actDeleteGroupCriterion};
    for (int i = 0; i < 4; ++i) {
        const CriteriaAction &c = criteria[i];
        for (bool having : {false, true}) {
            QString name = QStringLiteral("act") + QLatin1String(c.Name);
            if (having)
                name.replace(QStringLiteral("Criterion"), QStringLiteral("GroupCriterion"));
            auto *action = new QAction(c.Caption, this);
            action->setObjectName(name);
            action->setToolTip(c.Hint);
            action->setStatusTip(c.Hint);
            const auto operation = c.Operation;
            connect(action, &QAction::triggered, this, [this, having, operation] {
                TCriteriaGrid *grid = having ? FHavingGrid : FWhereGrid;
                Guarded([grid, operation] { (grid->*operation)(); });
            });
            *(having ? havingActions : whereActions)[i] = action;
        }
    }
}

void TQuorvaneForm::BuildPages()
{
    pcMain = new TPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    setCentralWidget(pcMain);

    tsDataDiagram = PlainPage("tsDataDiagram");
    tsSQL = PlainPage("tsSQL");
    tsResult = PlainPage("tsResult");
    BuildDiagramPage();

    meSQL = new TNelMemo(tsSQL);
    meSQL->setObjectName(QStringLiteral("meSQL"));
    TightLayout(tsSQL)->addWidget(meSQL);

    dgResult = new QTableView(tsResult);
    dgResult->setObjectName(QStringLiteral("dgResult"));
    dgResult->setModel(quResult.get());
    dgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgResult->installEventFilter(this);
    TightLayout(tsResult)->addWidget(dgResult);

    pcMain->AddPage(tsDataDiagram, QStringLiteral("Data Diagram"));
    pcMain->AddPage(tsSQL, QStringLiteral("SQL"));
    pcMain->AddPage(tsResult, QStringLiteral("Result"));
    pcMain->OnChanging = [this](QWidget *page, bool &allow) { pcMainChanging(page, allow); };
    pcMain->OnChange = [this] { Guarded([this] { pcMainChange(); }); };
}

void TQuorvaneForm::BuildDiagramPage()
{
    Splitter1 = new QSplitter(Qt::Horizontal, tsDataDiagram);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    TightLayout(tsDataDiagram)->addWidget(Splitter1);

    pnLeft = new QWidget;
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    pnRight = new QWidget;
    pnRight->setObjectName(QStringLiteral("pnRight"));
    Splitter1->addWidget(pnLeft);
    Splitter1->addWidget(pnRight);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    cbOwner = new QComboBox(pnRight);
    cbOwner->setObjectName(QStringLiteral("cbOwner"));
    connect(cbOwner, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([&] { cbOwnerChange(index); }); });
    auto *tree = new TSchemaTree(pnRight);
    tree->OnStartDrag = [this] {
        const QList<QTreeWidgetItem *> selected = tvSchema->selectedItems();
        FDraggedNode = selected.isEmpty() ? nullptr : selected.first();
    };
    tvSchema = tree;
    tvSchema->setObjectName(QStringLiteral("tvSchema"));
    tvSchema->setHeaderHidden(true);
    tvSchema->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSchema->setDragEnabled(true);
    tvSchema->setDragDropMode(QAbstractItemView::DragOnly);
    tvSchema->setExpandsOnDoubleClick(true);
    connect(tvSchema, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { tvSchemaExpandedChanged(node); });
    connect(tvSchema, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) { tvSchemaExpandedChanged(node); });
    connect(tvSchema, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { Guarded([&] { tvSchemaDblClick(node); }); });
    auto *right = TightLayout(pnRight);
    right->addWidget(cbOwner);
    right->addWidget(tvSchema, 1);

    Splitter2 = new QSplitter(Qt::Vertical, pnLeft);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    TightLayout(pnLeft)->addWidget(Splitter2);
    pnDiagram = new QWidget;
    pnDiagram->setObjectName(QStringLiteral("pnDiagram"));
    sbDiagram = new TDiagramArea(pnDiagram);
    TightLayout(pnDiagram)->addWidget(sbDiagram);
    sbDiagram->Canvas()->setAcceptDrops(true);
    sbDiagram->Canvas()->installEventFilter(this);
    Splitter2->addWidget(pnDiagram);

    pcSelect = new TPageControl;
    pcSelect->setObjectName(QStringLiteral("pcSelect"));
    pcSelect->setMinimumSize(320, 190);
    Splitter2->addWidget(pcSelect);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    BuildSelectPages();

    TablePopup = new QMenu(this);
    TablePopup->setObjectName(QStringLiteral("TablePopup"));
    TConnectorManager *manager = sbDiagram->Manager();
    connect(TablePopup->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this, manager] { Guarded([&] { manager->RemovePopupTable(); }); });
    connect(TablePopup->addAction(QStringLiteral("Select All")), &QAction::triggered, this,
            [this, manager] { Guarded([&] { manager->CheckAll(); }); });
    connect(TablePopup->addAction(QStringLiteral("Unselect All")), &QAction::triggered, this,
            [this, manager] { Guarded([&] { manager->UncheckAll(); }); });
    LinkPopup = new QMenu(this);
    LinkPopup->setObjectName(QStringLiteral("LinkPopup"));
    connect(LinkPopup->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this, manager] { Guarded([&] { manager->DeletePopupLine(); }); });
}

void TQuorvaneForm::BuildSelectPages()
{
    tsSelection = PlainPage("tsSelection");
    tsCriteria = PlainPage("tsCriteria");
    tsJoins = PlainPage("tsJoins");
    tsGroup = PlainPage("tsGroup");
    tsGroupCriteria = PlainPage("tsGroupCriteria");
    tsSorting = PlainPage("tsSorting");

    cbUniqueRecords = new QCheckBox(QStringLiteral("&Unique Records"), tsSelection);
    cbUniqueRecords->setObjectName(QStringLiteral("cbUniqueRecords"));
    connect(cbUniqueRecords, &QCheckBox::clicked, this, [this] { Guarded([this] { cbUniqueRecordsClick(); }); });
    const TGridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    dgSelection = new TDrawGridEx(tsSelection);
    dgSelection->setObjectName(QStringLiteral("dgSelection"));
    dgSelection->SetColCount(6);
    dgSelection->SetFixedCols(0);
    dgSelection->SetDefaultRowHeight(16);
    dgSelection->SetOptions(lines | goColSizing | goRowMoving | goEditing);
    const int widths[] = {125, 65, 85, 70, 75, 60};
    for (int i = 0; i < 6; ++i)
        dgSelection->SetColWidth(i, widths[i]);
    auto *selection = TightLayout(tsSelection);
    selection->addWidget(cbUniqueRecords);
    selection->addWidget(dgSelection, 1);

    dgJoins = new TDrawGridEx(tsJoins);
    dgJoins->setObjectName(QStringLiteral("dgJoins"));
    dgJoins->SetDefaultColWidth(90);
    dgJoins->SetColCount(5);
    dgJoins->SetFixedCols(0);
    dgJoins->SetDefaultRowHeight(16);
    dgJoins->SetOptions(lines | goColSizing | goEditing);
    TightLayout(tsJoins)->addWidget(dgJoins);

    auto criteriaPage = [this](QWidget *page, const char *dockName, const QString &barName,
                               std::initializer_list<QAction *> actions, TCriteriaGrid *&grid,
                               std::function<TCriterion *()> newRoot) {
        auto *bar = new QToolBar(barName, page);
        bar->setObjectName(QLatin1String(dockName));
        bar->setFixedHeight(26);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (QAction *action : actions)
            bar->addAction(action);
        grid = new TCriteriaGrid(page);
        grid->SetSelect(FSelect.get());
        grid->SetOnNewRoot(std::move(newRoot));
        auto *layout = TightLayout(page);
        layout->addWidget(bar);
        layout->addWidget(grid, 1);
        return bar;
    };
    dcCriteria = criteriaPage(tsCriteria, "dcCriteria", QStringLiteral("Criteria"),
                              {actAndCriterion, actOrCriterion, actInvertCriterion, actDeleteCriterion}, FWhereGrid,
                              [this] { return NewWhereRoot(); });
    FWhereGrid->setObjectName(QStringLiteral("FWhereGrid"));
    FWhereGrid->SetRoot(FSelect->Where.get());
    dcGroupCriteria = criteriaPage(tsGroupCriteria, "dcGroupCriteria", QStringLiteral("GroupCriteria"),
                                   {actAndGroupCriterion, actOrGroupCriterion, actInvertGroupCriterion,
                                    actDeleteGroupCriterion},
                                   FHavingGrid, [this] { return NewHavingRoot(); });
    FHavingGrid->setObjectName(QStringLiteral("FHavingGrid"));
    FHavingGrid->SetRoot(FSelect->Having.get());

    frGrouping = new TfrGroup(tsGroup);
    frGrouping->setObjectName(QStringLiteral("frGrouping"));
    frGrouping->SetSelect(FSelect.get());
    TightLayout(tsGroup)->addWidget(frGrouping);
    frOrder = new TfrOrder(tsSorting);
    frOrder->setObjectName(QStringLiteral("frOrder"));
    frOrder->SetSelect(FSelect.get());
    TightLayout(tsSorting)->addWidget(frOrder);

    pcSelect->AddPage(tsSelection, QStringLiteral("Selection"));
    pcSelect->AddPage(tsCriteria, QStringLiteral("Criteria"));
    pcSelect->AddPage(tsJoins, QStringLiteral("Joins"));
    pcSelect->AddPage(tsGroup, QStringLiteral("Group"));
    pcSelect->AddPage(tsGroupCriteria, QStringLiteral("Group Criteria"));
    pcSelect->AddPage(tsSorting, QStringLiteral("Sorting"));
    pcSelect->OnChange = [this] { Guarded([this] { pcSelectChange(); }); };
}

void TQuorvaneForm::BuildBars()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({actConnect, actDisconnect});
    file->addSeparator();
    file->addActions({actLoadFromFile, actSaveToFile});
    file->addSeparator();
    file->addAction(actExit);
    bar->addMenu(QStringLiteral("&SQL"))->addActions({actNewSQL, actRun, actCopyToClipboard});
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelp);
    help->addSeparator();
    help->addAction(actAbout);

    tbTools = addToolBar(QStringLiteral("Tools"));
    tbTools->setObjectName(QStringLiteral("Tools"));
    tbTools->addActions({actConnect, actLoadFromFile, actSaveToFile});
    tbSQL = addToolBar(QStringLiteral("SQL"));
    tbSQL->setObjectName(QStringLiteral("SQL"));
    tbSQL->addActions({actNewSQL, actRun, actCopyToClipboard});

    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("Status"));
    status->setSizeGripEnabled(true);
    auto label = [status](const char *name, int width) {
        auto *l = new QLabel(status);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width > 0)
            l->setFixedWidth(width);
        status->addWidget(l, width > 0 ? 0 : 1);
        return l;
    };
    stConnectionStatus = label("stConnectionStatus", 100);
    stUserStatus = label("stUserStatus", 150);
    stStatus = label("stStatus", 0);
}

// ---------------------------------------------------------------------------------------------
// Events

bool TQuorvaneForm::event(QEvent *event)
{
    return GuardedEvent("TQuorvaneForm", event, [&] { return QMainWindow::event(event); });
}

void TQuorvaneForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FSplittersPending)
        ApplySplitters();
}

void TQuorvaneForm::ApplySplitters()
{
    FSplittersPending = false;
    const int total = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({std::max(0, total - FSplitterWidth), FSplitterWidth});
    const int height = Splitter2->height() - Splitter2->handleWidth();
    Splitter2->setSizes({std::max(0, height - FHSplitterHeight), FHSplitterHeight});
}

void TQuorvaneForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A window minimised by the window system is not hidden by the user.
    if (!event->spontaneous())
        Guarded([this] { SaveSettings(); });
    if (FModalLoop)
        FModalLoop->quit();
}

void TQuorvaneForm::closeEvent(QCloseEvent *event)
{
    if (FModal && ModalResult == 0)
        ModalResult = mrCancel;
    bool canClose = true;
    if (OnCloseQuery)
        Guarded([&] { canClose = OnCloseQuery(); });
    if (!canClose) {
        if (FModal && ModalResult == mrCancel)
            ModalResult = 0;
        event->ignore();
        return;
    }
    event->accept();
}

int TQuorvaneForm::ShowModal()
{
    ModalResult = 0;
    FModal = true;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    FModalLoop = &loop;
    if (isVisible())
        loop.exec();
    FModalLoop = nullptr;
    FModal = false;
    setWindowModality(Qt::NonModal);
    return ModalResult == 0 ? mrCancel : ModalResult;
}

void TQuorvaneForm::SetModalResult(int result)
{
    ModalResult = result;
    if (FModal && result != 0)
        close();
}

bool TQuorvaneForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sbDiagram->Canvas()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasFormat(SchemaNodeMime) && sbDiagramDragOver())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasFormat(SchemaNodeMime) && sbDiagramDragOver()) {
                drop->acceptProposedAction();
                const QPoint pos = drop->position().toPoint();
                Guarded([&] { sbDiagramDragDrop(pos); });
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    } else if (watched == dgResult && event->type() == QEvent::KeyPress) {
        // Ctrl+Tab and Ctrl+Shift+Tab leave the result grid for the next or previous page.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            Guarded([&] { pcMain->SelectNextPage(!back); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Text in and out

void TQuorvaneForm::SetSQL(const QString &text)
{
    if (MyConnection.Connected()) {
        try {
            ParseSQL(text);
            FSQL = FSelect->GetSQL();
            SetActivePage(tsDataDiagram);
            return;
        } catch (const std::exception &) {
            // A text the builder cannot read is shown as it is.
        }
    }
    ShowRawText(text);
}

QString TQuorvaneForm::GetSQL()
{
    if (!MyConnection.Connected())
        return FSQL;
    if (pcMain->ActivePage() == tsSQL)
        return meSQL->Text();
    return FSelect->GetSQL();
}

bool TQuorvaneForm::Modified()
{
    return GetSQL() != FSQL;
}

void TQuorvaneForm::ShowRawText(const QString &text)
{
    ParseSQL(QString());
    FSQL = text;
    SetActivePage(tsSQL);
    meSQL->SetText(text);
    meSQL->SetModified(false);
}

void TQuorvaneForm::ParseSQL(const QString &text)
{
    dgSelection->HideEditor();
    auto select = std::make_unique<TSelect>(FMetaData.get());
    if (!text.isEmpty())
        ReadSelect(text, *select);
    ReplaceModel(std::move(select));
    RefreshAll();
}

void TQuorvaneForm::ReplaceModel(std::unique_ptr<TSelect> select)
{
    // Nothing may point into the old model once it is gone: the windows keep only their tables
    // (for reuse), the criteria grids drop their trees.
    for (TTableForm *form : FTableWindows) {
        form->FromItem = nullptr;
        form->Select = nullptr;
    }
    for (TTableForm *form : FTableWindows)
        for (TConnector *line : form->Connectors)
            line->Join = nullptr;
    FWhereGrid->SetRoot(nullptr);
    FHavingGrid->SetRoot(nullptr);
    FAvailableColumns.clear();
    FSelect = std::move(select);
    // An edit of the SQL page made before the model was replaced is not read over the new one.
    meSQL->SetModified(false);
}

void TQuorvaneForm::NewSQL()
{
    dgSelection->HideEditor();
    ReplaceModel(std::make_unique<TSelect>(FMetaData.get()));
    RefreshAll();
    SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
}

// ---------------------------------------------------------------------------------------------
// Keeping windows, lines, grids and frames in step with the model

bool TQuorvaneForm::InFromList(const TFromListItem *entry) const
{
    return entry && FSelect->FromList.IndexOf(entry) >= 0;
}

TTableForm *TQuorvaneForm::WindowOf(const TFromListItem *entry) const
{
    for (TTableForm *form : FTableWindows)
        if (form->FromItem == entry)
            return form;
    return nullptr;
}

TTableForm *TQuorvaneForm::CreateTableWindow(TFromListItem *item, int x, int y)
{
    auto *form = new TTableForm(sbDiagram);
    form->move(x, y);
    form->SetSelect(FSelect.get());
    form->SetFromItem(item);
    form->SetOnChange([this](TTableForm *) { Guarded([this] { ColumnsChanged(); }); });
    form->OnLink = [this](TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                          TColumn *rightColumn) {
        Guarded([&] { DoLink(line, leftColumn, leftFrom, rightFrom, rightColumn); });
    };
    form->OnUnlink = [this](TConnector *line) { Guarded([&] { DoUnlink(line); }); };
    form->OnRemove = [this](TTableForm *) { Guarded([this] { RefreshAll(); }); };
    form->TablePopup = TablePopup;
    form->LinkPopup = LinkPopup;
    form->show();
    FTableWindows.append(form);
    return form;
}

void TQuorvaneForm::SyncTableWindows()
{
    const int last = static_cast<int>(FTableWindows.size()) - 1;
    int next = 0;
    int x = 32;
    for (const auto &owned : FSelect->FromList) {
        TFromListItem *entry = owned.get();
        int found = -1;
        for (int i = next; i <= last && found < 0; ++i)
            if (FTableWindows[i]->FromItem == entry)
                found = i;
        for (int i = next; i <= last && found < 0; ++i)
            if (FTableWindows[i]->Table == entry->Table)
                found = i;
        if (found >= 0) {
            TTableForm *form = FTableWindows[found];
            if (RightEdge(form) > x)
                x = RightEdge(form) + 32;
            form->SetSelect(FSelect.get());
            form->SetFromItem(entry);
            FTableWindows.move(found, next);
            ++next;
        } else {
            CreateTableWindow(entry, 0, 32);
        }
    }
    // The windows left over between the reused ones and the new ones go, with their lines.
    for (int i = last; i >= next; --i) {
        TTableForm *form = FTableWindows.takeAt(i);
        form->Free();
    }
    // The new windows (appended after the reused ones) line up to the right of them.
    for (int i = next; i < FTableWindows.size(); ++i) {
        TTableForm *form = FTableWindows[i];
        form->move(x, form->y());
        x = RightEdge(form) + 32;
    }
    for (TTableForm *form : FTableWindows)
        form->UpdateChecks();
}

void TQuorvaneForm::RefreshAll()
{
    SyncTableWindows();
    PruneModel();
    ColumnsChanged();
    SyncConnectors();
    FWhereGrid->SetSelect(FSelect.get());
    FWhereGrid->SetRoot(FSelect->Where.get());
    FHavingGrid->SetSelect(FSelect.get());
    FHavingGrid->SetRoot(FSelect->Having.get());
    const QSignalBlocker blocker(cbUniqueRecords);
    cbUniqueRecords->setChecked(FSelect->Distinct);
}

bool TQuorvaneForm::PruneCriteria(TCriterion *criterion)
{
    if (criterion->Kind != TCriterion::KindSimple || criterion->Children.Count() > 0) {
        for (int i = criterion->Children.Count() - 1; i >= 0; --i)
            if (!PruneCriteria(criterion->Children[i]))
                criterion->Children.Delete(i);
        return true;
    }
    auto gone = [this](const TExpression &e) { return e.FromItem && !InFromList(e.FromItem); };
    if (!gone(criterion->Left) && !gone(criterion->Right))
        return true;
    FSelect->JoinCriteria.removeAll(criterion);
    return false;
}

void TQuorvaneForm::PruneModel()
{
    TSelect &s = *FSelect;
    auto gone = [this](const TExpression &e) { return e.FromItem && !InFromList(e.FromItem); };
    for (int i = s.SelectList.Count() - 1; i >= 0; --i)
        if (gone(s.SelectList[i]->Expression))
            s.DeleteSelectItem(s.SelectList[i]);
    for (int i = s.OrderBy.Count() - 1; i >= 0; --i) {
        TOrderByItem *entry = s.OrderBy[i];
        if (!gone(entry->Expression))
            continue;
        if (TSelectListItem *item = entry->SelectItem) {
            item->OrderByItem = nullptr;
            s.SelectList.Remove(item);
        }
        s.OrderBy.Delete(i);
    }
    for (int i = s.GroupBy.Count() - 1; i >= 0; --i)
        if (gone(*s.GroupBy[i]))
            s.GroupBy.Delete(i);
    if (s.Where)
        PruneCriteria(s.Where.get());
    if (s.Having)
        PruneCriteria(s.Having.get());
    // A join read from a text lives in the later entry's ON clause; when it names a table that is
    // gone, the clause goes, and so do its join keywords (a JOIN without its ON is no statement).
    for (const auto &entry : s.FromList) {
        if (!entry->OnCriterion)
            continue;
        TCriterion *on = entry->OnCriterion.get();
        const bool group = on->Kind != TCriterion::KindSimple || on->Children.Count() > 0;
        const bool kept = PruneCriteria(on);
        if (!kept || (group && on->Children.Count() == 0)) {
            s.JoinCriteria.removeAll(entry->OnCriterion.get());
            entry->OnCriterion.reset();
            entry->JoinKeywords.clear();
        }
    }
}

void TQuorvaneForm::ColumnsChanged()
{
    UpdateSelectionRows();
    RefreshFramePages();
}

void TQuorvaneForm::UpdateSelectionRows()
{
    dgSelection->HideEditor();
    dgSelection->SetRowCount(FSelect->SelectList.Count() + 2);
    dgSelection->SetFixedRows(1);
    dgSelection->viewport()->update();
}

void TQuorvaneForm::UpdateJoinRows()
{
    dgJoins->SetRowCount(static_cast<int>(FSelect->JoinCriteria.size()) + 2);
    dgJoins->SetFixedRows(1);
}

void TQuorvaneForm::RefreshFramePages()
{
    frGrouping->SetSelect(FSelect.get());
    frOrder->SetSelect(FSelect.get());
    if (pcSelect->ActivePage() == tsGroup)
        frGrouping->RefreshLists();
    else if (pcSelect->ActivePage() == tsSorting)
        frOrder->RefreshLists();
}

void TQuorvaneForm::SyncConnectors()
{
    UpdateJoinRows();
    QList<TConnector *> leftOver;
    for (TTableForm *form : FTableWindows)
        for (TConnector *line : form->Connectors)
            if (!leftOver.contains(line))
                leftOver.append(line);
    for (TCriterion *join : FSelect->JoinCriteria) {
        const TExpression &l = join->Left;
        const TExpression &r = join->Right;
        if (!l.Column || !r.Column)
            continue;
        TTableForm *left = WindowOf(l.FromItem);
        TTableForm *right = WindowOf(r.FromItem);
        if (!left || !right || left == right)
            continue;
        TConnector *line = left->AddConnector(right, l.Column->Index(), r.Column->Index());
        line->Join = join;
        leftOver.removeAll(line);
    }
    for (TConnector *line : leftOver)
        delete line;
    dgJoins->viewport()->update();
}

TCriterion *TQuorvaneForm::NewWhereRoot()
{
    auto root = std::make_unique<TCriterion>();
    root->Kind = TCriterion::KindAnd;
    root->Hidden = true;
    FSelect->SetWhere(std::move(root));
    return FSelect->Where.get();
}

TCriterion *TQuorvaneForm::NewHavingRoot()
{
    FSelect->SetHaving(std::make_unique<TCriterion>());
    return FSelect->Having.get();
}

TCriterion *TQuorvaneForm::WhereRoot()
{
    if (!FSelect->Where) {
        NewWhereRoot();
        FWhereGrid->SetRoot(FSelect->Where.get());
    }
    return FSelect->Where.get();
}

// ---------------------------------------------------------------------------------------------
// Joins from the diagram

void TQuorvaneForm::DoLink(TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                           TColumn *rightColumn)
{
    TCriterion *root = WhereRoot();
    auto join = std::make_unique<TCriterion>();
    join->Hidden = true;
    join->Left.Column = leftColumn;
    join->Left.FromItem = leftFrom;
    join->Left.Text = leftColumn->Name;
    join->Right.Column = rightColumn;
    join->Right.FromItem = rightFrom;
    join->Right.Text = rightColumn->Name;
    join->Operator = QStringLiteral("=");
    line->Join = root->Children.Add(std::move(join));
    FSelect->JoinCriteria.append(line->Join);
    UpdateJoinRows();
}

void TQuorvaneForm::DoUnlink(TConnector *line)
{
    if (TCriterion *join = line->Join) {
        FSelect->JoinCriteria.removeAll(join);
        RemoveJoin(join);
        // The tree may have lost a group: the Criteria page shows it afresh.
        FWhereGrid->SetRoot(FSelect->Where.get());
    }
    UpdateJoinRows();
    delete line;
}

namespace {

// Deletes a node anywhere below group; true when found.
bool DeleteBelow(TCriterion *group, const TCriterion *node)
{
    for (int i = 0; i < group->Children.Count(); ++i) {
        if (group->Children[i] == node) {
            group->Children.Delete(i);
            return true;
        }
        if (DeleteBelow(group->Children[i], node))
            return true;
    }
    return false;
}

// When a group is left with one child, that child takes the group's place among its parent's children.
void CollapseSingle(TCriterion *parent, TCriterion *group)
{
    if (group->Children.Count() != 1)
        return;
    auto only = group->Children.Extract(0);
    parent->Children.SetItem(parent->Children.IndexOf(group), std::move(only));
}

} // namespace

void TQuorvaneForm::RemoveJoin(TCriterion *condition)
{
    for (const TExpression *side : {&condition->Left, &condition->Right}) {
        TFromListItem *entry = side->FromItem;
        if (!InFromList(entry) || !entry->OnCriterion)
            continue;
        TCriterion *on = entry->OnCriterion.get();
        if (on->Children.Count() > 0 && on->Children[0] == condition) {
            entry->JoinKeywords.clear();
            entry->OnCriterion.reset(); // frees the condition with it
            return;
        }
    }
    TCriterion *root = FSelect->Where.get();
    if (!root)
        return;
    if (root->Children.IndexOf(condition) >= 0) {
        root->Children.Remove(condition);
        return;
    }
    if (TCriterion *g = GetVisibleItem(root->Children, 0)) {
        if (g->Children.IndexOf(condition) >= 0) {
            g->Children.Remove(condition);
            CollapseSingle(root, g);
            return;
        }
        for (const auto &c : g->Children) {
            if (c->Children.IndexOf(condition) >= 0) {
                c->Children.Remove(condition);
                CollapseSingle(g, c.get());
                return;
            }
        }
    }
    // Deeper than a join made here ever sits: taken out where it is, so that no condition of a
    // removed line stays in the statement.
    DeleteBelow(root, condition);
}

// ---------------------------------------------------------------------------------------------
// Tables from the schema tree

void TQuorvaneForm::AddTable(QTreeWidgetItem *node, int x, int y)
{
    const QString name = node ? node->data(0, TableRole).toString() : QString();
    if (!name.isEmpty()) {
        const QString owner = cbOwner->currentIndex() > 0 ? MyConnection.Database() : node->data(0, OwnerRole).toString();
        if (TDataTable *table = FMetaData->GetTable(owner, name)) {
            auto item = std::make_unique<TFromListItem>(QString(), table);
            FSelect->MakeTableAlias(item.get());
            CreateTableWindow(FSelect->FromList.Add(std::move(item)), x, y);
        }
    }
    SyncTableWindows();
    RefreshFramePages();
}

void TQuorvaneForm::tvSchemaDblClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    int x = 32;
    for (TTableForm *form : FTableWindows)
        if (RightEdge(form) > x)
            x = RightEdge(form) + 32;
    AddTable(node, x, 32);
}

bool TQuorvaneForm::sbDiagramDragOver() const
{
    return FDraggedNode && FDraggedNode->parent();
}

void TQuorvaneForm::sbDiagramDragDrop(const QPoint &canvasPos)
{
    AddTable(FDraggedNode, canvasPos.x(), canvasPos.y());
}

void TQuorvaneForm::tvSchemaExpandedChanged(QTreeWidgetItem *node)
{
    if (!node->parent())
        node->setIcon(0, style()->standardIcon(node->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

// ---------------------------------------------------------------------------------------------
// Connection and schema

void TQuorvaneForm::MyConnectionAfterConnect()
{
    stConnectionStatus->setText(QStringLiteral("Connected"));
    const platform::MySqlConnectionParams &params = MyConnection.Params();
    stUserStatus->setText((params.User + QLatin1Char('@') + params.Host).toUpper());
    const QStringList names = MyConnection.DatabaseNames();
    {
        const QSignalBlocker blocker(cbOwner);
        cbOwner->clear();
        cbOwner->addItem(QStringLiteral("(ALL)"));
        cbOwner->addItems(names);
        const QString database = MyConnection.Database();
        cbOwner->setCurrentIndex(database.isEmpty() ? 0 : cbOwner->findText(database, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
    FillSchemaTree();
    UpdateActions();
}

void TQuorvaneForm::MyConnectionAfterDisconnect()
{
    stConnectionStatus->setText(QStringLiteral("Disconnected"));
    stUserStatus->clear();
    {
        const QSignalBlocker blocker(cbOwner);
        cbOwner->clear();
    }
    ResetSchemaTree();
    quResult->Close();
    UpdateActions();
}

void TQuorvaneForm::cbOwnerChange(int index)
{
    if (index < 0)
        return;
    const QString previous = MyConnection.Database();
    try {
        MyConnection.SetDatabase(index == 0 ? QString() : cbOwner->itemText(index));
    } catch (...) {
        {
            const QSignalBlocker blocker(cbOwner);
            cbOwner->setCurrentIndex(previous.isEmpty() ? 0 : cbOwner->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        }
        RunGuarded("cbOwnerChange", [&] { MyConnection.SetDatabase(previous); });
        throw;
    }
    FillSchemaTree();
}

void TQuorvaneForm::ResetSchemaTree()
{
    FDraggedNode = nullptr;
    tvSchema->clear();
    auto *root = new QTreeWidgetItem(tvSchema, {QStringLiteral("Tables")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
}

void TQuorvaneForm::FillSchemaTree()
{
    tvSchema->setUpdatesEnabled(false);
    struct Restore {
        QTreeWidget *Tree;
        ~Restore() { Tree->setUpdatesEnabled(true); }
    } restore{tvSchema};
    ResetSchemaTree();
    QTreeWidgetItem *root = tvSchema->topLevelItem(0);
    const QIcon tableIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto addTable = [&](const QString &owner, const QString &table, const QString &text) {
        auto *node = new QTreeWidgetItem(root, {text});
        node->setData(0, OwnerRole, owner);
        node->setData(0, TableRole, table);
        node->setIcon(0, tableIcon);
    };
    const QString database = MyConnection.Database();
    if (!database.isEmpty()) {
        for (const QString &table : MyConnection.TableNames(database))
            addTable(database, table, table);
        return;
    }
    for (const QString &owner : MyConnection.DatabaseNames()) {
        QStringList tables;
        try {
            tables = MyConnection.TableNames(owner);
        } catch (const std::exception &) {
            continue; // a database that cannot be listed is left out
        }
        for (const QString &table : tables)
            addTable(owner, table, owner + QLatin1Char('.') + table);
    }
}

// ---------------------------------------------------------------------------------------------
// Pages

bool TQuorvaneForm::SetActivePage(QWidget *page)
{
    return pcMain->SetActivePage(page);
}

void TQuorvaneForm::pcMainChanging(QWidget *newPage, bool &allow)
{
    if (pcMain->ActivePage() == tsSQL && meSQL->Modified()) {
        // Cleared first: when the text cannot be read, the next try leaves the page.
        meSQL->SetModified(false);
        try {
            ParseSQL(meSQL->Text());
        } catch (const std::exception &e) {
            allow = false;
            ShowError(ErrorText(e));
            return;
        }
    }
    if (newPage == tsResult) {
        try {
            quResult->Close();
            quResult->SQL = GetSQL();
            quResult->Open();
        } catch (const std::exception &e) {
            allow = false;
            ShowError(ErrorText(e));
        }
    }
}

void TQuorvaneForm::pcMainChange()
{
    if (pcMain->ActivePage() != tsResult)
        quResult->Close();
    if (pcMain->ActivePage() == tsSQL) {
        meSQL->SetText(MyConnection.Connected() ? FSelect->GetSQL() : FSQL);
        meSQL->SetModified(false);
    }
    UpdateActions();
}

void TQuorvaneForm::pcSelectChange()
{
    RefreshFramePages();
}

void TQuorvaneForm::cbUniqueRecordsClick()
{
    FSelect->Distinct = cbUniqueRecords->isChecked();
}

void TQuorvaneForm::UpdateActions()
{
    actRun->setEnabled(pcMain->ActivePage() != tsResult);
}

// ---------------------------------------------------------------------------------------------
// Actions

void TQuorvaneForm::actConnectExecute()
{
    actDisconnectExecute();
    MyConnection.SetConnected(true);
}

void TQuorvaneForm::actDisconnectExecute()
{
    MyConnection.SetConnected(false);
}

void TQuorvaneForm::actLoadFromFileExecute()
{
    TFileDialogRequest request;
    request.Filter = SqlFilter;
    request.InitialDir = FDefaultDir;
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    FDefaultDir = QFileInfo(request.FileName).absolutePath();
    const QString text = QString::fromUtf8(platform::ReadWholeFile(request.FileName));
    ParseSQL(text);
    SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
}

void TQuorvaneForm::actSaveToFileExecute()
{
    TFileDialogRequest request;
    request.Filter = SqlFilter;
    request.DefaultExt = QStringLiteral("sql");
    request.InitialDir = FDefaultDir;
    request.FileName = QStringLiteral("Untitled");
    if (!platform::Prompts().SaveFileDialog(request))
        return;
    // Written as lines: each one ends with a line break.
    platform::WriteFileAtomically(request.FileName, (FSelect->GetSQL() + QStringLiteral("\r\n")).toUtf8());
    FDefaultDir = QFileInfo(request.FileName).absolutePath();
}

void TQuorvaneForm::actExitExecute()
{
    close();
}

QString TQuorvaneForm::HelpFileName()
{
    Dl_info info{};
    QString folder;
    if (dladdr(reinterpret_cast<void *>(&TQuorvaneForm::CreateEmbedded), &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder + QStringLiteral("/Quorvane.html");
}

void TQuorvaneForm::actHelpExecute()
{
    platform::Opener().OpenDocument(HelpFileName());
}

void TQuorvaneForm::actAboutExecute()
{
    TAboutForm about(this);
    platform::Prompts().ShowModal(&about);
}

void TQuorvaneForm::actRunExecute()
{
    SetActivePage(tsResult);
}

void TQuorvaneForm::actNewSQLExecute()
{
    NewSQL();
}

void TQuorvaneForm::actCopyToClipboardExecute()
{
    QGuiApplication::clipboard()->setText(FSelect->GetSQL());
}

// ---------------------------------------------------------------------------------------------
// Settings

void TQuorvaneForm::LoadSettings()
{
    TRegistry &reg = *FRegIni;
    auto readInt = [&reg](const QString &name, int fallback) {
        return reg.GetDataType(name) == rdInteger ? reg.ReadInteger(name) : fallback;
    };
    if (reg.OpenKey(QLatin1Char('\\') + RegKey(), false)) {
        const int state = readInt(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
        if (state == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
            QRect bounds(readInt(QStringLiteral("Left"), x()), readInt(QStringLiteral("Top"), y()),
                         readInt(QStringLiteral("Width"), width()), readInt(QStringLiteral("Height"), height()));
            const QSize screenSize = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry().size();
            if (bounds.left() > screenSize.width() - 20 || bounds.top() > screenSize.height() - 20)
                bounds.moveTo(0, 0);
            bounds.setWidth(std::min(bounds.width(), screenSize.width()));
            bounds.setHeight(std::min(bounds.height(), screenSize.height()));
            move(bounds.topLeft());
            resize(bounds.size());
        }
        FSplitterWidth = readInt(QStringLiteral("Splitter"), FSplitterWidth);
        FHSplitterHeight = readInt(QStringLiteral("HSplitter"), FHSplitterHeight);
    }
    if (reg.OpenKey(QStringLiteral("\\"), false))
        FDefaultDir = reg.GetDataType(QStringLiteral("DefaultDir")) == rdString ? reg.ReadString(QStringLiteral("DefaultDir")) : QString();
    if (reg.OpenKey(QLatin1Char('\\') + RegKey() + QStringLiteral("\\SelectionColumns"), false))
        for (int i = 0; i < dgSelection->ColCount(); ++i)
            dgSelection->SetColWidth(i, readInt(QString::number(i), dgSelection->ColWidth(i)));
    if (reg.OpenKey(AppearanceKey(), false) && reg.GetDataType(QStringLiteral("Layout")) == rdBinary)
        restoreState(reg.ReadBinaryData(QStringLiteral("Layout")));
    reg.CloseKey();
    if (isVisible())
        ApplySplitters();
}

void TQuorvaneForm::SaveSettings()
{
    TRegistry &reg = *FRegIni;
    reg.OpenKey(QLatin1Char('\\') + RegKey(), true);
    const Qt::WindowStates state = windowState();
    reg.WriteInteger(QStringLiteral("WindowState"), state.testFlag(Qt::WindowMaximized) ? 2 : 0);
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        reg.WriteInteger(QStringLiteral("Left"), x());
        reg.WriteInteger(QStringLiteral("Top"), y());
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
    reg.WriteInteger(QStringLiteral("Splitter"), pnRight->width());
    reg.WriteInteger(QStringLiteral("HSplitter"), pcSelect->height());
    if (!FDefaultDir.isEmpty()) {
        reg.OpenKey(QStringLiteral("\\"), true);
        reg.WriteString(QStringLiteral("DefaultDir"), FDefaultDir);
    }
    reg.OpenKey(QLatin1Char('\\') + RegKey() + QStringLiteral("\\SelectionColumns"), true);
    for (int i = 0; i < dgSelection->ColCount(); ++i)
        reg.WriteInteger(QString::number(i), dgSelection->ColWidth(i));
    reg.OpenKey(AppearanceKey(), true);
    reg.WriteBinaryData(QStringLiteral("Layout"), saveState());
    reg.CloseKey();
}
