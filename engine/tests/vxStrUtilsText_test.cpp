// Scanning, searching, encodings and the clipboard routines of the string utilities.
#include "vxStrUtils.h"

#include "Exception.h"

#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSize>

#include <gtest/gtest.h>

#include <random>

// The font library keeps a cache for the whole process; that is not ours to free.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Positions are 1-based and passed by reference: each call moves its position to the first
// character it does not skip, or to one past the end. SkipSpacesInLine returns true once the text
// has run out; SkipSpaces returns the number of line feeds it crossed, or -1 at the end. In "a
// \n\n x" from 2 the first stops at 3, on a line feed, while the second crosses both and lands on
// the x at 6 with a result of 2.
TEST(Scanning, SkipSpaces)
{
    const struct {
        QString s;
        int pos;
        bool inLineEnd;  // SkipSpacesInLine result
        int inLinePos;
        int skip;        // SkipSpaces result
        int skipPos;
    } cases[] = {
        {"  a", 1, false, 3, 0, 3},
        {" \r\n b", 1, false, 2, 1, 5},     // stops at CR; SkipSpaces counts the LF after it
        {"   ", 1, true, 4, -1, 4},
        {"", 1, true, 1, -1, 1},
        {"a \n\n x", 2, false, 3, 2, 6},
        {"\t\u00a0x", 0, false, 3, 0, 3},   // a position below 1 counts as 1
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.s.toStdString());
        int p = t.pos;
        EXPECT_EQ(SkipSpacesInLine(t.s, p), t.inLineEnd);
        EXPECT_EQ(p, t.inLinePos);
        // The first call has moved p, so it goes back to the start before the second one.
        p = t.pos;
        EXPECT_EQ(SkipSpaces(t.s, p), t.skip);
        EXPECT_EQ(p, t.skipPos);
    }
    EXPECT_TRUE(IsBlankStr(u""));
    EXPECT_TRUE(IsBlankStr(u" \t\u00a0\r\n"_qs));
    EXPECT_FALSE(IsBlankStr(u" x "));
}

// The result is a 1-based place in the whole text, not counted from the start position, and 0
// means not found: "b" in "abcabc" from 3 gives 5. A start below 1 counts as 1. An empty substring
// gives 0 here, whereas FindSubStr matches it at once.
TEST(Searching, PosFrom)
{
    const struct {
        QString sub, s;
        int from, expected;
    } cases[] = {
        {"b", "abcabc", 1, 2}, {"b", "abcabc", 3, 5}, {"b", "abcabc", 6, 0}, {"", "abc", 1, 0},
        {"c", "abc", -4, 3},   {"x", "abc", 1, 0},    {"c", "abc", 9, 0},
    };
    for (const auto &t : cases)
        EXPECT_EQ(PosFrom(t.sub, t.s, t.from), t.expected) << t.sub.toStdString() << " from " << t.from;
}

// The start names where a match may begin, in both directions: "a" in "abcda" backwards from 4
// passes d, c and b and gives 1. A result of 0 means not found.
TEST(Searching, FindSubStr)
{
    const struct {
        QString text, sub;
        int start;
        bool backward, ignoreCase;
        int expected;
    } cases[] = {
        {"", "a", 1, false, false, 0},
        {"abcde", "de", 1, false, false, 4},   // ends at the last character
        {"abcde", "e", 5, false, false, 5},    // start at the length: from the one before it
        {"abcda", "a", 5, false, false, 5},
        {"abcda", "a", 5, true, false, 5},     // backwards from the end tests the last place too
        {"abcda", "a", 99, true, false, 5},
        {"abcda", "a", 4, true, false, 1},
        {"abcda", "da", 99, true, false, 4},
        {"abcde", "CD", 1, false, true, 3},
        {"abcde", "CD", 1, false, false, 0},
        {u"STRA\u00dfE"_qs, u"stra\u00dfe"_qs, 1, false, true, 1},
        {"abc", "", 2, false, false, 2},       // an empty string matches at once
        {"abc", "abcd", 1, false, false, 0},
        {"abc", "a", -3, false, false, 1},
        // In long texts, where the scan takes many places at once.
        {QString(20, u'x') + u"\u0131x"_qs + QString(40, u'x'), "I", 1, false, true, 21}, // a dotless i is an "I"
        {QString(40, u'x') + u"\u0131"_qs + QString(20, u'x'), "xI", 99, true, true, 40},
        {QString(40, u'x') + u"\u0131"_qs + QString(20, u'x'), "i", 99, true, true, 41},
        {QString(20, u'x') + u"\u212a"_qs + QString(40, u'x'), "k", 1, false, true, 0}, // the Kelvin sign stays itself
        {QString(20, u'x') + "[" + QString(40, u'x'), "{", 1, false, true, 0},          // not a case of "{"
        {QString(40, u'x') + "{" + QString(20, u'x'), "[", 99, true, true, 0},
        {QString(20, u'x') + "NeEdLe7" + QString(40, u'x'), "needle7", 1, false, true, 21},
        {QString(40, u'x') + "NeEdLe7" + QString(20, u'x'), "needle7", 99, true, true, 41},
    };
    for (const auto &t : cases)
        EXPECT_EQ(FindSubStr(t.text, t.sub, t.start, t.backward, t.ignoreCase), t.expected)
            << t.text.toStdString() << " / " << t.sub.toStdString() << " @" << t.start << (t.backward ? " back" : "");
}

TEST(Searching, FindSubStrFindsWhatComparingEveryPlaceFinds)
{
    // Every place tried in turn, comparing upper-cased characters: the definition the fast search
    // must keep.
    const auto reference = [](const QString &Text, const QString &Sub, int Start, bool Backward, bool IgnoreCase) {
        const int length = int(Text.size());
        const int subLength = int(Sub.size());
        if (length == 0)
            return 0;
        // The last 1-based place where Sub still fits: for "de" in "abcde" it is 5 - 2 + 1 = 4.
        // With a Sub longer than the text it is 0 or less, so no place qualifies; with an empty
        // Sub it is one past the last character.
        const int lastFit = length - subLength + 1;
        // A forward start at or beyond the length steps back to the last character but one, so "e"
        // in "abcde" from 5 is looked for from 4. Backwards it becomes the last fitting place.
        if (Start >= length)
            Start = Backward ? lastFit : length - 1;
        // Only negative starts rise to 1. A start of 0 goes on as it is: forwards the range check
        // in matches passes over it, backwards the loop has nothing to try.
        if (Start < 0)
            Start = 1;
        const auto matches = [&](int p) {
            if (p < 1 || p > lastFit)
                return false;
            // With an empty Sub the body does not run, so any place in range matches.
            for (int k = 0; k < subLength; ++k) {
                QChar a = Text[p - 1 + k];
                QChar b = Sub[k];
                if (IgnoreCase) {
                    // Characters are folded one for one, so a match has the length of Sub: a
                    // dotless i equals "I", but a sharp s does not equal "SS".
                    a = UpCaseChar(a);
                    b = UpCaseChar(b);
                }
                if (a != b)
                    return false;
            }
            return true;
        };
        if (Backward) {
            // Backwards from 4, "cda" in "abcda" begins at 3, the last place where it fits.
            for (int p = std::min(Start, lastFit); p >= 1; --p)
                if (matches(p))
                    return p;
        } else {
            for (int p = Start; p <= lastFit; ++p)
                if (matches(p))
                    return p;
        }
        return 0;
    };
    // Letters whose upper case is an ASCII letter, German sharp s, a sign, a surrogate pair, the
    // Kelvin sign (whose lower case is "k" but which stays itself upper-cased), "[" and "{" (which
    // differ from each other by the bit that tells the cases of ASCII letters apart), a digit.
    const QString alphabet = QStringLiteral("aAbBiIsS") + QChar(0x131) + QChar(0x17F) + QChar(0xDF) + QChar(0xB5)
                             + QChar(0x39C) + QStringLiteral("-") + QString::fromUcs4(U"\U00010400\U00010428")
                             + QStringLiteral("kK") + QChar(0x212A) + QStringLiteral("[{7");
    // The fixed seed makes each run of a build try the same cases, so a failure can be repeated.
    std::mt19937 random(11);
    const auto pick = [&](int Length) {
        QString s;
        // Single UTF-16 units are drawn, so the halves of the surrogate pairs turn up alone as
        // well as together.
        for (int i = 0; i < Length; ++i)
            s += alphabet[int(random() % alphabet.size())];
        return s;
    };
    // Long texts are mostly filler, so that the scan passes over whole runs without a candidate
    // and the places found lie anywhere in and between them.
    const auto longText = [&] {
        QString s(int(random() % 90), QLatin1Char('x'));
        // The check for an empty text keeps the modulo below from dividing by zero. One filler
        // character gives way to one to three drawn ones, so the text can grow by up to two each
        // time.
        for (int n = int(random() % 5); n > 0 && !s.isEmpty(); --n)
            s.replace(int(random() % s.size()), 1, pick(1 + int(random() % 3)));
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        // Odd rounds take 0 to 11 drawn characters, dense with near matches; even rounds take the
        // long, sparse texts.
        const QString text = i % 2 ? pick(int(random() % 12)) : longText();
        // About one time in three the substring is cut from the text itself, so that real matches
        // are common. Otherwise it is 0 to 3 drawn characters, which includes the empty substring.
        const QString sub = random() % 3 == 0 && !text.isEmpty() ? text.mid(int(random() % text.size()), 1 + int(random() % 3))
                                                                 : pick(int(random() % 4));
        // Runs from -2 to three past the length, so that the adjustments at both ends come into
        // play.
        const int start = int(random() % (text.size() + 6)) - 2;
        const bool backward = random() % 2;
        const bool ignoreCase = random() % 2;
        // ASSERT stops at the first difference; the message holds all the inputs needed to turn it
        // into a row of the FindSubStr table.
        ASSERT_EQ(FindSubStr(text, sub, start, backward, ignoreCase), reference(text, sub, start, backward, ignoreCase))
            << text.toStdString() << " / " << sub.toStdString() << " @" << start << (backward ? " back" : "")
            << (ignoreCase ? " ignoring case" : "");
    }
}

// Offsets are 0-based here, unlike the positions of the search functions. In "\r\r\n\n" the first
// CR is a break of its own, the CR LF at 1 and 2 is one break and the last LF another, so lines
// start at 0, 1 and 3.
TEST(Scanning, GetLineStarts)
{
    const struct {
        QString s;
        std::vector<int> starts;
    } cases[] = {
        {"", {}},
        {"a", {0}},
        {"a\r\n", {0}},            // a break at the end starts no further line
        {"a\r\nb", {0, 3}},
        {"\r\r\n\n", {0, 1, 3}},
        {"a\n\rb", {0, 2, 3}},     // LF CR is two breaks
        {"\n", {0}},
    };
    for (const auto &t : cases) {
        // The 99 must be gone afterwards: the list is replaced, not appended to, even when the
        // text is empty.
        QList<int> got{99};
        EXPECT_EQ(GetLineStarts(t.s, &got), int(t.starts.size()));
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), t.starts) << t.s.toStdString();
        // Without a list the function still returns the count.
        EXPECT_EQ(GetLineStarts(t.s, nullptr), int(t.starts.size()));
    }
}

TEST(EncodedText, ByteOrderMarks)
{
    const struct {
        QByteArray bytes;
        int format;
        // A recognised mark is consumed, so reading goes on with the text. Otherwise the position
        // must be back at 0, even after a partial mark such as EF BB, or the first characters
        // would be lost.
        qint64 posAfter;
    } cases[] = {
        {"\xEF\xBB\xBFx", tfUtf8, 3}, {"\xFF\xFEx\0", tfUnicode, 2}, {"\xFE\xFF\0x", tfSwapUnicode, 2},
        {"\xEF\xBB", tfAnsi, 0},      {"\xEF\xBBx", tfAnsi, 0},      {"", tfAnsi, 0},
        {"ab", tfAnsi, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.bytes.toHex().toStdString());
        QByteArray data = t.bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(DetectByteOrderMark(buffer), t.format);
        EXPECT_EQ(buffer.pos(), t.posAfter);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // tfAnsi has no mark and adds nothing, so the seven bytes expected are two, two and three from
    // the other formats.
    for (int f : {tfAnsi, tfUnicode, tfSwapUnicode, tfUtf8})
        WriteByteOrderMark(buffer, f);
    EXPECT_EQ(out, QByteArray("\xFF\xFE\xFE\xFF\xEF\xBB\xBF"));
}

TEST(EncodedText, SwapEveryUnit)
{
    // A zero character in the middle must not stop the swap.
    QString s = QString::fromUtf16(u"A\0B\u4e2d", 4);
    SwapByteOrder(s);
    EXPECT_EQ(s, QString::fromUtf16(u"\u4100\0\u4200\u2d4e", 4));
}

TEST(EncodedText, DecodeEncodeRoundTrips)
{
    // Five UTF-16 units, ten bytes in either byte order: the pair is D83D DE00, stored as 3D D8 00
    // DE in tfUnicode and as D8 3D DE 00 in tfSwapUnicode.
    const QString pairAndZero = QString::fromUcs4(U"a\U0001F600") + QChar(0) + u"\u00e9"_qs;
    const struct {
        int format;
        QString text;
        // Rows with zero bytes give their length, since a QByteArray made from a bare literal ends
        // at the first zero.
        QByteArray bytes;
    } cases[] = {
        {tfUnicode, pairAndZero, QByteArray("a\0\x3d\xd8\x00\xde\0\0\xe9\0", 10)},
        {tfSwapUnicode, pairAndZero, QByteArray("\0a\xd8\x3d\xde\x00\0\0\0\xe9", 10)},
        {tfUtf8, u"\u00e9\u4e2d"_qs, "\xc3\xa9\xe4\xb8\xad"},
        {tfAnsi, u"\u00e9\u20ac"_qs, "\xe9\x80"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.format);
        // Starts as true, so the check below passes only if DecodeText writes the flag itself.
        bool dropped = true;
        EXPECT_EQ(DecodeText(t.bytes, t.format, 1252, &dropped), t.text);
        EXPECT_FALSE(dropped);
        EXPECT_EQ(EncodeText(t.text, t.format, 1252), t.bytes);
    }
    // Three bytes make one whole unit and half of another: "a" is kept, the odd "b" is left out
    // and the flag reports it.
    bool dropped = false;
    EXPECT_EQ(DecodeText(QByteArray("a\0b", 3), tfUnicode, 1252, &dropped), "a");
    EXPECT_TRUE(dropped);
}

TEST(EncodedText, StreamsReportFailures)
{
    QByteArray data("\xe9t\xe9");
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QString s;
    // With a code page of 0 the charset decides, so the byte E9 becomes a Cyrillic letter instead
    // of the e acute of page 1252.
    ReadEncodedText(s, in, tfAnsi, 0, 204 /* Russian */, nullptr);
    EXPECT_EQ(s, u"\u0439t\u0439"_qs);

    // A buffer that was not opened can neither be read nor written; both directions must throw
    // instead of passing off the failure as empty text.
    QBuffer closed;
    EXPECT_THROW(ReadEncodedText(s, closed, tfAnsi, 1252, 1), Exception);
    EXPECT_THROW(WriteEncodedText(u"x", closed, tfAnsi, 1252, 1), Exception);
}

TEST(CodePages, ConversionsByCharsetAndPage)
{
    EXPECT_EQ(AnsiToWideCP("\xc0", 204, 0), u"\u0410"_qs);
    EXPECT_EQ(AnsiToWideCP("\xc0", 204, 1252), u"\u00c0"_qs);   // an explicit page wins
    // A character the target page lacks becomes "?", so it can't be told from the real question
    // mark after it.
    EXPECT_EQ(WideToAnsiCP(u"\u0410?"_qs, 1, 0), QByteArray("??"));
    EXPECT_EQ(WideToStrCP(u"\u00e9"_qs, 1252), QByteArray("\xe9"));
    // In page 932 these two bytes form one character.
    EXPECT_EQ(StrToWideCP("\x82\xa0", 932), u"\u3042"_qs);
    EXPECT_EQ(UTF8ToWide("\xc3\xa9"), u"\u00e9"_qs);
    EXPECT_EQ(WideToUTF8(u"\u00e9"_qs), QByteArray("\xc3\xa9"));
    EXPECT_EQ(CharsetToCodePage(128), 932);
}

TEST(Surrogates, DBCSCharKind)
{
    // Positions are 1-based; 1 means the high half of a pair, 2 the low half and 0 anything else.
    // Both ends are overrun on purpose: the text has five units, and 0 and 6 lie outside it.
    const QString s = QString::fromUcs4(U"a\U0001F600") + QChar(0xDE00) + QChar(0xD83D);
    // a, high, low, lone low, lone high at the end
    const int expected[] = {0, 0, 1, 2, 0, 0, 0};
    for (int pos = 0; pos <= 6; ++pos)
        EXPECT_EQ(DBCSCharKind(s, pos), expected[pos]) << pos;
}

// The clipboard and the font metrics need a QGuiApplication, which is made once before the first
// case of this suite. A process may hold only one application object, hence the check for an
// existing one.
class Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

TEST_F(Clipboard, TextBlockTypeAndBuffers)
{
    // The steps up to the plain text replacement build on one another through the clipboard, so
    // their order matters.
    SetClipboardText(u"h\u00e9llo"_qs, 1);
    QString text;
    GetClipboardText(1, text);
    EXPECT_EQ(text, u"h\u00e9llo"_qs);
    EXPECT_EQ(GetClipboardBlockType(), 0);   // absent

    SetClipboardBlockType(2);                // added beside the text
    EXPECT_EQ(GetClipboardBlockType(), 2);
    GetClipboardTextAuto(1, text);
    EXPECT_EQ(text, u"h\u00e9llo"_qs);

    PutClipboardBuffer(CF_RTF, "{\\rtf1 x}");
    QByteArray buffer;
    // The last argument caps the bytes copied, and the result is the number delivered: 5 of the 9
    // here, all 9 when 100 are allowed.
    EXPECT_EQ(ReadClipboardBuffer(CF_RTF, buffer, 5), 5);
    EXPECT_EQ(buffer, QByteArray("{\\rtf"));
    EXPECT_EQ(ReadClipboardBuffer(CF_RTF, buffer, 100), 9);
    EXPECT_EQ(ReadClipboardBuffer("application/x-none", buffer, 100), 0);
    EXPECT_EQ(GetClipboardBlockType(), 2);   // the other formats stay

    SetClipboardText("new", 1);              // plain text replaces everything
    EXPECT_EQ(GetClipboardBlockType(), 0);

    QMimeData dropped;
    dropped.setData(CF_BLOCKTYPE, QByteArray("\x01", 1));
    dropped.setText("dragged");
    EXPECT_EQ(GetHandleByte(&dropped, CF_BLOCKTYPE), 1);
    EXPECT_EQ(GetHandleByte(&dropped, CF_RTF), 0);
    EXPECT_TRUE(GetHandleText(&dropped, CF_TEXT, 1, text));
    EXPECT_EQ(text, "dragged");
    // A null source fails and also clears the text, which still held "dragged" from the call
    // before.
    EXPECT_FALSE(GetHandleText(nullptr, CF_TEXT, 1, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Clipboard, CanvasText)
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics m(font);
    QSize size;
    // The first character is 1-based and is followed by a count. A count of -1, or one beyond the
    // end, measures the rest: from 3 in "abcdef" that is "cdef".
    EXPECT_TRUE(CanvasTextExtent(font, u"abcdef", 3, -1, size));
    EXPECT_EQ(size.width(), m.horizontalAdvance("cdef"));
    EXPECT_TRUE(CanvasTextExtent(font, u"abcdef", 3, 99, size));
    EXPECT_EQ(size.width(), m.horizontalAdvance("cdef"));
    EXPECT_TRUE(CanvasTextExtent(font, u"abcdef", 1, 2, size));
    EXPECT_EQ(size.width(), m.horizontalAdvance("ab"));
    // An empty text succeeds with a zero size, whereas a start beyond the end of a text that has
    // characters fails.
    EXPECT_TRUE(CanvasTextExtent(font, u"", 1, 2, size));
    EXPECT_EQ(size, QSize(0, 0));
    EXPECT_FALSE(CanvasTextExtent(font, u"ab", 5, 1, size));

    // Drawing 1500 characters paints only as far as the first 1000 reach.
    QImage image(20000, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    CanvasTextOut(painter, 0, 0, QString(1500, u'M'));
    painter.end();
    const int cut = m.horizontalAdvance(QString(1000, u'M'));
    // The columns checked past the cut must lie inside the image, or the absence of ink there
    // would prove nothing.
    ASSERT_LT(cut + 50, image.width());
    // Any pixel that is not pure white counts as ink, so the pale edges of smoothed glyphs are
    // noticed too.
    auto inkInColumns = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    // The last columns before the cut show that drawing got that far. The blank check starts five
    // columns later, which leaves room for a glyph edge reaching over its advance.
    EXPECT_TRUE(inkInColumns(cut - 10, cut));
    EXPECT_FALSE(inkInColumns(cut + 5, cut + 50));
}

} // namespace
