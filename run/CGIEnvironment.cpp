/*
 * Turns a parsed request and the settings of a run into the strings a CGI program gets as its
 * environment. BuildCGIEnvironment appends the variables one after another, and the small
 * functions before it work out the values that are not plain copies, such as the host without its
 * port. No state is kept between calls. The client's address is looked up in reverse on each call,
 * so building the list can wait on the name service.
 */
#include "CGIEnvironment.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace run {

namespace {

std::string EditorVariable(const char *name)
{
    // getenv gives null for a variable that is not set, and a std::string must not be made from
    // null; such a variable is passed on empty.
    const char *v = std::getenv(name);
    return v ? v : "";
}

// The request path up to and including its first ".EXE" (any case), else the whole path.
std::string UrlOf(const std::string &path)
{
    for (size_t i = 0; i + 4 <= path.size(); ++i) {
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'E' (0x45) becomes 'e'
        // (0x65). So "/cgi/Run.Exe/extra" gives "/cgi/Run.Exe". The loop's i + 4 <= size() keeps
        // all four reads inside the path, also for very short ones.
        if (path[i] == '.' && (path[i + 1] | 0x20) == 'e' && (path[i + 2] | 0x20) == 'x' && (path[i + 3] | 0x20) == 'e')
            return path.substr(0, i + 4);
    }
    return path;
}

// The name a reverse lookup of the numeric address gives, or the address itself.
std::string ReverseLookup(const std::string &address)
{
    // Zeroed first, because inet_pton fills in only the address; the family is set once the text
    // has proved to be of that kind.
    sockaddr_storage ss{};
    socklen_t len = 0;
    auto *in4 = reinterpret_cast<sockaddr_in *>(&ss);
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&ss);
    if (::inet_pton(AF_INET, address.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        len = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        len = sizeof(sockaddr_in6);
    } else {
        // Text that is no numeric address comes back as it is, without a lookup.
        return address;
    }
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes a missing name an error instead of a numeric text, so that case ends in
    // the fallback below.
    if (::getnameinfo(reinterpret_cast<sockaddr *>(&ss), len, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0)
        return host;
    return address;
}

} // namespace

std::string HostWithoutPort(const std::string &Host)
{
    // A bracketed IPv6 address has colons of its own, so the port can only follow the "]". Without
    // a closing bracket the value is returned whole.
    if (!Host.empty() && Host.front() == '[') {
        const size_t close = Host.find(']');
        return close == std::string::npos ? Host : Host.substr(0, close + 1);
    }
    // "localhost:8080" gives "localhost"; without a colon nothing is cut.
    const size_t colon = Host.find(':');
    return colon == std::string::npos ? Host : Host.substr(0, colon);
}

std::vector<std::string> BuildCGIEnvironment(const TCGIEnvironmentInput &In)
{
    // Request is null by default and is not tested here, so the caller must set it.
    const platform::http::THttpRequest &r = *In.Request;
    std::vector<std::string> env;
    env.reserve(48);
    auto add = [&](const char *name, const std::string &value) {
        std::string e(name);
        e += '=';
        e += value;
        env.push_back(std::move(e));
    };
    // The header by its name; then without a leading "HTTP_"; then with "_" read as "-".
    auto lookup = [&](std::string name) {
        // The name is taken by value because it is rewritten below. "CACHE_CONTROL" is tried as it
        // stands and, if that gives nothing, as "CACHE-CONTROL". An empty header counts as not
        // found.
        std::string v = r.Header(name);
        if (v.empty() && name.rfind("HTTP_", 0) == 0)
            v = r.Header(std::string_view(name).substr(5));
        if (v.empty()) {
            for (char &ch : name)
                if (ch == '_')
                    ch = '-';
            v = r.Header(name);
        }
        return v;
    };
    const std::string url = UrlOf(r.Path);
    // The length of the body received: a chunked body has no Content-Length header to copy.
    const std::string contentLength =
        (r.BodySize() > 0 || r.HasHeader("Content-Length")) ? std::to_string(r.BodySize()) : std::string();

    // Left out altogether, not sent empty, when there is no server. The PHP variables below depend
    // on their switch in the same way.
    if (In.HasServer)
        add("SERVER_SOFTWARE", In.ServerSoftware);
    add("HTTP_CONTENT_TYPE", r.Header("Content-Type"));
    add("CONTENT_TYPE", r.Header("Content-Type"));
    add("URL", url);
    if (In.PHPSupport) {
        add("PHPRC", In.PHPIniPath);
        // A php-cgi built to demand a redirect from the web server refuses to run without
        // REDIRECT_STATUS.
        add("REDIRECT_STATUS", "200");
        add("HTTP_REDIRECT_STATUS", "200");
        add("REDIRECT_URL", r.Path);
    }
    add("CONTENT_LENGTH", contentLength);
    // The header as the client sent it, which may differ from CONTENT_LENGTH: a chunked body of 20
    // bytes gives 20 there and an empty value here.
    add("HTTP_CONTENT_LENGTH", r.Header("Content-Length"));
    add("SERVER_NAME", HostWithoutPort(r.Header("Host")));
    add("SERVER_PROTOCOL", r.Version);
    add("SERVER_PORT", std::to_string(r.LocalPort));
    add("GATEWAY_INTERFACE", "CGI/1.1");
    add("REQUEST_METHOD", r.Method);
    add("SCRIPT_NAME", In.HasScript ? In.ScriptName : url);
    // For every method: a form posted to "page.php?id=5" keeps its id in $_GET.
    add("QUERY_STRING", r.Query);
    add("REMOTE_ADDR", r.ClientAddress);
    add("REMOTE_HOST", ReverseLookup(r.ClientAddress));
    add("SystemRoot", EditorVariable("SystemRoot"));
    add("COMSPEC", EditorVariable("COMSPEC"));
    add("WINDIR", EditorVariable("WINDIR"));
    add("PATH", EditorVariable("PATH"));
    // The caller's PathInfo wins, then the rest after the script, then the whole path. HasScript
    // is tested rather than the text, so a script with nothing after it gets an empty PATH_INFO.
    add("PATH_INFO", !In.PathInfo.empty() ? In.PathInfo : In.HasScript ? In.ScriptPathInfo : r.Path);
    add("REQUEST_URI", r.Path);
    add("PATH_TRANSLATED", In.PathTranslated);
    add("SCRIPT_FILENAME", In.Program);
    add("HTTP_DATE", lookup("DATE"));
    add("HTTP_CACHE_CONTROL", lookup("CACHE_CONTROL"));
    add("HTTP_ACCEPT", lookup("ACCEPT"));
    add("HTTP_FROM", lookup("FROM"));
    add("HTTP_HOST", lookup("HOST"));
    add("HTTP_IF_MODIFIED_SINCE", lookup("IF-MODIFIED-SINCE"));
    add("HTTP_REFERER", lookup("REFERER"));
    add("HTTP_CONTENT_ENCODING", lookup("CONTENT-ENCODING"));
    add("HTTP_CONTENT_VERSION", lookup("CONTENT-VERSION"));
    add("HTTP_DERIVED_FROM", lookup("DERIVED-FROM"));
    add("HTTP_EXPIRES", lookup("EXPIRES"));
    add("HTTP_TITLE", lookup("TITLE"));
    add("HTTP_CONNECTION", lookup("CONNECTION"));
    add("HTTP_AUTHORIZATION", lookup("AUTHORIZATION"));
    add("HTTP_ACCEPT_LANGUAGE", lookup("ACCEPT-LANGUAGE"));
    add("HTTP_ACCEPT_ENCODING", lookup("ACCEPT-ENCODING"));
    add("HTTP_USER_AGENT", r.Header("User-Agent"));
    add("HTTP_COOKIE", r.Header("cookie"));
    add("SERVER_ADDR", r.LocalAddress);
    add("DOCUMENT_ROOT", In.DocumentRoot);
    add("SERVER_ADMIN", In.ServerAdmin);
    return env;
}

} // namespace run
