#pragma once
// The built-in server's request handler: PHP scripts through the CGI runner, the session page,
// and static files, all below the document root of the current snapshot.
//
// Every request has a session (a new one sets its cookie). Methods other than GET, HEAD and POST
// get 501. Nothing outside the root is run or sent: the target must lie inside the root with
// links resolved (LiesInsideRoot), and a path with a segment starting with "." (".." as well as
// ".git" or ".env") gets the access-denied page, since the root is often a folder of the user's
// own files. A path holding ".php" anywhere (in any case) goes to the CGI program; one starting
// with "/session" is the session page; the rest are files, a folder answering with its
// index.html.

#include "HttpMessages.h"
#include "HttpSessionList.h"
#include "RunSnapshot.h"

class TidCGIRunner;

namespace run {

// The 404 page for a path that names no file.
std::string NotFoundPage();

class TRequestHandler {
public:
    TRequestHandler(const TRunSnapshotHolder &Snapshot, TidCGIRunner &Runner,
                    platform::http::THttpSessionList &Sessions)
        : FSnapshot(Snapshot), FRunner(Runner), FSessions(Sessions)
    {
    }

    // Called on the connection's thread, several at once.
    void Handle(const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response);

    // True when a segment of Path starts with "." (the hidden files and the climbs refused).
    static bool HasDotSegment(const std::string &Path);

private:
    void Answer(const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response,
                const platform::http::THttpSessionPtr &Session);
    void ServeFile(const std::string &Root, const platform::http::THttpRequest &Request,
                   platform::http::THttpResponse &Response);

    const TRunSnapshotHolder &FSnapshot;
    TidCGIRunner &FRunner;
    platform::http::THttpSessionList &FSessions;
};

} // namespace run
