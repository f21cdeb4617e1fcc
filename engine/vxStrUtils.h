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
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>

class QIODevice;
class QObject;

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

// Lets a tool's owner decide whether a typed character counts as a word character.
using TCheckCharEvent = std::function<void(QObject *Sender, char16_t C, bool &IsWord)>;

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
// The lines of Text, split at CR LF, LF or CR; a break at the end gives an empty last line.
QStringList SplitTextLines(const QString &Text);

// ---- Searching and scanning (1-based positions) ---------------------------------------------------

// True when every character of S is a space character (also for an empty S).
bool IsBlankStr(QStringView S);
// Moves Pos over spaces that are not line breaks; true when Pos has passed the end of S.
bool SkipSpacesInLine(QStringView S, int &Pos);
// Moves Pos over all spaces; -1 when Pos has passed the end of S, else the line feeds passed.
int SkipSpaces(QStringView S, int &Pos);
// The first occurrence of SubStr at or after FromPos (below 1 counts as 1); 0 when none or
// when SubStr is empty.
int PosFrom(QStringView SubStr, QStringView S, int FromPos);
// The incremental search: the first position from StartPos (forwards or backwards) at which
// SubStr occurs, comparing upper-cased characters when IgnoreCase; 0 when there is none.
int FindSubStr(QStringView Text, QStringView SubStr, int StartPos, bool Backward, bool IgnoreCase);
// The number of lines of S; when List is given it receives the 0-based start of each line.
// Every CR, LF or CRLF ends a line; a break at the very end starts no further line.
int GetLineStarts(QStringView S, QList<int> *List);

// ---- Code pages and encoded text ---------------------------------------------------------------------

// The code page of a Windows charset number (the ANSI page for DEFAULT_CHARSET and unknown ones).
int CharsetToCodePage(int Charset);
// 8-bit text of a code page to UTF-16 and back, losslessly for undecodable bytes; characters the
// page lacks are written as "?". AnsiTo/WideToAnsi take the page of Charset when CodePage is 0.
QString StrToWideCP(QByteArrayView S, int CodePage);
QByteArray WideToStrCP(QStringView W, int CodePage);
QString AnsiToWideCP(QByteArrayView S, int Charset, int CodePage);
QByteArray WideToAnsiCP(QStringView W, int Charset, int CodePage);
QString UTF8ToWide(QByteArrayView S);
QByteArray WideToUTF8(QStringView W);

// Text formats of a document file.
enum TTextFormat : int {
    tfAnsi = 0,        // 8-bit text in the code page of the document's charset
    tfUnicode = 1,     // UTF-16 little-endian, mark FF FE
    tfSwapUnicode = 2, // UTF-16 big-endian, mark FE FF
    tfUtf8 = 3,        // UTF-8, mark EF BB BF
};

// The byte-order mark of a format (empty for tfAnsi and unknown values).
QByteArray ByteOrderMark(int Format);
// The format whose mark starts bytes, or -1 when they start with none; markLength receives the
// length of the mark.
int FormatOfByteOrderMark(QByteArrayView bytes, int *markLength = nullptr);
// Reads a mark at the device's position: returns its format and stays behind it, or returns
// tfAnsi and leaves the position where it was.
int DetectByteOrderMark(QIODevice &Stream);
void WriteByteOrderMark(QIODevice &Stream, int Format);

// Decodes the bytes of a file body (after its mark). A UTF-16 body with an odd byte count loses
// its last byte; droppedByte (when given) tells so.
QString DecodeText(QByteArrayView bytes, int Format, int CodePage, bool *droppedByte = nullptr);
QByteArray EncodeText(QStringView S, int Format, int CodePage);
// Reads the rest of Stream in Format; throws EFileError when the device fails.
void ReadEncodedText(QString &S, QIODevice &Stream, int Format, int CodePage, int Charset,
                     bool *droppedByte = nullptr);
// Writes S in Format (without a mark); throws EFileError when the device fails.
void WriteEncodedText(QStringView S, QIODevice &Stream, int Format, int CodePage, int Charset);
// Swaps the two bytes of every code unit in place.
void SwapByteOrder(QString &S);

// Never split a surrogate pair: 1 when the unit at 1-based Pos is a high surrogate followed by
// a low one, 2 when it is the low one after a high one, 0 otherwise (also outside S).
int DBCSCharKind(QStringView S, int Pos, int Charset = 1);

// ---- Clipboard -----------------------------------------------------------------------------------

class QMimeData;

// The private format carrying one byte: how copied text was selected (stream, column, lines).
inline constexpr char CF_BLOCKTYPE[] = "application/x-yjb-block-type";
// RTF text as written by the RTF export.
inline constexpr char CF_RTF[] = "text/rtf";
inline constexpr char CF_TEXT[] = "text/plain";

// The text of dragged or pasted data in Format (plain text when Format is CF_TEXT); empty when
// the data lacks it.
bool GetHandleText(const QMimeData *Handle, const QString &Format, int Charset, QString &Text);
// The first byte of the data in Format, 0 when there is none.
int GetHandleByte(const QMimeData *Handle, const QString &Format);
// The clipboard's plain text; empty when it holds none. (Text is Unicode throughout, so the
// "automatic" reader has only one version to choose.)
void GetClipboardText(int Charset, QString &Text);
void GetClipboardTextAuto(int Charset, QString &Text);
// Replaces the clipboard's content by Text.
void SetClipboardText(const QString &Text, int Charset);
// Adds (or replaces) one format on the clipboard, keeping the formats already there.
void PutClipboardBuffer(const QString &Format, const QByteArray &Buffer);
// Copies at most Size bytes of Format; returns how many (0 when the format is absent).
int ReadClipboardBuffer(const QString &Format, QByteArray &Buffer, int Size);
int GetClipboardBlockType();
void SetClipboardBlockType(int Value);

// ---- Canvas text ---------------------------------------------------------------------------------

class QFont;
class QPainter;
class QSize;

// The extent of Count characters of S from 1-based StartIndex in font (Count -1 or too large:
// to the end of S). An empty S gives (0, 0). Returns false for a StartIndex outside S.
bool CanvasTextExtent(const QFont &Font, QStringView S, int StartIndex, int Count, QSize &Size);
// Draws at most the first 1000 characters of S at (X, Y), Y being the top of the text line, with
// the painter's font and pen. Never splits a surrogate pair at the cut.
void CanvasTextOut(QPainter &Canvas, int X, int Y, QStringView S);
