/*
 * Allocates, measures and frees length-prefixed UTF-16 texts and converts them to and from
 * QString. A text points 4 bytes into its malloc block, and SysStringLen and SysFreeString step
 * back over that prefix, so they must be given the start of a text laid out by SysAllocStringLen,
 * or null.
 */
#include "Bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

BSTR SysAllocStringLen(const OLECHAR *text, std::uint32_t length)
{
    // Keeps prefix, text and final zero within 32 bits: the longest text is 2147483644 characters,
    // and a longer one gives null.
    if (length > (UINT32_MAX - 6) / 2)
        return nullptr;
    const std::uint32_t bytes = length * 2;
    // Two characters take 4 + 4 + 2 = 10 bytes, and the prefix then holds 4.
    auto *block = static_cast<unsigned char *>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof bytes);
    auto *chars = reinterpret_cast<OLECHAR *>(block + sizeof(std::uint32_t));
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    std::uint32_t length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char *>(text) - sizeof(std::uint32_t));
}

std::uint32_t SysStringLen(const OLECHAR *text)
{
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char *>(text) - sizeof(std::uint32_t), sizeof bytes);
    return bytes / 2;
}

QString BstrToQString(const OLECHAR *text)
{
    if (!text)
        return QString();
    const std::uint32_t length = SysStringLen(text);
    if (length == 0)
        return QString(QLatin1String(""));
    return QString(reinterpret_cast<const QChar *>(text), qsizetype(length));
}

BSTR BstrFromQString(const QString &text)
{
    if (text.isNull())
        return nullptr;
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.constData()), std::uint32_t(text.size()));
}
