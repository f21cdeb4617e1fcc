// Debugging a page as a CGI child: the time from the call until the IDE has the session, with the
// real php-cgi running a page that connects back as the extension does. Most of it is php-cgi's
// own start.
#include "DebugSession.h"
#include "ListenerCore.h"
#include "LogSink.h"
#include "LoopbackPorts.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace listener;

namespace {

class SilentSystemLog final : public SystemLog {
public:
    void Report(int, const QString &) override {}
};

// The IDE: notes that it got the session, and lets the script run on.
class NotingSite final : public SiteProxy {
public:
    // Keeps a reference, not a copy, so the flag must outlive each call of Start on this object.
    explicit NotingSite(std::atomic<bool> &started) : FStarted(started) {}
    HRESULT Start(SessionOperations &, std::uint32_t, const std::string &) override
    {
        // Ends the timed wait in BM_DebugUrlCgi. The flag is atomic so that Start may run on
        // another thread than the one polling it.
        FStarted = true;
        return S_OK;
    }
    HRESULT OnError(std::int32_t, const std::optional<std::string> &, std::int32_t *mode) override
    {
        *mode = 1;
        return S_OK;
    }
    HRESULT OnBreak(std::int32_t, std::int32_t *mode) override
    {
        *mode = 1;
        return S_OK;
    }
    HRESULT OnLog(std::int32_t, std::int32_t, const std::string &, std::int32_t, std::string_view) override
    {
        return S_OK;
    }
    void End() override {}
    HRESULT Poll() override { return S_OK; }
    HRESULT Ping() override { return S_OK; }

private:
    std::atomic<bool> &FStarted;
};

class BenchListener final : public ListenerCore {
public:
    BenchListener(LogSink *log, const QString &settings) : ListenerCore(log, settings) {}
    // Stops the sessions while the object is still a BenchListener; once this body ends, virtual
    // calls reach only the base class.
    ~BenchListener() override { StopAll(true); }
    ListenerSession *CreateSession() override { return new DebugSession("bench listener"); }
};

void BM_DebugUrlCgi(benchmark::State &state)
{
    // QCoreApplication keeps using argc and argv after construction, so they are declared first
    // and outlive it.
    int argc = 1;
    char name[] = "listener_jit_bench";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    // Declared before the core and therefore destroyed after it, so the log still exists while the
    // core's destructor stops its sessions.
    LogSink log(folder.filePath(QStringLiteral("Harwick.log")), std::make_unique<SilentSystemLog>());
    BenchListener core(&log, folder.filePath(QStringLiteral("Harwick.ini")));
    for (auto _ : state) {
        // Fresh for each iteration, so a start noted in the previous one cannot end this wait
        // early.
        std::atomic<bool> started{false};
        DebugRequest request;
        request.AcceptTimeoutMs = 10000;
        request.FirstPacketTimeoutMs = 5000;
        request.Port = testsupport::FreeLoopbackPort();
        request.Url = EXTENSION_PAGE;
        request.Program = "php-cgi";
        int status = -1;
        const auto start = std::chrono::steady_clock::now();
        if (core.StartJit(request, new NotingSite(started), &status) != S_OK) {
            state.SkipWithError("the page was not debugged");
            break;
        }
        // A successful StartJit does not end the measurement; the clock runs on until the site's
        // Start has set the flag.
        while (!started)
            std::this_thread::yield();
        // Taken before the clean-up below, so ending the session is not part of the reported time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Empties the session list before the next iteration and before the flag the site refers
        // to goes out of scope. Ended sessions are removed from this thread, with a 1 ms sleep
        // between tries.
        while (!core.Sessions().empty()) {
            core.RemoveEndedSession();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}
// Manual time makes the value passed to SetIterationTime the reported one.
BENCHMARK(BM_DebugUrlCgi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
