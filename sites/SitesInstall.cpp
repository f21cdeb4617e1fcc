/*
 * Wires the sites and projects features into the main window, which it searches for widgets and
 * actions by object name. InstallSites is the entry point: it makes the projects object, puts its
 * two folder views into the form, fills their filter boxes, adds buttons and binds action names to
 * handlers. The helpers skip their step when a widget they need is absent, so a form lacking one
 * still starts. Order matters: the views are placed and the handlers bound before the stored state
 * is restored at the end, and that state is stored again when the window closes.
 */
#include "SitesInstall.h"

#include "ConnectionManager.h"
#include "FileFilters.h"
#include "FtpPanel.h"
#include "Projects.h"
#include "ProxyDialog.h"
#include "PublishActions.h"
#include "RemoteFileDialog.h"
#include "ShellFolder.h"
#include "TodoList.h"

#include "Guard.h"
#include "IniFile.h"
#include "OrvishMain.h"
#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The shell pair takes the place of the form's stand-ins: tree above list in a splitter.
void PlaceViews(TOrvishMain &Main, TShellFolder &Folder)
{
    QWidget *treeStandIn = Main.findChild<QWidget *>(Folder.Tree()->objectName());
    QWidget *listStandIn = Main.findChild<QWidget *>(Folder.List()->objectName());
    if (!treeStandIn || !treeStandIn->parentWidget() || !treeStandIn->parentWidget()->layout())
        return;
    // The splitter takes over the tree and the list as its children. Index 1 is the list, so with
    // a stretch of 1 against the tree's 0 it receives the extra height when the window grows.
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(Folder.objectName() + QStringLiteral("Splitter"));
    splitter->addWidget(Folder.Tree());
    splitter->addWidget(Folder.List());
    splitter->setStretchFactor(1, 1);
    delete treeStandIn->parentWidget()->layout()->replaceWidget(treeStandIn, splitter);
    delete treeStandIn;
    delete listStandIn;
}

void FillFilterBox(QComboBox *Box, TShellFolder &Folder)
{
    // Without a box the folder gets no starting filter from here either.
    if (!Box)
        return;
    {
        // Filling the box changes its current index several times; the blocker keeps those changes
        // from reaching anything already connected to the box. It ends with this scope, before the
        // handler is connected.
        const QSignalBlocker blocker(Box);
        Box->clear();
        for (const TLocalFileChoice &choice : LocalFileChoices())
            Box->addItem(QString::fromUtf8(choice.Caption));
        Box->setCurrentIndex(kLocalStartChoice);
    }
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the filter
    // that matches the preselected entry has to be applied by hand.
    Folder.SetFileFilter(QLatin1String(LocalFileChoices()[kLocalStartChoice].Filter));
    // The box's index is used directly as an index into LocalFileChoices, so entries must stay in
    // that order. The range test turns away -1 and anything past the end. Folder is the context
    // object, so the connection ends with it and the captured reference is not used afterwards.
    QObject::connect(Box, &QComboBox::activated, &Folder, [&Folder](int Index) {
        if (Index >= 0 && Index < int(LocalFileChoices().size()))
            Folder.SetFileFilter(QLatin1String(LocalFileChoices()[size_t(Index)].Filter));
    });
}

void AddProjectButton(TOrvishMain &Main)
{
    auto *bar = Main.findChild<QToolBar *>(QStringLiteral("AdvToolBar1"));
    auto *menu = Main.findChild<QMenu *>(QStringLiteral("projectsmenu"));
    QAction *newProject = Main.Action(QStringLiteral("prNew1"));
    if (!bar || !menu || !newProject)
        return;
    // Names without an action are passed over, so the menu holds whichever of the four exist, in
    // this order.
    for (const char *name : {"prNew1", "prEdit", "prPublish", "prUploadSel"})
        if (QAction *action = Main.Action(QLatin1String(name)))
            menu->addAction(action);
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("prNewButton"));
    button->setDefaultAction(newProject);
    button->setText(QStringLiteral("New Project"));
    button->setMenu(menu);
    // In this mode a click on the button's face runs the default action, while its arrow opens the
    // menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // insertWidget puts the button before the given action. On an empty bar that action is null,
    // which makes Qt append the button instead.
    QAction *first = bar->actions().isEmpty() ? nullptr : bar->actions().constFirst();
    bar->insertWidget(first, button);
}

// Desktop, back and forward above the Computer page's views.
void AddComputerToolbar(TOrvishMain &Main, TProjects &Projects)
{
    auto *page = Main.findChild<QWidget *>(QStringLiteral("AdvOfficePage3"));
    // The cast also rejects a page whose layout is not a vertical box, since insertWidget at row 0
    // below relies on that type.
    auto *layout = page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr;
    if (!layout)
        return;
    auto *bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("ComputerToolBar"));
    auto *desktop = bar->addAction(Main.style()->standardIcon(QStyle::SP_DesktopIcon), QStringLiteral("Desktop"));
    desktop->setObjectName(QStringLiteral("boxdesktop"));
    desktop->setToolTip(QStringLiteral("Desktop"));
    QObject::connect(desktop, &QAction::triggered, &Projects,
                     [&Projects] { app::Guarded("boxdesktop", [&Projects] { Projects.boxdesktopExecute(); }); });
    TShellFolder *folder = Projects.shfold2;
    auto *back = bar->addAction(Main.style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("boxback"));
    auto *forward = bar->addAction(Main.style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    forward->setObjectName(QStringLiteral("boxforward"));
    QObject::connect(back, &QAction::triggered, folder, &TShellFolder::GoBack);
    QObject::connect(forward, &QAction::triggered, folder, &TShellFolder::GoForward);
    // Reads both states from the folder afresh, so it serves for a move in either direction and
    // for a new folder picked in the views.
    const auto follow = [folder, back, forward] {
        back->setEnabled(folder->CanGoBack());
        forward->setEnabled(folder->CanGoForward());
    };
    // The bar is the context because it owns both actions: when it is destroyed, the connection
    // goes too and the captured pointers are not used again. The direct call after it sets the
    // starting state, before the folder has changed for the first time.
    QObject::connect(folder, &TShellFolder::CurrentFolderChanged, bar, follow);
    follow();
    layout->insertWidget(0, bar);
}

// The Remote view: the client, the list and its handlers, the connect button beside the box.
void InstallFtpPanel(TOrvishMain &Main, TProjects &Projects)
{
    auto *panel = new TFtpPanel(Main, Projects);
    if (QAction *connect = Main.Action(QStringLiteral("actConnectDisconnect"))) {
        connect->setToolTip(QStringLiteral("Connect to FTP server"));
        connect->setStatusTip(QStringLiteral("Connect to FTP server"));
        if (auto *bar = Main.findChild<QToolBar *>(QStringLiteral("AdvToolBar1")))
            bar->addAction(connect);
    }
    // Bound without a condition, unlike the file commands below, because this is the command that
    // starts a connection as well.
    Main.BindAction(QStringLiteral("actConnectDisconnect"), [panel] { panel->actConnectDisconnectExecute(); });
    // One condition shared by the five ftp commands; it asks the panel each time it is called, so
    // the answer follows the present state of the connection.
    const auto connected = [panel] { return panel->FtpActionsEnabled(); };
    Main.BindAction(QStringLiteral("ftpOpen"), [panel] { panel->ftpOpenExecute(); }, connected);
    Main.BindAction(QStringLiteral("ftpNewFolder"), [panel] { panel->ftpNewFolderExecute(); }, connected);
    Main.BindAction(QStringLiteral("ftpRename"), [panel] { panel->ftpRenameExecute(); }, connected);
    Main.BindAction(QStringLiteral("ftpDelete"), [panel] { panel->ftpDeleteExecute(); }, connected);
    Main.BindAction(QStringLiteral("ftpDisconect"), [panel] { panel->ftpDisconectExecute(); }, connected);
    // Upload takes its condition from the projects object and not from the connection.
    Main.BindAction(
        QStringLiteral("prUploadSel"), [panel] { panel->prUploadSelExecute(); },
        [&Projects] { return Projects.ProjectActionsEnabled(); });
}

// "Configure servers": the connection manager, reached from the dialogs that pick a site.
void InstallConnectionManager(TOrvishMain &Main)
{
    auto *action = new QAction(QStringLiteral("Configure servers"), &Main);
    action->setObjectName(QStringLiteral("vxnewconnection"));
    action->setToolTip(QStringLiteral("Add/Edit FTP connection"));
    action->setStatusTip(QStringLiteral("Add/Edit FTP connection"));
    QObject::connect(action, &QAction::triggered, &Main, [&Main] {
        app::Guarded("vxnewconnectionExecute", [&Main] {
            // The manager lives on the stack for the length of one modal run, so both callbacks
            // set on it end with that run and can capture Main and the dialog freely.
            TfrmConn manager(Main, &Main);
            // The remote file dialog is looked up on each trigger, since InstallSites creates it
            // well after this action is installed. When it exists, its site list is refilled on
            // every change made in the manager.
            if (TfrmFTP2 *dialog = RemoteFileDialogOf(Main))
                manager.OnSitesChanged.push_back([dialog] { dialog->RefillSites(); });
            manager.OnProxySettings = [&Main] {
                if (!Main.SettingsIni)
                    return;
                TfrmProxy proxy(*Main.SettingsIni, Main.ItemPassPhrase(), &Main);
                platform::Prompts().ShowModal(&proxy);
            };
            platform::Prompts().ShowModal(&manager);
        });
    });
}

} // namespace

void InstallSites(TOrvishMain &Main)
{
    InstallConnectionManager(Main);
    auto *projects = new TProjects(Main);
    // Each call pairs one folder object with its own page; the same pairing is repeated for the
    // filter boxes below, where LMDShellFolder1 goes with cbFilesfilter2 and shfold2 with
    // cbFilesfilter.
    PlaceViews(Main, *projects->LMDShellFolder1);
    PlaceViews(Main, *projects->shfold2);
    FillFilterBox(Main.findChild<QComboBox *>(QStringLiteral("cbFilesfilter2")), *projects->LMDShellFolder1);
    FillFilterBox(Main.findChild<QComboBox *>(QStringLiteral("cbFilesfilter")), *projects->shfold2);
    AddProjectButton(Main);
    AddComputerToolbar(Main, *projects);

    if (QAction *newProject = Main.Action(QStringLiteral("prNew1"))) {
        newProject->setToolTip(QStringLiteral("New project"));
        newProject->setStatusTip(QStringLiteral("New project"));
    }
    Main.BindAction(QStringLiteral("prNew1"), [projects] { projects->prNew1Execute(); });
    Main.BindAction(
        QStringLiteral("prEdit"), [projects] { projects->prEditExecute(); },
        [projects] { return projects->ProjectActionsEnabled(); });
    if (auto *box = Main.cbprojects)
        QObject::connect(box, &QComboBox::activated, projects,
                         [projects] { app::Guarded("cbprojectsChange", [projects] { projects->cbprojectsChange(); }); });

    InstallFtpPanel(Main, *projects);
    InstallPublishing(Main, *projects);

    // Open from FTP and Save to FTP share one dialog, made now and kept for the whole run.
    TfrmFTP2 *remoteFiles = CreateRemoteFileDialog(Main);
    Main.BindAction(QStringLiteral("ftpOpenfrom"), [remoteFiles] { remoteFiles->ftpOpenfromExecute(); });
    Main.BindAction(QStringLiteral("ftpSaveto"), [remoteFiles] { remoteFiles->ftpSavetoExecute(); });

    // The main window becomes its parent and deletes it, so no pointer needs keeping here beyond
    // the handler's own.
    auto *todo = new TTodoList(Main);
    Main.BindAction(QStringLiteral("oDoList1"), [todo] { todo->oDoList1Click(); });

    // Has to follow FillFilterBox, which sets the start filter on both folders and would otherwise
    // overwrite the restored ones.
    projects->Restore();
    QObject::connect(&Main, &TOrvishMain::Closed, projects,
                     [projects] { app::Guarded("shell folders", [projects] { projects->Store(); }); });
}
