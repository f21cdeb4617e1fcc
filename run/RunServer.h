#pragma once
// The built-in web server of Run Script, owned by the main form: the HTTP server, the CGI runner
// it runs php-cgi with, its session list, the snapshot of what the editor shows, and the request
// handler joining them.
//
// It is inactive until the first Run. Listen binds 127.0.0.1 on the port asked for and keeps
// listening there; asked for another port it restarts there. Stopping (and the end of the object)
// joins every connection thread and ends every session.

#include "CGIRunner.h"
#include "HttpServer.h"
#include "HttpSessionList.h"
#include "RequestHandler.h"
#include "RunSnapshot.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace run {

class TRunServer : public QObject {
    Q_OBJECT
public:
    explicit TRunServer(QObject *Parent = nullptr);
    ~TRunServer() override;

    platform::http::THttpServer *HTTPServer = nullptr;
    TidCGIRunner *CGIRunner = nullptr;
    platform::http::THttpSessionList &Sessions() { return FSessions; }
    TRunSnapshotHolder &Snapshot() { return FSnapshot; }

    // Listens on 127.0.0.1:Port, restarting when it listens on another port; raises
    // platform::http::EHttpServerError (with the system's reason) when the port cannot be bound.
    // Answers true when the server was (re)started.
    bool Listen(std::uint16_t Port);
    void Stop();
    bool Active() const { return HTTPServer->Active(); }
    std::uint16_t Port() const { return HTTPServer->Port(); }

private:
    // The local date and time a new session keeps as "StartTime".
    std::string StartTime();

    TRunSnapshotHolder FSnapshot;
    std::mutex FStampLock;
    std::string FStamp;
    std::int64_t FStampSecond = 0;
    platform::http::THttpSessionList FSessions;
    std::unique_ptr<TRequestHandler> FHandler;
};

} // namespace run
