/*
 * Maps one listing to table rows for Qt's views: an optional parent row, then folders, then files.
 * The owner fills the two entry lists and calls Rebuild, which makes the name index in the same
 * order. Row numbers become list positions by taking off the parent row and then the folder count,
 * so lists, index and parent flag must agree. Texts and icons are made on request, with file types
 * cached by extension, and an edit is only passed on through OnEdited.
 */
#include "FtpListModel.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>

#include <cmath>

using platform::ftp::TFtpListingEntry;

const QString TFtpListModel::kParentDirectory = QStringLiteral("Parent Directory");

namespace {

const char *const kHeaders[TFtpListModel::kColumnCount] = {"Name",       "Size",  "Type",  "Modified",
                                                           "Attributes", "Owner", "Group", "Description"};

QString GroupDigits(qint64 Value)
{
    QString digits = QString::number(Value);
    const QString separator = QLocale().groupSeparator();
    // Works from the right so that the positions still to come stay valid: "1234567" gets a
    // separator at 4, then at 1, and reads "1,234,567" where the locale groups with commas.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits;
}

} // namespace

TFtpListModel::TFtpListModel(QObject *Parent) : QAbstractTableModel(Parent)
{
    static const QFileIconProvider icons;
    FFolderImage = icons.icon(QFileIconProvider::Folder);
}

void TFtpListModel::Rebuild(bool HasParentEntry)
{
    beginResetModel();
    FHasParentEntry = HasParentEntry;
    // Entry i of the index belongs to row i, or to row i + 1 below a parent row. ListDataFind
    // relies on this, so folders must go in before files.
    FNameIndex.clear();
    FNameIndex.reserve(FFolders.size() + FFiles.size());
    for (const TFtpListingEntry &entry : std::as_const(FFolders))
        FNameIndex << entry.Name.toUpper();
    for (const TFtpListingEntry &entry : std::as_const(FFiles))
        FNameIndex << entry.Name.toUpper();
    endResetModel();
}

void TFtpListModel::Clear()
{
    beginResetModel();
    FFolders.clear();
    FFiles.clear();
    FNameIndex.clear();
    FHasParentEntry = false;
    endResetModel();
}

bool TFtpListModel::IsFolderItem(int Item) const
{
    if (IsParentItem(Item))
        return true;
    // With a parent row and two folders, rows 1 and 2 give positions 0 and 1, both folders, while
    // row 3 gives 2, the first file.
    const int position = Item - (FHasParentEntry ? 1 : 0);
    return position >= 0 && position < FFolders.size();
}

// The pointer leads into the model's own lists, so it must not be kept across a change to them.
const TFtpListingEntry *TFtpListModel::Entry(int Item) const
{
    if (IsParentItem(Item))
        return nullptr;
    const int position = Item - (FHasParentEntry ? 1 : 0);
    if (position < 0)
        return nullptr;
    if (position < FFolders.size())
        return &FFolders[position];
    if (position - FFolders.size() < FFiles.size())
        return &FFiles[position - FFolders.size()];
    return nullptr;
}

QString TFtpListModel::Caption(int Item) const
{
    if (IsParentItem(Item))
        return kParentDirectory;
    const TFtpListingEntry *entry = Entry(Item);
    return entry ? entry->Name : QString();
}

QString TFtpListModel::FormatSize(const QString &SizeText)
{
    // Compared as text: only a literal "0" shows as "0KB", while an unreadable size goes on as 0
    // bytes and ends as "1KB".
    if (SizeText == QLatin1String("0"))
        return QStringLiteral("0KB");
    bool ok = false;
    qint64 bytes = SizeText.toLongLong(&ok);
    if (!ok)
        bytes = 0;
    // Rounds to the nearest: 1536 bytes are 1.5 and show as "2KB", 300 bytes round to 0 and are
    // raised to "1KB".
    const qint64 kilobytes = std::llround(double(bytes) / 1024.0);
    return kilobytes == 0 ? QStringLiteral("1KB") : GroupDigits(kilobytes) + QStringLiteral("KB");
}

const TFtpListModel::TFileType &TFtpListModel::TypeOf(const QString &Name) const
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    // "a.tar.gz" gives "gz"; a name with no dot, or with the dot at its end, gives the empty key.
    const QString key = dot < 0 ? QString() : Name.mid(dot + 1).toLower();
    auto it = FTypes.constFind(key);
    if (it != FTypes.constEnd())
        return *it;
    static const QMimeDatabase mimes;
    // The made-up name "x." plus the key makes the answer depend on the extension alone, which is
    // what lets one cached type serve all names that share it.
    const QMimeType mime = key.isEmpty() ? mimes.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                         : mimes.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
    static const QFileIconProvider icons;
    TFileType type;
    type.Comment = mime.comment();
    // The theme's own icon comes first, then its generic one, then the plain file icon, so a poor
    // theme still yields something to draw.
    type.Icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icons.icon(QFileIconProvider::File)));
    // The reference points into the hash, and a later insert may move its contents; callers take
    // what they need at once, as FillItem does.
    return *FTypes.insert(key, type);
}

// Position counts from the first folder, without the parent row, and must be in range; data()
// checks the row before it calls this.
QVariant TFtpListModel::FillItem(int Position, int Column, int Role) const
{
    const bool folder = Position < FFolders.size();
    const TFtpListingEntry &entry = folder ? FFolders[Position] : FFiles[Position - FFolders.size()];
    if (Role == Qt::DecorationRole)
        return Column == 0 ? QVariant(folder ? FFolderImage : TypeOf(entry.Name).Icon) : QVariant();
    if (Role == Qt::TextAlignmentRole)
        return Column == 1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    switch (Column) {
    case 0: return entry.Name;
    case 1: return folder ? QString() : FormatSize(entry.Size);
    case 2: return folder ? QStringLiteral("File Folder") : TypeOf(entry.Name).Comment;
    case 3: return entry.Date;
    case 4: return entry.Attributes;
    case 5: return entry.Owner;
    case 6: return entry.Group;
    case 7: return entry.Description;
    default: return {};
    }
}

int TFtpListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : ItemCount();
}

int TFtpListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : kColumnCount;
}

QVariant TFtpListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= ItemCount())
        return {};
    if (IsParentItem(Index.row())) {
        if (Index.column() != 0)
            return {};
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return kParentDirectory;
        if (Role == Qt::DecorationRole)
            return FFolderImage;
        return {};
    }
    return FillItem(Index.row() - (FHasParentEntry ? 1 : 0), Index.column(), Role);
}

QVariant TFtpListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return QLatin1String(kHeaders[Section]);
    if (Role == Qt::TextAlignmentRole && Section == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFtpListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(Index);
    if (Index.isValid() && Index.column() == 0 && !ReadOnly && !IsParentItem(Index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFtpListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || Index.column() != 0 || IsParentItem(Index.row()))
        return false;
    const QString oldName = Caption(Index.row());
    const QString newName = Value.toString();
    if (newName == oldName)
        return false;
    if (OnEdited)
        OnEdited(oldName, newName);
    // False even after OnEdited has run: no data changed here, so the view must not take the new
    // text as stored.
    return false;
}
