#pragma once
// Texts of operating-system errors for the log: error numbers (errno) read as the system's
// message, result codes of the object layer (top bit set) as that layer's text. Texts come in the
// conversion code page, like every 8-bit text of the listener.

#include <string>

namespace listener {

// The code that stands for "the calling thread's last error".
inline constexpr int kLastError = -1;

// The message for `code` with trailing line breaks and other characters below 32 removed;
// empty when there is no code (0) or no text for it.
std::string OsErrorText(int code);

// "OSERR (0x%X) '%s'": the code in hexadecimal and its text in single quotes.
std::string OsErrorString(int code);

} // namespace listener
