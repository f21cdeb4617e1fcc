#include "RequestHandler.h"

#include "CGIRunner.h"
#include "RunPages.h"
#include "SessionPage.h"

#include "DocumentPath.h"
#include "FileResponder.h"

#include <QString>

#include <algorithm>
#include <sys/stat.h>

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
    for (size_t i = 0; i < Path.size(); ++i)
        if (Path[i] == '.' && (i == 0 || Path[i - 1] == '/'))
            return true;
    return false;
}

void TRequestHandler::Handle(const THttpRequest &Request, THttpResponse &Response)
{
    const THttpSessionPtr session = FSessions.SessionFor(Request, Response);
    // The cookie of a new session must survive whatever the answer puts in the header lines.
    THeaderList cookie;
    for (const auto &line : Response.HeaderLines)
        if (SameTextAscii(line.first, "Set-Cookie"))
            cookie.push_back(line);
    Answer(Request, Response, session);
    for (auto &line : cookie)
        if (std::find(Response.HeaderLines.begin(), Response.HeaderLines.end(), line) == Response.HeaderLines.end())
            Response.HeaderLines.push_back(std::move(line));
}

void TRequestHandler::Answer(const THttpRequest &Request, THttpResponse &Response, const THttpSessionPtr &Session)
{
    if (Request.Method != "GET" && Request.Method != "HEAD" && Request.Method != "POST") {
        SendPage(Response, 501, "<html><head><title>Error</title></head><body><h1>Not Implemented</h1></body></html>");
        return;
    }
    const std::shared_ptr<const TRunSnapshot> snapshot = FSnapshot.Get();
    const std::string &root = snapshot->Root;
    const std::string &path = Request.Path;
    if (root.empty() || HasDotSegment(path)) {
        SendAccessDenied(Response);
        return;
    }
    const std::string lower = Lower(path);
    if (lower.find(".php") != std::string::npos) {
        if (!LiesInsideRoot(ExpandRequestPath(root, path), root)) {
            SendAccessDenied(Response);
            return;
        }
        if (snapshot->PhpProgram.empty() || !IsFile(snapshot->PhpProgram)) {
            SendPage(Response, 404, ScriptNotFoundPage);
            return;
        }
        FRunner.Execute(QString::fromStdString(snapshot->PhpProgram), Request, Response, QString::fromStdString(root),
                        QString());
        return;
    }
    if (lower.rfind("/session", 0) == 0) {
        ServeSessionPage(Request, Response, Session, FSessions);
        return;
    }
    ServeFile(root, Request, Response);
}

void TRequestHandler::ServeFile(const std::string &Root, const THttpRequest &Request, THttpResponse &Response)
{
    std::string target = ExpandRequestPath(Root, Request.Path);
    if (IsDirectory(target)) {
        const std::string index = ExpandRequestPath(target, "/index.html");
        if (IsFile(index))
            target = index;
    }
    if (!IsFile(target)) {
        SendPage(Response, 404, NotFoundPage());
        return;
    }
    if (!LiesInsideRoot(target, Root)) {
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
