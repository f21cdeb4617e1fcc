#pragma once
// The class the test peer program serves, and the objects of both sides.

#include "ComObject.h"
#include "ComTest.h"

#include <atomic>

constexpr CLSID CLSID_TestPeer = MakeGuid("{7D3B1A90-51C4-4E2F-8B6A-2F0E9C4D1A10}");
constexpr CLSID CLSID_TestPeerPS = MakeGuid("{7D3B1A90-51C4-4E2F-8B6A-2F0E9C4D1A11}");

// Objects of the class ITestAll made by this process that live now.
int LiveTestObjects();
// A new ITestAll object (the class factory's function).
HRESULT CreateTestAll(REFIID iid, void **object);

// A callback object: records the thread of each Ping and, above depth 1, calls the kept server
// back, so that calls nest across the two processes.
class TTestCallback : public TComObject<ITestCallback> {
public:
    explicit TTestCallback(std::atomic<int> *live = nullptr) : FLive(live)
    {
        if (FLive)
            ++*FLive;
    }
    ~TTestCallback() override
    {
        if (FLive)
            --*FLive;
    }
    HRESULT Ping(LONG depth, LONG *threadId) override;
    HRESULT Echo(BSTR text, BSTR *echo) override;

    ComPtr<ITestAll> Server;        // called back above depth 1
    std::atomic<long> LastThread{0};
    std::atomic<int> Pings{0};

private:
    std::atomic<int> *FLive;
};
