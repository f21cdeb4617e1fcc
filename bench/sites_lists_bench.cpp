// The Local disc view on a folder of 20,000 files: the time until the list is complete, then the
// time a filter change takes, each with the largest gap between ticks of a 10 ms GUI timer (how
// long the window stopped answering).
#include "BenchApplication.h"

#include "FileFilters.h"
#include "ShellFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kFiles = 20000;

// Half the files are PHP, half text.
const QString &Folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int i = 0; i < kFiles; ++i) {
            QFile file(dir.path() + QStringLiteral("/file%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 2 ? "txt" : "php"));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }();
    static const QString path = made ? dir.path() : QString();
    return path;
}

// The largest gap between the ticks of a 10 ms timer since the last Reset.
class TGapMeter {
public:
    TGapMeter()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLargest = std::max(FLargest, FSince.nsecsElapsed());
            FSince.restart();
        });
        Reset();
        FTimer.start();
    }
    void Reset()
    {
        FSince.start();
        FLargest = 0;
    }
    double LargestMs() const { return std::max(FLargest, FSince.nsecsElapsed()) / 1e6; }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLargest = 0;
};

int Rows(const TShellFolder &Folder)
{
    const TShellList *list = Folder.List();
    return list->model()->rowCount(list->rootIndex());
}

// Runs the event loop until Done; false after 30 s.
template <class F>
bool RunUntil(F Done)
{
    QElapsedTimer limit;
    limit.start();
    while (!Done()) {
        if (limit.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_LocalDisc20000Files(benchmark::State &State)
{
    EnsureApplication();
    if (Folder().isEmpty()) {
        State.SkipWithError("cannot make the folder");
        return;
    }
    double listedMs = 0, listGapMs = 0, filterMs = 0, filterGapMs = 0;
    // The first showing also loads the icon theme and warms the caches; later ones are what a
    // user meets on every folder after that.
    double firstListGapMs = -1, laterListGapMs = 0;
    for (auto _ : State) {
        TShellFolder folder(QStringLiteral("LMDShellFolder1"), QStringLiteral("LMDShellTree2"),
                            QStringLiteral("LMDShellList2"));
        QSplitter window(Qt::Vertical);
        window.addWidget(folder.Tree());
        window.addWidget(folder.List());
        window.resize(400, 700);
        window.show();
        folder.SetFileFilter(QStringLiteral("*.*"));
        QCoreApplication::processEvents();

        TGapMeter meter;
        QElapsedTimer clock;
        clock.start();
        folder.SetRoot(Folder());
        if (!RunUntil([&] { return folder.Loaded() && Rows(folder) == kFiles; })) {
            State.SkipWithError("the list never completed");
            return;
        }
        const double listed = clock.nsecsElapsed() / 1e6;
        const double listGap = meter.LargestMs();

        meter.Reset();
        clock.restart();
        folder.SetFileFilter(QLatin1String(LocalFileChoices()[1].Filter)); // PHP files
        if (!RunUntil([&] { return Rows(folder) == kFiles / 2; })) {
            State.SkipWithError("the filter never applied");
            return;
        }
        const double filtered = clock.nsecsElapsed() / 1e6;
        // One more tick shows whether the change held the loop up.
        QElapsedTimer settle;
        settle.start();
        RunUntil([&] { return settle.elapsed() >= 30; });
        const double filterGap = meter.LargestMs();

        State.SetIterationTime((listed + filtered) / 1000.0);
        listedMs += listed;
        listGapMs = std::max(listGapMs, listGap);
        if (firstListGapMs < 0)
            firstListGapMs = listGap;
        else
            laterListGapMs = std::max(laterListGapMs, listGap);
        filterMs += filtered;
        filterGapMs = std::max(filterGapMs, filterGap);
    }
    const double n = double(State.iterations());
    State.counters["listed_ms"] = listedMs / n;
    State.counters["list_max_gap_ms"] = listGapMs;
    State.counters["list_first_gap_ms"] = firstListGapMs;
    State.counters["list_later_max_gap_ms"] = laterListGapMs;
    State.counters["filter_ms"] = filterMs / n;
    State.counters["filter_max_gap_ms"] = filterGapMs;
}
BENCHMARK(BM_LocalDisc20000Files)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
