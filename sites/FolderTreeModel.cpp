/*
 * Keeps a lazily read folder tree in which each item carries its path and a read state in two data
 * roles, with the invisible root item standing for the root folder. A node goes from Unread
 * through Reading to Read when fetchMore lists it on a thread of its own, or straight to Read when
 * IndexOf needs it at once. Both ways end in Fill, and items are touched on the GUI thread alone.
 */
#include "FolderTreeModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <thread>

TFolderTreeModel::TFolderTreeModel(QObject *Parent) : QStandardItemModel(Parent)
{
}

QStringList TFolderTreeModel::ReadSubfolders(const QString &Folder)
{
    // Listing folders only: the entry types come with the listing, files cost no look-up.
    QStringList names = QDir(Folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString &A, const QString &B) {
        const int byName = A.compare(B, Qt::CaseInsensitive);
        // Names equal but for case, such as "Docs" and "docs", fall back to an exact comparison,
        // which gives them a fixed order.
        return byName != 0 ? byName < 0 : A < B;
    });
    return names;
}

void TFolderTreeModel::SetRoot(const QString &Root)
{
    // Makes listings still under way for the old root stale, so they are dropped when they arrive.
    ++FGeneration;
    FRoot = Root;
    clear();
    // Fetched after clear(), which replaces the root item and with it the stored path and state.
    QStandardItem *top = invisibleRootItem();
    top->setData(Root, PathRole);
    top->setData(Unread, StateRole);
}

QStandardItem *TFolderTreeModel::ItemOf(const QModelIndex &Index) const
{
    return Index.isValid() ? itemFromIndex(Index) : invisibleRootItem();
}

QString TFolderTreeModel::FilePath(const QModelIndex &Index) const
{
    return ItemOf(Index)->data(PathRole).toString();
}

void TFolderTreeModel::Fill(QStandardItem *Parent, const QStringList &Subfolders)
{
    static const QFileIconProvider icons;
    const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
    const QString base = Parent->data(PathRole).toString();
    QList<QStandardItem *> rows;
    rows.reserve(Subfolders.size());
    for (const QString &name : Subfolders) {
        auto *item = new QStandardItem(folderIcon, name);
        item->setEditable(false);
        // cleanPath matters under the root "/", where base, slash and name give "//etc" and the
        // path must be "/etc".
        item->setData(QDir::cleanPath(base + QLatin1Char('/') + name), PathRole);
        item->setData(Unread, StateRole);
        rows << item;
    }
    // Set before the rows go in, so a view reacting to the insertion does not fetch again; an
    // empty folder is marked too and loses its expander.
    Parent->setData(Read, StateRole);
    if (!rows.isEmpty())
        Parent->appendRows(rows);
}

// Also takes over a node that is Reading: the background result then finds the state changed and
// is discarded.
void TFolderTreeModel::ReadNow(QStandardItem *Parent)
{
    if (Parent->data(StateRole).toInt() == Read)
        return;
    Fill(Parent, ReadSubfolders(Parent->data(PathRole).toString()));
}

bool TFolderTreeModel::hasChildren(const QModelIndex &Parent) const
{
    const QStandardItem *item = ItemOf(Parent);
    // Unread folders may have subfolders: they show an expander until read.
    return item->data(StateRole).toInt() != Read || item->rowCount() > 0;
}

bool TFolderTreeModel::canFetchMore(const QModelIndex &Parent) const
{
    // False while Reading, so repeated requests from a view start no second thread.
    return ItemOf(Parent)->data(StateRole).toInt() == Unread;
}

void TFolderTreeModel::fetchMore(const QModelIndex &Parent)
{
    QStandardItem *item = ItemOf(Parent);
    if (item->data(StateRole).toInt() != Unread)
        return;
    item->setData(Reading, StateRole);
    const QString folder = item->data(PathRole).toString();
    // Follows the node if rows shift and turns invalid if it is removed. The root's index is
    // invalid from the start, hence the separate flag top.
    const QPersistentModelIndex where(Parent);
    const bool top = !Parent.isValid();
    const quint64 generation = FGeneration;
    QPointer<TFolderTreeModel> self(this);
    std::thread([self, where, top, generation, folder] {
        const QStringList names = ReadSubfolders(folder);
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        // Posted to the application because the model may be gone by then; self is tested once the
        // call runs.
        QMetaObject::invokeMethod(
            application,
            [self, where, top, generation, names] {
                if (!self || generation != self->FGeneration || (!top && !where.isValid()))
                    return;
                QStandardItem *parent = self->ItemOf(where);
                if (parent->data(StateRole).toInt() == Reading)
                    self->Fill(parent, names);
            },
            Qt::QueuedConnection);
    }).detach();
}

QStandardItem *TFolderTreeModel::Child(QStandardItem *Parent, const QString &Name)
{
    for (int row = 0; row < Parent->rowCount(); ++row)
        if (Parent->child(row)->text() == Name)
            return Parent->child(row);
    return nullptr;
}

QModelIndex TFolderTreeModel::IndexOf(const QString &Folder)
{
    // Root "/" becomes empty so that adding a slash works for it as well. The slash keeps
    // "/srv/www2" from passing as a child of "/srv/www"; the root itself, without a trailing
    // slash, gives an invalid index.
    const QString root = FRoot == QLatin1String("/") ? QString() : FRoot;
    if (!Folder.startsWith(root + QLatin1Char('/')))
        return {};
    QStandardItem *item = invisibleRootItem();
    for (const QString &name : Folder.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        ReadNow(item);
        QStandardItem *next = Child(item, name);
        if (!next && QFileInfo(item->data(PathRole).toString() + QLatin1Char('/') + name).isDir()) {
            // Made since the parent was read: read it again.
            item->removeRows(0, item->rowCount());
            item->setData(Unread, StateRole);
            ReadNow(item);
            next = Child(item, name);
        }
        if (!next)
            return {};
        item = next;
    }
    return item == invisibleRootItem() ? QModelIndex() : item->index();
}
