#pragma once
// The Result page's query: a statement run on the builder window's connection, its rows read
// whole, and the table model through which the page's grid shows them. Open only while the Result
// page is the active page.

#include "MySqlConnection.h"

#include <QAbstractTableModel>

class TResultQuery : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TResultQuery(platform::MySqlConnection *connection, QObject *parent = nullptr);

    QString SQL;
    // Runs SQL and shows its rows; a failure leaves the query closed and goes on to the caller.
    void Open();
    void Close();
    bool Active() const { return FActive; }
    const platform::MySqlResult &Result() const { return FResult; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    platform::MySqlConnection *FConnection;
    platform::MySqlResult FResult;
    bool FActive = false;
};
