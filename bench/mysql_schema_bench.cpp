// The MySQL panel's schema tree on a MariaDB server that the benchmark starts itself (with the
// tests' script and the panel's fixture, plus a scratch database of 1,000 tables of 20 columns):
// opening the connection, reading every table with its columns in the one catalogue query,
// filling the tree and painting it once.

#include "BenchApplication.h"
#include "MariaDbBenchServer.h"
#include "SchemaTree.h"

#include "MySqlConnection.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int TableCount = 1000;
constexpr int ColumnCount = 20;
const QString kDatabase = QStringLiteral("yjbscratch_bench");

QString BenchDir() { return QStringLiteral(MYSQL_BENCH_DIR); }

QString SchemaScript()
{
    QString sql = QStringLiteral("CREATE DATABASE %1;\nUSE %1;\n").arg(kDatabase);
    for (int t = 0; t < TableCount; ++t) {
        QStringList columns;
        for (int c = 0; c < ColumnCount; ++c)
            columns << QStringLiteral("column_%1 INT").arg(c);
        sql += QStringLiteral("CREATE TABLE table_%1 (%2);\n").arg(t).arg(columns.join(QStringLiteral(", ")));
    }
    return sql;
}

// Starts the server once for the run and stops it at exit.
class Server {
public:
    Server()
    {
        const QString schema = benchdb::WriteScript(BenchDir(), QStringLiteral("schema.sql"), SchemaScript());
        Port = benchdb::StartServer(QStringLiteral(MYSQL_SERVER_SCRIPT), BenchDir(), {QStringLiteral(MYSQL_FIXTURE), schema});
    }
    unsigned Port = 0;
};

Server &TheServer()
{
    static Server server;
    return server;
}

void BM_SchemaTreeOfThousandTables(benchmark::State &state)
{
    EnsureApplication();
    platform::MySqlConnectionParams params;
    params.Host = QStringLiteral("127.0.0.1");
    params.Port = TheServer().Port;
    params.User = QStringLiteral("yjbpanel");
    params.Password = QStringLiteral("panel-fixture-3Qk8"); // the fixture's test user
    params.Database = kDatabase;
    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    TSchemaTree tree{QIcon(picture), QIcon(picture)};
    tree.resize(250, 600);
    tree.show();
    platform::MySqlConnection connection;
    qsizetype nodes = 0;
    for (auto _ : state) {
        connection.Open(params);
        tree.Fill(connection.TablesWithColumns(params.Database));
        tree.repaint();
        nodes = tree.topLevelItemCount();
    }
    if (nodes != TableCount)
        state.SkipWithError("the tree does not hold every table");
    state.counters["tables"] = double(nodes);
}
BENCHMARK(BM_SchemaTreeOfThousandTables)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
