/*
 * Presents one folder as a table that can be filtered, renamed in and dragged from, with the
 * entries read on a separate thread. SetFolder empties the table and starts a read; the result
 * returns through the application's event queue to Take, which stores it and has Refilter pick the
 * rows. FEntries holds everything read, in sorted order, and FVisible holds the indexes into it
 * that pass the masks, so a row number must go through FVisible to reach its entry. Watcher events
 * and renames start a new read after a short delay.
 */
#include "FolderListModel.h"

#include "FileFilters.h"

#include "Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <thread>

TFolderListModel::TFolderListModel(QObject *Parent) : QAbstractTableModel(Parent)
{
    // Changes come in bursts (a copy of many files): read once they settle.
    FReread.setSingleShot(true);
    // Each start() begins the 200 ms anew: changes at 0, 150 and 300 ms lead to one read at 500
    // ms.
    FReread.setInterval(200);
    connect(&FReread, &QTimer::timeout, this, &TFolderListModel::StartRead);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FReread.start(); });
}

TFolderListModel::~TFolderListModel() = default;

QString TFolderListModel::AttributeText(const QFileInfo &Info)
{
    QString text;
    if (Info.isDir())
        text += QLatin1Char('d');
    if (!Info.isWritable())
        text += QLatin1Char('r');
    if (Info.isHidden())
        text += QLatin1Char('h');
    // On Unix the execute bit of a folder means it may be entered, so "x" is kept for files.
    if (!Info.isDir() && Info.isExecutable())
        text += QLatin1Char('x');
    // The letters add up in a fixed order, so a folder that cannot be written gives "dr"; "a"
    // appears only when no letter applied.
    return text.isEmpty() ? QStringLiteral("a") : text;
}

// Runs on the reader thread, so it must keep working from its argument alone and touch no model
// state.
std::vector<TFolderEntry> TFolderListModel::ReadFolder(const QString &Folder)
{
    std::vector<TFolderEntry> entries;
    // QDir::System keeps broken links and special files such as sockets in the list.
    const QFileInfoList infos = QDir(Folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo &info : infos)
        entries.push_back({info.fileName(), info.isDir() ? 0 : info.size(), info.lastModified(), info.isDir(),
                           AttributeText(info)});
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry &A, const TFolderEntry &B) {
        if (A.IsDir != B.IsDir)
            return A.IsDir;
        // Names that differ only in case compare equal at first; the exact comparison then gives
        // them a fixed order, so a reread does not shuffle their rows.
        const int byName = A.Name.compare(B.Name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : A.Name < B.Name;
    });
    return entries;
}

void TFolderListModel::SetFolder(const QString &Folder)
{
    // The old folder's watch has to go, or its changes would cause rereads of the new one.
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    FFolder = Folder;
    FLoaded = false;
    // The rows are emptied before the read starts, because old names joined to the new FFolder
    // would give paths to the wrong files.
    beginResetModel();
    FEntries.clear();
    FVisible.clear();
    endResetModel();
    if (!Folder.isEmpty())
        FWatcher.addPath(Folder);
    StartRead();
}

void TFolderListModel::StartRead()
{
    // Example: folder A is request 5 and folder B request 6. If A's read finishes last, Take sees
    // 5 against 6 and drops it.
    const quint64 generation = ++FGeneration;
    const QString folder = FFolder;
    QPointer<TFolderListModel> self(this);
    // The reader sees only its own copy of the path; a result for an older request is dropped.
    std::thread([self, generation, folder] {
        auto entries = std::make_shared<std::vector<TFolderEntry>>(ReadFolder(folder));
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, generation, entries] {
                // The pointer is tested inside the queued call, on the application's thread; on
                // the reader thread the model could be destroyed between the test and the use.
                if (self)
                    self->Take(generation, entries);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TFolderListModel::Take(quint64 Generation, std::shared_ptr<std::vector<TFolderEntry>> Entries)
{
    if (Generation != FGeneration)
        return;
    FEntries = std::move(*Entries);
    Refilter();
    if (!FLoaded) {
        FLoaded = true;
        // Sent once the rows are in place, and only for the first result after SetFolder; rereads
        // stay silent.
        emit FolderLoaded(FFolder);
    }
}

void TFolderListModel::SetMasks(const QStringList &Masks)
{
    if (Masks == FMasks)
        return;
    FMasks = Masks;
    Refilter();
}

void TFolderListModel::Refilter()
{
    std::vector<int> visible;
    visible.reserve(FEntries.size());
    // Folders pass whatever the masks say. Indexes are added in ascending order, so the visible
    // rows keep the sorting of FEntries.
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].IsDir || MatchesAnyMask(FEntries[i].Name, FMasks, Qt::CaseInsensitive))
            visible.push_back(int(i));
    beginResetModel();
    FVisible = std::move(visible);
    endResetModel();
}

// The pointer leads into FEntries and must not be kept, since the next result or SetFolder
// replaces the contents. An index outside the visible rows gives null.
const TFolderEntry *TFolderListModel::Entry(const QModelIndex &Index) const
{
    if (!Index.isValid() || Index.row() < 0 || Index.row() >= int(FVisible.size()))
        return nullptr;
    return &FEntries[size_t(FVisible[size_t(Index.row())])];
}

QString TFolderListModel::FilePath(const QModelIndex &Index) const
{
    const TFolderEntry *entry = Entry(Index);
    return entry ? QDir(FFolder).filePath(entry->Name) : QString();
}

bool TFolderListModel::IsDir(const QModelIndex &Index) const
{
    const TFolderEntry *entry = Entry(Index);
    return entry && entry->IsDir;
}

int TFolderListModel::rowCount(const QModelIndex &Parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return Parent.isValid() ? 0 : int(FVisible.size());
}

int TFolderListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : colCount;
}

QVariant TFolderListModel::data(const QModelIndex &Index, int Role) const
{
    const TFolderEntry *entry = Entry(Index);
    if (!entry)
        return {};
    if (Role == Qt::DecorationRole && Index.column() == colName) {
        // Only the two generic icons are used, so painting a row does not look up the file itself.
        static const QFileIconProvider icons;
        return icons.icon(entry->IsDir ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    if (Role == Qt::TextAlignmentRole && Index.column() == colSize)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The edit role gets the same values as the display role, so the name editor opens with the
    // current name.
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    switch (Index.column()) {
    case colName:
        return entry->Name;
    case colSize:
        return entry->IsDir ? QString() : QLocale().formattedDataSize(entry->Size);
    case colType: {
        if (entry->IsDir)
            return QStringLiteral("File Folder");
        // The suffix is what follows the last dot: "a.tar.gz" shows as "GZ File".
        const QString suffix = QFileInfo(entry->Name).suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
    case colModified:
        return QLocale().toString(entry->Modified, QLocale::ShortFormat);
    case colAttr:
        return entry->Attr;
    default:
        return {};
    }
}

QVariant TFolderListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    switch (Section) {
    case colName: return QStringLiteral("Name");
    case colType: return QStringLiteral("Type");
    case colSize: return QStringLiteral("Size");
    case colAttr: return QStringLiteral("Attr");
    case colModified: return QStringLiteral("Date Modified");
    default: return {};
    }
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(Index);
    if (!Entry(Index))
        return flags;
    flags |= Qt::ItemIsDragEnabled;
    if (Index.column() == colName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFolderListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    const TFolderEntry *entry = Entry(Index);
    if (!entry || Role != Qt::EditRole || Index.column() != colName)
        return false;
    const QString oldName = entry->Name;
    const QString newName = Value.toString();
    // An unchanged name must leave here, since the check for an existing target would find the
    // file itself and refuse.
    if (newName == oldName)
        return true;
    const auto refuse = [&oldName](int Error) {
        platform::Prompts().MessageDlg(
            QStringLiteral("Cannot rename %1: %2").arg(oldName, QString::fromLocal8Bit(std::strerror(Error))), mtError, mbOK);
        return false;
    };
    // A slash would turn the rename into a move to another folder, and "." and ".." already name
    // folders.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String(".."))
        return refuse(EINVAL);
    // Renaming must never replace another file: the file system would do it silently.
    QDir folder(FFolder);
    const QFileInfo target(folder.filePath(newName));
    // exists() follows links and is false for a broken one, so isSymLink() is needed to protect
    // that link too.
    if (target.exists() || target.isSymLink())
        return refuse(EEXIST);
    if (!folder.rename(oldName, newName))
        return refuse(EACCES);
    // The new name shows at once, but the row keeps its place until the delayed reread sorts and
    // filters again. The whole row is reported as changed because the type text also depends on
    // the name.
    FEntries[size_t(FVisible[size_t(Index.row())])].Name = newName;
    emit dataChanged(Index, Index.siblingAtColumn(colCount - 1));
    FReread.start();
    return true;
}

QStringList TFolderListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *TFolderListModel::mimeData(const QModelIndexList &Indexes) const
{
    QList<QUrl> urls;
    // A selected row can arrive as one index per column; taking the name column alone adds each
    // file once.
    for (const QModelIndex &index : Indexes)
        if (index.column() == colName)
            urls << QUrl::fromLocalFile(FilePath(index));
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}
