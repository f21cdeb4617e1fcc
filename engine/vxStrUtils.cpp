/*
 * Classifies UTF-16 characters, changes case, searches and splits text, converts between strings
 * and encoded bytes, and exchanges text and raw buffers with the clipboard and a painter.
 * Character tests rest on Unicode categories and look at whole code points where a view and an
 * index are given. Searching runs a vector filter over blocks of sixteen places and confirms
 * candidates with a full comparison. Encoded reading expects the byte order mark to be consumed
 * first, since the format it reveals chooses the decoder. Text positions taken from callers are
 * mostly 1-based with 0 for "not found", while CodePointAt, IsWordCharAt and the line starts are
 * 0-based.
 */
#include "vxStrUtils.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "Exception.h"

#include <QClipboard>
#include <QCollator>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>
#include <QSize>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// ---- Character classes ------------------------------------------------------------------------

bool IsSpaceChar(QChar c) { return c.isSpace(); }

bool IsLineBreakChar(QChar c) { return c.unicode() == 13 || c.unicode() == 10; }

static bool IsMark(QChar::Category cat)
{
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// Letters, decimal digits of any script, combining marks and the underscore count. Marks are
// included so that an accent stored as its own character, such as "e" followed by U+0301, does not
// split a word. Other number characters, such as a superscript two, do not count.
bool IsWordCodePoint(char32_t c)
{
    if (c == U'_')
        return true;
    // ASCII is settled by ranges alone, so ordinary source text never reaches the Unicode tables.
    if (c < 0x80)
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    const auto cat = QChar::category(c);
    return QChar::isLetter(c) || cat == QChar::Number_DecimalDigit || IsMark(cat);
}

bool IsAlphaCodePoint(char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return QChar::isLetter(c);
}

// Sees a single code unit, so either half of a surrogate pair gives false. Use IsWordCharAt where
// the text may hold letters beyond U+FFFF.
bool IsWordChar(QChar c) { return IsWordCodePoint(c.unicode()); }

bool IsAlphaChar(QChar c) { return IsAlphaCodePoint(c.unicode()); }

// Accepts decimal digits of any script; IsAsciiDigit is the narrower test for code that goes on to
// compute with '0' to '9'.
bool IsDigitChar(QChar c) { return c.category() == QChar::Number_DecimalDigit; }

bool IsHexDigitChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool IsAsciiIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool IsAsciiIdentChar(QChar c) { return IsAsciiIdentStart(c) || IsAsciiDigit(c); }

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// An index on either half of a surrogate pair gives the whole code point, so callers need not
// align to the start of a pair. An unpaired half comes back as its own value, and an index outside
// the text gives 0.
char32_t CodePointAt(QStringView s, qsizetype i)
{
    if (i < 0 || i >= s.size())
        return 0;
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i + 1]);
    if (c.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 1], c);
    return c.unicode();
}

bool IsWordCharAt(QStringView s, qsizetype i)
{
    if (i < 0 || i >= s.size())
        return false;
    return IsWordCodePoint(CodePointAt(s, i));
}

// The flags overlap: 'a' gets ctLower, ctHexDigit and ctAlpha, '7' gets ctDigit and ctHexDigit,
// and a space gets ctSpace and ctBlank. Test single bits instead of comparing the whole value.
std::uint16_t GetCharType(QChar c)
{
    std::uint16_t t = 0;
    const auto cat = c.category();
    if (c.isUpper())
        t |= ctUpper;
    if (c.isLower())
        t |= ctLower;
    if (cat == QChar::Number_DecimalDigit)
        t |= ctDigit | (IsAsciiDigit(c) ? ctHexDigit : 0);
    if (c.isSpace())
        t |= ctSpace;
    if (c.isPunct() || c.isSymbol())
        t |= ctPunct;
    if (cat == QChar::Other_Control)
        t |= ctControl;
    // A tab belongs to the control category and not to the space separators, so it has to be named
    // to count as blank.
    if (c.unicode() == u'\t' || cat == QChar::Separator_Space)
        t |= ctBlank;
    if (IsHexDigitChar(c))
        t |= ctHexDigit;
    if (IsAlphaChar(c))
        t |= ctAlpha;
    return t;
}

// Index is 1-based and asks about the boundary just before that character. In "ab cd", Index 3
// compares 'b' with the space and gives true, while Index 2 compares 'a' with 'b' and gives false.
// Both ends of the text and positions outside it count as breaks.
bool IsWordBreak(int Index, QStringView S)
{
    if (Index <= 1 || Index > S.size())
        return true;
    const qsizetype at = Index - 1;
    // Between a high and a low surrogate there is no boundary.
    if (S[at].isLowSurrogate() && S[at - 1].isHighSurrogate())
        return false;
    // IsWordCharAt reads a whole pair from either half, so at - 1 may point at a low surrogate and
    // still classify the right character.
    return IsWordCharAt(S, at - 1) != IsWordCharAt(S, at);
}

// ---- Case ---------------------------------------------------------------------------------------

QChar UpCaseChar(QChar c)
{
    const char32_t u = QChar::toUpper(char32_t(c.unicode()));
    // A mapping that does not fit one code unit is refused and the character returned unchanged,
    // because a QChar cannot hold it.
    return u <= 0xFFFF && !QChar::isSurrogate(u) ? QChar(char16_t(u)) : c;
}

QChar LowCaseChar(QChar c)
{
    const char32_t u = QChar::toLower(char32_t(c.unicode()));
    return u <= 0xFFFF && !QChar::isSurrogate(u) ? QChar(char16_t(u)) : c;
}

namespace {

// Maps every code point of s in place, keeping each one's width in code units.
template <typename Map>
void MapCodePoints(QString &s, Map map)
{
    // The non-const data() detaches the string, so writing through this pointer leaves other
    // strings that shared the buffer untouched.
    QChar *d = s.data();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            const char32_t m = map(cp);
            // A pair is rewritten only when the mapped character needs a pair too; otherwise it
            // stays as it was. The length therefore never changes, and n and the indices stay
            // valid through the loop.
            if (m > 0xFFFF) {
                d[i] = QChar(QChar::highSurrogate(m));
                d[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        const char32_t m = map(char32_t(d[i].unicode()));
        // An unpaired surrogate maps to itself and is left alone here, so malformed text passes
        // through unaltered.
        if (m <= 0xFFFF && !QChar::isSurrogate(m))
            d[i] = QChar(char16_t(m));
    }
}

char32_t Upper(char32_t c) { return QChar::toUpper(c); }
char32_t Lower(char32_t c) { return QChar::toLower(c); }
char32_t Toggle(char32_t c)
{
    const char32_t u = QChar::toUpper(c);
    // Upper case is tried first: 'a' becomes 'A', and 'A', which upper-casing leaves as it is,
    // falls through to 'a'. Characters without case come back unchanged from both.
    return u != c ? u : QChar::toLower(c);
}

} // namespace

QString UpCaseStr(QStringView S)
{
    QString r = S.toString();
    MapCodePoints(r, Upper);
    return r;
}

QString LowCaseStr(QStringView S)
{
    QString r = S.toString();
    MapCodePoints(r, Lower);
    return r;
}

void ChangeStrCase(QString &S, TChangeCase Case)
{
    switch (Case) {
    case ccNone:
        return;
    case ccUpper:
        MapCodePoints(S, Upper);
        return;
    case ccLower:
        MapCodePoints(S, Lower);
        return;
    case ccToggle:
        MapCodePoints(S, Toggle);
        return;
    case ccTitle: {
        if (S.isEmpty())
            return;
        // Only the first code point is changed and the rest keeps its case, so "hELLO" becomes
        // "HELLO". A leading surrogate pair must be taken as two units, or the mapping would see
        // half a character and do nothing.
        const qsizetype w = S[0].isHighSurrogate() && S.size() > 1 && S[1].isLowSurrogate() ? 2 : 1;
        QString head = S.left(w);
        MapCodePoints(head, Upper);
        S.replace(0, w, head);
        return;
    }
    }
}

int LocaleCompareStr(const QString &S1, const QString &S2, bool IgnoreCase)
{
    // Building a collator is far dearer than a comparison; sorting calls this many times.
    thread_local QCollator sensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    // Two collators are kept per thread because the case setting is part of the object; switching
    // one back and forth would undo the saving. Being thread-local, they need no lock.
    thread_local QCollator insensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = (IgnoreCase ? insensitive : sensitive).compare(S1, S2);
    // Reduced to -1, 0 or 1, so callers may compare against those values directly.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- Searching and scanning -----------------------------------------------------------------------

QStringList SplitTextLines(const QString &Text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        result << Text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise yield an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    result << Text.mid(start);
    return result;
}

bool IsBlankStr(QStringView S)
{
    for (const QChar c : S)
        if (!IsSpaceChar(c))
            return false;
    return true;
}

// Moves the 1-based Pos forward and returns true when the text ran out. Line breaks are themselves
// space characters, so they need the separate test to stop the scan.
bool SkipSpacesInLine(QStringView S, int &Pos)
{
    if (Pos < 1)
        Pos = 1;
    while (Pos <= S.size() && IsSpaceChar(S[Pos - 1]) && !IsLineBreakChar(S[Pos - 1]))
        ++Pos;
    return Pos > S.size();
}

// Returns how many line feeds were passed, or -1 when the end of the text was reached, even if
// line feeds came before it. CR LF counts once through its LF; a lone CR is skipped without being
// counted.
int SkipSpaces(QStringView S, int &Pos)
{
    if (Pos < 1)
        Pos = 1;
    int lineFeeds = 0;
    while (Pos <= S.size() && IsSpaceChar(S[Pos - 1])) {
        if (S[Pos - 1] == u'\n')
            ++lineFeeds;
        ++Pos;
    }
    return Pos > S.size() ? -1 : lineFeeds;
}

int PosFrom(QStringView SubStr, QStringView S, int FromPos)
{
    if (SubStr.isEmpty())
        return 0;
    if (FromPos < 1)
        FromPos = 1;
    if (FromPos > S.size())
        return 0;
    // The search returns -1 for no match, which the added 1 turns into 0, the same "not found" as
    // the early returns.
    return int(S.indexOf(SubStr, FromPos - 1)) + 1;
}

namespace {

// The simple one-to-one upper case; ASCII maps without a table look-up (the same as UpCaseChar).
char16_t FoldUp(char16_t c)
{
    if (c < 128)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    // Works on one code unit, so surrogates come back unchanged and letters stored as pairs are
    // compared exactly even when case is ignored.
    return UpCaseChar(QChar(c)).unicode();
}

// Sixteen-bit lanes of one vector register; the compiler maps their operations onto the machine's
// vector instructions.
using TLanes = std::uint16_t __attribute__((vector_size(16)));
constexpr int kLanes = int(sizeof(TLanes) / sizeof(std::uint16_t));

// A quick test of text characters against an upper-cased pattern character: a lane is 0 only
// where the character cannot fold to it. ASCII folds to ASCII, so an ASCII pattern character is
// met by its own two cases only; every character beyond ASCII passes (a dotless i folds to "I",
// and which ones fold to a character beyond ASCII is the full comparison's business).
struct TFoldFilter {
    std::uint16_t Mask = 0;  // 0x20 for a letter, compared in lower case
    std::uint16_t Value = 0; // what the masked character must equal

    explicit TFoldFilter(char16_t Up) : Mask(Up >= u'A' && Up <= u'Z' ? 0x20 : 0), Value(std::uint16_t(Up | Mask)) {}
    // For 'K' (0x4B) Mask is 0x20 and Value 0x6B, so both 'K' and 'k' (0x6B) become 0x6B and pass.
    // For '[' Mask is 0, which keeps '{', differing only in that bit, from passing. A comparison
    // sets all bits of a lane where it holds, so the results combine with plain bit operations.
    TLanes Pass(TLanes c) const { return TLanes(((c | Mask) == Value) | (c >= 128)); }
};

// The same test when case counts: a lane is 0 where the character is not the pattern's.
struct TExactFilter {
    std::uint16_t Value = 0;

    explicit TExactFilter(char16_t C) : Value(C) {}
    TLanes Pass(TLanes c) const { return TLanes(c == Value); }
};

// Whether one of kBlock places in a row may start a match: at each, the character at A and the
// one at B must pass their filters. The places are tested a register at a time, so the scan of a
// long text costs little more than reading it.
constexpr int kBlock = 16;
template <typename TFilter>
bool BlockMayMatch(const char16_t *A, const char16_t *B, TFilter F1, TFilter F2)
{
    TLanes any{};
    for (int j = 0; j < kBlock; j += kLanes) {
        TLanes a;
        TLanes b;
        // memcpy loads the lanes from any address; the text is not aligned to the register size,
        // so a cast pointer would not do.
        std::memcpy(&a, A + j, sizeof a);
        std::memcpy(&b, B + j, sizeof b);
        any |= F1.Pass(a) & F2.Pass(b);
    }
    std::uint64_t words[2];
    std::memcpy(words, &any, sizeof words);
    return (words[0] | words[1]) != 0;
}

#if defined(__x86_64__) || defined(__i386__)
// The target attribute lets this one function use an AVX instruction while the rest is built for
// the general processor. It must be called only after the run-time check below, as a processor
// without AVX would fault on it; noinline keeps it apart from its caller.
__attribute__((target("avx"), noinline)) void ZeroUpperHalves() { _mm256_zeroupper(); }

// Library code that uses 256-bit registers and returns without clearing their upper halves (Qt's
// fill of an image or of the backing store, for one) leaves those halves in use. Each 128-bit
// instruction of the scan below then waits on them, and on some processors the scan of a long
// text runs five times slower (20 MB: about 25 ms instead of 5) after any paint. Clearing them
// costs a cycle.
void ClearUpperVectorHalves()
{
    if (__builtin_cpu_supports("avx"))
        ZeroUpperHalves();
}
#else
void ClearUpperVectorHalves() {}
#endif

// The first 0-based index from First on (backwards: down to 0), not beyond Last, at which Sub
// occurs in D; -1 when none. Folded, Sub is upper-cased and D is compared upper-cased.
template <bool Folded>
int FindPlace(const char16_t *D, std::span<const char16_t> Sub, int First, int Last, bool Backward)
{
    const int subLength = int(Sub.size());
    const auto matchesAt = [&](int i) {
        for (int k = 0; k < subLength; ++k)
            if ((Folded ? FoldUp(D[i + k]) : D[i + k]) != Sub[k])
                return false;
        return true;
    };
    // Two characters of the pattern filter the places: its ends, or folded its first and last
    // ASCII ones (ASCII filters best there) when it has any.
    const auto ascii = [&](int k) { return Sub[k] < 128; };
    // In a folded pattern "É1A" the filters take '1' and 'A'. Without any ASCII character k1 and
    // k2 fall back to the two ends, and the filters then reject just the ASCII text. A
    // single-character pattern uses the same character for both.
    int k1 = 0;
    int k2 = subLength - 1;
    if (Folded) {
        while (k1 < subLength && !ascii(k1))
            ++k1;
        if (k1 == subLength)
            k1 = 0;
        else
            while (!ascii(k2))
                --k2;
    }
    using TFilter = std::conditional_t<Folded, TFoldFilter, TExactFilter>;
    const TFilter f1(Sub[k1]);
    const TFilter f2(Sub[k2]);
    ClearUpperVectorHalves();
    int i = First;
    if (!Backward) {
        // A block is taken only if all sixteen places are allowed starts. With a text of 100 and a
        // pattern of 5, Last is 95, and from 0 the blocks begin at 0, 16 and so on to 80, leaving
        // nothing over; otherwise the loop below tries the remaining places one by one.
        for (; i + kBlock - 1 <= Last; i += kBlock)
            if (BlockMayMatch(D + i + k1, D + i + k2, f1, f2))
                for (int j = i; j < i + kBlock; ++j)
                    if (matchesAt(j))
                        return j;
        for (; i <= Last; ++i)
            if (matchesAt(i))
                return i;
    } else {
        // Here i is the highest place of the block, so the filters start at i - 15. Candidates are
        // then tried downwards, so that the match nearest the starting point wins.
        for (; i - kBlock + 1 >= 0; i -= kBlock)
            if (BlockMayMatch(D + i - kBlock + 1 + k1, D + i - kBlock + 1 + k2, f1, f2))
                for (int j = i; j > i - kBlock; --j)
                    if (matchesAt(j))
                        return j;
        for (; i >= 0; --i)
            if (matchesAt(i))
                return i;
    }
    return -1;
}

} // namespace

int FindSubStr(QStringView Text, QStringView SubStr, int StartPos, bool Backward, bool IgnoreCase)
{
    const int length = int(Text.size());
    const int subLength = int(SubStr.size());
    if (length == 0)
        return 0;
    // The last 1-based start at which SubStr fits: 8 for a text of 10 and a pattern of 3. It drops
    // to 0 or below when the pattern is longer than the text, and the range check further down
    // then returns 0.
    const int lastFit = length - subLength + 1;
    if (StartPos >= length)
        // Backwards, the search from the end must try the very last place the string fits.
        StartPos = Backward ? lastFit : length - 1;
    if (StartPos < 0)
        StartPos = 1;
    const int first = Backward ? std::min(StartPos, lastFit) : std::max(StartPos, 1);
    // An empty pattern matches at the start position itself, and must be answered here because
    // FindPlace reads characters of the pattern.
    if (subLength == 0)
        return first >= 1 && first <= lastFit ? first : 0;
    if (first < 1 || first > lastFit)
        return 0;
    if (!IgnoreCase)
        // The string library's search hashes every place for a short pattern and takes several times as long.
        return FindPlace<false>(Text.utf16(), std::span<const char16_t>(SubStr.utf16(), SubStr.size()), first - 1,
                                lastFit - 1, Backward)
               + 1;
    // The pattern is folded once up front, since FindPlace folds only the text side. Patterns of
    // up to 64 units need no heap allocation.
    QVarLengthArray<char16_t, 64> sub(subLength);
    for (int k = 0; k < subLength; ++k)
        sub[k] = FoldUp(SubStr[k].unicode());
    return FindPlace<true>(Text.utf16(), std::span<const char16_t>(sub.constData(), sub.size()), first - 1, lastFit - 1,
                           Backward)
           + 1;
}

// Collects 0-based line starts and returns their number; List may be null when only the count is
// wanted. "ab\r\nc" gives 0 and 4. Text after the last break counts only if there is some, so
// "ab\r\n" is one line and an empty text none.
int GetLineStarts(QStringView S, QList<int> *List)
{
    if (List)
        List->clear();
    const char16_t *d = S.utf16();
    const int n = int(S.size());
    int count = 0;
    int lineStart = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c != 13 && c != 10)
            continue;
        if (List)
            List->append(lineStart);
        ++count;
        if (c == 13 && i + 1 < n && d[i + 1] == 10)
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < n) {
        if (List)
            List->append(lineStart);
        ++count;
    }
    return count;
}

// ---- Code pages and encoded text ---------------------------------------------------------------------

int CharsetToCodePage(int Charset) { return platform::CharsetToCodePage(Charset); }

QString StrToWideCP(QByteArrayView S, int CodePage) { return platform::DecodeCodePage(S, CodePage); }

QByteArray WideToStrCP(QStringView W, int CodePage) { return platform::EncodeCodePage(W, CodePage); }

// A nonzero CodePage wins; Charset is consulted only when it is 0. WideToAnsiCP and the encoded
// read and write functions follow the same rule.
QString AnsiToWideCP(QByteArrayView S, int Charset, int CodePage)
{
    return StrToWideCP(S, CodePage != 0 ? CodePage : CharsetToCodePage(Charset));
}

QByteArray WideToAnsiCP(QStringView W, int Charset, int CodePage)
{
    return WideToStrCP(W, CodePage != 0 ? CodePage : CharsetToCodePage(Charset));
}

QString UTF8ToWide(QByteArrayView S) { return platform::DecodeUtf8Lossless(S); }

QByteArray WideToUTF8(QStringView W) { return platform::EncodeUtf8Lossless(W); }

QByteArray ByteOrderMark(int Format)
{
    switch (Format) {
    case tfUnicode: return QByteArray("\xFF\xFE", 2);
    case tfSwapUnicode: return QByteArray("\xFE\xFF", 2);
    case tfUtf8: return QByteArray("\xEF\xBB\xBF", 3);
    default: return {};
    }
}

// Returns -1 and a length of 0 when no mark is found, which lets a caller tell "no mark" from any
// real format. markLength may be null.
int FormatOfByteOrderMark(QByteArrayView bytes, int *markLength)
{
    int format = -1;
    int length = 0;
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        format = tfUtf8;
        length = 3;
    } else if (bytes.startsWith(QByteArrayView("\xFF\xFE", 2))) {
        format = tfUnicode;
        length = 2;
    } else if (bytes.startsWith(QByteArrayView("\xFE\xFF", 2))) {
        format = tfSwapUnicode;
        length = 2;
    }
    if (markLength)
        *markLength = length;
    return format;
}

int DetectByteOrderMark(QIODevice &Stream)
{
    // Peeking leaves the position alone, and only the mark itself is skipped afterwards. A stream
    // without a mark is thus still at its first byte and can be read as tfAnsi.
    const QByteArray head = Stream.peek(3);
    int length = 0;
    const int format = FormatOfByteOrderMark(head, &length);
    if (format < 0)
        return tfAnsi;
    Stream.skip(length);
    return format;
}

namespace {

void WriteAll(QIODevice &Stream, const QByteArray &bytes)
{
    // A short write counts as a failure as well as an error result, so a partly written text is
    // reported by the exception.
    if (Stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Cannot write: %1").arg(Stream.errorString()));
}

} // namespace

void WriteByteOrderMark(QIODevice &Stream, int Format) { WriteAll(Stream, ByteOrderMark(Format)); }

void SwapByteOrder(QString &S)
{
    char16_t *d = reinterpret_cast<char16_t *>(S.data());
    // 0x0041 becomes 0x4100. The operands are widened to int, so the cast is needed to drop the
    // bits shifted above sixteen.
    for (qsizetype i = 0, n = S.size(); i < n; ++i)
        d[i] = char16_t(d[i] << 8 | d[i] >> 8);
}

QString DecodeText(QByteArrayView bytes, int Format, int CodePage, bool *droppedByte)
{
    if (droppedByte)
        *droppedByte = false;
    switch (Format) {
    case tfUnicode:
    case tfSwapUnicode: {
        // An odd last byte cannot form a unit and is left out: five bytes give two units, and
        // droppedByte reports the loss. The other formats leave droppedByte false.
        const qsizetype units = bytes.size() / 2;
        if (droppedByte)
            *droppedByte = bytes.size() % 2 != 0;
        QString s(units, Qt::Uninitialized);
        std::memcpy(s.data(), bytes.data(), std::size_t(units) * 2);
        // Swaps when the byte order of the data differs from the machine's: tfSwapUnicode on a
        // little-endian machine, tfUnicode on a big-endian one.
        if ((Format == tfSwapUnicode) == (QSysInfo::ByteOrder == QSysInfo::LittleEndian))
            SwapByteOrder(s);
        return s;
    }
    case tfUtf8:
        return platform::DecodeUtf8Lossless(bytes);
    default:
        return platform::DecodeCodePage(bytes, CodePage);
    }
}

QByteArray EncodeText(QStringView S, int Format, int CodePage)
{
    switch (Format) {
    case tfUnicode:
    case tfSwapUnicode: {
        QByteArray out(S.size() * 2, Qt::Uninitialized);
        auto *d = reinterpret_cast<unsigned char *>(out.data());
        const bool big = Format == tfSwapUnicode;
        const char16_t *src = S.utf16();
        for (qsizetype i = 0, n = S.size(); i < n; ++i) {
            const char16_t u = src[i];
            // Bytes are placed one at a time, so the result does not depend on the machine's byte
            // order. U+20AC is written as AC 20 for tfUnicode and 20 AC for tfSwapUnicode.
            d[2 * i + (big ? 1 : 0)] = static_cast<unsigned char>(u & 0xFF);
            d[2 * i + (big ? 0 : 1)] = static_cast<unsigned char>(u >> 8);
        }
        return out;
    }
    case tfUtf8:
        return platform::EncodeUtf8Lossless(S);
    default:
        return platform::EncodeCodePage(S, CodePage);
    }
}

// Call DetectByteOrderMark before this when a mark may be present; in the two 16-bit formats an
// unskipped mark would end up as a character in S.
void ReadEncodedText(QString &S, QIODevice &Stream, int Format, int CodePage, int Charset, bool *droppedByte)
{
    const QByteArray bytes = platform::ReadRemaining(Stream);
    S = DecodeText(bytes, Format, CodePage != 0 ? CodePage : CharsetToCodePage(Charset), droppedByte);
}

void WriteEncodedText(QStringView S, QIODevice &Stream, int Format, int CodePage, int Charset)
{
    WriteAll(Stream, EncodeText(S, Format, CodePage != 0 ? CodePage : CharsetToCodePage(Charset)));
}

// Tells which part of a surrogate pair stands at the 1-based Pos: 1 for the first half, 2 for the
// second, 0 for anything else, including unpaired halves and positions outside the text.
int DBCSCharKind(QStringView S, int Pos, int)
{
    if (Pos < 1 || Pos > S.size())
        return 0;
    const QChar c = S[Pos - 1];
    if (c.isHighSurrogate() && Pos < S.size() && S[Pos].isLowSurrogate())
        return 1;
    if (c.isLowSurrogate() && Pos > 1 && S[Pos - 2].isHighSurrogate())
        return 2;
    return 0;
}

// ---- Clipboard -----------------------------------------------------------------------------------

namespace {

QClipboard *Clipboard()
{
    // The clipboard exists only with a GUI application object, so a console program or a call
    // before the application is created gets an exception.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Cannot open clipboard"));
    return QGuiApplication::clipboard();
}

} // namespace

bool GetHandleText(const QMimeData *Handle, const QString &Format, int, QString &Text)
{
    // Cleared first, so a false result always comes with an empty Text. CF_TEXT goes through Qt's
    // own text handling, while other formats are read as UTF-8 bytes.
    Text.clear();
    if (!Handle)
        return false;
    if (Format == QLatin1String(CF_TEXT)) {
        if (!Handle->hasText())
            return false;
        Text = Handle->text();
        return true;
    }
    if (!Handle->hasFormat(Format))
        return false;
    Text = UTF8ToWide(Handle->data(Format));
    return true;
}

int GetHandleByte(const QMimeData *Handle, const QString &Format)
{
    if (!Handle || !Handle->hasFormat(Format))
        return 0;
    const QByteArray data = Handle->data(Format);
    // The cast keeps values above 127 positive: a stored byte 200 is returned as 200, not -56. A
    // result of 0 may also mean that the format is absent or empty.
    return data.isEmpty() ? 0 : static_cast<unsigned char>(data[0]);
}

void GetClipboardText(int Charset, QString &Text)
{
    GetHandleText(Clipboard()->mimeData(), QLatin1String(CF_TEXT), Charset, Text);
}

void GetClipboardTextAuto(int Charset, QString &Text) { GetClipboardText(Charset, Text); }

void SetClipboardText(const QString &Text, int)
{
    auto *data = new QMimeData;
    data->setText(Text);
    Clipboard()->setMimeData(data);
}

void PutClipboardBuffer(const QString &Format, const QByteArray &Buffer)
{
    QClipboard *clipboard = Clipboard();
    auto *data = new QMimeData;
    // Setting new data replaces the whole clipboard content, so the other formats are copied over
    // first, while the old object still exists. This lets a buffer be added beside text already
    // there. SetClipboardText carries nothing over, so it has to come before any such buffer.
    if (const QMimeData *old = clipboard->mimeData()) {
        const QStringList formats = old->formats();
        for (const QString &f : formats)
            if (f != Format)
                data->setData(f, old->data(f));
    }
    data->setData(Format, Buffer);
    // The clipboard takes ownership of data, so it must not be deleted here.
    clipboard->setMimeData(data);
}

int ReadClipboardBuffer(const QString &Format, QByteArray &Buffer, int Size)
{
    Buffer.clear();
    const QMimeData *data = Clipboard()->mimeData();
    if (!data || !data->hasFormat(Format) || Size <= 0)
        return 0;
    Buffer = data->data(Format).left(Size);
    return int(Buffer.size());
}

int GetClipboardBlockType()
{
    return GetHandleByte(Clipboard()->mimeData(), QLatin1String(CF_BLOCKTYPE));
}

void SetClipboardBlockType(int Value)
{
    // Only the low byte of Value is kept, so values must lie within 0 to 255 to be read back
    // unchanged by GetClipboardBlockType.
    PutClipboardBuffer(QLatin1String(CF_BLOCKTYPE), QByteArray(1, char(Value)));
}

// ---- Canvas text ---------------------------------------------------------------------------------

bool CanvasTextExtent(const QFont &Font, QStringView S, int StartIndex, int Count, QSize &Size)
{
    Size = QSize(0, 0);
    if (S.isEmpty())
        return true;
    if (StartIndex < 1 || StartIndex > S.size())
        return false;
    const int available = int(S.size()) - StartIndex + 1;
    // A negative Count means "to the end", and a larger one is cut down: from StartIndex 8 in a
    // string of 10, at most 3 characters are measured.
    if (Count < 0 || Count > available)
        Count = available;
    const QFontMetrics metrics(Font);
    const QString part = S.mid(StartIndex - 1, Count).toString();
    Size = QSize(metrics.horizontalAdvance(part), metrics.height());
    return true;
}

void CanvasTextOut(QPainter &Canvas, int X, int Y, QStringView S)
{
    qsizetype n = std::min<qsizetype>(S.size(), 1000);
    // If the cut at 1000 units falls inside a surrogate pair, the first half is left out too, so
    // that no broken character is drawn.
    if (n < S.size() && n > 0 && S[n - 1].isHighSurrogate())
        --n;
    // Y is the top of the line, but drawText expects the baseline, hence the added ascent.
    Canvas.drawText(QPoint(X, Y + QFontMetrics(Canvas.font()).ascent()), S.left(n).toString());
}
