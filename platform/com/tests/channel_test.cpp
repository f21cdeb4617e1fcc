// Calls across processes and threads through generated proxies and stubs, against the peer
// program of the tests: values, activation, re-entrancy, faults and reference counts.

#include "ChannelFixture.h"
#include "Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include "Clock.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

TEST_F(ChannelTest, EveryTypeRoundTripsExactly)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);

    struct TNumbers {
        LONG A;
        ULONG B;
        hyper C;
        TestMode Mode;
    };
    const TNumbers numbers[] = {
        {0, 0, 0, TestModeLow},
        {-1, 0xFFFFFFFFu, hyper(0x00000001'80000000), TestModeHigh}, // low word's top bit set
        {INT32_MIN, 0x80000000u, INT64_MIN, TestMode(40000)},
        {INT32_MAX, 1, INT64_MAX, TestMode(-5)},
    };
    for (const TNumbers &n : numbers) {
        LONG a = 7;
        ULONG b = 7;
        hyper c = 7;
        TestMode mode = TestModeLow;
        ASSERT_EQ(peer->Numbers(n.A, n.B, n.C, n.Mode, &a, &b, &c, &mode), S_OK);
        EXPECT_EQ(a, n.A);
        EXPECT_EQ(b, n.B);
        EXPECT_EQ(c, n.C);
        EXPECT_EQ(mode, n.Mode);
    }

    // Strings: null, empty, a lone surrogate with an embedded zero, 1 MB.
    QString big(512 * 1024, QChar(u'x'));
    for (qsizetype i = 0; i < big.size(); i += 97)
        big[i] = QChar(char16_t(0x4E00 + i % 500));
    const QString lone = QString(QChar(0xDC00)) + QChar(0) + QStringLiteral("tail") + QChar(0xD83D);
    struct TText {
        const char *What;
        QString Text;
    };
    const TText texts[] = {{"null", QString()}, {"empty", QStringLiteral("")}, {"surrogate", lone}, {"1 MB", big}};
    for (const TText &t : texts) {
        TBstr in(t.Text);
        TBstr echo;
        ULONG length = 99;
        LONG isNull = 99;
        ASSERT_EQ(peer->Strings(in.Get(), echo.Out(), &length, &isNull), S_OK) << t.What;
        EXPECT_EQ(isNull, t.Text.isNull() ? 1 : 0) << t.What;
        EXPECT_EQ(length, ULONG(t.Text.size())) << t.What;
        EXPECT_EQ(echo.IsNull(), t.Text.isNull()) << t.What;
        EXPECT_TRUE(echo.ToQString() == t.Text) << t.What;
    }

    const GUID guid = MakeGuid("{01234567-89AB-CDEF-FEDC-BA9876543210}");
    GUID back;
    ASSERT_EQ(peer->Guids(guid, &back), S_OK);
    EXPECT_EQ(back, guid);

    // A structure with a string and an interface member, both ways; the callback in it is called
    // during the call.
    ComPtr<TTestCallback> mine(new TTestCallback);
    TestRecord record;
    record.Number = 41;
    record.Text = BstrFromQString(QStringLiteral("ab"));
    record.Callback = mine.Get();
    TestRecord answer;
    ASSERT_EQ(peer->Records(record, &answer), S_OK);
    SysFreeString(record.Text);
    EXPECT_EQ(answer.Number, 42);
    EXPECT_EQ(BstrToQString(answer.Text), QStringLiteral("abab"));
    EXPECT_EQ(mine->Pings.load(), 1);
    ASSERT_NE(answer.Callback, nullptr);
    TBstr echoed;
    ASSERT_EQ(answer.Callback->Echo(TBstr(QStringLiteral("over")).Get(), echoed.Out()), S_OK);
    EXPECT_EQ(echoed.ToQString(), QStringLiteral("over"));
    ClearTestRecord(answer);

    // An interface [in] and back [out]: our own object comes back as itself, not as a proxy.
    ASSERT_EQ(peer->Keep(mine.Get()), S_OK);
    ComPtr<ITestCallback> returned;
    ASSERT_EQ(peer->GiveBack(returned.Out()), S_OK);
    EXPECT_EQ(returned.Get(), static_cast<ITestCallback *>(mine.Get()));
    ASSERT_EQ(peer->Keep(nullptr), S_OK);
    ASSERT_EQ(peer->GiveBack(returned.Out()), S_OK);
    EXPECT_FALSE(returned);

    // An [out] interface of the server, and a proxy's answers.
    ComPtr<ITestAll> second;
    ASSERT_EQ(peer->MakeObject(second.Out()), S_OK);
    ASSERT_TRUE(second);
    LONG live = 0;
    ASSERT_EQ(second->LiveObjects(&live), S_OK);
    EXPECT_EQ(live, 2);
    EXPECT_EQ(second->Explode(), E_FAIL) << "an exception in the server arrives as E_FAIL";
    EXPECT_EQ(peer->Numbers(1, 2, 3, TestModeLow, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    ComPtr<IUnknown> a = peer.As<IUnknown>();
    ComPtr<IUnknown> b = peer.As<ITestAll>().As<IUnknown>();
    EXPECT_EQ(a.Get(), b.Get()) << "one identity for a proxy";
    HRESULT hr = S_OK;
    EXPECT_FALSE(peer.As<ITestCallback>(&hr));
    EXPECT_EQ(hr, E_NOINTERFACE);
    second = nullptr;
    ASSERT_EQ(peer->LiveObjects(&live), S_OK);
    EXPECT_EQ(live, 1) << "the last release reached the server";
}

TEST_F(ChannelTest, LocalServerIsStartedOnceAndAgainAfterItDied)
{
    HRESULT hr = E_FAIL;
    ComPtr<ITestAll> first = CreatePeer(&hr);
    ASSERT_EQ(hr, S_OK);
    LONG pid = 0;
    ASSERT_EQ(first->ProcessId(&pid), S_OK);
    EXPECT_NE(pid_t(pid), ::getpid()) << "started as a program of its own";

    ComPtr<ITestAll> second = CreatePeer(&hr);
    ASSERT_EQ(hr, S_OK);
    LONG pid2 = 0;
    ASSERT_EQ(second->ProcessId(&pid2), S_OK);
    EXPECT_EQ(pid2, pid) << "a running server serves the second activation";

    // Killed, it leaves its socket behind: the next activation starts a new server.
    first = nullptr;
    second = nullptr;
    ::kill(pid_t(pid), SIGKILL);
    QElapsedTimer gone;
    gone.start();
    while (::kill(pid_t(pid), 0) == 0 && gone.elapsed() < 5000)
        QThread::msleep(5);
    ComPtr<ITestAll> third = CreatePeer(&hr);
    ASSERT_EQ(hr, S_OK);
    LONG pid3 = 0;
    ASSERT_EQ(third->ProcessId(&pid3), S_OK);
    EXPECT_NE(pid3, pid);
}

// A server that quits the moment none of its objects lives still serves the activation that
// reached it: the instance is made before the server answers.
TEST_F(ChannelTest, AServerQuittingWhenUnusedServesTheActivationThatReachedIt)
{
    ::setenv("COM_TEST_PEER_EAGER", "1", 1);
    HRESULT hr = E_FAIL;
    ComPtr<ITestAll> peer = CreatePeer(&hr);
    ::unsetenv("COM_TEST_PEER_EAGER");
    ASSERT_EQ(hr, S_OK);
    LONG pid = 0;
    EXPECT_EQ(peer->ProcessId(&pid), S_OK);
    EXPECT_NE(pid_t(pid), ::getpid());
}

// A new registration of a class takes its name over for new activations; the running server keeps
// its clients. A single-use registration serves one activation from outside.
TEST_F(ChannelTest, NewRegistrationTakesTheNameOverAndSingleUseServesOnce)
{
    ComPtr<ITestAll> first = CreatePeer();
    ASSERT_TRUE(first);
    LONG pid = 0;
    ASSERT_EQ(first->ProcessId(&pid), S_OK);

    ComPtr<IUnknown> factory;
    ASSERT_EQ(CreateComObject<TClassFactory>(IUnknown::Iid, factory.OutVoid(), &CreateTestAll), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestPeer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
    {
        TScriptedClient taken;
        ASSERT_TRUE(taken.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
        EXPECT_TRUE(DispatchUntil([] { return LiveTestObjects() == 1; }, 3000)) << "served by this process";
        LONG again = 0;
        EXPECT_EQ(first->ProcessId(&again), S_OK) << "the earlier server keeps its clients";
        EXPECT_EQ(again, pid);

        // Used once: the next client's activation starts the registered program instead.
        TScriptedClient next;
        ASSERT_TRUE(next.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
        ASSERT_TRUE(next.Run(QStringLiteral("call 0")).startsWith(QLatin1String("ok")));
        EXPECT_EQ(LiveTestObjects(), 1);
        EXPECT_TRUE(taken.Exit());
        EXPECT_TRUE(next.Exit());
    }
    EXPECT_TRUE(DispatchUntil([] { return LiveTestObjects() == 0; }, 3000));
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(ChannelTest, ActivationFailures)
{
    com::UnregisterComClass(CLSID_TestPeer);
    HRESULT hr = S_OK;
    EXPECT_FALSE(CreatePeer(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    RegisterPeer(TestServerDir() + QStringLiteral("/no-such-program"));
    EXPECT_FALSE(CreatePeer(&hr));
    EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE);

    // A program that never registers its class: the wait ends at the bound, on the installed
    // clock, which the test moves while the activation waits on a thread of its own.
    RegisterPeer(PeerProgram());
    ::setenv("COM_TEST_PEER_IDLE", "1", 1);
    SetLocalServerStartTimeout(800);
    platform::TTestClock clock(0xFFFFFE00u); // the count wraps during the wait
    platform::TClockGuard guard(clock);
    std::atomic<bool> ended{false};
    std::atomic<HRESULT> idle{S_OK};
    std::thread activation([&] {
        CoInitialize();
        ComPtr<ITestAll> object;
        idle = CoCreateInstance(CLSID_TestPeer, nullptr, CLSCTX_LOCAL_SERVER, ITestAll::Iid, object.OutVoid());
        object = nullptr;
        CoUninitialize();
        ended = true;
    });
    // Whatever the wait does at the clock's present count, it has done once it read the clock
    // twice more (or ended).
    const auto letItLook = [&] {
        const unsigned reads = clock.Reads();
        return DispatchUntil([&] { return ended.load() || clock.Reads() >= reads + 2; }, 60000);
    };
    EXPECT_TRUE(DispatchUntil([&] { return clock.Reads() > 0; }, 60000)) << "the wait never began";
    clock.Advance(799);
    EXPECT_TRUE(letItLook());
    EXPECT_FALSE(ended.load()) << "gave up before the bound";
    clock.Advance(1);
    EXPECT_TRUE(DispatchUntil([&] { return ended.load(); }, 60000));
    activation.join();
    ::unsetenv("COM_TEST_PEER_IDLE");
    SetLocalServerStartTimeout(30000);
    EXPECT_EQ(idle.load(), CO_E_SERVER_EXEC_FAILURE);
}

// A server between binding its class's socket and listening on it refuses connections for a
// moment: a client refused then leaves the socket alone, or the server would go on listening
// where no client finds it.
TEST_F(ChannelTest, ARefusedClientLeavesTheSocketToItsServer)
{
    RegisterPeer(TestServerDir() + QStringLiteral("/no-such-program"));
    ASSERT_EQ(CoInitializeSecurity(), S_OK);
    const QByteArray path = QFile::encodeName(ComSocketFolder() + QLatin1Char('/') + GuidToString(CLSID_TestPeer));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ::unlink(path.constData());
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    struct stat bound {};
    ASSERT_EQ(::lstat(path.constData(), &bound), 0);

    HRESULT hr = S_OK;
    EXPECT_FALSE(CreatePeer(&hr));
    EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE) << "refused, and the registered program does not exist";
    struct stat after {};
    ASSERT_EQ(::lstat(path.constData(), &after), 0) << "the refused client removed the server's socket";
    EXPECT_EQ(after.st_ino, bound.st_ino);

    // Listening now, the server is found under its name.
    ASSERT_EQ(::listen(server, 4), 0);
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(client);
    ::close(server);
    ::unlink(path.constData());
}

// A calls B, B calls an object of A back during the call, and so on three deep: every callback
// runs on A's waiting thread.
TEST_F(ChannelTest, CallbacksNestOnTheWaitingThread)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    ComPtr<TTestCallback> callback(new TTestCallback);
    callback->Server = peer;
    LONG thread = 0;
    ASSERT_EQ(peer->CallBack(callback.Get(), 3, &thread), S_OK);
    EXPECT_EQ(callback->Pings.load(), 3);
    EXPECT_EQ(DWORD(thread), CoGetCurrentThreadId());
    EXPECT_EQ(DWORD(callback->LastThread.load()), CoGetCurrentThreadId());
    callback->Server = nullptr;
}

// A worker thread's object is called on the worker only, also when the call comes from the main
// thread, and a thread waiting for a reply runs no Qt event.
TEST_F(ChannelTest, WorkerObjectsRunOnTheirThreadAndWaitsRunNoQtEvents)
{
    int argc = 1;
    char name[] = "channel";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::atomic<bool> stop{false};
    std::atomic<DWORD> workerId{0};
    IMarshalStream *stream = nullptr;
    std::atomic<bool> ready{false};
    TTestCallback *object = nullptr;
    std::thread worker([&] {
        CoInitialize();
        workerId = CoGetCurrentThreadId();
        ComPtr<TTestCallback> callback(new TTestCallback);
        object = callback.Get();
        CoMarshalInterThreadInterfaceInStream(ITestCallback::Iid, callback.Get(), &stream);
        ready = true;
        while (!stop) {
            pollfd p{CoApartmentDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 20);
            CoDispatchApartment();
        }
        callback = nullptr;
        CoUninitialize();
    });
    while (!ready)
        QThread::msleep(1);

    ComPtr<ITestCallback> proxy;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, ITestCallback::Iid, proxy.OutVoid()), S_OK);
    EXPECT_NE(static_cast<void *>(proxy.Get()), static_cast<void *>(static_cast<ITestCallback *>(object)));

    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    LONG thread = 0;
    ASSERT_EQ(proxy->Ping(1, &thread), S_OK);
    EXPECT_EQ(DWORD(thread), workerId.load());

    // Through the other process too: the peer calls the worker's object back.
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    ASSERT_EQ(peer->CallBack(proxy.Get(), 1, &thread), S_OK);
    EXPECT_EQ(DWORD(thread), workerId.load());
    EXPECT_FALSE(timerRan) << "no Qt event ran while waiting";
    QCoreApplication::processEvents();
    EXPECT_TRUE(timerRan);

    // The worker leaves its apartment: its object is cut off from this thread.
    stop = true;
    worker.join();
    EXPECT_EQ(proxy->Ping(1, &thread), RPC_E_SERVER_UNAVAILABLE);
}

// The GUI thread's apartment is served by the Qt event loop: a worker's call reaches an object of
// the GUI thread while that thread runs its loop.
TEST_F(ChannelTest, GuiThreadApartmentIsServedByTheEventLoop)
{
    CoUninitialize(); // enter again once the application exists
    int argc = 1;
    char name[] = "gui";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_EQ(CoInitialize(), S_OK);
    ComPtr<TTestCallback> object(new TTestCallback);
    IMarshalStream *stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ITestCallback::Iid, object.Get(), &stream), S_OK);
    std::atomic<LONG> thread{0};
    std::atomic<HRESULT> result{E_FAIL};
    std::thread worker([&] {
        CoInitialize();
        ComPtr<ITestCallback> proxy;
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, ITestCallback::Iid, proxy.OutVoid()))) {
            LONG t = 0;
            result = proxy->Ping(1, &t);
            thread = t;
        }
        proxy = nullptr;
        CoUninitialize();
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::quit(); });
    app.exec();
    worker.join();
    EXPECT_EQ(result.load(), S_OK);
    EXPECT_EQ(DWORD(thread.load()), CoGetCurrentThreadId());
    object = nullptr;
}

// A proxy handed to another thread stays the proxy it was: its calls travel over the connection of
// the thread that made it, which routes the replies (and callbacks) to the calling thread.
TEST_F(ChannelTest, ProxyHandedToAnotherThreadIsUsedThere)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    IMarshalStream *stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ITestAll::Iid, peer.Get(), &stream), S_OK);
    std::atomic<bool> done{false};
    std::atomic<HRESULT> sameProxy{E_FAIL};
    std::atomic<HRESULT> called{E_FAIL};
    std::atomic<LONG> callbackThread{0};
    std::atomic<DWORD> workerId{0};
    ITestAll *original = peer.Get();
    std::thread worker([&] {
        CoInitialize();
        workerId = CoGetCurrentThreadId();
        ComPtr<ITestAll> proxy;
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, ITestAll::Iid, proxy.OutVoid()))) {
            sameProxy = proxy.Get() == original ? S_OK : S_FALSE;
            ComPtr<TTestCallback> callback(new TTestCallback);
            LONG thread = 0;
            called = proxy->CallBack(callback.Get(), 1, &thread);
            callbackThread = thread;
        }
        proxy = nullptr;
        CoUninitialize();
        done = true;
    });
    EXPECT_TRUE(DispatchUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(sameProxy.load(), S_OK);
    EXPECT_EQ(called.load(), S_OK);
    EXPECT_EQ(DWORD(callbackThread.load()), workerId.load()) << "the worker's object ran on the worker";
}

TEST_F(ChannelTest, ServerKilledDuringACallFailsItAndEveryLaterCall)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    ComPtr<ITestAll> other;
    ASSERT_EQ(peer->MakeObject(other.Out()), S_OK);
    const HRESULT hr = peer->Crash();
    EXPECT_EQ(hr, RPC_E_SERVER_UNAVAILABLE);
    EXPECT_EQ(HRESULT_CODE(hr), 1722u);
    LONG pid = 0;
    EXPECT_EQ(peer->ProcessId(&pid), RPC_E_SERVER_UNAVAILABLE);
    EXPECT_EQ(other->ProcessId(&pid), RPC_E_SERVER_UNAVAILABLE);
}

TEST_F(ChannelTest, CancelledCallReturnsAndTheCallerGoesOn)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    const DWORD me = CoGetCurrentThreadId();
    EXPECT_EQ(CoCancelCall(me), E_FAIL) << "no call to cancel";
    // Cancelled as soon as the call waits: it returns cancelled, not at the end of the peer's sleep.
    std::thread canceller([me] {
        while (CoCancelCall(me) != S_OK)
            QThread::msleep(1);
    });
    EXPECT_EQ(peer->Sleep(3000), RPC_E_CALL_CANCELED);
    canceller.join();
    LONG pid = 0;
    EXPECT_EQ(peer->ProcessId(&pid), S_OK) << "the connection stays usable";
}

TEST_F(ChannelTest, BatchedCallsGoOutWithoutWaitingAndArriveInOrder)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    {
        com::TCallBatch batch;
        for (LONG i = 1; i <= 200; ++i)
            ASSERT_EQ(peer->Note(i), S_OK);
        // A refusal is told at the close, not by the call.
        EXPECT_EQ(peer->Note(-1), S_OK);
        // A call with [out] values waits as usual, after everything batched before it.
        LONG count = 0, last = 0;
        ASSERT_EQ(peer->Noted(&count, &last), S_OK);
        EXPECT_EQ(count, 200);
        EXPECT_EQ(last, 200);
        for (LONG i = 201; i <= 300; ++i)
            peer->Note(i);
        {
            com::TCallBatch inner;
            peer->Note(301);
            EXPECT_EQ(inner.Close(), S_OK) << "a batch inside another adds nothing";
        }
        EXPECT_EQ(batch.Close(), E_INVALIDARG);
        EXPECT_EQ(peer->Noted(&count, &last), S_OK);
        EXPECT_EQ(count, 301) << "every batched call was served, each once, in order";
        EXPECT_EQ(batch.Close(), S_OK) << "closed once";
    }
    EXPECT_EQ(peer->Note(-1), E_INVALIDARG) << "outside a batch a call waits for its answer";

    // A peer that serves nothing for now (stopped): batched calls go out all the same, and the
    // caller goes on; the close waits until they were served. (A batch that waited would hang here.)
    LONG server = 0;
    ASSERT_EQ(peer->ProcessId(&server), S_OK);
    {
        com::TCallBatch slow;
        ASSERT_EQ(::kill(pid_t(server), SIGSTOP), 0);
        EXPECT_EQ(peer->Note(302), S_OK);
        EXPECT_EQ(peer->Note(303), S_OK);
        ASSERT_EQ(::kill(pid_t(server), SIGCONT), 0);
        EXPECT_EQ(slow.Close(), S_OK);
    }
    LONG count = 0, last = 0;
    ASSERT_EQ(peer->Noted(&count, &last), S_OK);
    EXPECT_EQ(count, 303) << "served each once, in order";
    EXPECT_EQ(last, 303);
}

TEST_F(ChannelTest, BatchWhosePeerDiesClosesWithTheFailure)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    com::TCallBatch batch;
    EXPECT_EQ(peer->Note(1), S_OK);
    EXPECT_EQ(peer->Crash(), S_OK);
    EXPECT_EQ(peer->Note(2), S_OK);
    EXPECT_EQ(batch.Close(), RPC_E_SERVER_UNAVAILABLE);
    LONG count = 0, last = 0;
    EXPECT_EQ(peer->Noted(&count, &last), RPC_E_SERVER_UNAVAILABLE);
}

// Values a caller puts into its [out] arguments before a call, to see that a failed call empties
// them all.
struct TFilledOuts {
    LONG Number = 99;
    BSTR Text = reinterpret_cast<BSTR>(std::uintptr_t(0x10));
    TestMode Mode = TestModeHigh;
    ITestAll *Object = reinterpret_cast<ITestAll *>(std::uintptr_t(0x20));
    TestRecord Record{5, reinterpret_cast<BSTR>(std::uintptr_t(0x30)), reinterpret_cast<ITestCallback *>(std::uintptr_t(0x40))};

    HRESULT Call(ITestAll *target, HRESULT result)
    {
        return target->Refuse(result, &Number, &Text, &Mode, &Object, &Record);
    }
    bool Empty() const
    {
        return Number == 0 && !Text && Mode == TestMode(0) && !Object && Record.Number == 0 && !Record.Text
            && !Record.Callback;
    }
};

TEST_F(ChannelTest, FailedCallsLeaveEveryOutValueEmpty)
{
    ComPtr<ITestAll> peer = CreatePeer();
    ASSERT_TRUE(peer);
    LONG live = 0;

    // The server filled everything, made an object and answered a failure: the caller gets none
    // of it, and what the server made is freed there.
    for (const HRESULT failure : {E_FAIL, E_ACCESSDENIED, HRESULT(0x80040154)}) {
        TFilledOuts outs;
        EXPECT_EQ(outs.Call(peer.Get(), failure), failure);
        EXPECT_TRUE(outs.Empty()) << std::hex << failure;
    }
    ASSERT_EQ(peer->LiveObjects(&live), S_OK);
    EXPECT_EQ(live, 1) << "the objects made for the failed calls were released in the server";

    // A success (S_FALSE too) carries the values.
    TFilledOuts got;
    ASSERT_EQ(got.Call(peer.Get(), S_FALSE), S_FALSE);
    EXPECT_EQ(got.Number, 7);
    EXPECT_EQ(BstrToQString(got.Text), QStringLiteral("filled"));
    EXPECT_EQ(got.Mode, TestModeHigh);
    ASSERT_NE(got.Object, nullptr);
    EXPECT_EQ(got.Record.Number, 8);
    EXPECT_EQ(BstrToQString(got.Record.Text), QStringLiteral("record"));
    EXPECT_NE(got.Record.Callback, nullptr);
    SysFreeString(got.Text);
    got.Object->Release();
    ClearTestRecord(got.Record);

    // A null [out] among them: E_POINTER, the others emptied, nothing sent.
    TFilledOuts some;
    EXPECT_EQ(peer->Refuse(S_OK, &some.Number, nullptr, &some.Mode, &some.Object, &some.Record), E_POINTER);
    EXPECT_EQ(some.Number, 0);
    EXPECT_EQ(some.Mode, TestMode(0));
    EXPECT_EQ(some.Object, nullptr);
    EXPECT_EQ(some.Record.Text, nullptr);

    // The server gone: the same, with the channel's code.
    EXPECT_EQ(peer->Crash(), RPC_E_SERVER_UNAVAILABLE);
    TFilledOuts gone;
    EXPECT_EQ(gone.Call(peer.Get(), S_OK), RPC_E_SERVER_UNAVAILABLE);
    EXPECT_TRUE(gone.Empty());
}

// A channel whose every call answers `Result` with the reply bytes `Reply`.
class TScriptedChannel final : public com::IProxyChannel {
public:
    HRESULT ProxyQueryInterface(REFIID, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG ProxyAddRef() override { return 1; }
    ULONG ProxyRelease() override { return 1; }
    com::TWireWriter BeginCall() override { return com::TWireWriter(nullptr); }
    HRESULT Invoke(REFIID, ULONG, com::TWireWriter &, com::TWireReader **reply) override
    {
        if (reply)
            *reply = SUCCEEDED(Result) ? new com::TWireReader(Reply.data(), Reply.size()) : nullptr;
        return Result;
    }
    void EndCall(com::TWireReader *reply) override { delete reply; }

    HRESULT Result = S_OK;
    std::vector<unsigned char> Reply;
};

TEST(ComProxy, ACutReplyLeavesEveryOutValueEmpty)
{
    const com::TProxyStubTable &table = ComTestProxyStubs();
    const com::TProxyStubEntry *entry = nullptr;
    for (std::size_t i = 0; i < table.Count; ++i)
        if (*table.Entries[i].Iid == ITestAll::Iid)
            entry = &table.Entries[i];
    ASSERT_NE(entry, nullptr);
    TScriptedChannel channel;
    auto *proxy = static_cast<ITestAll *>(entry->CreateProxy(&channel));

    // The number, the text and the mode arrive, the object does not: none of them is kept.
    com::TWireWriter reply(nullptr);
    reply.Long(7);
    reply.Bstr(TBstr(QStringLiteral("abc")).Get());
    reply.Long(LONG(TestModeHigh));
    channel.Reply = reply.Bytes();
    TFilledOuts cut;
    EXPECT_EQ(cut.Call(proxy, S_OK), RPC_E_INVALID_DATA);
    EXPECT_TRUE(cut.Empty());

    // The stub's failure, with no reply at all.
    channel.Result = E_OUTOFMEMORY;
    TFilledOuts failed;
    EXPECT_EQ(failed.Call(proxy, S_OK), E_OUTOFMEMORY);
    EXPECT_TRUE(failed.Empty());
    entry->DestroyProxy(proxy);
}

// This process serves the class itself: clients in other processes see its objects.
class ServedChannelTest : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        ASSERT_EQ(CreateComObject<TClassFactory>(IUnknown::Iid, FFactory.OutVoid(), &CreateSingleton), S_OK);
        ASSERT_EQ(CoRegisterClassObject(CLSID_TestPeer, FFactory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                        &FCookie),
                  S_OK);
    }
    void TearDown() override
    {
        CoRevokeClassObject(FCookie);
        FFactory = nullptr;
        Singleton = nullptr;
        ChannelTest::TearDown();
    }
    // Every client gets the one object (while it lives).
    static HRESULT CreateSingleton(REFIID iid, void **object)
    {
        if (!Singleton || LiveTestObjects() == 0) {
            HRESULT hr = CreateTestAll(ITestAll::Iid, reinterpret_cast<void **>(&Singleton));
            if (FAILED(hr))
                return hr;
            const HRESULT answer = Singleton->QueryInterface(iid, object);
            Singleton->Release(); // the clients hold it; Singleton stays a weak pointer
            return answer;
        }
        return Singleton->QueryInterface(iid, object);
    }

    static inline ITestAll *Singleton = nullptr;
    ComPtr<IUnknown> FFactory;
    DWORD FCookie = 0;
};

TEST_F(ServedChannelTest, ReferenceCountsFromTwoClientsAndNoFrameForLocalCounting)
{
    struct TStep {
        int Client;
        const char *Command;
        bool LocalOnly; // sends no frame
        int LiveAfter;
    };
    // Slot numbers are per client: "create" makes slot 0, "qi 0" slot 1.
    const TStep steps[] = {
        {0, "create", false, 1},   {1, "create", false, 1},  {0, "addref 0", true, 1}, {0, "qi 0", true, 1},
        {0, "release 0", true, 1}, {0, "release 1", true, 1}, {0, "call 0", false, 1}, {0, "release 0", false, 1},
        {1, "addref 0", true, 1},  {1, "release 0", true, 1}, {1, "release 0", false, 0},
    };
    TScriptedClient clients[2];
    quint64 frames[2] = {0, 0};
    for (const TStep &step : steps) {
        const QString answer = clients[step.Client].Run(QString::fromLatin1(step.Command));
        ASSERT_TRUE(answer.startsWith(QLatin1String("ok "))) << step.Command << ": " << answer.toStdString();
        const quint64 sent = answer.mid(3).toULongLong();
        if (step.LocalOnly)
            EXPECT_EQ(sent, frames[step.Client]) << step.Command << " sent a frame";
        else
            EXPECT_GT(sent, frames[step.Client]) << step.Command;
        frames[step.Client] = sent;
        EXPECT_TRUE(DispatchUntil([&] { return LiveTestObjects() == step.LiveAfter; }, 3000))
            << step.Command << ": " << LiveTestObjects() << " live, " << step.LiveAfter << " expected";
    }
    for (TScriptedClient &client : clients)
        EXPECT_TRUE(client.Exit());
}

TEST_F(ServedChannelTest, AClientArrivingWhileANestedWaitRunsIsServedAndNothingBlocks)
{
    TScriptedClient caller;
    TScriptedClient newcomer;
    ASSERT_TRUE(caller.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
    // Both reach this thread while it does not serve its apartment: one wait sees the call first
    // and the new client second. Serving the call waits for the caller's callback, and that nested
    // wait takes the new client in; the outer wait must not try again on what it saw before.
    caller.Send(QStringLiteral("callback 0"));
    QThread::msleep(300);
    newcomer.Send(QStringLiteral("create"));
    QThread::msleep(300);
    const QString called = caller.Answer();
    const QString created = newcomer.Answer();
    EXPECT_TRUE(called.startsWith(QLatin1String("ok"))) << called.toStdString();
    EXPECT_TRUE(created.startsWith(QLatin1String("ok"))) << created.toStdString();
    EXPECT_TRUE(newcomer.Run(QStringLiteral("call 0")).startsWith(QLatin1String("ok")));
    for (TScriptedClient *client : {&caller, &newcomer})
        EXPECT_TRUE(client->Exit());
}

// Clients of this user that connect to the class's socket and say nothing: another client's
// activation and call are served at once, beside them, and the silent ones are let go once their
// time to speak has passed.
TEST_F(ServedChannelTest, SilentClientsNeverHoldUpAnotherClientsCall)
{
    platform::TTestClock clock(1000);
    platform::TClockGuard guard(clock);
    const QByteArray socketPath = QFile::encodeName(ComSocketFolder() + QLatin1Char('/') + GuidToString(CLSID_TestPeer));
    std::vector<int> silent;
    for (int i = 0; i < 5; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        silent.push_back(fd);
    }
    // Whether the server has let go of a connection (an end or a reset is there to read).
    auto letGo = [](int fd, int waitMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) > 0;
    };

    TScriptedClient client;
    ASSERT_TRUE(client.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(client.Run(QStringLiteral("call 0")).startsWith(QLatin1String("ok")));
    for (int fd : silent)
        EXPECT_FALSE(letGo(fd, 0)) << "the server waited for a silent client before serving the other";

    clock.Advance(2001);
    TScriptedClient next;
    ASSERT_TRUE(next.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
    for (int fd : silent) {
        EXPECT_TRUE(letGo(fd, 5000)) << "a silent client is kept past its time";
        ::close(fd);
    }
    for (TScriptedClient *c : {&client, &next})
        EXPECT_TRUE(c->Exit());
}

TEST_F(ServedChannelTest, RevokingTheClassRemovesItsSocket)
{
    const QString socket = ComSocketFolder() + QLatin1Char('/') + GuidToString(CLSID_TestPeer);
    EXPECT_TRUE(QFileInfo::exists(socket));
    ASSERT_EQ(CoRevokeClassObject(FCookie), S_OK);
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_EQ(CoRevokeClassObject(FCookie), E_INVALIDARG);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestPeer, FFactory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &FCookie),
              S_OK);
}

TEST_F(ServedChannelTest, KilledClientReleasesAndDisconnectReachesEveryClient)
{
    {
        TScriptedClient client;
        ASSERT_TRUE(client.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
        ASSERT_TRUE(client.Run(QStringLiteral("addref 0")).startsWith(QLatin1String("ok")));
        EXPECT_EQ(LiveTestObjects(), 1);
        client.Kill();
        EXPECT_TRUE(DispatchUntil([] { return LiveTestObjects() == 0; }, 3000)) << "released when the client died";
    }

    TScriptedClient clients[2];
    for (TScriptedClient &client : clients)
        ASSERT_TRUE(client.Run(QStringLiteral("create")).startsWith(QLatin1String("ok")));
    ComPtr<ITestAll> object(Singleton);
    ASSERT_TRUE(object);
    EXPECT_EQ(CoDisconnectObject(object.Get()), S_OK);
    for (TScriptedClient &client : clients)
        EXPECT_EQ(client.Run(QStringLiteral("call 0")), QStringLiteral("fail 80010108"));
    object = nullptr;
    EXPECT_EQ(LiveTestObjects(), 0) << "the clients' references were released";
}

} // namespace
