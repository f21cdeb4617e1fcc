/*
 * Turns an error code into text: positive codes go through strerror_r, negative ones through
 * HResultText, and both results are re-encoded to the conversion code page.
 */
#include "OsError.h"

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "HResult.h"
#include "LogFormat.h"

#include <QString>

#include <cerrno>
#include <cstring>

namespace listener {

std::string OsErrorText(int code)
{
    if (code == kLastError)
        code = errno;
    if (code == 0)
        return {};
    QString text;
    if (code < 0) {
        text = HResultText(HRESULT(code));
    } else {
        char buffer[256];
        text = QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
    }
    while (!text.isEmpty() && text.back().unicode() < 32)
        text.chop(1);
    const QByteArray bytes = platform::EncodeCodePage(text, ConversionCodePage());
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string OsErrorString(int code)
{
    // Resolved before the call to OsErrorText, so that the hexadecimal number shows the actual
    // errno rather than 0xFFFFFFFF and matches the text.
    if (code == kLastError)
        code = errno;
    const std::string text = OsErrorText(code);
    return FormatString("OSERR (0x%X) '%s'", unsigned(code), text.c_str());
}

} // namespace listener
