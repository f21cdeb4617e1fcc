#pragma once
// The folders under a root as the local folder tree shows them. Only folders are read (a folder
// of many thousand files costs no more than its subfolders), each folder's subfolders when its
// node is first expanded, off the GUI thread; the path from the root down to a folder being
// selected is read at once so that it can be shown selected.

#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <memory>

class TFolderTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit TFolderTreeModel(QObject *Parent = nullptr);

    // The root's subfolders become the top nodes.
    void SetRoot(const QString &Root);
    QString Root() const { return FRoot; }
    QString FilePath(const QModelIndex &Index) const;
    // The node of Folder (under the root), its ancestors read on the way; invalid outside.
    QModelIndex IndexOf(const QString &Folder);

    bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;

    // The subfolders of Folder, sorted by name ignoring case (any thread).
    static QStringList ReadSubfolders(const QString &Folder);

private:
    enum TRole { PathRole = Qt::UserRole + 1, StateRole };
    enum TState { Unread = 0, Reading = 1, Read = 2 };
    QStandardItem *ItemOf(const QModelIndex &Index) const;
    void Fill(QStandardItem *Parent, const QStringList &Subfolders);
    void ReadNow(QStandardItem *Parent);
    static QStandardItem *Child(QStandardItem *Parent, const QString &Name);

    QString FRoot;
    quint64 FGeneration = 0; // results of a former root are dropped
};
