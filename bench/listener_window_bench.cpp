// 10,000 log messages arriving from 10 threads in bursts, shown in the listener's log window:
// the time per message until the window holds them all, and the longest time the GUI thread did
// not turn its event loop meanwhile (measured by a 1 ms timer).

#include "CoHarwick.h"
#include "Com.h"
#include "ListenerWindow.h"
#include "LogSink.h"
#include "ServerModule.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace listener;

namespace {

// Floods the log from worker threads while the benchmark's own thread runs the event loop, and
// times each round until all messages have been counted. The sink, factory and window are built
// once, outside the timed loop, and the sink gets a system log that discards its reports. The
// nested scopes set the teardown order: the window goes first, then the factory is shut down and
// released, then the sink goes, all before CoUninitialize().
class QuietSystemLog : public SystemLog {
public:
    void Report(int, const QString &) override {}
};

void BM_LogWindowBursts(benchmark::State &state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so these locals are declared ahead of it to
    // outlive it.
    int argc = 1;
    char name[] = "bench";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QTemporaryDir folder;
    CoInitialize();
    {
        LogSink sink(folder.filePath(QStringLiteral("Harwick.log")), std::make_unique<QuietSystemLog>());
        ServerModule module;
        ComPtr<CoHarwickFactory> factory;
        *factory.Out() = new CoHarwickFactory(module, [] { return nullptr; }, &sink,
                                              folder.filePath(QStringLiteral("Harwick.ini")));
        // Out() took the raw pointer, so the reference that the ComPtr later releases is added by
        // hand.
        factory->AddRef();
        {
            ListenerWindow window(factory->Object(), module);
            window.show();
            constexpr int kThreads = 10;
            constexpr int kEach = 1000;
            constexpr int kBurst = 100;
            double longestStallMs = 0;
            for (auto _ : state) {
                window.LogView()->clear();
                QElapsedTimer sinceTick;
                sinceTick.start();
                qint64 longest = 0;
                QTimer ticker;
                QObject::connect(&ticker, &QTimer::timeout, [&] {
                    // The longest time between two ticks, in nanoseconds: a loop held up for 7 ms
                    // leaves about 7,000,000 here, reported as 7.0.
                    longest = std::max(longest, sinceTick.nsecsElapsed());
                    sinceTick.restart();
                });
                ticker.start(1);
                // Starts at the full count, so the wait below cannot see zero before the threads
                // have begun.
                std::atomic<int> running{kThreads};
                std::vector<std::thread> threads;
                CoHarwick &listener = factory->Object();
                for (int t = 0; t < kThreads; ++t) {
                    threads.emplace_back([&, t] {
                        for (int i = 0; i < kEach; ++i) {
                            listener.Log(t % 4, "thread %d message %d of a burst from the extension", t, i);
                            // Pauses after messages 99, 199 and so on up to 999: ten pauses of 5
                            // ms, so an iteration cannot take less than about 50 ms however fast
                            // the window is.
                            if (i % kBurst == kBurst - 1)
                                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        }
                        --running;
                    });
                }
                // The window's slot was connected first, so a message counted here is shown.
                int shown = 0;
                const QMetaObject::Connection counting =
                    QObject::connect(&sink, &LogSink::Logged, [&] { ++shown; });
                // Finished threads are not enough, as their messages may still be waiting for the
                // event loop; the count has to reach 10,000 too.
                while (running > 0 || shown < kThreads * kEach)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // The lambda refers to this iteration's counter, while the sink lives on into the
                // next one.
                QObject::disconnect(counting);
                for (std::thread &thread : threads)
                    thread.join();
                ticker.stop();
                longestStallMs = std::max(longestStallMs, double(longest) / 1e6);
            }
            state.SetItemsProcessed(state.iterations() * kThreads * kEach);
            state.counters["longest_stall_ms"] = longestStallMs;
            state.counters["per_message_us"] =
                benchmark::Counter(double(state.iterations()) * kThreads * kEach, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        }
        factory->Shutdown();
        factory = nullptr;
    }
    CoUninitialize();
}
// A fixed count spares the library its trial runs, each of which would build the application and
// window anew.
BENCHMARK(BM_LogWindowBursts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// Runs the benchmarks registered anywhere in the program, not just the one above.
BENCHMARK_MAIN();
