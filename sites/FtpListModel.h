#pragma once
// The rows of the remote file list: the folders and files of one listing, folders first, with
// an optional "Parent Directory" row on top. Rows are filled only when a view asks for them, so a
// folder of tens of thousands of entries costs nothing until it is painted.
//
// Columns: Name, Size, Type, Modified, Attributes, Owner, Group, Description. A file's type text
// and icon come from the MIME database by the name's extension; sizes show in kilobytes.

#include "FtpListing.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>

class TFtpListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFtpListModel(QObject *Parent = nullptr);

    static constexpr int kColumnCount = 8;
    static const QString kParentDirectory; // "Parent Directory"

    // The listing shown: folders never filtered, files as the list's filter left them.
    QList<platform::ftp::TFtpListingEntry> FFolders;
    QList<platform::ftp::TFtpListingEntry> FFiles;
    // Upper-cased names, folders first (the keyboard find walks it).
    QStringList FNameIndex;
    bool FHasParentEntry = false;
    QIcon FFolderImage;

    // Takes the listing held in FFolders and FFiles (a full reset of the rows).
    void Rebuild(bool HasParentEntry);
    void Clear();

    int ItemCount() const { return int(FFolders.size() + FFiles.size()) + (FHasParentEntry ? 1 : 0); }
    bool IsParentItem(int Item) const { return FHasParentEntry && Item == 0; }
    bool IsFolderItem(int Item) const;
    // The entry of a row (null for the parent row and out of range).
    const platform::ftp::TFtpListingEntry *Entry(int Item) const;
    QString Caption(int Item) const;

    // "0" -> "0KB"; otherwise bytes / 1024 rounded with thousands separators and "KB", under half a
    // kilobyte "1KB"; a text that is not a number counts as 0 bytes.
    static QString FormatSize(const QString &SizeText);

    // Called with the old caption and the new text when the user edits a name in place; the list
    // itself keeps the old name until the next listing.
    std::function<void(const QString &OldName, const QString &NewName)> OnEdited;
    bool ReadOnly = false;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;

private:
    struct TFileType {
        QString Comment;
        QIcon Icon;
    };
    const TFileType &TypeOf(const QString &Name) const;
    QVariant FillItem(int Position, int Column, int Role) const;

    mutable QHash<QString, TFileType> FTypes; // by lower-case extension
};
