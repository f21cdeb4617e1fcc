#include "ShellFolder.h"

#include "FileFilters.h"

#include "Opener.h"
#include "Prompts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>

#include <cstring>

// ---- TShellListModel ----------------------------------------------------------------------------

TShellListModel::TShellListModel(QObject *Parent) : QFileSystemModel(Parent)
{
    setReadOnly(false);
    setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
}

int TShellListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.column() > 0 ? 0 : 5;
}

QString TShellListModel::AttributeText(const QFileInfo &Info)
{
    QString text;
    if (Info.isDir())
        text += QLatin1Char('d');
    if (!Info.isWritable())
        text += QLatin1Char('r');
    if (Info.isHidden())
        text += QLatin1Char('h');
    if (!Info.isDir() && Info.isExecutable())
        text += QLatin1Char('x');
    return text.isEmpty() ? QStringLiteral("a") : text;
}

QVariant TShellListModel::data(const QModelIndex &Index, int Role) const
{
    if (Index.column() == colAttr) {
        if (Role == Qt::DisplayRole)
            return AttributeText(fileInfo(Index));
        return {};
    }
    return QFileSystemModel::data(Index, Role);
}

QVariant TShellListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole) {
        switch (Section) {
        case colName: return QStringLiteral("Name");
        case colType: return QStringLiteral("Type");
        case colSize: return QStringLiteral("Size");
        case colAttr: return QStringLiteral("Attr");
        case colModified: return QStringLiteral("Date Modified");
        default: break;
        }
    }
    if (Section == colAttr)
        return {};
    return QFileSystemModel::headerData(Section, Orientation, Role);
}

bool TShellListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || Index.column() != colName)
        return QFileSystemModel::setData(Index, Value, Role);
    const QFileInfo old = fileInfo(Index);
    const QString newName = Value.toString();
    if (newName == old.fileName())
        return true;
    const auto refuse = [&old](const QString &Reason) {
        platform::Prompts().MessageDlg(QStringLiteral("Cannot rename %1: %2").arg(old.fileName(), Reason), mtError, mbOK);
        return false;
    };
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String(".."))
        return refuse(QString::fromLocal8Bit(std::strerror(EINVAL)));
    // Renaming must never replace another file: the file system would do it silently.
    const QFileInfo target(old.absoluteDir(), newName);
    if (target.exists() || target.isSymLink())
        return refuse(QString::fromLocal8Bit(std::strerror(EEXIST)));
    if (!QFileSystemModel::setData(Index, Value, Role))
        return refuse(QString::fromLocal8Bit(std::strerror(EACCES)));
    return true;
}

// ---- TShellFilterModel --------------------------------------------------------------------------

void TShellFilterModel::SetMasks(const QStringList &Masks)
{
    if (Masks == FMasks)
        return;
    FMasks = Masks;
    invalidateFilter();
}

bool TShellFilterModel::filterAcceptsRow(int SourceRow, const QModelIndex &SourceParent) const
{
    const auto *model = static_cast<const QFileSystemModel *>(sourceModel());
    const QModelIndex index = model->index(SourceRow, 0, SourceParent);
    if (model->isDir(index))
        return true;
    return MatchesAnyMask(model->fileName(index), FMasks, Qt::CaseInsensitive);
}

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
    FTreeModel = new QFileSystemModel(this);
    FTreeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FTreeModel->setReadOnly(true);
    FListModel = new TShellListModel(this);
    FFilter = new TShellFilterModel(this);
    FFilter->setSourceModel(FListModel);

    FTree = new QTreeView;
    FTree->setObjectName(TreeName);
    FTree->setModel(FTreeModel);
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    for (int column = 1; column < FTreeModel->columnCount(); ++column)
        FTree->hideColumn(column);
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Current) {
        if (!FSyncing && Current.isValid())
            ShowFolder(FTreeModel->filePath(Current), true);
    });

    FList = new TShellList;
    FList->setObjectName(ListName);
    FList->setModel(FFilter);
    // Name, Type, Size, Attr, Date Modified from left to right.
    QHeaderView *header = FList->header();
    header->moveSection(header->visualIndex(TShellListModel::colType), 1);
    header->moveSection(header->visualIndex(TShellListModel::colAttr), 3);
    header->resizeSection(TShellListModel::colName, 180);
    connect(FList, &QAbstractItemView::activated, this, &TShellFolder::Activate);
    connect(FList, &QWidget::customContextMenuRequested, this, &TShellFolder::ShowContextMenu);
    connect(FList, &TShellList::FileFilterChanged, this,
            [this](const QString &Filter) { FFilter->SetMasks(SplitMasks(Filter)); });
    connect(FListModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &Path) {
        if (QDir::cleanPath(Path) != FCurrent || FLoaded)
            return;
        FLoaded = true;
        emit FolderLoaded(FCurrent);
    });
}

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
    FRoot = QDir::cleanPath(info.absoluteFilePath());
    FTreeModel->setRootPath(FRoot);
    FTree->setRootIndex(FTreeModel->index(FRoot));
    FHistory.clear();
    FBackIndex = -1;
    ShowFolder(FRoot, true);
    return true;
}

void TShellFolder::SetDesktop()
{
    FRoot.clear();
    const QString top = QDir::rootPath();
    FTreeModel->setRootPath(top);
    FTree->setRootIndex(FTreeModel->index(top));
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
    FCurrent = Folder;
    const QModelIndex source = FListModel->index(Folder);
    // A folder read before is kept up to date by the model's watcher: it is whole already.
    FLoaded = source.isValid() && !FListModel->canFetchMore(source);
    FListModel->setRootPath(Folder);
    FList->setRootIndex(FFilter->mapFromSource(FListModel->index(Folder)));
    FList->clearSelection();

    FSyncing = true;
    const QModelIndex node = FTreeModel->index(Folder);
    if (node.isValid() && (FRoot.isEmpty() || Folder.startsWith(FRoot))) {
        FTree->setCurrentIndex(node);
        FTree->expand(node);
        FTree->scrollTo(node);
    }
    FSyncing = false;

    if (Record) {
        while (FHistory.size() > FBackIndex + 1)
            FHistory.removeLast();
        if (FHistory.isEmpty() || FHistory.constLast() != Folder)
            FHistory << Folder;
        FBackIndex = FHistory.size() - 1;
    }
    emit CurrentFolderChanged(Folder);
    if (FLoaded)
        emit FolderLoaded(Folder);
}

QString TShellFolder::PathOf(const QModelIndex &ListIndex) const
{
    if (!ListIndex.isValid())
        return {};
    return FListModel->filePath(FFilter->mapToSource(ListIndex.siblingAtColumn(0)));
}

QStringList TShellFolder::ListedPaths(bool FilesOnly) const
{
    QStringList paths;
    const QModelIndex root = FList->rootIndex();
    for (int row = 0; row < FFilter->rowCount(root); ++row) {
        const QModelIndex index = FFilter->index(row, 0, root);
        if (FilesOnly && FListModel->isDir(FFilter->mapToSource(index)))
            continue;
        paths << PathOf(index);
    }
    return paths;
}

QStringList TShellFolder::SelectedPaths(bool FilesOnly) const
{
    QStringList paths;
    const QModelIndex root = FList->rootIndex();
    const QItemSelectionModel *selection = FList->selectionModel();
    for (int row = 0; row < FFilter->rowCount(root); ++row) {
        if (!selection->isRowSelected(row, root))
            continue;
        const QModelIndex index = FFilter->index(row, 0, root);
        if (FilesOnly && FListModel->isDir(FFilter->mapToSource(index)))
            continue;
        paths << PathOf(index);
    }
    return paths;
}

QString TShellFolder::SelectedPath() const
{
    return PathOf(FList->currentIndex());
}

int TShellFolder::RowOf(const QString &Name) const
{
    const QModelIndex root = FList->rootIndex();
    for (int row = 0; row < FFilter->rowCount(root); ++row)
        if (FFilter->index(row, 0, root).data().toString() == Name)
            return row;
    return -1;
}

void TShellFolder::Activate(const QModelIndex &Index)
{
    const QString path = PathOf(Index);
    if (path.isEmpty())
        return;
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
    const QPersistentModelIndex item(index);
    QMenu menu(FList);
    menu.addAction(QStringLiteral("Open"), this, [this, item] { Activate(item); });
    menu.addAction(QStringLiteral("Open with Default Program"), this,
                   [this, item] { platform::Opener().OpenDocument(PathOf(item)); });
    menu.addAction(QStringLiteral("Rename"), this, [this, item] { FList->edit(item); });
    menu.exec(FList->viewport()->mapToGlobal(At));
}
