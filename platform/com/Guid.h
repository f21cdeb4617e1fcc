#pragma once
// Globally unique identifiers of interfaces (IID), classes (CLSID) and component categories, with
// their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braced, upper-case hexadecimal).

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID &a, const GUID &b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.Data4[i] != b.Data4[i])
                return false;
        }
        return true;
    }
    friend constexpr bool operator<(const GUID &a, const GUID &b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i) {
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        }
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

constexpr GUID GUID_NULL{};

namespace com_detail {
constexpr int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}
// Reads `count` hexadecimal digits at `pos` of the 38-character braced form; false on a bad digit.
constexpr bool HexAt(const char *text, int pos, int count, std::uint64_t &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexDigit(text[pos + i]);
        if (digit < 0)
            return false;
        value = value * 16 + std::uint64_t(digit);
    }
    return true;
}
} // namespace com_detail

// The identifier written in braced form, for constants: MakeGuid("{0A0CF116-AF57-11D6-8FDE-00C02631BDC7}").
// A malformed text is a compile-time error where the call is evaluated as a constant.
consteval GUID MakeGuid(const char (&text)[39])
{
    constexpr int dashes[] = {9, 14, 19, 24};
    if (text[0] != '{' || text[37] != '}')
        throw "a GUID is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    for (int d : dashes) {
        if (text[d] != '-')
            throw "a GUID is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    }
    GUID g;
    std::uint64_t v = 0;
    if (!com_detail::HexAt(text, 1, 8, v))
        throw "bad hexadecimal digit";
    g.Data1 = std::uint32_t(v);
    if (!com_detail::HexAt(text, 10, 4, v))
        throw "bad hexadecimal digit";
    g.Data2 = std::uint16_t(v);
    if (!com_detail::HexAt(text, 15, 4, v))
        throw "bad hexadecimal digit";
    g.Data3 = std::uint16_t(v);
    const int bytePos[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!com_detail::HexAt(text, bytePos[i], 2, v))
            throw "bad hexadecimal digit";
        g.Data4[i] = std::uint8_t(v);
    }
    return g;
}

inline bool IsEqualGUID(const GUID &a, const GUID &b) { return a == b; }

// "{0A0CF116-AF57-11D6-8FDE-00C02631BDC7}".
QString GuidToString(const GUID &guid);
// Reads the braced form (either case of the hexadecimal digits; blanks around it are ignored).
// False, with `guid` unchanged, for anything else.
bool GuidFromString(QStringView text, GUID &guid);

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID &g) const noexcept
    {
        std::uint64_t h = g.Data1;
        h = h * 1000003u ^ g.Data2;
        h = h * 1000003u ^ g.Data3;
        for (std::uint8_t b : g.Data4)
            h = h * 1000003u ^ b;
        return std::size_t(h);
    }
};
