#pragma once
// The MySQL panel's schema tree: one node per table or view of the connection's database, with
// one child per column in the server's order. Tables show picture 308 of the main image list,
// columns picture 196. A dragged node carries its text as text/plain; the documents insert the
// dragged node's text where it is dropped.

#include "MySqlConnection.h"

#include <QIcon>
#include <QTreeWidget>

class TSchemaTree : public QTreeWidget {
    Q_OBJECT
public:
    TSchemaTree(QIcon TableIcon, QIcon FieldIcon, QWidget *Parent = nullptr);

    // Replaces the nodes with these tables and their columns.
    void Fill(const QVector<platform::MySqlTableColumns> &Tables);

    // The main image list's index a node shows (table or column picture); -1 for none.
    static int ImageIndex(const QTreeWidgetItem *Node);
    static bool IsField(const QTreeWidgetItem *Node);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Nodes) const override;

private:
    QIcon FTableIcon;
    QIcon FFieldIcon;
};
