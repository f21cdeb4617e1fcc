/*
 * Holds the process's COM entry points: entering and leaving an apartment, finding or making
 * objects by class, and registering class objects. Activation looks in a table of registered class
 * objects first, then in the class's library, then at a local server. The table has its own mutex,
 * which is not held while factories, libraries or servers are called. A thread must have entered
 * an apartment before it activates or registers a class.
 */
#include "Com.h"

#include "Apartment.h"
#include "ComRegistry.h"
#include "LocalActivation.h"
#include "ServerLibraries.h"

#include <QFileInfo>
#include <QList>

#include <mutex>

namespace {

struct TRegisteredClass {
    DWORD Cookie = 0;
    CLSID Clsid;
    ComPtr<IUnknown> Factory;
    DWORD Context = 0;
    DWORD Flags = 0;
};

std::mutex ClassesMutex;
QList<TRegisteredClass> RegisteredClasses;
// Starts at 1, so the 0 that registration stores on failure is not the cookie of an early
// registration.
DWORD NextCookie = 1;

// Returns a counted reference, so the factory stays alive for the caller even if it is revoked
// right after the lock is let go.
ComPtr<IUnknown> RegisteredFactory(REFCLSID clsid)
{
    std::lock_guard lock(ClassesMutex);
    for (const TRegisteredClass &entry : std::as_const(RegisteredClasses)) {
        if (entry.Clsid == clsid)
            return entry.Factory;
    }
    return {};
}

} // namespace

HRESULT CoInitialize(void *)
{
    return com::TApartment::Enter();
}

void CoUninitialize()
{
    // Other processes stop reaching the apartment's class objects before its objects go.
    if (com::TApartment::LeavingLast())
        com::WithdrawApartmentClassObjects(com::TApartment::Current());
    com::TApartment::Leave();
}

bool InApartment()
{
    return com::TApartment::Current() != nullptr;
}

namespace {

// Activation in the order the context allows: a class object registered in this process, the
// class's library, then a local server, reached through `local`.
template <typename TLocal>
HRESULT Activate(REFCLSID clsid, DWORD context, REFIID iid, void **object, TLocal local)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!InApartment())
        return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_ALL))
        return E_INVALIDARG;
    if (ComPtr<IUnknown> factory = RegisteredFactory(clsid))
        return factory->QueryInterface(iid, object);

    HRESULT result = REGDB_E_CLASSNOTREG;
    if (context & CLSCTX_INPROC_SERVER) {
        const QString path = com::InprocServerOf(clsid);
        if (!path.isEmpty()) {
            // Only an absolute path is loaded, so the library found does not depend on a search
            // path or the current directory.
            result = QFileInfo(path).isAbsolute() ? com::LibraryGetClassObject(path, clsid, iid, object)
                                                   : CO_E_DLLNOTFOUND;
            // A library's failure is final unless the caller also allows a local server.
            if (SUCCEEDED(result) || !(context & CLSCTX_LOCAL_SERVER))
                return result;
        }
    }
    if (context & CLSCTX_LOCAL_SERVER) {
        const HRESULT hr = local();
        // A missing server does not hide what went wrong with the library: CO_E_DLLNOTFOUND
        // followed by REGDB_E_CLASSNOTREG stays CO_E_DLLNOTFOUND, while any other answer of the
        // server replaces it.
        if (hr != REGDB_E_CLASSNOTREG || result == REGDB_E_CLASSNOTREG)
            result = hr;
    }
    return result;
}

} // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void *, REFIID iid, void **object)
{
    return Activate(clsid, context, iid, object, [&] { return com::LocalGetClassObject(clsid, iid, object); });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A local server makes the instance in the exchange that reaches it: a server started for this
    // call cannot end, unused, between handing out its class object and the call that uses it.
    bool madeByServer = false;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = Activate(clsid, context, IClassFactory::Iid, factory.OutVoid(), [&] {
        madeByServer = true;
        // An outer object cannot aggregate one that lives in another process.
        return outer ? CLASS_E_NOAGGREGATION : com::LocalCreateInstance(clsid, iid, object);
    });
    // When the server was asked, its answer is final and `object` is already set; the factory is
    // empty and must not be used.
    if (FAILED(hr) || madeByServer)
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown *factory, DWORD context, DWORD flags, DWORD *cookie)
{
    if (!factory || !cookie)
        return E_POINTER;
    *cookie = 0;
    if (!InApartment())
        return CO_E_NOTINITIALIZED;
    TRegisteredClass entry;
    entry.Clsid = clsid;
    entry.Factory = factory;
    entry.Context = context;
    entry.Flags = flags;
    {
        std::lock_guard lock(ClassesMutex);
        // The cookie is needed for publishing, so it is taken first. If publishing fails, the
        // number is skipped and no entry is left in the table.
        entry.Cookie = NextCookie++;
    }
    if (context & CLSCTX_LOCAL_SERVER) {
        const HRESULT hr = com::PublishClassObject(entry.Cookie, clsid, factory, flags);
        if (FAILED(hr))
            return hr;
    }
    {
        std::lock_guard lock(ClassesMutex);
        RegisteredClasses << entry;
    }
    *cookie = entry.Cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    // Takes over the table's reference, so the factory's last release happens on return, outside
    // the lock and after the class was withdrawn.
    ComPtr<IUnknown> factory;
    DWORD context = 0;
    {
        std::lock_guard lock(ClassesMutex);
        for (qsizetype i = 0; i < RegisteredClasses.size(); ++i) {
            if (RegisteredClasses[i].Cookie == cookie) {
                factory = RegisteredClasses[i].Factory;
                context = RegisteredClasses[i].Context;
                RegisteredClasses.removeAt(i);
                break;
            }
        }
    }
    // Registration refuses a null factory, so null here means an unknown or already revoked
    // cookie.
    if (!factory)
        return E_INVALIDARG;
    if (context & CLSCTX_LOCAL_SERVER)
        com::WithdrawClassObject(cookie);
    return S_OK;
}

void CoFreeUnusedLibraries()
{
    com::FreeUnusedLibraries();
}

HRESULT RegisterServerLibrary(const QString &library)
{
    return com::CallLibraryEntry(library, "DllRegisterServer");
}

HRESULT UnregisterServerLibrary(const QString &library)
{
    return com::CallLibraryEntry(library, "DllUnregisterServer");
}
