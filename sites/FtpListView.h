#pragma once
// TMFtpListView: the remote file list bound to an FTP client. It registers with the client and
// rebuilds its rows (TFtpListModel) whenever the client finishes a listing: folders as listed,
// files through the list's masks, both sorted apart, and a "Parent Directory" row on top below
// the server's root.
//
// Three styles share one model and one selection: report (eight columns), icon and list. The
// view's own keyboard find walks the upper-cased names, wrapping. With Accept set, files dropped
// from the desktop are collected into DroppedFiles and OnFileDropped fires.

#include "FtpListModel.h"

#include "MFtp.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QTreeView;

class TMFtpListView : public QWidget {
    Q_OBJECT
public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(TViewStyle)
    enum TSortType { stNone, stAttributes, stDateTime, stDescription, stName, stSize, stSymbolicLink, stOwner, stGroup, stFileType };
    Q_ENUM(TSortType)

private:
    Q_PROPERTY(TViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_PROPERTY(QStringList Filter READ Filter WRITE SetFilter)

public:
    explicit TMFtpListView(QWidget *Parent = nullptr);
    ~TMFtpListView() override;

    TMFtp *Client() const { return FClient; }
    // Unregisters from the old client and registers with the new one; a client that already
    // holds a listing is shown at once, none clears the rows.
    void SetClient(TMFtp *Value);

    // File-name masks ("*", "?"), compared case-sensitively; empty shows every file.
    QStringList Filter() const { return FFilter; }
    void SetFilter(const QStringList &Value) { FFilter = Value; }

    TSortType SortType = stName;
    bool Ascending = true;
    bool WebStyle() const { return FWebStyle; }
    void SetWebStyle(bool Value);
    bool Accept() const { return FAccept; }
    void SetAccept(bool Value);
    bool ReadOnly() const { return FModel->ReadOnly; }
    void SetReadOnly(bool Value) { FModel->ReadOnly = Value; }
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);

    // The names of the last drop (Accept).
    QStringList DroppedFiles;
    std::function<void()> OnFileDropped;
    std::function<void()> OnDblClick;
    // An in-place edit of a caption: the old caption and the new text.
    std::function<void(const QString &OldName, const QString &NewName)> OnEdited;

    // Rebuilds the rows from the client's current listing.
    void ListingDone();
    void RefreshFromClient() { ListingDone(); }
    void Clear();

    // Captions of the selected rows that are (or are not) folders, in list order; the parent row
    // counts as a folder.
    QStringList SelectedFolders() const;
    QStringList SelectedFiles() const;
    // The first row from Start on (wrapping when Wrap) whose upper-cased name begins with the
    // upper-cased Text; -1 when none.
    int ListDataFind(const QString &Text, int Start, bool Wrap) const;

    TFtpListModel *Model() const { return FModel; }
    QItemSelectionModel *Selection() const;
    QTreeView *ReportView() const { return FReport; }
    QListView *IconView() const { return FIcons; }
    // The view of the current style.
    QAbstractItemView *ActiveView() const;
    int Count() const { return FModel->ItemCount(); }
    QString Caption(int Item) const { return FModel->Caption(Item); }
    // Selects exactly these rows and makes the first current.
    void SelectItems(const QList<int> &Items);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Sorts the positions Order of Entries on the sort key; the entries themselves stay put, so
    // a listing of tens of thousands is copied once, into the list's own rows.
    void SortOrder(const QList<platform::ftp::TFtpListingEntry> &Entries, std::vector<int> &Order) const;

    TFtpListModel *FModel = nullptr;
    QTreeView *FReport = nullptr;
    QListView *FIcons = nullptr;
    QStackedLayout *FStack = nullptr;
    QPointer<TMFtp> FClient;
    int FClientHandle = 0;
    QStringList FFilter;
    bool FWebStyle = false;
    bool FAccept = false;
    TViewStyle FViewStyle = vsReport;
};
