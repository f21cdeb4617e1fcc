#pragma once
// Entering the object layer and making objects by class id.
//
// Apartments: every thread that uses the layer enters one with CoInitialize and leaves it with
// CoUninitialize (calls pair up; the last one leaves). An object is called only on the thread whose
// apartment made it or exported it. Leaving disconnects the objects the thread exported.
//
// Activation (CoGetClassObject, CoCreateInstance) looks, as the context allows, at:
//  1. class objects registered in this process (CoRegisterClassObject);
//  2. the class's in-process server library (InprocServer32), loaded once and never unmapped;
//  3. a running local server of the class;
//  4. the class's local server program (LocalServer32), started as {path, "-Embedding"} and
//     waited for until it registers the class (at most 30 s).
// From a local server CoCreateInstance takes the instance in the exchange that reaches the server
// (it never holds the class object), so a server that quits when unused serves it all the same.
// Errors: REGDB_E_CLASSNOTREG (nothing registered, or the registry untrusted), CO_E_DLLNOTFOUND
// (the library cannot be loaded), CO_E_SERVER_EXEC_FAILURE (the program did not come up),
// E_NOINTERFACE, CLASS_E_NOAGGREGATION, CO_E_NOTINITIALIZED (no apartment).

#include "ComPtr.h"
#include "LocalActivation.h"
#include "Unknown.h"

#include <QString>

enum : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
    CLSCTX_SERVER = CLSCTX_ALL,
};

// S_OK on the thread's first entry, S_FALSE on a nested one.
HRESULT CoInitialize(void *reserved = nullptr);
void CoUninitialize();
// Has this thread entered an apartment?
bool InApartment();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void *reserved, REFIID iid, void **object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **object);

// Makes `factory` the class object of `clsid` for this process and, with CLSCTX_LOCAL_SERVER, for
// other processes of the user. A single-use registration serves one activation from outside and
// then no more. `cookie` identifies the registration for CoRevokeClassObject.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown *factory, DWORD context, DWORD flags, DWORD *cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Forgets the loaded server libraries whose DllCanUnloadNow answers S_OK (their code stays mapped).
void CoFreeUnusedLibraries();

// Loads a server library by path or by bare name (the system's search order), calls its
// DllRegisterServer (or DllUnregisterServer) and lets it go again. A library that cannot be loaded
// or has no such entry gives CO_E_DLLNOTFOUND / E_FAIL.
HRESULT RegisterServerLibrary(const QString &library);
HRESULT UnregisterServerLibrary(const QString &library);

// Cuts `object` from every client in other processes and threads: their calls answer
// RPC_E_DISCONNECTED, and the references held for them are released.
HRESULT CoDisconnectObject(IUnknown *object, DWORD reserved = 0);

// Handing an interface pointer to another thread of the process. The stream keeps what the
// other thread needs; CoGetInterfaceAndReleaseStream, called there, gives a pointer to use on
// that thread (a proxy stays the proxy it was; an object of this thread is reached through a
// proxy that runs each call on this thread) and releases the stream. A stream released unused
// gives its reference back.
class IMarshalStream : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID Iid = MakeGuid("{5B8E3F40-2C1A-4D7B-9E55-0A7C3D9B1F21}");

protected:
    ~IMarshalStream() = default;
};
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown *object, IMarshalStream **stream);
HRESULT CoGetInterfaceAndReleaseStream(IMarshalStream *stream, REFIID iid, void **object);

// The id of the calling thread, for CoCancelCall.
DWORD CoGetCurrentThreadId();
// Makes every call the thread `threadId` waits in return RPC_E_CALL_CANCELED; the thread goes on.
// E_INVALIDARG when that thread has no apartment.
HRESULT CoCancelCall(DWORD threadId);

// A worker thread's apartment: a descriptor that becomes readable when something arrived for it,
// to wait on beside the thread's own, and the call that serves what arrived, waiting for it at
// most `waitMs` when nothing is there yet. (The GUI thread's apartment is served by the Qt event
// loop.)
int CoApartmentDescriptor();
void CoDispatchApartment(int waitMs = 0);
