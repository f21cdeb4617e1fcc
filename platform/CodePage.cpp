/*
 * Converts between UTF-16 and bytes in a legacy code page or UTF-8, carrying undecodable bytes
 * through as lone surrogates. Legacy pages work from look-up tables that are derived from iconv on
 * first use and cached behind a mutex; UTF-8 is computed directly and has no table, so the public
 * functions branch on it before they ask for one. The ANSI and OEM defaults are atomics that
 * change only to a page whose table could be built. The encoders also report how many characters
 * had to be replaced.
 */
#include "CodePage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include "MemoryHints.h"
#include <unistd.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::atomic<int> gAnsiCodePage{1252};
std::atomic<int> gOemCodePage{437};

// Null marks a page as unsupported: BuildTable then gives no table, and the callers refuse the
// page or fall back to another one.
const char *IconvName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    default: return nullptr;
    }
}

constexpr char16_t kNone16 = 0xFFFF;     // no character for this byte (pair)
constexpr std::uint32_t kNone32 = 0xFFFFFFFF;
// Bit 16 lies above both bytes of a pair, so the pair 82 A0 is stored as 0x182A0. kNone32 has this
// bit set too, so it must be ruled out before the flag means anything.
constexpr std::uint32_t kPairFlag = 0x10000;

// One page as tables: bytes and byte pairs to UTF-16, UTF-16 to bytes. A byte or pair maps to a
// character only when the character maps back to exactly it, which makes decoding reversible.
struct TCodePageTable {
    bool doubleByte = false;
    std::array<char16_t, 256> single{};
    // Set once some pair with this lead gave a character, even if the round-trip check drops that
    // pair later. A lead byte has kNone16 in single, so a failed pair look-up ends in an escape
    // for the lead.
    std::array<bool, 256> lead{};
    std::vector<char16_t> pairs;       // lead * 256 + trail, only when doubleByte
    std::vector<std::uint32_t> encode; // per UTF-16 unit: a byte, kPairFlag | lead << 8 | trail, or kNone32
};

// A small iconv wrapper converting one short byte run at a time, with state reset around it.
class TIconv {
public:
    // iconv_open takes the target encoding first. On failure the handle is (iconv_t)-1, which ok()
    // tests for and which must not be passed to iconv_close.
    TIconv(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (ok())
            iconv_close(FHandle);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;
    bool ok() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; returns the output bytes, or false when any byte did not convert.
    bool Convert(const char *in, size_t inLen, std::string &out)
    {
        // Puts the converter back into its initial state, so that nothing left by the previous
        // run, failed or not, leaks into this one.
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char *src = const_cast<char *>(in);
        char *dst = buffer;
        size_t outLeft = sizeof buffer;
        // An incomplete sequence is an error for iconv as well, so a lead byte converted alone
        // returns false. BuildTable relies on this to tell lead bytes from single-byte characters.
        if (iconv(FHandle, &src, &inLen, &dst, &outLeft) == static_cast<size_t>(-1) || inLen != 0)
            return false;
        // A converter may hold back a character that could still combine with the next one; this
        // call flushes it into the buffer. Without it such a byte would seem to produce nothing.
        if (iconv(FHandle, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1))
            return false;
        out.assign(buffer, dst);
        return true;
    }

private:
    iconv_t FHandle;
};

// The single UTF-16 unit a conversion produced, or kNone16.
char16_t OneUnit(const std::string &utf16le)
{
    // A table entry holds exactly one unit, so empty output, a surrogate pair or a base letter
    // with a separate mark all count as no character.
    if (utf16le.size() != 2)
        return kNone16;
    const char16_t u = char16_t(static_cast<unsigned char>(utf16le[0]) | static_cast<unsigned char>(utf16le[1]) << 8);
    return QChar::isSurrogate(u) ? kNone16 : u;
}

// Works in two passes: the first decodes each byte and pair to a candidate, the second keeps the
// candidates that encode back to the same bytes and fills encode from them. Bytes are settled
// before pairs, so a character the page can decode but not encode goes to a byte in preference to
// a pair. Returns null when the page has no name here or iconv lacks either direction.
std::unique_ptr<TCodePageTable> BuildTable(int codePage)
{
    const char *name = IconvName(codePage);
    if (!name)
        return nullptr;
    TIconv toWide("UTF-16LE", name);
    TIconv toBytes(name, "UTF-16LE");
    if (!toWide.ok() || !toBytes.ok())
        return nullptr;
    auto t = std::make_unique<TCodePageTable>();
    // One entry for each possible UTF-16 unit, so the encoders can index with any char16_t without
    // a range check.
    t->encode.assign(0x10000, kNone32);
    std::string out;

    // Candidates first; a byte or pair is kept when the page encodes its character back to it.
    // A character that the page only decodes is kept for the first byte (pair) that gave it.
    std::array<char16_t, 256> single{};
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        single[b] = toWide.Convert(&c, 1, out) ? OneUnit(out) : kNone16;
        t->single[b] = kNone16;
    }
    t->doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
    if (t->doubleByte) {
        t->pairs.assign(0x10000, kNone16);
        for (int l = 0x80; l < 256; ++l) {
            // A byte that is a character by itself cannot start a pair; skipping it keeps decoding
            // unambiguous.
            if (single[l] != kNone16)
                continue;
            for (int tr = 0x30; tr < 256; ++tr) {
                const char in[2] = {char(l), char(tr)};
                if (toWide.Convert(in, 2, out)) {
                    // Lead and trail together form the index, so the pair 82 A0 lands at 0x82A0.
                    // Trails below 0x30 are not tried and keep kNone16.
                    t->pairs[l * 256 + tr] = OneUnit(out);
                    if (t->pairs[l * 256 + tr] != kNone16)
                        t->lead[l] = true;
                }
            }
        }
    }

    // Decides whether these bytes are the ones the page itself writes for u. When two pairs decode
    // to the same character, only the one that encoding yields passes; keeping the other would
    // change the bytes of a document on saving.
    auto canonical = [&](char16_t u, const std::string &bytes) {
        const char in[2] = {char(u & 0xFF), char(u >> 8)};
        std::string back;
        if (!toBytes.Convert(in, 2, back))
            return t->encode[u] == kNone32; // decode-only mapping: the first one wins
        return back == bytes;
    };
    for (int b = 0; b < 256; ++b) {
        const char16_t u = single[b];
        if (u == kNone16 || !canonical(u, std::string(1, char(b))) || t->encode[u] != kNone32)
            continue;
        t->single[b] = u;
        t->encode[u] = std::uint32_t(b);
    }
    if (t->doubleByte) {
        for (int l = 0x80; l < 256; ++l) {
            if (!t->lead[l])
                continue;
            for (int tr = 0; tr < 256; ++tr) {
                char16_t &u = t->pairs[l * 256 + tr];
                if (u == kNone16)
                    continue;
                if (!canonical(u, std::string{char(l), char(tr)}) || t->encode[u] != kNone32) {
                    // Clearing the rejected pair makes DecodeCodePage escape its lead byte and
                    // treat the trail on its own, so the original two bytes can still be written
                    // back.
                    u = kNone16;
                    continue;
                }
                t->encode[u] = kPairFlag | std::uint32_t(l) << 8 | std::uint32_t(tr);
            }
        }
    }
    return t;
}

// Builds a page at its first request while holding the lock, so other threads asking for a table
// wait meanwhile. A null result is cached too, and an unsupported page is therefore tried only
// once. Entries are never removed, so the returned pointer can be used after the lock is released.
const TCodePageTable *Table(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TCodePageTable>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    if (it == tables.end())
        it = tables.emplace(codePage, BuildTable(codePage)).first;
    return it->second.get();
}

// The table of a page, falling back to the ANSI page and then to 1252.
const TCodePageTable *TableOrAnsi(int codePage)
{
    if (const auto *t = Table(codePage))
        return t;
    if (const auto *t = Table(AnsiCodePage()))
        return t;
    return Table(1252);
}

constexpr char16_t kReplacement = u'\uFFFD';


} // namespace

int AnsiCodePage() { return gAnsiCodePage.load(); }

bool SetAnsiCodePage(int codePage)
{
    // Asking for the table here builds it before the page becomes the default, so the fallback in
    // TableOrAnsi finds it ready. A refused page leaves the previous setting in place.
    if (codePage == CP_UTF8 || !Table(codePage))
        return false;
    gAnsiCodePage.store(codePage);
    return true;
}

int OemCodePage() { return gOemCodePage.load(); }

bool SetOemCodePage(int codePage)
{
    if (codePage == CP_UTF8 || !Table(codePage))
        return false;
    gOemCodePage.store(codePage);
    return true;
}

int CharsetToCodePage(int charset)
{
    switch (charset) {
    case DEFAULT_CHARSET: return AnsiCodePage();
    case OEM_CHARSET: return OemCodePage();
    // Fixed at 1252 whatever SetAnsiCodePage stored; only DEFAULT_CHARSET and charsets without a
    // case, such as SYMBOL_CHARSET and MAC_CHARSET, follow the setting.
    case ANSI_CHARSET: return 1252;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return AnsiCodePage();
    }
}

bool IsCodePageSupported(int codePage) { return codePage == CP_UTF8 || Table(codePage) != nullptr; }

bool IsDoubleByteCodePage(int codePage)
{
    const auto *t = codePage == CP_UTF8 ? nullptr : Table(codePage);
    return t && t->doubleByte;
}

bool IsLeadByte(int codePage, unsigned char b)
{
    // An unsupported page answers false here, with no fallback to the ANSI page, although
    // DecodeCodePage would decode it as that page.
    const auto *t = codePage == CP_UTF8 ? nullptr : Table(codePage);
    return t && t->lead[b];
}

QString DecodeCodePage(QByteArrayView bytes, int codePage)
{
    if (codePage == CP_UTF8)
        return DecodeUtf8Lossless(bytes);
    const TCodePageTable &t = *TableOrAnsi(codePage);
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // A byte yields at most one unit and a pair also yields one, so n units are enough; truncate
    // drops what pairs left over.
    QString result(n, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(result.data());
    PrefaultBuffer(dst, std::size_t(n) * 2);
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = src[i];
        // In page 932 the bytes 82 A0 41 give U+3042 and then "A". A lead byte at the very end has
        // no trail to read and is handled as a single byte below.
        if (t.lead[b] && i + 1 < n) {
            const char16_t u = t.pairs[b * 256 + src[i + 1]];
            if (u != kNone16) {
                dst[o++] = u;
                ++i;
                continue;
            }
        }
        const char16_t u = t.single[b];
        // After a failed pair only the lead is consumed, so the next byte gets its own turn and
        // may itself start a pair. An undecodable 0x81 becomes U+DC81.
        dst[o++] = u != kNone16 ? u : char16_t(0xDC00 + b);
    }
    result.truncate(o);
    return result;
}

QByteArray EncodeCodePage(QStringView text, int codePage, qsizetype *unencodable)
{
    if (codePage == CP_UTF8)
        return EncodeUtf8Lossless(text, unencodable);
    const TCodePageTable &t = *TableOrAnsi(codePage);
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype size = n;
    if (t.doubleByte) {
        size = 0;
        // The explicit kNone32 test is needed because that value also contains kPairFlag. A
        // surrogate pair is counted as two bytes but written as one "?", so this size is an upper
        // bound that truncate corrects.
        for (qsizetype i = 0; i < n; ++i)
            size += (t.encode[src[i]] & kPairFlag) && t.encode[src[i]] != kNone32 ? 2 : 1;
    }
    QByteArray result(size, Qt::Uninitialized);
    PrefaultBuffer(result.data(), std::size_t(size));
    char *dst = result.data();
    qsizetype o = 0;
    qsizetype missing = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        const std::uint32_t e = t.encode[u];
        if (e != kNone32) {
            if (e & kPairFlag) {
                dst[o++] = char((e >> 8) & 0xFF);
                dst[o++] = char(e & 0xFF);
            } else {
                dst[o++] = char(e);
            }
            continue;
        }
        // Tables never contain surrogates, since OneUnit rejects them, so every escaped byte
        // misses the table and arrives here.
        if (IsEscapedByte(QChar(u))) {
            dst[o++] = char(u - 0xDC00);
            continue;
        }
        // The high half takes its low half along. Otherwise U+1F480, which is D83D DC80, would
        // give "?" and then the stray byte 80, because DC80 alone looks like an escaped byte.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
            ++i;
        dst[o++] = '?';
        ++missing;
    }
    result.truncate(o);
    if (unencodable)
        *unencodable = missing;
    return result;
}

bool CanEncode(QStringView text, int codePage)
{
    if (codePage == CP_UTF8) {
        qsizetype missing = 0;
        // The encoded bytes are discarded; only the count matters, and it rises just for lone
        // surrogates that are not escaped bytes.
        EncodeUtf8Lossless(text, &missing);
        return missing == 0;
    }
    const TCodePageTable &t = *TableOrAnsi(codePage);
    // Units can be tested one at a time: a surrogate pair already fails at its high half, which
    // has no entry and is no escape.
    for (const QChar c : text)
        if (t.encode[c.unicode()] == kNone32 && !IsEscapedByte(c))
            return false;
    return true;
}

namespace {

// Length of the well-formed UTF-8 sequence at p (1..4), or 0 when the byte at p starts none.
inline int Utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    // 80..BF are continuation bytes, and C0 and C1 could only begin overlong forms of ASCII. In
    // the branches below, the length test comes first so that no byte past the end is read.
    if (b < 0xC2)
        return 0;
    if (b < 0xE0)
        return left >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (b < 0xF0) {
        if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return 0;
        if (b == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b == 0xED && p[1] >= 0xA0)
            return 0; // a surrogate
        return 3;
    }
    if (b < 0xF5) {
        if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
            return 0;
        if (b == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (b == 0xF4 && p[1] >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether the 8 bytes at p are all ASCII.
inline bool AsciiBlock(const unsigned char *p)
{
    std::uint64_t w;
    // memcpy reads the word at any alignment, which a cast pointer would not permit.
    std::memcpy(&w, p, 8);
    return (w & kHighBits) == 0;
}

// Decodes UTF-8; an invalid byte becomes an escaped byte, or ends the decoding (returning
// false) when stopAtError is set. ASCII runs go eight bytes at a time: big files are mostly ASCII.
bool DecodeUtf8(QByteArrayView bytes, QString &result, bool stopAtError)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // Output never outruns input: sequences of two or three bytes give one unit, four bytes give
    // two, and an invalid byte gives one. So o never exceeds i, and n units suffice.
    result = QString(n, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(result.data());
    // Pages are mapped a few megabytes ahead of the output, so that a file found not to be
    // UTF-8 early on has cost little.
    constexpr qsizetype kAhead = qsizetype(4) << 20;
    qsizetype mapped = 0;
    auto mapAhead = [&](qsizetype o) {
        if (o + 8 <= mapped)
            return;
        // Here o + 8 is beyond mapped, and mapped is at most n, so the new end never lies before
        // the old one and the size below cannot go negative.
        const qsizetype to = std::min(n, o + kAhead);
        PrefaultBuffer(dst + mapped, std::size_t(to - mapped) * 2);
        mapped = to;
    };
    qsizetype o = 0;
    bool ok = true;
    for (qsizetype i = 0; i < n;) {
        mapAhead(o);
        const unsigned char b = p[i];
        if (b < 0x80) {
            // The check on i covers the output too, because o is never ahead of i. The loop may
            // leave up to seven ASCII bytes before the end or before a multi-byte sequence, which
            // the next loop copies singly.
            while (i + 8 <= n && AsciiBlock(p + i)) {
                mapAhead(o);
                for (int k = 0; k < 8; ++k)
                    dst[o + k] = p[i + k];
                i += 8;
                o += 8;
            }
            while (i < n && p[i] < 0x80)
                dst[o++] = p[i++];
            continue;
        }
        switch (Utf8SequenceLength(p + i, n - i)) {
        case 2:
            dst[o++] = char16_t((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
            i += 2;
            break;
        case 3:
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
            dst[o++] = char16_t((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
            i += 3;
            break;
        case 4: {
            // F0 9F 98 80 gives U+1F600, stored as the surrogates D83D DE00.
            const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12
                | char32_t(p[i + 2] & 0x3F) << 6 | char32_t(p[i + 3] & 0x3F);
            dst[o++] = QChar::highSurrogate(cp);
            dst[o++] = QChar::lowSurrogate(cp);
            i += 4;
            break;
        }
        default:
            ok = false;
            if (stopAtError) {
                result.clear();
                return false;
            }
            // Only one byte is consumed, so decoding picks up again at the next one: E2 82 41
            // becomes U+DCE2, U+DC82 and "A".
            dst[o++] = char16_t(0xDC00 + b);
            ++i;
            break;
        }
    }
    result.truncate(o);
    return ok;
}

// Walks the multi-byte sequences of a byte run, skipping ASCII eight bytes at a time. Visit gets
// each sequence's length (0 for an invalid byte, which is stepped over alone) and says whether to go on.
template <typename Visit>
void WalkUtf8(QByteArrayView bytes, Visit visit)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            while (i + 8 <= n && AsciiBlock(p + i))
                i += 8;
            while (i < n && p[i] < 0x80)
                ++i;
            continue;
        }
        // Uses the same length function as DecodeUtf8, so checking and decoding agree on which
        // bytes are invalid.
        const int len = Utf8SequenceLength(p + i, n - i);
        if (!visit(len))
            return;
        i += len == 0 ? 1 : len;
    }
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    bool valid = true;
    // The assigned value is also the answer to the walk, which therefore stops at the first
    // invalid byte. Empty or pure ASCII input never calls the visitor and stays valid.
    WalkUtf8(bytes, [&](int len) { return valid = len != 0; });
    return valid;
}

bool DecodeUtf8IfValid(QByteArrayView bytes, QString &text) { return DecodeUtf8(bytes, text, true); }

TUtf8Tally TallyUtf8(QByteArrayView bytes)
{
    TUtf8Tally tally;
    WalkUtf8(bytes, [&](int len) {
        // The condition selects which counter to increment. E2 82 41 adds two to Invalid and
        // nothing to MultiByte, as ASCII is not visited.
        ++(len == 0 ? tally.Invalid : tally.MultiByte);
        return true;
    });
    return tally;
}

QString DecodeUtf8Lossless(QByteArrayView bytes, bool *valid)
{
    QString text;
    const bool ok = DecodeUtf8(bytes, text, false);
    if (valid)
        *valid = ok;
    return text;
}

namespace {

// Writes text as UTF-8 to dst, or only counts the bytes when dst is null.
qsizetype WriteUtf8(QStringView text, unsigned char *dst, qsizetype *unencodable)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype o = 0;
    qsizetype missing = 0;
    // Advances o even without a buffer, so the counting pass and the writing pass take the same
    // path and arrive at the same length.
    auto put = [&](unsigned char b) {
        if (dst)
            dst[o] = b;
        ++o;
    };
    for (qsizetype i = 0; i < n; ++i) {
        // Runs of ASCII, four units at a time.
        while (i + 4 <= n) {
            std::uint64_t w;
            std::memcpy(&w, src + i, 8);
            // The mask covers bits 7 to 15 of each of the four units, so any unit of 0x80 or more
            // ends the run and is handled below.
            if (w & 0xFF80FF80FF80FF80ULL)
                break;
            if (dst) {
                dst[o] = static_cast<unsigned char>(src[i]);
                dst[o + 1] = static_cast<unsigned char>(src[i + 1]);
                dst[o + 2] = static_cast<unsigned char>(src[i + 2]);
                dst[o + 3] = static_cast<unsigned char>(src[i + 3]);
            }
            o += 4;
            i += 4;
        }
        if (i >= n)
            break;
        char32_t u = src[i];
        if (u < 0x80) {
            put(static_cast<unsigned char>(u));
            continue;
        }
        if (QChar::isSurrogate(u)) {
            // A complete pair must be recognised before the escape test, and ++i consumes its low
            // half; a low half in DC80..DCFF would otherwise be written as a raw byte.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
                u = QChar::surrogateToUcs4(char16_t(u), src[++i]);
            } else if (IsEscapedByte(QChar(char16_t(u)))) {
                // The escaped byte goes out unchanged, U+DC82 as the single byte 82, which
                // restores input that was not valid UTF-8.
                put(static_cast<unsigned char>(u - 0xDC00));
                continue;
            } else {
                // Any other lone surrogate is written as U+FFFD, the three bytes EF BF BD, and
                // counted.
                u = kReplacement;
                ++missing;
            }
        }
        if (u < 0x800) {
            // U+00E9 gives C0 | 3 and 80 | 29, the bytes C3 A9.
            put(static_cast<unsigned char>(0xC0 | u >> 6));
            put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
        } else if (u < 0x10000) {
            put(static_cast<unsigned char>(0xE0 | u >> 12));
            put(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xF0 | u >> 18));
            put(static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
        }
    }
    if (unencodable)
        *unencodable = missing;
    return o;
}

} // namespace

QByteArray EncodeUtf8Lossless(QStringView text, qsizetype *unencodable)
{
    // Counting first keeps the output exactly as large as needed: saving a big file must not
    // hold three bytes per character.
    QByteArray result(WriteUtf8(text, nullptr, nullptr), Qt::Uninitialized);
    PrefaultBuffer(result.data(), std::size_t(result.size()));
    // Must be given the same text as the counting pass, since WriteUtf8 does not check the
    // buffer's size. Only this pass reports unencodable.
    WriteUtf8(text, reinterpret_cast<unsigned char *>(result.data()), unencodable);
    return result;
}

} // namespace platform
