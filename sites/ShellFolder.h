#pragma once
// A local folder view: a tree of folders beside a report list of the folder the tree selects.
//
// The shell folder (TShellFolder) owns both views and their models. Its root is a folder, or the
// desktop: the file system's root with the home folder selected and expanded. The list shows the
// entries of one folder (the current folder), folders always, files when a mask of the file
// filter matches their name (ignoring case). Folders are read off the GUI thread by the models.
//
// In the list: a double click on a file asks the owner to open it (OnOpenFile), on a folder it
// enters the folder; F2 or a slow second click renames in place; dragging out gives file URLs;
// the context menu offers Open, Open with the desktop's program, and Rename.

#include "FolderListModel.h"
#include "FolderTreeModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <functional>

// The report list. FileFilter is the mask string ("*.php;*.inc") the settings keep.
class TShellList : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(QString FileFilter READ FileFilter WRITE SetFileFilter)
public:
    explicit TShellList(QWidget *Parent = nullptr);
    QString FileFilter() const { return FFileFilter; }
    void SetFileFilter(const QString &Filter);

signals:
    void FileFilterChanged(const QString &Filter);

private:
    QString FFileFilter;
};

class TShellFolder : public QObject {
    Q_OBJECT
public:
    // The names of the desktop as roots are stored ("sfDesktop" by forms, "rfdesktop" in settings).
    static constexpr const char *kDesktop = "rfdesktop";
    static bool IsDesktopName(const QString &Root);

    // Name: the shell folder's object name; TreeName and ListName those of its two views.
    TShellFolder(const QString &Name, const QString &TreeName, const QString &ListName, QObject *Parent = nullptr);
    ~TShellFolder() override;

    QTreeView *Tree() const { return FTree; }
    TShellList *List() const { return FList; }

    // Roots the views at a folder or at the desktop; false (nothing changed) when the folder does
    // not exist.
    bool SetRoot(const QString &Root);
    void SetDesktop();
    // The root folder, or kDesktop.
    QString Root() const;
    bool AtDesktop() const { return FRoot.isEmpty(); }

    // The folder the list shows; entering one selects it in the tree too.
    QString CurrentFolder() const { return FCurrent; }
    bool EnterFolder(const QString &Folder);
    bool CanGoBack() const { return FBackIndex > 0; }
    bool CanGoForward() const { return FBackIndex + 1 < FHistory.size(); }
    void GoBack();
    void GoForward();

    void SetFileFilter(const QString &Filter) { FList->SetFileFilter(Filter); }
    QString FileFilter() const { return FList->FileFilter(); }

    // The full paths of the list's entries, in list order (all of them, or the selected ones;
    // files only, or folders too).
    QStringList ListedPaths(bool FilesOnly = false) const;
    QStringList SelectedPaths(bool FilesOnly = true) const;
    // The path of the list's current entry; empty without one.
    QString SelectedPath() const;
    // The list's row of a name in the current folder, or -1 while it is not listed.
    int RowOf(const QString &Name) const;
    // True once the current folder has been read whole.
    bool Loaded() const { return FListModel->Loaded() && FListModel->Folder() == FCurrent; }

    // Opening a file (double click, Open): the owner's handler.
    std::function<void(const QString &Path)> OnOpenFile;

    // What a double click or Open does with the list entry at Index.
    void Activate(const QModelIndex &Index);

signals:
    void CurrentFolderChanged(const QString &Folder);
    // The current folder has been read whole.
    void FolderLoaded(const QString &Folder);

private:
    void ShowFolder(const QString &Folder, bool Record);
    void ShowContextMenu(const QPoint &At);
    QString PathOf(const QModelIndex &ListIndex) const;

    TFolderTreeModel *FTreeModel = nullptr;
    TFolderListModel *FListModel = nullptr;
    QPointer<QTreeView> FTree;
    QPointer<TShellList> FList;
    QString FRoot; // empty: the desktop
    QString FCurrent;
    QStringList FHistory;
    qsizetype FBackIndex = -1;
    bool FSyncing = false;
};
