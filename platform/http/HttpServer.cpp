#include "HttpServer.h"

#include "ConnectionWatch.h"
#include "HandlerPool.h"
#include "OutputSpool.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::http {

// Per request: created when the request line arrives, freed when the request is done.
struct THttpServer::TConnection {
    std::string RawUri;
    std::string Path;
    bool HeadersSeen = false;
    bool Answered = false;
    bool TooLarge = false;
    // The request framed its body two ways: answered, then the connection is closed, so that
    // nothing after it is read as a request of its own.
    bool CloseAfter = false;
    // The handler runs on the pool while the connection is suspended; once it has filled
    // Response (or failed) the connection is resumed and the answer queued.
    bool Dispatched = false;
    bool HandlerFailed = false;
    std::unique_ptr<THttpResponse> Response;
    // The body so far: in memory up to the server's BodyMemoryLimit, then in a private file.
    std::unique_ptr<TOutputSpool> Body;
    int BodyFile = -1;
    ~TConnection()
    {
        if (BodyFile >= 0)
            ::close(BodyFile);
    }
};

namespace {

const char kInternalError[] = "<html><head><title>Error</title></head><body><h1>Internal Server Error</h1></body></html>";

void AddressText(const sockaddr *sa, std::string &address, uint16_t &port)
{
    char buf[INET6_ADDRSTRLEN] = {0};
    if (!sa)
        return;
    if (sa->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(sa);
        ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
        port = ntohs(in->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(sa);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        port = ntohs(in6->sin6_port);
    }
    address = buf;
}

MHD_Result QueueText(MHD_Connection *c, unsigned status, const char *text, bool close = false)
{
    MHD_Response *r = MHD_create_response_from_buffer(std::strlen(text), const_cast<char *>(text),
                                                      MHD_RESPMEM_PERSISTENT);
    if (!r)
        return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html");
    if (close)
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result rc = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return rc;
}

MHD_Result CollectHeader(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<THeaderList *>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// Content-Length headers: how many, and whether they all say the same.
struct TLengthHeaders {
    int Count = 0;
    bool Differ = false;
    std::string First;
};

MHD_Result CountLength(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *lengths = static_cast<TLengthHeaders *>(cls);
    if (!key || !SameTextAscii(key, MHD_HTTP_HEADER_CONTENT_LENGTH))
        return MHD_YES;
    const std::string v = value ? value : "";
    if (lengths->Count++ == 0)
        lengths->First = v;
    else if (v != lengths->First)
        lengths->Differ = true;
    return MHD_YES;
}

MHD_Result QueueResponse(MHD_Connection *c, THttpResponse &response, bool close)
{
    MHD_Response *r = nullptr;
    if (response.HasBodyFile()) {
        off_t offset = 0;
        uint64_t size = 0;
        const int fd = response.TakeBodyFile(offset, size);
        r = MHD_create_response_from_fd_at_offset64(size, fd, uint64_t(offset));
        if (!r)
            ::close(fd);
    } else {
        auto *body = new std::string(response.TakeBody());
        r = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(), [](void *p) { delete static_cast<std::string *>(p); }, body);
        if (!r)
            delete body;
    }
    if (!r)
        return MHD_NO;
    for (const auto &h : response.HeaderLines) {
        // MHD refuses what it must own itself (a Content-Length, say); the line is dropped then.
        if (MHD_add_response_header(r, h.first.c_str(), h.second.c_str()) != MHD_YES)
            qWarning("HTTP server: header line \"%s\" not sent", h.first.c_str());
    }
    if (!response.HasHeader("Content-Type") && !response.ContentType.empty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.ContentType.c_str());
    if (close && !response.HasHeader(MHD_HTTP_HEADER_CONNECTION))
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    const int status = response.StatusCode >= 100 && response.StatusCode <= 999 ? response.StatusCode : 500;
    const MHD_Result rc = MHD_queue_response(c, unsigned(status), r);
    MHD_destroy_response(r);
    return rc;
}

} // namespace

// The C callbacks of the daemon, with access to the server's private parts.
struct THandlerGlue {
    static void *UriLog(void *, const char *uri, MHD_Connection *)
    {
        auto *conn = new THttpServer::TConnection;
        conn->RawUri = uri ? uri : "";
        return conn;
    }

    // Paths are decoded by the server itself, so that a decoded NUL cannot cut one short.
    static size_t KeepEscapes(void *, MHD_Connection *, char *s) { return std::strlen(s); }

    static TConnectionWatch::TEntry *WatchEntry(MHD_Connection *c)
    {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<TConnectionWatch::TEntry *>(info->socket_context) : nullptr;
    }

    static void Connection(void *cls, MHD_Connection *c, void **socket_context, MHD_ConnectionNotificationCode code)
    {
        TConnectionWatch *watch = static_cast<THttpServer *>(cls)->FWatch.get();
        if (!watch)
            return;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socket_context = info ? watch->Started(info->connect_fd) : nullptr;
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            watch->Closed(static_cast<TConnectionWatch::TEntry *>(*socket_context));
            *socket_context = nullptr;
        }
    }

    static void Completed(void *cls, MHD_Connection *c, void **con_cls, MHD_RequestTerminationCode)
    {
        if (TConnectionWatch *watch = static_cast<THttpServer *>(cls)->FWatch.get())
            watch->RequestDone(WatchEntry(c));
        delete static_cast<THttpServer::TConnection *>(*con_cls);
        *con_cls = nullptr;
    }

    static void Log(void *, const char *fmt, va_list ap)
    {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        qWarning("HTTP server: %s", buf);
    }

    static MHD_Result Access(void *cls, MHD_Connection *c, const char *url, const char *method,
                             const char *version, const char *upload_data, size_t *upload_data_size,
                             void **con_cls)
    {
        auto *server = static_cast<THttpServer *>(cls);
        auto *conn = static_cast<THttpServer::TConnection *>(*con_cls);
        if (!conn) {
            conn = new THttpServer::TConnection;
            *con_cls = conn;
        }
        if (!conn->HeadersSeen) {
            conn->HeadersSeen = true;
            if (server->FWatch)
                server->FWatch->HeadReceived(WatchEntry(c));
            const char *host = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
            if (host && !THttpServer::IsLoopbackHost(host)) {
                conn->Answered = true;
                return QueueText(c, MHD_HTTP_FORBIDDEN,
                                 "<html><head><title>Error</title></head><body><h1>Forbidden</h1></body></html>");
            }
            if (!THttpServer::DecodePath(url ? url : "", conn->Path)) {
                conn->Answered = true;
                return QueueText(c, MHD_HTTP_BAD_REQUEST,
                                 "<html><head><title>Error</title></head><body><h1>Bad Request</h1></body></html>");
            }
            // Two lengths that disagree leave the body's end to a guess, which a proxy in front
            // may guess differently: refused. A length beside a chunked body is ignored, but
            // the connection ends after the answer.
            TLengthHeaders lengths;
            MHD_get_connection_values(c, MHD_HEADER_KIND, &CountLength, &lengths);
            if (lengths.Differ) {
                conn->Answered = true;
                return QueueText(c, MHD_HTTP_BAD_REQUEST,
                                 "<html><head><title>Error</title></head><body><h1>Bad Request</h1></body></html>", true);
            }
            if (lengths.Count > 0 && MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING))
                conn->CloseAfter = true;
            if (const char *length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
                if (std::strtoull(length, nullptr, 10) > server->MaxBodySize())
                    conn->TooLarge = true;
            }
            if (conn->TooLarge) {
                conn->Answered = true;
                return QueueText(c, MHD_HTTP_CONTENT_TOO_LARGE,
                                 "<html><head><title>Error</title></head><body><h1>Request Entity Too Large</h1></body></html>");
            }
            return MHD_YES;
        }
        if (*upload_data_size != 0) {
            // A chunked body announces no length: it is read on, and dropped once too large.
            if (!conn->TooLarge) {
                const uint64_t held = conn->Body ? conn->Body->Size() : 0;
                if (held + *upload_data_size > server->MaxBodySize()) {
                    conn->TooLarge = true;
                    conn->Body.reset();
                } else {
                    try {
                        if (!conn->Body)
                            conn->Body = std::make_unique<TOutputSpool>(server->BodyMemoryLimit());
                        conn->Body->Append(upload_data, *upload_data_size);
                    } catch (const std::exception &e) {
                        qWarning("HTTP server: cannot keep a request body: %s", e.what());
                        return MHD_NO;
                    }
                }
            }
            *upload_data_size = 0;
            return MHD_YES;
        }
        if (conn->Dispatched)
            return Answer(c, conn);
        if (conn->Answered)
            return MHD_YES;
        conn->Answered = true;
        if (conn->TooLarge)
            return QueueText(c, MHD_HTTP_CONTENT_TOO_LARGE,
                             "<html><head><title>Error</title></head><body><h1>Request Entity Too Large</h1></body></html>");

        THttpRequest request;
        request.Method = method ? method : "";
        request.Path = std::move(conn->Path);
        request.RawPath = url ? url : "";
        if (const size_t q = conn->RawUri.find('?'); q != std::string::npos)
            request.Query = conn->RawUri.substr(q + 1);
        request.Version = version ? version : "";
        MHD_get_connection_values(c, MHD_HEADER_KIND, &CollectHeader, &request.Headers);
        if (conn->Body && conn->Body->Spooled()) {
            request.BodyFileSize = conn->Body->Size();
            conn->BodyFile = conn->Body->TakeFile();
            request.BodyFile = conn->BodyFile;
        } else if (conn->Body) {
            request.Body = conn->Body->TakeMemory();
        }
        conn->Body.reset();
        if (const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            AddressText(info->client_addr, request.ClientAddress, request.ClientPort);
        if (server->FLocalKnown) {
            request.LocalAddress = server->FAddress;
            request.LocalPort = server->FPort;
        } else if (const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            sockaddr_storage local{};
            socklen_t len = sizeof local;
            if (::getsockname(info->connect_fd, reinterpret_cast<sockaddr *>(&local), &len) == 0)
                AddressText(reinterpret_cast<sockaddr *>(&local), request.LocalAddress, request.LocalPort);
        }

        if (server->FDirectHandler && request.BodyFile < 0) {
            THttpResponse response;
            bool answered = false;
            try {
                answered = server->FDirectHandler(request, response);
            } catch (const std::exception &e) {
                qWarning("HTTP server: request handler failed: %s", e.what());
                return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kInternalError, conn->CloseAfter);
            } catch (...) {
                qWarning("HTTP server: request handler failed");
                return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kInternalError, conn->CloseAfter);
            }
            if (answered)
                return QueueResponse(c, response, conn->CloseAfter);
        }

        // The connection rests until the pool has run the handler; the polling thread serves the
        // others meanwhile. Suspended first, so that a quick handler cannot resume it before.
        conn->Dispatched = true;
        MHD_suspend_connection(c);
        const bool posted = server->FPool->Post([server, c, conn, request = std::move(request)] {
            auto response = std::make_unique<THttpResponse>();
            try {
                if (server->FHandler)
                    server->FHandler(request, *response);
                else
                    response->StatusCode = 404;
            } catch (const std::exception &e) {
                qWarning("HTTP server: request handler failed: %s", e.what());
                conn->HandlerFailed = true;
            } catch (...) {
                qWarning("HTTP server: request handler failed");
                conn->HandlerFailed = true;
            }
            conn->Response = std::move(response);
            MHD_resume_connection(c);
        });
        if (!posted) {
            // The server is stopping: no handler starts any more.
            conn->Response = std::make_unique<THttpResponse>();
            conn->Response->StatusCode = MHD_HTTP_SERVICE_UNAVAILABLE;
            conn->Response->SetBody("<html><head><title>Error</title></head><body><h1>Service Unavailable</h1></body></html>");
            conn->CloseAfter = true;
            MHD_resume_connection(c);
        }
        return MHD_YES;
    }

    // Called again once the pool has resumed the connection.
    static MHD_Result Answer(MHD_Connection *c, THttpServer::TConnection *conn)
    {
        conn->Dispatched = false;
        if (conn->HandlerFailed || !conn->Response)
            return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kInternalError, conn->CloseAfter);
        return QueueResponse(c, *conn->Response, conn->CloseAfter);
    }
};

THttpServer::THttpServer(QObject *AOwner) : TComponent(AOwner) {}

THttpServer::~THttpServer() { Stop(); }

QString THttpServer::SoftwareName() { return QStringLiteral("YJB PHP Editor HTTP Server"); }

void THttpServer::Start(const std::string &Address, uint16_t Port)
{
    if (FDaemon)
        throw EHttpServerError(QStringLiteral("The server is already listening"));
    std::string host = Address;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    sockaddr_storage addr{};
    socklen_t addrLen = 0;
    auto *in4 = reinterpret_cast<sockaddr_in *>(&addr);
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&addr);
    if (::inet_pton(AF_INET, host.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(Port);
        addrLen = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(Port);
        addrLen = sizeof(sockaddr_in6);
    } else {
        throw EHttpServerError(QStringLiteral("Cannot listen on %1: not a numeric address")
                                   .arg(QString::fromStdString(Address)));
    }
    const QString where = QStringLiteral("%1 port %2").arg(QString::fromStdString(Address)).arg(Port);
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw EHttpServerError(QStringLiteral("Cannot listen on %1: %2").arg(where, QString::fromLocal8Bit(std::strerror(errno))));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (addr.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // A connection is handed over only once its first bytes have come: the polling thread then
    // wakes once per connection instead of once for the connection and once more for its request,
    // and a client that connects and sends nothing takes no place among the connections.
    const int deferSeconds = 5;
    ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), addrLen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int err = errno;
        ::close(fd);
        throw EHttpServerError(QStringLiteral("Cannot listen on %1: %2").arg(where, QString::fromLocal8Bit(std::strerror(err))));
    }
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLen);
    std::string boundAddress;
    uint16_t boundPort = 0;
    AddressText(reinterpret_cast<sockaddr *>(&bound), boundAddress, boundPort);

    // Set before the daemon, whose polling thread reads them with the first request.
    FAddress = boundAddress;
    FPort = boundPort;
    // Bound to one address, every connection arrives there; a wildcard one says nothing.
    FLocalKnown = boundAddress != "0.0.0.0" && boundAddress != "::";

    // Made before the daemon, whose connections report to it from the start.
    FWatch = std::make_unique<TConnectionWatch>(FConnectionLimit, FHeadTimeOut);
    FPool = std::make_unique<THandlerPool>();
    // One thread polls every connection (reading heads and bodies, sending answers, files
    // straight from their descriptors); handlers run on the pool. A new connection so costs no
    // thread of its own. Several polling threads were tried: each new connection then wakes all
    // of them for one to take it, which made a single browser's requests slower and gained little
    // for several.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (addr.ss_family == AF_INET6)
        flags |= MHD_USE_IPv6;
    FDaemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &THandlerGlue::Access, this,
        MHD_OPTION_EXTERNAL_LOGGER, &THandlerGlue::Log, this,
        MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_URI_LOG_CALLBACK, &THandlerGlue::UriLog, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &THandlerGlue::KeepEscapes, this,
        MHD_OPTION_NOTIFY_COMPLETED, &THandlerGlue::Completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &THandlerGlue::Connection, this,
        // Above the watch's own limit, so that connections it has cut off but that the polling
        // thread has not yet closed never take the place it keeps free.
        MHD_OPTION_CONNECTION_LIMIT, FConnectionLimit + 64u,
        MHD_OPTION_CONNECTION_TIMEOUT, 120u,
        // A connection's buffer for its head and the body pieces in flight. The library takes up
        // to 32 KB from the heap and maps larger ones afresh for every connection, and mapping
        // and unmapping cost more than the whole answer to a small request. A head that does
        // not fit is refused by the library (431).
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(32 * 1024),
        MHD_OPTION_END);
    if (!FDaemon) {
        FPort = 0;
        FPool.reset();
        FWatch.reset();
        ::close(fd);
        throw EHttpServerError(QStringLiteral("Cannot listen on %1: the server could not start").arg(where));
    }
}

void THttpServer::Stop()
{
    if (!FDaemon)
        return;
    // The handlers first: each resumes its connection when done, and the daemon must not stop
    // with one still suspended. Requests arriving meanwhile get 503.
    FPool->Stop();
    MHD_stop_daemon(FDaemon);
    FDaemon = nullptr;
    FPool.reset();
    FWatch.reset();
    FPort = 0;
}

unsigned THttpServer::SlowClientsClosed() const { return FWatch ? FWatch->Closings() : 0; }

bool THttpServer::IsLoopbackHost(std::string_view Host)
{
    if (Host.empty())
        return true;
    std::string_view name = Host;
    std::string_view port;
    if (Host.front() == '[') {
        const size_t close = Host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = Host.substr(0, close + 1);
        port = Host.substr(close + 1);
    } else if (const size_t colon = Host.find(':'); colon != std::string_view::npos) {
        name = Host.substr(0, colon);
        port = Host.substr(colon);
    }
    if (!port.empty()) {
        if (port.size() < 2 || port.front() != ':')
            return false;
        for (char ch : port.substr(1))
            if (ch < '0' || ch > '9')
                return false;
    }
    return SameTextAscii(name, "localhost") || name == "127.0.0.1" || name == "[::1]";
}

bool THttpServer::DecodePath(std::string_view Raw, std::string &Decoded)
{
    auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    Decoded.clear();
    Decoded.reserve(Raw.size());
    for (size_t i = 0; i < Raw.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(Raw[i]);
        if (ch == '%') {
            if (i + 2 >= Raw.size())
                return false;
            const int hi = hex(Raw[i + 1]), lo = hex(Raw[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            ch = static_cast<unsigned char>(hi * 16 + lo);
            i += 2;
        }
        if (ch < 0x20 || ch == 0x7F)
            return false;
        Decoded.push_back(static_cast<char>(ch));
    }
    return true;
}

} // namespace platform::http
