// Calls across processes through the object layer's channel. The benchmark forks a server process
// that serves the test class; the calls go through the generated proxies and stubs.
//   SmallCall        two longs and a short BSTR: round trip, with its median and 99th percentile
//   MegabyteString   a 1 MB BSTR there and back (bytes per second counts both ways)
//   CallWithCallback the callee calls an object of the caller back once
//   CreateAndRelease a new object of the server, released again
//   ThreadsCalling   client threads, each with its own connection, calling the one server thread

#include "ChannelStatistics.h"
#include "Com.h"
#include "ComRegistry.h"
#include "TestPeerClass.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A class registry and socket folder of the run's own.
struct TRunFolders {
    TRunFolders()
    {
        char data[] = "/tmp/pendrel-bench-data-XXXXXX";
        char run[] = "/tmp/pendrel-bench-run-XXXXXX";
        ::setenv("XDG_DATA_HOME", ::mkdtemp(data), 1);
        ::setenv("XDG_RUNTIME_DIR", ::mkdtemp(run), 1);
    }
} RunFolders;

bool ServerStarted = false;

void StartServer()
{
    if (ServerStarted)
        return;
    ServerStarted = true;
    int ready[2];
    if (::pipe(ready) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        CoInitialize();
        ComPtr<IUnknown> factory;
        CreateComObject<TClassFactory>(IUnknown::Iid, factory.OutVoid(), &CreateTestAll);
        DWORD cookie = 0;
        if (FAILED(CoRegisterClassObject(CLSID_TestPeer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
            ::_exit(1);
        [[maybe_unused]] ssize_t ignored = ::write(ready[1], "r", 1);
        for (;;) {
            pollfd p{CoApartmentDescriptor(), POLLIN, 0};
            ::poll(&p, 1, -1);
            CoDispatchApartment();
        }
    }
    char byte;
    if (::read(ready[0], &byte, 1) != 1)
        std::abort();
}

// The calling thread's object of the server (each thread has its apartment and connection).
ITestAll *Server()
{
    thread_local ComPtr<ITestAll> server;
    if (!server) {
        StartServer();
        CoInitialize();
        RegisterServerLibrary(QStringLiteral(COM_BENCH_PROXY_STUB));
        if (FAILED(CoCreateInstance(CLSID_TestPeer, nullptr, CLSCTX_LOCAL_SERVER, ITestAll::Iid, server.OutVoid())))
            std::abort();
    }
    return server.Get();
}

void SmallCall(benchmark::State &state)
{
    ITestAll *server = Server();
    TBstr text(QStringLiteral("hello"));
    std::vector<double> times;
    times.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LONG result = 0;
        if (server->Compute(1, 2, text.Get(), &result) != S_OK)
            state.SkipWithError("call failed");
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
}
BENCHMARK(SmallCall)->UseRealTime();

void MegabyteString(benchmark::State &state)
{
    ITestAll *server = Server();
    TBstr text(QString(512 * 1024, QChar(u'y')));
    for (auto _ : state) {
        TBstr echo;
        ULONG length = 0;
        LONG isNull = 0;
        if (server->Strings(text.Get(), echo.Out(), &length, &isNull) != S_OK)
            state.SkipWithError("call failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * 1024 * 1024);
}
BENCHMARK(MegabyteString)->UseRealTime();

void CallWithCallback(benchmark::State &state)
{
    ITestAll *server = Server();
    ComPtr<TTestCallback> callback(new TTestCallback);
    for (auto _ : state) {
        LONG thread = 0;
        if (server->CallBack(callback.Get(), 1, &thread) != S_OK)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(CallWithCallback)->UseRealTime();

void CreateAndRelease(benchmark::State &state)
{
    ITestAll *server = Server();
    for (auto _ : state) {
        ComPtr<ITestAll> object;
        if (server->MakeObject(object.Out()) != S_OK)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(CreateAndRelease)->UseRealTime();

void ThreadsCalling(benchmark::State &state)
{
    ITestAll *server = Server();
    TBstr text(QStringLiteral("hello"));
    for (auto _ : state) {
        LONG result = 0;
        if (server->Compute(1, 2, text.Get(), &result) != S_OK)
            state.SkipWithError("call failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ThreadsCalling)->Threads(1)->Threads(2)->Threads(4)->Threads(10)->UseRealTime();

} // namespace
