/*
 * Launches a page for debugging and leaves the running socket or child in the launch record.
 * LaunchUrl makes the session id and cookie, and EffectiveMode decides which way to go. LaunchHttp
 * checks the request's texts, builds a GET request, sends it before a deadline and hands the
 * socket to the record. LaunchCgi builds the child's environment, finds the program, spawns it and
 * attaches the child. On failure, the status in the record tells which stage was not passed.
 */
#include "UrlLaunch.h"

#include "SpawnChild.h"
#include "UrlParts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listener {

namespace {

// The port named in the cookie when the request's own port is 0.
constexpr int kDefaultJitPort = 10001;

std::string Upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && Upper(a) == Upper(b);
}

// Characters that would split a request into header lines of the caller's making.
bool BreaksRequest(const std::string &text)
{
    // The length is given because the set includes a NUL, at which a plain literal would end.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string Environment(const char *name, bool *set = nullptr)
{
    // An unset variable reads as empty text; `set` tells it from one that is set but empty.
    const char *value = std::getenv(name);
    if (set)
        *set = value != nullptr;
    return value ? value : "";
}

// Puts the current folder before a relative path: "bin/php-cgi" in "/srv" becomes
// "/srv/bin/php-cgi". Links and ".." are not resolved, and the path comes back unchanged when the
// current folder cannot be read.
std::string MadeFull(const std::string &path)
{
    if (path.empty() || path.front() == '/')
        return path;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here))
        return path;
    return std::string(here) + "/" + path;
}

bool IsReadableFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool IsExecutableFile(const std::string &path)
{
    // A folder can pass the X_OK test as well, so the regular-file check is needed. stat follows
    // links, so a link to a program counts.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Searches `name` in the folders of PATH, in order.
bool OnPath(std::string &name, bool (*fits)(const std::string &))
{
    // `name` is changed only when a file fits; on false it is still the bare name.
    const std::string path = Environment("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        // At the last entry find gives npos, which min turns into the length. For "/usr/bin:/bin"
        // (13 characters) `end` is 8 and then 13, and `start` becomes 9 and then 14, which ends
        // the loop.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        // An empty entry would mean the current folder, which is never searched.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + "/" + name;
        if (fits(candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

// The time left until `deadline`, in ms (at least 0).
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A deadline already passed must give 0, because poll takes a negative time-out as waiting
    // without limit.
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits for `events` on `socket` until the deadline; false on time-out or error.
bool WaitFor(int socket, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd watched{socket, events, 0};
        // The time left is worked out anew on each round, so signals that interrupt poll do not
        // lengthen the wait.
        const int ready = ::poll(&watched, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (watched.revents & events) != 0;
    }
}

// Connects to `address`:`port` and sends `text`, all within the deadline.
bool ConnectAndSend(int socket, in_addr address, int port, const std::string &text,
                    std::chrono::steady_clock::time_point deadline)
{
    // The socket must be non-blocking, or connect and send could outlast the deadline. On failure
    // it stays open and belongs to the caller.
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    peer.sin_addr = address;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        // A non-blocking connect usually goes on in the background. The socket turning writable
        // says only that the attempt is over; SO_ERROR then tells whether it succeeded.
        if (errno != EINPROGRESS || !WaitFor(socket, POLLOUT, deadline))
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return false;
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take just part of the text, so `sent` marks where to go on. MSG_NOSIGNAL makes
        // a connection closed by the server an error here instead of a SIGPIPE, which by default
        // ends the process.
        const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The send buffer is full: wait until there is room, within the same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(socket, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// Sets a header field by a name compared ignoring case, as HTTP compares field names.
void SetField(NameValueList &fields, const std::string &name, const std::string &value, int mode)
{
    // The spelling already in the list is passed to Set, so a caller's "host" reaches the entry
    // made as "Host". The loop is left at once because Set works on the list being walked.
    for (const NameValueList::Pair &pair : fields.Pairs()) {
        if (SameIgnoringCase(pair.Name, name)) {
            fields.Set(pair.Name, value, mode);
            return;
        }
    }
    fields.Set(name, value, mode);
}

// The IPv4 address of a dotted address or a host name (its first address).
bool ResolveHost(const std::string &name, in_addr &address)
{
    // A dotted address is taken directly, without a name lookup.
    if (::inet_pton(AF_INET, name.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // The hints ask for AF_INET alone, so the first result can be read as a sockaddr_in.
    address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace

int EffectiveMode(const DebugRequest &request)
{
    // The scheme is checked before the mode, so an "https" URL is refused even when the request
    // names a mode itself.
    UrlParts url;
    url.Parse(request.Url);
    // No page is requested over TLS: the cookie must never travel in clear to where a secure
    // page was meant.
    if (Upper(url.Scheme) == "HTTPS")
        return -1;
    switch (request.Mode) {
    case kModeCgi:
    case kModeHttp:
        return request.Mode;
    case kModeByScheme:
        return Upper(url.Scheme) == "HTTP" ? kModeHttp : kModeCgi;
    default:
        return -1;
    }
}

std::string MakeSessionId()
{
    // Atomic, and it keeps ids apart that are made within the same millisecond.
    static std::atomic<unsigned> counter{0};
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long msOfDay = now % (24LL * 3600 * 1000);
    std::uint64_t random = 0;
    // Repeated until all eight bytes have arrived, since the call can be interrupted by a signal.
    while (::getrandom(&random, sizeof random, 0) != sizeof random) {
    }
    char text[64];
    // At 01:02:03.456 UTC msOfDay is 3723456, which gives "003723" and "456000". The clock is read
    // in milliseconds, so the second group ends in three zeros. With a ten-digit counter the text
    // has 32 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%06lld%06lld%04u%010llu", msOfDay / 1000, (msOfDay % 1000) * 1000,
                  ++counter, static_cast<unsigned long long>(random % 10000000000ULL));
    return text;
}

std::string SessionCookie(const std::string &sessionId, int port)
{
    return "WQDSESSID=" + sessionId + "@clienthost:" + std::to_string(port);
}

HRESULT LaunchUrl(const DebugRequest &request, CgiProcess &launch)
{
    launch.Status = kLaunchOk;
    launch.SessionId = MakeSessionId();
    // The cookie tells the extension which port to connect back to, so a port chosen by the
    // listener must be in the request before this line.
    const std::string cookie = SessionCookie(launch.SessionId, request.Port == 0 ? kDefaultJitPort : request.Port);
    switch (EffectiveMode(request)) {
    case kModeCgi:
        return LaunchCgi(request, launch, cookie);
    case kModeHttp:
        return LaunchHttp(request, launch, cookie);
    default:
        launch.Status = kLaunchNoUrl;
        return E_FAIL;
    }
}

HRESULT LaunchHttp(const DebugRequest &request, CgiProcess &launch, const std::string &cookie)
{
    // The status is set to the reason for failure before each stage, so an early return needs to
    // add nothing; success is recorded at the very end.
    launch.Status = kLaunchNoUrl;
    UrlParts url;
    url.Parse(request.Url);
    if (url.Result != 0 || Upper(url.Scheme) == "HTTPS" || BreaksRequest(request.Url))
        return E_FAIL;
    // Names and values are checked before a socket is opened, because they go into the header as
    // they are.
    for (const NameValueList::Pair &pair : request.Pairs.Pairs()) {
        if (BreaksRequest(pair.Name) || BreaksRequest(pair.Value))
            return E_FAIL;
    }

    NameValueList fields;
    fields.Set("", "GET " + (url.Path.empty() ? std::string("/") : url.Path)
                   + (url.Query.empty() ? std::string() : "?" + url.Query) + " HTTP/1.1",
               NameValueList::kReplace);
    fields.Set("Accept", "*/*", NameValueList::kReplace);
    fields.Set("Host", url.Host, NameValueList::kReplace);
    fields.Set("Connection", "Keep-Alive", NameValueList::kReplace);
    for (const NameValueList::Pair &pair : request.Pairs.Pairs()) {
        // A name alone is no header field.
        if (!pair.Name.empty() && !pair.Value.empty())
            SetField(fields, pair.Name, pair.Value, NameValueList::kReplace);
    }
    // Set after the request's own fields, so that a "Cookie" among them is extended by the session
    // cookie and cannot replace it.
    SetField(fields, "Cookie", cookie, NameValueList::kAppendSemicolon);
    const std::string text = fields.Join(": ", "\r\n") + "\r\n";

    launch.Status = kLaunchNoSocket;
    // Non-blocking, as ConnectAndSend needs for its deadline, and close-on-exec, so that a program
    // started later does not inherit the connection.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return E_FAIL;
    launch.Status = kLaunchServerFailed;
    // The clock starts before the name lookup, so time spent there shortens what is left for
    // connecting and sending. A negative time-out counts as 0.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(request.AcceptTimeoutMs, 0));
    in_addr address{};
    // The steps run in this order and stop at the first failure. The socket belongs to this
    // function until AttachSocket succeeds, so a failure up to then closes it here. A URL without
    // a port means port 80.
    if (!ResolveHost(url.Host, address) || !ConnectAndSend(socket, address, url.Port == 0 ? 80 : url.Port, text, deadline)
        || launch.Output.AttachSocket(socket) != 0) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return E_FAIL;
    }
    launch.Status = kLaunchOk;
    return S_OK;
}

HRESULT LaunchCgi(const DebugRequest &request, CgiProcess &launch, const std::string &cookie)
{
    NameValueList environment;
    // The script is looked up before the program, so when both are missing the status names the
    // script.
    if (BuildCgiEnvironment(request, environment) != 0) {
        launch.Status = kLaunchNoScript;
        return E_FAIL;
    }
    // A "Cookie" pair of the request has become HTTP_COOKIE by now, so the session cookie is
    // appended to it.
    environment.Set("HTTP_COOKIE", cookie, NameValueList::kAppendSemicolon);
    const std::vector<std::string> strings = EnvStrings::FromList(environment, "=");
    std::string program = request.Program;
    if (!FindProgram(program)) {
        launch.Status = kLaunchNoProgram;
        return E_FAIL;
    }
    // A child that did not start comes back with Pid 0 and both descriptors -1. AttachChild
    // receives these as they are, and its answer is the result of the launch.
    const SpawnedChild child = SpawnChild(program, strings, FolderOf(program));
    return launch.AttachChild(child.Pid, child.Output, child.Error);
}

int BuildCgiEnvironment(const DebugRequest &request, NameValueList &environment)
{
    // Splits at the first "?": "/srv/a.php?x=1" gives "/srv/a.php" and "x=1". Without one the
    // whole text is the script and the query is empty. On -1 the caller's list has not been
    // touched.
    const std::size_t mark = request.Url.find('?');
    std::string script = request.Url.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : request.Url.substr(mark + 1);
    if (!FindScript(script))
        return -1;
    environment.Clear();
    const auto set = [&environment](const std::string &name, const std::string &value) {
        environment.Set(name, value, NameValueList::kReplace);
    };
    set("PATH", Environment("PATH"));
    // Passed on only when set, so that an unset variable does not turn into an empty one. Apart
    // from these and PATH, nothing is taken over from the listener's environment.
    for (const char *name : {"PHPRC", "COMSPEC", "SystemRoot", "WINDIR"}) {
        bool present = false;
        const std::string value = Environment(name, &present);
        if (present)
            set(name, value);
    }
    set("REDIRECT_QUERY_STRING", query);
    set("REDIRECT_STATUS", "200");
    set("REDIRECT_URL", script);
    set("SERVER_SOFTWARE", "WQD/2.1");
    set("SERVER_NAME", "localhost");
    set("SERVER_ADDR", "127.0.0.1");
    set("SERVER_PORT", "80");
    set("REMOTE_ADDR", "127.0.0.1");
    set("SCRIPT_FILENAME", request.Program);
    set("GATEWAY_INTERFACE", "CGI/1.1");
    set("SERVER_PROTOCOL", "HTTP/1.1");
    set("REQUEST_METHOD", "GET");
    set("QUERY_STRING", query);
    set("REQUEST_URI", request.Url);
    set("PATH_INFO", script);
    set("PATH_TRANSLATED", script);
    // The "HTTP_" prefix keeps these pairs from replacing a variable set above. Names that become
    // equal share one variable: "X-A" and "x_a" are both HTTP_X_A, and the later value stays.
    for (const NameValueList::Pair &pair : request.Pairs.Pairs())
        set(HeaderToCgiName(pair.Name), pair.Value);
    return 0;
}

std::string HeaderToCgiName(const std::string &name)
{
    std::string cgi = "HTTP_";
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // "X-Trace-Id" becomes "HTTP_X_TRACE_ID". The 0x80 limit keeps the result independent of
        // the locale; a character of two UTF-8 bytes becomes "__".
        cgi += std::isalnum(u) && u < 0x80 ? char(std::toupper(u)) : '_';
    }
    return cgi;
}

bool FindProgram(std::string &name)
{
    if (name.empty())
        return false;
    // A slash anywhere makes the name a path, so "./php-cgi" reaches the current folder while
    // "php-cgi" does not.
    if (name.find('/') != std::string::npos) {
        if (!IsReadableFile(name))
            return false;
        // The child starts in the program's folder, where a relative path would mean another file.
        name = MadeFull(name);
        return true;
    }
    return OnPath(name, IsExecutableFile);
}

bool FindScript(std::string &name)
{
    if (name.empty())
        return false;
    // A bare name that is readable in the current folder wins over PATH. The test inside matters
    // for names with a slash, which have not been checked yet.
    if (name.find('/') != std::string::npos || IsReadableFile(name)) {
        if (!IsReadableFile(name))
            return false;
        // The child runs in another folder: the script is named by its full path.
        name = MadeFull(name);
        return true;
    }
    return OnPath(name, IsReadableFile);
}

std::string FolderOf(const std::string &path)
{
    // "/usr/bin/php-cgi" gives "/usr/bin", without the closing slash.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace listener
