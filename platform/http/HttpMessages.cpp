/*
 * Finds header lines by name and keeps a response body either as bytes in memory or as an open
 * descriptor. Setting one form drops the other, and a descriptor still held is closed with the
 * response.
 */
#include "HttpMessages.h"

#include <unistd.h>

namespace platform::http {

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
} // namespace

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // Equal lengths keep b[i] in range below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string THttpRequest::Header(std::string_view Name) const
{
    for (const auto &h : Headers)
        if (SameTextAscii(h.first, Name))
            return h.second;
    // A header sent with an empty value looks the same; HasHeader tells them apart.
    return {};
}

bool THttpRequest::HasHeader(std::string_view Name) const
{
    for (const auto &h : Headers)
        if (SameTextAscii(h.first, Name))
            return true;
    return false;
}

THttpResponse::~THttpResponse() { CloseFile(); }

void THttpResponse::CloseFile()
{
    if (FFd >= 0)
        ::close(FFd);
    // Keeps a later call from closing a reused descriptor number.
    FFd = -1;
    FFileOffset = 0;
    FFileSize = 0;
}

void THttpResponse::SetBody(std::string Body)
{
    CloseFile();
    FBody = std::move(Body);
}

void THttpResponse::SetBodyFile(int Fd, off_t Offset, uint64_t Size)
{
    // Fd must not be the descriptor already held, which is closed here.
    CloseFile();
    FBody.clear();
    FFd = Fd;
    FFileOffset = Offset;
    FFileSize = Size;
}

int THttpResponse::TakeBodyFile(off_t &Offset, uint64_t &Size)
{
    const int fd = FFd;
    Offset = FFileOffset;
    Size = FFileSize;
    // Forgotten without closing, so the destructor leaves the caller's descriptor open.
    FFd = -1;
    FFileOffset = 0;
    FFileSize = 0;
    return fd;
}

bool THttpResponse::HasHeader(std::string_view Name) const
{
    for (const auto &h : HeaderLines)
        if (SameTextAscii(h.first, Name))
            return true;
    return false;
}

} // namespace platform::http
