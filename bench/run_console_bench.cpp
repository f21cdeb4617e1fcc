// The console runner under a flood: a child writes 100 MB of 80-character lines, split at CR LF.
// Throughput (MB/s, events per second) and the largest gap of a 10 ms GUI timer meanwhile.

#include "ConsoleIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Every pass builds a new TConsoleIO, starts the writer and turns the event loop until the status
// callback reports that it stopped. Only the span from clock.start() to that moment is handed to
// the benchmark as the pass's time.
void BM_ConsoleFlood(benchmark::State &state)
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as the
    // application, which is itself made only once per process.
    static int argc = 1;
    static char name[] = "bench_run_console";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const qint64 megabytes = state.range(0);
    for (auto _ : state) {
        TConsoleIO io;
        qint64 bytes = 0, events = 0;
        bool ended = false;
        io.SetOnReceiveOutput(TMethod("out", std::any(std::function<TConsoleIO::TReceiveEvent>(
            [&](QObject *, const QString &t) {
                // Counts two more for the line's CR LF, so an 80-character line adds 82. MB_per_s
                // doesn't use this sum but the size asked for.
                bytes += t.size() + 2;
                ++events;
            }))));
        io.SetOnProcessStatusChange(TMethod("st", std::any(std::function<TConsoleIO::TProcessStatusChangeEvent>(
            [&](QObject *, bool running) { ended = !running; }))));
        QElapsedTimer clock;
        // -1 means no tick yet: the first tick only sets the starting point. Ticks at 10, 20 and
        // 65 ms give a largest gap of 45.
        qint64 last = -1, largestGap = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                largestGap = std::max(largestGap, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        io.Start(QStringLiteral(RUN_CONSOLE_WRITER), {QStringLiteral("lines:%1").arg(megabytes)});
        // Timer ticks are delivered inside this loop, so a slow output handler shows up as a gap.
        // There is no overall time limit.
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = double(megabytes) / seconds;
        state.counters["events_per_s"] = double(events) / seconds;
        state.counters["largest_gap_ms"] = double(largestGap);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ConsoleFlood)->Arg(100)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
