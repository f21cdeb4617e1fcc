#pragma once
// Makes one page run under the debugger extension so that the extension connects back to the
// listener: a fresh session id, the session cookie naming it and the listening port, and then
// either a request for the page to its web server carrying that cookie, or the script run through
// a CGI program (php-cgi) as a child with a CGI/1.1 environment carrying it. What the launch
// leaves running goes into the launch record. Runs on the listener's main thread.

#include "CgiProcess.h"
#include "HResult.h"
#include "NameValueList.h"

#include <cstdint>
#include <string>

namespace listener {

// How a page is launched.
enum DebugMode : int {
    kModeByScheme = 0, // "http" URLs over HTTP, anything else as a CGI child
    kModeCgi = 1,
    kModeHttp = 2,
};

// A request to debug one page (made from the IDE's request).
struct DebugRequest {
    int Mode = kModeByScheme;
    int AcceptTimeoutMs = 0;
    int FirstPacketTimeoutMs = 0;
    int Port = 0; // 0: the first free port from 10001; written back once listening
    std::string BindAddress;
    std::uint32_t SessionFlags = 0;
    std::string Url;     // HTTP: the page's address; CGI: the script, optionally "?" and a query
    NameValueList Pairs; // HTTP: extra header fields; CGI: extra environment variables
    std::string Program; // CGI: the program, a path or a bare name looked up on PATH
};

// The mode a request comes to: kModeCgi or kModeHttp, or -1 when it is refused (an unknown
// mode, or an "https" URL, which the listener cannot request and must not send the cookie for).
int EffectiveMode(const DebugRequest &request);

// A new session id: seconds since midnight UTC (6 digits), the microseconds (6), a process-wide
// counter (at least 4) and 10 random digits, so that no other process can guess it.
std::string MakeSessionId();
// "WQDSESSID=<id>@clienthost:<port>".
std::string SessionCookie(const std::string &sessionId, int port);

// Makes the session id into the launch record and starts the page. S_OK when the page was
// requested or the child started; E_FAIL with the reason in the record's status otherwise.
HRESULT LaunchUrl(const DebugRequest &request, CgiProcess &launch);
HRESULT LaunchHttp(const DebugRequest &request, CgiProcess &launch, const std::string &cookie);
HRESULT LaunchCgi(const DebugRequest &request, CgiProcess &launch, const std::string &cookie);

// The CGI environment for the request's script: 0, or -1 when the script file is not found.
int BuildCgiEnvironment(const DebugRequest &request, NameValueList &environment);
// "HTTP_" and the name in upper case, anything but letters and digits as "_".
std::string HeaderToCgiName(const std::string &name);
// Looks a program up: a name holding "/" is taken as it stands, a bare name is searched on PATH
// only (never in the current folder) and must be an executable regular file. On success `name`
// becomes the full path.
bool FindProgram(std::string &name);
// Looks a script up: a name holding "/" is taken as it stands, a bare name in the current folder
// and then on PATH; it must be a readable file. On success `name` becomes the full path.
bool FindScript(std::string &name);
// The text before the last "/"; empty when there is none.
std::string FolderOf(const std::string &path);

} // namespace listener
