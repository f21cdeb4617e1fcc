/*
 * Splits a CGI program's output into header and body and reads the header into a status, a content
 * type and a list of lines for the response. ParseCGIHeader first looks for the empty line that
 * ends the header, and only then takes the lines before it one by one. Names and values are
 * copied, but the body is given as an offset, so the caller needs the output itself to cut the
 * body out. Lines without a colon or a name are skipped.
 */
#include "CGIOutput.h"

namespace run {

using platform::http::SameTextAscii;

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Lines are cut at LF, so a line ended by CR LF still carries its CR here.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Leaves out the last entry, which is the line just added. It is needed beside the test of
// ContentType because an earlier Content-Type may have had an empty value.
bool HasEarlierContentType(const platform::http::THeaderList &lines)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (SameTextAscii(lines[i].first, "Content-Type"))
            return true;
    return false;
}

} // namespace

TCGIHeader ParseCGIHeader(std::string_view Output)
{
    TCGIHeader h;
    h.ContentType = "text/html";
    size_t headerEnd = std::string_view::npos;
    // Goes from LF to LF and looks at what follows. In "A: b\n\nbody" the LF at 4 is followed by
    // another, so the body starts at 6; with CR LF the LF is at 5 and the body starts at 8.
    for (size_t i = Output.find('\n'); i != std::string_view::npos; i = Output.find('\n', i + 1)) {
        if (i + 1 < Output.size() && Output[i + 1] == '\n') {
            headerEnd = i;
            h.BodyOffset = i + 2;
            break;
        }
        if (i + 2 < Output.size() && Output[i + 1] == '\r' && Output[i + 2] == '\n') {
            headerEnd = i;
            h.BodyOffset = i + 3;
            break;
        }
    }
    if (headerEnd == std::string_view::npos)
        return h;
    h.Found = true;
    // The default type is for output without a header; a header that names no type leaves this
    // empty.
    h.ContentType.clear();
    bool hasStatus = false, hasLocation = false;
    const std::string_view header = Output.substr(0, headerEnd);
    size_t pos = 0;
    // The last line has no LF, as the header was cut before it; eol is then size(), and pos =
    // size() + 1 ends the loop.
    while (pos <= header.size()) {
        size_t eol = header.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = header.size();
        const std::string_view line = header.substr(pos, eol - pos);
        pos = eol + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (name.empty())
            continue;
        if (SameTextAscii(name, "Status")) {
            // The status goes out in the status line, never as a header of its own.
            if (hasStatus)
                continue;
            // Set even if the value proves unreadable, so the first Status line decides and a
            // later one is ignored.
            hasStatus = true;
            int code = 0;
            bool number = value.size() >= 3;
            for (size_t k = 0; number && k < 3; ++k) {
                if (value[k] < '0' || value[k] > '9')
                    number = false;
                else
                    code = code * 10 + (value[k] - '0');
            }
            // Text such as "OK" counts as 200 and is not a bad status.
            if (!number) {
                h.StatusCode = 200;
                continue;
            }
            // "1000" is no status 100; a 1xx would be an interim answer with no final one after it.
            const bool moreDigits = value.size() > 3 && value[3] >= '0' && value[3] <= '9';
            if (moreDigits || code < 200 || code > 599)
                h.BadStatus = true;
            // Stored even when bad, so that the caller can name it in the log.
            h.StatusCode = code;
            continue;
        }
        h.Lines.emplace_back(std::string(name), std::string(value));
        if (SameTextAscii(name, "Content-Type")) {
            // One Content-Type reaches the client: the first.
            if (!h.ContentType.empty() || (h.Lines.size() > 1 && HasEarlierContentType(h.Lines)))
                h.Lines.pop_back();
            else
                h.ContentType = std::string(value);
        } else if (SameTextAscii(name, "Location")) {
            if (!value.empty())
                hasLocation = true;
        }
    }
    // A Status given by the program wins: 201 with a Location stays 201.
    if (hasLocation && !hasStatus)
        h.StatusCode = 302;
    return h;
}

} // namespace run
