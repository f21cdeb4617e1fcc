#pragma once
// The CGI/1.1 environment of one run: a fixed list of variables in a fixed order, every one
// present even when empty, and nothing else of the editor's environment.

#include "HttpMessages.h"

#include <string>
#include <vector>

namespace run {

struct TCGIEnvironmentInput {
    const platform::http::THttpRequest *Request = nullptr;
    std::string Program;          // the CGI program (SCRIPT_FILENAME)
    std::string DocumentRoot;     // as given (DOCUMENT_ROOT)
    std::string PathTranslated;   // the root followed by the request path, expanded
    std::string PathInfo;         // the extra path; empty means the request path
    // A script found in the request path: SCRIPT_NAME is its part of the path and PATH_INFO
    // what follows it (also when empty), unless PathInfo is given.
    bool HasScript = false;
    std::string ScriptName;
    std::string ScriptPathInfo;
    bool HasServer = false;
    std::string ServerSoftware;
    bool PHPSupport = true;
    std::string PHPIniPath;
    std::string ServerAdmin;
};

// "NAME=value" entries in their order.
std::vector<std::string> BuildCGIEnvironment(const TCGIEnvironmentInput &In);

// The host of a Host header value without its port ("[::1]:8080" gives "[::1]").
std::string HostWithoutPort(const std::string &Host);

} // namespace run
