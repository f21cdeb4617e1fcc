#pragma once
// Text between the listener's 8-bit strings (in the conversion code page) and COM's BSTRs.
// Lossless both ways: a byte that is not valid in the page travels as a stand-in character and
// comes back as the same byte, so a file name survives extension -> IDE -> extension exactly.

#include "Bstr.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace listener {

// A new BSTR of the 8-bit text; false (and null) when it cannot be allocated.
bool ToBstr(std::string_view text, BSTR *out);
bool ToBstrN(const char *text, std::size_t length, BSTR *out);
// The 8-bit text of a BSTR; a null BSTR gives an empty text. The result is as long as the
// conversion needs, however many bytes a character takes.
void FromBstr(const OLECHAR *text, std::string &out);
std::string FromBstr(const OLECHAR *text);
// Writes at most `size` bytes of the converted text to `buffer`, the terminating NUL only when it
// fits. Answers the number of text bytes written.
std::size_t FromBstrToBuffer(char *buffer, std::size_t size, const OLECHAR *text);

} // namespace listener
