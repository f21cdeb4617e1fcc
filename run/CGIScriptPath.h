#pragma once
// Which file of a request path a PHP CGI program runs, and the path that follows it.
//
// "/notes.txt/x.php" must not run notes.txt: the script is the first part of the path, cut at a
// "/", whose last name ends in ".php" (in any case) and which is a regular file inside the root.
// What follows it is the extra path (PATH_INFO).

#include <optional>
#include <string>

namespace run {

struct TCGIScriptPath {
    std::string ScriptName;   // the request path up to the end of the script's name
    std::string PathInfo;     // the rest of the request path, empty or starting with "/"
    std::string ScriptFile;   // the full path of the script below the root
};

// Nothing when the path holds no such file.
std::optional<TCGIScriptPath> FindCGIScript(const std::string &Root, const std::string &RequestPath);

} // namespace run
