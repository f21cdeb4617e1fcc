#pragma once
// Fixed pages the built-in server answers with.

namespace run {

// Sent with status 403 for a path outside the document root.
inline constexpr char AccessDeniedPage[] =
    "<html><head><title>Error</title></head><body><h1>Access denied</h1>\r\n"
    "You do not have sufficient priviligies to access this document.</body></html>";

// Sent with status 404 when the path names no script the CGI program may run.
inline constexpr char ScriptNotFoundPage[] = "<H1><center>Script not found</center></H1>";

} // namespace run
