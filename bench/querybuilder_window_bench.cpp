// The builder window on a MariaDB server that the benchmark starts itself (with the tests' script
// and fixture, plus 50 tables in qbscratch and 20 databases of 100 tables each):
// - SetSQL of a statement of 50 tables, 100 joins, 60 selected columns and 300 further conditions,
//   until the model, the table windows, the join lines, both criteria grids and the visible frame
//   are rebuilt and the window is painted once; every iteration starts with an empty metadata
//   cache, so the 50 column loads over loopback are included;
// - GetSQL and Modified on that model;
// - the "(ALL)" schema tree (20 x 100 tables besides the fixture's).

#include "BenchApplication.h"
#include "CriteriaGrid.h"
#include "MariaDbBenchServer.h"
#include "ProgramFolders.h"
#include "DataDiagram.h"
#include "PageControl.h"
#include "MyMetaData.h"
#include "QuorvaneForm.h"
#include "SQLParser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int TableCount = 50;
constexpr int JoinCount = 100;
constexpr int SelectedCount = 60;
constexpr int ConditionCount = 300;
constexpr int DatabaseCount = 20;
constexpr int TablesPerDatabase = 100;

QString BenchDir() { return QStringLiteral(QB_BENCH_DIR); }

QString SchemaScript()
{
    QString sql = QStringLiteral("USE qbscratch;\n");
    for (int t = 0; t < TableCount; ++t)
        sql += QStringLiteral("CREATE TABLE bt%1 (id INT, ref INT, c1 INT, c2 INT, c3 VARCHAR(10), c4 INT);\n").arg(t);
    for (int d = 0; d < DatabaseCount; ++d) {
        sql += QStringLiteral("CREATE DATABASE qbwin_bench%1;\nUSE qbwin_bench%1;\n").arg(d);
        for (int t = 0; t < TablesPerDatabase; ++t)
            sql += QStringLiteral("CREATE TABLE table%1 (id INT);\n").arg(t);
    }
    return sql;
}

// Starts the server once for the run and stops it at exit.
class Server {
public:
    Server()
    {
        QDir().mkpath(BenchDir());
        // The windows read their settings from a registry file of the benchmark's own.
        platform::SetProgramFolders({BenchDir(), BenchDir()});
        const QString schema = benchdb::WriteScript(BenchDir(), QStringLiteral("schema.sql"), SchemaScript());
        Port = benchdb::StartServer(QStringLiteral(QB_SERVER_SCRIPT), BenchDir(), {QStringLiteral(QB_FIXTURE), schema});
    }
    unsigned Port = 0;
};

Server &TheServer()
{
    static Server server;
    return server;
}

void Connect(TQuorvaneForm &form, const QString &database)
{
    platform::MySqlConnectionParams &params = form.MyConnection.Params();
    params.Host = QStringLiteral("127.0.0.1");
    params.Port = TheServer().Port;
    params.User = QStringLiteral("qbtest");
    params.Password = QStringLiteral("qb-fixture-7Hs2"); // the fixture's test user
    params.Database = database;
    form.MyConnection.LoginPrompt = false;
    form.MyConnection.SetConnected(true);
}

QString LargeStatement()
{
    QStringList columns;
    for (int i = 0; i < SelectedCount; ++i)
        columns << QStringLiteral("t%1.c%2").arg(i % TableCount).arg(1 + i / TableCount);
    QStringList tables;
    for (int t = 0; t < TableCount; ++t)
        tables << QStringLiteral("bt%1 t%1").arg(t);
    QStringList conditions;
    // 100 different joins, so 100 lines: each table's ref column twice, to two other tables.
    for (int j = 0; j < JoinCount; ++j)
        conditions << QStringLiteral("t%1.ref = t%2.id").arg(j % TableCount).arg((j * 7 + (j < TableCount ? 1 : 3)) % TableCount);
    for (int c = 0; c < ConditionCount; c += 3)
        conditions << QStringLiteral("(t%1.c1 > %2 OR t%3.c3 = 'x%2' OR NOT t%4.c4 < %2)")
                          .arg(c % TableCount)
                          .arg(c)
                          .arg((c + 1) % TableCount)
                          .arg((c + 2) % TableCount);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY t0.c1, t1.c2 DESC")
        .arg(columns.join(QStringLiteral(", ")), tables.join(QStringLiteral(", ")),
             conditions.join(QStringLiteral(" AND ")));
}

void BM_SetSQL(benchmark::State &state)
{
    EnsureApplication();
    TheServer();
    const QString text = LargeStatement();
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::unique_ptr<TQuorvaneForm>(TQuorvaneForm::CreateEmbedded());
        form->resize(1600, 1000);
        form->show();
        Connect(*form, QStringLiteral("qbscratch"));
        form->pcSelect->SetActivePage(form->tsSorting);
        QApplication::processEvents();
        state.ResumeTiming();

        form->SetSQL(text);
        form->repaint();

        state.PauseTiming();
        const bool read = form->GetSelect()->FromList.Count() == TableCount && form->TableWindows().size() == TableCount;
        lines = static_cast<size_t>(form->sbDiagram->Connectors().size());
        if (!read) {
            // Why: the reader's message on a cache of its own.
            TMyMetaData metaData;
            metaData.SetQuery(&form->MyConnection);
            TSelect select(&metaData);
            QString why = QStringLiteral("the statement was not read");
            try {
                ReadSelect(text, select);
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
            }
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        form.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SetSQL)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GetSQLAndModified(benchmark::State &state)
{
    EnsureApplication();
    TheServer();
    TQuorvaneForm form;
    form.resize(1600, 1000);
    form.show();
    Connect(form, QStringLiteral("qbscratch"));
    form.SetSQL(LargeStatement());
    size_t length = 0;
    for (auto _ : state) {
        const QString sql = form.GetSQL();
        const bool modified = form.Modified();
        benchmark::DoNotOptimize(modified);
        length = static_cast<size_t>(sql.size());
    }
    state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_GetSQLAndModified)->Unit(benchmark::kMillisecond);

void BM_AllSchemaTree(benchmark::State &state)
{
    EnsureApplication();
    TheServer();
    TQuorvaneForm form;
    form.show();
    Connect(form, QString());
    int nodes = 0;
    for (auto _ : state) {
        form.FillSchemaTree();
        nodes = form.tvSchema->topLevelItem(0)->childCount();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_AllSchemaTree)->Unit(benchmark::kMillisecond);

} // namespace
