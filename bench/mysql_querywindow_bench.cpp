// The query window on the panel fixture's `numbers` table (100,000 rows), on a MariaDB server that
// the benchmark starts itself with the tests' script and fixture: from choosing the table to the
// grid's first painted page, each page painted while paging to the end, and the heap the grid's
// rows hold against the size of their text.

#include "BenchApplication.h"
#include "MariaDbBenchServer.h"
#include "frmExec.h"

#include "MySqlConnection.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QPlainTextEdit>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// Counts the paint events a widget gets, so a figure is known to include painting.
struct PaintCounter : QObject {
    std::int64_t Paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

QString BenchDir() { return QStringLiteral(MYSQL_BENCH_DIR); }

// Starts the server once for the run and stops it at exit.
class Server {
public:
    Server()
    {
        Port = benchdb::StartServer(QStringLiteral(MYSQL_SERVER_SCRIPT), BenchDir(), {QStringLiteral(MYSQL_FIXTURE)});
    }
    unsigned Port = 0;
};

Server &TheServer()
{
    static Server server;
    return server;
}

// The panel's connection and the query window on it, shown at a usual size.
struct Window {
    platform::MySqlConnection Connection;
    TfrmExecute Form{Connection};

    Window()
    {
        platform::MySqlConnectionParams params;
        params.Host = QStringLiteral("127.0.0.1");
        params.Port = TheServer().Port;
        params.User = QStringLiteral("yjbpanel");
        params.Password = QStringLiteral("panel-fixture-3Qk8"); // the fixture's test user
        params.Database = QStringLiteral("yjbshop");
        Connection.Open(params);
        Form.resize(800, 600);
        Form.show();
        // Paints reach a window only once the platform has exposed it.
        for (int round = 0; round < 1000 && !(Form.windowHandle() && Form.windowHandle()->isExposed()); ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }

    // Chooses Table in the combo and runs the statement it gets, as the user does.
    void Choose(const QString &Table)
    {
        const int index = Form.ComboBox1->findText(Table);
        Form.ComboBox1->setCurrentIndex(index);
        emit Form.ComboBox1->activated(index);
        Form.execute->trigger();
    }
};

void BM_ChoosingTheBigTableToTheFirstPaintedPage(benchmark::State &state)
{
    EnsureApplication();
    Window window;
    for (auto _ : state) {
        window.Choose(QStringLiteral("numbers"));
        window.Form.GvDBGrid1->viewport()->repaint();
    }
    if (window.Form.MyTable1.rowCount() != 100000)
        state.SkipWithError(("the grid does not hold the table's rows: " + window.Form.Memo1->toPlainText().toStdString()
                             + " / tables " + std::to_string(window.Form.ComboBox1->count())).c_str());
}
BENCHMARK(BM_ChoosingTheBigTableToTheFirstPaintedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration: the next page down, painted; at the end it starts again from the top (untimed).
void BM_PagingThroughTheBigTable(benchmark::State &state)
{
    EnsureApplication();
    Window window;
    window.Choose(QStringLiteral("numbers"));
    QScrollBar *bar = window.Form.GvDBGrid1->verticalScrollBar();
    QWidget *viewport = window.Form.GvDBGrid1->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    std::int64_t pages = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            viewport->repaint();
            state.ResumeTiming();
        }
        bar->setValue(bar->value() + bar->pageStep());
        viewport->repaint();
        ++pages;
    }
    state.counters["rows_per_page"] = double(bar->pageStep());
    state.counters["pages_to_end"] = double(bar->maximum() / qMax(1, bar->pageStep()) + 1);
    state.SetItemsProcessed(pages);
    if (counter.Paints < pages)
        state.SkipWithError("a page was not painted");
}
BENCHMARK(BM_PagingThroughTheBigTable)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The heap the opened table holds, against the UTF-8 size of the text of its cells.
void BM_BigTableMemoryAgainstItsText(benchmark::State &state)
{
    EnsureApplication();
    Window window;
    window.Choose(QStringLiteral("numbers"));
    TMyTableModel &table = window.Form.MyTable1;
    double held = 0;
    for (auto _ : state) {
        table.Close();
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        table.Open();
        held = double(mallinfo2().uordblks) - double(before);
    }
    double text = 0;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            text += double(table.data(table.index(row, column)).toString().toUtf8().size());
    state.counters["held_bytes"] = held;
    state.counters["text_bytes"] = text;
    state.counters["held_per_text"] = text > 0 ? held / text : 0;
}
BENCHMARK(BM_BigTableMemoryAgainstItsText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
