/*
 * Gathers a request's parameters as decoded name and value pairs, from the query first and then
 * from a form body, in memory or in a file. Lookups return the first match, so a query parameter
 * hides a form field of the same name.
 */
#include "RequestParams.h"

#include <unistd.h>

namespace platform::http {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Judges by Content-Type alone, not by the method; anything from ';' on, such as a charset, is
// ignored.
bool IsFormPost(const THttpRequest &Request)
{
    const std::string type = Request.Header("Content-Type");
    const std::string_view media = std::string_view(type).substr(0, type.find(';'));
    std::string_view trimmed = media;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    return SameTextAscii(trimmed, "application/x-www-form-urlencoded");
}

} // namespace

std::string TRequestParams::DecodeComponent(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '+') {
            // "a+b%41" becomes "a bA", as 4 * 16 + 1 is 65; an incomplete or non-hex escape such
            // as "%4" or "%zz" is kept as it stands.
            out += ' ';
        } else if (c == '%' && i + 2 < Text.size() && HexValue(Text[i + 1]) >= 0 && HexValue(Text[i + 2]) >= 0) {
            out += char(HexValue(Text[i + 1]) * 16 + HexValue(Text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits before decoding, so an escaped "%26" or "%3D" stays part of its text. "a=1&&b" gives a
// with "1" and b with an empty value.
void TRequestParams::AddEncoded(std::string_view Text)
{
    while (!Text.empty()) {
        const size_t amp = Text.find('&');
        const std::string_view pair = Text.substr(0, amp);
        Text = amp == std::string_view::npos ? std::string_view() : Text.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            FPairs.emplace_back(DecodeComponent(pair), std::string());
        else
            FPairs.emplace_back(DecodeComponent(pair.substr(0, eq)), DecodeComponent(pair.substr(eq + 1)));
    }
}

TRequestParams::TRequestParams(const THttpRequest &Request)
{
    AddEncoded(Request.Query);
    if (!IsFormPost(Request))
        return;
    if (Request.BodyFile < 0) {
        AddEncoded(Request.Body);
        return;
    }
    // A form too large for memory was spooled; one of a sane size is still read whole.
    constexpr uint64_t kLargestForm = 16ull * 1024 * 1024;
    // A larger form is left out altogether, and only the query's parameters remain.
    if (Request.BodyFileSize > kLargestForm)
        return;
    std::string body(Request.BodyFileSize, '\0');
    size_t done = 0;
    while (done < body.size()) {
        // pread leaves the file's position alone, so other users of the descriptor are not
        // disturbed.
        const ssize_t n = ::pread(Request.BodyFile, body.data() + done, body.size() - done, off_t(done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Drops the zero bytes of the buffer that were not filled when reading ended early.
    body.resize(done);
    AddEncoded(body);
}

std::string TRequestParams::Value(std::string_view Name) const
{
    for (const auto &p : FPairs)
        if (p.first == Name)
            return p.second;
    return {};
}

bool TRequestParams::Has(std::string_view Name) const
{
    for (const auto &p : FPairs)
        if (p.first == Name)
            return true;
    return false;
}

} // namespace platform::http
