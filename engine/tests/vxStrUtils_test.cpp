/*
 * Checks how the string utilities classify characters, find word boundaries, change case and
 * compare strings. The cases sit in tables that a loop feeds to the functions, with a trace that
 * names the failing row. Characters are given as single UTF-16 units or as strings, and much of
 * the data probes surrogate pairs, which must be judged and changed as one character although they
 * take two units. The cases share only constant data and can run in any order.
 */
#include "vxStrUtils.h"

#include <gtest/gtest.h>

namespace {

struct ClassCase {
    // One UTF-16 unit, so a row can hold a lone surrogate but not a pair; pairs have their own
    // case below.
    char16_t c;
    const char *what;
    // The identifier, hex and asciiDigit columns accept ASCII only, the others follow Unicode: the
    // Arabic-Indic three is a digit but not an asciiDigit, and e acute is a word character but
    // can't start an identifier.
    bool space, lineBreak, word, alpha, digit, hex, identStart, identChar, asciiDigit;
};

// The rows sit at the borders between classes. An underscore and a combining mark are word
// characters without being letters or digits, a superscript two is in no class at all, and CR and
// LF are both space and line break.
const ClassCase kClassCases[] = {
    // c       what                 space  lb     word   alpha  digit  hex    idS    idC    aDig
    {u'a', "ASCII letter", false, false, true, true, false, true, true, true, false},
    {u'Z', "ASCII capital", false, false, true, true, false, false, true, true, false},
    {u'7', "ASCII digit", false, false, true, false, true, true, false, true, true},
    {u'_', "underscore", false, false, true, false, false, false, true, true, false},
    {u' ', "blank", true, false, false, false, false, false, false, false, false},
    {u'\t', "tab", true, false, false, false, false, false, false, false, false},
    {u'\r', "carriage return", true, true, false, false, false, false, false, false, false},
    {u'\n', "line feed", true, true, false, false, false, false, false, false, false},
    {u'-', "hyphen", false, false, false, false, false, false, false, false, false},
    {u'\u00e9', "e acute", false, false, true, true, false, false, false, false, false},
    {u'\u00df', "sharp s", false, false, true, true, false, false, false, false, false},
    {u'\u0416', "Cyrillic Zhe", false, false, true, true, false, false, false, false, false},
    {u'\u4e2d', "CJK ideograph", false, false, true, true, false, false, false, false, false},
    {u'\u00a0', "no-break space", true, false, false, false, false, false, false, false, false},
    {u'\u0301', "combining acute", false, false, true, false, false, false, false, false, false},
    {u'\u0663', "Arabic-Indic three", false, false, true, false, true, false, false, false, false},
    {u'\u00b2', "superscript two", false, false, false, false, false, false, false, false, false},
    {u'\xd83d', "high surrogate", false, false, false, false, false, false, false, false, false},
    {u'\xde00', "low surrogate", false, false, false, false, false, false, false, false, false},
};

TEST(CharClasses, TableOverScripts)
{
    for (const auto &t : kClassCases) {
        SCOPED_TRACE(t.what);
        const QChar c(t.c);
        EXPECT_EQ(IsSpaceChar(c), t.space);
        EXPECT_EQ(IsLineBreakChar(c), t.lineBreak);
        EXPECT_EQ(IsWordChar(c), t.word);
        EXPECT_EQ(IsAlphaChar(c), t.alpha);
        EXPECT_EQ(IsDigitChar(c), t.digit);
        EXPECT_EQ(IsHexDigitChar(c), t.hex);
        EXPECT_EQ(IsAsciiIdentStart(c), t.identStart);
        EXPECT_EQ(IsAsciiIdentChar(c), t.identChar);
        EXPECT_EQ(IsAsciiDigit(c), t.asciiDigit);
        // The same columns check the flags of GetCharType, so the predicates and the flags can't
        // drift apart. The cast turns whichever bit is set into true for the comparison.
        EXPECT_EQ(bool(GetCharType(c) & ctSpace), t.space);
        EXPECT_EQ(bool(GetCharType(c) & ctAlpha), t.alpha);
        EXPECT_EQ(bool(GetCharType(c) & ctDigit), t.digit);
    }
}

TEST(CharClasses, SurrogatePairsAreClassifiedByCodePoint)
{
    const QString cjkExtB = QString::fromUcs4(U"\U00020000");  // an ideograph: a letter
    const QString emoji = QString::fromUcs4(U"\U0001F600");    // a symbol
    ASSERT_EQ(cjkExtB.size(), 2);
    // Indexes are 0-based here, and either half must give the class of the whole pair.
    EXPECT_TRUE(IsWordCharAt(cjkExtB, 0));
    EXPECT_TRUE(IsWordCharAt(cjkExtB, 1));
    EXPECT_FALSE(IsWordCharAt(emoji, 0));
    EXPECT_FALSE(IsWordCharAt(emoji, 1));
    // Index 2 is just past the end and -1 before the start; both answer false.
    EXPECT_FALSE(IsWordCharAt(emoji, 2));
    EXPECT_FALSE(IsWordCharAt(emoji, -1));
    // Asked at the low half, it must look back to the high half to build the code point.
    EXPECT_EQ(CodePointAt(cjkExtB, 1), U'\U00020000');
}

struct BreakCase {
    QString s;
    // 1-based: it asks for a break just before this character, so 1 is the start of the text and
    // its length plus 1 the end.
    int index;
    bool expected;
};

TEST(CharClasses, WordBreak)
{
    // \U takes exactly eight digits, so the b is a character of its own. The units are a at 1, the
    // pair at 2 and 3, and b at 4.
    const QString pair = QString::fromUcs4(U"a\U00020000b");  // a, pair, b: one word
    const QString emojiWord = QString::fromUcs4(U"a\U0001F600");
    const BreakCase cases[] = {
        {"ab", 1, true},           // the first position
        {"ab", 3, true},           // past the end
        {"ab", 2, false},          // between two letters
        {"a b", 2, true},          // letter, blank
        {"a b", 3, true},          // blank, letter
        {"x_1", 3, false},         // underscore and digit belong to the word
        {u"e\u0301x"_qs, 2, false}, // combining mark stays with its letter
        {pair, 2, false},
        {pair, 3, false},          // between the halves of the pair
        {pair, 4, false},
        {emojiWord, 2, true},
        {emojiWord, 3, false},     // never inside a pair, even a non-word one
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.s.toStdString() + " @" + std::to_string(t.index));
        EXPECT_EQ(IsWordBreak(t.index, t.s), t.expected);
    }
}

struct CaseCase {
    QString in;
    // ccTitle raises the first character only, so a leading no-break space leaves the x after it
    // small. ccToggle flips each letter by itself.
    TChangeCase how;
    QString out;
};

TEST(Case, ChangeStrCaseKeepsLength)
{
    const CaseCase cases[] = {
        {"aBc", ccToggle, "AbC"},
        {"abc", ccTitle, "Abc"},
        {"abc", ccNone, "abc"},
        {u"\u00e9t\u00e9"_qs, ccUpper, u"\u00c9T\u00c9"_qs},
        {u"stra\u00dfe"_qs, ccUpper, u"STRA\u00dfE"_qs},           // no 1:2 expansion
        {u"\u0416\u0438\u0442\u044c"_qs, ccToggle, u"\u0436\u0418\u0422\u042c"_qs},
        {u"\u4e2d1_"_qs, ccUpper, u"\u4e2d1_"_qs},
        {u"\u00a0x"_qs, ccTitle, u"\u00a0x"_qs},
        {QString::fromUcs4(U"\U00010428x"), ccUpper, QString::fromUcs4(U"\U00010400X")}, // Deseret pair
        {QString::fromUcs4(U"\U00010400"), ccLower, QString::fromUcs4(U"\U00010428")},
        {QString::fromUcs4(U"\U00010428"), ccTitle, QString::fromUcs4(U"\U00010400")},
        {QString(QChar(0xD801)) + "a", ccUpper, QString(QChar(0xD801)) + "A"},        // lone surrogate kept
        {"", ccTitle, ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.in.toStdString());
        QString s = t.in;
        ChangeStrCase(s, t.how);
        EXPECT_EQ(s, t.out);
        // Equal length means that positions held in the text stay valid after a change of case.
        // That is why a sharp s stays as it is instead of becoming "SS".
        EXPECT_EQ(s.size(), t.in.size());
    }
}

TEST(Case, SingleCharacters)
{
    EXPECT_EQ(UpCaseChar(u'a'), QChar(u'A'));
    EXPECT_EQ(UpCaseChar(u'\u00e9'), QChar(u'\u00c9'));
    EXPECT_EQ(UpCaseChar(u'\u00df'), QChar(u'\u00df'));
    EXPECT_EQ(UpCaseChar(u'\u00ff'), QChar(u'\u0178'));  // leaves Latin-1, stays one unit
    EXPECT_EQ(LowCaseChar(u'\u0416'), QChar(u'\u0436'));
    EXPECT_EQ(LowCaseChar(u'_'), QChar(u'_'));
    // Half a pair has no case of its own and comes back unchanged.
    EXPECT_EQ(UpCaseChar(QChar(0xD801)), QChar(0xD801));
    EXPECT_EQ(UpCaseStr(u"abc\u00e9"_qs), u"ABC\u00c9"_qs);
    EXPECT_EQ(LowCaseStr(u"ABC\u00c9"_qs), u"abc\u00e9"_qs);
}

TEST(Case, LocaleCompare)
{
    // The results are exactly -1, 0 and 1, not just any negative or positive number.
    EXPECT_EQ(LocaleCompareStr("abc", "abd", false), -1);
    EXPECT_EQ(LocaleCompareStr("abd", "abc", false), 1);
    EXPECT_EQ(LocaleCompareStr("abc", "abc", false), 0);
    EXPECT_EQ(LocaleCompareStr("ABC", "abc", true), 0);
    // Only a difference is asked for, since which case sorts first depends on the locale.
    EXPECT_NE(LocaleCompareStr("ABC", "abc", false), 0);
}

} // namespace
