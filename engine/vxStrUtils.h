#pragma once
// Character classes, case changes and the small string routines the whole kit shares.
//
// Text is UTF-16 (QString); a "character" here is one UTF-16 code unit unless a function says
// it looks at whole code points. Characters up to 255 and above alike are classified by their
// Unicode category, so the classes mean the same for every script. Case changes use the simple
// 1:1 mapping: a string never changes its length, so positions computed before a case change
// still hold after it. String positions are 1-based where the name of the routine says "Pos"
// and not otherwise stated.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>

class QIODevice;

// ---- Character classes ------------------------------------------------------------------------

// White space: blanks, tabs, line breaks, form feed, NBSP and the other Unicode separators.
bool IsSpaceChar(QChar c);
// Carriage return or line feed.
bool IsLineBreakChar(QChar c);
// A letter, a decimal digit, a combining mark or "_". A surrogate code unit is not a word
// character on its own; use IsWordCharAt to classify the code point it belongs to.
bool IsWordChar(QChar c);
// A letter (any script).
bool IsAlphaChar(QChar c);
// A decimal digit of any script (Unicode category Nd). Use QChar::digitValue for its value.
bool IsDigitChar(QChar c);
// 0-9, a-f, A-F.
bool IsHexDigitChar(QChar c);
// A-Z, a-z, "_".
bool IsAsciiIdentStart(QChar c);
// A-Z, a-z, "_", 0-9.
bool IsAsciiIdentChar(QChar c);
// 0-9.
bool IsAsciiDigit(QChar c);

// The same classes for a whole code point (letters outside the Basic Multilingual Plane).
bool IsWordCodePoint(char32_t c);
bool IsAlphaCodePoint(char32_t c);

// The code point at 0-based index i of s (a surrogate pair read as one; a lone surrogate as
// itself) and whether it is a word character. An index outside s gives false.
char32_t CodePointAt(QStringView s, qsizetype i);
bool IsWordCharAt(QStringView s, qsizetype i);

// Bits in the style of a character-type table, for callers that keep one mask per character.
enum TCharTypeBits : std::uint16_t {
    ctUpper = 0x0001,
    ctLower = 0x0002,
    ctDigit = 0x0004,
    ctSpace = 0x0008,
    ctPunct = 0x0010,
    ctControl = 0x0020,
    ctBlank = 0x0040,
    ctHexDigit = 0x0080,
    ctAlpha = 0x0100,
};
std::uint16_t GetCharType(QChar c);

// True at the first position, past the end of s, and where the word class of the characters
// before and at Index (1-based) differs. Never true between the two halves of a surrogate pair;
// a pair is classified by its code point.
bool IsWordBreak(int Index, QStringView S);

// ---- Case ---------------------------------------------------------------------------------------

enum TChangeCase { ccNone, ccUpper, ccLower, ccToggle, ccTitle };

// One code unit upper- or lower-cased by the simple mapping; a character whose mapping would
// leave the Basic Multilingual Plane (or a surrogate) is returned unchanged.
QChar UpCaseChar(QChar c);
QChar LowCaseChar(QChar c);
// The character hook of the completion popup: returns c unchanged.
inline QChar AsAnsiChar(QChar c) { return c; }

// Whole strings, pair-aware: a surrogate pair is mapped as its code point when the result is
// again a pair, so the length of the string never changes.
QString UpCaseStr(QStringView S);
QString LowCaseStr(QStringView S);
// ccToggle upper-cases each character and lower-cases it when upper-casing leaves it as it is;
// ccTitle upper-cases the first character only.
void ChangeStrCase(QString &S, TChangeCase Case);

// -1, 0 or 1 by the user's locale collation.
int LocaleCompareStr(const QString &S1, const QString &S2, bool IgnoreCase);
