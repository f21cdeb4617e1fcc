/*
 * Carries a debug session's events to an IDE object over COM. Start checks the extension's
 * version, gets the object through Obtain, checks the IDE's version if it offers the second
 * interface, and then starts its debug session; OnBreak, OnError, OnLog and Poll forward to it
 * until End or Detach lets it go. While a call is out the IDE may call back and cause a detach, so
 * the forwarding calls raise FCallDepth, hold their own reference and finish with LetGoDetached.
 */
#include "ComSiteProxy.h"

#include "BstrText.h"
#include "SessionOperations.h"
#include "ListenerCore.h"
#include "LogFormat.h"
#include "OsError.h"

namespace listener {

namespace {

constexpr std::uint32_t kExpectedMajor = 2;

template <class... Args>
void LogLine(int level, LogFormatFor<Args...> format, const Args &...args)
{
    if (ListenerCore *core = ListenerCore::Instance())
        core->Log(level, format, args...);
}

// A call into the IDE, counted so that a detach inside it waits for it to return.
class CallScope {
public:
    explicit CallScope(int &depth) : FDepth(depth) { ++FDepth; }
    ~CallScope() { --FDepth; }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    int &FDepth;
};

} // namespace

ComSiteProxy::ComSiteProxy(const GUID &siteClass) : FSiteClass(siteClass) {}

ComSiteProxy::ComSiteProxy(const GUID &siteClass, IMarshalStream *handedOver)
    : FSiteClass(siteClass), FStream(ComPtr<IMarshalStream>::Attach(handedOver))
{
}

// Sends no EndDebug: the owner calls End first when the IDE is to be told.
ComSiteProxy::~ComSiteProxy()
{
    FSite2 = nullptr;
    FSite = nullptr;
    FDetached2 = nullptr;
    FDetached = nullptr;
    // A stream never unmarshalled gives its reference back when released.
    FStream = nullptr;
}

// The pointer carries no reference of its own, so callers put it in a ComPtr before calling the
// IDE.
IPhpWqdSite *ComSiteProxy::Site() const
{
    return FSite2 ? static_cast<IPhpWqdSite *>(FSite2.Get()) : FSite.Get();
}

std::string ComSiteProxy::ClassText() const
{
    return GuidToString(FSiteClass).toStdString();
}

void ComSiteProxy::LogWithIdeClass(HRESULT result, LogFormat<const char *> prefix) const
{
    const std::string line = FormatString(prefix.Text(), ClassText().c_str());
    if (result == 0) {
        LogLine(kLogError, "%s", line.c_str());
        return;
    }
    LogLine(kLogError, "%s%s.", line.c_str(), OsErrorString(result).c_str());
}

HRESULT ComSiteProxy::Obtain()
{
    // A handed-over object is asked for the second interface and refused without it, while a
    // created one needs just the first. The stream is detached before the call because
    // CoGetInterfaceAndReleaseStream releases it even when it fails.
    if (FStream) {
        ComPtr<IPhpWqdSite2> site2;
        const HRESULT hr = CoGetInterfaceAndReleaseStream(FStream.Detach(), IPhpWqdSite2::Iid, site2.OutVoid());
        if (FAILED(hr))
            return hr;
        FSite = site2.As<IPhpWqdSite>();
        return FSite ? S_OK : E_NOINTERFACE;
    }
    return CoCreateInstance(FSiteClass, nullptr, CLSCTX_SERVER, IPhpWqdSite::Iid, FSite.OutVoid());
}

HRESULT ComSiteProxy::Start(SessionOperations &session, std::uint32_t version, const std::string &banner)
{
    FStarted = false;
    // Zero is what DebugSession passes on when the extension gave no version.
    if (version == 0) {
        End();
        LogLine(kLogError,
                "Debug session is requested from an incompatible WQD module. Install WQD module version 2.15.5");
        return E_FAIL;
    }
    // The high part is the major version and the low byte the minor one, printed in hex: 0x215
    // gives 2 and 0x15, shown as 2.15.
    const unsigned major = version / 256;
    const unsigned minor = version & 0xFF;
    if (major != kExpectedMajor) {
        End();
        LogLine(kLogError, "Invalid version (%x.%0.2x) of WQD extension, 2.15.5 expected ", major, minor);
        return E_FAIL;
    }
    if (version != std::uint32_t(kListenerVersion))
        LogLine(kLogWarning, "Different version (%x.%0.2x) of WQD extension, 2.15.5 expected ", kExpectedMajor,
                minor);

    if (const HRESULT obtained = Obtain(); FAILED(obtained) || !FSite) {
        End();
        LogWithIdeClass(FAILED(obtained) ? obtained : E_NOINTERFACE,
                        "Failed to open or create an instance of IDE CoClass %s. ");
        return E_FAIL;
    }
    TBstr bannerText;
    ToBstr(banner, bannerText.Out());
    // Null when the IDE lacks the second interface; this decides which start call is made below.
    FSite2 = FSite.As<IPhpWqdSite2>();

    LONG ideVersion = 0;
    HRESULT result;
    {
        const CallScope call(FCallDepth);
        if (!FSite2) {
            // The requestor is lent for the call; the IDE takes its own reference.
            const ComPtr<IPhpWqdRequestor> requestor(session.Requestor());
            result = FSite->StartDebug(0, requestor.Get());
        } else {
            TBstr text;
            const HRESULT asked = FSite2->GetVersion(&ideVersion, text.Out());
            // Major version 2 is accepted with any minor one; 0x1FF or 0x300 ends the start.
            if (FAILED(asked) || ideVersion < 0x200 || ideVersion > 0x2FF) {
                const std::string line =
                    FormatString("Invalid version (%x.%0.2x) of IDE CoClass ", unsigned(ideVersion) / 256,
                                 unsigned(ideVersion) & 0xFF)
                    + ClassText() + ". ";
                LogLine(kLogError, "%s", line.c_str());
                End();
                return E_FAIL;
            }
            if (ideVersion != kListenerVersion)
                LogLine(kLogWarning, "Different version (%x.%0.2x) of IDE CoClass, 2.15.5 expected ", kExpectedMajor,
                        unsigned(ideVersion) & 0xFF);
            const ComPtr<IPhpWqdRequestor2> requestor(session.Requestor());
            result = FSite2->StartDebug2(requestor.Get(), kListenerVersion, bannerText.Get());
        }
    }
    LetGoDetached();
    FStarted = result == S_OK;
    if (result == S_OK)
        return S_OK;
    const unsigned ideMajor = unsigned(ideVersion) / 256;
    const unsigned ideMinor = unsigned(ideVersion) & 0xFF;
    End();
    // A positive result is a refusal, not an error: the S_FALSE given back lets DebugSession run
    // the script on without an IDE.
    if (result > 0) {
        LogLine(kLogWarning, "IDE CoClass version %x.%0.2x, rejected to start debugging", ideMajor, ideMinor);
        return S_FALSE;
    }
    LogWithIdeClass(result, "Failed to initialize instance of IDE CoClass %s. ");
    LogLine(kLogError, "IDE CoClass version %x.%0.2x, failed to start debugging", ideMajor, ideMinor);
    return E_FAIL;
}

HRESULT ComSiteProxy::OnError(std::int32_t type, const std::optional<std::string> &message, std::int32_t *mode)
{
    IPhpWqdSite *site = Site();
    if (!site)
        return E_FAIL;
    TBstr text;
    if (message)
        ToBstr(*message, text.Out());
    // The IDE sees the caller's mode as the starting value, so an answer it leaves untouched comes
    // back unchanged.
    WqdRunMode answer = WqdRunMode(mode ? *mode : kModeContinue);
    HRESULT result;
    {
        // This reference keeps the object alive if FSite is cleared while the IDE is still in the
        // call.
        const ComPtr<IPhpWqdSite> hold(site);
        const CallScope call(FCallDepth);
        result = hold->OnError(type, text.Get(), &answer);
    }
    LetGoDetached();
    if (mode)
        *mode = answer;
    return result;
}

HRESULT ComSiteProxy::OnBreak(std::int32_t reason, std::int32_t *mode)
{
    IPhpWqdSite *site = Site();
    if (!site)
        return E_FAIL;
    WqdRunMode answer = WqdRunMode(mode ? *mode : kModeContinue);
    HRESULT result;
    {
        const ComPtr<IPhpWqdSite> hold(site);
        const CallScope call(FCallDepth);
        result = hold->OnBreak(WqdBreakReason(reason), &answer);
    }
    LetGoDetached();
    if (mode)
        *mode = answer;
    return result;
}

HRESULT ComSiteProxy::OnLog(std::int32_t a, std::int32_t b, const std::string &name, std::int32_t c,
                            std::string_view text)
{
    // Log output needs the second interface; an IDE with just the first is passed over with
    // S_FALSE, which is no failure.
    if (!FSite2)
        return FSite ? S_FALSE : E_FAIL;
    TBstr nameText;
    TBstr logText;
    ToBstr(name, nameText.Out());
    ToBstrN(text.data(), text.size(), logText.Out());
    HRESULT result;
    {
        const ComPtr<IPhpWqdSite2> hold(FSite2);
        const CallScope call(FCallDepth);
        result = hold->OnLog(a, b, nameText.Get(), c, logText.Get());
    }
    LetGoDetached();
    return result;
}

void ComSiteProxy::End()
{
    // The IDE is told once, through the interface it was started with, then let go.
    if (FStarted && Site()) {
        // Cleared before the call so that an End reached from inside EndDebug does not send it
        // again.
        FStarted = false;
        const ComPtr<IPhpWqdSite> hold(Site());
        const CallScope call(FCallDepth);
        hold->EndDebug();
    }
    FStarted = false;
    // With an outer call into the IDE still on the stack, the pointers are parked by Detach
    // instead of being released here.
    if (FCallDepth > 0) {
        Detach();
    } else {
        FSite2 = nullptr;
        FSite = nullptr;
    }
    // A stream that was never used is unmarshalled and the object dropped at once, which gives
    // back the reference it holds.
    if (FStream) {
        ComPtr<IUnknown> unused;
        CoGetInterfaceAndReleaseStream(FStream.Detach(), IUnknown::Iid, unused.OutVoid());
    }
}

// S_FALSE passes through untouched, because DebugSession::CheckPause reads it as the wish to
// pause.
HRESULT ComSiteProxy::Poll()
{
    IPhpWqdSite *site = Site();
    if (!site)
        return E_FAIL;
    HRESULT result;
    {
        const ComPtr<IPhpWqdSite> hold(site);
        const CallScope call(FCallDepth);
        result = hold->Poll();
    }
    LetGoDetached();
    return result;
}

// Turns any success code of Poll, S_FALSE included, into S_OK, so the caller learns just whether
// the IDE still answers.
HRESULT ComSiteProxy::Ping()
{
    const HRESULT result = Poll();
    return FAILED(result) ? result : S_OK;
}

void ComSiteProxy::Detach()
{
    // Without its end call: the IDE keeps its own session; the listener just stops talking to it.
    FStarted = false;
    // An empty pointer is not moved, so a second detach leaves an object parked by the first one
    // in place.
    if (FSite2)
        FDetached2 = std::move(FSite2);
    if (FSite)
        FDetached = std::move(FSite);
    FStream = nullptr;
    LetGoDetached();
}

void ComSiteProxy::LetGoDetached()
{
    if (FCallDepth > 0)
        return;
    FDetached2 = nullptr;
    FDetached = nullptr;
}

} // namespace listener
