/*
 * Translates between colour or charset numbers and their identifiers by scanning two constant
 * tables. One pair of templates serves both tables, and the public functions only choose the table
 * and adapt types. Lookup by name ignores case, whereas lookup by value returns the spelling in
 * the table.
 */
#include "TColor.h"

#include <iterator>

namespace platform {

namespace {

// The value is signed 32-bit to hold system colours, which have the top bit set: clBtnFace,
// 0x8000000F, is stored as a negative number.
struct NamedValue {
    int32_t value;
    const char *name;
};

// Each value occurs once, so a name turned into a number comes back as the same name. A second
// name for an existing value could be read, but never written unless it came first.
constexpr NamedValue kColors[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

constexpr NamedValue kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"}, {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"}, {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"}, {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"}, {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"}, {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"}, {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"}, {ARABIC_CHARSET, "ARABIC_CHARSET"}, {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"}, {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"}, {OEM_CHARSET, "OEM_CHARSET"},
};

// The array is taken by reference so that N is deduced and the loop covers the whole table. On an
// unknown name, value is left untouched.
template <size_t N>
bool IdentToValue(const NamedValue (&table)[N], QStringView ident, int32_t &value)
{
    for (const NamedValue &entry : table) {
        if (ident.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// The first entry with the value wins. A number without an entry, such as 0x123456, returns false
// and leaves ident as it was, so the caller has to write it another way.
template <size_t N>
bool ValueToIdent(const NamedValue (&table)[N], int32_t value, QString &ident)
{
    for (const NamedValue &entry : table) {
        if (entry.value == value) {
            ident = QString::fromLatin1(entry.name);
            return true;
        }
    }
    return false;
}

} // namespace

bool IdentToColor(QStringView ident, int32_t &color) { return IdentToValue(kColors, ident, color); }
bool ColorToIdent(int32_t color, QString &ident) { return ValueToIdent(kColors, color, ident); }

// Goes through a local because the template needs an int32_t reference while the caller holds an
// int; charset is assigned only on success, so a default put there beforehand survives an unknown
// name.
bool IdentToCharset(QStringView ident, int &charset)
{
    int32_t value = 0;
    if (!IdentToValue(kCharsets, ident, value))
        return false;
    charset = value;
    return true;
}

// Accepts any int: 2 gives "SYMBOL_CHARSET", while 3 has no entry and returns false.
bool CharsetToIdent(int charset, QString &ident) { return ValueToIdent(kCharsets, charset, ident); }

} // namespace platform
