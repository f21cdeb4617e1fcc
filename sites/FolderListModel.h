#pragma once
// The entries of one folder as the local file lists show them: folders first, then files, each
// group by name ignoring case; files only when a mask of the file filter matches their name.
//
// The folder is read and sorted off the GUI thread; the list takes the result in one step, so
// that a folder of many thousand files never holds the window up. A filter change re-filters
// the entries in memory. The folder is watched: a change outside is read again the same way.
//
// Columns: Name, Size, Type, Date Modified, Attr (the list orders them for showing).

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

struct TFolderEntry {
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;
    bool IsDir = false;
    QString Attr;
};

class TFolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colName = 0, colSize = 1, colType = 2, colModified = 3, colAttr = 4, colCount = 5 };
    explicit TFolderListModel(QObject *Parent = nullptr);
    ~TFolderListModel() override;

    // Starts reading Folder; the rows change when it has been read.
    void SetFolder(const QString &Folder);
    QString Folder() const { return FFolder; }
    // True once the folder has been read whole.
    bool Loaded() const { return FLoaded; }
    void SetMasks(const QStringList &Masks);

    QString FilePath(const QModelIndex &Index) const;
    bool IsDir(const QModelIndex &Index) const;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    // Renames on disk; an existing name or a refused rename is shown and changes nothing.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;

    // "d" folder, "r" read-only, "h" hidden, "x" executable, "a" otherwise.
    static QString AttributeText(const QFileInfo &Info);
    // Reads and sorts a folder (any thread).
    static std::vector<TFolderEntry> ReadFolder(const QString &Folder);

signals:
    void FolderLoaded(const QString &Folder);

private:
    void StartRead();
    void Take(quint64 Generation, std::shared_ptr<std::vector<TFolderEntry>> Entries);
    void Refilter();
    const TFolderEntry *Entry(const QModelIndex &Index) const;

    QString FFolder;
    std::vector<TFolderEntry> FEntries;
    std::vector<int> FVisible; // rows: positions in FEntries
    QStringList FMasks;
    quint64 FGeneration = 0;
    bool FLoaded = false;
    QFileSystemWatcher FWatcher;
    QTimer FReread;
};
