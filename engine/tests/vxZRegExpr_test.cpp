/*
 * Pins the exact results of the TvxRegExpr engine: matches in both directions, compile errors,
 * modifiers, captured groups, and the limits on steps and depth. Matching behaviour is written as
 * tables, and RunMatchTable runs each row on a new object, so no groups or modifiers pass between
 * rows. Positions are 1-based and count UTF-16 units; Match takes one by reference, tries the
 * pattern right there without searching on, and moves it on success. The later tests reuse
 * objects, so call order matters there: set expression and modifiers, match, then ask for groups
 * with the same text.
 */
#include "vxZRegExpr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Zero is free to mean failure because positions start at 1; even a backward match that reaches
// the start of the text leaves 1.
constexpr int kNoMatch = 0;

// One anchored match: Mods is applied on top of the defaults in the form of a modifier group
// ("-g", "s", "-i-x" ...). End is the position Match leaves (kNoMatch: Match fails); Groups are
// the expected texts of groups 1, 2, ... (nullptr: not checked).
struct MatchCase {
    // Goes into the trace of a failing check, so it has to tell the row apart from its neighbours
    // in the same table.
    const char *What;
    const char16_t *Pattern;
    // An empty string keeps the defaults, where i, r, g, m and x are on and s is off. So blanks in
    // a pattern are skipped and case is ignored unless the row says otherwise.
    const char *Mods;
    const char16_t *Text;
    // For a backward row the match takes the text before this position: 4 in "abc" is the end of
    // the text, with all three letters to its left.
    int Start;
    bool Backward;
    // Lies at or below Start when Backward is set, and equals Start for an empty match, such as a*
    // with g off.
    int End;
    // Element 0 belongs to group 1, since group 0 is checked for each matching row anyway. The
    // default lets rows without interesting groups leave it out.
    std::vector<const char16_t *> Groups = {};
};

// Wraps the letters into a complete modifier group, so "-i-x" reaches SetModifierStr as "(?-i-x)".
// Modifiers that are not named keep their default.
void ApplyMods(TvxRegExpr &re, const char *mods)
{
    if (*mods)
        re.SetModifierStr(QStringLiteral("(?") + QString::fromLatin1(mods) + u')');
}

// Checks the outcome, the final position and the group texts of each row. The position is checked
// on failure too, because callers may go on from it without setting it again.
void RunMatchTable(const std::vector<MatchCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // A new object per row keeps modifiers set by one row from reaching the next.
        TvxRegExpr re;
        re.SetExpression(QString::fromUtf16(c.Pattern));
        // Setting modifiers after the expression is fine: compilation waits for the Match below,
        // which sees both.
        ApplyMods(re, c.Mods);
        const QString text = QString::fromUtf16(c.Text);
        int pos = c.Start;
        const bool matched = re.Match(text, pos, c.Backward);
        if (c.End == kNoMatch) {
            EXPECT_FALSE(matched);
            EXPECT_EQ(pos, c.Start) << "a failed match leaves Pos";
            // Groups of a failed match are not compared, so a Groups list in a kNoMatch row would
            // have no effect.
            continue;
        }
        // Without a match the position and groups mean nothing. ASSERT leaves the whole function,
        // so the rows after the first unexpected failure do not run, while a failed EXPECT lets
        // the table go on.
        ASSERT_TRUE(matched);
        EXPECT_EQ(pos, c.End);
        // Puts the two ends in text order for either direction. The backward row "cba" starts at 4
        // and ends at 1, so lo is 1, hi is 4 and the expected text is mid(0, 3), "abc".
        const int lo = c.Backward ? c.End : c.Start;
        const int hi = c.Backward ? c.Start : c.End;
        EXPECT_EQ(re.GetGroupText(text, 0), text.mid(lo - 1, hi - lo)) << "group 0 is the whole match";
        for (size_t g = 0; g < c.Groups.size(); ++g) {
            // A null entry skips the group, while u"" is a real expectation: the group must give
            // an empty text, as one that took no part does.
            if (c.Groups[g]) {
                EXPECT_EQ(re.GetGroupText(text, int(g) + 1), QString::fromUtf16(c.Groups[g])) << "group " << g + 1;
            }
        }
    }
}

// Since x and i are on by default, rows without Mods test them switched on, and "-x" or "-i" rows
// test the opposite. An inline group works from where it stands to the end of its own alternative;
// the next alternative starts again with what held when the enclosing group opened.
TEST(RegExprMatch, ModifiersXAndI)
{
    // In (?-i)a(?i)b only the b ignores case, so "aB" ends at 3 and "AB" fails on its first
    // letter. In ((?-i)a|b) the second alternative is back to ignoring case, so b takes "B".
    RunMatchTable({
        {"x skips a blank", u"a b", "", u"ab", 1, false, 3},
        {"i compares ignoring case", u"ABC", "", u"abc", 1, false, 4},
        {"without x a blank is literal", u"a b", "-x", u"ab", 1, false, kNoMatch},
        {"without x a blank matches itself", u"a b", "-x", u"a b", 1, false, 4},
        {"without i case counts", u"ABC", "-i", u"abc", 1, false, kNoMatch},
        {"x comment runs to the line end", u"a # note\nb", "", u"ab", 1, false, 3},
        {"an escaped blank is never skipped", u"a\\ b", "", u"a b", 1, false, 4},
        {"(?i-x) for the rest of the pattern", u"(?i-x)A B", "-i", u"a b", 1, false, 4},
        {"(?i-x) keeps the blank", u"(?i-x)A B", "-i", u"ab", 1, false, kNoMatch},
        {"(?-i) then (?i)", u"(?-i)a(?i)b", "", u"aB", 1, false, 3},
        {"(?-i) holds until (?i)", u"(?-i)a(?i)b", "", u"AB", 1, false, kNoMatch},
        {"letters of a modifier group in either case", u"(?-I)a", "", u"A", 1, false, kNoMatch},
        {"next alternative starts with the group's modifiers", u"((?-i)a|b)", "", u"B", 1, false, 2},
        {"modifier group limited to its alternative", u"((?-i)a|b)", "", u"A", 1, false, kNoMatch},
        {"opened groups inherit the modifiers", u"(?-i)(a)", "", u"A", 1, false, kNoMatch},
        {"the outer alternative keeps its modifiers", u"((?-i)a)b", "", u"aB", 1, false, 3},
        {"comment group", u"a(?#anything at all)b", "", u"ab", 1, false, 3},
        {"comment group with x off", u"a(?#x y)b", "-x", u"ab", 1, false, 3},
    });
}

// A greedy repetition prefers the largest count that lets the rest match, a lazy one the smallest.
// Switching g off makes plain quantifiers lazy and leaves those with a ? lazy as they are. A
// quantifier character with nothing to repeat is taken as a literal.
TEST(RegExprMatch, Quantifiers)
{
    // For a{1,2}a on "aa" a count of two leaves nothing for the last a, so the count falls to one
    // and the match ends at 3. On "<a><b>" the greedy <.*> runs to the last bracket and ends at 7,
    // the lazy one at 4. In a** the second star is a literal, so "aa*" is taken whole.
    RunMatchTable({
        {"{n} exactly", u"a{2}", "", u"aaa", 1, false, 3},
        {"{n} too few", u"a{2}", "", u"a", 1, false, kNoMatch},
        {"{n,} n or more", u"a{2,}", "", u"aaaa", 1, false, 5},
        {"{n,} too few", u"a{2,}", "", u"ab", 1, false, kNoMatch},
        {"{n,m} stops at m", u"a{2,3}", "", u"aaaa", 1, false, 4},
        {"{n,m} lazy", u"a{2,3}?", "", u"aaaa", 1, false, 3},
        {"blanks inside braces with x", u"a{ 2 , 3 }", "", u"aaaa", 1, false, 4},
        {"a{1,2}a: the count of one stands", u"a{1,2}a", "", u"aa", 1, false, 3},
        {"{0} repeats nothing", u"x{0}y", "", u"y", 1, false, 2},
        {"{0} does not take the character", u"x{0}y", "", u"xy", 1, false, kNoMatch},
        {"\\d?\\d on one digit", u"\\d?\\d", "", u"5", 1, false, 2},
        {"greedy a*b", u"a*b", "", u"aaab", 1, false, 5},
        {"lazy a*?b", u"a*?b", "", u"aaab", 1, false, 5},
        {"lazy a+? takes one", u"a+?", "", u"aaa", 1, false, 2},
        {"greedy a+ takes all", u"a+", "", u"aaa", 1, false, 4},
        {"g off makes a+ lazy", u"a+", "-g", u"aaa", 1, false, 2},
        {"g off makes a* take nothing", u"a*", "-g", u"aaa", 1, false, 1},
        {"g off: ? stays lazy", u"a+?", "-g", u"aaa", 1, false, 2},
        {"greedy dot star to the last >", u"<.*>", "", u"<a><b>", 1, false, 7},
        {"lazy dot star to the first >", u"<.*?>", "", u"<a><b>", 1, false, 4},
        {"g off: dot star to the first >", u"<.*>", "-g", u"<a><b>", 1, false, 4},
        {"? optional", u"ab?c", "", u"ac", 1, false, 3},
        {"* with no atom is literal", u"*a", "", u"*a", 1, false, 3},
        {"a quantifier after a quantifier is literal", u"a**", "", u"aa*", 1, false, 4},
        {"+ after ^ is literal", u"^+", "", u"+", 1, false, 2},
        {"{ at the start is literal", u"{a}", "", u"{a}", 1, false, 4},
        {"repetition of a group", u"(ab)+", "", u"ababx", 1, false, 5, {u"ab"}},
        {"repetition stops at an empty occurrence", u"(a?)*b", "", u"aab", 1, false, 4},
    });
}

// Alternatives are tried in the order written and the first that lets the rest match wins, not the
// longest: cat|category ends at 4 on "category". Empty alternatives are dropped when compiling, so
// (a|) cannot match nothing, and () cannot match at all.
TEST(RegExprMatch, AlternativesAndGroups)
{
    // For (a|ab)c on "abc" the alternative a comes first, but c then meets "b"; ab is tried next
    // and the match ends at 4. An unmatched ) cuts the pattern off, so a)b is just a and ends at
    // 2.
    RunMatchTable({
        {"(a|ab)c takes the longer one", u"(a|ab)c", "", u"abc", 1, false, 4, {u"ab"}},
        {"first alternative wins", u"(a|ab)", "", u"abc", 1, false, 2, {u"a"}},
        {"order matters", u"(ab|a)", "", u"abc", 1, false, 3, {u"ab"}},
        {"root alternatives in order", u"cat|category", "", u"category", 1, false, 4},
        {"second root alternative", u"x|cat", "", u"category", 1, false, 4},
        {"empty alternative dropped", u"(a|)b", "", u"b", 1, false, kNoMatch},
        {"empty alternative dropped, match", u"(a|)b", "", u"ab", 1, false, 3},
        {"empty group never matches", u"()a", "", u"a", 1, false, kNoMatch},
        {"nested groups numbered by opening", u"((a)(b))", "", u"ab", 1, false, 3, {u"ab", u"a", u"b"}},
        {"group that did not take part", u"(x)?a", "", u"a", 1, false, 2, {u""}},
        {"unmatched ) ends the pattern", u"a)b", "", u"ab", 1, false, 2},
        {"unmatched ) after alternatives", u"a|b)c", "", u"b", 1, false, 2},
        {"start beyond 1", u"b+", "", u"abbc", 2, false, 4},
        {"start below 1 counts as 1", u"a", "", u"a", -5, false, 2},
        {"start past the end", u"$", "", u"a", 4, false, kNoMatch},
    });
}

// How far the walk backtracks into a group. Inside a group, the last atom of an alternative
// continues with the atom after the group only, not beyond an enclosing group's end; and a
// group keeps the first alternative that let the rest match. Stored lexers depend on these
// results, so they are pinned here.
TEST(RegExprMatch, GroupContinuation)
{
    // In ((a|ab))c the inner a has nothing after it inside the outer group, so it is accepted
    // there; c then meets "b" and ab is not tried again. With one pair of parentheses less the
    // same text matches. In (a*|a)a the second alternative wins with one letter and the match ends
    // at 3, though (a*)a reaches 4 on the same text.
    RunMatchTable({
        {"inner repetition settles with the rest", u"(a*)a", "", u"aaa", 1, false, 4, {u"aa"}},
        {"repetition inside a group backtracks", u"(a+)ab", "", u"aaab", 1, false, 5, {u"aa"}},
        {"first alternative whose rest matches", u"(a|ab)(c|bcd)", "", u"abcd", 1, false, 5, {u"a", u"bcd"}},
        {"alternative chosen by what follows", u"(a|ab)(c|bcx)", "", u"abcd", 1, false, 4, {u"ab", u"c"}},
        {"the continuation stops at the enclosing group", u"((a|ab))c", "", u"abc", 1, false, kNoMatch},
        {"a greedy count that fails last yields", u"(a*|a)a", "", u"aaa", 1, false, 3, {u"a"}},
        {"lazy inside a group", u"(a+?)b", "", u"aab", 1, false, 4, {u"aa"}},
    });
}

// The pattern is still read from left to right, but each atom takes the character to the left of
// the position. A pattern for backward use therefore spells its text in reverse, while group texts
// come out in normal text order: (ba) captures "ab".
TEST(RegExprMatch, Backward)
{
    // On "baaa" from 5 the greedy a+ takes three letters and stops at 2, the lazy one takes a
    // single letter and stops at 4. At position 1 nothing lies to the left, so a fails but a*
    // still matches empty.
    RunMatchTable({
        {"cba backwards from the end", u"cba", "", u"abc", 4, true, 1},
        {"$ then word characters to the left", u"\\$\\w*", "", u"ab$", 4, true, 1},
        {"backwards from the middle", u"b", "", u"abc", 3, true, 2},
        {"backwards fails", u"x", "", u"ab", 3, true, kNoMatch},
        {"nothing before position 1", u"a", "", u"a", 1, true, kNoMatch},
        {"empty match at 1", u"a*", "", u"a", 1, true, 1},
        {"group span backwards", u"(ba)", "", u"ab", 3, true, 1, {u"ab"}},
        {"back-reference backwards", u"(ba)\\1", "", u"abab", 5, true, 1, {u"ab"}},
        {"greedy backwards", u"a+", "", u"baaa", 5, true, 2},
        {"lazy backwards", u"a+?", "", u"baaa", 5, true, 4},
    });
}

// CR, LF and CRLF each count as one line break, so neither ^ nor $ holds between the CR and LF of
// a pair, in either direction. Both anchors take no text, whereas \z consumes the break. With m
// off the anchors hold only at the ends of the whole text.
TEST(RegExprMatch, LineAnchorsAndBreaks)
{
    // In "a\r\nb" the CR is at 2, the LF at 3 and b at 4: ^ holds at 4 and fails at 3, and \z goes
    // from 2 to 4, or backwards from 4 to 2. The order of the pair matters, since on "\n\r" \z
    // takes the LF alone and ends at 2.
    RunMatchTable({
        {"^ after CRLF", u"^b", "", u"a\r\nb", 4, false, 5},
        {"^ not between CR and LF", u"^", "", u"a\r\nb", 3, false, kNoMatch},
        {"^ after a lone CR", u"^b", "", u"a\rb", 3, false, 4},
        {"^ after LF", u"^b", "", u"a\nb", 3, false, 4},
        {"^ at the end after CR", u"^", "", u"a\r", 3, false, 3},
        {"^ at the end after CR backwards", u"^", "", u"a\r", 3, true, 3},
        {"^ at 1", u"^a", "", u"a", 1, false, 2},
        {"^ at 1 backwards", u"^", "", u"a", 1, true, 1},
        {"^ after LF backwards", u"^", "", u"a\nb", 3, true, 3},
        {"^ after a lone CR backwards", u"^", "", u"a\rb", 3, true, 3},
        {"^ not between CR and LF backwards", u"^", "", u"a\r\nb", 3, true, kNoMatch},
        {"^ inside a line", u"^b", "", u"ab", 2, false, kNoMatch},
        {"$ before CR", u"a$", "", u"a\r\nb", 1, false, 2},
        {"$ not between CR and LF", u"$", "", u"a\r\nb", 3, false, kNoMatch},
        {"$ before a lone LF", u"a$", "", u"a\nb", 1, false, 2},
        {"$ at 1 before LF", u"$", "", u"\nx", 1, false, 1},
        {"$ at the end", u"b$", "", u"ab", 2, false, 3},
        {"backwards: $ then a", u"$a", "", u"a\r\nb", 2, true, 1},
        {"backwards: b then ^", u"b^", "", u"a\r\nb", 5, true, 4},
        {"backwards: ^ before b fails", u"^b", "", u"a\r\nb", 5, true, kNoMatch},
        {"backwards: $ between CR and LF", u"$", "", u"a\r\nb", 3, true, kNoMatch},
        {"backwards: b$ at the end", u"$b", "", u"ab", 3, true, 2},
        {"m off: ^ only at the text start", u"^b", "-m", u"a\nb", 3, false, kNoMatch},
        {"m off: $ only at the text end", u"a$", "-m", u"a\nb", 1, false, kNoMatch},
        {"m off: $ at the end", u"b$", "-m", u"a\nb", 3, false, 4},
        {"\\A and \\Z", u"\\Aab\\Z", "", u"ab", 1, false, 3},
        {"\\A inside", u"\\Ab", "", u"ab", 2, false, kNoMatch},
        {"\\z takes CRLF forwards", u"\\z", "", u"a\r\nb", 2, false, 4},
        {"\\z takes CRLF backwards", u"\\z", "", u"a\r\nb", 4, true, 2},
        {"\\z backwards after a CR only", u"\\z", "", u"a\r\nb", 3, true, 2},
        {"\\z lone LF", u"\\z", "", u"\n", 1, false, 2},
        {"\\z lone CR", u"\\z", "", u"\rx", 1, false, 2},
        {"\\z LF then CR is one break", u"\\z", "", u"\n\r", 1, false, 2},
        {"\\z needs a break", u"\\z", "", u"a", 1, false, kNoMatch},
        {"a\\zb across CRLF", u"a\\zb", "", u"a\r\nb", 1, false, 5},
        {". skips CR without s", u"a.b", "", u"a\rb", 1, false, kNoMatch},
        {". skips LF without s", u".", "", u"\n", 1, false, kNoMatch},
        {". takes CR with s", u"a.b", "s", u"a\rb", 1, false, 4},
        {"(?s) before .", u"(?s).", "", u"\n", 1, false, 2},
        {". takes a colon", u".", "", u":", 1, false, 2},
        {"a literal colon", u":", "", u"x", 1, false, kNoMatch},
    });
}

// A back-reference to a group that has not matched fails rather than matching empty, and so does
// one inside its own group. In a set, a - next to a class or after a finished range is a literal
// and forms no new range.
TEST(RegExprMatch, ReferencesBoundariesAndSets)
{
    // [a-c-e] holds the range a to c, a - and an e, so "d" fails. [^]a] is not one set: [^] takes
    // one character whatever it is, then a and ] follow as literals, so "xa]" ends at 4. Without
    // the ^ a leading ] is a member, as in []a].
    RunMatchTable({
        {"(a)\\1", u"(a)\\1", "", u"aa", 1, false, 3, {u"a"}},
        {"back-reference ignores case with i", u"(a)\\1", "", u"aA", 1, false, 3},
        {"back-reference keeps case without i", u"(a)\\1", "-i", u"aA", 1, false, kNoMatch},
        {"word repeated", u"(\\w+) \\1", "-x", u"abc abc", 1, false, 8, {u"abc"}},
        {"reference to a group that did not match", u"(x)?a\\1", "", u"a", 1, false, kNoMatch},
        {"reference inside its own group", u"(a\\1)", "", u"aa", 1, false, kNoMatch},
        {"\\b around a word", u"\\bfoo\\b", "", u"foo bar", 1, false, 4},
        {"\\b fails inside a word", u"\\bfoo", "", u"xfoo", 2, false, kNoMatch},
        {"\\B inside a word", u"\\Boo", "", u"foo", 2, false, 4},
        {"\\b needed at the word's end", u"foo\\b", "", u"foobar", 1, false, kNoMatch},
        {"\\b past the end", u"\\b", "", u"foo", 4, false, 4},
        {"[a-] holds a and -", u"[a-]+", "", u"a-a", 1, false, 4},
        {"[-a] holds - and a", u"[-a]+", "", u"-a", 1, false, 3},
        {"]a] set", u"[]a]+", "", u"]a]", 1, false, 4},
        {"[^] is an empty negated set", u"[^]a]", "", u"xa]", 1, false, 4},
        {"negated range", u"[^a-c]", "", u"d", 1, false, 2},
        {"negated range excludes", u"[^a-c]", "", u"b", 1, false, kNoMatch},
        {"negated set takes LF", u"[^a]", "", u"\n", 1, false, 2},
        {"class in a set", u"[\\d_]+", "", u"1_2x", 1, false, 4},
        {"- after a class is literal", u"[\\d-z]", "", u"-", 1, false, 2},
        {"- after a class: no range", u"[\\d-z]", "", u"m", 1, false, kNoMatch},
        {"- before a class is literal", u"[a-\\d]", "", u"-", 1, false, 2},
        {"- after a range is literal", u"[a-c-e]", "", u"-", 1, false, 2},
        {"after a range: no range", u"[a-c-e]", "", u"d", 1, false, kNoMatch},
        {"escaped ] in a set", u"[\\]]", "", u"]", 1, false, 2},
        {"escape table in a set", u"[\\t\\x41]+", "-i", u"\tA", 1, false, 3},
        {"blanks in a set skipped with x", u"[a - c]", "", u"b", 1, false, 2},
        {"range with i", u"[a-c]", "", u"B", 1, false, 2},
        {"range without i", u"[a-c]", "-i", u"B", 1, false, kNoMatch},
        {"\\x41", u"\\x41", "-i", u"A", 1, false, 2},
        {"\\x{ 41 } with blanks", u"\\x{ 41 }", "-i", u"A", 1, false, 2},
        {"\\t", u"\\t", "", u"\t", 1, false, 2},
        {"\\0 is the digit", u"\\0", "", u"0", 1, false, 2},
        {"escaped dot", u"\\.", "", u"x", 1, false, kNoMatch},
        {"trailing backslash", u"a\\", "", u"a\\", 1, false, 3},
        {"\\c and \\C", u"\\c\\C", "", u"_-", 1, false, 3},
        {"\\g rejects digits", u"\\g", "", u"1", 1, false, kNoMatch},
        {"\\h and \\k", u"\\h\\k", "", u"f9", 1, false, 3},
        {"\\s and \\S", u"\\s\\S", "", u"\tx", 1, false, 3},
    });
}

// A surrogate pair is one character for the pattern but two positions for the caller, so End moves
// by two for each emoji. The r modifier widens \w, \l and \d beyond ASCII, and case folding with i
// works for ranges, literals and back-references outside ASCII too.
TEST(RegExprMatch, UnicodeText)
{
    // Two emoji fill positions 1 to 4, so the repetition ends at 5. Ranges compare whole code
    // points: U+1F601 lies between U+1F600 and U+1F602. A surrogate without its partner counts as
    // one character and moves the position by one.
    RunMatchTable({
        {"Cyrillic range with i", u"[а-я]+", "", u"ПРИВЕТ", 1, false, 7},
        {"Cyrillic range without i", u"[а-я]+", "-i", u"ПРИВЕТ", 1, false, kNoMatch},
        {"Cyrillic capitals with i", u"[А-Я]", "", u"ж", 1, false, 2},
        {"\\x{416} is Zhe", u"\\x{416}", "-i", u"Ж", 1, false, 2},
        {"\\x{416} with i takes the small letter", u"\\x{416}", "", u"ж", 1, false, 2},
        {"\\w with r takes e acute", u"\\w", "", u"é", 1, false, 2},
        {"\\w without r is ASCII", u"\\w", "-r", u"é", 1, false, kNoMatch},
        {"\\l without r is ASCII", u"\\l", "-r", u"é", 1, false, kNoMatch},
        {"\\d with r takes other scripts' digits", u"\\d", "", u"٣", 1, false, 2},
        {"\\d without r is ASCII", u"\\d", "-r", u"٣", 1, false, kNoMatch},
        {"\\W without r takes e acute", u"\\W", "-r", u"é", 1, false, 2},
        {"[à-ÿ] with i takes Y diaeresis", u"[à-ÿ]", "", u"Ÿ", 1, false, 2},
        {"[à-ÿ] without i", u"[à-ÿ]", "-i", u"Ÿ", 1, false, kNoMatch},
        {"literal with i, Latin-1", u"é", "", u"É", 1, false, 2},
        {"back-reference folds Cyrillic", u"(ж)\\1", "", u"жЖ", 1, false, 3},
        {"back-reference folds accents", u"(é)\\1", "", u"éÉ", 1, false, 3},
        {"surrogate pair repeated", u"😀+", "", u"😀😀x", 1, false, 5},
        {"dot takes a whole pair", u"a.b", "", u"a😀b", 1, false, 5},
        {"dot backwards takes a whole pair", u".", "", u"😀", 3, true, 1},
        {"range of pairs", u"[😀-😂]", "", u"😁", 1, false, 3},
        {"\\x{1F600}", u"\\x{1F600}", "", u"😀", 1, false, 3},
        {"a pair is not a word character", u"\\W", "", u"😀", 1, false, 3},
        {"negated set takes a whole pair", u"[^a]x", "", u"😀x", 1, false, 4},
        {"a lone surrogate is one character", u".", "", u"\xDC80", 1, false, 2},
        {"back-reference to a pair", u"(😀)\\1", "", u"😀😀", 1, false, 5},
    });
}

// ---- Errors ---------------------------------------------------------------------------------

struct ErrorCase {
    const char16_t *Pattern;
    // Compared as a whole with the text of the exception, so changing the wording in the engine
    // means changing it here too.
    const char16_t *Message;
};

// Each pattern has to fail in three ways that agree: Compile throws the exact message, a later
// Match throws as well, and IsEmpty reports true without throwing.
TEST(RegExprCompile, ErrorMessages)
{
    // Near pairs fix which check speaks first: a{2x} fails after the minimum, a{2,3x after the
    // maximum, and each has its own message. \1(a) is refused because group 1 opens only later,
    // and \x{110000} is one past the last Unicode code point.
    const ErrorCase cases[] = {
        {u"(?:a)", u"Unexpected modifier"},
        {u"(?=a)", u"Unexpected modifier"},
        {u"(?iq)", u"Unexpected modifier"},
        {u"\\x", u"Invalid escape char"},
        {u"\\x00", u"Invalid HEX char"},
        {u"\\x{0}", u"Invalid HEX char"},
        {u"\\x{110000}", u"Invalid HEX char"},
        {u"[abc", u"Unexpected end of expression"},
        {u"(?", u"Unexpected end of expression"},
        {u"(?#abc", u"Unexpected end of expression"},
        {u"a{", u"Unexpected end of expression"},
        {u"a{2", u"Unexpected end of expression"},
        {u"a{2,", u"Unexpected end of expression"},
        {u"\\x4", u"Unexpected end of expression"},
        {u"[a\\", u"Unexpected end of expression"},
        {u"x{a}", u"Number is expected"},
        {u"a{,3}", u"Number is expected"},
        {u"a{2,x}", u"Number is expected"},
        {u"a{2,3x", u"There is no closing \"}\""},
        {u"a{2x}", u"Invalid loop specifier"},
        {u"x{2,1}", u"Loop minimum must be less then loop maximum"},
        {u"[z-a]", u"Invalid set range"},
        {u"\\1(a)", u"Invalid reference"},
        {u"(a)\\2", u"Invalid reference"},
        {u"(a", u"Do not closed sub expression"},
        {u"((a)", u"Do not closed sub expression"},
        {u"(a|b", u"Do not closed sub expression"},
        {u"\\xZZ", u"'ZZ' is not a valid integer value"},
        {u"a{99999999999}", u"'99999999999' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.Pattern);
        SCOPED_TRACE(pattern.toStdString());
        TvxRegExpr re;
        re.SetExpression(pattern);
        try {
            re.Compile();
            // Reached when Compile returns normally, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "compiled";
        } catch (const EvxRegExprError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.Message));
        }
        // Matching compiles on demand and passes the error on; IsEmpty swallows it.
        int pos = 1;
        // Compile has already failed once on this object; the failure must not be remembered as a
        // finished compilation, so Match has to throw again.
        EXPECT_THROW(re.Match(u"a", pos), EvxRegExprError);
        EXPECT_TRUE(re.IsEmpty());
    }
}

// Brackets the nesting limit from both sides: 1001 open groups are refused, 200 still compile and
// match. The same object is used for both, so a failed compilation must not spoil the next
// expression.
TEST(RegExprCompile, NestingTooDeep)
{
    TvxRegExpr re;
    re.SetExpression(QString(1001, u'(') + u'a' + QString(1001, u')'));
    EXPECT_THROW(re.Compile(), EvxRegExprError);
    re.SetExpression(QString(200, u'(') + u'a' + QString(200, u')'));
    int pos = 1;
    EXPECT_TRUE(re.Match(u"a", pos));
    EXPECT_EQ(pos, 2);
}

// The text form lists the letters that are on, then a minus sign and those that are off, in the
// fixed order i, r, s, g, m, x. The minus sign is left out when nothing is off.
TEST(RegExprCompile, ModifierStrAndMask)
{
    TvxRegExpr re;
    EXPECT_EQ(re.ModifierStr(), u"(?irgmx-s)");
    // 59 is 1 + 2 + 8 + 16 + 32, five bits for the five letters that are on by default.
    EXPECT_EQ(re.ModifierMask(), 59);
    re.SetModifierBit(rmDotAll, true);
    EXPECT_EQ(re.ModifierStr(), u"(?irsgmx)");
    // The argument is a mask, so several modifiers can be changed in one call.
    re.SetModifierBit(rmIgnoreCase | rmExtended, false);
    EXPECT_EQ(re.ModifierStr(), u"(?rsgm-ix)");
    // Names all six letters, so the result does not depend on the steps before and the mask is
    // left with a single bit.
    re.SetModifierStr(QStringLiteral("(?i-rsgmx)"));
    EXPECT_EQ(re.ModifierMask(), rmIgnoreCase);
    EXPECT_EQ(re.ModifierStr(), u"(?i-rsgmx)");
    EXPECT_THROW(re.SetModifierStr(QStringLiteral("(?q)")), EvxRegExprError);
}

// Compiled code depends on both the expression and the modifiers, so changing either one after a
// match has to bring a new compilation before the next.
TEST(RegExprCompile, ChangesTakeEffectOnNextMatch)
{
    TvxRegExpr re;
    re.SetExpression(QStringLiteral("ABC"));
    int pos = 1;
    EXPECT_TRUE(re.Match(u"abc", pos));
    re.SetModifierBit(rmIgnoreCase, false);
    // The successful match moved pos to 4, so it has to go back to 1. After the failed match below
    // it is still 1 and is used again as it is.
    pos = 1;
    EXPECT_FALSE(re.Match(u"abc", pos));
    re.SetExpression(QStringLiteral("abc"));
    EXPECT_TRUE(re.Match(u"abc", pos));

    // A copy takes over the expression and the modifiers.
    TvxRegExpr copy(re);
    EXPECT_EQ(copy.Expression(), u"abc");
    EXPECT_EQ(copy.ModifierMask(), re.ModifierMask());
}

// An expression is empty when it compiles to nothing or does not compile. The pattern () counts as
// not empty although it cannot match, and )a is empty because the unmatched parenthesis ends the
// pattern before the a.
TEST(RegExprCompile, IsEmpty)
{
    const struct {
        const char16_t *Pattern;
        bool Empty;
    } cases[] = {
        {u"", true},        {u"(a", true}, {u"[z-a]", true},   {u"|", true},
        {u"(?#only)", true}, {u"a", false}, {u"()", false},    {u")a", true},
    };
    for (const auto &c : cases) {
        TvxRegExpr re;
        re.SetExpression(QString::fromUtf16(c.Pattern));
        EXPECT_EQ(re.IsEmpty(), c.Empty) << QString::fromUtf16(c.Pattern).toStdString();
    }
    TvxRegExpr empty;
    int pos = 1;
    // An empty expression fails even on an empty text, unlike a pattern such as a* that may match
    // nothing.
    EXPECT_FALSE(empty.Match(u"", pos));
    EXPECT_FALSE(empty.Match(u"abc", pos));
    EXPECT_EQ(pos, 1);
}

// ---- Results ---------------------------------------------------------------------------------

TEST(RegExprResults, Substitute)
{
    TvxRegExpr re;
    re.SetExpression(QStringLiteral("(b+)(x)?"));
    // From position 2 the group (b+) takes "bbb" and (x)? takes no part, which gives the templates
    // a filled, an unmatched and a missing group to refer to.
    const QString text = QStringLiteral("abbbc");
    int pos = 2;
    ASSERT_TRUE(re.Match(text, pos));
    // Templates are more forgiving than patterns: \xZZ comes out as "xZZ" where a pattern would
    // throw, and references to unmatched or missing groups give nothing. Here \0 stands for the
    // whole match, while in a pattern it is the digit 0.
    const struct {
        const char16_t *Template;
        const char16_t *Result;
    } cases[] = {
        {u"<\\1>", u"<bbb>"},   {u"\\t", u"\t"},     {u"\\\\", u"\\"},      {u"x\\", u"x\\"},
        {u"\\0!", u"bbb!"},     {u"[\\2]", u"[]"},   {u"[\\9]", u"[]"},     {u"\\n\\r", u"\n\r"},
        {u"\\a\\e\\f", u"\a\x1b\f"}, {u"\\q", u"q"},  {u"\\x41", u"A"},      {u"\\x{416}", u"Ж"},
        {u"\\x{1F600}", u"😀"}, {u"\\xZZ", u"xZZ"},  {u"plain", u"plain"}, {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(re.Substitute(text, QString::fromUtf16(c.Template)), QString::fromUtf16(c.Result))
            << QString::fromUtf16(c.Template).toStdString();
}

// Covers access to results after success, after failure and with a text other than the one
// matched. The group calls take the text as an argument, so callers must pass the one the match
// ran on to get meaningful results.
TEST(RegExprResults, GroupsAndLength)
{
    TvxRegExpr re;
    re.SetExpression(QStringLiteral("a+"));
    EXPECT_EQ(re.MatchLength(u"aaab", 1), 3);
    EXPECT_EQ(re.MatchLength(u"baaa", 5, true), 3);
    // The match is tried at position 1 alone, where "b" stands; the letters further on are not
    // searched for. A length of 0 thus means either no match or an empty one.
    EXPECT_EQ(re.MatchLength(u"baaa", 1), 0);
    re.SetExpression(QStringLiteral("x*"));
    EXPECT_EQ(re.MatchLength(u"abc", 1), 0) << "an empty match has no length";

    re.SetExpression(QStringLiteral("(a)(b)?"));
    const QString text = QStringLiteral("ac");
    int pos = 1;
    ASSERT_TRUE(re.Match(text, pos));
    // Counts group 0 and also group 2, which took no part here.
    EXPECT_EQ(re.GroupCount(), 3);
    EXPECT_EQ(re.GetGroupText(text, 1), u"a");
    EXPECT_EQ(re.GetGroupText(text, 2), u"");
    EXPECT_EQ(re.GetGroupText(text, 3), u"") << "no such group";
    EXPECT_EQ(re.GetGroupText(text, -1), u"");
    int s = 0, e = 0;
    // The span is 1-based with its end exclusive: the "a" of "ac" runs from 1 to 2.
    EXPECT_TRUE(re.GetGroupSpan(1, s, e));
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
    // A failed match leaves no stale group text behind.
    pos = 2;
    EXPECT_FALSE(re.Match(text, pos));
    EXPECT_EQ(re.GetGroupText(text, 1), u"");
    // A shorter text than the match came from gives nothing rather than reading past its end.
    pos = 1;
    ASSERT_TRUE(re.Match(text, pos));
    EXPECT_EQ(re.GetGroupText(u"", 0), u"");
}

// ---- Limits ------------------------------------------------------------------------------------

TEST(RegExprLimits, NestedRepetitionGivesUp)
{
    // The last one takes on the order of n^5 steps on a run of n letters without the step budget.
    const char16_t *patterns[] = {u"(a*)*b", u"(a|aa)*b", u"((a+)+)+b", u"(a*a*a*a*a*)*b", u"(a?a?a?a?a?a?)+b"};
    // With no b in the text each pattern has to fail, and the nested repetitions can split 500
    // letters in a huge number of ways first.
    const QString text = QString(500, u'a');
    for (const char16_t *p : patterns) {
        TvxRegExpr re;
        re.SetExpression(QString::fromUtf16(p));
        int pos = 1;
        EXPECT_FALSE(re.Match(text, pos)) << QString::fromUtf16(p).toStdString();
        EXPECT_EQ(pos, 1);
        // The same object still works afterwards.
        pos = 1;
        // The step budget has to start afresh with each match: after a search that ran out, a
        // short text must still match.
        EXPECT_TRUE(re.Match(QStringLiteral("aab"), pos));
    }
}

// The step budget has to grow with the text the match can reach, or long tokens would be cut off
// although the work per character stays small.
TEST(RegExprLimits, LinearWorkIsNeverCutOff)
{
    // A quoted string of a lexer, far longer than the fixed part of the budget, once of plain
    // characters and once with an escape every few characters (each one a group occurrence).
    const QString pattern = QStringLiteral(R"(\x27[^\x27\\]*(\\[\s\S][^\x27\\]*)*\x27?)");
    const QString plain = u'\'' + QString(600000, u'x') + QStringLiteral("' rest");
    QString escaped = QStringLiteral("'");
    // Each round adds four units, giving 1.2 million in all. The quotes added here are escaped, so
    // the first one that can end the string is the one appended after the loop.
    for (int i = 0; i < 300000; ++i)
        escaped += QStringLiteral("ab\\'");
    escaped += QStringLiteral("' rest");
    for (const QString &text : {plain, escaped}) {
        TvxRegExpr re;
        re.SetExpression(pattern);
        int pos = 1;
        ASSERT_TRUE(re.Match(text, pos));
        // The trailing " rest" is five units long, so the closing quote is at size - 5 and the
        // position after it is size - 4.
        EXPECT_EQ(pos, text.size() - 4) << "the closing quote ends the match";
        // Backwards the reach is the text before the position; each occurrence of the group is
        // a few steps.
        TvxRegExpr back;
        // The blank is written as \x20 because x, on by default, skips plain blanks even inside a
        // set.
        back.SetExpression(QStringLiteral(R"(([a-z\x27\\\x20])*)"));
        pos = int(text.size()) + 1;
        ASSERT_TRUE(back.Match(text, pos, true));
        EXPECT_EQ(pos, 1);
    }
}

TEST(RegExprLimits, GreedyRepetitionStopsAtTheFirstCountThatLetsTheRestMatch)
{
    // Each optional atom could take its character or leave it to the next: trying every
    // combination takes 2^24 steps, far beyond the budget; the largest count first succeeds at once.
    TvxRegExpr re;
    // Twenty-four optional atoms face exactly twenty-four letters, so taking one letter each fits
    // at the first try and the match ends at 25.
    re.SetExpression(QString(QStringLiteral("a?")).repeated(24));
    const QString text(24, u'a');
    int pos = 1;
    ASSERT_TRUE(re.Match(text, pos));
    EXPECT_EQ(pos, 25);
    // The same choice as before where a smaller count is needed, and the rest still decides.
    RunMatchTable({
        {"the rest needs a smaller count", u"a*ab", "", u"aaab", 1, false, 5},
        {"bounded counts", u"a{2,4}a", "", u"aaaaa", 1, false, 6},
        {"a group ends at the largest count", u"(a*)b?", "", u"aaac", 1, false, 4, {u"aaa"}},
        {"smaller count inside a group", u"(x*)xy", "", u"xxxy", 1, false, 5, {u"xx"}},
    });
}

// A tokenizer asks at every position of a run of one character: with a scan number the run is
// read once, not once per position; the answers are those of a walk without it.
TEST(RegExprLimits, AskingAtEachPositionOfARunIsLinear)
{
    // The first four rows check both the answers and the growth of the work; the others only check
    // that a scan number leaves the answers unchanged.
    const struct {
        const char16_t *Pattern;
        char16_t Run;
        const char16_t *Tail; // after the run
        bool Linear;          // false: only the answers are compared
    } cases[] = {
        {u"\\$+[a-z_\\x7F-\\x{FFFF}][\\w\\x7F-\\x{FFFF}]*", u'$', u"", true},
        {u"\\$+[a-z_\\x7F-\\x{FFFF}][\\w\\x7F-\\x{FFFF}]*", u'$', u"name rest", true},
        {u"-+>", u'-', u"> x", true},
        {u"(?-i)x+(y|z)", u'x', u"yz", true},
        // The rest can begin with the run's character: every count must be tried.
        {u"a*ab", u'a', u"b", false},
        // A letter ignoring case may stand for characters beyond ASCII.
        {u"k+;", u'k', u";", false},
        // Runs of one atom in a repeated group: each is read once per walk.
        {u"(q+;)+", u'q', u";q;", false},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.Pattern);
        SCOPED_TRACE(pattern.toStdString());
        // Slot 0 holds the reads for a run of 1000, slot 1 those for 2000.
        std::int64_t reads[2] = {0, 0};
        for (int n : {1000, 2000}) {
            const QString text = QString(n, QChar(c.Run)) + QString::fromUtf16(c.Tail);
            // Both objects get the same pattern and text, but only scanned is given a scan number,
            // 7, so plain supplies the reference answer at each position.
            TvxRegExpr scanned;
            TvxRegExpr plain;
            scanned.SetExpression(pattern);
            plain.SetExpression(pattern);
            for (int pos = 1; pos <= text.size(); ++pos)
                ASSERT_EQ(scanned.MatchLength(text, pos, false, 7), plain.MatchLength(text, pos)) << "at " << pos;
            reads[n == 2000] = scanned.RepeatReads();
        }
        if (c.Linear) {
            // Doubling the run doubles linear work and multiplies quadratic work by four; a factor
            // of three separates the two and leaves room for fixed costs.
            EXPECT_LE(reads[1], 3 * reads[0]) << reads[0] << " then " << reads[1];
        }
    }
    // Another scan number reads the run again: the text may have changed in place.
    TvxRegExpr re;
    re.SetExpression(QStringLiteral("\\$+[a-z]"));
    QString text = QStringLiteral("$$$$;");
    EXPECT_EQ(re.MatchLength(text, 2, false, 1), 0);
    // Index 3 is the fourth character, so the text becomes "$$$a;" and a match from 1 has length
    // 4. What scan 1 learnt, a run up to the semicolon, would give 0 here, so number 2 must not
    // use it.
    text[3] = u'a';
    EXPECT_EQ(re.MatchLength(text, 1, false, 2), 4);
}

// Separates the two limits: long texts and long literals must pass, while a pattern that nests the
// walk too deeply fails in an orderly way with a plain false.
TEST(RegExprLimits, LongTextsAndPatterns)
{
    TvxRegExpr re;
    // A linear scan over a long text is not cut short.
    const QString run = QString(300000, u'a') + u'b';
    re.SetExpression(QStringLiteral("a*b"));
    int pos = 1;
    EXPECT_TRUE(re.Match(run, pos));
    EXPECT_EQ(pos, run.size() + 1);
    re.SetExpression(QStringLiteral("\\w+"));
    pos = 1;
    EXPECT_TRUE(re.Match(QString(2000000, u'x'), pos));
    EXPECT_EQ(pos, 2000001);

    // A long literal pattern matches. A long chain of repetitions nests the walk once per
    // repetition: past the depth limit the match gives up instead of exhausting the stack.
    const QString literal(20000, u'q');
    re.SetExpression(literal);
    pos = 1;
    EXPECT_TRUE(re.Match(literal, pos));
    QString optional;
    for (int i = 0; i < 20000; ++i)
        optional += QStringLiteral("q?");
    re.SetExpression(optional);
    pos = 1;
    // Each q? can match nothing, so the empty text would match but for the depth limit; false here
    // shows that the limit was reached.
    EXPECT_FALSE(re.Match(u"", pos));
    // Each repetition is two characters long, so this keeps the first 5000 of them.
    re.SetExpression(optional.left(2 * 5000));
    pos = 1;
    EXPECT_TRUE(re.Match(u"", pos)) << "within the limit the same pattern matches";
}

} // namespace
