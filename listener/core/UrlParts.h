#pragma once
// The parts of a URL, split the way RFC 3986 (appendix B) reads any URI reference.

#include <string>

namespace listener {

struct UrlParts {
    int Result = 0; // 0: parsed; else the error of the expression that failed or did not match
    std::string Scheme;
    std::string Path;
    std::string Query;
    std::string Fragment;
    std::string User;
    std::string Password;
    std::string Host; // without the brackets of an IPv6 address
    int Port = 0;     // 0 when absent or not a number

    // Fills the record from `url`; never throws. An authority that is present but empty (as in
    // "http:///x") does not match: a non-zero result.
    void Parse(const std::string &url);
};

} // namespace listener
