#pragma once
// The one helper for the private MariaDB server that the test run starts
// (scripts/mariadb-test-server.sh, CTest fixture "mariadb") with the fixture schema: the databases
// QBTEST (default), qbother and qbscratch.

#include "MyMetaData.h"
#include "MySqlConnection.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

platform::MySqlConnectionParams TestServerParams(const QString &database = QStringLiteral("QBTEST"));
std::unique_ptr<platform::MySqlConnection> ConnectTestServer(const QString &database = QStringLiteral("QBTEST"));

// The statement as the server runs it once the program has bound the values to its placeholders
// (? and :name, outside quotes) in the order they stand. Throws when the counts differ.
QString BindPlaceholders(const QString &sql, QStringList values);

// One connection to the test server and a metadata cache on it, as the builder window has them.
class TTestServer {
public:
    explicit TTestServer(const QString &database = QStringLiteral("QBTEST"));
    TTestServer(const TTestServer &) = delete;
    TTestServer &operator=(const TTestServer &) = delete;

    platform::MySqlConnection &Connection() { return *FConnection; }

    // The rows a statement returns, each value as text ("<NULL>" for NULL); sorted unless keepOrder.
    QVector<QStringList> Rows(const QString &sql, bool keepOrder = false);

    // The names of a statement's result columns and its rows, as Rows gives them.
    struct TResult {
        QStringList Names;
        QVector<QStringList> Rows;
        bool operator==(const TResult &) const = default;
    };
    TResult Result(const QString &sql, bool keepOrder = false);

private:
    std::unique_ptr<platform::MySqlConnection> FConnection;

public:
    TMyMetaData MetaData;
};
