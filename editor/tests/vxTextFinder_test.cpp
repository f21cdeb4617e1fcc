// The search engine: matching at one position, whole words, finding in a range forwards and
// backwards, empty matches, and the fast scan against a test of every position.

#include "vxTextFinder.h"

#include "vxZRegExpr.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Positions count from 1. End is the last position of the range and belongs to it, while FoundEnd
// is one past the match: "ab" in "xab" over 1 to 3 is found as 2 to 4.
struct FindCase {
    const char *Name;
    const char *Text;
    const char *Pattern;
    TSearchOptions Flags;
    int Start;
    int End;
    bool Backward;
    int FoundStart; // 0: not found
    int FoundEnd;
};

TEST(TextFinder, FindsInRangeAsTheTableSays)
{
    const TSearchOptions word = ftWholeWordOnly;
    const TSearchOptions re = ftRegularExpr;
    // Plain text has to fit the range completely, but an expression only has to start in it:
    // "b\\w+" over 1 to 2 of "abcd" runs on to 5. The whole word test looks at a border only where
    // the pattern has a word character, so ".ab" is accepted right after "x".
    const FindCase cases[] = {
        {"plain forward", "xab", "ab", {}, 1, 3, false, 2, 4},
        {"whole word refused inside a word", "xab y", "ab", word, 1, 5, false, 0, 0},
        {"underscore is a word character", "ab_", "ab", word, 1, 3, false, 0, 0},
        {"whole word at the text end", "x ab", "ab", word, 1, 4, false, 3, 5},
        {"non-word start after a word", "x.ab", ".ab", word, 1, 4, false, 2, 5},
        {"case ignored by default", "xAB", "ab", {}, 1, 3, false, 2, 4},
        {"case sensitive", "xAB ab", "ab", ftCaseSensitive, 1, 6, false, 5, 7},
        {"backward finds the last", "ab ab", "ab", {}, 1, 5, true, 4, 6},
        {"backward bounded start", "ab ab", "ab", {}, 1, 3, true, 1, 3},
        {"range shorter than the text", "abc", "abcd", {}, 1, 3, false, 0, 0},
        {"match must start inside", "ab ab", "ab", {}, 2, 5, false, 4, 6},
        {"regex forward", "a1 b22", "[a-z]\\d+", re, 1, 6, false, 1, 3},
        {"regex backward", "a1 b22", "[a-z]\\d+", re, 1, 6, true, 4, 7},
        {"regex ignoring case", "X1", "x\\d", re, 1, 2, false, 1, 3},
        {"regex with case", "X1 x2", "x\\d", re | ftCaseSensitive, 1, 5, false, 4, 6},
        {"regex may run past the end", "abcd", "b\\w+", re, 1, 2, false, 2, 5},
        {"regex whole word", "foo fo", "fo\\w*", re | ftWholeWordOnly, 2, 6, false, 5, 7},
        {"end beyond the text is clamped", "ab", "b", {}, -3, 99, false, 2, 3},
    };
    for (const FindCase &c : cases) {
        // A new finder for each row keeps the remembered position of an earlier match from
        // affecting the next row.
        TTextFinder finder;
        finder.SetFindText(QString::fromUtf8(c.Pattern));
        finder.SetFlags(c.Flags);
        // FindInRange takes the range and returns the match through the same two variables, so it
        // gets copies of the table values.
        int start = c.Start;
        int end = c.End;
        const bool found = finder.FindInRange(QString::fromUtf8(c.Text), start, end, c.Backward);
        EXPECT_EQ(found, c.FoundStart != 0) << c.Name;
        if (found && c.FoundStart != 0) {
            EXPECT_EQ(start, c.FoundStart) << c.Name;
            EXPECT_EQ(end, c.FoundEnd) << c.Name;
        }
    }
}

TEST(TextFinder, KeepsARegularExpressionMatchInsideTheRangeWhenAsked)
{
    TTextFinder finder;
    finder.SetFindText(QStringLiteral("b\\w+"));
    finder.SetFlags(ftRegularExpr);
    int start = 1;
    int end = 3;
    // The last argument keeps the match within the range: with the end at 3 only "bc" can match,
    // which gives the exclusive end 4.
    ASSERT_TRUE(finder.FindInRange(u"abcd", start, end, false, true));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4) << "the match stops at the range end";
    start = 1;
    end = 2;
    EXPECT_FALSE(finder.FindInRange(u"abcd", start, end, false, true)) << "b alone is not b\\w+";
}

TEST(TextFinder, AnEmptyMatchIsNotReportedTwiceInARow)
{
    TTextFinder finder;
    // "x*" matches nothing at every position of "abcd", so which position is reported depends only
    // on the range, the direction and the remembered match.
    finder.SetFindText(QStringLiteral("x*"));
    finder.SetFlags(ftRegularExpr);
    int start = 2;
    int end = 4;
    ASSERT_TRUE(finder.FindInRange(u"abcd", start, end, false));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    start = 2;
    end = 4;
    ASSERT_TRUE(finder.FindInRange(u"abcd", start, end, false));
    EXPECT_EQ(start, 3) << "the same empty match is skipped";

    // Positions start at 1, so 0 forgets the last match. Without this the remembered 3 would be
    // skipped at once, and the first backward search would give 2.
    finder.SetLastFound(0);
    start = 1;
    end = 3;
    ASSERT_TRUE(finder.FindInRange(u"abcd", start, end, true));
    EXPECT_EQ(start, 3);
    start = 1;
    end = 3;
    ASSERT_TRUE(finder.FindInRange(u"abcd", start, end, true));
    EXPECT_EQ(start, 2) << "backwards too";
}

TEST(TextFinder, AnInvalidExpressionRaisesTheEnginesError)
{
    TTextFinder finder;
    finder.SetFindText(QStringLiteral("(ab"));
    finder.SetFlags(ftRegularExpr);
    int start = 1;
    int end = 3;
    // Only the search is expected to throw; setting the broken pattern and the flags has to
    // succeed, or the test fails before this line.
    EXPECT_THROW(finder.FindInRange(u"abc", start, end, false), EvxRegExprError);
}

// The reference: every position in turn through MatchAt, with the same empty-match rule.
bool ReferenceFind(TTextFinder &Finder, QStringView Text, int &Start, int &End, bool Backward, int LastFound)
{
    const int length = int(Text.size());
    // Empty text is handled apart because std::clamp needs a lower bound no greater than the upper
    // one. Position 1 is still tried, so an expression such as "b?" can match there.
    if (length == 0) {
        Start = End = 1;
    } else {
        if (End < 1 || End > length)
            End = length;
        Start = std::clamp(Start, 1, length);
    }
    int hi = End;
    if (!Finder.Flags().testFlag(ftRegularExpr)) {
        // A plain match has a known length, so the last possible start moves back: end 5 and
        // length 2 give 4. The length of an expression's match is not known in advance, so its
        // range stays as it is.
        const int l = int(Finder.FindText().size());
        if (hi - Start + 1 < l)
            return false;
        hi -= l - 1;
    }
    int len = 0;
    // When Start lies after hi the loop does not run and the result is not found.
    for (int i = 0; i <= hi - Start; ++i) {
        const int p = Backward ? hi - i : Start + i;
        if (!Finder.MatchAt(Text, p, len))
            continue;
        // The skip applies only to the first position tried. An empty match at LastFound further
        // into the range is still reported.
        if (len == 0 && p == (Backward ? hi : Start) && p == LastFound)
            continue;
        Start = p;
        End = p + len;
        return true;
    }
    return false;
}

TEST(TextFinder, TheFastScanFindsWhatATestOfEveryPositionFinds)
{
    // The fixed seed produces the same rounds on every run, so a failure can be repeated.
    std::mt19937 random(26);
    // So few characters make short patterns match often, while still covering both cases, the
    // underscore, a letter outside ASCII and a line break.
    const QString alphabet = QStringLiteral("abAB _.\xe4\xc4\n");
    const QStringList expressions = {QStringLiteral("a+"), QStringLiteral("\\bab"), QStringLiteral("b?"),
                                     QStringLiteral("[^a ]"), QStringLiteral("\xe4\\w*")};
    // Returns 0 to N - 1. N must not be 0, which is why the calls that depend on the text size add
    // 1 or 2.
    auto pick = [&](int N) { return int(random() % unsigned(N)); };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = pick(30); i > 0; --i)
            text += alphabet[pick(int(alphabet.size()))];
        TSearchOptions flags = TSearchOptions::fromInt(pick(4) == 0 ? unsigned(ftRegularExpr) : 0u);
        if (pick(2))
            flags |= ftCaseSensitive;
        if (pick(3) == 0)
            flags |= ftWholeWordOnly;
        QString pattern;
        if (flags.testFlag(ftRegularExpr)) {
            pattern = expressions[pick(int(expressions.size()))];
        } else {
            // One to three characters, so a plain pattern is never empty.
            for (int i = 1 + pick(3); i > 0; --i)
                pattern += alphabet[pick(int(alphabet.size()))];
        }
        // The searches use separate finders, so state kept by the fast one cannot reach the
        // reference, which gets the last position as an argument.
        TTextFinder fast;
        TTextFinder slow;
        for (TTextFinder *f : {&fast, &slow}) {
            f->SetFindText(pattern);
            f->SetFlags(flags);
        }
        const int lastFound = pick(4) == 0 ? 1 + pick(int(text.size()) + 1) : 0;
        fast.SetLastFound(lastFound);
        const bool backward = pick(2);
        // Values run from 0 to one past the text size, and the start may exceed the end, so the
        // clamping and reversed ranges are compared as well.
        int s1 = pick(int(text.size()) + 2);
        int e1 = pick(int(text.size()) + 2);
        int s2 = s1;
        int e2 = e1;
        const bool got = fast.FindInRange(text, s1, e1, backward);
        const bool want = ReferenceFind(slow, text, s2, e2, backward, lastFound);
        ASSERT_EQ(got, want) << qPrintable(text) << " / " << qPrintable(pattern) << " flags " << flags.toInt();
        // After a failed search the two variables are not compared, so their values then are left
        // open.
        if (got) {
            ASSERT_EQ(s1, s2) << qPrintable(text) << " / " << qPrintable(pattern);
            ASSERT_EQ(e1, e2) << qPrintable(text) << " / " << qPrintable(pattern);
        }
    }
}

} // namespace
