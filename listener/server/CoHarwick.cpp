/*
 * Answers COM calls for the listener: each method checks and converts its arguments, then hands
 * the work to the ListenerCore base inside ComGuard where that work may fail. Start and
 * Reconfigure both build their settings through SettingsOfCall, while DebugUrl copies the request,
 * its name/value pairs and a marshalled site before it launches. References are not counted per
 * object but passed on as locks of the ServerModule. The factory owns the single object, hands it
 * out through QueryInterface and refuses new clients once Shutdown has run.
 */
#include "CoHarwick.h"

#include "BstrText.h"
#include "CgiProcess.h"
#include "ComSiteProxy.h"
#include "Com.h"
#include "HarwickIdentity.h"
#include "ServerModule.h"

#include <QUuid>

#include <algorithm>

namespace listener {

namespace {

QUuid ToUuid(const GUID &guid)
{
    const auto &d = guid.Data4;
    return QUuid(guid.Data1, guid.Data2, guid.Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

} // namespace

CoHarwick::CoHarwick(ServerModule &module, SessionFactory sessions, LogSink *log, QString settingsFile)
    : ListenerCore(log, std::move(settingsFile)), FModule(module), FSessions(std::move(sessions))
{
}

CoHarwick::~CoHarwick() = default;

ListenerSession *CoHarwick::CreateSession()
{
    // Calling an empty std::function would throw, so a missing factory yields null instead.
    return FSessions ? FSessions() : nullptr;
}

HRESULT CoHarwick::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // One pointer serves all three identifiers, so clients that compare identities see the same
    // object. The result was cleared above, which leaves null behind a refused query.
    if (iid != IUnknown::Iid && iid != IHarwick::Iid && iid != IHarwick2::Iid)
        return E_NOINTERFACE;
    *object = Identity();
    AddRef();
    return S_OK;
}

ULONG CoHarwick::AddRef()
{
    FModule.Lock();
    // A fixed number, as is the 1 from Release: the object keeps no count to report, and Release
    // never deletes it.
    return 2;
}

ULONG CoHarwick::Release()
{
    FModule.Unlock();
    return 1;
}

HRESULT CoHarwick::GetVersion(LONG *version, BSTR *text)
{
    if (!version || !text)
        return E_POINTER;
    *version = kListenerVersion;
    return ToBstr(kListenerVersionText, text) ? S_OK : E_OUTOFMEMORY;
}

bool CoHarwick::SettingsOfCall(LONG port, BSTR address, const GUID &siteClass, LONG flags,
                               ListenerSettings &settings, GeneralSettings &general) const
{
    // A port nobody asked for (the low bits of a bigger number, or a random one for 0) would
    // leave the IDE waiting on the wrong port.
    if (port < 1 || port > 65535)
        return false;
    // Starting from the current settings keeps every field that the call does not carry.
    settings = Settings();
    general = General();
    // The range check above makes this cast lossless; unchecked, 65616 would turn into port 80.
    settings.Port = std::uint16_t(port);
    // Null or empty: all addresses, the calling IDE's explicit choice.
    settings.Address = BstrToQString(address);
    general.SiteClass = ToUuid(siteClass);
    // Both switches are overwritten on every call: flags 3 sets the two, 2 sets only
    // BreakOnFinish, and 0 clears whatever was set before.
    settings.BreakOnLoad = (flags & 1) != 0;
    settings.BreakOnFinish = (flags & 2) != 0;
    return true;
}

HRESULT CoHarwick::Start(LONG port, BSTR address, const GUID &siteClass, LONG flags)
{
    ListenerSettings settings;
    GeneralSettings general;
    if (!SettingsOfCall(port, address, siteClass, flags, settings, general))
        return E_INVALIDARG;
    // The qualified name picks the core's operation, whose bool becomes the HRESULT. It gets the
    // local copies, so a rejected port never reaches the core.
    return ComGuard([&] { return ListenerCore::Start(settings, &general) ? S_OK : E_FAIL; });
}

HRESULT CoHarwick::Reconfigure(LONG port, BSTR address, const GUID &siteClass, LONG flags)
{
    ListenerSettings settings;
    GeneralSettings general;
    if (!SettingsOfCall(port, address, siteClass, flags, settings, general))
        return E_INVALIDARG;
    return ComGuard([&] { return ListenerCore::Reconfigure(settings, &general) ? S_OK : E_FAIL; });
}

HRESULT CoHarwick::Stop(LONG endSessions)
{
    return ComGuard([&] {
        StopAll(endSessions != 0);
        return S_OK;
    });
}

HRESULT CoHarwick::GetStatus(HarwickStatus *status)
{
    if (!status)
        return E_POINTER;
    *status = HarwickStatus(int(Status()));
    return S_OK;
}

HRESULT CoHarwick::Log(WqdLogLevel level, BSTR text)
{
    return ComGuard([&] {
        std::string message = FromBstr(text);
        if (message.size() > kLongestLogText)
            message.resize(kLongestLogText);
        LogMessage(int(level), std::move(message));
        return S_OK;
    });
}

HRESULT CoHarwick::DebugUrl(const ::DebugRequest &request, IPhpWqdSite2 *site, WqdDebugStatus *status)
{
    if (!status)
        return E_POINTER;
    *status = WqdDebugStatus(kLaunchNoUrl);
    // The status was filled in before the guard, so the early error returns below still leave the
    // caller a defined value.
    return ComGuard([&]() -> HRESULT {
        // Unlike Start, this accepts port 0.
        if (request.Port < 0 || request.Port > 65535)
            return E_INVALIDARG;
        listener::DebugRequest debug;
        debug.Mode = int(request.Mode);
        // Out-of-range waits are clamped, not refused: -5 becomes 0, and 100000000 becomes
        // 86400000 ms, which is 24 hours.
        debug.AcceptTimeoutMs = int(std::clamp<long>(request.AcceptTimeout, 0, kLongestWaitMs));
        debug.FirstPacketTimeoutMs = int(std::clamp<long>(request.FirstPacketTimeout, 0, kLongestWaitMs));
        debug.Port = int(request.Port);
        debug.BindAddress = FromBstr(request.Address);
        debug.SessionFlags = std::uint32_t(request.Flags);
        debug.Url = FromBstr(request.Url);
        debug.Program = FromBstr(request.Program);
        if (request.Pairs) {
            // The caller's enumerator is read on this thread while the caller waits; one that never
            // says "last" must not hold the listener.
            request.Pairs->Reset();
            int read = 0;
            for (;;) {
                BSTR name = nullptr;
                BSTR value = nullptr;
                LONG last = 0;
                const HRESULT next = request.Pairs->Next(&name, &value, &last);
                // A failing enumerator only ends the list; the pairs read so far are kept and the
                // launch goes on.
                if (FAILED(next))
                    break;
                const std::string nameText = FromBstr(name);
                const std::string valueText = FromBstr(value);
                // Both strings are freed as soon as they are copied and before the limit is
                // checked, so the early return leaks neither.
                SysFreeString(name);
                SysFreeString(value);
                // The pair numbered 1025 refuses the whole call; exactly 1024 pass if the last one
                // is marked as such.
                if (++read > kMostPairs)
                    return E_INVALIDARG;
                debug.Pairs.Set(nameText, valueText, NameValueList::kReplace);
                // Tested after the pair is stored, because the flag arrives together with the
                // final pair.
                if (last != 0)
                    break;
            }
        }
        SiteProxy *proxy = nullptr;
        if (site) {
            IMarshalStream *stream = nullptr;
            // An interface pointer is valid only in its own apartment, so the site travels as a
            // marshalled stream. The proxy is made only once this has succeeded.
            const HRESULT marshalled = CoMarshalInterThreadInterfaceInStream(IPhpWqdSite2::Iid, site, &stream);
            if (FAILED(marshalled))
                return marshalled;
            GUID siteClass{};
            GuidFromString(General().SiteClass.toString(QUuid::WithBraces), siteClass);
            proxy = new ComSiteProxy(siteClass, stream);
        }
        int code = kLaunchNoUrl;
        // The code is copied to the caller whether or not the launch succeeded.
        const HRESULT result = StartJit(debug, proxy, &code);
        *status = WqdDebugStatus(code);
        return result;
    });
}

CoHarwickFactory::CoHarwickFactory(ServerModule &module, CoHarwick::SessionFactory sessions, LogSink *log,
                                   QString settingsFile)
    : FModule(module), FObject(std::make_unique<CoHarwick>(module, std::move(sessions), log, std::move(settingsFile)))
{
}

CoHarwickFactory::~CoHarwickFactory()
{
    Shutdown();
}

HRESULT CoHarwickFactory::CreateInstance(IUnknown *outer, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Checked before the object is touched, so a client arriving after Shutdown cannot take a new
    // reference.
    if (FShutDown)
        return RPC_E_DISCONNECTED;
    return FObject->QueryInterface(iid, object);
}

HRESULT CoHarwickFactory::LockServer(LONG lock)
{
    if (lock)
        FModule.Lock();
    else
        FModule.Unlock();
    return S_OK;
}

// Runs once; the destructor's call does nothing if the program has already shut down. The flag is
// set first, so CreateInstance already refuses clients while the object is being disconnected and
// its sessions ended.
void CoHarwickFactory::Shutdown()
{
    if (FShutDown)
        return;
    FShutDown = true;
    CoDisconnectObject(FObject->Identity());
    FObject->StopAll(true);
}

} // namespace listener
