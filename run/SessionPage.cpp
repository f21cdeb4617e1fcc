/*
 * Builds the session page as one string and sets it as the body at the end. A request either
 * closes the session or, when there is one, may add an entry and then sees the session's data.
 * Text from the request or the session passes through EscapeHtml on its way into the markup.
 */
#include "SessionPage.h"

#include "RequestParams.h"

using namespace platform::http;

namespace run {

// Works in a single pass over the input, so the "&" of an added entity is not escaped again: "a<b"
// becomes "a&lt;b".
std::string EscapeHtml(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

void ServeSessionPage(const THttpRequest &Request, THttpResponse &Response, const THttpSessionPtr &Session,
                      THttpSessionList &Sessions)
{
    const TRequestParams params(Request);
    Response.StatusCode = 200;
    Response.ContentType = "text/HTML";
    std::string body = "<html><head><title>Virtual folder</title></head><body>";
    // Closing is tested first, so a ParamName sent along with it is not stored.
    if (SameTextAscii(params.Value("action"), "close")) {
        if (Session)
            Sessions.End(Session->Id());
        body += "<h1>Session cleared</h1><p><a href=\"/sessions\">Back</a></p>";
    } else if (Session) {
        auto data = Session->Lock();
        const std::string name = params.Value("ParamName");
        // Runs before the table is built, so a new entry already shows in this answer. A visit
        // without a ParamName stores nothing.
        if (!name.empty())
            data.SetValue(name, params.Value("Param"));
        body += "<h1>Session informations</h1>";
        body += "<table border=1>";
        body += "<tr><td>SessionID</td><td>" + EscapeHtml(Session->Id()) + "</td></tr>";
        body += "<tr><td>Number of page requested during this session</td><td>" + EscapeHtml(data.Value("NumViews")) +
                "</td></tr>";
        body += "<tr><td>Session data (raw)</td><td><pre>";
        for (const auto &line : data.Lines())
            body += EscapeHtml(line.first) + "=" + EscapeHtml(line.second) + "\r\n";
        body += "</pre></td></tr>";
        body += "</table>";
        body += "<h1>Tools:</h1>";
        body += "<h2>Add new parameter</h2>";
        body += "<form method=\"POST\">";
        body += "<p>Name: <input type=\"text\" Name=\"ParamName\"></p>";
        body += "<p>value: <input type=\"text\" Name=\"Param\"></p>";
        body += "<p><input type=\"Submit\"><input type=\"reset\"></p>";
        body += "</form>";
        body += "<h2>Other:</h2>";
        // Keeps the path the page was asked for: "/sessions" links to "/sessions?action=close".
        body += "<p><a href=\"" + EscapeHtml(Request.Path) + "?action=close\">Close current session</a></p>";
    } else {
        body += "<p color=#FF000>No session</p>";
    }
    body += "</body></html>";
    Response.SetBody(std::move(body));
}

} // namespace run
