#pragma once
// Answers a request with a file: status 200, the type GetMimeType gives its name, its size as
// the length, and a body the server streams from the open file, so a file of any size costs no
// memory (one of a few kilobytes is read at once instead). A HEAD request gets the same head and
// no body.

#include "HttpMessages.h"

#include <string>

namespace platform::http {

enum class TFileAnswer {
    Sent,       // the response holds the file
    NotFound,   // no such regular file (a folder, a device or nothing at all)
    Unreadable, // it exists but cannot be opened for reading
};

// Fills Response for the file at Path; the response is left alone unless the answer is Sent.
TFileAnswer RespondWithFile(const std::string &Path, THttpResponse &Response);
// Fills Response for Fd, a regular file of Size bytes already open for reading, whose name
// gives the type; the response owns Fd from now on.
void RespondWithOpenFile(int Fd, uint64_t Size, const std::string &Name, THttpResponse &Response);

} // namespace platform::http
