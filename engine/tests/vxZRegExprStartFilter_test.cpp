// The start filter of the expression engine: passing over what cannot begin at a position must
// never change a match, its end or a group's span, and CanMatchAt must never refuse a position
// where a match exists. The unfiltered walk is the reference.

#include "vxZRegExpr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The outcome of one anchored match, group spans included.
struct Outcome {
    bool Matched = false;
    int End = 0;
    std::vector<std::pair<int, int>> Spans; // (-1, -1) for a group without a span

    bool operator==(const Outcome &) const = default;
};

Outcome Run(TvxRegExpr &Re, const QString &Text, int Pos, bool Backward)
{
    Outcome o;
    int at = Pos;
    o.Matched = Re.Match(Text, at, Backward);
    o.End = at;
    for (int g = 0; g < Re.GroupCount(); ++g) {
        int s = -1;
        int e = -1;
        if (!Re.GetGroupSpan(g, s, e))
            s = e = -1;
        o.Spans.emplace_back(s, e);
    }
    return o;
}

std::string Describe(const Outcome &O)
{
    std::string s = O.Matched ? "match to " + std::to_string(O.End) : "no match";
    for (const auto &[from, to] : O.Spans)
        s += " [" + std::to_string(from) + "," + std::to_string(to) + ")";
    return s;
}

// Every position of every text, both directions: the filtered engine against the unfiltered
// one, and CanMatchAt against the unfiltered answer.
void ExpectSameWithAndWithoutFilter(const QString &Pattern, const QString &Mods, const std::vector<QString> &Texts)
{
    TvxRegExpr filtered;
    TvxRegExpr plain;
    for (TvxRegExpr *re : {&filtered, &plain}) {
        re->SetExpression(Pattern);
        if (!Mods.isEmpty())
            re->SetModifierStr(Mods);
    }
    plain.SetStartFilter(false);
    try {
        plain.Compile();
    } catch (const EvxRegExprError &) {
        return; // not a pattern: nothing to compare
    }
    for (const QString &text : Texts) {
        for (int pos = 1; pos <= text.size() + 1; ++pos) {
            for (bool backward : {false, true}) {
                const Outcome want = Run(plain, text, pos, backward);
                const Outcome got = Run(filtered, text, pos, backward);
                ASSERT_EQ(got, want) << "pattern " << Pattern.toStdString() << " " << Mods.toStdString() << " on \""
                                     << text.toStdString() << "\" at " << pos << (backward ? " backwards" : "")
                                     << ": filtered " << Describe(got) << ", plain " << Describe(want);
                if (want.Matched) {
                    ASSERT_TRUE(filtered.CanMatchAt(text, pos, backward))
                        << "CanMatchAt refuses a match: " << Pattern.toStdString() << " on \"" << text.toStdString()
                        << "\" at " << pos << (backward ? " backwards" : "");
                }
            }
        }
    }
}

const std::vector<QString> &SampleTexts()
{
    static const std::vector<QString> texts = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("ab ab"),
        QStringLiteral("aab\r\nba"),
        QStringLiteral("A1_b\nc"),
        QStringLiteral("\r\r\n\n"),
        QStringLiteral("x<?php $a->b ?>y"),
        QString::fromUtf16(u"\u212A\u017F k s\u00E9"),  // Kelvin sign, long s: case partners of k and s
        QString::fromUtf16(u"a\U0001F600b\U0001F600"),     // a surrogate pair is one character
        QString::fromUtf16(u"\xD800" u"a\xDC00"),          // lone surrogates
        QStringLiteral("0x1F 1.5e3 .5 07"),
        QStringLiteral("/* c */ // d\n# e"),
    };
    return texts;
}

// Patterns built to reach each way a match can begin: empty alternatives and groups, assertions
// before the first character, back-references, case partners beyond 255, lazy and bounded
// repetitions, sets, and the lexer's own kinds of rules.
TEST(RegExprStartFilter, HandPickedPatternsMatchAsWithoutTheFilter)
{
    const char16_t *patterns[] = {
        u"abc", u"a|b|c", u"ab|a", u"(a|ab)(c|bcd)(d*)", u"(a*)a", u"(a*)b", u"a*(a)?", u"(^)a|b", u"(\\b)b|a",
        u"((^)x|y)|a", u"(a?)\\1b", u"(a)|\\1", u"\\1(a)", u"()a", u"a()", u"()|a", u"(()|b)a", u"^a", u"$", u"\\b\\w+",
        u"\\B.", u"\\A.", u".\\Z", u"\\z", u"a\\z", u"k", u"s+", u"K", u"[k-l]", u"[^k]", u"\\x{212A}", u"\\x{1F600}b",
        u".", u"\\s*a", u"\\S", u"\\d+|\\w", u"a{0,2}b", u"a{2}", u"a*?b", u"(ab)*?b", u"(a|b)+?\\z", u"(?i-g)a+b",
        u"[ab]*|c", u"(?#note)a", u"x(?-i)A", u"\\$+[a-z_\\x7F-\\x{FFFF}][\\w\\x7F-\\x{FFFF}]*",
        u"\\\\?[a-z_\\x7F-\\x{FFFF}][\\w\\x7F-\\x{FFFF}]*(\\\\[a-z_\\x7F-\\x{FFFF}][\\w\\x7F-\\x{FFFF}]*)*",
        u"<\\?(php|=)?|\\?>", u"/\\*[^*]*\\*+([^/*][^*]*\\*+)*/|/\\*[\\s\\S]*", u"(//|\\#)[^?\\r\\n]*(\\?[^>\\r\\n][^?\\r\\n]*)*",
        u"0x[0-9a-f]+|0b[01]+|(\\d[\\d_]*\\.?\\d*|\\.\\d+)(e[+-]?\\d+)?", u"===|!==|->|\\?->|[-+*/%=<>!&|^~?:.,@()\\[\\]\\\\$]",
        u"<<<[\\ \\t]*([\\x22\\x27]?)([a-z_]\\w*)\\1\\r?\\n[\\s\\S]*?(^[\\ \\t]*\\2\\b|\\Z)",
    };
    for (const char16_t *p : patterns)
        for (const char *mods : {"", "(?-i)", "(?s-m)", "(?-g)"})
            ExpectSameWithAndWithoutFilter(QString::fromUtf16(p), QString::fromLatin1(mods), SampleTexts());
}

// A random pattern over atoms that begin in every way the engine knows.
class PatternMaker {
public:
    explicit PatternMaker(unsigned Seed) : FRandom(Seed) {}

    QString Make()
    {
        FGroups = 0;
        return Alternatives(0);
    }

private:
    int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRandom); }

    QString Alternatives(int Depth)
    {
        QString s = Sequence(Depth);
        // Now and then a long list of alternatives, as keyword and operator rules have.
        const int more = Pick(5) == 0 ? 3 + Pick(6) : Pick(3) == 0 ? 1 : 0;
        for (int i = 0; i < more; ++i)
            s += u'|' + (Pick(5) == 0 ? QString() : Sequence(Depth));
        return s;
    }

    QString Sequence(int Depth)
    {
        QString s;
        const int n = 1 + Pick(3);
        for (int i = 0; i < n; ++i)
            s += Atom(Depth);
        return s;
    }

    QString Atom(int Depth)
    {
        static const char16_t *atoms[] = {u"a", u"b", u"k", u"\\d", u"\\w", u"\\s", u"[ab]", u"[^a]", u".", u"^", u"$",
                                          u"\\b", u"\\B", u"\\z", u"\\A", u"\\Z", u"\\x{212A}", u"\\x{1F600}", u"\\r", u"\\n"};
        QString s;
        if (Depth < 3 && Pick(4) == 0) {
            ++FGroups;
            s = u'(' + (Pick(6) == 0 ? QString() : Alternatives(Depth + 1)) + u')';
        } else if (FGroups > 0 && Pick(12) == 0) {
            s = QStringLiteral("\\") + QString::number(1 + Pick(FGroups));
            return s;
        } else {
            s = QString::fromUtf16(atoms[Pick(int(std::size(atoms)))]);
            if (s == u"^" || s == u"$")
                return s; // not repeatable
        }
        static const char16_t *quantifiers[] = {u"", u"", u"", u"*", u"+", u"?", u"{0,2}", u"{2}", u"*?", u"+?", u"??"};
        return s + QString::fromUtf16(quantifiers[Pick(int(std::size(quantifiers)))]);
    }

    std::mt19937 FRandom;
    int FGroups = 0;
};

TEST(RegExprStartFilter, RandomPatternsMatchAsWithoutTheFilter)
{
    PatternMaker maker(20261216);
    std::mt19937 random(7);
    const char16_t *pieces[] = {u"a", u"b", u"A", u"k", u"1", u" ", u"_", u"\r", u"\n", u"\u212A", u"\u00E9", u"\U0001F600"};
    for (int round = 0; round < 1500; ++round) {
        const QString pattern = maker.Make();
        std::vector<QString> texts = {QString()};
        for (int t = 0; t < 6; ++t) {
            QString text;
            const int len = std::uniform_int_distribution<int>(1, 8)(random);
            for (int i = 0; i < len; ++i)
                text += QString::fromUtf16(pieces[std::uniform_int_distribution<int>(0, int(std::size(pieces)) - 1)(random)]);
            texts.push_back(text);
        }
        ExpectSameWithAndWithoutFilter(pattern, round % 3 == 0 ? QStringLiteral("(?-i)") : QString(), texts);
        if (HasFatalFailure())
            return;
    }
}

// The filter has to rule positions out to be worth anything; and where a pattern can begin with
// anything (an empty match, a back-reference, an empty group) it must rule nothing out.
TEST(RegExprStartFilter, CanMatchAtRulesOutOnlyWhatCannotBegin)
{
    struct Case {
        const char16_t *Pattern;
        const char16_t *Text;
        int Pos;
        bool Backward;
        bool Expected;
    };
    const Case cases[] = {
        {u"abc", u"xabc", 1, false, false},
        {u"abc", u"xabc", 2, false, true},
        {u"abc", u"xabc", 5, false, false},         // nothing left to consume
        {u"abc", u"Abc", 1, false, true},           // case is ignored by default
        {u"(?-i)abc", u"Abc", 1, false, false},
        {u"k", u"\u212A", 1, false, true},          // beyond 255 nothing is ruled out
        {u"a|b", u"c", 1, false, false},
        {u"a?b", u"b", 1, false, true},
        {u"a?b", u"c", 1, false, false},
        {u"a*", u"c", 1, false, true},              // matches empty anywhere
        {u"^a", u"ba", 2, false, true},
        {u"\\bx", u"y", 1, false, false},           // an assertion begins with what follows it
        {u"(a*)b", u"c", 1, false, true},           // a group that can match empty rules nothing out
        {u"(a)\\1", u"b", 1, false, false},
        {u"(a)|\\1", u"b", 1, false, true},         // a back-reference can begin with anything
        {u"\\z", u"\r", 1, false, true},
        {u"\\z", u"x", 1, false, false},
        {u"ab", u"xa", 3, true, true},              // backwards the character before Pos is taken first
        {u"ab", u"xa", 2, true, false},
        {u"", u"a", 1, false, false},               // an empty pattern never matches
        {u"(", u"a", 1, false, false},              // nor does one that does not compile
    };
    for (const auto &c : cases) {
        TvxRegExpr re;
        re.SetExpression(QString::fromUtf16(c.Pattern));
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(re.CanMatchAt(text, c.Pos, c.Backward), c.Expected)
            << QString::fromUtf16(c.Pattern).toStdString() << " at " << c.Pos;
        re.SetStartFilter(false);
        EXPECT_EQ(re.CanMatchAt(text, c.Pos, c.Backward), !re.IsEmpty())
            << QString::fromUtf16(c.Pattern).toStdString() << ": without the filter only a pattern that cannot match is ruled out";
    }
}

// A changed pattern or changed modifiers take a new start set.
TEST(RegExprStartFilter, FollowsChangesOfPatternAndModifiers)
{
    TvxRegExpr re;
    re.SetExpression(QStringLiteral("a"));
    EXPECT_FALSE(re.CanMatchAt(QStringLiteral("b"), 1));
    re.SetExpression(QStringLiteral("b"));
    EXPECT_TRUE(re.CanMatchAt(QStringLiteral("b"), 1));
    EXPECT_TRUE(re.CanMatchAt(QStringLiteral("B"), 1));
    re.SetModifierBit(rmIgnoreCase, false);
    EXPECT_FALSE(re.CanMatchAt(QStringLiteral("B"), 1));
    re.SetModifierStr(QStringLiteral("(?i)"));
    EXPECT_TRUE(re.CanMatchAt(QStringLiteral("B"), 1));
    TvxRegExpr copy(re);
    EXPECT_TRUE(copy.CanMatchAt(QStringLiteral("B"), 1));
    EXPECT_FALSE(copy.CanMatchAt(QStringLiteral("c"), 1));
}

} // namespace
