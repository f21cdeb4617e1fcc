#pragma once
// The IDE as a debug session sees it: the operations the session calls on its thread to hand the
// IDE start-up, breaks, errors and log output and to ask whether it is still there. The object
// that really speaks to an IDE component implements this; a session owns its proxy and destroys
// it when it closes.
//
// Results are HRESULTs as the IDE answers them. Run modes are the IDE's answer to a break or an
// error: 0 stop, 1 continue, 2 to 4 the IDE's stepping modes, 5 not decided yet (ask again).

#include "HResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace listener {

class SessionOperations;

// The IDE's run modes.
inline constexpr std::int32_t kModeStop = 0;
inline constexpr std::int32_t kModeContinue = 1;
inline constexpr std::int32_t kModeUndecided = 5;

class SiteProxy {
public:
    virtual ~SiteProxy() = default;

    // Starts the IDE's debug session for `session`, whose extension reported `version`
    // (major * 256 + minor) and `banner`. S_OK: the IDE accepted; S_FALSE (or any positive
    // result): it declined; negative: it failed. The proxy is ended after anything but S_OK.
    virtual HRESULT Start(SessionOperations &session, std::uint32_t version, const std::string &banner) = 0;
    // An error of the script: its type and message (none when the extension sent no text).
    virtual HRESULT OnError(std::int32_t type, const std::optional<std::string> &message, std::int32_t *mode) = 0;
    // A break for `reason`.
    virtual HRESULT OnBreak(std::int32_t reason, std::int32_t *mode) = 0;
    // One piece of log output.
    virtual HRESULT OnLog(std::int32_t a, std::int32_t b, const std::string &name, std::int32_t c,
                          std::string_view text) = 0;
    // Ends the IDE's debug session when it was started, and lets the IDE object go.
    virtual void End() = 0;
    // S_OK: go on; S_FALSE: the user asked for a pause; an error: the IDE cannot be reached.
    virtual HRESULT Poll() = 0;
    // The same question, for a session that waits for the IDE to decide: a negative answer is
    // returned, anything else is S_OK.
    virtual HRESULT Ping() = 0;
    // The IDE asked to be let go: the proxy drops the IDE object without ending the IDE's session,
    // and answers every later call as one without an IDE. A proxy that holds no IDE object has
    // nothing to let go.
    virtual void Detach() {}
};

} // namespace listener
