#pragma once
// The site proxy that speaks to a real IDE component: an object of the IDE's class (the
// "siteclass" setting), created on the session thread from the class registry, or an object a
// client handed over from the main thread. It checks the extension's and the IDE's versions,
// starts the IDE's debug session with the session's requestor faces, and forwards breaks,
// errors, log output and the IDE's poll.
//
// Threads: every call but the constructor runs on the session thread, in whose apartment the IDE
// object is created or received; the IDE's calls back into the session arrive there while a
// break or error call waits for its answer.

#include "Com.h"
#include "Harwick.h"
#include "LogFormat.h"
#include "SiteProxy.h"

namespace listener {

class ComSiteProxy final : public SiteProxy {
public:
    // The listener's own version, told to the IDE and expected of the extension.
    static constexpr std::int32_t kListenerVersion = 0x215;

    // An IDE of class `siteClass`, created when the session starts.
    explicit ComSiteProxy(const GUID &siteClass);
    // An IDE object handed over from another thread of the process; the proxy owns the stream.
    ComSiteProxy(const GUID &siteClass, IMarshalStream *handedOver);
    ~ComSiteProxy() override;

    HRESULT Start(SessionOperations &session, std::uint32_t version, const std::string &banner) override;
    HRESULT OnError(std::int32_t type, const std::optional<std::string> &message, std::int32_t *mode) override;
    HRESULT OnBreak(std::int32_t reason, std::int32_t *mode) override;
    HRESULT OnLog(std::int32_t a, std::int32_t b, const std::string &name, std::int32_t c,
                  std::string_view text) override;
    void End() override;
    HRESULT Poll() override;
    HRESULT Ping() override;
    void Detach() override;

private:
    // The IDE's main interface: the second when it has it.
    IPhpWqdSite *Site() const;
    HRESULT Obtain();
    // Logs `prefix` (a format holding the class id) and, for a failure code, its system text.
    void LogWithIdeClass(HRESULT result, LogFormat<const char *> prefix) const;
    std::string ClassText() const;
    // Releases the objects a detach let go, once no call into the IDE is on the stack.
    void LetGoDetached();

    GUID FSiteClass;
    ComPtr<IPhpWqdSite2> FSite2;
    ComPtr<IPhpWqdSite> FSite;
    ComPtr<IMarshalStream> FStream;
    bool FStarted = false;
    // Calls into the IDE now on the stack: a detach inside one must not free the proxy it runs in.
    int FCallDepth = 0;
    ComPtr<IPhpWqdSite2> FDetached2;
    ComPtr<IPhpWqdSite> FDetached;
};

} // namespace listener
