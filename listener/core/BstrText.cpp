/*
 * Converts 8-bit text to BSTRs and back, using the code page that ConversionCodePage gives at each
 * call. Both directions work with explicit lengths, so a NUL inside the text does not cut it
 * short. The convenience overloads pass their work on to ToBstrN and to the FromBstr that fills a
 * string.
 */
#include "BstrText.h"

#include "CodePage.h"
#include "ConversionCodePage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace listener {

bool ToBstr(std::string_view text, BSTR *out)
{
    return ToBstrN(text.data(), text.size(), out);
}

bool ToBstrN(const char *text, std::size_t length, BSTR *out)
{
    if (!out)
        return false;
    *out = nullptr;
    try {
        // A null text counts as empty whatever length came with it. An empty text still gives a
        // real BSTR of length 0, so the answer is true.
        const QString wide = platform::DecodeCodePage(QByteArrayView(text, qsizetype(text ? length : 0)),
                                                      ConversionCodePage());
        *out = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(wide.utf16()), std::uint32_t(wide.size()));
    } catch (const std::bad_alloc &) {
        *out = nullptr;
    }
    return *out != nullptr;
}

void FromBstr(const OLECHAR *text, std::string &out)
{
    out.clear();
    if (!text)
        return;
    const QByteArray bytes = platform::EncodeCodePage(
        QStringView(text, qsizetype(SysStringLen(text))), ConversionCodePage());
    out.assign(bytes.constData(), std::size_t(bytes.size()));
}

std::string FromBstr(const OLECHAR *text)
{
    std::string out;
    FromBstr(text, out);
    return out;
}

std::size_t FromBstrToBuffer(char *buffer, std::size_t size, const OLECHAR *text)
{
    if (!buffer || size == 0)
        return 0;
    const std::string bytes = FromBstr(text);
    const std::size_t count = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), count);
    if (count < size)
        buffer[count] = '\0';
    return count;
}

} // namespace listener
