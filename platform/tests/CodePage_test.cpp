/*
 * Checks that text conversion between bytes and QString loses nothing, for single-byte and
 * double-byte code pages and for UTF-8. A byte that cannot be decoded becomes the lone low
 * surrogate 0xDC00 plus the byte, and encoding turns it back into that byte, so any byte string
 * survives the round trip. The tests pin known mappings and escapes first, then run exhaustive and
 * random bytes through decode and encode. The ANSI code page is a setting shared by the whole
 * process, so the test that changes it must set it back.
 */
#include "CodePage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace platform;

namespace {

const int kSingleBytePages[] = {437, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
const int kDoubleBytePages[] = {932, 936, 949, 950, 1361};

QByteArray AllBytes()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    return all;
}

TEST(CodePage, EveryByteOfEverySingleBytePageRoundTrips)
{
    const QByteArray all = AllBytes();
    for (int cp : kSingleBytePages) {
        SCOPED_TRACE(cp);
        ASSERT_TRUE(IsCodePageSupported(cp));
        EXPECT_FALSE(IsDoubleByteCodePage(cp));
        const QString text = DecodeCodePage(all, cp);
        ASSERT_EQ(text.size(), 256); // one character per byte
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(text[b].unicode(), b); // ASCII is common to all of them
        // Starts at a value that is not a valid count, so the check for 0 below shows that the
        // call wrote it.
        qsizetype missing = -1;
        EXPECT_EQ(EncodeCodePage(text, cp, &missing), all);
        EXPECT_EQ(missing, 0);
        EXPECT_TRUE(CanEncode(text, cp));
    }
}

struct KnownByte {
    int cp;
    unsigned char byte;
    char16_t expected; // 0xDC00 + byte when the page leaves the byte undefined
};

// Bytes the page leaves undefined must come out as escapes and not as a replacement character:
// 0x81 in page 1252 gives 0xDC00 + 0x81 = 0xDC81.
TEST(CodePage, KnownMappingsAndUndefinedBytes)
{
    const KnownByte cases[] = {
        {1252, 0x80, u'\u20ac'}, {1252, 0xE9, u'\u00e9'}, {1252, 0x81, 0xDC81},  {1252, 0x9D, 0xDC9D},
        {1251, 0xC0, u'\u0410'}, {1250, 0x8A, u'\u0160'}, {1253, 0xAA, 0xDCAA},  {437, 0x82, u'\u00e9'},
        {874, 0xA1, u'\u0e01'},  {1255, 0xE0, u'\u05d0'}, {1256, 0xC7, u'\u0627'}, {1252, 0x41, u'A'},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.cp) + " byte " + std::to_string(t.byte));
        const QString s = DecodeCodePage(QByteArray(1, char(t.byte)), t.cp);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].unicode(), t.expected);
    }
}

TEST(CodePage, DoubleBytePagesDecodePairsAndKeepInvalidBytes)
{
    struct Case {
        int cp;
        QByteArray bytes;
        QString text;
    };
    // When a lead byte has no valid trail, only the lead is escaped and the next byte is read
    // afresh: 0x82 0x20 in page 932 gives 0xDC82 and a normal space.
    const Case cases[] = {
        {932, "\x82\xa0", u"\u3042"_qs},                      // hiragana a
        {932, "\xb1", u"\uff71"_qs},                          // half-width katakana, one byte
        {936, "\xd6\xd0", u"\u4e2d"_qs},
        {949, "\xb0\xa1", u"\uac00"_qs},
        {950, "\xa4\xa4", u"\u4e2d"_qs},
        {932, "\x82", QString(QChar(0xDC82))},                // lead byte at the end
        {932, "\x82\x20", QString(QChar(0xDC82)) + " "},     // lead byte with a bad trail
        {936, "\xff", QString(QChar(0xDCFF))},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.cp);
        EXPECT_EQ(DecodeCodePage(t.bytes, t.cp), t.text);
        EXPECT_EQ(EncodeCodePage(t.text, t.cp), t.bytes);
    }
    EXPECT_TRUE(IsLeadByte(932, 0x82));
    // In page 932 the byte 0xB1 is a whole character, the half-width katakana above, although its
    // high bit is set.
    EXPECT_FALSE(IsLeadByte(932, 0xB1));
    EXPECT_FALSE(IsLeadByte(932, 'A'));
    EXPECT_FALSE(IsLeadByte(1252, 0x82));
}

TEST(CodePage, AnyByteStringRoundTripsInDoubleBytePages)
{
    // Every pair of bytes, so that valid, invalid, truncated and duplicate-mapped sequences all
    // meet; then the same stream shifted by one byte.
    QByteArray pairs;
    // 256 * 256 pairs of two bytes make 0x20000 bytes.
    pairs.reserve(0x20000 + 1);
    for (int l = 0; l < 256; ++l)
        for (int t = 0; t < 256; ++t) {
            pairs.append(char(l));
            pairs.append(char(t));
        }
    for (int cp : kDoubleBytePages) {
        SCOPED_TRACE(cp);
        ASSERT_TRUE(IsDoubleByteCodePage(cp));
        // Two byte pairs may stand for the same character, so the decoder has to keep them apart
        // for the bytes to come back exactly.
        EXPECT_EQ(EncodeCodePage(DecodeCodePage(pairs, cp), cp), pairs);
        // With one byte in front, the old trail bytes can be read as leads and meet the lead of
        // the next pair, which gives combinations the unshifted stream does not.
        const QByteArray shifted = "\x81" + pairs;
        EXPECT_EQ(EncodeCodePage(DecodeCodePage(shifted, cp), cp), shifted);
    }
}

TEST(CodePage, CharsetToCodePageFollowsTheAnsiSetting)
{
    // DEFAULT_CHARSET and the unknown charset 99 have no page of their own and take the ANSI page,
    // which is expected to be 1252 when this test starts.
    const struct {
        int charset;
        int cp;
    } cases[] = {{platform::ANSI_CHARSET, 1252},       {platform::SHIFTJIS_CHARSET, 932},
                 {platform::GB2312_CHARSET, 936},      {platform::HANGEUL_CHARSET, 949},
                 {platform::CHINESEBIG5_CHARSET, 950}, {platform::RUSSIAN_CHARSET, 1251},
                 {platform::EASTEUROPE_CHARSET, 1250}, {platform::GREEK_CHARSET, 1253},
                 {platform::TURKISH_CHARSET, 1254},    {platform::HEBREW_CHARSET, 1255},
                 {platform::ARABIC_CHARSET, 1256},     {platform::BALTIC_CHARSET, 1257},
                 {platform::VIETNAMESE_CHARSET, 1258}, {platform::THAI_CHARSET, 874},
                 {platform::OEM_CHARSET, 437},         {platform::DEFAULT_CHARSET, 1252},
                 {99, 1252}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.charset);
        EXPECT_EQ(CharsetToCodePage(t.charset), t.cp);
    }
    ASSERT_TRUE(SetAnsiCodePage(1251));
    // Only the charsets without a page of their own follow the changed setting.
    EXPECT_EQ(CharsetToCodePage(platform::DEFAULT_CHARSET), 1251);
    EXPECT_EQ(CharsetToCodePage(99), 1251);
    EXPECT_FALSE(SetAnsiCodePage(12345)); // refused, setting unchanged
    EXPECT_EQ(AnsiCodePage(), 1251);
    // Needed by the check below, which reads 0xE9 as page 1252 does, and by later tests in the
    // same process that expect 1252. The checks since the change are EXPECTs, so a failure among
    // them does not skip this line.
    ASSERT_TRUE(SetAnsiCodePage(1252));
    // An unknown page decodes as the ANSI page.
    EXPECT_EQ(DecodeCodePage("\xe9", 12345), u"\u00e9"_qs);
}

TEST(CodePage, CanEncodeAndReplacement)
{
    // Only the escape range goes back to bytes: 0xDC81 becomes 0x81, while the lone surrogate
    // 0xD800 stands for no byte and turns into "?".
    const struct {
        QString text;
        int cp;
        bool can;
        QByteArray bytes;
    } cases[] = {
        {u"caf\u00e9"_qs, 1252, true, "caf\xe9"},
        {u"\u0416"_qs, 1252, false, "?"},
        {u"\u0416"_qs, 1251, true, "\xc6"},
        {QString::fromUcs4(U"a\U0001F600b"), 1252, false, "a?b"},   // a pair becomes one "?"
        {QString(QChar(0xDC81)), 1252, true, "\x81"},              // an escaped byte goes back
        {QString(QChar(0xD800)), 1252, false, "?"},                // a lone high surrogate
        {u"\u4e2d"_qs, 932, true, "\x92\x86"},
        {u"\u4e2d"_qs, 1252, false, "?"},
        {QString::fromUcs4(U"\U0001F600"), CP_UTF8, true, "\xf0\x9f\x98\x80"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.text.toStdString() + " cp " + std::to_string(t.cp));
        EXPECT_EQ(CanEncode(t.text, t.cp), t.can);
        qsizetype missing = 0;
        EXPECT_EQ(EncodeCodePage(t.text, t.cp, &missing), t.bytes);
        // The count of missing characters and CanEncode must agree: it is 0 exactly when the text
        // can be encoded.
        EXPECT_EQ(missing == 0, t.can);
    }
}

TEST(Utf8, LosslessDecoding)
{
    // An invalid sequence is escaped byte by byte, so the truncated 0xE4 0xB8 gives the two
    // characters 0xDCE4 and 0xDCB8. Encoded surrogates must count as invalid: if 0xED 0xB2 0x80
    // were taken as U+DC80, it could not be told from an escaped byte 0x80.
    const struct {
        QByteArray bytes;
        bool valid;
        QString text;
    } cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"caf\xc3\xa9", true, u"caf\u00e9"_qs},
        {"\xe4\xb8\xad", true, u"\u4e2d"_qs},
        {"\xf0\x9f\x98\x80", true, QString::fromUcs4(U"\U0001F600")},
        {"\xe9t\xe9", false, QString(QChar(0xDCE9)) + "t" + QChar(0xDCE9)},         // Latin-1 bytes
        {"\xc0\xaf", false, QString(QChar(0xDCC0)) + QChar(0xDCAF)},                // overlong
        {"\xed\xa0\x80", false, QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)}, // surrogate
        {"\xf4\x90\x80\x80", false, QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},
        {"\xe4\xb8", false, QString(QChar(0xDCE4)) + QChar(0xDCB8)},                 // truncated
        {"a\x80", false, QString("a") + QChar(0xDC80)},                              // stray continuation
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.bytes.toHex().toStdString());
        // Starts as the opposite of the expected answer, so a call that leaves it alone fails the
        // check.
        bool valid = !t.valid;
        EXPECT_EQ(DecodeUtf8Lossless(t.bytes, &valid), t.text);
        EXPECT_EQ(valid, t.valid);
        EXPECT_EQ(IsValidUtf8(t.bytes), t.valid);
        EXPECT_EQ(EncodeUtf8Lossless(DecodeUtf8Lossless(t.bytes)), t.bytes);
    }
}

TEST(Utf8, EveryByteValueRoundTrips)
{
    // In rising order no byte from 0x80 up forms a valid sequence: the continuation bytes come
    // first without a lead, then each lead is followed by another lead. All 128 of them therefore
    // pass through the escapes.
    const QByteArray all = AllBytes();
    EXPECT_EQ(EncodeUtf8Lossless(DecodeUtf8Lossless(all)), all);
    // The same bytes again through the code page functions, which accept CP_UTF8 as a page too.
    EXPECT_EQ(EncodeCodePage(DecodeCodePage(all, CP_UTF8), CP_UTF8), all);
}

} // namespace

namespace {

// Random byte strings, biased towards bytes that start or continue multi-byte sequences, come
// back unchanged from every page.
TEST(CodePage, RandomBytesRoundTripInEveryPage)
{
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(99);
    std::vector<int> pages(std::begin(kSingleBytePages), std::end(kSingleBytePages));
    pages.insert(pages.end(), std::begin(kDoubleBytePages), std::end(kDoubleBytePages));
    pages.push_back(CP_UTF8);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // Lengths run from 0 to 63, so the empty string is tried as well.
        const int n = int(rng() % 64);
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng() % 4;
            // One quarter each: ASCII, continuation bytes 0x80 to 0xBF, bytes from 0xC0 to 0xFF
            // where the UTF-8 leads lie, and any byte at all. Evenly spread bytes would form valid
            // multi-byte sequences less often.
            bytes.append(char(r == 0 ? rng() % 0x80 : r == 1 ? 0x80 + rng() % 0x40 : r == 2 ? 0xC0 + rng() % 0x40 : rng() % 256));
        }
        for (int cp : pages) {
            const QString text = DecodeCodePage(bytes, cp);
            ASSERT_EQ(EncodeCodePage(text, cp), bytes) << "page " << cp << " bytes " << bytes.toHex().toStdString();
            // Decoded text must count as encodable even when it holds escapes, since those stand
            // for bytes of the same page.
            ASSERT_TRUE(CanEncode(text, cp));
        }
    }
}

} // namespace
