/*
 * Converts identifiers to and from their 38-character text: two braces, 32 digits and four dashes.
 */
#include "Guid.h"

#include <QByteArray>

QString GuidToString(const GUID &g)
{
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                             unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                             g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

bool GuidFromString(QStringView text, GUID &guid)
{
    text = text.trimmed();
    if (text.size() != 38)
        return false;
    char ascii[39] = {};
    for (int i = 0; i < 38; ++i) {
        const char16_t c = text[i].unicode();
        // Tested before narrowing, since U+0130 cut to 8 bits would be 0x30 and pass as the digit
        // 0.
        if (c > 0x7F)
            return false;
        ascii[i] = char(c);
    }
    if (ascii[0] != '{' || ascii[37] != '}' || ascii[9] != '-' || ascii[14] != '-' || ascii[19] != '-' ||
        ascii[24] != '-')
        return false;
    // Filled apart from `guid`, which stays as it was when a later digit is bad.
    GUID g;
    std::uint64_t v = 0;
    if (!com_detail::HexAt(ascii, 1, 8, v))
        return false;
    g.Data1 = std::uint32_t(v);
    if (!com_detail::HexAt(ascii, 10, 4, v))
        return false;
    g.Data2 = std::uint16_t(v);
    if (!com_detail::HexAt(ascii, 15, 4, v))
        return false;
    g.Data3 = std::uint16_t(v);
    // Two digits a byte; the step from 22 to 25 passes the dash at 24.
    const int bytePos[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!com_detail::HexAt(ascii, bytePos[i], 2, v))
            return false;
        g.Data4[i] = std::uint8_t(v);
    }
    guid = g;
    return true;
}
