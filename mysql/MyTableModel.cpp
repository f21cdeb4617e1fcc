/*
 * Loads one MySQL table into memory and turns edits made in a grid into single INSERT, UPDATE or
 * DELETE statements. Open stores the rows and the positions of the key columns; setData copies the
 * current row into a buffer on its first change, and data shows that buffer in place of the stored
 * row until the edit ends. Post and Delete run their statement before they touch the stored rows,
 * so an exception from the server leaves rows, buffer and state as they were. Moving to another
 * row and Insert both post first.
 */
#include "MyTableModel.h"

using platform::EMySqlError;
using platform::MySqlConnection;
using platform::MySqlParams;
using platform::MySqlRow;

TMyTableModel::TMyTableModel(MySqlConnection &Connection, QObject *Parent)
    : QAbstractTableModel(Parent), FConnection(Connection)
{
}

void TMyTableModel::Open()
{
    if (FTable.isEmpty())
        throw EMySqlError(QStringLiteral("No table name given"), 0);
    // Everything is read before the model changes, so a failure keeps the rows on show.
    platform::MySqlResult result = FConnection.Query(QStringLiteral("SELECT * FROM ") + MySqlConnection::QuoteName(FTable));
    const QStringList key = FConnection.RowKey(FTable);
    QVector<int> keyAt;
    // Key names become column positions. If a single one is missing from the result, the whole key
    // is dropped and the table becomes read-only, because a condition on part of a key could match
    // several rows.
    for (const QString &column : key) {
        const qsizetype at = result.FieldNames.indexOf(column);
        if (at < 0) {
            keyAt.clear();
            break;
        }
        keyAt << static_cast<int>(at);
    }
    beginResetModel();
    FFields = result.FieldNames;
    FRows.Assign(static_cast<int>(result.FieldNames.size()), std::move(result.Rows));
    FKeyAt = keyAt;
    FKey = keyAt.isEmpty() ? QStringList() : key;
    FBuffer.clear();
    FChanged.clear();
    FCurrent = FRows.IsEmpty() ? -1 : 0;
    FState = TState::Browse;
    endResetModel();
    emit StateChanged();
}

void TMyTableModel::Close()
{
    beginResetModel();
    FFields.clear();
    FRows.Clear();
    FKey.clear();
    FKeyAt.clear();
    FBuffer.clear();
    FChanged.clear();
    FCurrent = -1;
    FState = TState::Inactive;
    endResetModel();
    emit StateChanged();
}

void TMyTableModel::RequireWritable(const char *What) const
{
    // Being open is tested first: the key is also empty while the table is closed, and the
    // read-only message would then be wrong.
    if (!Active())
        throw EMySqlError(QStringLiteral("Cannot %1: the table is not open").arg(QLatin1String(What)), 0);
    if (ReadOnly())
        throw EMySqlError(QStringLiteral("Cannot %1: table %2 has no primary or unique key, so its rows are read-only")
                              .arg(QLatin1String(What), FTable),
                          0);
}

// Uses the stored rows, not the buffer, so an edited key column is still looked for under its old
// value. A key of columns a and b gives a = ? AND b = ?, with the names quoted and the values
// appended to Params in the same order.
QString TMyTableModel::KeyCondition(int Row, MySqlParams &Params) const
{
    QStringList terms;
    for (int at : FKeyAt) {
        terms << MySqlConnection::QuoteName(FFields[at]) + QStringLiteral(" = ?");
        Params << FRows.Value(Row, at);
    }
    return terms.join(QStringLiteral(" AND "));
}

void TMyTableModel::EndEdit()
{
    FBuffer.clear();
    FChanged.clear();
    FState = TState::Browse;
}

void TMyTableModel::Post()
{
    // This exit comes before the check for a key, since SetCurrentRow posts on each move and a
    // read-only table must still let the user walk its rows.
    if (FState != TState::Edit && FState != TState::Insert)
        return;
    RequireWritable("post");
    QStringList columns;
    MySqlParams params;
    // Only the columns the user set are sent; on an insert the others are left to the server's
    // defaults.
    for (int i = 0; i < FFields.size(); ++i)
        if (FChanged[i]) {
            columns << MySqlConnection::QuoteName(FFields[i]);
            params << FBuffer[i];
        }
    const QString table = MySqlConnection::QuoteName(FTable);
    if (FState == TState::Insert) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        FConnection.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                            params);
    } else if (!columns.isEmpty()) {
        for (QString &column : columns)
            column += QStringLiteral(" = ?");
        // The key values must be appended after the SET values, as the question marks are filled
        // from left to right: changing the name in the row with id 7 binds the new name, then 7.
        const QString where = KeyCondition(FCurrent, params);
        FConnection.Execute(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, columns.join(QStringLiteral(", ")), where), params);
    }
    FRows.Replace(FCurrent, FBuffer);
    EndEdit();
    emit dataChanged(index(FCurrent, 0), index(FCurrent, columnCount() - 1));
    emit StateChanged();
}

void TMyTableModel::Cancel()
{
    if (FState == TState::Insert) {
        const int row = FCurrent;
        beginRemoveRows(QModelIndex(), row, row);
        FRows.Remove(row);
        // The edit ends before endRemoveRows, so views that then ask data again read the store and
        // not the buffer. After the last of three rows is removed, min(2, 1) makes row 1 current;
        // removing the sole row gives -1.
        EndEdit();
        FCurrent = FRows.IsEmpty() ? -1 : qMin(row, FRows.Count() - 1);
        endRemoveRows();
    } else if (FState == TState::Edit) {
        EndEdit();
        emit dataChanged(index(FCurrent, 0), index(FCurrent, columnCount() - 1));
    } else {
        return;
    }
    emit StateChanged();
}

void TMyTableModel::SetCurrentRow(int Row)
{
    if (!Active() || Row == FCurrent || Row < 0 || Row >= FRows.Count())
        return;
    Post();
    FCurrent = Row;
    emit StateChanged();
}

void TMyTableModel::Insert()
{
    RequireWritable("insert");
    Post();
    // An empty table has no current row, so the new one goes to 0; otherwise it follows the
    // current row, 2 giving 3.
    const int row = FCurrent < 0 ? 0 : FCurrent + 1;
    beginInsertRows(QModelIndex(), row, row);
    FRows.Insert(row, MySqlRow(FFields.size()));
    FCurrent = row;
    FBuffer = FRows.Row(row);
    FChanged = QVector<bool>(FFields.size(), false);
    FState = TState::Insert;
    endInsertRows();
    emit StateChanged();
}

void TMyTableModel::Delete()
{
    RequireWritable("delete");
    // A row still being inserted is not on the server yet, so it is only taken out of the model.
    if (FState == TState::Insert) {
        Cancel();
        return;
    }
    if (FCurrent < 0)
        return;
    MySqlParams params;
    const QString where = KeyCondition(FCurrent, params);
    FConnection.Execute(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(MySqlConnection::QuoteName(FTable), where), params);
    const int row = FCurrent;
    beginRemoveRows(QModelIndex(), row, row);
    FRows.Remove(row);
    EndEdit();
    FCurrent = FRows.IsEmpty() ? -1 : qMin(row, FRows.Count() - 1);
    endRemoveRows();
    emit StateChanged();
}

int TMyTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRows.Count();
}

int TMyTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TMyTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    const bool buffered = Index.row() == FCurrent && (FState == TState::Edit || FState == TState::Insert);
    // NULL and an empty text look alike to the view.
    const std::optional<QString> value = buffered ? FBuffer[Index.column()] : FRows.Value(Index.row(), Index.column());
    return value.value_or(QString());
}

QVariant TMyTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Horizontal)
        return FFields.value(Section);
    return Section == FCurrent ? QVariant(QStringLiteral("\u25B6")) : QVariant(QString());
}

Qt::ItemFlags TMyTableModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(Index);
    // The flag is set for cells of each row, but setData accepts text for the current one only.
    if (Index.isValid() && !ReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TMyTableModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || ReadOnly() || Index.row() != FCurrent)
        return false;
    const QString text = Value.toString();
    const int column = Index.column();
    if (FState == TState::Browse) {
        // An unchanged cell (an empty text over NULL included) starts no edit.
        if (FRows.Value(FCurrent, column).value_or(QString()) == text)
            return true;
        FBuffer = FRows.Row(FCurrent);
        FChanged = QVector<bool>(FFields.size(), false);
        FState = TState::Edit;
    }
    FBuffer[column] = text;
    FChanged[column] = true;
    emit dataChanged(Index, Index);
    emit StateChanged();
    return true;
}
