// The remote list on a folder of 50,000 entries (45,000 files, 5,000 folders) listed from a real
// FTP server on loopback. Timed: from the end of the listing (the list view rebuilding its rows
// from the client) to the first painted page; a filter change (PHP files) to its painted page;
// a keyboard find of a name near the end.
#include "BenchApplication.h"

#include "FtpListView.h"

#include "MFtp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

// The benchmark checks the row count against the sum of these two, so the view must hold exactly
// one row for each entry made on disk.
constexpr int kFiles = 45000;
constexpr int kFolders = 5000;

// Tests Done before the time limit, so a condition that already holds returns true without
// handling an event. Returns false once more than 120 s have passed.
template <class F>
bool RunUntil(F Done)
{
    QElapsedTimer limit;
    limit.start();
    while (!Done()) {
        if (limit.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct TServer {
    QTemporaryDir Dir;
    QProcess Process;
    quint16 Port = 0;

    bool Start()
    {
        const QString root = Dir.filePath(QStringLiteral("root"));
        QDir().mkpath(root);
        for (int i = 0; i < kFiles; ++i) {
            // Every third file, counting from 0, is PHP: file00000.php, file00001.txt,
            // file00002.txt, file00003.php. That makes 15,000 PHP files out of 45,000.
            QFile file(root + QStringLiteral("/file%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 3 ? "txt" : "php"));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        for (int i = 0; i < kFolders; ++i)
            QDir().mkpath(root + QStringLiteral("/folder%1").arg(i, 4, 10, QLatin1Char('0')));
        Process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(FTP_SERVER_SCRIPT), QStringLiteral("--root"), root, QStringLiteral("--user"),
                       QStringLiteral("bench"), QStringLiteral("--password"), QStringLiteral("bench-pw"),
                       QStringLiteral("--log"), Dir.filePath(QStringLiteral("log"))});
        if (!Process.waitForReadyRead(30000))
            return false;
        // The script reports its listening port as its first output line; "PORT 2121" gives 2121
        // after the five leading characters are cut.
        const QByteArray line = Process.readLine();
        if (!line.startsWith("PORT "))
            return false;
        Port = quint16(line.mid(5).trimmed().toUInt());
        return true;
    }
    ~TServer()
    {
        // Killing the process and waiting for it here, before the members are destroyed, means it
        // no longer uses the folder when Dir removes it.
        Process.kill();
        Process.waitForFinished(10000);
    }
};

void BM_RemoteList50000Entries(benchmark::State &State)
{
    EnsureApplication();
    TServer server;
    if (!server.Start()) {
        State.SkipWithError("the FTP server did not start (python3-pyftpdlib)");
        return;
    }
    // Declared after the server and before the view, so the view, which is given a pointer to this
    // client, is destroyed first and the server last.
    TMFtp client;
    client.SetServer(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Port);
    client.SetUsername(QStringLiteral("bench"));
    client.SetPassword(QStringLiteral("bench-pw"));
    client.SetProxyType(TMFtp::proxyNone);
    client.SetPassive(true);
    client.SetNoopInterval(0);
    bool listed = false;
    // Login starts the whole chain: this handler asks for the listing as soon as the client is
    // logged in.
    client.SetOnLoggedIn(TMethod(QStringLiteral("loggedIn"), std::function<TMFtp::TNotifyEvent>([&](QObject *) { client.List(); })));
    TMFtpListView view;
    view.resize(700, 600);
    view.show();
    view.SetClient(&client);
    const int handle = client.RegisterView({nullptr, [&] { listed = true; }, nullptr});
    if (!client.Login() || !RunUntil([&] { return listed; }) || view.Count() != kFiles + kFolders) {
        State.SkipWithError("the listing did not arrive");
        return;
    }
    client.UnregisterView(handle);

    double shownMs = 0, filterMs = 0, findUs = 0;
    for (auto _ : State) {
        // Drops the PHP filter left by the previous round before the clock starts, so the first
        // measurement covers the full list.
        view.SetFilter({});
        QElapsedTimer clock;
        clock.start();
        view.RefreshFromClient();
        // repaint() paints before it returns, so the painting falls inside the measured time;
        // update() would only queue it.
        view.ReportView()->viewport()->repaint();
        const double shown = clock.nsecsElapsed() / 1e6;

        clock.restart();
        view.SetFilter({QStringLiteral("*.php"), QStringLiteral("*.php2"), QStringLiteral("*.php3"), QStringLiteral("*.php4"),
                        QStringLiteral("*.php5"), QStringLiteral("*.phtml"), QStringLiteral("*.inc"), QStringLiteral("*.pimg")});
        view.RefreshFromClient();
        view.ReportView()->viewport()->repaint();
        const double filtered = clock.nsecsElapsed() / 1e6;

        clock.restart();
        // The PHP filter is still set here. The names on disk are lower case, so "FILE44" can
        // match only if case is ignored; the first PHP name with that prefix is file44001.php.
        const int found = view.ListDataFind(QStringLiteral("FILE44"), 1, true);
        const double find = clock.nsecsElapsed() / 1e3;
        benchmark::DoNotOptimize(found);

        // Manual time is in seconds and leaves the find out: 40 ms shown plus 20 ms filtered is
        // reported as 0.06 s. The find appears only in its own counter, in microseconds.
        State.SetIterationTime((shown + filtered) / 1000.0);
        shownMs += shown;
        filterMs += filtered;
        findUs += find;
    }
    const double n = double(State.iterations());
    State.counters["shown_ms"] = shownMs / n;
    State.counters["filter_ms"] = filterMs / n;
    State.counters["find_us"] = findUs / n;
    client.Quit();
}
BENCHMARK(BM_RemoteList50000Entries)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
