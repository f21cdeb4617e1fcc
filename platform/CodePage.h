#pragma once
// Legacy code pages: the Windows 8-bit and double-byte pages that documents, lexer files and
// old settings come in, plus UTF-8, converted to and from UTF-16 without loss.
//
// Lossless means: a byte (0x80..0xFF) that cannot be decoded in the page becomes the lone
// surrogate U+DC00 + byte (U+DC80..U+DCFF), and encoding turns such a surrogate back into the
// same byte. Bytes that decode are re-encoded to the same bytes, so any byte string decodes and
// encodes back identically. Characters that a page cannot represent are written as "?".
//
// Pages are built at first use from the system's iconv (glibc), then kept as tables; the
// conversions themselves are table look-ups and safe to call from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace platform {

// Windows character-set numbers (the byte a font or document keeps to name its script).
enum TCharsetNumber : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

constexpr int CP_UTF8 = 65001;

// The "ANSI" code page that DEFAULT_CHARSET and unknown charsets stand for; a setting of the
// program, 1252 unless changed. An unsupported page is refused (returns false).
int AnsiCodePage();
bool SetAnsiCodePage(int codePage);
// The "OEM" code page that OEM_CHARSET stands for; 437 unless changed.
int OemCodePage();
bool SetOemCodePage(int codePage);

// DEFAULT_CHARSET gives the ANSI code page, OEM_CHARSET the OEM code page, a known charset its
// Windows code page, anything else the ANSI code page.
int CharsetToCodePage(int charset);

// 437, 874, 1250..1258, 932, 936, 949, 950, 1361 and UTF-8 (65001).
bool IsCodePageSupported(int codePage);
bool IsDoubleByteCodePage(int codePage);
// Whether byte b starts a two-byte character in the page (always false for 8-bit pages).
bool IsLeadByte(int codePage, unsigned char b);

// The stand-in of an undecodable byte and back.
constexpr QChar EscapedByte(unsigned char b) { return QChar(char16_t(0xDC00 + b)); }
constexpr bool IsEscapedByte(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }

// Decodes bytes of the page; an unsupported page decodes as the ANSI code page.
QString DecodeCodePage(QByteArrayView bytes, int codePage);
// Encodes text for the page. unencodable (when given) receives the number of characters that
// were written as "?" (a surrogate pair counts once).
QByteArray EncodeCodePage(QStringView text, int codePage, qsizetype *unencodable = nullptr);
// True when every character of text can be written in the page (escaped bytes included).
bool CanEncode(QStringView text, int codePage);

// UTF-8 with the same rules. valid (when given) tells whether bytes were well-formed UTF-8
// (no escape was needed).
QString DecodeUtf8Lossless(QByteArrayView bytes, bool *valid = nullptr);
QByteArray EncodeUtf8Lossless(QStringView text, qsizetype *unencodable = nullptr);
bool IsValidUtf8(QByteArrayView bytes);
// Decodes well-formed UTF-8 into text and returns true; returns false (text empty) at the first
// ill-formed byte. One pass for the common case of loading a UTF-8 file.
bool DecodeUtf8IfValid(QByteArrayView bytes, QString &text);
// Of bytes read as UTF-8: the well-formed sequences of two to four bytes, and the bytes that
// begin no well-formed sequence.
struct TUtf8Tally {
    qsizetype MultiByte = 0;
    qsizetype Invalid = 0;
};
TUtf8Tally TallyUtf8(QByteArrayView bytes);

} // namespace platform
