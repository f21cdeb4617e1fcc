/*
 * Keeps a folder tree, a file list and a back and forward history in step around one current
 * folder. Root changes, tree selections, activated folders and history moves all end in
 * ShowFolder, which points the list at the folder, selects it in the tree and announces it.
 * FSyncing is up while the code itself changes the tree, so that the tree's signal does not start
 * a second navigation. The list model reports separately when a folder has been read, so rows may
 * be incomplete until FolderLoaded.
 */
#include "ShellFolder.h"

#include "FileFilters.h"
#include "Guard.h"

#include "Opener.h"
#include "Prompts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>

#include <cstring>

// ---- TShellList ---------------------------------------------------------------------------------

TShellList::TShellList(QWidget *Parent) : QTreeView(Parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TShellList::SetFileFilter(const QString &Filter)
{
    FFileFilter = Filter;
    // The list does not filter anything itself: the owning TShellFolder splits the string into
    // masks for the model. Setting the property from stored settings therefore takes the same path
    // as a direct call.
    emit FileFilterChanged(Filter);
}

// ---- TShellFolder -------------------------------------------------------------------------------

bool TShellFolder::IsDesktopName(const QString &Root)
{
    return Root.isEmpty() || Root.compare(QLatin1String("sfDesktop"), Qt::CaseInsensitive) == 0 ||
           Root.compare(QLatin1String(kDesktop), Qt::CaseInsensitive) == 0;
}

TShellFolder::TShellFolder(const QString &Name, const QString &TreeName, const QString &ListName, QObject *Parent)
    : QObject(Parent)
{
    setObjectName(Name);
    FTreeModel = new TFolderTreeModel(this);
    FListModel = new TFolderListModel(this);

    // Both views start without a parent, so a form can place them and take them over. The
    // destructor relies on this to tell whose they are.
    FTree = new QTreeView;
    FTree->setObjectName(TreeName);
    FTree->setModel(FTreeModel);
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    // setModel() gives the view a new selection model, so this connection has to follow it and
    // would be lost if another model were set.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Current) {
        if (!FSyncing && Current.isValid())
            app::Guarded("ShowFolder", [&] { ShowFolder(FTreeModel->FilePath(Current), true); });
    });

    FList = new TShellList;
    FList->setObjectName(ListName);
    FList->setModel(FListModel);
    // Name, Type, Size, Attr, Date Modified from left to right.
    QHeaderView *header = FList->header();
    // Only the visual order changes; the model's column numbers stay valid for all other calls.
    header->moveSection(header->visualIndex(TFolderListModel::colType), 1);
    header->moveSection(header->visualIndex(TFolderListModel::colAttr), 3);
    header->resizeSection(TFolderListModel::colName, 180);
    connect(FList, &QAbstractItemView::activated, this, &TShellFolder::Activate);
    connect(FList, &QWidget::customContextMenuRequested, this, &TShellFolder::ShowContextMenu);
    connect(FList, &TShellList::FileFilterChanged, this,
            [this](const QString &Filter) { FListModel->SetMasks(SplitMasks(Filter)); });
    // A report for a folder already left is dropped: if the user goes from A to B while A is still
    // being read, A's late report is not passed on.
    connect(FListModel, &TFolderListModel::FolderLoaded, this, [this](const QString &Folder) {
        if (Folder == FCurrent)
            emit FolderLoaded(Folder);
    });
}

// The QPointers turn null when a form has already deleted its views, so nothing is deleted twice.
TShellFolder::~TShellFolder()
{
    // Views that were never placed on a form are this folder's own.
    for (QWidget *view : {static_cast<QWidget *>(FTree.data()), static_cast<QWidget *>(FList.data())})
        if (view && !view->parent())
            delete view;
}

bool TShellFolder::SetRoot(const QString &Root)
{
    if (IsDesktopName(Root)) {
        SetDesktop();
        return true;
    }
    const QFileInfo info(Root);
    if (!info.isDir())
        return false;
    // Absolute and cleaned, so that the same folder reads the same when paths are compared in the
    // history and with FCurrent.
    FRoot = QDir::cleanPath(info.absoluteFilePath());
    FSyncing = true;
    FTreeModel->SetRoot(FRoot);
    FTree->setRootIndex(QModelIndex());
    FSyncing = false;
    // An old history could lead outside the new root. With the index at -1, ShowFolder records the
    // root as entry 0, and there is nothing to go back to.
    FHistory.clear();
    FBackIndex = -1;
    ShowFolder(FRoot, true);
    return true;
}

void TShellFolder::SetDesktop()
{
    // An empty FRoot is what marks the desktop, so it stays empty although the tree model is
    // rooted at the file system's top.
    FRoot.clear();
    const QString top = QDir::rootPath();
    FSyncing = true;
    FTreeModel->SetRoot(top);
    FTree->setRootIndex(QModelIndex());
    FSyncing = false;
    FHistory.clear();
    FBackIndex = -1;
    ShowFolder(QDir::cleanPath(QDir::homePath()), true);
}

QString TShellFolder::Root() const
{
    return FRoot.isEmpty() ? QString::fromLatin1(kDesktop) : FRoot;
}

bool TShellFolder::EnterFolder(const QString &Folder)
{
    const QFileInfo info(Folder);
    if (!info.isDir())
        return false;
    ShowFolder(QDir::cleanPath(info.absoluteFilePath()), true);
    return true;
}

void TShellFolder::GoBack()
{
    if (!CanGoBack())
        return;
    // Moves within the history pass false for Record, so the entries ahead are kept and GoForward
    // can return to them.
    --FBackIndex;
    ShowFolder(FHistory.at(FBackIndex), false);
}

void TShellFolder::GoForward()
{
    if (!CanGoForward())
        return;
    ++FBackIndex;
    ShowFolder(FHistory.at(FBackIndex), false);
}

void TShellFolder::ShowFolder(const QString &Folder, bool Record)
{
    // Set before the model is told, because the FolderLoaded handler compares against it.
    FCurrent = Folder;
    FListModel->SetFolder(Folder);

    FSyncing = true;
    // A folder the tree cannot find leaves the tree's selection as it was; the list shows the
    // folder all the same.
    const QModelIndex node = FTreeModel->IndexOf(Folder);
    if (node.isValid()) {
        FTree->setCurrentIndex(node);
        FTree->expand(node);
        FTree->scrollTo(node);
    }
    FSyncing = false;

    if (Record) {
        // Going somewhere new drops the entries ahead. With A, B, C and the index at 1 (B),
        // entering D removes C, leaves A, B, D and sets the index to 2. Entering B again would
        // also drop C but add nothing, and the index stays at 1.
        while (FHistory.size() > FBackIndex + 1)
            FHistory.removeLast();
        if (FHistory.isEmpty() || FHistory.constLast() != Folder)
            FHistory << Folder;
        FBackIndex = FHistory.size() - 1;
    }
    emit CurrentFolderChanged(Folder);
}

QString TShellFolder::PathOf(const QModelIndex &ListIndex) const
{
    if (!ListIndex.isValid())
        return {};
    return FListModel->FilePath(ListIndex);
}

QStringList TShellFolder::ListedPaths(bool FilesOnly) const
{
    QStringList paths;
    const QModelIndex root;
    for (int row = 0; row < FListModel->rowCount(root); ++row) {
        const QModelIndex index = FListModel->index(row, 0, root);
        if (FilesOnly && FListModel->IsDir(index))
            continue;
        paths << PathOf(index);
    }
    return paths;
}

QStringList TShellFolder::SelectedPaths(bool FilesOnly) const
{
    QStringList paths;
    const QModelIndex root;
    const QItemSelectionModel *selection = FList->selectionModel();
    // Walking the rows instead of the selection gives the paths in list order, whatever order the
    // user selected them in.
    for (int row = 0; row < FListModel->rowCount(root); ++row) {
        if (!selection->isRowSelected(row, root))
            continue;
        const QModelIndex index = FListModel->index(row, 0, root);
        if (FilesOnly && FListModel->IsDir(index))
            continue;
        paths << PathOf(index);
    }
    return paths;
}

QString TShellFolder::SelectedPath() const
{
    // This follows the current entry, the one with the keyboard focus, which need not be among the
    // selected ones.
    return PathOf(FList->currentIndex());
}

int TShellFolder::RowOf(const QString &Name) const
{
    const QModelIndex root;
    // The comparison is exact, including case, against the text shown in the first column.
    for (int row = 0; row < FListModel->rowCount(root); ++row)
        if (FListModel->index(row, 0, root).data().toString() == Name)
            return row;
    return -1;
}

void TShellFolder::Activate(const QModelIndex &Index)
{
    const QString path = PathOf(Index);
    if (path.isEmpty())
        return;
    // The disk is asked, not the model, so an entry is treated as what it is at this moment. A
    // file does nothing when the owner has set no handler.
    if (QFileInfo(path).isDir())
        EnterFolder(path);
    else if (OnOpenFile)
        OnOpenFile(path);
}

void TShellFolder::ShowContextMenu(const QPoint &At)
{
    const QModelIndex index = FList->indexAt(At);
    if (!index.isValid())
        return;
    // The menu runs its own event loop, during which the model may change. A persistent index
    // follows its row or becomes invalid, and Activate ignores an invalid one.
    const QPersistentModelIndex item(index);
    QMenu menu(FList);
    menu.addAction(QStringLiteral("Open"), this, [this, item] { Activate(item); });
    menu.addAction(QStringLiteral("Open with Default Program"), this,
                   [this, item] { platform::Opener().OpenDocument(PathOf(item)); });
    menu.addAction(QStringLiteral("Rename"), this, [this, item] { FList->edit(item); });
    menu.exec(FList->viewport()->mapToGlobal(At));
}
