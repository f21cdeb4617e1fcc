// Activation of the listener on demand: CoCreateInstance of CoHarwick when no listener runs
// (which starts "Harwick -Embedding" and waits for it to serve the class), then the first
// IHarwick call. Between iterations the listener is ended with SIGTERM, untimed.

#include "Com.h"
#include "Harwick.h"
#include "HarwickIdentity.h"
#include "InstanceLock.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {

// A class registry, socket folder and listener profile of the run's own; the listener listens on
// a port of its own so that it never meets the user's.
struct TRunFolders {
    TRunFolders()
    {
        char data[] = "/tmp/harwick-bench-data-XXXXXX";
        char run[] = "/tmp/harwick-bench-run-XXXXXX";
        char profile[] = "/tmp/harwick-bench-profile-XXXXXX";
        ::setenv("XDG_DATA_HOME", ::mkdtemp(data), 1);
        ::setenv("XDG_RUNTIME_DIR", ::mkdtemp(run), 1);
        ::setenv("HARWICK_PROFILE", ::mkdtemp(profile), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QFile ini(QString::fromLocal8Bit(profile) + QStringLiteral("/Harwick.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[init]\nport=47869\naddress=127.0.0.1\n");
    }
} RunFolders;

void EndListener()
{
    const pid_t pid = listener::InstanceLock(listener::InstanceLock::DefaultFileName()).RecordedHolder();
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(10);
}

void ActivateAndCall(benchmark::State &state)
{
    if (QProcess::execute(QStringLiteral(HARWICK_PROGRAM), {QStringLiteral("-RegServer")}) != 0) {
        state.SkipWithError("registration failed");
        return;
    }
    CoInitialize();
    for (auto _ : state) {
        ComPtr<IHarwick> listener;
        LONG version = 0;
        TBstr text;
        if (FAILED(CoCreateInstance(listener::CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid,
                                    listener.OutVoid())) ||
            FAILED(listener->GetVersion(&version, text.Out()))) {
            state.SkipWithError("activation failed");
            break;
        }
        state.PauseTiming();
        listener = nullptr;
        EndListener();
        state.ResumeTiming();
    }
    CoUninitialize();
}
BENCHMARK(ActivateAndCall)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
