#pragma once
// The session page of the built-in server ("/sessions"): the browser's session id, its start time
// and data, a form that adds an entry, and a link that ends the session. Everything the page
// inserts (the path, the id, names and values) is escaped, so nothing a request carries runs as
// markup in the localhost origin.

#include "HttpMessages.h"
#include "HttpSessionList.h"

#include <string>
#include <string_view>

namespace run {

// Fills Response with the page for Request, whose session is Session (null: none). A request
// with action=close ends the session in Sessions.
void ServeSessionPage(const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response,
                      const platform::http::THttpSessionPtr &Session, platform::http::THttpSessionList &Sessions);

// Text made safe inside HTML elements and quoted attributes.
std::string EscapeHtml(std::string_view Text);

} // namespace run
