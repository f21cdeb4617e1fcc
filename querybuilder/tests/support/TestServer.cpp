/*
 * Connects tests to the running server and turns results into text that can be compared. The port
 * comes from the server.env file, whose absence is taken as the server not running. A test server
 * object opens its connection on construction and lends it to the metadata cache; Rows is Result
 * without the names.
 */
#include "TestServer.h"

#include <QFile>
#include <algorithm>
#include <QString>
#include <cstdlib>
#include <stdexcept>

namespace {

QString ServerDir()
{
    if (const char *dir = std::getenv("QB_TEST_SERVER_DIR"))
        return QString::fromLocal8Bit(dir);
    return QStringLiteral(QB_TEST_SERVER_DIR);
}

} // namespace

platform::MySqlConnectionParams TestServerParams(const QString &database)
{
    QFile env(ServerDir() + QStringLiteral("/server.env"));
    if (!env.open(QIODevice::ReadOnly))
        throw std::runtime_error("The MariaDB test server is not running (no server.env); run the tests through ctest");
    platform::MySqlConnectionParams params;
    params.Host = QStringLiteral("127.0.0.1");
    for (const QByteArray &line : env.readAll().split('\n'))
        if (line.startsWith("port="))
            params.Port = line.mid(5).trimmed().toUInt();
    params.User = QStringLiteral("qbtest");
    params.Password = QStringLiteral("qb-fixture-7Hs2"); // the fixture's test user
    params.Database = database;
    return params;
}

std::unique_ptr<platform::MySqlConnection> ConnectTestServer(const QString &database)
{
    auto connection = std::make_unique<platform::MySqlConnection>();
    connection->Open(TestServerParams(database));
    return connection;
}

// Copies the text in one pass, tracking the open quote character; null means outside quotes. A
// colon counts only before a letter, so the := in "@n := a" is copied. Values go in as raw text,
// so a string must bring its own quotes: "id > ? LIMIT :n" with 5 and 2 gives "id > 5 LIMIT 2".
QString BindPlaceholders(const QString &sql, QStringList values)
{
    QString bound;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled quote closes and at once opens again, so the text after it still counts as
            // quoted.
            quote = c == quote ? QChar() : quote;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'?' || (c == u':' && i + 1 < sql.size() && sql[i + 1].isLetter())) {
            if (values.isEmpty())
                throw std::runtime_error("more placeholders than values: " + sql.toStdString());
            bound += values.takeFirst();
            if (c == u':')
                while (i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_'))
                    ++i;
            continue;
        }
        bound += c;
    }
    if (!values.isEmpty())
        throw std::runtime_error("fewer placeholders than values: " + sql.toStdString());
    return bound;
}

TTestServer::TTestServer(const QString &database) : FConnection(ConnectTestServer(database))
{
    // The cache gets a bare pointer; declared after the connection, it is destroyed before it.
    MetaData.SetQuery(FConnection.get());
}

QVector<QStringList> TTestServer::Rows(const QString &sql, bool keepOrder) { return Result(sql, keepOrder).Rows; }

TTestServer::TResult TTestServer::Result(const QString &sql, bool keepOrder)
{
    const platform::MySqlResult answer = FConnection->Query(sql);
    TResult result;
    result.Names = answer.FieldNames;
    for (const auto &row : answer.Rows) {
        QStringList values;
        for (const auto &value : row)
            values << (value ? *value : QStringLiteral("<NULL>"));
        result.Rows.append(values);
    }
    // Sorting keeps duplicates, so a row returned twice instead of once still shows as a
    // difference.
    if (!keepOrder)
        std::sort(result.Rows.begin(), result.Rows.end());
    return result;
}
