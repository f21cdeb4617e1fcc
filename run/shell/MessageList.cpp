/*
 * Holds message rows in a flat table model and puts a tree view on it in the main window. Rows
 * come in through Append in batches and leave all at once through Clear; the view asks data for
 * texts and icons as it needs them. PlaceMessageList swaps the finished view for the placeholder
 * on the page.
 */
#include "MessageList.h"

#include "ImageList.h"

#include <QHeaderView>
#include <QLayout>
#include <QPixmap>

TMessageListModel::TMessageListModel(QStringList Headers, TImageList *Images, QObject *Parent)
    : QAbstractTableModel(Parent), FHeaders(std::move(Headers)), FImages(Images)
{
}

void TMessageListModel::Clear()
{
    if (FRows.empty())
        return;
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void TMessageListModel::Append(std::vector<TMessageRow> Rows)
{
    if (Rows.empty())
        return;
    const int first = Count();
    // Qt wants the last index included: 3 rows added to 5 are announced as 5 to 7. An empty batch
    // would give an end before its start, hence the early return.
    beginInsertRows({}, first, first + int(Rows.size()) - 1);
    for (TMessageRow &row : Rows)
        FRows.push_back(std::move(row));
    endInsertRows();
}

int TMessageListModel::rowCount(const QModelIndex &Parent) const
{
    // A valid parent asks for the children of a row, and rows in a flat table have none.
    return Parent.isValid() ? 0 : Count();
}

int TMessageListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FHeaders.size());
}

QVariant TMessageListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TMessageRow &row = Row(Index.row());
    if (Role == Qt::DisplayRole || Role == Qt::ToolTipRole) {
        switch (Index.column()) {
        case 0:
            return row.Caption;
        case 1:
            return row.ErrorType;
        case 2:
            return row.Description;
        case 3:
            return row.File;
        default:
            return {};
        }
    }
    if (Role == Qt::DecorationRole && Index.column() == 0)
        return IconOf(row.ImageIndex);
    return {};
}

QVariant TMessageListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < FHeaders.size())
        return FHeaders[Section];
    return {};
}

QIcon TMessageListModel::IconOf(int ImageIndex) const
{
    if (!FImages || ImageIndex < 0 || ImageIndex >= FImages->Count())
        return {};
    // An icon is made from the image list on first use and kept, so thousands of rows share a few
    // conversions.
    for (const auto &[index, icon] : FIcons)
        if (index == ImageIndex)
            return icon;
    FIcons.emplace_back(ImageIndex, QIcon(QPixmap::fromImage(FImages->Image(ImageIndex))));
    return FIcons.back().second;
}

QTreeView *PlaceMessageList(QWidget &Main, const char *Name, TMessageListModel *Model, std::initializer_list<int> Widths)
{
    auto *view = new QTreeView;
    view->setObjectName(QLatin1String(Name));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid palette(midlight); }"));
    view->setModel(Model);
    int column = 0;
    // The header has its sections only once the model is set, so the widths come after setModel.
    for (int width : Widths)
        view->header()->resizeSection(column++, width);
    // The shell made a placeholder of that name on the page; the view takes its place.
    QWidget *old = nullptr;
    for (QWidget *w : Main.findChildren<QWidget *>(QLatin1String(Name)))
        if (w != view)
            old = w;
    if (old && old->parentWidget() && old->parentWidget()->layout()) {
        // replaceWidget hands back the old layout item, which the caller must delete; the old
        // widget is deleted separately.
        delete old->parentWidget()->layout()->replaceWidget(old, view);
        delete old;
    } else {
        // With no placeholder in a layout, the view stays a hidden child of the window.
        view->setParent(&Main);
        view->hide();
    }
    return view;
}
