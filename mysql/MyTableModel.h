#pragma once
// The rows of one table of a MySQL connection as an editable grid model, kept the way a data set
// keeps them: one current row, whose edits wait in a buffer until they are posted (on Post, or
// when another row is chosen) or cancelled; Insert adds a new row after the current one, Delete
// removes the current row from the table at once.
//
// Writes go through prepared statements bound to the table's row key (its primary key, or a
// unique key without NULL columns), so a write reaches exactly the row shown. A table without such
// a key is read-only: its cells do not edit and Insert, Delete and Post refuse.
//
// Every failure throws platform::EMySqlError with the server's message and leaves the model as
// it was: a failed Open keeps the old rows, a failed post keeps the edit in its buffer.

#include "MySqlConnection.h"
#include "RowStore.h"

#include <QAbstractTableModel>

class TMyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class TState { Inactive, Browse, Edit, Insert };

    explicit TMyTableModel(platform::MySqlConnection &Connection, QObject *Parent = nullptr);

    QString TableName() const { return FTable; }
    void SetTableName(const QString &Table) { FTable = Table; }
    // Reads the table's rows and key anew ("SELECT * FROM `name`"); the first row becomes current.
    void Open();
    void Close();
    bool Active() const { return FState != TState::Inactive; }
    TState State() const { return FState; }
    bool ReadOnly() const { return FKey.isEmpty(); }
    QStringList Key() const { return FKey; }

    int CurrentRow() const { return FCurrent; }
    // Posts the pending edit, then makes Row current; throws (staying on the old row) when the
    // post fails.
    void SetCurrentRow(int Row);
    void Insert();
    void Delete();
    void Post();
    void Cancel();

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    // Edits the current row's buffer; false for another row or a read-only table.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

signals:
    // The current row or the state changed (the navigator follows).
    void StateChanged();

private:
    void RequireWritable(const char *What) const;
    // The WHERE clause and its values that name row Row by its key.
    QString KeyCondition(int Row, platform::MySqlParams &Params) const;
    void EndEdit();

    platform::MySqlConnection &FConnection;
    QString FTable;
    QStringList FFields;
    QStringList FKey;
    QVector<int> FKeyAt;
    TRowStore FRows;
    int FCurrent = -1;
    TState FState = TState::Inactive;
    // The current row's values while it is edited or inserted, and which of them the user set.
    platform::MySqlRow FBuffer;
    QVector<bool> FChanged;
};
