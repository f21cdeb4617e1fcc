// Debug sessions end to end with the IDE in a process of its own: the extension's side on loopback
// TCP, the listener core with real debug sessions, and the fake IDE local server reached through
// the class registry and the channel. Measured: break round trips (one session, ten at once),
// evaluations the IDE makes inside one break, log lines handed to the IDE, and a hundred sessions
// connecting at once (time until all are attached, resident memory per session on both sides, the
// longest stall of the listener's main thread meanwhile).
#include "BenchSupport.h"

#include "Com.h"
#include "ComRegistry.h"
#include "DebugSession.h"
#include "ExtensionClient.h"
#include "ExtensionPacket.h"
#include "FakeIde.h"
#include "ListenerCore.h"
#include "LogSink.h"
#include "LoopbackPorts.h"
#include "Registry.h"
#include "WireCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using namespace listener;
using namespace listener::testsupport;

namespace {

constexpr int kPatientMs = 30000;

// A class registry, socket folder and log folder of the run's own.
struct RunFolders {
    RunFolders()
    {
        char data[] = "/tmp/harwick-ide-bench-data-XXXXXX";
        char run[] = "/tmp/harwick-ide-bench-run-XXXXXX";
        char logs[] = "/tmp/harwick-ide-bench-log-XXXXXX";
        ::setenv("XDG_DATA_HOME", ::mkdtemp(data), 1);
        ::setenv("XDG_RUNTIME_DIR", ::mkdtemp(run), 1);
        Logs = QString::fromLocal8Bit(::mkdtemp(logs));
    }
    QString Logs;
};

RunFolders &Folders()
{
    static RunFolders folders;
    return folders;
}

QString Dir(const char *file)
{
    return QStringLiteral(HARWICK_BINARY_DIR "/") + QLatin1String(file);
}

class SilentSystemLog final : public SystemLog {
public:
    void Report(int, const QString &) override {}
};

class BenchListener final : public ListenerCore {
public:
    BenchListener(LogSink *log, const QString &settings) : ListenerCore(log, settings) {}
    ~BenchListener() override { StopAll(true); }
    ListenerSession *CreateSession() override { return new DebugSession("bench listener"); }
};

// The process-wide scene: application, apartment, registry, the fake IDE (journal off) and a
// listener whose sessions go to it.
struct Scene {
    Scene()
    {
        Folders();
        static int argc = 1;
        static char name[] = "listener_ide_bench";
        static char *argv[] = {name, nullptr};
        Application = std::make_unique<QCoreApplication>(argc, argv);
        CoInitialize();
        RegisterServerLibrary(Dir("libTessivo.so"));
        RegisterServerLibrary(Dir("libFakeIdeControlPS.so"));
        const struct {
            CLSID Clsid;
            const char *Name;
        } classes[] = {{fakeide::CLSID_FakeIde, "Fake IDE"}, {fakeide::CLSID_FakeIdeControl, "Fake IDE control"}};
        for (const auto &c : classes) {
            com::TClassRegistration registration;
            registration.Clsid = c.Clsid;
            registration.Description = QLatin1String(c.Name);
            registration.LocalServer = Dir("FakeIde");
            com::RegisterComClass(registration);
        }
        if (FAILED(CoCreateInstance(fakeide::CLSID_FakeIdeControl, nullptr, CLSCTX_LOCAL_SERVER, IFakeIdeControl::Iid,
                                    Control.OutVoid())))
            return;
        Control->Configure(TBstr(QStringLiteral("journal 0\nbreak mode 1")).Get());
        Control->ProcessId(&IdePid);
        Log = std::make_unique<LogSink>(Folders().Logs + QStringLiteral("/Harwick.log"),
                                        std::make_unique<SilentSystemLog>());
        Core = std::make_unique<BenchListener>(Log.get(), Folders().Logs + QStringLiteral("/Harwick.ini"));
        Port = FreeLoopbackPort();
        ListenerSettings settings;
        settings.Port = Port;
        settings.Address = QStringLiteral("127.0.0.1");
        settings.Timeout = 10000;
        settings.BreakOnLoad = false;
        settings.BreakOnFinish = false;
        GeneralSettings general;
        general.SiteClass = QUuid::fromString(GuidToString(fakeide::CLSID_FakeIde));
        Ready = Core->Start(settings, &general);
    }

    void Configure(const char *script) const { Control->Configure(TBstr(QString::fromLatin1(script)).Get()); }

    // Accepts on the main thread, as the listener window's timer does, until `done` holds.
    bool AcceptUntil(const std::function<bool()> &done) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kPatientMs)
                return false;
            Core->RegularAccept();
            QCoreApplication::processEvents();
        }
        return true;
    }
    // Waits until every session has ended and was removed.
    bool Empty() const
    {
        return AcceptUntil([this] {
            Core->RemoveEndedSession();
            return Core->Sessions().empty();
        });
    }

    std::unique_ptr<QCoreApplication> Application;
    ComPtr<IFakeIdeControl> Control;
    LONG IdePid = 0;
    std::unique_ptr<LogSink> Log;
    std::unique_ptr<BenchListener> Core;
    std::uint16_t Port = 0;
    bool Ready = false;
};

Scene &TheScene()
{
    static Scene scene;
    return scene;
}

// The extension's side of one session.
class Extension {
public:
    bool Connect(std::uint16_t port)
    {
        FClient = ExtensionClient::ConnectTo("127.0.0.1", port);
        return FClient.IsConnected();
    }
    // Start-up until the IDE has the session (the listener lets the script run on).
    bool StartUp()
    {
        ExtensionPacket startup(kCmdStartup, kWaitsForAnswer);
        startup.AddFrame(kFrameVersion, {2, 0x15, startup.AddText("bench extension")});
        if (!FClient.Send(startup) || !Expect(kCmdRequest))
            return false;
        return FClient.Send(ExtensionPacket(kCmdRequest, kWaitsForAnswer)) && Expect(kCmdContinue);
    }
    // One break; every request is answered with `answer` until the session continues.
    bool Break(const ExtensionPacket *answer = nullptr)
    {
        ExtensionPacket stop(kCmdBreak, kWaitsForAnswer);
        stop.AddStackFrame(1, 1, 0, "main");
        if (!FClient.Send(stop))
            return false;
        for (;;) {
            const std::optional<ExtensionPacket> packet = FClient.ReadPacket(kPatientMs);
            if (!packet)
                return false;
            if (packet->Command == kCmdContinue)
                return true;
            if (packet->Command != kCmdRequest || !answer || !FClient.Send(*answer))
                return false;
        }
    }
    bool Send(const ExtensionPacket &packet) { return FClient.Send(packet); }
    bool End()
    {
        return FClient.Send(ExtensionPacket(kCmdScriptEnd, kWaitsForAnswer)) && Expect(kCmdContinue)
            && FClient.WaitForClose(kPatientMs);
    }

private:
    bool Expect(std::uint32_t command)
    {
        const std::optional<ExtensionPacket> packet = FClient.ReadPacket(kPatientMs);
        return packet && packet->Command == command;
    }

    ExtensionClient FClient;
};

// `count` extensions connected and started up, the main thread accepting meanwhile.
std::vector<std::unique_ptr<Extension>> Attach(Scene &scene, int count)
{
    std::vector<std::unique_ptr<Extension>> extensions;
    std::vector<std::thread> threads;
    std::atomic<int> attached{0};
    for (int i = 0; i < count; ++i) {
        extensions.push_back(std::make_unique<Extension>());
        threads.emplace_back([&, e = extensions.back().get()] {
            if (e->Connect(scene.Port) && e->StartUp())
                ++attached;
        });
    }
    scene.AcceptUntil([&] { return attached.load() == count; });
    for (std::thread &thread : threads)
        thread.join();
    if (attached.load() != count)
        extensions.clear();
    return extensions;
}

void Finish(Scene &scene, std::vector<std::unique_ptr<Extension>> &extensions)
{
    std::vector<std::thread> threads;
    for (auto &extension : extensions)
        threads.emplace_back([e = extension.get()] { e->End(); });
    for (std::thread &thread : threads)
        thread.join();
    extensions.clear();
    scene.Empty();
}

long ResidentKbOf(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Processor time (user and system) of this process: the listener and the extension's side.
double OwnCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of the fake IDE's process.
double CpuSecondsOf(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

// Processor time spent per operation on each side while it lives: wall time is noisy on a shared
// machine, this much less so.
class CpuPerOperation {
public:
    explicit CpuPerOperation(long idePid) : FIdePid(idePid), FOwn(OwnCpuSeconds()), FIde(CpuSecondsOf(idePid)) {}
    void Report(benchmark::State &state, double operations) const
    {
        if (operations <= 0)
            return;
        state.counters["listener_cpu_us_per_op"] = (OwnCpuSeconds() - FOwn) * 1e6 / operations;
        state.counters["ide_cpu_us_per_op"] = (CpuSecondsOf(FIdePid) - FIde) * 1e6 / operations;
    }

private:
    long FIdePid;
    double FOwn;
    double FIde;
};

bool Usable(benchmark::State &state, Scene &scene)
{
    if (!scene.Ready) {
        state.SkipWithError("the fake IDE or the listener did not start");
        return false;
    }
    return true;
}

// Each break: the session calls the IDE's break method across the channel, the IDE answers
// "continue", the session sends it to the extension.
void BM_IdeBreakRoundTrips(benchmark::State &state)
{
    Scene &scene = TheScene();
    if (!Usable(state, scene))
        return;
    scene.Configure("break mode 1");
    const int sessions = int(state.range(0));
    constexpr int kBreaks = 200;
    std::vector<std::unique_ptr<Extension>> extensions = Attach(scene, sessions);
    if (extensions.empty()) {
        state.SkipWithError("the sessions did not attach");
        return;
    }
    std::atomic<bool> failed{false};
    const CpuPerOperation cpu(scene.IdePid);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (auto &extension : extensions)
            threads.emplace_back([&failed, e = extension.get()] {
                for (int i = 0; i < kBreaks; ++i)
                    if (!e->Break()) {
                        failed = true;
                        return;
                    }
            });
        for (std::thread &thread : threads)
            thread.join();
    }
    if (failed)
        state.SkipWithError("a break was not answered");
    state.SetItemsProcessed(state.iterations() * sessions * kBreaks);
    cpu.Report(state, double(state.iterations() * sessions * kBreaks));
    Finish(scene, extensions);
}
BENCHMARK(BM_IdeBreakRoundTrips)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Inside one break the IDE evaluates in a loop: each evaluation is a call across the channel into
// the session's thread and a request to the extension and its reply.
void BM_IdeEvaluationsInOneBreak(benchmark::State &state)
{
    Scene &scene = TheScene();
    if (!Usable(state, scene))
        return;
    constexpr int kEvaluations = 1000;
    scene.Configure("break eval 1000");
    std::vector<std::unique_ptr<Extension>> extensions = Attach(scene, 1);
    if (extensions.empty()) {
        state.SkipWithError("the session did not attach");
        return;
    }
    ExtensionPacket reply(kCmdRequest, kWaitsForAnswer);
    reply.AddFrame(kFrameEvaluation, {reply.AddText("$a"), reply.AddText("42"), 0});
    const CpuPerOperation cpu(scene.IdePid);
    for (auto _ : state)
        if (!extensions.front()->Break(&reply)) {
            state.SkipWithError("the break was not answered");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
    cpu.Report(state, double(state.iterations() * kEvaluations));
    scene.Configure("break mode 1");
    Finish(scene, extensions);
}
BENCHMARK(BM_IdeEvaluationsInOneBreak)->Unit(benchmark::kMillisecond)->UseRealTime();

// Log output: packets of `range(0)` log frames that need no answer, each frame one call of the
// IDE's log method across the channel (and each packet one pause poll); a break at the end shows
// that all were handed over.
void BM_IdeLogLines(benchmark::State &state)
{
    Scene &scene = TheScene();
    if (!Usable(state, scene))
        return;
    scene.Configure("break mode 1");
    const int perPacket = int(state.range(0));
    constexpr int kLines = 4000;
    std::vector<std::unique_ptr<Extension>> extensions = Attach(scene, 1);
    if (extensions.empty()) {
        state.SkipWithError("the session did not attach");
        return;
    }
    ExtensionPacket log(kCmdLog, 0);
    for (int i = 0; i < perPacket; ++i)
        log.AddFrame(kFrameLog, {log.AddText("PHP Notice: Undefined variable $x in /srv/www/index.php on line 12"),
                                 1, 2, 3, log.AddText("/srv/www/index.php"), 0});
    const CpuPerOperation cpu(scene.IdePid);
    for (auto _ : state) {
        for (int sent = 0; sent < kLines; sent += perPacket)
            extensions.front()->Send(log);
        if (!extensions.front()->Break()) {
            state.SkipWithError("the break after the log was not answered");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    cpu.Report(state, double(state.iterations() * kLines));
    Finish(scene, extensions);
}
BENCHMARK(BM_IdeLogLines)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time of the calling thread.
double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A hundred extensions connect at once. The main thread runs the listener program's accept timer
// (every 300 ms) and a 1 ms probe timer; the longest gap between probe ticks is the stall.
void BM_HundredSessionsAttach(benchmark::State &state)
{
    Scene &scene = TheScene();
    if (!Usable(state, scene))
        return;
    scene.Configure("break mode 1");
    constexpr int kSessions = 100;
    double rssListenerKb = 0, rssIdeKb = 0, stallMs = 0, stallCpuMs = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Extension>> extensions;
        for (int i = 0; i < kSessions; ++i)
            extensions.push_back(std::make_unique<Extension>());
        std::atomic<bool> go{false};
        std::atomic<int> attached{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (auto &extension : extensions)
            threads.emplace_back([&, e = extension.get()] {
                while (!go.load())
                    std::this_thread::yield();
                if (e->Connect(scene.Port) && e->StartUp())
                    ++attached;
                else
                    ++failed;
            });
        const long listenerBefore = benchsupport::StatusKb("VmRSS");
        const long ideBefore = ResidentKbOf(scene.IdePid);

        QEventLoop loop;
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [&] { scene.Core->RegularAccept(); });
        // Beside each gap, the processor time the thread had in it: the listener's own work
        // there, the rest being time the thread waited for a processor.
        QTimer probe;
        QElapsedTimer sinceTick;
        double cpuAtTick = ThreadCpuMs();
        qint64 longest = 0;
        double longestCpu = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.restart();
            const double cpu = ThreadCpuMs();
            if (gap > longest) {
                longest = gap;
                longestCpu = cpu - cpuAtTick;
            }
            cpuAtTick = cpu;
            if (attached.load() + failed.load() == kSessions)
                loop.quit();
        });
        const auto start = std::chrono::steady_clock::now();
        go = true;
        accept.start(300);
        probe.start(1);
        sinceTick.start();
        QTimer::singleShot(kPatientMs, &loop, &QEventLoop::quit);
        loop.exec();
        const auto took = std::chrono::steady_clock::now() - start;
        accept.stop();
        probe.stop();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        rssListenerKb = double(benchsupport::StatusKb("VmRSS") - listenerBefore) / kSessions;
        rssIdeKb = double(ResidentKbOf(scene.IdePid) - ideBefore) / kSessions;
        if (double(longest) > stallMs) {
            stallMs = double(longest);
            stallCpuMs = longestCpu;
        }
        for (std::thread &thread : threads)
            thread.join();
        if (attached.load() != kSessions) {
            state.SkipWithError("not every session attached");
            break;
        }
        Finish(scene, extensions);
    }
    state.counters["listener_kB_per_session"] = rssListenerKb;
    state.counters["ide_kB_per_session"] = rssIdeKb;
    // The worst of the iterations.
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["longest_stall_cpu_ms"] = stallCpuMs;
}
BENCHMARK(BM_HundredSessionsAttach)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
