/*
 * Builds the window's nested pages and carries the query between the FSelect model, the SQL text
 * and the result rows. BuildPages makes the outer pages and calls BuildDiagramPage, which in turn
 * calls BuildSelectPages for the inner ones. On a change of outer page pcMainChanging comes first
 * and may refuse it: it hands edited SQL text to ParseSQL and opens the result query. pcMainChange
 * then works on the page that became active, closing the results or refilling the SQL text.
 * FSelect, quResult and the criterion actions must exist before building starts, because they are
 * used on the spot.
 */
#include "QuorvaneForm.h"

// The builder window's pages: how they are built, and what happens when the user changes them.

#include "CriteriaGrid.h"
#include "DataDiagram.h"
#include "DrawGridEx.h"
#include "GroupFrame.h"
#include "NelMemo.h"
#include "OrderFrame.h"
#include "PageControl.h"
#include "ResultQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The page is made without a parent; the page control it is added to comes later. The name goes
// through QLatin1String, so it has to be plain Latin-1 text.
QWidget *PlainPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}

// Constructing the layout with the widget installs it there, so callers only add children. A
// widget holds one layout, so call this once for each widget.
QVBoxLayout *TightLayout(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building the pages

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
    // The view does not take ownership of its model; quResult stays with the form and has to
    // outlive its use here.
    dgResult->setModel(quResult.get());
    dgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgResult->installEventFilter(this);
    TightLayout(tsResult)->addWidget(dgResult);

    pcMain->AddPage(tsDataDiagram, QStringLiteral("Data Diagram"));
    pcMain->AddPage(tsSQL, QStringLiteral("SQL"));
    pcMain->AddPage(tsResult, QStringLiteral("Result"));
    // The handlers are attached after the pages are added, so a page change caused by adding them
    // cannot reach code that expects a finished window. pcMainChanging goes without Guarded
    // because it catches errors itself and turns them into a refusal.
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
    // Extra width goes to the diagram side when the window grows, while the schema side keeps its
    // size. Splitter2 does the same in height, favouring the diagram over pcSelect.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    cbOwner = new QComboBox(pnRight);
    cbOwner->setObjectName(QStringLiteral("cbOwner"));
    // This signal also fires when code changes the index, so filling or resetting the combo box
    // reaches cbOwnerChange just as a user's choice does.
    connect(cbOwner, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([&] { cbOwnerChange(index); }); });
    tvSchema = MakeSchemaTree(pnRight);
    tvSchema->setObjectName(QStringLiteral("tvSchema"));
    tvSchema->setHeaderHidden(true);
    tvSchema->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSchema->setDragEnabled(true);
    // The tree is a drag source only: its nodes can be dragged out, but nothing can be dropped
    // into it.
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
    // Qt delivers drag and drop events only to widgets that accept drops. The event filter then
    // lets the form see the canvas's events before the canvas handles them.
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
    // The menu actions below capture this raw pointer, so the diagram area must keep the same
    // manager for as long as the menus can be used.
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
    // Uses clicked, which setChecked does not emit, so showing the model's Distinct value in the
    // box does not write it back to the model.
    connect(cbUniqueRecords, &QCheckBox::clicked, this, [this] { Guarded([this] { cbUniqueRecordsClick(); }); });
    const TGridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    dgSelection = new TDrawGridEx(tsSelection);
    dgSelection->setObjectName(QStringLiteral("dgSelection"));
    dgSelection->SetColCount(6);
    dgSelection->SetFixedCols(0);
    dgSelection->SetDefaultRowHeight(16);
    dgSelection->SetOptions(lines | goColSizing | goRowMoving | goEditing);
    // The widths add up to 480 and are the same six as in TSelectionGrid::MakeShape; change both
    // together.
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

    // Builds one criteria page, a text-only toolbar above a grid, for both WHERE and HAVING. The
    // grid comes back through the reference parameter, so FWhereGrid or FHavingGrid is already set
    // when the next statement uses it. newRoot supplies the root criterion on the grid's request,
    // and the caller sets the existing root afterwards.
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
    // Attached last, so pcSelectChange cannot run before the frames and grids it refreshes are in
    // place.
    pcSelect->OnChange = [this] { Guarded([this] { pcSelectChange(); }); };
}

void TQuorvaneForm::ApplySplitters()
{
    FSplittersPending = false;
    // Pixels left for the two panes once the handle is taken off. With a width of 1000, a handle
    // of 5 and FSplitterWidth 200, the panes get 795 and 200. If the window is narrower than the
    // stored size, the first pane is asked for 0 rather than a negative width. The splitters must
    // already have their laid-out size, or the sums start from a wrong width.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({std::max(0, total - FSplitterWidth), FSplitterWidth});
    const int height = Splitter2->height() - Splitter2->handleWidth();
    Splitter2->setSizes({std::max(0, height - FHSplitterHeight), FHSplitterHeight});
}

// ---------------------------------------------------------------------------------------------
// Changing pages

bool TQuorvaneForm::SetActivePage(QWidget *page)
{
    return pcMain->SetActivePage(page);
}

void TQuorvaneForm::pcMainChanging(QWidget *newPage, bool &allow)
{
    // Edited text is parsed before the Result page is dealt with, so that GetSQL below works after
    // the user's changes have been read. Unedited text is not parsed again.
    if (pcMain->ActivePage() == tsSQL && meSQL->Modified()) {
        // Cleared first: when the text cannot be read, the next try leaves the page.
        meSQL->SetModified(false);
        try {
            ParseSQL(meSQL->Text());
        } catch (const std::exception &e) {
            // Refusing the change keeps the user on the SQL page with the text still there. The
            // early return also keeps a statement from being run after a failed parse.
            allow = false;
            ShowError(e);
            return;
        }
    }
    if (newPage == tsResult) {
        try {
            // Closing first drops the old rows, so a failure in GetSQL or Open leaves an empty
            // grid instead of the results of an earlier statement. The page is then refused, and
            // the user stays where they were.
            quResult->Close();
            quResult->SQL = GetSQL();
            quResult->Open();
        } catch (const std::exception &e) {
            allow = false;
            ShowError(e);
        }
    }
}

void TQuorvaneForm::pcMainChange()
{
    // Results are held only while their page is showing. Closing is harmless when the query is
    // already closed, so this needs no check of the page that was left.
    if (pcMain->ActivePage() != tsResult)
        quResult->Close();
    if (pcMain->ActivePage() == tsSQL) {
        // Without a connection the stored FSQL text is shown instead of one written from the
        // model. Either way the memo is overwritten, so text that failed to parse and was then
        // left behind is gone on return.
        meSQL->SetText(MyConnection.Connected() ? FSelect->GetSQL() : FSQL);
        // Text filled in by the program must not count as an edit, or leaving the page would parse
        // it again.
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

void TQuorvaneForm::actRunExecute()
{
    // Run is just a page switch: the statement is executed in pcMainChanging, and a failure there
    // leaves the current page active. UpdateActions disables the action on the Result page itself.
    SetActivePage(tsResult);
}
