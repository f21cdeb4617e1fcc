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

    // Called on any thread, several at once.
    void Handle(const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response);
    // Handle for every request that runs no script (files, the session page, refusals), for the
    // server's polling thread: none of them waits on another program. False, with nothing done,
    // for a request the CGI program answers, which goes to Handle on a thread that may wait.
    bool HandleDirect(const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response);

    // True when a segment of Path starts with "." (the hidden files and the climbs refused).
    static bool HasDotSegment(const std::string &Path);

private:
    // Whether the request goes to the CGI program under Snapshot.
    static bool RunsScript(const platform::http::THttpRequest &Request, const TRunSnapshot &Snapshot);
    void HandleWith(const TRunSnapshot &Snapshot, const platform::http::THttpRequest &Request,
                    platform::http::THttpResponse &Response);
    void Answer(const TRunSnapshot &Snapshot, const platform::http::THttpRequest &Request,
                platform::http::THttpResponse &Response, const platform::http::THttpSessionPtr &Session);
    void ServeFile(const TRunSnapshot &Snapshot, const platform::http::THttpRequest &Request,
                   platform::http::THttpResponse &Response);

    const TRunSnapshotHolder &FSnapshot;
    TidCGIRunner &FRunner;
    platform::http::THttpSessionList &FSessions;
};

} // namespace run
