/*
 * Lets a test drive a listener from both ends: it sends packets as the extension over TCP and
 * reads what the IDE side saw from the fake IDE's journal. The suite first starts COM and
 * registers the classes, because later activations look them up. Before a test body runs, the core
 * is started, the fake IDE's control object is created, its journal is emptied and a basic script
 * is set; the test then connects and plays packets. Sessions work on threads of their own, so the
 * thread log they share with the main thread sits behind a mutex. Afterwards the core stops before
 * the IDE process is ended.
 */
#pragma once
// A listener whose sessions are real DebugSessions handing themselves to the fake IDE (a local
// server process, or the in-process library) through the class registry, and the extension's
// side over loopback TCP.

#include "CoreTestSupport.h"
#include "DebugSession.h"
#include "ExtensionClient.h"
#include "ExtensionPacket.h"
#include "FakeIde.h"
#include "LingeringProcesses.h"
#include "LoopbackPorts.h"
#include "ServerModule.h"
#include "WireCodes.h"

#include "ComRegistry.h"
#include "Registry.h"

#include <QFile>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <sys/types.h>

// Readable failures for lists of journal lines.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace listener::idetest {

using coretest::kPatientMs;
using coretest::Message;
using coretest::WaitUntil;
using testsupport::ExtensionClient;
using testsupport::ExtensionPacket;

inline constexpr std::uint32_t kWaits = testsupport::kWaitsForAnswer;
inline constexpr char kBanner[] = "listener banner for tests";
// A class whose program does not exist.
inline constexpr CLSID CLSID_GoneIde = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F40}");

// Threads in this process: each session thread names itself when it makes its site proxy, and
// every hold of the process is noted with its thread (the main thread for a session made, the
// thread serving the IDE's call for an enumerator handed out).
struct ThreadLog {
    // Guards both lists, which session threads and the main thread append to. A test that reads
    // them takes it too.
    std::mutex Lock;
    std::vector<std::thread::id> Sessions;
    std::vector<std::thread::id> Holds;
};

class RecordingSession final : public DebugSession {
public:
    RecordingSession(ProcessHold hold, ThreadLog &threads) : DebugSession(kBanner, std::move(hold)), FThreads(threads) {}

protected:
    // The thread is noted before the base makes the proxy. The inner block drops the lock first,
    // so a slow creation does not keep other threads out of the log.
    SiteProxy *CreateSiteProxy() override
    {
        {
            const std::lock_guard<std::mutex> hold(FThreads.Lock);
            FThreads.Sessions.push_back(std::this_thread::get_id());
        }
        return DebugSession::CreateSiteProxy();
    }

private:
    ThreadLog &FThreads;
};

class IdeListener final : public ListenerCore {
public:
    IdeListener(LogSink *log, const QString &settingsFile, ServerModule &module)
        : ListenerCore(log, settingsFile), FModule(module)
    {
    }
    // Sessions refer to `Threads`, which is destroyed before the base destructor runs, so they
    // have to be stopped here and not there.
    ~IdeListener() override { StopAll(true); }

    ListenerSession *CreateSession() override
    {
        // The lambdas capture these references and not `this`, so they depend on the module and
        // the log themselves and stay valid after this call returns.
        ServerModule &module = FModule;
        ThreadLog &threads = Threads;
        // Unlocking is not noted, so `Holds` counts holds ever taken, not those still open: a
        // session and five enumerators give six entries even after all are released.
        const auto take = [&module, &threads] {
            {
                const std::lock_guard<std::mutex> hold(threads.Lock);
                threads.Holds.push_back(std::this_thread::get_id());
            }
            module.Lock();
        };
        return new RecordingSession(ProcessHold{take, [&module] { module.Unlock(); }}, Threads);
    }

    ThreadLog Threads;

private:
    ServerModule &FModule;
};

inline QString Dir(const char *file)
{
    return QStringLiteral(HARWICK_BINARY_DIR "/") + QLatin1String(file);
}

// Registers the interfaces' proxies and the fake IDE's classes in this run's class registry.
inline void RegisterFakeIde()
{
    // Has to come before the registrations below, so that entries of an earlier run do not mix
    // with them.
    QFile::remove(TRegistry::ClassesFileName());
    ASSERT_EQ(RegisterServerLibrary(Dir("libTessivo.so")), S_OK);
    ASSERT_EQ(RegisterServerLibrary(Dir("libFakeIdeControlPS.so")), S_OK);
    // Each row fills either the server program or the library path and leaves the other empty.
    const struct {
        CLSID Clsid;
        const char *Name;
        QString Local;
        QString Inproc;
        bool Site;
    } classes[] = {
        {fakeide::CLSID_FakeIde, "Fake IDE", Dir("FakeIde"), {}, true},
        {fakeide::CLSID_FakeIdeSiteOnly, "Fake IDE, first site interface only", Dir("FakeIde"), {}, true},
        {fakeide::CLSID_FakeIdeControl, "Fake IDE control", Dir("FakeIde"), {}, false},
        {fakeide::CLSID_FakeIdeInproc, "Fake IDE (in-process)", {}, Dir("libFakeIdeInproc.so"), true},
        {fakeide::CLSID_FakeIdeInprocControl, "Fake IDE control (in-process)", {}, Dir("libFakeIdeInproc.so"), false},
        {CLSID_GoneIde, "IDE whose program is gone", Dir("FakeIdeGone"), {}, true},
    };
    for (const auto &c : classes) {
        com::TClassRegistration registration;
        registration.Clsid = c.Clsid;
        registration.Description = QLatin1String(c.Name);
        registration.LocalServer = c.Local;
        registration.InprocServer = c.Inproc;
        if (c.Site)
            registration.Categories = {fakeide::CATID_IdeSites};
        com::RegisterComClass(registration);
    }
}

inline QUuid ToUuid(const GUID &guid)
{
    return QUuid::fromString(GuidToString(guid));
}

// The fake IDE's control object and what it tells.
class Ide {
public:
    explicit Ide(const CLSID &control, DWORD context)
    {
        FCreated = CoCreateInstance(control, nullptr, context, IFakeIdeControl::Iid, FControl.OutVoid());
    }
    HRESULT Created() const { return FCreated; }
    bool Reachable() const { return bool(FControl); }
    IFakeIdeControl *operator->() const { return FControl.Get(); }

    void Configure(const QString &script) const
    {
        const TBstr text(script);
        ASSERT_EQ(FControl->Configure(text.Get()), S_OK);
    }
    // A failed call gives one marker line, so it cannot pass for an empty journal. Skipping empty
    // parts makes an empty journal an empty list and not a list with one empty string.
    QStringList Journal(bool clear = false) const
    {
        TBstr text;
        if (FAILED(FControl->Journal(clear ? 1 : 0, text.Out())))
            return {QStringLiteral("<no journal>")};
        return text.ToQString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the journal holds `line`.
    bool Saw(const QString &line, int timeoutMs = kPatientMs) const
    {
        // Compares whole lines: "end" is not found inside a longer line. Each poll fetches the
        // journal again.
        return WaitUntil([&] { return Journal().contains(line); }, timeoutMs);
    }
    pid_t Pid() const
    {
        LONG pid = 0;
        FControl->ProcessId(&pid);
        return pid_t(pid);
    }
    void Kill()
    {
        // The pid stays 0 if the call fails, and kill() with 0 would signal the test's own process
        // group; hence the check before it.
        const pid_t pid = Pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        // Makes Reachable() false, so TearDown does not call into the dead process.
        FControl = nullptr;
    }
    LONG Sites() const
    {
        // Starting at -1 keeps a failed call from reading as "no sites", which tests wait for.
        LONG sites = -1, held = -1;
        FControl->Counts(&sites, &held);
        return sites;
    }
    // Objects the fake IDE's process exports and imports across the channel.
    std::pair<LONG, LONG> ChannelObjects() const
    {
        LONG exported = -1, imported = -1;
        FControl->ChannelObjects(&exported, &imported);
        return {exported, imported};
    }

private:
    ComPtr<IFakeIdeControl> FControl;
    HRESULT FCreated = E_FAIL;
};

// If an assertion in SetUp fails, the test body is skipped but TearDown still runs, so `Fake` may
// be null there.
class IdeSiteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        coretest::Application();
        ASSERT_TRUE(SUCCEEDED(CoInitialize()));
        RegisterFakeIde();
    }

    IdeSiteTest() : Core(Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini")), Module) {}

    void SetUp() override
    {
        Port = testsupport::FreeLoopbackPort();
        ASSERT_NE(Port, 0);
        Settings.Port = Port;
        Settings.Address = QStringLiteral("127.0.0.1");
        Settings.AcceptWait = 10;
        // AnIdeKilledWhileTheScriptRunsEndsItsSession waits 3000 ms plus the usual patience for
        // the connection to end; change the two together.
        Settings.Timeout = 3000;
        General.SiteClass = ToUuid(fakeide::CLSID_FakeIde);
        ASSERT_TRUE(Core.Start(Settings, &General));
        Fake = std::make_unique<Ide>(fakeide::CLSID_FakeIdeControl, CLSCTX_LOCAL_SERVER);
        ASSERT_EQ(Fake->Created(), S_OK);
        // Tests compare whole journals, so each starts from an empty one and from known settings.
        Fake->Journal(true);
        Fake->Configure(QStringLiteral("version 215\nstart 0\nbreak mode 1\nforget 0"));
    }

    void TearDown() override
    {
        Core.StopAll(true);
        if (Fake && Fake->Reachable()) {
            (*Fake)->ReleaseHeld();
            // Asked before the reset, since the answer comes through the control object. An
            // in-process control would give the test's own pid, which must not be ended.
            const pid_t pid = Fake->Pid();
            Fake.reset();
            // A fake IDE of its own process would idle on for a few seconds before it quits.
            if (pid > 0 && pid != ::getpid()) {
                EXPECT_TRUE(testsupport::EndProcess(pid, 60000));
            }
        }
    }

    // Sessions made from now on go to the IDE class `clsid`.
    void UseSiteClass(const CLSID &clsid)
    {
        General.SiteClass = clsid == GUID_NULL ? QUuid() : ToUuid(clsid);
        ASSERT_TRUE(Core.Reconfigure(Settings, &General));
    }

    ExtensionClient Connect(std::uint32_t flags)
    {
        // The system completes the handshake while the connection waits in the listening queue, so
        // one thread can connect first and accept afterwards.
        ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(Core.AcceptConnection(kNoSocket, kPatientMs, Settings.Timeout, nullptr, flags, nullptr, nullptr,
                                        nullptr),
                  S_OK);
        return client;
    }

    // A missing packet is a non-fatal failure and yields command 0, so the caller goes on to its
    // own checks without touching an empty optional.
    static ExtensionPacket Next(ExtensionClient &client, int timeoutMs = kPatientMs)
    {
        std::optional<ExtensionPacket> packet = client.ReadPacket(timeoutMs);
        EXPECT_TRUE(packet.has_value()) << "no packet from the listener";
        return packet ? *packet : ExtensionPacket(0);
    }
    static void ExpectCommand(ExtensionClient &client, std::uint32_t command, std::uint32_t flags)
    {
        const ExtensionPacket packet = Next(client);
        EXPECT_EQ(packet.Command, command) << std::hex << packet.Command;
        EXPECT_EQ(packet.Flags, flags);
    }
    static ExtensionPacket Reply() { return ExtensionPacket(kCmdRequest, kWaits); }
    // Expects a request and answers it with `reply`; returns the request.
    static ExtensionPacket Answer(ExtensionClient &client, const ExtensionPacket &reply)
    {
        // The reply goes out even when the command is wrong, and before the caller looks at the
        // returned request.
        ExtensionPacket request = Next(client);
        EXPECT_EQ(request.Command, kCmdRequest);
        client.Send(reply);
        return request;
    }
    static ExtensionPacket Startup(std::uint32_t major = 2, std::uint32_t minor = 0x15)
    {
        // The minor version is read by its hex digits: 0x15 shows as "15", 0x14 as "14". The text
        // stays the same whatever the numbers, so a 2.14 extension still journals "extension
        // 2.15". The innermost stack frame goes first.
        ExtensionPacket packet(kCmdStartup, kWaits);
        const std::uint32_t text = packet.AddText("extension 2.15");
        packet.AddFrame(kFrameVersion, {major, minor, text});
        packet.AddStackFrame(2, 12, 0, "f()");
        packet.AddStackFrame(1, 30, 0, "main");
        return packet;
    }
    // Sends the start-up packet and answers the options request.
    static void StartUp(ExtensionClient &client, const ExtensionPacket &startup = Startup())
    {
        // Stops after the options request. What follows is left unread, because it differs: an
        // answer to the start-up, or requests from a break.
        ASSERT_TRUE(client.Send(startup));
        const ExtensionPacket options = Answer(client, Reply());
        ASSERT_NE(options.Find(kFrameOptions), nullptr);
    }
    bool ListEmpties(int timeoutMs = kPatientMs)
    {
        // Ended sessions leave the list through RemoveEndedSession, so each poll calls it before
        // looking.
        return WaitUntil([&] {
            Core.RemoveEndedSession();
            return Core.Sessions().empty();
        }, timeoutMs);
    }

    // The declaration order matters: `Core` is built from `Log` and `Module`, so they come first
    // and are destroyed after it.
    coretest::TestLog Log;
    ServerModule Module;
    IdeListener Core;
    ListenerSettings Settings;
    GeneralSettings General;
    std::uint16_t Port = 0;
    std::unique_ptr<Ide> Fake;
};

} // namespace listener::idetest
