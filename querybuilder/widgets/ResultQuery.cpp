/*
 * Runs the statement in SQL and serves its rows to a table view as a read-only model. Open fetches
 * the whole result at once, and the view's calls then read that stored copy until Close empties
 * it. Both wrap the swap in a model reset, so attached views drop their old indexes.
 */
#include "ResultQuery.h"

TResultQuery::TResultQuery(platform::MySqlConnection *connection, QObject *parent)
    : QAbstractTableModel(parent), FConnection(connection)
{
}

void TResultQuery::Open()
{
    Close();
    // Fetched into a local before the reset begins, so an exception cannot leave a reset started
    // but not ended.
    platform::MySqlResult result = FConnection->Query(SQL);
    beginResetModel();
    FResult = std::move(result);
    FActive = true;
    endResetModel();
}

void TResultQuery::Close()
{
    if (!FActive)
        return;
    beginResetModel();
    FResult = platform::MySqlResult();
    FActive = false;
    endResetModel();
}

int TResultQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FResult.Rows.size());
}

int TResultQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FResult.FieldNames.size());
}

QVariant TResultQuery::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FResult.Rows.size())
        return {};
    const platform::MySqlRow &row = FResult.Rows[index.row()];
    if (index.column() >= row.size())
        return {};
    const auto &value = row[index.column()];
    return value ? QVariant(*value) : QVariant(QStringLiteral("(NULL)"));
}

QVariant TResultQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < FResult.FieldNames.size() ? QVariant(FResult.FieldNames[section]) : QVariant();
    // Sections count from 0, so the first row is labelled 1.
    return section + 1;
}
