#pragma once
// The content type of a file by its name, for the files the built-in server sends.

#include <string>

namespace platform::http {

// The type the desktop's MIME database gives the file name's extension (the file itself is not
// read); "application/octet-stream" for a name it does not know. Safe on any thread.
std::string GetMimeType(const std::string &FileName);

} // namespace platform::http
