// Sub-lexer ranges during tokenizing: which lexer owns the bounds, where ranges begin and end,
// ranges from the text's start and to its end, AlwaysEnabled rules of the enclosing lexer,
// nesting, and the parent lists that tie lexers to the lexers that embed them.

#include "ShippedLexerLibrary.h"
#include "vxSyntAnalTokenize.h"

#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace synttest;

namespace {

// "CondStartPos,StartPos-EndPos,CondEndPos" for each range, blank-separated.
QString DescribeRanges(const TParserResults &Results)
{
    // An open range has -1 in both end fields, so "2,4--1,-1" reads as start match at 2, text from
    // 4, no end yet. No ranges give an empty string.
    QStringList words;
    for (int i = 0; i < Results.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *r = Results.GetSubLexerRanges(i);
        words << QStringLiteral("%1,%2-%3,%4").arg(r->CondStartPos).arg(r->StartPos).arg(r->EndPos).arg(r->CondEndPos);
    }
    return words.join(u' ');
}

// The name set here is what Describe(true) and Tokenize(..., true) print before the dot, so it
// must match the expected strings. The lexer is handed an owner; tests delete one by hand only
// where the deletion itself is under test.
TSyntAnalyzer *NewLexer(QObject *Owner, const QString &Name)
{
    auto *lexer = new TSyntAnalyzer(Owner);
    lexer->SetName(Name);
    return lexer;
}

// A page language with script islands: tags and text outside, variables, numbers and symbols
// inside "<?php" ... "?>".
class PhpInHtml : public testing::Test {
protected:
    // Both lexers get a PhpTag rule because the tag changes hands with IncludeBounds: Html cuts it
    // when the bounds stay outside the range, Php when they belong to it. With the rule in one
    // lexer alone, the tags would have no token of their own in the other mode.
    void SetUp() override
    {
        html = NewLexer(&owner, "Html");
        AddTokenRule(*html, "Tag", "</?[a-z]+>");
        // Has to stand before Text: the first matching rule wins, and "[^<\\s]+" would take "?>"
        // as well.
        AddTokenRule(*html, "PhpTag", "<\\?php|\\?>");
        AddTokenRule(*html, "Text", "[^<\\s]+");
        php = NewLexer(&owner, "Php");
        AddTokenRule(*php, "PhpTag", "<\\?php|\\?>");
        AddTokenRule(*php, "Var", "\\$\\w+");
        AddTokenRule(*php, "Num", "\\d+");
        AddTokenRule(*php, "Sym", "[=;]");
        // Kept in the fixture so that a test can change the rule before it tokenizes. The bounds
        // stay outside the range unless a test sets IncludeBounds.
        rule = AddSubLexerRule(*html, php, "<\\?php", "\\?>");
    }

    // Owner of both lexers, so the plain pointers below hold for the whole test. gtest builds a
    // new fixture for each test, so a changed rule does not reach the next one.
    TComponent owner;
    TSyntAnalyzer *html = nullptr;
    TSyntAnalyzer *php = nullptr;
    TSubAnalyzerRule *rule = nullptr;
};

// Tokens lists "Lexer.Rule:text" words, Ranges is in the form DescribeRanges gives. Both belong to
// the one page text in the test below, so changing that text means recounting both rows of the
// table.
struct TBoundsCase {
    bool IncludeBounds;
    const char *Tokens;
    const char *Ranges;
};

// gtest finds this overload by the argument's type and uses it to name the case in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const TBoundsCase &Case, std::ostream *Out) { *Out << "IncludeBounds " << Case.IncludeBounds; }

// Takes WithParamInterface rather than TestWithParam because PhpInHtml already derives from
// testing::Test, and the other class would bring in a second Test base.
class PhpInHtmlBounds : public PhpInHtml, public testing::WithParamInterface<TBoundsCase> {};

// "<b>hi</b>" fills 0 to 9, "<?php" 9 to 14, and "?>" 23 to 25. The two matches lie at the same
// places in both cases; the flag decides who cuts them and where the range's text begins and ends.
TEST_P(PhpInHtmlBounds, DecideWhichLexerOwnsTheTags)
{
    const TBoundsCase &c = GetParam();
    rule->SetIncludeBounds(c.IncludeBounds);
    TTokenizeRun run(html, "<b>hi</b><?php $a = 1; ?><i>x</i>");
    run.RunToEnd();
    EXPECT_EQ(run.Describe(true), QString::fromUtf8(c.Tokens));
    EXPECT_EQ(DescribeRanges(run.Results()), QString::fromUtf8(c.Ranges));
}

// Without bounds the text runs from the end of the start match to the beginning of the end match,
// 14 to 23. With bounds StartPos falls back to CondStartPos and EndPos moves out to CondEndPos,
// giving 9 and 25.
INSTANTIATE_TEST_SUITE_P(
    Table, PhpInHtmlBounds,
    testing::Values(TBoundsCase{false,
                                "Html.Tag:<b> Html.Text:hi Html.Tag:</b> Html.PhpTag:<?php Php.Var:$a Php.Sym:= Php.Num:1 Php.Sym:; "
                                "Html.PhpTag:?> Html.Tag:<i> Html.Text:x Html.Tag:</i>",
                                "9,14-23,25"},
                    TBoundsCase{true,
                                "Html.Tag:<b> Html.Text:hi Html.Tag:</b> Php.PhpTag:<?php Php.Var:$a Php.Sym:= Php.Num:1 Php.Sym:; "
                                "Php.PhpTag:?> Html.Tag:<i> Html.Text:x Html.Tag:</i>",
                                "9,9-25,25"}));

// Restarting at the end of any token, as the analysis does after an edit, and tokenizing from
// there gives what a fresh analysis gives.
TEST_P(PhpInHtmlBounds, ResumingAtAnyTokenMatchesAFreshAnalysis)
{
    rule->SetIncludeBounds(GetParam().IncludeBounds);
    // Covers the awkward places for a restart: an end tag with no blank before it, a range
    // beginning right where another ended, a range with nothing but a blank in it, and a last
    // range that stays open.
    const QString text = QStringLiteral("<b>x</b><?php $a = 1; ?> y <?php $b;?><?php ?>z<?php $c = 2;");
    TTokenizeRun fresh(html, text);
    fresh.RunToEnd();
    // Both ends of the loop count: 0 throws every token away and starts from the beginning, the
    // full count cuts nothing and must leave the result as it was.
    for (int keep = 0; keep <= fresh.Results().GetTokenCount(); ++keep) {
        TTokenizeRun run(html, text);
        run.RunToEnd();
        TParserResults &results = run.Results();
        // The order matters. NextPos is read for the ranges only after the tokens are cut and
        // LastPos is cleared, so that it follows from the kept tokens and not from where the
        // finished run stopped. Ranges must be taken back to the same place, or the next step
        // would run under a range that belongs to the dropped part.
        results.TruncateTokens(keep);
        results.SetLastPos(0);
        // NextPos counts from 1 like the positions handed to the rules, range positions count from
        // 0; hence the - 1.
        RestartSubLexerRanges(results, results.NextPos() - 1);
        run.RunToEnd();
        EXPECT_EQ(run.Describe(true), fresh.Describe(true)) << "restart after " << keep << " tokens";
        EXPECT_EQ(DescribeRanges(results), DescribeRanges(fresh.Results())) << "restart after " << keep << " tokens";
    }
}

// Random documents of page and script fragments: tokens stay inside the text, in order and
// apart; ranges keep their bounds in order; restarting at a random token gives a fresh result.
TEST_P(PhpInHtmlBounds, RandomDocumentsKeepTheirShape)
{
    rule->SetIncludeBounds(GetParam().IncludeBounds);
    // The lone "<" and "?" are near misses for the tags. The last two fragments lie outside ASCII:
    // the first takes one UTF-16 unit, the second a surrogate pair, which the check on token ends
    // below depends on.
    const QStringList fragments = {"<?php", "?>", "$a", " ", "\n", "<b>", "</b>", "x", "1", "=;", "<", "?",
                                   QString::fromUtf8("\xC3\xA4"), QString::fromUtf8("\xF0\x9F\x98\x80")};
    // A fixed seed makes a failing round come back. The standard fixes the sequence of mt19937,
    // and taking remainders avoids the library distributions, whose results may differ between
    // implementations.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Gives 0 to 39 fragments, so the empty text can come up too.
        const int count = int(rng() % 40);
        for (int i = 0; i < count; ++i)
            text += fragments[int(rng() % fragments.size())];
        TTokenizeRun fresh(html, text);
        fresh.RunToEnd();
        const TParserResults &results = fresh.Results();
        int lastEnd = 0;
        for (int i = 0; i < results.GetTokenCount(); ++i) {
            const TSyntToken *token = results.GetTokens(i);
            // Equality is allowed here, since tokens may touch; a gap is fine as well, for blanks
            // and unmatched characters. The next check is strict because an empty token must not
            // be made.
            ASSERT_LE(lastEnd, token->StartPos) << text.toStdString();
            ASSERT_LT(token->StartPos, token->EndPos) << text.toStdString();
            ASSERT_LE(token->EndPos, text.size()) << text.toStdString();
            // A token ending at a low surrogate would have split a pair. Fragments are added
            // whole, so a low surrogate in the text has its high half before it. The size test
            // comes first to keep the index inside the text.
            ASSERT_FALSE(token->EndPos < text.size() && text[token->EndPos].isLowSurrogate()) << text.toStdString();
            lastEnd = token->EndPos;
        }
        int lastStart = 0;
        for (int i = 0; i < results.GetSubLexerRangeCount(); ++i) {
            const TSubLexerRange *range = results.GetSubLexerRanges(i);
            ASSERT_LE(lastStart, range->CondStartPos) << text.toStdString();
            ASSERT_LE(range->CondStartPos, range->StartPos) << text.toStdString();
            // An open range has -1 as its ends, which would fail these comparisons although
            // nothing is wrong with it.
            if (!range->IsOpen()) {
                ASSERT_LE(range->StartPos, range->EndPos) << text.toStdString();
                ASSERT_LE(range->EndPos, range->CondEndPos) << text.toStdString();
                ASSERT_LE(range->CondEndPos, text.size()) << text.toStdString();
            }
            lastStart = range->CondStartPos;
        }

        // Avoids a remainder by zero when the text gave no tokens. Otherwise keep is below the
        // count, so at least the last token is cut and made again.
        const int keep = results.GetTokenCount() > 0 ? int(rng() % results.GetTokenCount()) : 0;
        TTokenizeRun run(html, text);
        run.RunToEnd();
        TParserResults &resumed = run.Results();
        resumed.TruncateTokens(keep);
        resumed.SetLastPos(0);
        RestartSubLexerRanges(resumed, resumed.NextPos() - 1);
        run.RunToEnd();
        ASSERT_EQ(run.Describe(true), fresh.Describe(true)) << text.toStdString() << " restarted after " << keep;
    }
}

// The Greedy rule matches "<?php $a", 0 to 8, but the text of the range begins at 5. The token is
// cut there, and "$a" is left for Php to take as Var.
TEST_F(PhpInHtml, ATokenOfTheEnclosingLexerIsCutWhereARangeBegins)
{
    // Index 0 puts the rule ahead of Tag and PhpTag; further down, PhpTag would take "<?php" first
    // and there would be nothing to cut.
    html->TokenRules()->Insert(0);
    html->TokenRules()->GetItems(0)->SetDisplayName(QStringLiteral("Greedy"));
    html->TokenRules()->GetItems(0)->SetExpression(QStringLiteral("<\\?php\\x20\\$a"));
    EXPECT_EQ(Tokenize(*html, "<?php $a ?>", true), "Html.Greedy:<?php Php.Var:$a Html.PhpTag:?>");
}

// The marker takes "$a" outside and inside the range alike, while "$b", which it does not match,
// still goes to Php's Var.
TEST_F(PhpInHtml, AnAlwaysEnabledRuleOfTheEnclosingLexerWinsInsideARange)
{
    TTokenRule *marker = html->TokenRules()->Insert(2) ? html->TokenRules()->GetItems(2) : nullptr;
    marker->SetDisplayName(QStringLiteral("Marker"));
    marker->SetExpression(QStringLiteral("\\$a\\b"));
    // Without the flag the "$a" inside the range would be Php.Var, as it is in the tests above.
    marker->SetAlwaysEnabled(true);
    EXPECT_EQ(Tokenize(*html, "$a <?php $a $b ?>", true),
              "Html.Marker:$a Html.PhpTag:<?php Html.Marker:$a Php.Var:$b Html.PhpTag:?>");
}

// Three separate reasons keep the range shut: the rule is disabled, it asks for a state bit that
// is not set, or it names no lexer. In each case "$a" falls to Html's Text rule, which shows that
// Html was still in charge.
TEST_F(PhpInHtml, RulesThatDoNotPassTheRuleTestOpenNoRange)
{
    rule->SetEnabled(false);
    EXPECT_EQ(Tokenize(*html, "<?php $a ?>", true), "Html.PhpTag:<?php Html.Text:$a Html.PhpTag:?>");
    rule->SetEnabled(true);
    // Nothing in these lexers sets a state, so the word stays 0 and bit 1 is missing.
    rule->SetStatesPresent(1);
    EXPECT_EQ(Tokenize(*html, "<?php $a ?>", true), "Html.PhpTag:<?php Html.Text:$a Html.PhpTag:?>");
    // The state demand is lifted before the next run, so the missing lexer is the one reason left
    // for the rule not to open.
    rule->SetSyntAnalyzer(nullptr);
    rule->SetStatesPresent(0);
    EXPECT_EQ(Tokenize(*html, "<?php $a ?>", true), "Html.PhpTag:<?php Html.Text:$a Html.PhpTag:?>");
}

// The word starts at 0 and no token rule here touches it, so the 4 can come only from the opening.
// It is still there after "?>": closing the range does not take it back.
TEST_F(PhpInHtml, OpeningARangeAppliesTheRuleStates)
{
    rule->SetStatesAdd(4);
    TTokenizeRun run(html, "<?php $a ?>");
    run.RunToEnd();
    EXPECT_EQ(run.Results().RuleState(), 4);
}

// Start and end are the same "%%". If the end match at 5 to 7 could open the next range at once, "
// y " would become Sub's text and the two lexers would swap roles for the rest of the line.
TEST(SubLexerRange, DoesNotOpenAgainWhereARangeOfTheSameRuleClosed)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Pct", "%%");
    AddTokenRule(*main, "Word", "\\w+");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddTokenRule(*sub, "Word", "\\w+");
    AddSubLexerRule(*main, sub, "%%", "%%");
    TTokenizeRun run(main, "x %%a%% y %%b%% z");
    run.RunToEnd();
    EXPECT_EQ(run.Describe(true),
              "Main.Word:x Main.Pct:%% Sub.Word:a Main.Pct:%% Main.Word:y Main.Pct:%% Sub.Word:b Main.Pct:%% Main.Word:z");
    EXPECT_EQ(DescribeRanges(run.Results()), "2,4-5,7 10,12-13,15");
}

// Main and Sub need no matching token rules for "a" and "b" here, since only ranges are compared.
// The first range matches from 2 to 7, the second from 10 to 15.
TEST(SubLexerRange, RestartDropsLaterRangesAndReopensThoseEndingPastIt)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Word", "\\w+|%%");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddSubLexerRule(*main, sub, "%%", "%%");
    // A range goes when the restart is at or before its CondStartPos: 2 drops the first, 10 the
    // second. It is opened again when the restart lies past its start but before its CondEndPos: 3
    // and 6 turn "2,4-5,7" into "2,4--1,-1", and at 3 StartPos stays 4 although the restart is
    // before it. From 7 on the first range is whole.
    const std::vector<std::pair<int, const char *>> cases = {
        {1, ""}, {2, ""}, {3, "2,4--1,-1"}, {6, "2,4--1,-1"}, {7, "2,4-5,7"}, {10, "2,4-5,7"},
        {11, "2,4-5,7 10,12--1,-1"}, {15, "2,4-5,7 10,12-13,15"}};
    for (const auto &[restart, expected] : cases) {
        // A new run for each position, because the restart changes the ranges it works on.
        TTokenizeRun run(main, "x %%a%% y %%b%% z");
        run.RunToEnd();
        ASSERT_EQ(DescribeRanges(run.Results()), "2,4-5,7 10,12-13,15");
        RestartSubLexerRanges(run.Results(), restart);
        EXPECT_EQ(DescribeRanges(run.Results()), QString::fromUtf8(expected)) << "restart at " << restart;
    }
}

// There is no start match, so both start positions are 0. "END" lies at 8 to 11; Sub's Word rule
// could match it too, but the range's text ends at 8 and the end match belongs to Main.
TEST(SubLexerRange, OpensAtTheTextBeginWithoutAStartMatch)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Word", "\\w+");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddTokenRule(*sub, "Word", "\\w+");
    TSubAnalyzerRule *rule = AddSubLexerRule(*main, sub, QString(), "END");
    rule->SetFromTextBegin(true);
    TTokenizeRun run(main, "abc def END xyz");
    run.RunToEnd();
    EXPECT_EQ(run.Describe(true), "Sub.Word:abc Sub.Word:def Main.Word:END Main.Word:xyz");
    EXPECT_EQ(DescribeRanges(run.Results()), "0,0-8,11");
}

// A range whose text begins at the current character (from the text's first character, or with
// its bounds) lets a range of its own lexer begin at that character too, also after blanks.
TEST(SubLexerRange, ANestedRangeMayBeginWhereItsEnclosingRangeBegins)
{
    // In the first row the outer range opens at 0 and the deep one takes its start match "(" from
    // the same 0, hence "0,0-4,7 0,1-2,3" with the outer range listed first. In the third row
    // "END" stands at 0, so the outer range closes where it opened, and the "(" after it opens
    // nothing because only Inner has that rule.
    const struct {
        const char *What;
        bool FromTextBegin;
        const char *Text;
        const char *Tokens;
        const char *Ranges;
    } cases[] = {
        {"at the first character", true, "(a) END b", "Inner.Word:( Deep.Word:a Inner.Word:) Main.Word:END Main.Word:b",
         "0,0-4,7 0,1-2,3"},
        {"after blanks", true, "  (a) END", "Inner.Word:( Deep.Word:a Inner.Word:) Main.Word:END", "0,0-6,9 2,3-4,5"},
        {"where the outer range ends at once", true, "END (a)", "Main.Word:END Main.Word:( Main.Word:a Main.Word:)",
         "0,0-0,3"},
        {"with the bounds of the outer range", false, "x <a) y", "Main.Word:x Inner.Word:< Deep.Word:a Inner.Word:) Inner.Word:y",
         "2,2--1,-1 2,3-4,5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TComponent owner;
        TSyntAnalyzer *main = NewLexer(&owner, "Main");
        TSyntAnalyzer *inner = NewLexer(&owner, "Inner");
        TSyntAnalyzer *deep = NewLexer(&owner, "Deep");
        // All three lexers share one rule, so the name before the dot tells which lexer was in
        // charge and nothing else varies.
        for (TSyntAnalyzer *lexer : {main, inner, deep})
            AddTokenRule(*lexer, "Word", "\\w+|[()<>]");
        TSubAnalyzerRule *outer = c.FromTextBegin ? AddSubLexerRule(*main, inner, QString(), "END")
                                                  : AddSubLexerRule(*main, inner, "<", ">", true);
        outer->SetFromTextBegin(c.FromTextBegin);
        // The start accepts "<" as well as "(", so in the last row the deep range can begin on the
        // very "<" that opened the outer one. Its end match ")" closes the deep range alone; the
        // outer one waits for a ">" that does not come.
        AddSubLexerRule(*inner, deep, "[(<]", "\\)");
        TTokenizeRun run(main, QString::fromUtf8(c.Text));
        run.RunToEnd();
        EXPECT_EQ(run.Describe(true), QString::fromUtf8(c.Tokens));
        EXPECT_EQ(DescribeRanges(run.Results()), QString::fromUtf8(c.Ranges));
    }
}

struct TTextEndCase {
    bool ToTextEnd;
    const char *Ranges;
};

void PrintTo(const TTextEndCase &Case, std::ostream *Out) { *Out << "ToTextEnd " << Case.ToTextEnd; }

class SubLexerTextEnd : public testing::TestWithParam<TTextEndCase> {};

// The tokens are the same with and without the flag; it shows only in the ranges. The first range
// is closed by its own ">>" in both cases and must not change, while the one opened at 10 either
// stays at -1 or ends at 16, the text's length.
TEST_P(SubLexerTextEnd, ClosesAnOpenRangeOnlyWithToTextEnd)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Word", "\\w+|<<|>>");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddTokenRule(*sub, "Word", "\\w+");
    AddSubLexerRule(*main, sub, "<<", ">>")->SetToTextEnd(GetParam().ToTextEnd);
    TTokenizeRun run(main, "a <<b>> c << d e");
    run.RunToEnd();
    EXPECT_EQ(run.Describe(true), "Main.Word:a Main.Word:<< Sub.Word:b Main.Word:>> Main.Word:c Main.Word:<< Sub.Word:d Sub.Word:e");
    // Comes after the token check and takes the text's length as the end position, which then
    // stands in both end fields.
    CloseSubLexerRangesAtTextEnd(run.Results(), int(run.Text().size()));
    EXPECT_EQ(DescribeRanges(run.Results()), QString::fromUtf8(GetParam().Ranges));
}

INSTANTIATE_TEST_SUITE_P(Table, SubLexerTextEnd,
                         testing::Values(TTextEndCase{false, "2,4-5,7 10,12--1,-1"}, TTextEndCase{true, "2,4-5,7 10,12-16,16"}));

// Three levels: ( ... ) switches to L1, [ ... ] inside it to L2, { ... } inside that to L3.
TEST(SubLexerRange, NestsThreeDeep)
{
    TComponent owner;
    const QStringList names = {"L0", "L1", "L2", "L3"};
    QList<TSyntAnalyzer *> lexers;
    for (const QString &name : names) {
        TSyntAnalyzer *lexer = NewLexer(&owner, name);
        AddTokenRule(*lexer, "Sym", "[()\\[\\]{}]");
        AddTokenRule(*lexer, "Word", "\\w+");
        lexers << lexer;
    }
    AddSubLexerRule(*lexers[0], lexers[1], "\\(", "\\)");
    AddSubLexerRule(*lexers[1], lexers[2], "\\[", "\\]");
    AddSubLexerRule(*lexers[2], lexers[3], "\\{", "\\}");

    // Each bracket sits at an even position: "(" at 2, "[" at 6, "{" at 10, then the closing ones
    // at 14, 18 and 22. The last "[ h ]" stays with L0, because the "[" rule belongs to L1 and
    // L1's range is over by then.
    TTokenizeRun run(lexers[0], "a ( b [ c { d } e ] f ) g [ h ]");
    run.RunToEnd();
    EXPECT_EQ(run.Describe(true),
              "L0.Word:a L0.Sym:( L1.Word:b L1.Sym:[ L2.Word:c L2.Sym:{ L3.Word:d L2.Sym:} L2.Word:e L1.Sym:] L1.Word:f "
              "L0.Sym:) L0.Word:g L0.Sym:[ L0.Word:h L0.Sym:]");
    // Ranges are listed in the order they opened, so an enclosing range stands before the ones
    // inside it.
    EXPECT_EQ(DescribeRanges(run.Results()), "2,3-22,23 6,7-18,19 10,11-14,15");
    const TParserResults &results = run.Results();
    // The positions are those of "d", "e", "f" and "g": each closing bracket hands the text back
    // to the next lexer out.
    EXPECT_EQ(AnalyzerAtPos(results, 12), lexers[3]);
    EXPECT_EQ(AnalyzerAtPos(results, 16), lexers[2]);
    EXPECT_EQ(AnalyzerAtPos(results, 20), lexers[1]);
    EXPECT_EQ(AnalyzerAtPos(results, 24), lexers[0]);
}

// With IncludeBounds the end match of a range belongs to its sub-lexer, also when an enclosing
// range goes on at that position.
TEST(SubLexerRange, TheInnermostRangeKeepsItsEndMatch)
{
    TComponent owner;
    QList<TSyntAnalyzer *> lexers;
    for (const char *name : {"Outer", "Mid", "Inner"}) {
        lexers << NewLexer(&owner, QString::fromLatin1(name));
        AddTokenRule(*lexers.back(), "Word", "\\w+|[()<>]");
    }
    AddSubLexerRule(*lexers[0], lexers[1], "\\(", "\\)");
    // The bounds are included at this level only, so "<" and ">" go to Inner while "(" and ")"
    // stay with Outer. Mid's own Word rule matches ">" too, which is why the owner of that token
    // is worth checking.
    AddSubLexerRule(*lexers[1], lexers[2], "<", ">", true);
    EXPECT_EQ(Tokenize(*lexers[0], "( x < y > z )", true),
              "Outer.Word:( Mid.Word:x Inner.Word:< Inner.Word:y Inner.Word:> Mid.Word:z Outer.Word:)");
}

// ---- Rules as lexer data ------------------------------------------------------------------------

TEST(SubAnalyzerRule, KeepsTheParentListsOfSubLexers)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    TSyntAnalyzer *other = NewLexer(&owner, "Other");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    TSubAnalyzerRule *first = AddSubLexerRule(*main, sub, "a", "b");
    TSubAnalyzerRule *second = AddSubLexerRule(*main, sub, "c", "d");
    AddSubLexerRule(*other, sub, "e", "f");
    // Main has two rules naming Sub but is listed once.
    EXPECT_EQ(sub->Parents(), (QList<TSyntAnalyzer *>{main, other}));

    first->SetSyntAnalyzer(nullptr);
    EXPECT_EQ(sub->Parents(), (QList<TSyntAnalyzer *>{main, other})) << "the second rule still names it";
    // Deleting the last rule that names Sub has to take Main off the list just as clearing its
    // lexer would.
    main->SubAnalyzers()->Delete(second->Index());
    EXPECT_EQ(sub->Parents(), (QList<TSyntAnalyzer *>{other}));

    AddSubLexerRule(*main, main, "g", "h");
    EXPECT_TRUE(main->Parents().isEmpty()) << "a lexer is never its own parent";
}

TEST(SubAnalyzerRule, ForgetsASubLexerThatIsFreed)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Word", "\\w+");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    TSubAnalyzerRule *rule = AddSubLexerRule(*main, sub, "<", ">");
    TTokenizeRun run(main, "a < b > c");
    run.RunToEnd();
    // Makes sure a range of Sub really exists before Sub is deleted; otherwise the checks below
    // would prove nothing.
    ASSERT_EQ(run.Results().GetSubLexerRangeCount(), 1);

    // The rule and the running analysis both refer to Sub at this point. The rule must drop its
    // pointer and the results must be emptied, so that a later step does not reach a deleted
    // lexer.
    delete sub;
    EXPECT_EQ(rule->SyntAnalyzer(), nullptr);
    EXPECT_EQ(run.Results().GetTokenCount(), 0) << "the analysis starts over";
    run.RunToEnd();
    // With no lexer the rule opens no range, so "b" is now cut by Main's own Word rule.
    EXPECT_EQ(run.Describe(), "Word:a Word:b Word:c");
    EXPECT_EQ(run.Results().GetSubLexerRangeCount(), 0);
}

TEST(SubAnalyzerRule, ASubLexerOutlivesItsParent)
{
    TComponent owner;
    auto *main = NewLexer(&owner, "Main");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddSubLexerRule(*main, sub, "<", ">");
    ASSERT_EQ(sub->Parents().size(), 1);
    // A rule refers to its sub-lexer without owning it: Main goes with its rules, Sub stays and
    // loses its parent entry.
    delete main;
    EXPECT_TRUE(sub->Parents().isEmpty());
}

TEST(SubAnalyzerRule, ResettingASubLexerResetsTheClientsOfItsParents)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    AddTokenRule(*main, "Word", "\\w+");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    AddSubLexerRule(*main, sub, "<", ">");
    AddSubLexerRule(*sub, main, "\\[", "\\]"); // a cycle must not hang the walk
    TTokenizeRun run(main, "a b");
    run.RunToEnd();
    ASSERT_EQ(run.Results().GetTokenCount(), 2);
    // The text has no "<", so Sub never cut anything in it. The tokens are thrown away all the
    // same, because the change is passed up to the lexers that embed Sub.
    AddTokenRule(*sub, "Num", "\\d+");
    EXPECT_EQ(run.Results().GetTokenCount(), 0);
}

TEST(SubAnalyzerRule, AssignCopiesTheRule)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    TSubAnalyzerRule *from = AddSubLexerRule(*main, sub, "<\\?", "\\?>", true);
    from->SetFromTextBegin(true);
    from->SetToTextEnd(true);
    from->SetAlwaysEnabled(true);
    TSyntAnalyzer *copy = NewLexer(&owner, "Copy");
    TSubAnalyzerRule *to = copy->SubAnalyzers()->Add();
    // The copy lands in another lexer and keeps pointing to the same Sub, so Sub has to gain that
    // lexer as a parent, checked last.
    to->Assign(from);
    EXPECT_EQ(to->StartExpression(), "<\\?");
    EXPECT_EQ(to->EndExpression(), "\\?>");
    EXPECT_EQ(to->SyntAnalyzer(), sub);
    EXPECT_TRUE(to->IncludeBounds());
    EXPECT_TRUE(to->FromTextBegin());
    EXPECT_TRUE(to->ToTextEnd());
    EXPECT_TRUE(to->AlwaysEnabled());
    EXPECT_TRUE(sub->Parents().contains(copy));
}

// ---- Deferred block analysis --------------------------------------------------------------------

TEST(Lexer, DefersBlockAnalysisOnlyWhenNothingDependsOnStepping)
{
    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    EXPECT_TRUE(main->CanDeferBlocks());
    TSubAnalyzerRule *rule = AddSubLexerRule(*main, sub, "<", ">");
    EXPECT_TRUE(main->Deferred());

    rule->SetStatesAdd(1);
    EXPECT_FALSE(main->Deferred()) << "a sub-lexer rule that changes states";
    rule->SetStatesAdd(0);
    EXPECT_TRUE(main->Deferred());

    // This rule names no lexer, yet its state change alone is enough to stop Sub, and through Sub
    // also Main, from deferring.
    TSubAnalyzerRule *inSub = sub->SubAnalyzers()->Add();
    inSub->SetStatesRemove(2);
    EXPECT_FALSE(sub->Deferred());
    EXPECT_FALSE(main->CanDeferBlocks()) << "a sub-lexer that cannot defer";

    sub->SubAnalyzers()->Clear();
    EXPECT_TRUE(main->CanDeferBlocks());
    // Main could defer again, as the line above shows; this switch turns it off regardless.
    main->SetAlwaysSyncBlockAnal(true);
    EXPECT_FALSE(main->Deferred());
}

} // namespace

// Found by fuzzing the tokenizer (engine/fuzz/vxSyntAnalTokenize_fuzz.cpp): two lexers that open
// each other's range at any character and whose end expression never matches leave one range
// open per character. A step must not look at all of them (nor match each one's end expression):
// four times the text is about four times the work.
TEST(SubLexerCost, RangesLeftOpenDoNotMakeEachStepDearer)
{
    // The fuzz input: no blanks skipped, no token rules, then for each lexer a sub-lexer rule
    // with start pattern 12 (".") and end pattern 18 ("%%") of the fuzz target's pool; the rest
    // is the text.
    const QByteArray input = platform::ReadWholeFile(SourceDir() + QStringLiteral("/engine/tests/data/fuzz/tokenize-open-sub-lexer-ranges.bin"));
    // The length is passed because the bytes hold zeros: built from the pointer alone, the array
    // would stop at the first zero and be empty, and every input starts with an empty header.
    const QByteArray header("\x00\x00\x00\x00\x01\x0C\x12\x00\x01\x0C\x12\x00\x00", 13);
    ASSERT_TRUE(input.startsWith(header));
    // Latin-1 turns each byte into one character, so the text's length equals the number of bytes
    // left after the header.
    const QString text = QString::fromLatin1(input.mid(header.size()));
    ASSERT_EQ(text.size(), 1000);

    TComponent owner;
    TSyntAnalyzer *main = NewLexer(&owner, "Main");
    TSyntAnalyzer *sub = NewLexer(&owner, "Sub");
    main->SetSkipSpaces(false);
    sub->SetSkipSpaces(false);
    AddSubLexerRule(*main, sub, ".", "%%");
    AddSubLexerRule(*sub, main, ".", "%%");
    const auto work = [&](const QString &Text) {
        TTokenizeRun run(main, Text);
        run.RunToEnd();
        const TParserResults &results = run.Results();
        int open = 0;
        for (int i = 0; i < results.GetSubLexerRangeCount(); ++i)
            open += results.GetSubLexerRanges(i)->IsOpen() ? 1 : 0;
        // Guards the measurement: if the ranges closed early, the work would be small for the
        // wrong reason. EXPECT is used because ASSERT returns without a value, which a lambda
        // returning a number does not allow.
        EXPECT_GE(open, Text.size() / 2);
        return results.SubLexerWork();
    };
    const std::int64_t n = work(text);
    const std::int64_t n4 = work(text.repeated(4));
    // Work that grows with the text gives about 4n; looking at all open ranges in each step would
    // give about 16n. The factor 5 leaves some room, and counting work instead of time keeps the
    // result the same on a slow machine.
    EXPECT_LE(n4, 5 * n) << n << " -> " << n4;

}
