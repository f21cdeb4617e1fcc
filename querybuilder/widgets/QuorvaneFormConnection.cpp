/*
 * Turns the server's databases and tables into tree nodes, and a picked node into a FROM entry
 * with its window. Connecting fills the owner list and then the tree; a later choice of owner
 * changes the connection's database and fills the tree again. Nodes carry owner and table in data
 * roles, which AddTable reads for a double click and a drop alike. FDraggedNode links the start of
 * a drag to its drop, so it must be cleared whenever the nodes are deleted.
 */
#include "QuorvaneForm.h"

// The builder window's connection: the owner list and the schema tree it fills, and the tables the
// user adds to the diagram from that tree (double click or drag).

#include "DataDiagram.h"
#include "EventGuard.h"
#include "MyMetaData.h"
#include "ResultQuery.h"

#include <QAction>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStyle>
#include <QTreeWidget>

namespace {

const QString SchemaNodeMime = QStringLiteral("application/x-quorvane-schema-node");

// The schema tree: a drag carries the node's owner and table in a format of ours, and the tree
// tells its owner which node a drag starts from.
class TSchemaTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> OnStartDrag;

protected:
    QStringList mimeTypes() const override { return {SchemaNodeMime}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // Owner and table go on a line each: table orders of shop gives "shop", a line break,
        // "orders". The diagram only checks that the format is present and takes the node itself
        // from FDraggedNode.
        auto *data = new QMimeData;
        QStringList names;
        for (const QTreeWidgetItem *item : items)
            names << item->data(0, TQuorvaneForm::OwnerRole).toString()
                  << item->data(0, TQuorvaneForm::TableRole).toString();
        data->setData(SchemaNodeMime, names.join(QLatin1Char('\n')).toUtf8());
        return data;
    }
    void startDrag(Qt::DropActions actions) override
    {
        // The node is noted first because the base call runs the whole drag and returns only after
        // the drop, which already needs it.
        if (OnStartDrag)
            OnStartDrag();
        QTreeWidget::startDrag(actions);
    }
};

} // namespace

QTreeWidget *TQuorvaneForm::MakeSchemaTree(QWidget *parent)
{
    auto *tree = new TSchemaTree(parent);
    tree->OnStartDrag = [this] {
        const QList<QTreeWidgetItem *> selected = tvSchema->selectedItems();
        FDraggedNode = selected.isEmpty() ? nullptr : selected.first();
    };
    return tree;
}

// ---------------------------------------------------------------------------------------------
// Tables from the schema tree

void TQuorvaneForm::AddTable(QTreeWidgetItem *node, int x, int y)
{
    // The "Tables" root has nothing in TableRole, so it adds no table, just like a null node.
    const QString name = node ? node->data(0, TableRole).toString() : QString();
    if (!name.isEmpty()) {
        // Above index 0 one database is chosen and the connection names it; with "(ALL)" the owner
        // comes from the node.
        const QString owner = cbOwner->currentIndex() > 0 ? MyConnection.Database() : node->data(0, OwnerRole).toString();
        if (TDataTable *table = FMetaData->GetTable(owner, name)) {
            auto item = std::make_unique<TFromListItem>(QString(), table);
            FSelect->MakeTableAlias(item.get());
            CreateTableWindow(FSelect->FromList.Add(std::move(item)), x, y);
        }
    }
    // The sync finds the new window by its entry and so leaves it at x, y.
    SyncTableWindows();
    RefreshFramePages();
}

void TQuorvaneForm::tvSchemaDblClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The new window goes 32 to the right of the others: right edges of 200 and 450 give 232, then
    // 482. An edge of 220 after the 200 would leave x at 232.
    int x = 32;
    for (TTableForm *form : FTableWindows)
        if (RightEdge(form) > x)
            x = RightEdge(form) + 32;
    AddTable(node, x, 32);
}

bool TQuorvaneForm::sbDiagramDragOver() const
{
    // Table nodes have a parent; the "Tables" root has none and is refused.
    return FDraggedNode && FDraggedNode->parent();
}

void TQuorvaneForm::sbDiagramDragDrop(const QPoint &canvasPos)
{
    AddTable(FDraggedNode, canvasPos.x(), canvasPos.y());
}

bool TQuorvaneForm::DiagramDragEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasFormat(SchemaNodeMime) && sbDiagramDragOver())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()->hasFormat(SchemaNodeMime) && sbDiagramDragOver()) {
            drop->acceptProposedAction();
            const QPoint pos = drop->position().toPoint();
            Guarded([&] { sbDiagramDragDrop(pos); });
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return false;
}

void TQuorvaneForm::tvSchemaExpandedChanged(QTreeWidgetItem *node)
{
    if (!node->parent())
        node->setIcon(0, style()->standardIcon(node->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

// ---------------------------------------------------------------------------------------------
// Connection and schema

void TQuorvaneForm::actConnectExecute()
{
    actDisconnectExecute();
    MyConnection.SetConnected(true);
}

void TQuorvaneForm::actDisconnectExecute()
{
    MyConnection.SetConnected(false);
}

void TQuorvaneForm::MyConnectionAfterConnect()
{
    stConnectionStatus->setText(QStringLiteral("Connected"));
    const platform::MySqlConnectionParams &params = MyConnection.Params();
    stUserStatus->setText((params.User + QLatin1Char('@') + params.Host).toUpper());
    const QStringList names = MyConnection.DatabaseNames();
    {
        // Signals are blocked so that rebuilding the list is not taken for a choice of owner; the
        // tree is filled once, below.
        const QSignalBlocker blocker(cbOwner);
        cbOwner->clear();
        cbOwner->addItem(QStringLiteral("(ALL)"));
        cbOwner->addItems(names);
        const QString database = MyConnection.Database();
        // A database missing from the list gives -1, which leaves no owner selected; AddTable then
        // uses the node's owner, as for "(ALL)".
        cbOwner->setCurrentIndex(database.isEmpty() ? 0 : cbOwner->findText(database, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
    FillSchemaTree();
    UpdateActions();
}

void TQuorvaneForm::MyConnectionAfterDisconnect()
{
    stConnectionStatus->setText(QStringLiteral("Disconnected"));
    stUserStatus->clear();
    {
        const QSignalBlocker blocker(cbOwner);
        cbOwner->clear();
    }
    ResetSchemaTree();
    quResult->Close();
    UpdateActions();
}

void TQuorvaneForm::cbOwnerChange(int index)
{
    if (index < 0)
        return;
    // Kept so that a failed switch can put both the list and the connection back.
    const QString previous = MyConnection.Database();
    try {
        MyConnection.SetDatabase(index == 0 ? QString() : cbOwner->itemText(index));
    } catch (...) {
        {
            const QSignalBlocker blocker(cbOwner);
            cbOwner->setCurrentIndex(previous.isEmpty() ? 0 : cbOwner->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        }
        RunGuarded("cbOwnerChange", [&] { MyConnection.SetDatabase(previous); });
        // The error goes on to the caller and skips the refill, so the tree keeps the tables it
        // had.
        throw;
    }
    FillSchemaTree();
}

void TQuorvaneForm::ResetSchemaTree()
{
    // Clearing the tree deletes its nodes, and this pointer may be to one of them.
    FDraggedNode = nullptr;
    tvSchema->clear();
    auto *root = new QTreeWidgetItem(tvSchema, {QStringLiteral("Tables")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
}

void TQuorvaneForm::FillSchemaTree()
{
    tvSchema->setUpdatesEnabled(false);
    // Turns painting back on however the method ends: at the early return, at the end, or when
    // listing the tables throws.
    struct Restore {
        QTreeWidget *Tree;
        ~Restore() { Tree->setUpdatesEnabled(true); }
    } restore{tvSchema};
    ResetSchemaTree();
    QTreeWidgetItem *root = tvSchema->topLevelItem(0);
    const QIcon tableIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto addTable = [&](const QString &owner, const QString &table, const QString &text) {
        auto *node = new QTreeWidgetItem(root, {text});
        node->setData(0, OwnerRole, owner);
        node->setData(0, TableRole, table);
        node->setIcon(0, tableIcon);
    };
    const QString database = MyConnection.Database();
    if (!database.isEmpty()) {
        for (const QString &table : MyConnection.TableNames(database))
            addTable(database, table, table);
        return;
    }
    // Without a chosen database the text shows both parts, as in "shop.orders"; the roles keep
    // them apart, so the text never has to be split.
    for (const QString &owner : MyConnection.DatabaseNames()) {
        QStringList tables;
        try {
            tables = MyConnection.TableNames(owner);
        } catch (const std::exception &) {
            continue; // a database that cannot be listed is left out
        }
        for (const QString &table : tables)
            addTable(owner, table, owner + QLatin1Char('.') + table);
    }
}
