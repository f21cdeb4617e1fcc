/*
 * Formats printf-style text under a size limit. Both public functions pass their arguments to
 * FormatInto, which tries a stack buffer first and allocates only for longer results. They differ
 * in what happens past the limit: one returns nothing, the other a cut text.
 */
#include "LogFormat.h"

#include <cstdarg>
#include <cstdio>

namespace listener {

namespace {

// 512 * 65536 = 33,554,432 bytes.
constexpr std::size_t kLongestFormatted = std::size_t(512) << 16;

std::string FormatInto(std::size_t limit, const char *format, va_list arguments)
{
    char first[512];
    va_list copy;
    // The first pass uses up its argument list, and the second pass below needs a fresh one.
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(first, sizeof first, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    const std::size_t length = std::size_t(needed);
    if (length < sizeof first)
        return std::string(first, std::min(length, limit));
    if (limit < sizeof first)
        return std::string(first, limit);
    // Only what is kept is written: a long text from a peer costs no more than the limit.
    const std::size_t kept = std::min(length, limit);
    // The extra byte in the next call is the terminator, which lands on the string's own.
    std::string text(kept, '\0');
    std::vsnprintf(text.data(), kept + 1, format, arguments);
    return text;
}

} // namespace

std::string FormatString(const char *format, ...)
{
    if (!format)
        return {};
    va_list arguments;
    va_start(arguments, format);
    // One byte above the limit is let through, so that a text that is too long can be told from
    // one that just fits.
    std::string text = FormatInto(kLongestFormatted + 1, format, arguments);
    va_end(arguments);
    return text.size() > kLongestFormatted ? std::string() : text;
}

std::string FormatStringCut(std::size_t limit, const char *format, ...)
{
    if (!format)
        return {};
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatInto(std::min(limit, kLongestFormatted), format, arguments);
    va_end(arguments);
    return text;
}

} // namespace listener
