// Stopping the listener while a session waits in a call to an IDE that never answers: the call
// is cancelled and the stop returns.
#include "DebugSessionFixture.h"

#include "Com.h"
#include "ComObject.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <future>
#include <poll.h>
#include <thread>

using namespace listener;
using namespace listener::sessiontest;

namespace {

// An object whose LockServer does not return until it is let go: the hung IDE.
class HungObject final : public TComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown *, REFIID, void **) override { return E_NOTIMPL; }
    HRESULT LockServer(LONG) override
    {
        std::unique_lock<std::mutex> hold(Lock);
        Entered = true;
        Wake.notify_all();
        Wake.wait_for(hold, std::chrono::seconds(20), [this] { return LetGo; });
        return S_OK;
    }
    void Free()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        LetGo = true;
        Wake.notify_all();
    }
    std::mutex Lock;
    std::condition_variable Wake;
    bool Entered = false;
    bool LetGo = false;
};

// The IDE's process: a thread of its own apartment serving the hung object.
class IdeThread {
public:
    IdeThread()
    {
        std::promise<IMarshalStream *> handed;
        std::future<IMarshalStream *> stream = handed.get_future();
        FThread = std::thread([this, &handed] {
            CoInitialize();
            Object = new HungObject;
            Object->AddRef();
            IMarshalStream *out = nullptr;
            CoMarshalInterThreadInterfaceInStream(IClassFactory::Iid, Object->Identity(), &out);
            handed.set_value(out);
            const int apartment = CoApartmentDescriptor();
            while (!FDone) {
                pollfd p{apartment, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0)
                    CoDispatchApartment();
            }
            Object->Release();
            CoUninitialize();
        });
        Stream = stream.get();
    }
    ~IdeThread()
    {
        Object->Free();
        FDone = true;
        FThread.join();
    }
    IMarshalStream *Stream = nullptr;
    HungObject *Object = nullptr;

private:
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

} // namespace

TEST_F(SessionTest, StopAllCancelsABreakCallThatNeverReturns)
{
    IdeThread ide;
    ASSERT_NE(ide.Stream, nullptr);
    std::atomic<HRESULT> answer{S_OK};
    std::atomic<bool> calling{false};
    Script->BreakCall = [&] {
        ComPtr<IClassFactory> hung;
        HRESULT result = CoGetInterfaceAndReleaseStream(ide.Stream, IClassFactory::Iid, hung.OutVoid());
        if (SUCCEEDED(result)) {
            calling = true;
            result = hung->LockServer(1);
        }
        answer = result;
        return result;
    };
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ASSERT_TRUE(coretest::WaitUntil([&] {
        const std::lock_guard<std::mutex> hold(ide.Object->Lock);
        return ide.Object->Entered;
    }));
    QElapsedTimer clock;
    clock.start();
    Core.StopAll(true);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(Core.Sessions().empty());
    EXPECT_LT(took, 3000) << "returns after about a second";
    EXPECT_EQ(answer.load(), RPC_E_CALL_CANCELED);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
    EXPECT_EQ(Module.LockCount(), 0);
}

// A peer that announces a body and stalls is cut off at the session's time-out; the buffer it
// made the session hold goes with it, and another extension is served meanwhile.
TEST_F(SessionTest, ABodyThatNeverComesEndsItsSessionWhileOthersAreServed)
{
    ExtensionClient stalled = Connect(kBreakOnLoad, 1000);
    ASSERT_TRUE(stalled.SendBytes(std::vector<std::uint8_t>{0, 0, 0x59, 0x53, 0, 0, 0, 0x11, 0, 0, 0, 0,
                                                            0, 0xa0, 0, 0, 0, 1, 0x8b, 0x50}));
    ExtensionClient normal = Connect(kBreakOnLoad);
    StartUp(normal);
    EXPECT_TRUE(stalled.WaitForClose(kPatientMs)) << "the stalled session still holds its connection";
    EXPECT_TRUE(coretest::WaitUntil([&] { return Core.Sessions().front()->HasEnded(); }));
    EXPECT_FALSE(Core.Sessions().back()->HasEnded()) << "the normal session runs on";
}
