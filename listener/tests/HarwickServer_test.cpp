// The listener's COM side inside one process: BSTR conversions, the server module's shutdown
// timer, and CoHarwick called through the real channel from a thread of another apartment (the
// interfaces travel through the proxies and stubs of libTessivo.so), with test sessions.

#include "BstrText.h"
#include "ClockTimer.h"
#include "CoHarwick.h"
#include "Com.h"
#include "ConversionCodePage.h"
#include "CoreTestSupport.h"
#include "HarwickIdentity.h"
#include "LoopbackPorts.h"
#include "ServerModule.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <future>
#include <map>

namespace listener {
namespace {

using coretest::Application;
using coretest::kPatientMs;
using coretest::Message;
using coretest::TestLog;
using coretest::TestSession;
using coretest::WaitUntil;

// ---------------------------------------------------------------- conversions

class CodePageScope {
public:
    // FPrevious is read in the initialiser list, before the body sets the new page. The destructor
    // can therefore put the old page back on every way out of a scope, including the early return
    // of a failed ASSERT.
    explicit CodePageScope(int page) : FPrevious(ConversionCodePage()) { SetConversionCodePage(page); }
    ~CodePageScope() { SetConversionCodePage(FPrevious); }

private:
    int FPrevious;
};

// The size is passed along with the pointer, so bytes after an embedded NUL take part too.
// FromBstr returns a std::string of its own, which is why the BSTR can be freed before the result
// is returned.
std::string RoundTripBytes(const std::string &bytes)
{
    BSTR wide = nullptr;
    EXPECT_TRUE(ToBstrN(bytes.data(), bytes.size(), &wide));
    const std::string back = FromBstr(wide);
    SysFreeString(wide);
    return back;
}

// Goes from UTF-16 to 8-bit text in the current code page and back, so only characters which that
// page can express survive. The second BSTR is handed to a TBstr by Attach, hence no SysFreeString
// here.
QString RoundTripText(const QString &text)
{
    TBstr wide(text);
    BSTR again = nullptr;
    EXPECT_TRUE(ToBstr(FromBstr(wide.Get()), &again));
    return TBstr::Attach(again).ToQString();
}

TEST(HarwickConversions, EightBitTextComesBackAsTheSameBytes)
{
    // Cases with unusual bytes state their length. For "nul\0inside" it is 3 + 1 + 6 = 10; built
    // from the bare literal, the string would end at the NUL and test only "nul".
    const std::string cases[] = {
        "plain ascii",
        std::string("caf\xE9", 4),                 // 1252 e-acute; not valid UTF-8
        std::string("caf\xC3\xA9", 5),             // UTF-8 e-acute
        std::string("\x81\x8D\x8F\x90\x9D", 5),    // undefined in 1252
        std::string("a\xFF\xFE\xC0\x80z", 6),      // never valid in UTF-8
        std::string("\xE6\x97\xA5\xE6\x9C\xAC", 6), // UTF-8 CJK
        std::string("nul\0inside", 10),
        std::string(),
    };
    for (int page : {1252, 65001}) {
        // Made anew for each page, so the previous setting is back before the next page is set.
        CodePageScope scope(page);
        for (const std::string &bytes : cases)
            EXPECT_EQ(RoundTripBytes(bytes), bytes) << "page " << page << " bytes " << bytes;
    }
}

TEST(HarwickConversions, TextComesBackUnchanged)
{
    const QString cafe = QStringLiteral("caf\u00E9");
    // Tried only under 65001 below, because code page 1252 has no such characters and could not
    // bring them back.
    const QString japanese = QStringLiteral("\u65E5\u672C\u8A9E");
    {
        CodePageScope scope(1252);
        EXPECT_EQ(RoundTripText(cafe), cafe);
    }
    CodePageScope scope(65001);
    EXPECT_EQ(RoundTripText(cafe), cafe);
    // Three bytes per character: a result sized by UTF-16 units would lose them.
    EXPECT_EQ(RoundTripText(japanese), japanese);
    // A round trip alone could hide two errors that cancel out, so the bytes themselves are
    // checked: 3 UTF-16 units become 9 bytes of UTF-8.
    EXPECT_EQ(FromBstr(TBstr(japanese).Get()), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
}

TEST(HarwickConversions, NullBstrIsEmptyAndBufferTruncates)
{
    CodePageScope scope(65001);
    EXPECT_EQ(FromBstr(nullptr), "");
    // Starts non-empty, so the check below shows that a null BSTR clears the target instead of
    // leaving it alone.
    std::string out = "old";
    FromBstr(nullptr, out);
    EXPECT_EQ(out, "");

    const TBstr text(QStringLiteral("abc\u00E9")); // 5 bytes in UTF-8
    struct Case {
        std::size_t Size;
        std::string Expected; // buffer contents up to Size; '#' = untouched
        std::size_t Written;
    };
    // The count returned leaves out the NUL: size 6 holds 5 bytes of text and the terminator, yet
    // reports 5. Size 4 cuts the two-byte e-acute in half and keeps its first byte, so truncation
    // goes by bytes and not by characters.
    const Case cases[] = {
        {1, "a", 1},
        {4, "abc\xC3", 4},
        {5, "abc\xC3\xA9", 5},          // text fills it: no room for the NUL
        {6, std::string("abc\xC3\xA9\0", 6), 5},
        {8, std::string("abc\xC3\xA9\0##", 8), 5},
    };
    for (const Case &c : cases) {
        // One byte longer than the largest Size, 8, so that buffer[c.Size] is a valid guard byte
        // in every case.
        char buffer[9];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(FromBstrToBuffer(buffer, c.Size, text.Get()), c.Written) << c.Size;
        EXPECT_EQ(std::string(buffer, c.Size), c.Expected) << c.Size;
        EXPECT_EQ(buffer[c.Size], '#') << "wrote past the buffer of " << c.Size;
    }
    // A null BSTR still terminates the buffer: nothing counts as written, but the first '#' must
    // have become a NUL.
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(FromBstrToBuffer(buffer, 4, nullptr), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

// ---------------------------------------------------------------- server module

TEST(HarwickServerModule, LastUnlockArmsTheTimerOnlyWhenComStarted)
{
    Application();
    // Without SetComActivated, a lock count falling back to zero must not arm the timer.
    ServerModule byHand;
    byHand.Lock();
    byHand.Unlock();
    EXPECT_FALSE(byHand.ShutdownTimerActive());

    ServerModule started;
    started.SetComActivated(true);
    // Two locks show that the count matters and not the call: the first Unlock goes from 2 to 1
    // and arms nothing, the second reaches 0 and arms the timer.
    started.Lock();
    started.Lock();
    started.Unlock();
    EXPECT_FALSE(started.ShutdownTimerActive());
    started.Unlock();
    EXPECT_TRUE(started.ShutdownTimerActive());
    started.Lock(); // a new client before the timer fires keeps the process
    EXPECT_FALSE(started.ShutdownTimerActive());
    EXPECT_TRUE(started.WasActive());
}

// The shutdown delay runs on the installed clock: the test steps through it.
TEST(HarwickServerModule, AnUnusedProcessEndsOnceTheDelayHasPassedWithNoClient)
{
    Application();
    // 0xFFFFE000 lies 8192 counts before 2^32, so a timer that compared absolute counts instead of
    // the elapsed difference would go wrong here.
    platform::TTestClock clock(0xFFFFE000u); // the count wraps during the delay
    // Declared before the module, so the module is destroyed while the test clock is still
    // installed.
    platform::TClockGuard guard(clock);
    ServerModule module;
    module.SetComActivated(true);
    int wanted = 0;
    QObject::connect(&module, &ServerModule::ShutdownWanted, [&] { ++wanted; });
    // Whatever the timer does at the clock's present count, it has done once it read the clock
    // twice more.
    const auto letItLook = [&] {
        // The ASSERT leaves only this lambda, not the test: after a timeout the caller carries on
        // with its next check.
        const unsigned reads = clock.Reads();
        ASSERT_TRUE(WaitUntil([&] { return clock.Reads() >= reads + 2; }));
    };

    module.Lock();
    module.Unlock();
    clock.Advance(ServerModule::kShutdownDelayMs - 1);
    letItLook();
    EXPECT_EQ(wanted, 0) << "ended before the delay";
    // A client coming in the last moment keeps the process however long it stays.
    module.Lock();
    EXPECT_FALSE(module.ShutdownTimerActive());
    clock.Advance(10 * ServerModule::kShutdownDelayMs);
    // Here success means running into the timeout. The wait is in real time and spans four of the
    // timer's looks, while the test clock already stands ten delays further on.
    EXPECT_FALSE(WaitUntil([&] { return wanted > 0; }, 4 * platform::TClockTimer::kLookEveryMs));
    // Its leaving starts the delay afresh.
    module.Unlock();
    // One count short again, measured from the second Unlock. Had the time before the client came
    // been kept, the signal would come here already.
    clock.Advance(ServerModule::kShutdownDelayMs - 1);
    letItLook();
    EXPECT_EQ(wanted, 0);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return wanted > 0; }));
    // The signal is expected exactly once for one expired delay.
    EXPECT_EQ(wanted, 1);

    // Beside another instance the delay is short.
    wanted = 0;
    // Set while no client holds a lock; the Lock and Unlock after it start a new delay, which must
    // now be the short one.
    module.SetAnotherInstance(true);
    module.Lock();
    module.Unlock();
    clock.Advance(ServerModule::kShutdownDelayBesideOtherMs - 1);
    letItLook();
    EXPECT_EQ(wanted, 0);
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return wanted > 0; }));
}

TEST(HarwickServerModule, UnlockOnAWorkerThreadArmsTheTimerOnTheGuiThread)
{
    Application();
    ServerModule module;
    module.SetComActivated(true);
    module.SetAnotherInstance(true); // 100 ms
    QThread *firedOn = nullptr;
    // The direct connection runs the lambda on whichever thread emits the signal, so
    // currentThread() tells where that was. With the default connection type, an emission from a
    // worker would be queued to the module's own thread and the check below would pass regardless.
    QObject::connect(&module, &ServerModule::ShutdownWanted, &module, [&] { firedOn = QThread::currentThread(); },
                     Qt::DirectConnection);
    module.Lock();
    // Joined at once, so Unlock has returned before the count is read.
    std::thread([&] { module.Unlock(); }).join();
    EXPECT_EQ(module.LockCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return firedOn != nullptr; }));
    EXPECT_EQ(firedOn, QCoreApplication::instance()->thread());

    // A lock taken on a worker before the timer fires keeps the process.
    firedOn = nullptr;
    module.Lock();
    std::thread([&] { module.Unlock(); }).join();
    // Each join fixes the order: the count has gone 1, 0, 1 before the wait begins. The 400 ms
    // wait is four times the 100 ms delay, so a timer left armed would show itself.
    std::thread([&] { module.Lock(); }).join();
    EXPECT_FALSE(WaitUntil([&] { return firedOn != nullptr; }, 400));
    // Balances the lock taken on the worker thread.
    module.Unlock();
}

// ---------------------------------------------------------------- CoHarwick

// Reads the [init] section of the settings file.
std::map<QString, QString> IniValues(const QString &fileName)
{
    // A file that cannot be opened gives an empty map. Callers look keys up with [], which yields
    // an empty string for a missing one, so the comparison fails with a readable message.
    std::map<QString, QString> values;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    bool inInit = false;
    // Trimming also removes a carriage return at the end of a line. Only the first '=' separates,
    // so "a=b=c" gives key "a" and value "b=c"; keys are lower-cased, and a repeated key keeps its
    // last value.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Every section header decides anew: "[Init]" switches collecting on, and any other header
        // switches it off again.
        if (line.startsWith(QLatin1Char('[')))
            inInit = line.compare(QLatin1String("[init]"), Qt::CaseInsensitive) == 0;
        else if (inInit && line.contains(QLatin1Char('=')))
            values[line.section(QLatin1Char('='), 0, 0).trimmed().toLower()] = line.section(QLatin1Char('='), 1).trimmed();
    }
    return values;
}

// Has the peer closed the connection (within `timeoutMs`)?
bool ClosedByPeer(int fd, int timeoutMs)
{
    // A closed connection counts as readable, so poll wakes for it as it does for data; recv then
    // tells them apart. It returns 0 for an orderly close, -1 for a reset and 1 for data, which
    // gives false and consumes that byte. A timeout gives false too.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Its text form is expected again in the settings file, braces and upper case included.
constexpr GUID kSiteClass = MakeGuid("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");

// The listener object lives in the apartment of the test's main thread. Tests reach it directly
// through Object(), or through a proxy on another thread by way of AsClient.
class HarwickObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application(); // before the apartment, so the GUI thread's apartment runs on the event loop
        ASSERT_EQ(CoInitialize(), S_OK);
        ASSERT_EQ(RegisterServerLibrary(QStringLiteral(HARWICK_BINARY_DIR "/libTessivo.so")), S_OK);
        // A local copy, so that the lambda captures the shared pointer by value and the journal
        // lives as long as anything that may still create sessions.
        auto journal = Journal;
        *Factory.Out() = new CoHarwickFactory(Module, [journal] { return new TestSession(journal, false); },
                                              Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini")));
        // Storing through Out() counts no reference. This AddRef supplies the one that TearDown
        // gives back by setting Factory to null.
        Factory->AddRef();
    }
    void TearDown() override
    {
        // Shutdown needs the factory alive, so the reference is dropped only afterwards, and COM
        // is left last, when no interface is held here any more.
        Factory->Shutdown();
        Factory = nullptr;
        CoUninitialize();
    }

    CoHarwick &Object() { return Factory->Object(); }

    // Runs `body` on a thread of its own apartment with a proxy of the listener object, serving
    // this thread's apartment meanwhile.
    template <class Body>
    void AsClient(Body body)
    {
        // An interface pointer may not simply be handed to another apartment. It is marshalled
        // into the stream on the owner's thread; the client's CoGetInterfaceAndReleaseStream
        // unpacks it and releases the stream, so nothing frees it here.
        IMarshalStream *stream = nullptr;
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IHarwick2::Iid, Object().Identity(), &stream), S_OK);
        std::atomic<bool> done{false};
        std::thread client([&] {
            CoInitialize();
            {
                // The inner block releases the proxy before CoUninitialize ends the apartment it
                // belongs to.
                ComPtr<IHarwick2> listener;
                EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IHarwick2::Iid, listener.OutVoid()), S_OK);
                if (listener) {
                    // A proxy, not the object itself: the call really crosses the channel.
                    EXPECT_NE(static_cast<void *>(listener.Get()), static_cast<void *>(Object().Identity()));
                    body(listener.Get());
                }
            }
            CoUninitialize();
            // Set last, and also when unmarshalling failed, so the owner's thread keeps serving
            // until the proxy has been released as well.
            done = true;
        });
        // Joining straight away would deadlock: the client's calls run on this thread, which would
        // be blocked in join. So it serves them until the flag is set and joins only then.
        EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 20000));
        client.join();
    }

    std::shared_ptr<coretest::SessionJournal> Journal = std::make_shared<coretest::SessionJournal>();
    TestLog Log;
    ServerModule Module;
    // Declared last because the factory is built on Module, the log sink and the journal, which
    // must outlive it.
    ComPtr<CoHarwickFactory> Factory;
};

TEST_F(HarwickObjectTest, ClassObjectGivesEveryClientTheOneObject)
{
    ComPtr<IHarwick> first, second;
    ASSERT_EQ(Factory->CreateInstance(nullptr, IHarwick::Iid, first.OutVoid()), S_OK);
    ASSERT_EQ(Factory->CreateInstance(nullptr, IHarwick2::Iid, second.OutVoid()), S_OK);
    EXPECT_EQ(static_cast<IUnknown *>(first.Get()), Object().Identity());
    EXPECT_EQ(static_cast<IUnknown *>(second.Get()), Object().Identity());
    // A deliberately non-null marker, never dereferenced: it shows that a refused aggregation
    // clears the out pointer.
    IUnknown *aggregated = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(Factory->CreateInstance(Object().Identity(), IHarwick::Iid, reinterpret_cast<void **>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    void *none = nullptr;
    EXPECT_EQ(Factory->CreateInstance(nullptr, IClassFactory::Iid, &none), E_NOINTERFACE);

    // References lock the module, LockServer too.
    const long before = Module.LockCount();
    // Each client reference weighs one lock: dropping it gives before - 1, LockServer(1) brings
    // the count back to before, and LockServer(0) takes it down again. The second pointer still
    // holds its own lock throughout.
    first = nullptr;
    EXPECT_EQ(Module.LockCount(), before - 1);
    Factory->LockServer(1);
    EXPECT_EQ(Module.LockCount(), before);
    Factory->LockServer(0);
    EXPECT_EQ(Module.LockCount(), before - 1);
}

TEST_F(HarwickObjectTest, NullOutArgumentsAreRefused)
{
    LONG version = 0;
    TBstr text;
    EXPECT_EQ(Object().GetVersion(nullptr, text.Out()), E_POINTER);
    EXPECT_EQ(Object().GetVersion(&version, nullptr), E_POINTER);
    EXPECT_EQ(Object().GetStatus(nullptr), E_POINTER);
    EXPECT_EQ(Object().DebugUrl(::DebugRequest{}, nullptr, nullptr), E_POINTER);
    WqdDebugStatus status{};
    ::DebugRequest outOfRange{};
    // Beyond the 16-bit range of ports. Cut down to 16 bits it would be 70000 - 65536 = 4464, a
    // usable but wrong port.
    outOfRange.Port = 70000;
    EXPECT_EQ(Object().DebugUrl(outOfRange, nullptr, &status), E_INVALIDARG);
    // The status starts as zero, so this value comes from the call: the out argument is filled
    // although the result is E_INVALIDARG.
    EXPECT_EQ(status, 4097);
}

TEST_F(HarwickObjectTest, VersionStatusAndStartThroughTheChannel)
{
    const std::uint16_t port = testsupport::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    // Keeps a port occupied for the whole test, so that the first Start below fails when binding.
    testsupport::BusyPort busy;
    ASSERT_TRUE(busy.IsOpen());
    AsClient([&](IHarwick2 *listener) {
        LONG version = 0;
        TBstr text;
        EXPECT_EQ(listener->GetVersion(&version, text.Out()), S_OK);
        EXPECT_EQ(version, 0x215);
        EXPECT_EQ(text.ToQString(), QStringLiteral("2.15.5"));

        HarwickStatus status{};
        EXPECT_EQ(listener->GetStatus(&status), S_OK);
        EXPECT_EQ(status, HarwickNotInitialised);

        const TBstr loopback(QStringLiteral("127.0.0.1"));
        EXPECT_EQ(listener->Start(busy.Port(), loopback.Get(), kSiteClass, 1), E_FAIL);
        EXPECT_EQ(listener->GetStatus(&status), S_OK);
        EXPECT_EQ(status, HarwickFailed);

        // Ports a listener cannot honour change nothing.
        for (LONG bad : {70000, 0, -1, 65536})
            EXPECT_EQ(listener->Start(bad, loopback.Get(), kSiteClass, 3), E_INVALIDARG) << bad;
        // Still the result of the start on the busy port: an argument refused up front neither
        // clears nor replaces the earlier status.
        EXPECT_EQ(listener->GetStatus(&status), S_OK);
        EXPECT_EQ(status, HarwickFailed);

        EXPECT_EQ(listener->Start(port, loopback.Get(), kSiteClass, 1), S_OK);
        EXPECT_EQ(listener->GetStatus(&status), S_OK);
        EXPECT_EQ(status, HarwickRunning);
        EXPECT_EQ(listener->Reconfigure(70000, loopback.Get(), kSiteClass, 1), E_INVALIDARG);
    });
    // Also shows that the refused Reconfigure left the running listener's port alone.
    EXPECT_EQ(Object().Settings().Port, port);
    auto ini = IniValues(Object().SettingsFile());
    EXPECT_EQ(ini[QStringLiteral("port")], QString::number(port));
    EXPECT_EQ(ini[QStringLiteral("address")], QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini[QStringLiteral("siteclass")], QStringLiteral("{12345678-9ABC-DEF0-1234-56789ABCDEF0}"));
    // The last argument of Start was 1, which sets the load flag and leaves the finish flag at 0.
    EXPECT_EQ(ini[QStringLiteral("breakonload")], QStringLiteral("1"));
    EXPECT_EQ(ini[QStringLiteral("breakonfinish")], QStringLiteral("0"));
    const int client = testsupport::ConnectTo(port);
    EXPECT_GE(client, 0);
    if (client >= 0)
        ::close(client);
}

TEST_F(HarwickObjectTest, StopLeavesOrEndsSessions)
{
    const std::uint16_t port = testsupport::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const TBstr loopback(QStringLiteral("127.0.0.1"));
    ASSERT_EQ(Object().Start(port, loopback.Get(), kSiteClass, 0), S_OK);
    const int extension = testsupport::ConnectTo(port);
    ASSERT_GE(extension, 0);
    // Each round calls RegularAccept itself, since a successful connect only means that the system
    // has queued the connection; the session exists once the listener has accepted it.
    ASSERT_TRUE(WaitUntil([&] {
        Object().RegularAccept();
        return Object().Sessions().size() == 1;
    }));

    // Stop(0) closes the listening port only: new connections fail, while the session and its
    // socket stay open.
    AsClient([&](IHarwick2 *listener) { EXPECT_EQ(listener->Stop(0), S_OK); });
    EXPECT_EQ(Object().Status(), ListenerStatus::Stopped);
    EXPECT_EQ(testsupport::ConnectTo(port), -1);
    EXPECT_EQ(Object().Sessions().size(), 1u);
    EXPECT_FALSE(ClosedByPeer(extension, 200));

    // The listener is already stopped by now, yet Stop(1) must still end the session that was left
    // over.
    AsClient([&](IHarwick2 *listener) { EXPECT_EQ(listener->Stop(1), S_OK); });
    EXPECT_TRUE(Object().Sessions().empty());
    EXPECT_TRUE(ClosedByPeer(extension, kPatientMs));
    ::close(extension);
}

TEST_F(HarwickObjectTest, ReconfigureRebindsToTheNewPort)
{
    const std::uint16_t first = testsupport::FreeLoopbackPort();
    ASSERT_NE(first, 0);
    const TBstr loopback(QStringLiteral("127.0.0.1"));
    ASSERT_EQ(Object().Start(first, loopback.Get(), kSiteClass, 0), S_OK);
    // Asked for only after Start has bound the first port, so the two should differ; the assertion
    // below makes sure, as equal ports would prove no rebinding.
    std::uint16_t second = testsupport::FreeLoopbackPort();
    ASSERT_NE(second, 0);
    ASSERT_NE(second, first);
    AsClient([&](IHarwick2 *listener) {
        EXPECT_EQ(listener->Reconfigure(second, loopback.Get(), kSiteClass, 2), S_OK);
    });
    EXPECT_EQ(testsupport::ConnectTo(first), -1);
    const int client = testsupport::ConnectTo(second);
    EXPECT_GE(client, 0);
    if (client >= 0)
        ::close(client);
    EXPECT_EQ(IniValues(Object().SettingsFile())[QStringLiteral("port")], QString::number(second));
    // The flags went from 0 to 2, which sets the finish flag without the load flag, the reverse of
    // the value 1.
    EXPECT_FALSE(Object().Settings().BreakOnLoad);
    EXPECT_TRUE(Object().Settings().BreakOnFinish);
}

TEST_F(HarwickObjectTest, LogWritesTheTextAsItIs)
{
    // The percent sequences would be changed, or read arguments that do not exist, if the text
    // were ever used as a format string.
    const QString text = QStringLiteral("100% %s %n");
    AsClient([&](IHarwick2 *listener) {
        const TBstr message(text);
        EXPECT_EQ(listener->Log(WqdLogError, message.Get()), S_OK);
        EXPECT_EQ(listener->Log(WqdLogInfo, nullptr), S_OK);
    });
    // The error level arrives as 2 and the info level as 0; the null BSTR is logged as an empty
    // message and not dropped.
    EXPECT_TRUE(Log.Contains(Message{2, text}));
    EXPECT_TRUE(Log.Contains(Message{0, QString()}));
    // The same text must reach the system log and the log file unaltered too, in the file as
    // UTF-8.
    const auto system = Log.SystemTexts();
    EXPECT_NE(std::find(system.begin(), system.end(), text), system.end());
    QFile file(Log.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(text.toUtf8()));
}

} // namespace
} // namespace listener
