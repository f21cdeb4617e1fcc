/*
 * Shows an FTP client's listing in a report view and an icon view that share one model and one
 * selection. The client's ListingDone notification starts the main path: files are picked by the
 * masks, folders and files are sorted apart as position lists, and the chosen entries are copied
 * into the model, which is then rebuilt. Changes to the filter or the sort settings take effect
 * only at the next ListingDone call. Typed letters, double clicks, name edits and drops go through
 * small hooks to the list or its owner. The client holds callbacks into this widget, so
 * registration must end before the widget does.
 */
#include "FtpListView.h"

#include "FileFilters.h"
#include "Guard.h"

#include "MFtp.h"

#include <QApplication>
#include <QCollator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QSet>
#include <QStackedLayout>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <optional>

using platform::ftp::TFtpListingEntry;

namespace {

constexpr int kColumnWidths[TFtpListModel::kColumnCount] = {128, 84, 108, 108, 80, 80, 80, 128};

// Typed letters gather into one search text while they follow each other quickly; the find
// itself is the list's own.
class TTypeAhead {
public:
    std::function<int(const QString &Text, int Start, bool Wrap)> Find;

    void Search(QAbstractItemView &View, const QString &Typed)
    {
        if (Typed.isEmpty() || !Find)
            return;
        // The validity test comes first because the timer has no meaningful elapsed time until it
        // has been started once.
        const bool continuing = FTimer.isValid() && FTimer.elapsed() < QApplication::keyboardInputInterval();
        FText = continuing ? FText + Typed : Typed;
        FTimer.start();
        const int current = View.currentIndex().isValid() ? View.currentIndex().row() : 0;
        // While letters follow quickly, the current row is tried again: after "r" found "readme",
        // a fast "e" searches "re" and may stay there. A fresh search starts one row further, so
        // the same letter typed after a pause moves on to the next match.
        const int start = continuing ? current : current + 1;
        const int found = Find(FText, start, true);
        if (found < 0)
            return;
        const QModelIndex index = View.model()->index(found, 0);
        // Rows selects the full row, not just the name cell; SelectedFiles and SelectedFolders use
        // selectedRows, which reports only rows selected in all their columns.
        View.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        View.scrollTo(index);
    }

private:
    QString FText;
    QElapsedTimer FTimer;
};

// Qt passes typed text to keyboardSearch; overriding it replaces the view's built-in search with
// the list's own find. The icon view does the same with a type-ahead state of its own.
class TReportView : public QTreeView {
public:
    TTypeAhead TypeAhead;
    void keyboardSearch(const QString &Search) override { TypeAhead.Search(*this, Search); }
};

class TIconView : public QListView {
public:
    TTypeAhead TypeAhead;
    void keyboardSearch(const QString &Search) override { TypeAhead.Search(*this, Search); }
};

QString Extension(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    return dot < 0 ? QString() : Name.mid(dot + 1).toLower();
}

} // namespace

TMFtpListView::TMFtpListView(QWidget *Parent) : QWidget(Parent)
{
    FModel = new TFtpListModel(this);
    // The list's OnEdited is looked up when an edit happens, so the owner may set or replace it
    // after construction.
    FModel->OnEdited = [this](const QString &OldName, const QString &NewName) {
        if (OnEdited)
            OnEdited(OldName, NewName);
    };
    const auto find = [this](const QString &Text, int Start, bool Wrap) { return ListDataFind(Text, Start, Wrap); };

    auto *report = new TReportView;
    report->TypeAhead.Find = find;
    FReport = report;
    FReport->setObjectName(QStringLiteral("FtpReportView"));
    FReport->setModel(FModel);
    FReport->setRootIsDecorated(false);
    // Lets the tree view take one row's height for all of them instead of measuring each, which
    // matters for very long listings.
    FReport->setUniformRowHeights(true);
    FReport->setItemsExpandable(false);
    FReport->setAllColumnsShowFocus(true);
    FReport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the platform's edit key starts a rename, which leaves the double click free for
    // OnDblClick.
    FReport->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FReport->header()->setStretchLastSection(false);
    for (int column = 0; column < TFtpListModel::kColumnCount; ++column)
        FReport->setColumnWidth(column, kColumnWidths[column]);

    auto *icons = new TIconView;
    icons->TypeAhead.Find = find;
    FIcons = icons;
    FIcons->setObjectName(QStringLiteral("FtpIconView"));
    FIcons->setModel(FModel);
    // Must follow both setModel calls: setModel gives a view a fresh selection model, which would
    // undo the sharing, and a selection model is only accepted by a view on the same model.
    FIcons->setSelectionModel(FReport->selectionModel());
    FIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FIcons->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FIcons->setUniformItemSizes(true);

    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    // The views were made without a parent; adding them to the layout makes them children of this
    // widget, which then deletes them.
    FStack->addWidget(FReport);
    FStack->addWidget(FIcons);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FReport), static_cast<QAbstractItemView *>(FIcons)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (OnDblClick)
                OnDblClick();
        });
        // Drag and drop events arrive at a scroll area's viewport, not at the view itself, so the
        // filter has to sit there.
        view->viewport()->installEventFilter(this);
    }
    SetViewStyle(vsReport);
}

TMFtpListView::~TMFtpListView()
{
    // Runs while the model and views still exist, since child objects are deleted later by the
    // base class, and ends the client's callbacks that hold this pointer.
    SetClient(nullptr);
}

void TMFtpListView::SetClient(TMFtp *Value)
{
    // FClient turns null by itself when the client is destroyed, and then there is nothing left to
    // unregister from. A handle of 0 means that no registration is held.
    if (FClient && FClientHandle)
        FClient->UnregisterView(FClientHandle);
    FClientHandle = 0;
    FClient = Value;
    if (!Value) {
        Clear();
        return;
    }
    TMFtp::TViewNotifications notifications;
    notifications.Message = [](const QString &) {};
    notifications.ListingDone = [this] { ListingDone(); };
    // Only repaints what is visible; the rows, their order and the selection stay as they are.
    notifications.IndexFileReceived = [this] { ActiveView()->viewport()->update(); };
    FClientHandle = Value->RegisterView(std::move(notifications));
    if (Value->Folders().size() + Value->Files().size() > 0)
        ListingDone();
}

void TMFtpListView::SetWebStyle(bool Value)
{
    FWebStyle = Value;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FReport), static_cast<QAbstractItemView *>(FIcons)})
        view->setMouseTracking(Value);
}

void TMFtpListView::SetAccept(bool Value)
{
    FAccept = Value;
    FReport->viewport()->setAcceptDrops(Value);
    FIcons->viewport()->setAcceptDrops(Value);
}

void TMFtpListView::SetViewStyle(TViewStyle Value)
{
    FViewStyle = Value;
    if (Value == vsReport) {
        FStack->setCurrentWidget(FReport);
        return;
    }
    // Small icons and list both use ListMode and differ in flow: small icons fill a line from left
    // to right, the list fills a column from top to bottom before it wraps into the next.
    FIcons->setViewMode(Value == vsIcon ? QListView::IconMode : QListView::ListMode);
    FIcons->setFlow(Value == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    FIcons->setWrapping(true);
    FIcons->setResizeMode(QListView::Adjust);
    FStack->setCurrentWidget(FIcons);
}

QAbstractItemView *TMFtpListView::ActiveView() const
{
    return FViewStyle == vsReport ? static_cast<QAbstractItemView *>(FReport) : static_cast<QAbstractItemView *>(FIcons);
}

QItemSelectionModel *TMFtpListView::Selection() const
{
    return FReport->selectionModel();
}

void TMFtpListView::Clear()
{
    FModel->Clear();
}

void TMFtpListView::SortOrder(const QList<TFtpListingEntry> &Entries, std::vector<int> &Order) const
{
    // With stNone the incoming order stands: the server's order, or for filtered files the order
    // of the masks and, within one mask, the server's.
    if (SortType == stNone || Order.size() < 2)
        return;
    // Sort keys are made once per entry: comparing through the collator itself costs far more.
    // Case is folded first, since not every collation backend can ignore it.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    const auto textOf = [this](const TFtpListingEntry &Entry) -> QString {
        switch (SortType) {
        case stAttributes: return Entry.Attributes;
        case stDescription: return Entry.Description;
        case stOwner: return Entry.Owner;
        case stGroup: return Entry.Group;
        case stFileType: return Extension(Entry.Name);
        default: return Entry.Name;
        }
    };
    const bool byText = SortType != stDateTime && SortType != stSize && SortType != stSymbolicLink;
    // Keys by position in Entries (only the positions in Order get one).
    std::vector<std::optional<QCollatorSortKey>> keys(byText ? size_t(Entries.size()) : 0);
    // Indexed by entry, not by place in Order, so a key is still found while the sort moves
    // positions about. Entries the filter left out keep an empty optional, which must never be
    // dereferenced; less only sees positions from Order.
    if (byText)
        for (int index : Order)
            keys[size_t(index)].emplace(collator.sortKey(textOf(Entries[index]).toCaseFolded()));
    const auto less = [&](int A, int B) {
        const TFtpListingEntry &a = Entries[A];
        const TFtpListingEntry &b = Entries[B];
        switch (SortType) {
        case stDateTime: return a.Date < b.Date;
        // Sizes are compared as numbers, since as text "1000" would come before "9"; a size that
        // cannot be read counts as 0.
        case stSize: return a.Size.toLongLong() < b.Size.toLongLong();
        case stSymbolicLink: return a.IsLink < b.IsLink;
        default: break;
        }
        // Names equal but for case keep one order, whatever order the server listed them in.
        const int order = keys[size_t(A)]->compare(*keys[size_t(B)]);
        // "README" and "readme" fold to the same key, so for stName the plain comparison decides
        // and puts "README" first. For the other text sorts equal keys are a tie, which the stable
        // sort leaves in incoming order.
        return order != 0 ? order < 0 : SortType == stName && a.Name < b.Name;
    };
    if (Ascending)
        std::stable_sort(Order.begin(), Order.end(), less);
    else
        std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return less(B, A); });
}

void TMFtpListView::ListingDone()
{
    // Selected rows are plain row numbers in the old listing and would mean other entries in the
    // new one, so both the selection and the current row are dropped.
    Selection()->clear();
    if (!FClient) {
        Clear();
        return;
    }
    const QList<TFtpListingEntry> &folders = FClient->Folders();
    const QList<TFtpListingEntry> &files = FClient->Files();
    std::vector<int> folderOrder(size_t(folders.size()));
    std::iota(folderOrder.begin(), folderOrder.end(), 0);
    std::vector<int> fileOrder;
    if (FFilter.isEmpty()) {
        fileOrder.resize(size_t(files.size()));
        std::iota(fileOrder.begin(), fileOrder.end(), 0);
    } else {
        // A file that two masks match is listed once, under the first. Names are compared as the
        // server does: "INDEX.PHP" beside "index.php" is another file, not a second match.
        std::vector<bool> taken(size_t(files.size()), false);
        // The outer loop runs over the masks, so files come out grouped by mask: with "*.php" and
        // "index.*", index.php is taken by the first and skipped by the second.
        for (const QString &mask : std::as_const(FFilter)) {
            for (int i = 0; i < files.size(); ++i) {
                const TFtpListingEntry &entry = files[i];
                if (taken[size_t(i)] || !MatchesMask(entry.Name, mask, Qt::CaseSensitive))
                    continue;
                taken[size_t(i)] = true;
                fileOrder.push_back(i);
            }
        }
    }
    SortOrder(folders, folderOrder);
    SortOrder(files, fileOrder);
    // Entries are copied here, so the shown rows no longer depend on the client's lists when it
    // starts its next listing.
    const auto gather = [](const QList<TFtpListingEntry> &Source, const std::vector<int> &Order) {
        QList<TFtpListingEntry> rows;
        rows.reserve(qsizetype(Order.size()));
        for (int index : Order)
            rows.push_back(Source[index]);
        return rows;
    };
    FModel->FFolders = gather(folders, folderOrder);
    FModel->FFiles = gather(files, fileOrder);
    FModel->Rebuild(FClient->CurrentDirectory() != QLatin1String("/"));
}

QStringList TMFtpListView::SelectedFolders() const
{
    QList<int> rows;
    for (const QModelIndex &index : Selection()->selectedRows(0))
        rows << index.row();
    // The selection model reports rows in the order of its selection ranges, which need not be the
    // order on screen.
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int row : rows)
        if (FModel->IsFolderItem(row))
            names << FModel->Caption(row);
    return names;
}

QStringList TMFtpListView::SelectedFiles() const
{
    QList<int> rows;
    for (const QModelIndex &index : Selection()->selectedRows(0))
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList names;
    // Same walk as SelectedFolders with the test reversed; the parent row counts as a folder
    // there, so its caption never appears among the files.
    for (int row : rows)
        if (!FModel->IsFolderItem(row))
            names << FModel->Caption(row);
    return names;
}

int TMFtpListView::ListDataFind(const QString &Text, int Start, bool Wrap) const
{
    const int offset = FModel->FHasParentEntry ? 1 : 0;
    const int count = int(FModel->FNameIndex.size());
    if (count == 0)
        return -1;
    const QString wanted = Text.toUpper();
    // Converts a row to an index position and clamps it: below a parent row, rows 0 and 1 both
    // start at position 0, and a row past the end starts at the last name. The parent row itself
    // is never found, as it has no index entry.
    int position = std::clamp(Start - offset, 0, count - 1);
    const int first = position;
    for (;;) {
        if (FModel->FNameIndex[position].startsWith(wanted))
            return position + offset;
        ++position;
        if (position >= count) {
            if (!Wrap)
                return -1;
            position = 0;
        }
        // Back at the first position after wrapping means each name was tried once; without this
        // test a text that matches nothing would loop forever.
        if (position == first)
            return -1;
    }
}

void TMFtpListView::SelectItems(const QList<int> &Items)
{
    Selection()->clearSelection();
    for (int item : Items)
        Selection()->select(FModel->index(item, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just made. With an empty list
    // the current row stays where it was.
    if (!Items.isEmpty())
        Selection()->setCurrentIndex(FModel->index(Items.first(), 0), QItemSelectionModel::NoUpdate);
}

bool TMFtpListView::eventFilter(QObject *Watched, QEvent *Event)
{
    return app::GuardedFilter("FTP list, drop", [&] {
        // When drops are off, events go on to the view untouched.
        if (!FAccept)
            return QWidget::eventFilter(Watched, Event);
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both cases because Qt's drag enter and drag move events derive from
            // QDropEvent. Qt delivers a drop only after the drag has been accepted, so this step
            // is needed for the Drop case to be reached.
            auto *drag = static_cast<QDropEvent *>(Event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(Event);
            // The list holds one drop only and must be complete before OnFileDropped runs, since
            // that callback carries no arguments. URLs that are not local files are passed over,
            // so the callback can meet an empty list.
            DroppedFiles.clear();
            for (const QUrl &url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    DroppedFiles << url.toLocalFile();
            drop->acceptProposedAction();
            if (OnFileDropped)
                OnFileDropped();
            // True ends the event here, so the view's own drop handling does not run as well.
            return true;
        }
        default:
            break;
        }
        return QWidget::eventFilter(Watched, Event);
    });
}
