#pragma once
// The listener as a COM object: the one ListenerCore of the process, answering IHarwick and
// IHarwick2 to every client. It does not count references of its own: each AddRef locks the
// server module and each Release unlocks it, so clients keep a COM-started listener alive and the
// object lives until the program ends. All calls arrive on the GUI thread's apartment.
//
// CoHarwickFactory is its class object: it makes the object together with itself, gives every
// client that one object and refuses aggregation; LockServer locks the server module.

#include "Harwick.h"
#include "ListenerCore.h"
#include "ComObject.h"

#include <functional>
#include <memory>

namespace listener {

class ServerModule;

class CoHarwick final : public ListenerCore, public IHarwick2 {
    Q_OBJECT
public:
    // Makes the sessions of accepted connections (with the list's one reference).
    using SessionFactory = std::function<ListenerSession *()>;

    CoHarwick(ServerModule &module, SessionFactory sessions, LogSink *log = nullptr, QString settingsFile = QString());
    ~CoHarwick() override;

    ListenerSession *CreateSession() override;
    // The core's own operations stay callable beside the interface's methods of the same names.
    using ListenerCore::Log;
    using ListenerCore::Reconfigure;
    using ListenerCore::Start;
    using ListenerCore::Stop;

    HRESULT QueryInterface(REFIID iid, void **object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetVersion(LONG *version, BSTR *text) override;
    HRESULT Start(LONG port, BSTR address, const GUID &siteClass, LONG flags) override;
    HRESULT Stop(LONG endSessions) override;
    HRESULT Reconfigure(LONG port, BSTR address, const GUID &siteClass, LONG flags) override;
    HRESULT GetStatus(HarwickStatus *status) override;
    HRESULT Log(WqdLogLevel level, BSTR text) override;
    HRESULT DebugUrl(const ::DebugRequest &request, IPhpWqdSite2 *site, WqdDebugStatus *status) override;

    IUnknown *Identity() { return static_cast<IHarwick2 *>(this); }

    // The most pairs one DebugUrl call reads, and the longest wait it takes.
    static constexpr int kMostPairs = 1024;
    static constexpr long kLongestWaitMs = 24L * 3600 * 1000;

private:
    // The settings a Start or Reconfigure call asks for; false for a port outside 1..65535.
    bool SettingsOfCall(LONG port, BSTR address, const GUID &siteClass, LONG flags, ListenerSettings &settings,
                        GeneralSettings &general) const;

    ServerModule &FModule;
    SessionFactory FSessions;
};

class CoHarwickFactory final : public TComObject<IClassFactory> {
public:
    CoHarwickFactory(ServerModule &module, CoHarwick::SessionFactory sessions, LogSink *log = nullptr,
                     QString settingsFile = QString());
    ~CoHarwickFactory() override;

    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override;
    HRESULT LockServer(LONG lock) override;

    CoHarwick &Object() { return *FObject; }
    // The end of the program: cuts the object from its clients and ends every session.
    void Shutdown();

private:
    ServerModule &FModule;
    std::unique_ptr<CoHarwick> FObject;
    bool FShutDown = false;
};

} // namespace listener
