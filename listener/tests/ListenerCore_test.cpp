// The listener object on real loopback sockets: starting, stopping and reconfiguring the
// listening socket, what it binds to, accepting the extension's connections (played by
// ExtensionClient), checking a session id where one is expected, and ending sessions.

#include "CoreTestSupport.h"
#include "ExtensionClient.h"
#include "ExtensionPacket.h"
#include "LoopbackPorts.h"
#include "SettingsFile.h"

#include <QElapsedTimer>

#include <algorithm>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

using namespace listener;
using namespace listener::coretest;
using namespace listener::testsupport;

namespace {

// The socket's identity: a rebind gives a new socket even when it reuses the descriptor number.
ino_t SocketIdentity(Socket socket)
{
    // The inode number names the socket object itself, so two sockets that get the same descriptor
    // number one after the other still differ here. A descriptor that fstat refuses gives 0.
    struct stat info {};
    return ::fstat(socket, &info) == 0 ? info.st_ino : 0;
}

// Each test gets its own core, log and settings folder, and nothing listens until the test starts
// it. The tests play both sides on one thread: they connect clients, then call RegularAccept
// themselves in place of a timer. What a session did on its own thread is read back through its
// record, after waiting for it.
class CoreTest : public ::testing::Test {
protected:
    // The settings file lies in the log's own folder, so what Start and Reconfigure write can be
    // read back by the test.
    CoreTest() : Core(Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini"))) {}

    // The short accept wait keeps a tick with nobody waiting brief. The time-out of 2000 ms is the
    // value the sessions are expected to get as their first-packet time-out.
    ListenerSettings SettingsOn(std::uint16_t port, const char *address = "127.0.0.1")
    {
        ListenerSettings settings;
        settings.Port = port;
        settings.Address = QLatin1String(address);
        settings.AcceptWait = 10;
        settings.Timeout = 2000;
        return settings;
    }

    // Starts on a free port with the given address.
    void StartOnFreePort(const char *address = "127.0.0.1")
    {
        // The port is kept in the fixture because the clients need it to connect. The assertions
        // below leave just this helper when they fail: the calling test goes on with its next
        // line.
        Port = FreeLoopbackPort();
        // Port 0 would let the system choose a port at bind, and Port would then not tell where
        // the core listens.
        ASSERT_NE(Port, 0);
        ASSERT_TRUE(Core.Start(SettingsOn(Port, address)));
    }

    // Accepts on the core's socket until `count` sessions are listed (a few ticks at most).
    bool AcceptUntil(std::size_t count, int ticks = 20)
    {
        // A tick may take several connections or none, so its result is ignored and the list's
        // size decides when to stop.
        for (int i = 0; i < ticks && Core.Sessions().size() < count; ++i)
            Core.RegularAccept();
        // The count must match exactly: with three sessions listed, AcceptUntil(2) does not tick
        // at all and returns false.
        return Core.Sessions().size() == count;
    }

    // Log has to stay declared before Core: the core's constructor takes the log's sink and
    // folder, and members are destroyed in reverse order, so the core goes first.
    TestLog Log;
    TestListener Core;
    std::uint16_t Port = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Start, Stop, Reconfigure

TEST_F(CoreTest, StartOnAFreePortListensAndWritesTheSettings)
{
    // NotInitialised is the state before the first start; a core that ran and was stopped reports
    // Stopped instead.
    EXPECT_EQ(Core.Status(), ListenerStatus::NotInitialised);
    StartOnFreePort();
    EXPECT_EQ(Core.Status(), ListenerStatus::Running);
    EXPECT_EQ(Core.LastError(), 0);
    EXPECT_NE(Core.ListenSocket(), kNoSocket);
    EXPECT_TRUE(Log.Contains({kLogInfo, "Listener is started"}));
    EXPECT_TRUE(Log.SystemReports().empty()) << "bound to loopback: nothing to warn about";

    // The file is read into fresh settings rather than compared with the core's own, so the checks
    // below show what really reached the disk.
    ListenerSettings written;
    GeneralSettings general;
    ASSERT_TRUE(LoadSaveSettingsIn(Core.SettingsFile(), written, general, true));
    EXPECT_EQ(written.Port, Port);
    EXPECT_EQ(written.Address, "127.0.0.1");

    // No accept is needed for this: the system completes the handshake for a listening socket and
    // queues the connection.
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(CoreTest, StartOnABusyPortFailsWithTheSystemsReason)
{
    // BusyPort keeps its port taken until the end of the test, so the start below cannot win it.
    BusyPort busy;
    ASSERT_TRUE(busy.IsOpen());
    EXPECT_FALSE(Core.Start(SettingsOn(busy.Port())));
    EXPECT_EQ(Core.Status(), ListenerStatus::Failed);
    // 98 is EADDRINUSE on Linux. The message shows the same number in hexadecimal: 0x62 is 6 * 16
    // + 2 = 98.
    EXPECT_EQ(Core.LastError(), 98);
    EXPECT_EQ(Core.ListenSocket(), kNoSocket);
    const Message expected{kLogError, "Listener is not started, OSERR (0x62) 'Address already in use'"};
    EXPECT_TRUE(Log.Contains(expected));
    // Comparing the whole list also shows that the failure is reported to the system log once and
    // with nothing beside it.
    EXPECT_EQ(Log.SystemTexts(), std::vector<QString>{expected.Text});
}

TEST_F(CoreTest, StartOnAnAddressThatDoesNotResolveFails)
{
    // Names under .invalid are reserved and never resolve, so this does not depend on the network
    // the test runs in.
    EXPECT_FALSE(Core.Start(SettingsOn(FreeLoopbackPort(), "no-such-host.invalid")));
    EXPECT_EQ(Core.Status(), ListenerStatus::Failed);
    EXPECT_NE(Core.LastError(), 0);
    EXPECT_EQ(Core.ListenSocket(), kNoSocket);
    const std::vector<QString> reports = Log.SystemTexts();
    // Two reports are expected in this order: the reason from resolving, then the failed start.
    // Just their beginnings are compared, since the resolver's error number and text differ
    // between systems.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].startsWith("Address 'no-such-host.invalid' does not resolve")) << reports[0].toStdString();
    EXPECT_TRUE(reports[1].startsWith("Listener is not started, OSERR (0x")) << reports[1].toStdString();
}

TEST_F(CoreTest, StopClosesTheListeningSocket)
{
    StartOnFreePort();
    Core.Stop();
    EXPECT_EQ(Core.Status(), ListenerStatus::Stopped);
    EXPECT_EQ(Core.ListenSocket(), kNoSocket);
    EXPECT_TRUE(Log.Contains({kLogInfo, "Listener is stopped"}));
    EXPECT_FALSE(ExtensionClient::ConnectTo("127.0.0.1", Port).IsConnected()) << "connection refused";
    // The end of the program stops it again on each way out: the log tells of one stop.
    Core.Stop();
    Core.StopAll(true);
    const std::vector<Message> &logged = Log.Delivered();
    // Whole messages are compared, level and text, over everything logged since the test began;
    // the two further stops above must not have added to the count.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), Message{kLogInfo, "Listener is stopped"}), 1);

    // A restart on the same port right away does not fail.
    EXPECT_TRUE(Core.Start(SettingsOn(Port)));
}

TEST_F(CoreTest, ReconfigureRebindsOnlyWhenThePortOrTheAddressChanges)
{
    // One second port serves the whole table. It is chosen first so that each case can pick a
    // starting port that differs from it.
    const std::uint16_t otherPort = FreeLoopbackPort();
    ASSERT_NE(otherPort, 0);
    const struct {
        const char *what;
        const char *fromAddress;
        const char *toAddress;
        bool newPort;
        bool rebinds;
        bool otherMachinesAfter;
    } cases[] = {
        {"same port and address", "127.0.0.1", "127.0.0.1", false, false, false},
        {"same address in other letters", "localhost", "LOCALHOST", false, false, false},
        {"new port", "127.0.0.1", "127.0.0.1", true, true, false},
        {"all addresses to loopback", "", "127.0.0.1", false, true, false},
        {"loopback to all addresses", "127.0.0.1", "", false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Core.Stop();
        // A free port may come up twice. Without this loop the "new port" case could start on
        // otherPort already and would then see no rebind.
        do
            Port = FreeLoopbackPort();
        while (Port == otherPort);
        ASSERT_TRUE(Core.Start(SettingsOn(Port, c.fromAddress)));
        // Taken before Reconfigure, as the old socket may be closed afterwards and its descriptor
        // number given to the new one.
        const ino_t before = SocketIdentity(Core.ListenSocket());
        // A connection waiting in the backlog survives only when the socket stays.
        ExtensionClient waiting = ExtensionClient::ConnectTo("127.0.0.1", Port);
        ASSERT_TRUE(waiting.IsConnected());
        // Counted after the start, because a start on all addresses warns by itself. In the case
        // "all addresses to loopback" that warning is already included, and Reconfigure must add
        // none.
        const std::size_t reportsBefore = Log.SystemReports().size();

        const std::uint16_t newPort = c.newPort ? otherPort : Port;
        ListenerSettings changed = SettingsOn(newPort, c.toAddress);
        // A value that differs from the 2000 of SettingsOn, so that taking over the settings shows
        // even where port and address stay the same.
        changed.Timeout = 1234;
        ASSERT_TRUE(Core.Reconfigure(changed));

        EXPECT_EQ(Core.Status(), ListenerStatus::Running);
        EXPECT_EQ(Core.Settings().Timeout, 1234) << "the settings are taken over either way";
        EXPECT_EQ(Core.Settings().Address, QLatin1String(c.toAddress));
        EXPECT_EQ(SocketIdentity(Core.ListenSocket()) != before, c.rebinds);
        // Closing a listening socket also drops the connections nobody accepted yet. Where a close
        // is expected the wait is patient; where none is, 100 ms without one is enough and keeps
        // the test short.
        EXPECT_EQ(waiting.WaitForClose(c.rebinds ? kPatientMs : 100), c.rebinds);
        EXPECT_EQ(ExtensionClient::ConnectTo("127.0.0.1", newPort).IsConnected(), true);
        EXPECT_EQ(ExtensionClient::ConnectTo("127.0.0.2", newPort).IsConnected(), c.otherMachinesAfter);
        const std::vector<QString> reports = Log.SystemTexts();
        if (c.otherMachinesAfter) {
            ASSERT_EQ(reports.size(), reportsBefore + 1);
            EXPECT_EQ(reports.back(), "Listener is bound to * (all addresses): other machines can open debug sessions");
            EXPECT_TRUE(Log.Contains({kLogWarning, reports.back()}));
        } else {
            EXPECT_EQ(reports.size(), reportsBefore);
        }

        ListenerSettings written;
        GeneralSettings general;
        ASSERT_TRUE(LoadSaveSettingsIn(Core.SettingsFile(), written, general, true));
        EXPECT_EQ(written.Port, newPort);
        EXPECT_EQ(written.Timeout, 1234);
        Core.StopAll(true);
    }
}

TEST_F(CoreTest, ReconfigureWhileStoppedStartsAndAFailureIsReported)
{
    BusyPort busy;
    // The core has never been started here, so Reconfigure has no socket to keep and must open
    // one. The second call then starts from the Failed state, which must not block a later
    // success.
    EXPECT_FALSE(Core.Reconfigure(SettingsOn(busy.Port())));
    EXPECT_EQ(Core.Status(), ListenerStatus::Failed);
    EXPECT_EQ(Core.LastError(), EADDRINUSE);
    Port = FreeLoopbackPort();
    EXPECT_TRUE(Core.Reconfigure(SettingsOn(Port)));
    EXPECT_EQ(Core.Status(), ListenerStatus::Running);
}

// ---------------------------------------------------------------------------------------------
// What the listener binds to

TEST_F(CoreTest, BydefaultOnlyThisMachineCanConnect)
{
    // The address is left untouched on purpose: the test is about the default that
    // ListenerSettings brings along, so SettingsOn, which sets one, is not used.
    ListenerSettings defaults;
    Port = FreeLoopbackPort();
    defaults.Port = Port;
    ASSERT_TRUE(Core.Start(defaults));
    EXPECT_FALSE(ExtensionClient::ConnectTo("127.0.0.2", Port).IsConnected())
        << "loopback, but another address: refused";
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
    EXPECT_TRUE(client.IsConnected());
    Core.RegularAccept();
    EXPECT_EQ(Core.Sessions().size(), 1u);
}

TEST_F(CoreTest, AStarInTheFileAcceptsEveryAddressAndWarns)
{
    Port = FreeLoopbackPort();
    {
        // The inner block closes the file, which writes out its buffer, before LoadSettings reads
        // it.
        QFile file(Core.SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[init]\nport=%1\naddress=*\n").arg(Port).toUtf8());
    }
    Core.LoadSettings();
    // The "*" of the file is held in memory as an empty address, the same value the tests pass to
    // bind to all addresses.
    EXPECT_TRUE(Core.Settings().Address.isEmpty());
    ASSERT_TRUE(Core.Start(Core.Settings()));
    ExtensionClient one = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ExtensionClient two = ExtensionClient::ConnectTo("127.0.0.2", Port);
    EXPECT_TRUE(one.IsConnected());
    EXPECT_TRUE(two.IsConnected());
    EXPECT_TRUE(AcceptUntil(2));
    EXPECT_TRUE(Log.Contains(
        {kLogWarning, "Listener is bound to * (all addresses): other machines can open debug sessions"}));
    ListenerSettings written;
    GeneralSettings general;
    ASSERT_TRUE(LoadSaveSettingsIn(Core.SettingsFile(), written, general, true));
    EXPECT_TRUE(written.Address.isEmpty()) << "\"*\" is written again";
}

TEST_F(CoreTest, ANamedAddressOutsideLoopbackIsNamedInTheWarning)
{
    // A host name that resolves to loopback: no warning; the dotted form of a loopback address
    // other than 127.0.0.1 is loopback too.
    StartOnFreePort("localhost");
    EXPECT_TRUE(Log.SystemReports().empty());
    Core.Stop();
    StartOnFreePort("127.0.0.2");
    EXPECT_TRUE(Log.SystemReports().empty());
    EXPECT_TRUE(ExtensionClient::ConnectTo("127.0.0.2", Port).IsConnected());
    EXPECT_FALSE(ExtensionClient::ConnectTo("127.0.0.1", Port).IsConnected());
}

// ---------------------------------------------------------------------------------------------
// The regular accept

TEST_F(CoreTest, AClientIsConnectedGetsASessionAndIsRemovedWhenItLeaves)
{
    StartOnFreePort();
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(client.IsConnected());
    int refreshes = 0;
    // Connected without a receiver object, the lambda runs inside the emit itself, so `refreshes`
    // is up to date as soon as RegularAccept returns.
    QObject::connect(&Core, &ListenerCore::TrayRefreshWanted, [&](int delay) {
        EXPECT_EQ(delay, 10);
        ++refreshes;
    });

    EXPECT_TRUE(Core.RegularAccept());
    ASSERT_EQ(Core.Sessions().size(), 1u);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(Log.Contains({kLogInfo, "127.0.0.1 client connected"}));
    // The record is kept beyond the session's life: Released is read from it below, when the list
    // is already empty.
    const auto record = Core.Record(0);
    EXPECT_TRUE(record->Started);
    // Both flags come from the settings' defaults; turning BreakOnLoad off removes the first of
    // them.
    EXPECT_EQ(record->Flags, kBreakOnLoad | kBreakOnFinish);
    EXPECT_EQ(record->Timeout, 2000) << "the settings' timeout is the first-packet time-out";
    // A connection taken by the regular accept was not asked for by a caller, so its session has
    // neither a site nor a launch.
    EXPECT_EQ(record->Site, nullptr);
    EXPECT_EQ(record->Launch, nullptr);

    EXPECT_FALSE(Core.RegularAccept()) << "nothing waiting and no session ended";
    client.Close();
    // The session notices the closed connection on its own thread. Ticking before it has ended
    // would find nothing to remove.
    ASSERT_TRUE(WaitUntil([&] { return Core.Sessions().front()->HasEnded(); }));
    EXPECT_TRUE(Core.RegularAccept()) << "no connection, so the ended session is removed";
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(Core.Sessions().empty());
    EXPECT_TRUE(record->Released);
    EXPECT_TRUE(Log.Contains({kLogInfo, "127.0.0.1 client disconnected"}));
}

TEST_F(CoreTest, TheSessionFlagsFollowTheSettings)
{
    Port = FreeLoopbackPort();
    ListenerSettings settings = SettingsOn(Port);
    settings.BreakOnLoad = false;
    ASSERT_TRUE(Core.Start(settings));
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(AcceptUntil(1));
    EXPECT_EQ(Core.Record(0)->Flags, kBreakOnFinish);
}

TEST_F(CoreTest, ASilentClientDoesNotHoldUpTheNext)
{
    Port = FreeLoopbackPort();
    ListenerSettings settings = SettingsOn(Port);
    settings.Timeout = 600000; // a read on the main thread would hold it ten minutes
    ASSERT_TRUE(Core.Start(settings));

    ExtensionClient silent = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(silent.IsConnected());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Core.RegularAccept());
    EXPECT_LT(clock.elapsed(), kPatientMs) << "the main thread reads nothing";
    ASSERT_EQ(Core.Sessions().size(), 1u);

    ExtensionClient next = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(next.IsConnected());
    // Sent before the tick, so the packet is already on its way when the session's thread starts
    // to read.
    ASSERT_TRUE(next.Send(ExtensionPacket(kCmdStartup)));
    EXPECT_TRUE(Core.RegularAccept()) << "started within one tick";
    ASSERT_EQ(Core.Sessions().size(), 2u);
    // The session's thread sets FirstRead, so the test waits for it before looking at the command
    // that was dispatched.
    ASSERT_TRUE(WaitUntil([&] { return Core.Record(1)->FirstRead.load(); }));
    EXPECT_EQ(Core.Record(1)->DispatchCommand, kCmdStartup);
    EXPECT_FALSE(Core.Record(0)->FirstRead) << "the silent one is still waiting, on its own thread";
}

TEST_F(CoreTest, AHundredClientsAtOnceAreAllTakenWithinOneTick)
{
    StartOnFreePort();
    std::vector<ExtensionClient> clients;
    // No tick runs in this loop, so all hundred connections have to fit into the listening
    // socket's backlog at the same time.
    for (int i = 0; i < 100; ++i) {
        clients.push_back(ExtensionClient::ConnectTo("127.0.0.1", Port));
        ASSERT_TRUE(clients.back().IsConnected()) << i;
    }
    // One tick; whatever its turn left is taken by the turns it posts to the event loop.
    EXPECT_TRUE(Core.RegularAccept());
    EXPECT_TRUE(WaitUntil([&] { return Core.Sessions().size() == 100u; }));
    // Checked again for its message: when the wait runs out, this line prints how many sessions
    // there were.
    EXPECT_EQ(Core.Sessions().size(), 100u);
}

// Connections that come and go in a crowd: one tick releases every session that has ended, so
// their descriptors never pile up, and a real client after them gets its session.
TEST_F(CoreTest, OneTickReleasesEveryEndedSessionAndARealClientIsServedAfterACrowd)
{
    StartOnFreePort();
    constexpr std::size_t kCrowd = 60;
    std::vector<ExtensionClient> crowd;
    for (std::size_t i = 0; i < kCrowd; ++i) {
        crowd.push_back(ExtensionClient::ConnectTo("127.0.0.1", Port));
        ASSERT_TRUE(crowd.back().IsConnected()) << i;
    }
    // The tick is part of the condition, so it is repeated until the whole crowd is listed,
    // however many connections one turn takes.
    ASSERT_TRUE(WaitUntil([&] {
        Core.RegularAccept();
        return Core.Sessions().size() == kCrowd;
    }));
    for (ExtensionClient &client : crowd)
        client.Close();
    // Every session must have ended before the single tick below. One still running would rightly
    // stay in the list and fail the check for an empty one.
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(Core.Sessions().begin(), Core.Sessions().end(),
                           [](const ListenerSession *session) { return session->HasEnded(); });
    }));
    Core.RegularAccept();
    EXPECT_TRUE(Core.Sessions().empty());
    {
        // The journal is shared with code on other threads, so its list is read under its lock.
        const std::lock_guard<std::mutex> hold(Core.Journal->Lock);
        EXPECT_EQ(Core.Journal->Released.size(), kCrowd);
    }

    ExtensionClient real = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(real.IsConnected());
    ASSERT_TRUE(real.Send(ExtensionPacket(kCmdStartup)));
    ASSERT_TRUE(AcceptUntil(1));
    // Records are numbered by creation and not by place in the list: the crowd took 0 to 59, so
    // this session has record 60 although it is the only one listed.
    ASSERT_TRUE(WaitUntil([&] { return Core.Record(int(kCrowd))->FirstRead.load(); }));
    EXPECT_EQ(Core.Record(int(kCrowd))->DispatchCommand, kCmdStartup);
}

TEST_F(CoreTest, ASessionIdPacketFirstIsTakenOffAndAnyOtherFirstPacketReachesTheSession)
{
    StartOnFreePort();
    ExtensionClient withId = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(withId.Send(SessionIdPacket("abc123")));
    ASSERT_TRUE(withId.Send(ExtensionPacket(kCmdStartup, kFlagWaiting)));
    // The first client is accepted before the second connects, which ties record 0 to the client
    // with the id and record 1 to the one without.
    ASSERT_TRUE(AcceptUntil(1));
    ExtensionClient without = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(without.Send(ExtensionPacket(kCmdStartup, kFlagWaiting)));
    ASSERT_TRUE(AcceptUntil(2));

    ASSERT_TRUE(WaitUntil([&] { return Core.Record(0)->FirstRead && Core.Record(1)->FirstRead; }));
    EXPECT_TRUE(Core.Record(0)->WasSessionIdPacket);
    EXPECT_EQ(Core.Record(0)->SessionId, std::optional<std::string>("abc123"));
    EXPECT_EQ(Core.Record(0)->DispatchCommand, kCmdStartup) << "the packet after the id is the first to dispatch";
    EXPECT_FALSE(Core.Record(1)->WasSessionIdPacket);
    EXPECT_GT(Core.Record(1)->DispatchResult, 0);
    EXPECT_EQ(Core.Record(1)->DispatchCommand, kCmdStartup) << "a start-up packet first is not dropped";
}

TEST_F(CoreTest, AConnectionWhoseSessionCannotBeMadeOrStartedIsClosed)
{
    StartOnFreePort();
    Core.CreationFails = true;
    ExtensionClient first = ExtensionClient::ConnectTo("127.0.0.1", Port);
    // The connection itself is taken from the queue and then closed, which is why the client sees
    // it end although the tick reports nothing done.
    EXPECT_FALSE(Core.RegularAccept()) << "neither accepted into a session nor refused";
    EXPECT_TRUE(first.WaitForClose(kPatientMs));

    Core.CreationFails = false;
    Core.StartFails = true;
    ExtensionClient second = ExtensionClient::ConnectTo("127.0.0.1", Port);
    EXPECT_FALSE(Core.RegularAccept());
    EXPECT_TRUE(second.WaitForClose(kPatientMs));
    EXPECT_TRUE(Core.Sessions().empty());
    // The failed creation left no record, so record 0 belongs to the second client's session.
    EXPECT_TRUE(Core.Record(0)->Released) << "the session made for it is released";
}

// ---------------------------------------------------------------------------------------------
// Accepting with an expected session id

TEST_F(CoreTest, AnExpectedSessionIdMustBePresentedExactly)
{
    StartOnFreePort();
    auto idWithoutText = [] {
        ExtensionPacket packet(kCmdSessionId);
        packet.AddFrame(kFrameSessionId, {0});
        return packet;
    };
    auto idPacketWithoutFrame = [] { return ExtensionPacket(kCmdSessionId); };
    // The id must match as a whole and letter for letter. Each way of not presenting it gives
    // S_FALSE, which tells a refused connection from the errors E_FAIL and E_HANDLE.
    const struct {
        const char *what;
        std::optional<ExtensionPacket> first; // none: the client says nothing
        HRESULT expected;
    } cases[] = {
        {"same id", SessionIdPacket("Sess-42"), S_OK},
        {"another id", SessionIdPacket("Sess-43"), S_FALSE},
        {"the id in other letters", SessionIdPacket("sess-42"), S_FALSE},
        {"the id with more after it", SessionIdPacket("Sess-42x"), S_FALSE},
        {"no session-id packet", ExtensionPacket(kCmdStartup), S_FALSE},
        {"a session-id packet without its frame", idPacketWithoutFrame(), S_FALSE},
        {"a session-id frame without its text", idWithoutText(), S_FALSE},
        {"nothing within the time-out", std::nullopt, S_FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The core is shared by all the cases, so the checks are relative. The first case leaves
        // its session listed: the count goes from 0 to 1 and must then stay at 1 through the
        // refusals.
        const std::size_t sessionsBefore = Core.Sessions().size();
        const int createdBefore = Core.Created();
        ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
        ASSERT_TRUE(client.IsConnected());
        if (c.first) {
            ASSERT_TRUE(client.Send(*c.first));
            // This second packet shows, in the accepted case, that checking the id consumed the id
            // packet and nothing after it.
            ASSERT_TRUE(client.Send(ExtensionPacket(kCmdStartup, kFlagWaiting)));
        }

        // With kNoSocket the core accepts on its own listening socket. The first wait is for a
        // connection, the 300 ms are for the first packet; the silent client is refused when these
        // run out.
        const HRESULT result = Core.AcceptConnection(kNoSocket, kPatientMs, 300, "Sess-42", kBreakOnFinish, nullptr,
                                                     nullptr, nullptr);
        EXPECT_EQ(result, c.expected);
        // A session is created for a refused connection as well; its record must then show it
        // released without having been started.
        ASSERT_EQ(Core.Created(), createdBefore + 1);
        const auto record = Core.Record(createdBefore);
        if (c.expected == S_OK) {
            EXPECT_EQ(Core.Sessions().size(), sessionsBefore + 1);
            EXPECT_EQ(record->Flags, kBreakOnFinish);
            EXPECT_EQ(record->Timeout, 300);
            ASSERT_TRUE(WaitUntil([&] { return record->FirstRead.load(); }));
            EXPECT_EQ(record->DispatchCommand, kCmdStartup) << "the session reads on after the id";
        } else {
            EXPECT_EQ(Core.Sessions().size(), sessionsBefore);
            EXPECT_FALSE(record->Started);
            EXPECT_TRUE(record->Released);
            EXPECT_TRUE(client.WaitForClose(kPatientMs)) << "refused connections are closed";
        }
    }
}

TEST_F(CoreTest, ATrickledFirstPacketHoldsTheCallNoLongerThanItsDeadline)
{
    StartOnFreePort();
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
    ASSERT_TRUE(client.IsConnected());
    const std::vector<std::uint8_t> bytes = SessionIdPacket(std::string(200, 'x')).Encode();
    // A byte every 50 ms: the packet would take over ten seconds to arrive.
    std::thread trickle([&] {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Sending fails once the connection is closed, and the thread then ends early instead
            // of going through all the bytes.
            if (!client.SendBytes(std::span(bytes).subspan(i, 1)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QElapsedTimer clock;
    clock.start();
    // The id expected is the very one being sent, so nothing but the deadline can make the call
    // refuse it.
    const HRESULT result =
        Core.AcceptConnection(kNoSocket, kPatientMs, 500, std::string(200, 'x').c_str(), 0, nullptr, nullptr, nullptr);
    const qint64 took = clock.elapsed();
    // Shutting down the sending side makes the thread's next send fail, so the join below does not
    // wait for the remaining bytes.
    client.ShutdownWrite();
    trickle.join();
    EXPECT_EQ(result, S_FALSE);
    // The bound leaves a slow machine ample room above 500 ms, yet stays far below the ten seconds
    // that the 200 id bytes alone need at 50 ms each. A time-out restarted by each byte would
    // exceed it.
    EXPECT_LT(took, 4000) << "the deadline of 500 ms ends the read";
    EXPECT_TRUE(Core.Sessions().empty());
}

TEST_F(CoreTest, AcceptingWithoutASocketOrAConnectionFails)
{
    EXPECT_EQ(Core.AcceptConnection(kNoSocket, 10, 100, nullptr, 0, nullptr, nullptr, nullptr), E_FAIL)
        << "not listening";
    StartOnFreePort();
    EXPECT_EQ(Core.AcceptConnection(kNoSocket, 10, 100, nullptr, 0, nullptr, nullptr, nullptr), E_FAIL)
        << "nobody connected";
    // Sessions are made after a connection has been accepted, so neither failure may have created
    // one.
    EXPECT_EQ(Core.Created(), 0);
}

TEST_F(CoreTest, ACallersSocketAndSessionAreUsedAndStayTheCallersOnFailure)
{
    BusyPort other; // stands for a socket of the caller's (a debug request's own port)
    ASSERT_TRUE(other.IsOpen());
    const ListenResult own = ListenOn(QStringLiteral("127.0.0.1"), FreeLoopbackPort());
    ASSERT_TRUE(own.Ok());

    // Session creation fails: E_HANDLE, and the connection is closed.
    Core.CreationFails = true;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The port was handed straight to ListenOn and not kept, so it is read back from the socket.
    ASSERT_EQ(::getsockname(own.ListenSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    ExtensionClient first = ExtensionClient::ConnectTo("127.0.0.1", port);
    EXPECT_EQ(Core.AcceptConnection(own.ListenSocket, kPatientMs, 300, "id", 0, nullptr, nullptr, nullptr), E_HANDLE);
    EXPECT_TRUE(first.WaitForClose(kPatientMs));
    Core.CreationFails = false;

    // A session of the caller's that is refused stays the caller's: not released.
    ListenerSession *mine = Core.CreateSession();
    ExtensionClient second = ExtensionClient::ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(second.Send(SessionIdPacket("other")));
    // The refusal closes the connection but leaves the session unstarted and unreleased, which is
    // what allows the same session to be offered again below.
    EXPECT_EQ(Core.AcceptConnection(own.ListenSocket, kPatientMs, 300, "id", 0, mine, nullptr, nullptr), S_FALSE);
    EXPECT_TRUE(second.WaitForClose(kPatientMs));
    EXPECT_FALSE(Core.Record(0)->Released);

    // The same session with the right id starts and joins the list.
    ExtensionClient third = ExtensionClient::ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(third.Send(SessionIdPacket("id")));
    EXPECT_EQ(Core.AcceptConnection(own.ListenSocket, kPatientMs, 300, "id", 0, mine, nullptr, nullptr), S_OK);
    ASSERT_EQ(Core.Sessions().size(), 1u);
    // Once started, the caller's session stands in the core's list like one the core made itself.
    EXPECT_EQ(Core.Sessions().front(), mine);
    // The three calls left the socket open, failed or not; closing it is up to the caller.
    CloseSocket(own.ListenSocket);
}

// ---------------------------------------------------------------------------------------------
// Ending

TEST_F(CoreTest, StopAllKeepsOrEndsTheSessions)
{
    StartOnFreePort();
    std::vector<ExtensionClient> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(ExtensionClient::ConnectTo("127.0.0.1", Port));
    ASSERT_TRUE(AcceptUntil(3));

    Core.StopAll(false);
    EXPECT_EQ(Core.Status(), ListenerStatus::Stopped);
    EXPECT_EQ(Core.ListenSocket(), kNoSocket);
    EXPECT_EQ(Core.Sessions().size(), 3u) << "stopping to listen leaves the sessions alone";
    // A short wait that is expected to run out: the client's connection must still be open.
    EXPECT_FALSE(clients[0].WaitForClose(100));

    Core.StopAll(true);
    EXPECT_TRUE(Core.Sessions().empty());
    EXPECT_EQ(Core.Journal->Released, (std::vector<int>{0, 1, 2})) << "in list order";
    for (ExtensionClient &client : clients)
        EXPECT_TRUE(client.WaitForClose(kPatientMs));
    // The disconnect messages may be delivered after StopAll has returned, so the test waits until
    // all three have arrived.
    ASSERT_TRUE(WaitUntil([&] {
        const auto &all = Log.Delivered();
        return std::count(all.begin(), all.end(), Message{kLogInfo, "127.0.0.1 client disconnected"}) == 3;
    }));
}

TEST_F(CoreTest, RemoveEndedSessionTakesTheFirstEndedInListOrder)
{
    StartOnFreePort();
    std::vector<ExtensionClient> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(ExtensionClient::ConnectTo("127.0.0.1", Port));
        // Accepting each client before the next connects gives clients and sessions the same
        // index, which the steps below rely on.
        ASSERT_TRUE(AcceptUntil(std::size_t(i + 1)));
    }
    EXPECT_FALSE(Core.RemoveEndedSession());
    // Closed in reverse, the last client first, so that removal in list order can be told from
    // removal in the order of ending.
    clients[2].Close();
    clients[1].Close();
    // Both must have ended before the first removal; otherwise session 2 could be the only
    // candidate and would be taken first.
    ASSERT_TRUE(WaitUntil([&] { return Core.Sessions()[1]->HasEnded() && Core.Sessions()[2]->HasEnded(); }));
    EXPECT_TRUE(Core.RemoveEndedSession());
    EXPECT_EQ(Core.Journal->Released, std::vector<int>{1});
    EXPECT_TRUE(Core.RemoveEndedSession());
    EXPECT_EQ(Core.Journal->Released, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Core.RemoveEndedSession());
    EXPECT_EQ(Core.Sessions().size(), 1u);
}

TEST_F(CoreTest, TheCoreIsTheOneListenerOfTheProcess)
{
    // The fixture builds a new core for every test, so Instance has to give the one alive now.
    EXPECT_EQ(ListenerCore::Instance(), &Core);
}
