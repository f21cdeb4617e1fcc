/*
 * Runs the to-do page of the main window: its list, its toolbar and its commands. The constructor
 * wraps the form's tree in a styled view and builds the actions; clicks and double clicks then
 * lead to the handlers further down. These find the record through the selected row, edit it in
 * the to-do dialog and, if the list changed, save and reload it. The records themselves live in
 * the main form's FTodoItems, so a row's number must match its record's index there.
 */
#include "TodoList.h"

#include "TodoDialog.h"
#include "TodoView.h"

#include "Guard.h"
#include "ItemFiles.h"
#include "MenuAction.h"
#include "OrvishMain.h"

#include "ProgramFolders.h"
#include "Prompts.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The column of the row that holds the entry's file.
constexpr int kFileColumn = 6;

} // namespace

TTodoList::TTodoList(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("TodoList"));

    // The styled view takes the list's place; it carries the list's name, so that the window's
    // saved layout and the document-bound enabling find it, and the rows stay the form's tree.
    QTreeWidget *report = Main.lvtodo;
    auto *pageLayout =
        report && report->parentWidget() ? qobject_cast<QBoxLayout *>(report->parentWidget()->layout()) : nullptr;
    if (report && pageLayout) {
        // State and position are read first, while the tree still stands in the layout under its
        // own name. The tree is renamed before the view takes "lvtodo", so that a search by that
        // name finds one widget.
        const bool enabled = report->isEnabled();
        const int at = pageLayout->indexOf(report);
        report->setObjectName(QStringLiteral("lvtodoReport"));
        View = new TTodoView(report);
        View->setObjectName(QStringLiteral("lvtodo"));
        pageLayout->insertWidget(at, View, 1);
        // The tree is enabled in its own right and the saved state moves to the view, which now
        // bears the name that the enabling looks for.
        report->setEnabled(true);
        View->setEnabled(enabled);
        connect(View, &TTodoView::ItemDoubleClicked, this,
                [this] { app::Guarded("lvtodoDblClick", [this] { lvtodoDblClick(); }); });
        connect(report->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { app::Guarded("lvtodoSelectItem", [this] { lvtodoSelectItem(); }); });
    }

    TBXItem4 = AddItem("TBXItem4", QStringLiteral("New ToDo"));
    medittodo = AddItem("medittodo", QStringLiteral("Edit ToDo"));
    mfiletodo = AddItem("mfiletodo", QStringLiteral("Open file.."));
    // Both commands need a selected row, so they start disabled and lvtodoSelectItem switches them
    // from then on.
    medittodo->setEnabled(false);
    mfiletodo->setEnabled(false);
    connect(TBXItem4, &QAction::triggered, this, [this] { app::Guarded("TBItem3Click", [this] { TBItem3Click(); }); });
    connect(medittodo, &QAction::triggered, this,
            [this] { app::Guarded("medittodoClick", [this] { medittodoClick(); }); });
    connect(mfiletodo, &QAction::triggered, this,
            [this] { app::Guarded("mfiletodoClick", [this] { mfiletodoClick(); }); });

    // The two double-click options exclude each other, as do the three views.
    mtododbclick = AddItem("mtododbclick", QStringLiteral("Open ToDo on Double Click"));
    mtodofiliopen = AddItem("mtodofiliopen", QStringLiteral("Open file on Double Click"));
    // An action group is exclusive by default: checking one option unchecks the other, which lets
    // lvtodoDblClick test just one of them.
    auto *clickGroup = new QActionGroup(this);
    for (QAction *option : {mtododbclick, mtodofiliopen}) {
        option->setCheckable(true);
        clickGroup->addAction(option);
    }
    mtodofiliopen->setChecked(true);

    TBXItem6 = AddItem("TBXItem6", QStringLiteral("Icons"));
    TBXItem7 = AddItem("TBXItem7", QStringLiteral("List"));
    TBXItem8 = AddItem("TBXItem8", QStringLiteral("Reports"));
    auto *viewGroup = new QActionGroup(this);
    const std::pair<QAction *, int> views[] = {
        {TBXItem6, TTodoView::vsIcon}, {TBXItem7, TTodoView::vsList}, {TBXItem8, TTodoView::vsReport}};
    for (const auto &[item, tag] : views) {
        item->setCheckable(true);
        // The view style travels in the action's data, and miconstodoClick reads it back from
        // there, so one handler serves all three.
        item->setData(tag);
        viewGroup->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { app::Guarded("miconstodoClick", [this, item] { miconstodoClick(item); }); });
    }
    // setChecked does not emit triggered, so this marks the entry without calling SetViewStyle.
    TBXItem8->setChecked(true);

    // Without this toolbar the actions still exist and work when triggered, but are not placed
    // anywhere here.
    if (auto *bar = Main.findChild<QToolBar *>(QStringLiteral("todotoolbar"))) {
        bar->addAction(TBXItem4);
        bar->addAction(medittodo);
        bar->addAction(mfiletodo);
        auto *options = new QMenu(QStringLiteral("Options"), bar);
        options->setObjectName(QStringLiteral("TBXSubmenuItem1"));
        options->addAction(mtododbclick);
        options->addAction(mtodofiliopen);
        QMenu *viewsMenu = options->addMenu(QStringLiteral("Views"));
        viewsMenu->setObjectName(QStringLiteral("TBXSubmenuItem2"));
        viewsMenu->addActions({TBXItem6, TBXItem7, TBXItem8});
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("todoOptionsButton"));
        button->setText(QStringLiteral("Options"));
        button->setMenu(options);
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
    }
}

QAction *TTodoList::AddItem(const char *Name, const QString &Caption)
{
    // A menu action, so that the window's saved layout keeps its check mark.
    auto *action = new TMenuAction(Caption, this);
    action->setObjectName(QLatin1String(Name));
    return action;
}

QString TTodoList::ProjectStore()
{
    return platform::ProfileFile(QLatin1String(itemfiles::kProjectsFile));
}

// Gives the top-level row of the first selected item, or -1 when there is no list or no selection.
// Callers use the number as the record's index too, so the rows must keep the order of FTodoItems.
int TTodoList::SelectedIndex() const
{
    QTreeWidget *report = FMain.lvtodo;
    if (!report)
        return -1;
    const QList<QTreeWidgetItem *> selected = report->selectedItems();
    return selected.isEmpty() ? -1 : report->indexOfTopLevelItem(selected.constFirst());
}

bool TTodoList::EditTodo(int Index)
{
    // The leading :: is needed because this method hides the free function of the same name.
    return ::EditTodo(Index, FMain.FTodoItems, ProjectStore(), &FMain);
}

void TTodoList::SaveAndReload()
{
    // The edit so far exists only in FTodoItems, so it is saved before the list is loaded again.
    // The last call then matches the commands to whatever selection the reload leaves.
    FMain.SaveTodoList();
    FMain.LoadTodoList();
    lvtodoSelectItem();
}

void TTodoList::TBItem3Click()
{
    if (FMain.lvtodo)
        FMain.lvtodo->clearSelection();
    // False means the dialog was cancelled and the added record is gone again, so nothing is
    // written; the selection stays cleared all the same.
    if (EditTodo(-1))
        SaveAndReload();
}

void TTodoList::lvtodoSelectItem()
{
    const bool selected = SelectedIndex() >= 0;
    medittodo->setEnabled(selected);
    mfiletodo->setEnabled(selected);
}

void TTodoList::medittodoClick()
{
    const int index = SelectedIndex();
    if (index >= 0 && EditTodo(index))
        SaveAndReload();
}

void TTodoList::mfiletodoClick()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // The tree is not tested for null because SelectedIndex has already returned -1 in that case.
    const QString file = FMain.lvtodo->topLevelItem(index)->text(kFileColumn);
    // isFile also turns away folders, so an empty entry, a missing file and a folder all end in
    // the message below.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        FMain.OpenFile(file);
        return;
    }
    platform::Prompts().MessageDlg(QStringLiteral("File ") + file + QStringLiteral(" was moved or renamed or doesn't exist"),
                                   mtInformation, mbOK);
}

void TTodoList::lvtodoDblClick()
{
    // A double click that leaves no row selected does nothing, whichever option is checked.
    if (SelectedIndex() < 0)
        return;
    if (mtodofiliopen->isChecked())
        mfiletodoClick();
    else
        medittodoClick();
}

void TTodoList::miconstodoClick(QAction *Item)
{
    // Sets the mark explicitly, so the menu is right even when this is called without a click on
    // the item. The view is absent if the constructor could not place it.
    Item->setChecked(true);
    if (View)
        View->SetViewStyle(Item->data().toInt());
}

void TTodoList::oDoList1Click()
{
    QWidget *panel = FMain.syntpanel;
    if (!panel)
        return;
    panel->setVisible(true);
    // A pane dragged shut is opened again.
    if (auto *splitter = qobject_cast<QSplitter *>(panel->parentWidget())) {
        const int at = splitter->indexOf(panel);
        QList<int> sizes = splitter->sizes();
        // Only a pane of width or height 0 with a neighbour before it is reopened, since the space
        // comes from that neighbour.
        if (at > 0 && at < sizes.size() && sizes[at] == 0) {
            // The pane gets a quarter of its neighbour but at least 120 pixels: 1000 and 0 become
            // 750 and 250, while 400 and 0 become 280 and 120. With a neighbour of 100 the
            // subtraction would give -20, so it stops at 0.
            const int share = qMax(sizes[at - 1] / 4, 120);
            sizes[at - 1] = qMax(sizes[at - 1] - share, 0);
            sizes[at] = share;
            splitter->setSizes(sizes);
        }
    }
    if (FMain.pcTodo)
        FMain.pcTodo->setCurrentIndex(0);
}

TTodoList *TodoListOf(const TOrvishMain &Main)
{
    return Main.findChild<TTodoList *>(QStringLiteral("TodoList"), Qt::FindDirectChildrenOnly);
}
