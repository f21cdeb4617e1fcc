// The peer program of the channel tests.
//   ComTestPeer -Embedding   serves CLSID_TestPeer (as a local server started by activation); with
//                            COM_TEST_PEER_IDLE set it never registers; with COM_TEST_PEER_EAGER
//                            set it quits as soon as it served something and no object lives.
//   ComTestPeer client       activates CLSID_TestPeer and runs commands read from standard input,
//                            answering "ok <frames sent so far>" (or "fail <hresult>") per line:
//                            create | qi N | addref N | release N | call N | callback N | exit
//                            ("callback N" hands object N a callback object of this client to call)
// The server quits when no object of it has lived for a few seconds.

#include "ChannelStatistics.h"
#include "Com.h"
#include "TestPeerClass.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

int Serve()
{
    if (std::getenv("COM_TEST_PEER_IDLE")) {
        QThread::sleep(3);
        return 0;
    }
    CoInitialize();
    ComPtr<IUnknown> factory;
    CreateComObject<TClassFactory>(IUnknown::Iid, factory.OutVoid(), &CreateTestAll);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_TestPeer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        return 1;
    const bool eager = std::getenv("COM_TEST_PEER_EAGER") != nullptr;
    // Served once an object of it lived: waking up only says that a connection came, whose
    // activation request may still be on its way.
    bool served = false;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 4000) {
        pollfd p{CoApartmentDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 100);
        CoDispatchApartment();
        if (LiveTestObjects() > 0) {
            served = true;
            idle.restart();
        } else if (eager && served) {
            break;
        }
    }
    CoRevokeClassObject(cookie);
    factory = nullptr;
    CoUninitialize();
    return 0;
}

int Client()
{
    CoInitialize();
    std::vector<IUnknown *> held;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::size_t n = space == std::string::npos ? 0 : std::stoul(line.substr(space + 1));
        HRESULT hr = S_OK;
        if (command == "exit")
            break;
        if (command == "create") {
            IUnknown *object = nullptr;
            hr = CoCreateInstance(CLSID_TestPeer, nullptr, CLSCTX_LOCAL_SERVER, ITestAll::Iid, reinterpret_cast<void **>(&object));
            if (SUCCEEDED(hr))
                held.push_back(object);
        } else if (n >= held.size() || !held[n]) {
            hr = E_INVALIDARG;
        } else if (command == "qi") {
            IUnknown *object = nullptr;
            hr = held[n]->QueryInterface(ITestAll::Iid, reinterpret_cast<void **>(&object));
            if (SUCCEEDED(hr))
                held.push_back(object);
        } else if (command == "addref") {
            held[n]->AddRef();
        } else if (command == "release") {
            held[n]->Release();
        } else if (command == "call") {
            LONG pid = 0;
            hr = reinterpret_cast<ITestAll *>(held[n])->ProcessId(&pid);
        } else if (command == "callback") {
            ComPtr<TTestCallback> callback(new TTestCallback);
            LONG thread = 0;
            hr = reinterpret_cast<ITestAll *>(held[n])->CallBack(callback.Get(), 1, &thread);
        }
        if (SUCCEEDED(hr))
            std::printf("ok %llu\n", static_cast<unsigned long long>(com::FramesSent()));
        else
            std::printf("fail %08X\n", unsigned(hr));
        std::fflush(stdout);
    }
    CoUninitialize();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "-Embedding")
        return Serve();
    if (mode == "client")
        return Client();
    std::fprintf(stderr, "usage: ComTestPeer -Embedding | client\n");
    return 2;
}
