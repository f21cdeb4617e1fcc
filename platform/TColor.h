#pragma once
// Colours in the Windows layout 0x00BBGGRR, system colours as 0x80000000 | index, and the
// identifier tables that the component text streams use for colour and charset values.
// Distinct enum types (not plain ints) so that a published property's meta type tells the
// stream reader and writer that the value is a colour or a charset.

#include <QString>
#include <QStringView>
#include <cstdint>

enum TColor : int32_t {
    clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
    clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
    clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
    clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
    clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0,

    clSystemColor = int32_t(0x80000000u),
    clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
    clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
    clMenu = clSystemColor | 4, clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6,
    clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
    clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
    clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
    clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16,
    clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
    clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20,
    cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
    clInfoBk = clSystemColor | 24, clHotLight = clSystemColor | 26,
    clGradientActiveCaption = clSystemColor | 27, clGradientInactiveCaption = clSystemColor | 28,
    clMenuHighlight = clSystemColor | 29, clMenuBar = clSystemColor | 30,

    clNone = 0x1FFFFFFF, clDefault = 0x20000000,
};

// Windows character-set numbers; kept in files, used to pick a code page.
enum TFontCharset : uint8_t {
    ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161, TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255,
};

namespace platform {

// "clRed" -> clRed (ignoring case, as stream keywords are); false for an unknown name.
bool IdentToColor(QStringView ident, int32_t &color);
// The colour's name when the standard table has one ("clRed"); false otherwise.
bool ColorToIdent(int32_t color, QString &ident);

bool IdentToCharset(QStringView ident, int &charset);
bool CharsetToIdent(int charset, QString &ident);

} // namespace platform
