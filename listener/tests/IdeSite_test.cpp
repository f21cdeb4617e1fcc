// Debug sessions handed to a real IDE component: the fake IDE as a local server process (and as an
// in-process library) created from the class registry by the session, versions checked, breaks
// and log output told over the channel, and the IDE reading the session through the requestors.
#include "IdeSiteFixture.h"

#include "Clock.h"
#include "HarwickIdentity.h"
#include "OsError.h"

#include <QTemporaryDir>

using namespace listener;
using namespace listener::idetest;

namespace {

QString ClassText(const CLSID &clsid)
{
    return GuidToString(clsid);
}

// A view without a copy: the text has to outlive the span. The terminating zero is not counted, so
// "<?php" gives 5 bytes.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

// Plays start-ups one after another against the same listener and IDE, comparing the answer to the
// extension and the IDE's journal, and in the later ones the log line too. Each step has to leave
// the journal empty for the next.
TEST_F(IdeSiteTest, StartTable)
{
    // An IDE with the first interface only gets the session with 0 and no log output.
    UseSiteClass(fakeide::CLSID_FakeIdeSiteOnly);
    {
        ExtensionClient client = Connect(0);
        StartUp(client);
        ExpectCommand(client, kCmdContinue, 1);
        // Sent without the waiting flag, so no answer is due: the next packet read belongs to the
        // script end.
        ExtensionPacket log(kCmdLog, 0);
        const std::uint32_t text = log.AddText("a line");
        const std::uint32_t name = log.AddText("name");
        log.AddFrame(kFrameLog, {text, 1, 2, 3, name, 0});
        ASSERT_TRUE(client.Send(log));
        ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
        ExpectCommand(client, kCmdContinue, 1);
        EXPECT_TRUE(Fake->Saw(QStringLiteral("end")));
        // The journal is compared whole, so a log line passed on to this IDE would show. The same
        // call clears it for the table below.
        EXPECT_EQ(Fake->Journal(true), (QStringList{QStringLiteral("start 0"), QStringLiteral("end")}));
    }

    // `Level` and `Line` are the log entry expected, `Journal` the full list of calls the IDE
    // noted. In these rows `Flags` is 1 where the session got under way with the IDE and 0 where
    // it did not.
    struct Case {
        const char *Name;
        CLSID SiteClass;
        const char *Script;
        std::uint32_t Major, Minor;
        std::uint32_t Answer, Flags;
        int Level;
        QString Line;
        QStringList Journal;
    };
    const QString fake = ClassText(fakeide::CLSID_FakeIde);
    // The system's own wording is fetched here, so the last row does not depend on a fixed error
    // text.
    const QString notRegistered = QString::fromStdString(OsErrorString(REGDB_E_CLASSNOTREG));
    // The IDE's number carries the minor version in its last two digits: 214 is 2.14 and 300 is
    // 3.00. Another minor version gives a level 1 line and the session goes on; another major
    // version stops the script before the IDE is asked to start, so the journal stays empty. An
    // IDE that declines or fails has noted the start but gets no "end".
    const Case cases[] = {
        {"IDE of version 3", fakeide::CLSID_FakeIde, "version 300", 2, 0x15, kCmdStop, 0, 2,
         QStringLiteral("Invalid version (3.00) of IDE CoClass ") + fake + QStringLiteral(". "), {}},
        {"IDE declines", fakeide::CLSID_FakeIde, "start 1", 2, 0x15, kCmdContinue, 0, 1,
         QStringLiteral("IDE CoClass version 2.15, rejected to start debugging"),
         {QStringLiteral("start2 215 extension 2.15")}},
        {"IDE fails to start", fakeide::CLSID_FakeIde, "start 80004005", 2, 0x15, kCmdStop, 0, 2,
         QStringLiteral("IDE CoClass version 2.15, failed to start debugging"),
         {QStringLiteral("start2 215 extension 2.15")}},
        {"extension 2.14", fakeide::CLSID_FakeIde, "", 2, 0x14, kCmdContinue, 1, 1,
         QStringLiteral("Different version (2.14) of WQD extension, 2.15.5 expected "),
         {QStringLiteral("start2 215 extension 2.15"), QStringLiteral("end")}},
        {"IDE 2.14", fakeide::CLSID_FakeIde, "version 214", 2, 0x15, kCmdContinue, 1, 1,
         QStringLiteral("Different version (2.14) of IDE CoClass, 2.15.5 expected "),
         {QStringLiteral("start2 215 extension 2.15"), QStringLiteral("end")}},
        {"extension 0", fakeide::CLSID_FakeIde, "", 0, 0, kCmdStop, 0, 2,
         QStringLiteral(
             "Debug session is requested from an incompatible WQD module. Install WQD module version 2.15.5"),
         {}},
        {"extension 3", fakeide::CLSID_FakeIde, "", 3, 0x15, kCmdStop, 0, 2,
         QStringLiteral("Invalid version (3.15) of WQD extension, 2.15.5 expected "), {}},
        {"no site class", GUID_NULL, "", 2, 0x15, kCmdStop, 0, 2,
         QStringLiteral("Failed to open or create an instance of IDE CoClass {00000000-0000-0000-0000-000000000000}. ")
             + notRegistered + QLatin1Char('.'),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The defaults come first and the row's own line last, so no row depends on what the one
        // before it set.
        Fake->Configure(QStringLiteral("version 215\nstart 0\n") + QLatin1String(c.Script));
        UseSiteClass(c.SiteClass);
        ExtensionClient client = Connect(0);
        StartUp(client, Startup(c.Major, c.Minor));
        ExpectCommand(client, c.Answer, c.Flags);
        EXPECT_TRUE(Log.Contains({c.Level, c.Line}));
        // Closing the connection is what ends an accepted session and brings the "end" line. The
        // list has to be empty before the journal is compared, or that line could still be on its
        // way.
        client.Close();
        ASSERT_TRUE(ListEmpties());
        EXPECT_EQ(Fake->Journal(true), c.Journal);
    }

    // A class whose program is missing: the activation's failure ends the line.
    UseSiteClass(CLSID_GoneIde);
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdStop, 0);
    // Stops after the first hex digit: a failed HRESULT has its top bit set, and the exact code is
    // left open.
    const QString prefix = QStringLiteral("Failed to open or create an instance of IDE CoClass ")
                           + ClassText(CLSID_GoneIde) + QStringLiteral(". OSERR (0x8");
    EXPECT_TRUE(WaitUntil([&] {
        for (const Message &message : Log.Delivered())
            if (message.Level == 2 && message.Text.startsWith(prefix))
                return true;
        return false;
    }));
}

TEST_F(IdeSiteTest, TheInProcessIdeWorksLikeTheLocalServer)
{
    // SetUp prepared the local server process alone. The library has its own control object, so
    // its journal is cleared and its script set here, before a session uses the class.
    const Ide inproc(fakeide::CLSID_FakeIdeInprocControl, CLSCTX_INPROC_SERVER);
    ASSERT_EQ(inproc.Created(), S_OK);
    inproc.Journal(true);
    inproc.Configure(QStringLiteral("version 215\nstart 0\nbreak eval"));
    UseSiteClass(fakeide::CLSID_FakeIdeInproc);
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ExtensionPacket reply = Reply();
    const std::uint32_t e = reply.AddText("$a");
    const std::uint32_t r = reply.AddText("1");
    reply.AddFrame(kFrameEvaluation, {e, r, 0});
    // The IDE evaluates inside its break call, so this request reaches the extension before the
    // start-up is answered with a continue.
    const ExtensionPacket request = Answer(client, reply);
    EXPECT_NE(request.Find(kFrameEvaluation), nullptr);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_TRUE(inproc.Saw(QStringLiteral("end")));
    EXPECT_EQ(inproc.Journal(), (QStringList{QStringLiteral("start2 215 extension 2.15"),
                                             QStringLiteral("break 4103"), QStringLiteral("eval 00000000 1"),
                                             QStringLiteral("end")}));
}

// The scripted tour has the IDE ask for one thing after another during a single break. The blocks
// below answer in the tour's order; a swapped block would meet the wrong request frame.
TEST_F(IdeSiteTest, OneBreakEndToEnd)
{
    Fake->Configure(QStringLiteral("break tour"));
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);

    // The source, in two chunks.
    for (const char *chunk : {"<?php", " $a=1"}) {
        // The 10 in the frame is the size of the whole source. Each chunk has 5 bytes, so the
        // first reply leaves 5 to fetch and a second request follows. The journal shows both
        // joined as "<?php $a=1".
        ExtensionPacket reply = Reply();
        const std::uint32_t name = reply.AddText("/srv/t.php");
        const std::uint32_t bytes = reply.AddRaw(Bytes(chunk));
        reply.AddFrame(kFrameSource, {0, 0, 0, 10, name, bytes});
        const ExtensionPacket request = Answer(client, reply);
        ASSERT_NE(request.Find(kFrameSource), nullptr);
        EXPECT_EQ(request.Find(kFrameSource)->Word(0), 1u);
    }
    {
        ExtensionPacket reply = Reply();
        const std::uint32_t name = reply.AddText("/srv/t.php");
        reply.AddFrame(kFrameSourceTree, {0, 0, 1, name});
        EXPECT_NE(Answer(client, reply).Find(kFrameSourceTree), nullptr);
    }
    {
        ExtensionPacket reply = Reply();
        const std::uint32_t e = reply.AddText("$a");
        const std::uint32_t r = reply.AddText("1");
        reply.AddFrame(kFrameEvaluation, {e, r, 0});
        const ExtensionPacket request = Answer(client, reply);
        ASSERT_NE(request.Find(kFrameEvaluation), nullptr);
        // The request's first word refers to the expression's text and is not the text itself.
        EXPECT_EQ(request.Text(request.Find(kFrameEvaluation)->Word(0)), "$a");
    }
    {
        ExtensionPacket reply = Reply();
        const std::uint32_t file = reply.AddText("/srv/t.php");
        reply.AddFrame(kFrameBreakpoint, {1, 5, file, 2, 1, 0, 0, 0, 1, 0});
        const ExtensionPacket request = Answer(client, reply);
        ASSERT_NE(request.Find(kFrameBreakpoint), nullptr);
    }
    {
        // The IDE's new breakpoint goes out in a set frame, but the reply comes as an ordinary
        // breakpoint frame.
        ExtensionPacket reply = Reply();
        const std::uint32_t file = reply.AddText("/srv/t.php");
        reply.AddFrame(kFrameBreakpoint, {1, 7, file, 2, 0, 0, 0, 0, 3, 0});
        const ExtensionPacket request = Answer(client, reply);
        ASSERT_NE(request.Find(kFrameSetBreakpoint), nullptr);
        // The third word, 1, is the reference to the file name, which the next line looks up.
        EXPECT_EQ(request.Find(kFrameSetBreakpoint)->Words, (std::vector<std::uint32_t>{1, 7, 1, 2, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(request.Text(1), "/srv/t.php");
    }
    {
        ExtensionPacket reply = Reply();
        // One reply can carry several frames: each of these two becomes a journal line of its own.
        reply.AddFrame(kFrameLineInfo, {1, 2, 3, 4});
        reply.AddFrame(kFrameLineInfo, {5, 6, 7, 8});
        const ExtensionPacket request = Answer(client, reply);
        ASSERT_NE(request.Find(kFrameLineInfo), nullptr);
        EXPECT_EQ(request.Find(kFrameLineInfo)->Word(0), 1u);
    }
    {
        ExtensionPacket reply = Reply();
        const std::uint32_t name = reply.AddText("$a");
        reply.AddFrame(kFrameContext, {1, 2, name});
        EXPECT_NE(Answer(client, reply).Find(kFrameContext), nullptr);
    }
    {
        ExtensionPacket reply = Reply();
        // The last six words are three 64-bit values, low word first: 0x80000000 and 1 make
        // 2147483648 + 4294967296 = 6442450944, as the journal shows. The set top bit of the low
        // word would reveal a sign extension.
        reply.AddFrame(kFrameProfileData, {1, 2, 3, 0x80000000u, 1, 5, 0, 6, 0});
        EXPECT_NE(Answer(client, reply).Find(kFrameProfileData), nullptr);
    }
    // The start-up packet gets its answer here, after all the requests of the break, and the
    // command carries the mode the IDE chose.
    ExpectCommand(client, kCmdRunMode2, 1);
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(Fake->Saw(QStringLiteral("end")));
    // The eight digits are the result of each call. 80004005 (E_FAIL) after the last item is how
    // the stack, breakpoint, context and profile lists end here. The two stack lines are the
    // frames that Startup() sent, in the same order.
    EXPECT_EQ(Fake->Journal(), (QStringList{
                                   QStringLiteral("start2 215 extension 2.15"),
                                   QStringLiteral("break 4103"),
                                   QStringLiteral("stack-requestor 00000000"),
                                   QStringLiteral("stack 00000000 2 12 0 0 f()"),
                                   QStringLiteral("stack 00000000 1 30 0 1 main"),
                                   QStringLiteral("stack 80004005"),
                                   QStringLiteral("source 00000000 /srv/t.php [<?php $a=1]"),
                                   QStringLiteral("source-name 00000000 /srv/t.php"),
                                   QStringLiteral("eval 00000000 1 []"),
                                   QStringLiteral("breakpoints 00000000"),
                                   QStringLiteral("bp 00000000 5 1 /srv/t.php 2 1"),
                                   QStringLiteral("bp 80004005"),
                                   QStringLiteral("add 00000000"),
                                   QStringLiteral("find 00000000 7 1 /srv/t.php 2"),
                                   QStringLiteral("lines 00000000"),
                                   QStringLiteral("line 00000000 1 2 3 4 0"),
                                   QStringLiteral("line 00000000 5 6 7 8 1"),
                                   QStringLiteral("context 00000000"),
                                   QStringLiteral("ctx 00000000 1 2 $a 1"),
                                   QStringLiteral("ctx 80004005"),
                                   QStringLiteral("profile 00000000"),
                                   QStringLiteral("prof 00000000 1 2 3 6442450944 5 6 1"),
                                   QStringLiteral("prof 80004005 0 0 0 0 0 0 0"),
                                   QStringLiteral("end"),
                               }));
    // The IDE's calls were served on the session's thread: the five enumerators it was handed
    // were made there.
    const std::lock_guard<std::mutex> hold(Core.Threads.Lock);
    // The sizes are asserted before the entries are read, since front() on an empty list is
    // undefined. Six holds are one for the session and five for enumerators.
    ASSERT_EQ(Core.Threads.Sessions.size(), 1u);
    const std::thread::id session = Core.Threads.Sessions.front();
    EXPECT_NE(session, std::this_thread::get_id());
    ASSERT_EQ(Core.Threads.Holds.size(), 6u);
    EXPECT_EQ(Core.Threads.Holds.front(), std::this_thread::get_id()) << "the session itself, made here";
    for (std::size_t i = 1; i < Core.Threads.Holds.size(); ++i)
        EXPECT_EQ(Core.Threads.Holds[i], session) << "enumerator " << i;
}

TEST_F(IdeSiteTest, DetachDuringABreakLetsTheIdeGoWithoutItsEndCall)
{
    Fake->Configure(QStringLiteral("break detach"));
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    // The break is answered with the IDE's mode; the next read slice finds no IDE and closes.
    ExpectCommand(client, kCmdRunMode3, 1);
    // An empty result can mean a timeout as well as a closed connection, so the close is checked
    // separately on the next line.
    EXPECT_FALSE(client.ReadBytes(1, kPatientMs).has_value());
    EXPECT_TRUE(client.WaitForClose(100));
    EXPECT_TRUE(ListEmpties());
    EXPECT_TRUE(WaitUntil([&] { return Fake->Sites() == 0; }));
    // No "end" follows the detach: the IDE has let go of the session and is not told about its
    // end.
    EXPECT_EQ(Fake->Journal(), (QStringList{QStringLiteral("start2 215 extension 2.15"),
                                            QStringLiteral("break 4103"), QStringLiteral("detach 00000000")}));
}

TEST_F(IdeSiteTest, AnIdeKilledWhileTheScriptRunsEndsItsSession)
{
    // The IDE is killed after the continue has arrived, when no break is open. No pending call can
    // fail, so the session has to notice the loss by itself.
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    Fake->Kill();
    // The liveness check finds the IDE gone: the connection ends without a command.
    EXPECT_FALSE(client.ReadBytes(1, 3000 + kPatientMs).has_value());
    EXPECT_TRUE(client.WaitForClose(100));
    EXPECT_TRUE(ListEmpties());
}

TEST_F(IdeSiteTest, AnIdeKilledInsideABreakStopsTheScript)
{
    Fake->Configure(QStringLiteral("break hang"));
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    // The kill has to land inside the break call, so the test first waits until the IDE has noted
    // the break.
    ASSERT_TRUE(Fake->Saw(QStringLiteral("break 4103")));
    Fake->Kill();
    // The flags are 1, unlike the stops in StartTable, because here the session was already under
    // way with the IDE.
    ExpectCommand(client, kCmdStop, 1);
    EXPECT_TRUE(ListEmpties());
}

TEST_F(IdeSiteTest, AnIdeThatNeverAnswersDoesNotHoldTheStop)
{
    Fake->Configure(QStringLiteral("break hang"));
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ASSERT_TRUE(Fake->Saw(QStringLiteral("break 4103")));
    // The break call is still open in the IDE at this point. The list is checked right after the
    // return, without waiting, so StopAll itself has to have ended the session.
    Core.StopAll(true);
    EXPECT_TRUE(Core.Sessions().empty());
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
    // The IDE still hangs in its break. Killing it also makes TearDown skip its calls to the
    // control object.
    Fake->Kill();
}

TEST_F(IdeSiteTest, AnExtensionDyingMidPacketEndsTheIdeSessionAndLeavesNothingBehind)
{
    // The shutdown delay runs on a clock the test moves, from before the first lock.
    platform::TTestClock clock(1000);
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    platform::TClockGuard guard(clock);
    Module.SetComActivated(true);
    bool quit = false;
    QObject::connect(&Module, &ServerModule::ShutdownWanted, [&] { quit = true; });
    Fake->Configure(QStringLiteral("break keep\nforget 1"));
    {
        ExtensionClient client = Connect(kBreakOnLoad);
        StartUp(client);
        ExpectCommand(client, kCmdContinue, 1);
        // The first 10 bytes of an encoded break packet. The block's end then drops the client, so
        // the rest of the packet does not come.
        const std::vector<std::uint8_t> half = [] {
            std::vector<std::uint8_t> bytes = ExtensionPacket(kCmdBreak, kWaits).Encode();
            bytes.resize(10);
            return bytes;
        }();
        ASSERT_TRUE(client.SendBytes(half));
    }
    // The extension sent no script end, yet the IDE is still told that the session is over.
    ASSERT_TRUE(Fake->Saw(QStringLiteral("end")));
    ASSERT_TRUE(ListEmpties());
    // The session's thread has ended: what the IDE still holds is cut off and holds nothing.
    LONG alive = 0, next = 0;
    // The call itself succeeds; the two out values carry the results of using the kept objects.
    ASSERT_EQ((*Fake)->UseKept(&alive, &next), S_OK);
    // The connection was the session thread's own, so it ended with the apartment: the IDE reads
    // that as a server gone (1722); an object cut from a connection that lives on reads as
    // disconnected. Both mean the same to an IDE.
    const auto gone = [](LONG result) { return result == RPC_E_DISCONNECTED || result == RPC_E_SERVER_UNAVAILABLE; };
    EXPECT_TRUE(gone(alive)) << std::hex << alive;
    EXPECT_TRUE(gone(next)) << std::hex << next;
    // Zero while the IDE still has its references: the holds went with the session, not with the
    // IDE's releases. The count is checked again after those releases, which must not unlock a
    // second time.
    EXPECT_EQ(Module.LockCount(), 0);
    EXPECT_EQ((*Fake)->ReleaseHeld(), S_OK);
    EXPECT_EQ(Module.LockCount(), 0);
    // The last unlock happened on the session thread; the shutdown timer still runs here, and
    // ends the process once the delay has passed on the clock.
    ASSERT_TRUE(WaitUntil([&] { return Module.ShutdownTimerActive(); }));
    clock.Advance(ServerModule::kShutdownDelayMs - 1);
    // The clock counts its reads. Waiting for two more lets the moved time be looked at, so an
    // unset `quit` does not just mean that the timer has not run yet.
    const unsigned reads = clock.Reads();
    ASSERT_TRUE(WaitUntil([&] { return clock.Reads() >= reads + 2; }));
    EXPECT_FALSE(quit) << "ended before the delay";
    // Brings the time to exactly the delay, (delay - 1) + 1, which has to be enough to end the
    // process.
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return quit; }));
}

TEST_F(IdeSiteTest, TheListenerProgramHandsItsSessionsToTheIde)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    // Set before the program is started, because a new process takes over the environment as it is
    // at that moment. The log is then looked for in this folder.
    qputenv("HARWICK_PROFILE", profile.path().toLocal8Bit());
    com::TClassRegistration harwick;
    harwick.Clsid = CLSID_CoHarwick;
    harwick.Description = QStringLiteral("Harwick");
    harwick.LocalServer = Dir("Harwick");
    com::RegisterComClass(harwick);

    ComPtr<IHarwick> listener;
    // Starts the program through the registration just made. The sessions below run in that
    // process, not in the fixture's `Core`.
    ASSERT_EQ(CoCreateInstance(CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid, listener.OutVoid()), S_OK);
    const std::uint16_t port = testsupport::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const TBstr address(QStringLiteral("127.0.0.1"));
    // Names the same IDE class that the fixture's control object belongs to, so the program's
    // session shows up in the journal of `Fake`.
    ASSERT_EQ(listener->Start(port, address.Get(), fakeide::CLSID_FakeIde, 0), S_OK);

    {
        ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", port);
        ASSERT_TRUE(client.IsConnected());
        StartUp(client);
        ExpectCommand(client, kCmdContinue, 1);
        ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
        ExpectCommand(client, kCmdContinue, 1);
        EXPECT_TRUE(client.WaitForClose(kPatientMs));
    }
    EXPECT_TRUE(Fake->Saw(QStringLiteral("end")));
    EXPECT_EQ(Fake->Journal(), (QStringList{QStringLiteral("start2 215 extension 2.15"), QStringLiteral("end")}));
    // Opens the file anew at each try, because another process is writing it. A file that does not
    // exist yet counts as "not logged", and the wait goes on.
    const auto logged = [&](const char *what) {
        QFile log(profile.filePath(QStringLiteral("Harwick.log")));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(what);
    };
    EXPECT_TRUE(WaitUntil([&] { return logged(" client connected") && logged(" client disconnected"); }));
    EXPECT_EQ(listener->Stop(1), S_OK);
    // The proxy is released while its server still runs. The processes are then ended before the
    // temporary folder goes at the end of the test.
    listener = nullptr;
    // Released, it would linger for its shutdown delay (that delay: HarwickServer_test).
    EXPECT_TRUE(testsupport::EndHarwickProcessesOf(profile.path(), 60000));
}
