#pragma once
// Reading the header a CGI program writes before its body.
//
// The header ends at the first empty line (CR LF CR LF, or LF LF). Each line is split at its
// first ":" and both sides trimmed, so "Status:404" and "Status: 404 Not Found" read alike.

#include "HttpMessages.h"

#include <string>
#include <string_view>

namespace run {

struct TCGIHeader {
    bool Found = false;        // false: the whole output is the body
    size_t BodyOffset = 0;     // where the body begins in the output
    int StatusCode = 200;      // the first three characters of "Status" as a number, else 200;
                               // 302 for a "Location" without a "Status" line
    // A "Status" number outside 200-599 (an interim or an unknown answer): the program's output
    // cannot be sent as it stands.
    bool BadStatus = false;
    std::string ContentType;   // the "Content-Type" line's value ("text/html" without a header)
    platform::http::THeaderList Lines; // every header line but "Status", in order, repeats kept
};

// Reads the header from the start of Output.
TCGIHeader ParseCGIHeader(std::string_view Output);

} // namespace run
