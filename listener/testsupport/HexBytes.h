/*
 * Turns hex text into bytes, two digits to a byte, and throws std::invalid_argument on a character
 * that is neither digit nor separator or on a digit left without a partner, so that a mistyped
 * fixture does not pass as shorter data.
 */
#pragma once
// Byte fixtures written as hex text ("00 00 59 53 00000001 ..."): blanks are ignored, so a
// fixture can be laid out word by word.

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace listener::testsupport {

inline std::vector<std::uint8_t> HexBytes(std::string_view text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    // The first digit of a byte, or -1 while none is waiting. Separators leave it alone, so "5 9"
    // still gives 0x59.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '|')
            continue;
        const int value = nibble(c);
        if (value < 0)
            throw std::invalid_argument("not a hex digit in a byte fixture");
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(std::uint8_t(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in a byte fixture");
    return bytes;
}

} // namespace listener::testsupport
