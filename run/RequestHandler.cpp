/*
 * Decides how a request is answered: by a refusal, a script run, the session page or a file.
 * Handle and HandleDirect each take one snapshot and pass it down, so a root or program changed
 * midway does not affect an answer under way. HandleWith finds the session and guards its cookie
 * around Answer, which picks the branch. HandleDirect and Answer share RunsScript, so they agree
 * on which requests may wait for another program.
 */
#include "RequestHandler.h"

#include "CGIRunner.h"
#include "RunPages.h"
#include "SessionPage.h"

#include "DocumentPath.h"
#include "FileResponder.h"
#include "LinkFreeOpen.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::http;

namespace run {

namespace {

void SendPage(THttpResponse &Response, int Status, std::string Body)
{
    Response.StatusCode = Status;
    Response.ContentType = "text/html";
    Response.SetBody(std::move(Body));
}

void SendAccessDenied(THttpResponse &Response)
{
    SendPage(Response, 403, AccessDeniedPage);
}

bool IsDirectory(const std::string &Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string &Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string Text)
{
    // The unsigned char matters: tolower is undefined for the negative values a plain char may
    // hold.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return Text;
}

} // namespace

std::string NotFoundPage()
{
    return "<html><head><title>Error</title></head><body><h1>Not Found</h1></body></html>";
}

bool TRequestHandler::HasDotSegment(const std::string &Path)
{
    // A dot counts only at the start of a segment: "/a/../b" and "/.git/config" are caught,
    // "/a.b/c.txt" is not.
    for (size_t i = 0; i < Path.size(); ++i)
        if (Path[i] == '.' && (i == 0 || Path[i - 1] == '/'))
            return true;
    return false;
}

void TRequestHandler::Handle(const THttpRequest &Request, THttpResponse &Response)
{
    const std::shared_ptr<const TRunSnapshot> snapshot = FSnapshot.Get();
    HandleWith(*snapshot, Request, Response);
}

bool TRequestHandler::HandleDirect(const THttpRequest &Request, THttpResponse &Response)
{
    // One snapshot for the decision and the answer: a root set in between must not let a script
    // run here.
    const std::shared_ptr<const TRunSnapshot> snapshot = FSnapshot.Get();
    // Returns before the session is looked up, so Response is still untouched when Handle takes
    // over the request.
    if (RunsScript(Request, *snapshot))
        return false;
    HandleWith(*snapshot, Request, Response);
    return true;
}

bool TRequestHandler::RunsScript(const THttpRequest &Request, const TRunSnapshot &Snapshot)
{
    // Requests that Answer refuses at once count as running no script, so HandleDirect settles
    // them itself. The search also finds ".php" in the middle: "/a.PHP/extra" and "/notes.php.txt"
    // both count as scripts.
    return (Request.Method == "GET" || Request.Method == "HEAD" || Request.Method == "POST") &&
           !Snapshot.Root.empty() && !HasDotSegment(Request.Path) && Lower(Request.Path).find(".php") != std::string::npos;
}

void TRequestHandler::HandleWith(const TRunSnapshot &Snapshot, const THttpRequest &Request, THttpResponse &Response)
{
    const THttpSessionPtr session = FSessions.SessionFor(Request, Response);
    // The cookie of a new session must survive whatever the answer puts in the header lines.
    THeaderList cookie;
    for (const auto &line : Response.HeaderLines)
        if (SameTextAscii(line.first, "Set-Cookie"))
            cookie.push_back(line);
    Answer(Snapshot, Request, Response, session);
    // Puts back only the lines that are gone. Name and value are both compared, so a cookie line
    // the answer kept is not sent twice.
    for (auto &line : cookie)
        if (std::find(Response.HeaderLines.begin(), Response.HeaderLines.end(), line) == Response.HeaderLines.end())
            Response.HeaderLines.push_back(std::move(line));
}

void TRequestHandler::Answer(const TRunSnapshot &Snapshot, const THttpRequest &Request, THttpResponse &Response,
                             const THttpSessionPtr &Session)
{
    if (Request.Method != "GET" && Request.Method != "HEAD" && Request.Method != "POST") {
        SendPage(Response, 501, "<html><head><title>Error</title></head><body><h1>Not Implemented</h1></body></html>");
        return;
    }
    const std::string &root = Snapshot.Root;
    const std::string &path = Request.Path;
    if (root.empty() || HasDotSegment(path)) {
        SendAccessDenied(Response);
        return;
    }
    if (RunsScript(Request, Snapshot)) {
        // Comes before the program check, so a path that leaves the root gets 403 whether or not a
        // program is set.
        if (!LiesInsideResolvedRoot(ExpandRequestPath(root, path), Snapshot.ResolvedRoot)) {
            SendAccessDenied(Response);
            return;
        }
        if (Snapshot.PhpProgram.empty() || !IsFile(Snapshot.PhpProgram)) {
            SendPage(Response, 404, ScriptNotFoundPage);
            return;
        }
        FRunner.Execute(QString::fromStdString(Snapshot.PhpProgram), Request, Response, QString::fromStdString(root),
                        QString());
        return;
    }
    // Searching from position 0 makes this a prefix test. Scripts were taken above, so
    // "/session.php" runs as one, while "/sessions" and "/Session/x" reach the page.
    if (Lower(path).rfind("/session", 0) == 0) {
        ServeSessionPage(Request, Response, Session, FSessions);
        return;
    }
    ServeFile(Snapshot, Request, Response);
}

void TRequestHandler::ServeFile(const TRunSnapshot &Snapshot, const THttpRequest &Request, THttpResponse &Response)
{
    // Below the resolved root, a path without "." segments and with no link on the way cannot
    // lead outside: one open answers, and a folder's index.html one more.
    std::string target = ExpandRequestPath(Snapshot.ResolvedRoot, Request.Path);
    // Step 0 opens the path itself, step 1 the index.html of a folder. An index.html that is a
    // folder too ends in the 404 below.
    for (int step = 0; step < 2; ++step) {
        const int fd = OpenWithoutLinks(target);
        if (fd < 0) {
            // errno has to be read before another call can change it. A missing name is final and
            // skips the slower road.
            if (errno == ENOENT || errno == ENOTDIR) {
                SendPage(Response, 404, NotFoundPage());
                return;
            }
            break; // a link on the way, or no answer: the careful road below
        }
        struct stat st {};
        // Asks about the open descriptor, not the name, so type and size belong to the file that
        // was opened.
        const bool known = ::fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode) && step == 0) {
            ::close(fd);
            target = ExpandRequestPath(target, "/index.html");
            continue;
        }
        if (!known || !S_ISREG(st.st_mode)) {
            ::close(fd);
            SendPage(Response, 404, NotFoundPage());
            return;
        }
        RespondWithOpenFile(fd, uint64_t(st.st_size), target, Response);
        return;
    }

    // Links resolved part by part.
    target = ExpandRequestPath(Snapshot.Root, Request.Path);
    // A folder without an index.html keeps its own path as target and fails the file check that
    // follows.
    if (IsDirectory(target)) {
        const std::string index = ExpandRequestPath(target, "/index.html");
        if (IsFile(index))
            target = index;
    }
    // A missing file gets 404 before the root is checked; 403 is left for an existing file that
    // lies outside it.
    if (!IsFile(target)) {
        SendPage(Response, 404, NotFoundPage());
        return;
    }
    if (!LiesInsideResolvedRoot(target, Snapshot.ResolvedRoot)) {
        SendAccessDenied(Response);
        return;
    }
    switch (RespondWithFile(target, Response)) {
    case TFileAnswer::Sent: return;
    case TFileAnswer::NotFound: SendPage(Response, 404, NotFoundPage()); return;
    case TFileAnswer::Unreadable: SendAccessDenied(Response); return;
    }
}

} // namespace run
