#pragma once
// The editor's built-in HTTP server: one listening binding, one thread polling every connection,
// and a handler called with the whole request on a pool thread (see THandlerPool), so that a
// handler taking minutes holds up no other connection. A direct handler, when set, may answer a
// request on the polling thread itself first (a file, a refusal): that spares the request two
// hand-overs between threads, which cost more than the whole answer to a small file.
//
// Before the handler sees a request the server turns away what no page of this machine's own
// browser would send: a Host other than localhost, 127.0.0.1 or [::1] (with or without a port)
// gets 403, so that a page of another site cannot reach the server through a name that it
// points at 127.0.0.1; a path that decodes to a NUL or another control character gets 400; a body
// above MaxBodySize gets 413. An exception leaving the handler gives a plain 500.
//
// Two Content-Length headers that disagree get 400; a request framed by both Content-Length and
// Transfer-Encoding is answered and its connection closed. A client that takes longer than
// HeadTimeOut to send a request head is cut off, and when the connections reach ConnectionLimit
// the one waiting longest for its head makes room (see TConnectionWatch). A connection is taken
// from the system only once its first bytes have arrived (or after some seconds without any),
// so one that sends nothing costs the server nothing meanwhile.

#include "Components.h"
#include "Exception.h"
#include "HttpMessages.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;

namespace platform::http {

// The server could not start (address not numeric, port in use, ...); the message says why.
class TConnectionWatch;
class THandlerPool;

class EHttpServerError : public Exception {
public:
    using Exception::Exception;
};

// Called on a pool thread, several at once.
using THttpHandler = std::function<void(const THttpRequest &Request, THttpResponse &Response)>;
// Called on the polling thread before a request goes to the pool: true when it has answered in
// Response, false to leave the request (and Response untouched) to the handler. It must never
// wait on anything slow, since every other connection waits with it. Requests whose body is kept
// in a file always go to the handler.
using THttpDirectHandler = std::function<bool(const THttpRequest &Request, THttpResponse &Response)>;

class THttpServer : public TComponent {
    Q_OBJECT
public:
    explicit THttpServer(QObject *AOwner = nullptr);
    ~THttpServer() override;

    // Set before Start; the handler is not changed while the server runs.
    void SetHandler(THttpHandler Handler) { FHandler = std::move(Handler); }
    // Set before Start, like the handler; none unless set.
    void SetDirectHandler(THttpDirectHandler Handler) { FDirectHandler = std::move(Handler); }

    // Listens on the numeric Address (e.g. "127.0.0.1", "::1") and Port (0: any free port).
    // Raises EHttpServerError when the address cannot be bound, naming the system's reason.
    void Start(const std::string &Address, uint16_t Port);
    // Stops listening, waits for the running handlers (requests arriving meanwhile get 503),
    // then closes every connection and ends every thread of the server.
    void Stop();
    bool Active() const { return FDaemon != nullptr; }
    // The port listened on (the one chosen by the system when Start was given 0).
    uint16_t Port() const { return FPort; }
    const std::string &Address() const { return FAddress; }

    // Largest request body accepted; larger ones get 413. 256 MB unless changed.
    uint64_t MaxBodySize() const { return FMaxBodySize.load(); }
    void SetMaxBodySize(uint64_t Value) { FMaxBodySize.store(Value); }

    // A request body beyond this many bytes is kept in a private temporary file (1 MB).
    uint64_t BodyMemoryLimit() const { return FBodyMemoryLimit.load(); }
    void SetBodyMemoryLimit(uint64_t Value) { FBodyMemoryLimit.store(Value); }

    // Set before Start: the most connections at once (1000), and the time a client has to
    // send a whole request head, in milliseconds of the injectable clock (20 s).
    unsigned ConnectionLimit() const { return FConnectionLimit; }
    void SetConnectionLimit(unsigned Value) { FConnectionLimit = Value; }
    std::uint32_t HeadTimeOut() const { return FHeadTimeOut; }
    void SetHeadTimeOut(std::uint32_t Value) { FHeadTimeOut = Value; }
    // Connections cut off so far for a slow head or to make room.
    unsigned SlowClientsClosed() const;

    // The software name programs are told the server runs (SERVER_SOFTWARE of a CGI run).
    static QString SoftwareName();

    // Whether a Host header value names this machine's loopback ("localhost", "127.0.0.1" or
    // "[::1]", each optionally with ":port"); empty (no Host) is accepted.
    static bool IsLoopbackHost(std::string_view Host);
    // Decodes %XX escapes of a path; false for a decoded NUL or control character, or a
    // malformed escape.
    static bool DecodePath(std::string_view Raw, std::string &Decoded);

private:
    struct TConnection;
    friend struct THandlerGlue;

    THttpHandler FHandler;
    THttpDirectHandler FDirectHandler;
    // The address every connection arrives at, known without asking the system per request
    // unless the server listens on a wildcard address.
    bool FLocalKnown = false;
    MHD_Daemon *FDaemon = nullptr;
    std::unique_ptr<TConnectionWatch> FWatch;
    std::unique_ptr<THandlerPool> FPool;
    unsigned FConnectionLimit = 1000;
    std::uint32_t FHeadTimeOut = 20000;
    std::string FAddress;
    uint16_t FPort = 0;
    std::atomic<uint64_t> FMaxBodySize{256ull * 1024 * 1024};
    std::atomic<uint64_t> FBodyMemoryLimit{1024 * 1024};
};

} // namespace platform::http
