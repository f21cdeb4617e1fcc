/*
 * Shows tables with their columns as a two-level tree whose nodes can be dragged out as plain
 * text. Fill rebuilds all nodes and stores a picture index in each one beside its icon. ImageIndex
 * reads that index back, and IsField relies on it to tell columns from tables, so the stored index
 * is also the node's kind.
 */
#include "SchemaTree.h"

#include "MainImages.h"

#include <QMimeData>

namespace {

constexpr int kImageRole = Qt::UserRole;

} // namespace

TSchemaTree::TSchemaTree(QIcon TableIcon, QIcon FieldIcon, QWidget *Parent)
    : QTreeWidget(Parent), FTableIcon(std::move(TableIcon)), FFieldIcon(std::move(FieldIcon))
{
    setObjectName(QStringLiteral("treesql"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setUniformRowHeights(true);
}

void TSchemaTree::Fill(const QVector<platform::MySqlTableColumns> &Tables)
{
    setUpdatesEnabled(false);
    // Deletes the old nodes, so pointers to them must not be kept across a Fill.
    clear();
    QList<QTreeWidgetItem *> roots;
    roots.reserve(Tables.size());
    for (const platform::MySqlTableColumns &table : Tables) {
        // Made without a parent and added in one call at the end, which spares the view an update
        // per table; the tree then owns the nodes.
        auto *root = new QTreeWidgetItem(QStringList{table.Table});
        root->setIcon(0, FTableIcon);
        root->setData(0, kImageRole, int(mainimages::SchemaTable));
        for (const QString &column : table.Columns) {
            auto *field = new QTreeWidgetItem(root, QStringList{column});
            field->setIcon(0, FFieldIcon);
            field->setData(0, kImageRole, int(mainimages::SchemaField));
        }
        roots.append(root);
    }
    addTopLevelItems(roots);
    setUpdatesEnabled(true);
}

int TSchemaTree::ImageIndex(const QTreeWidgetItem *Node)
{
    if (!Node)
        return -1;
    const QVariant image = Node->data(0, kImageRole);
    return image.isValid() ? image.toInt() : -1;
}

bool TSchemaTree::IsField(const QTreeWidgetItem *Node)
{
    // A null node gives -1 and so counts as no field.
    return ImageIndex(Node) == mainimages::SchemaField;
}

QStringList TSchemaTree::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData *TSchemaTree::mimeData(const QList<QTreeWidgetItem *> &Nodes) const
{
    // Without mime data the view starts no drag. Otherwise the caller takes over the new object.
    if (Nodes.isEmpty() || !Nodes.constFirst())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(Nodes.constFirst()->text(0));
    return data;
}
