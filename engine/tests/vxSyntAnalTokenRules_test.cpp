// Token rules and the tokenizer step: rule order, column limits, empty matches, rule states,
// blanks and line breaks, broken expressions, match-length handlers and the state history that
// lets an analysis resume after its tokens were cut back.

#include "AnalysisCompare.h"
#include "TestApp.h"
#include "vxSyntAnalTokenize.h"

#include <gtest/gtest.h>

#include <climits>

using namespace synttest;

namespace {

// The order of these entries in a case is the order the rules are added in, and so the order they
// are tried in.
struct TRuleSpec {
    const char *Name;
    const char *Expression;
};

// Expected holds "Rule:text" words without a lexer name, since a single lexer is at work. A
// matched blank or line break shows up in it as itself.
struct TStepCase {
    const char *Title;
    std::vector<TRuleSpec> Rules;
    bool SkipSpaces;
    bool ParseEndOfLine;
    QString Text;
    const char *Expected;
};

void PrintTo(const TStepCase &Case, std::ostream *Out) { *Out << Case.Title; }

class TokenizerStep : public testing::TestWithParam<TStepCase> {};

TEST_P(TokenizerStep, CutsTheExpectedTokens)
{
    const TStepCase &c = GetParam();
    TSyntAnalyzer lexer;
    for (const TRuleSpec &spec : c.Rules)
        AddTokenRule(lexer, QString::fromUtf8(spec.Name), QString::fromUtf8(spec.Expression));
    lexer.SetSkipSpaces(c.SkipSpaces);
    lexer.SetParseEndOfLine(c.ParseEndOfLine);
    EXPECT_EQ(Tokenize(lexer, c.Text), QString::fromUtf8(c.Expected));
}

// In the first row Short takes "ab" at 0 although Long would match "abcc"; "cc" is left for Word,
// and at "x" neither Short nor Long matches, so Word takes all of "xabcc". In "a1xx" the Empty
// rule matches nothing at "1", and Digit still gets its turn there. In the surrogate row the Low
// rule would match the second half of the pair, so a step of one unit would produce a Low token.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenizerStep,
    testing::Values(
        TStepCase{"the first matching rule wins over a longer later match",
                  {{"Short", "ab"}, {"Long", "abc+"}, {"Word", "\\w+"}}, true, false, "abcc xabcc", "Short:ab Word:cc Word:xabcc"},
        TStepCase{"rules are tried again at every position",
                  {{"Num", "\\d+"}, {"Word", "[a-z]+"}}, true, false, "ab12cd", "Word:ab Num:12 Word:cd"},
        TStepCase{"an empty match makes no token and the step moves one character on",
                  {{"Empty", "x*"}, {"Digit", "\\d"}}, true, false, "a1xx", "Digit:1 Empty:xx"},
        TStepCase{"a character no rule matches stays without a token",
                  {{"Word", "[a-z]+"}}, true, false, "ab+cd", "Word:ab Word:cd"},
        TStepCase{"without SkipSpaces a blank is offered to the rules",
                  {{"Blank", "\\x20"}, {"Word", "\\w+"}}, false, false, "a b", "Word:a Blank:  Word:b"},
        TStepCase{"without SkipSpaces an unmatched blank stays without a token",
                  {{"Word", "\\w+"}}, false, false, "a  b", "Word:a Word:b"},
        TStepCase{"SkipSpaces without ParseEndOfLine steps over line breaks",
                  {{"Eol", "\\r\\n|\\n"}, {"Word", "\\w+"}}, true, false, "a \r\n b\n", "Word:a Word:b"},
        TStepCase{"ParseEndOfLine keeps line breaks for the rules",
                  {{"Eol", "\\r\\n|\\n"}, {"Word", "\\w+"}}, true, true, "a \r\n b\n", "Word:a Eol:\r\n Word:b Eol:\n"},
        TStepCase{"an expression that does not compile matches nothing and tokenizing goes on",
                  {{"Broken", "(a"}, {"BadSet", "[z-a]"}, {"Word", "\\w+"}}, true, false, "aa z", "Word:aa Word:z"},
        TStepCase{"an empty expression matches nothing",
                  {{"Empty", ""}, {"Word", "\\w+"}}, true, false, "q", "Word:q"},
        TStepCase{"a surrogate pair that no rule matches is stepped over whole",
                  {{"Low", "[\\x{DE00}]"}, {"Word", "\\w+"}}, true, false, QString::fromUtf8("a\xF0\x9F\x98\x80z"), "Word:a Word:z"},
        TStepCase{"an empty text yields no token", {{"Word", "\\w+"}}, true, false, "", ""}));

// ---- Column limits ------------------------------------------------------------------------------

struct TColumnCase {
    // Columns count from 1 and both limits are included. A 0 means no limit on that side, so 3 and
    // 0 allow column 3 and everything after it.
    int From;
    int To;
    QString Text;
    const char *Expected;
};

class ColumnLimits : public testing::TestWithParam<TColumnCase> {};

// Col comes first and matches a single character, so each character is named Col where the limits
// allow it and Any where they do not.
TEST_P(ColumnLimits, RestrictTheRuleToItsColumns)
{
    const TColumnCase &c = GetParam();
    TSyntAnalyzer lexer;
    // Blanks must reach the rules here, or the tabs would be skipped without a token and their
    // columns could not be seen.
    lexer.SetSkipSpaces(false);
    TTokenRule *limited = AddTokenRule(lexer, "Col", "\\w");
    limited->SetColumnFrom(c.From);
    limited->SetColumnTo(c.To);
    AddTokenRule(lexer, "Any", "\\w|\\t");
    EXPECT_EQ(Tokenize(lexer, c.Text), QString::fromUtf8(c.Expected)) << c.From << ".." << c.To;
}

// The second row shows that "\r\n" and a lone "\r" both start the columns again at 1: "c" and "x"
// are Col. In the tab row "x" is in column 2 and "y" in column 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnLimits,
    testing::Values(TColumnCase{1, 1, "ab\ncd", "Col:a Any:b Col:c Any:d"},
                    TColumnCase{1, 1, "ab\r\ncd\rxy", "Col:a Any:b Col:c Any:d Col:x Any:y"},
                    // A tab counts as one column.
                    TColumnCase{2, 2, "\tx\ty", "Any:\t Col:x Any:\t Any:y"},
                    TColumnCase{3, 0, "abcd", "Any:a Any:b Col:c Col:d"},
                    TColumnCase{0, 2, "abcd\nef", "Col:a Col:b Any:c Any:d Col:e Col:f"},
                    TColumnCase{0, 0, "ab", "Col:a Col:b"}));

// ---- Rule states --------------------------------------------------------------------------------

// A rule is skipped, without being tried, when it is disabled, when OnlyAlways asks for
// AlwaysEnabled rules, or when the state word does not fit its masks. The "Set" rule puts the
// word to 2 before the rule under test gets its turn; the handler counts how often the rule was
// tried.
struct TSkipCase {
    const char *Title;
    bool Enabled;
    int Present;
    int Absent;
    bool Tried;
};

void PrintTo(const TSkipCase &Case, std::ostream *Out) { *Out << Case.Title; }

class RuleSkipping : public testing::TestWithParam<TSkipCase> {};

// Counting calls to the handler tells a skipped rule from one that was tried and failed: the
// handler runs for a rule that is tried even if its expression does not match.
TEST_P(RuleSkipping, SkipsRulesWithoutTryingThem)
{
    const TSkipCase &c = GetParam();
    TSyntAnalyzer lexer;
    // Placed first and matching "%", it sets the word to 2 in the first step, so the masks of the
    // rule under test are judged against 2 at "a".
    AddTokenRule(lexer, "Set", "%")->SetStatesAdd(2);
    TTokenRule *rule = AddTokenRule(lexer, "Tested", "a");
    rule->SetEnabled(c.Enabled);
    rule->SetStatesPresent(c.Present);
    rule->SetStatesAbsent(c.Absent);
    int tries = 0;
    rule->SetOnMatchToken(TMethod(QStringLiteral("Count"), std::function<TMatchTokenEvent>(
                                                               [&](TTokenRule *, TParserResults *, const QString &, int, int &) { ++tries; })));
    const QString tokens = Tokenize(lexer, "%a");
    EXPECT_EQ(tries > 0, c.Tried);
    EXPECT_EQ(tokens, c.Tried ? QStringLiteral("Set:% Tested:a") : QStringLiteral("Set:%"));
}

// All the bits in Present must be set: 3 asks for 1 and 2, and 1 is missing. A single set bit in
// Absent is enough to skip: 6 covers 4 and 2, and 2 is set.
INSTANTIATE_TEST_SUITE_P(Table, RuleSkipping,
                         testing::Values(TSkipCase{"enabled, no demands", true, 0, 0, true},
                                         TSkipCase{"disabled", false, 0, 0, false},
                                         TSkipCase{"present bits all set", true, 2, 0, true},
                                         TSkipCase{"a present bit missing", true, 3, 0, false},
                                         TSkipCase{"absent bits all clear", true, 0, 1, true},
                                         TSkipCase{"an absent bit set", true, 0, 6, false}));

// The word goes from 12 to 8 when 1 and 4 are removed, then to 9 when 1 is added. The other order
// would give 13 and then 8, losing the bit that the rule both removes and adds.
TEST(RuleStates, RemovalComesBeforeAddition)
{
    TSyntAnalyzer lexer;
    TTokenRule *rule = AddTokenRule(lexer, "Toggle", "x");
    rule->SetStatesAdd(1);
    rule->SetStatesRemove(1 | 4);
    TTokenizeRun run(&lexer, "x");
    // Set before the run, so the first step starts from it instead of from 0.
    run.Results().SetRuleState(4 | 8);
    run.RunToEnd();
    EXPECT_EQ(run.Results().RuleState(), 1 | 8);
}

// Asks the same question twice, once of the filter itself and once through MatchToken. The last
// line shows that "b" is refused because of the flag and not because its rule fails to match.
TEST(RuleStates, OnlyAlwaysEnabledRulesPassWhenAsked)
{
    TSyntAnalyzer lexer;
    TTokenRule *always = AddTokenRule(lexer, "Always", "a");
    always->SetAlwaysEnabled(true);
    AddTokenRule(lexer, "Plain", "b");
    TTokenizeRun run(&lexer, "ab");
    TParserResults &results = run.Results();
    EXPECT_TRUE(results.IsEnabled(always, true));
    EXPECT_FALSE(results.IsEnabled(lexer.TokenRules()->GetItems(1), true));
    // Match positions count from 1, so 1 is "a" and 2 is "b".
    EXPECT_TRUE(lexer.MatchToken(&results, run.Text(), 1, true));
    EXPECT_FALSE(lexer.MatchToken(&results, run.Text(), 2, true));
    EXPECT_TRUE(lexer.MatchToken(&results, run.Text(), 2, false));
}

// A block of words between "{" and "}" is tokenized as Inner, others as Outer; a brace that opens
// a block is Open only outside a block. Cutting the
// tokens back to any count and resuming must give what a fresh analysis gives: the state word
// recorded for a token is the one its step starts with.
TEST(RuleStates, ResumingAfterCuttingTokensMatchesAFreshAnalysis)
{
    TSyntAnalyzer lexer;
    TTokenRule *open = AddTokenRule(lexer, "Open", "\\{");
    open->SetStatesAbsent(1);
    open->SetStatesAdd(1);
    AddTokenRule(lexer, "Nested", "\\{")->SetStatesPresent(1);
    AddTokenRule(lexer, "Close", "\\}")->SetStatesRemove(1);
    // Must stand before Outer, which makes no demand on the state and would take the words inside
    // a block as well.
    AddTokenRule(lexer, "Inner", "\\w+")->SetStatesPresent(1);
    AddTokenRule(lexer, "Outer", "\\w+");
    const QString text = QStringLiteral("a { b c } d { e } f");
    TTokenizeRun fresh(&lexer, text);
    fresh.RunToEnd();
    ASSERT_EQ(fresh.Describe(), "Outer:a Open:{ Inner:b Inner:c Close:} Outer:d Open:{ Inner:e Close:} Outer:f");

    for (int keep = 0; keep <= fresh.Results().GetTokenCount(); ++keep) {
        // Each round cuts a finished run of its own. Stopping in the middle of a block is the hard
        // case: with three tokens kept the word must be 1 again, or "c" would become Outer.
        TTokenizeRun resumed(&lexer, text);
        resumed.RunToEnd();
        resumed.Results().TruncateTokens(keep);
        // Clears the position the finished run left, so that the analysis goes on after the last
        // kept token.
        resumed.Results().SetLastPos(0);
        resumed.RunToEnd();
        EXPECT_EQ(resumed.Describe(), fresh.Describe()) << "cut back to " << keep << " tokens";
        // The tokens could agree while the final state does not, and a later step would then start
        // wrongly.
        EXPECT_EQ(resumed.Results().RuleState(), fresh.Results().RuleState());
    }
}

// Records are kept for changes of the word, so a lexer without state rules pays nothing for the
// history.
TEST(RuleStates, AWordThatNeverChangesLeavesNoRecord)
{
    TSyntAnalyzer lexer;
    AddTokenRule(lexer, "Word", "\\w+");
    TTokenizeRun run(&lexer, "a b c");
    run.RunToEnd();
    EXPECT_TRUE(run.Results().StateRecords().empty());
}

// ---- Match-length handlers ----------------------------------------------------------------------

constexpr int kLeaveLength = INT_MIN;

// SetLength is what the handler writes into Len for the first character; 0 and negative values are
// real cases, which is why leaving it alone needs a value of its own.
struct THandlerCase {
    const char *Title;
    const char *Expression;
    int SetLength; // kLeaveLength: leave the length alone
    QString Text;
    const char *Expected;
};

void PrintTo(const THandlerCase &Case, std::ostream *Out) { *Out << Case.Title; }

class MatchTokenHandler : public testing::TestWithParam<THandlerCase> {};

TEST_P(MatchTokenHandler, DecidesTheLength)
{
    const THandlerCase &c = GetParam();
    TSyntAnalyzer lexer;
    TTokenRule *rule = AddTokenRule(lexer, "Rule", QString::fromUtf8(c.Expression));
    AddTokenRule(lexer, "Word", "\\w");
    const int setLength = c.SetLength;
    rule->SetOnMatchToken(TMethod(QStringLiteral("Handler"),
                                  std::function<TMatchTokenEvent>([=](TTokenRule *Sender, TParserResults *, const QString &, int APos, int &Len) {
                                      EXPECT_EQ(Sender->DisplayName(), "Rule");
                                      // Limited to the first character so that the rest of the
                                      // text shows normal cutting. Without the limit, the rule "q"
                                      // with length 3 would claim "de" as well.
                                      if (setLength != kLeaveLength && APos == 1)
                                          Len = setLength;
                                  })));
    TTokenizeRun run(&lexer, c.Text);
    run.RunToEnd();
    EXPECT_EQ(run.Describe(), QString::fromUtf8(c.Expected));
    // A token must not reach past the text whatever length a handler asks for, or later readers
    // would index outside it.
    const TParserResults &results = run.Results();
    for (int i = 0; i < results.GetTokenCount(); ++i)
        EXPECT_LE(results.GetTokens(i)->EndPos, run.Text().size());
}

// In the first row "q" is nowhere in "abcde", yet the handler's 3 makes a token "abc". Lengths 0
// and -5 both count as no match, so "a" passes on to the Word rule. 1000 is cut down to the 3
// characters there are.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchTokenHandler,
    testing::Values(THandlerCase{"a length set for an expression that did not match", "q", 3, "abcde", "Rule:abc Word:d Word:e"},
                    THandlerCase{"a match cancelled", "a", 0, "ab", "Word:a Word:b"},
                    THandlerCase{"a length past the end is clamped to the text", "a", 1000, "abc", "Rule:abc"},
                    THandlerCase{"a negative length is no match", "a", -5, "ab", "Word:a Word:b"},
                    THandlerCase{"the length left alone", "ab", kLeaveLength, "abc", "Rule:ab Word:c"}));

// ---- Rules as lexer data ------------------------------------------------------------------------

TEST(TokenRule, IsInvalidForEmptyAndBrokenExpressions)
{
    TSyntAnalyzer lexer;
    // An empty expression is invalid although it is not broken; "a{3,1}" fails because the lower
    // count is above the upper one.
    const std::vector<std::pair<QString, bool>> cases = {{"", true}, {"(a", true}, {"a{3,1}", true}, {"\\w+", false}, {"a|b", false}};
    for (const auto &[expression, invalid] : cases) {
        TTokenRule *rule = AddTokenRule(lexer, QString(), expression);
        EXPECT_EQ(rule->IsInvalid(), invalid) << expression.toStdString();
    }
    // This is the rule made from "(a". Setting a good pattern must replace the earlier verdict,
    // not just the text.
    TTokenRule *rule = lexer.TokenRules()->GetItems(1);
    rule->SetExpression(QStringLiteral("x"));
    EXPECT_FALSE(rule->IsInvalid()) << "a new pattern is judged anew";
}

TEST(TokenRule, MatchesIgnoringCaseWithAsciiClasses)
{
    TSyntAnalyzer lexer;
    TTokenRule *rule = AddTokenRule(lexer, "Kw", "function\\b");
    // Match returns the length of the match, here the 8 letters of FUNCTION; the word boundary
    // adds nothing to it.
    EXPECT_EQ(rule->Match(QStringLiteral("FUNCTION x"), 1), 8);
    TTokenRule *word = AddTokenRule(lexer, "Word", "\\w+");
    EXPECT_EQ(word->Match(QString::fromUtf8("ab\xC3\xA4"), 1), 2) << "\\w is the ASCII class in lexer rules";
}

// Each collection counts for itself: the sub-lexer rule starts at 1 although two token rules
// exist.
TEST(TokenRule, DefaultNamesCountUp)
{
    TSyntAnalyzer lexer;
    EXPECT_EQ(lexer.TokenRules()->Add()->DisplayName(), "Token rule 1");
    EXPECT_EQ(lexer.TokenRules()->Add()->DisplayName(), "Token rule 2");
    EXPECT_EQ(lexer.SubAnalyzers()->Add()->DisplayName(), "Sub lexer rule 1");
}

// A style name is looked up when it is set, and the rule then holds the style itself. So a name
// that is not found clears the earlier style, and a later rename shows through StyleName.
TEST(TokenRule, StyleAndBlockNamesResolveInTheLexer)
{
    TSyntAnalyzer lexer;
    TSyntaxFormat *comment = lexer.Formats()->Add();
    comment->SetDisplayName(QStringLiteral("Comment"));
    TTokenRule *rule = AddTokenRule(lexer, "Rule", "x");

    rule->SetStyleName(QStringLiteral("Comment"));
    EXPECT_EQ(rule->Style(), comment);
    EXPECT_EQ(rule->StyleName(), "Comment");
    rule->SetStyleName(QStringLiteral("comment"));
    EXPECT_EQ(rule->Style(), nullptr) << "names compare exactly";
    EXPECT_EQ(rule->StyleName(), "");

    rule->SetStyleName(QStringLiteral("Comment"));
    comment->SetDisplayName(QStringLiteral("Remark"));
    EXPECT_EQ(rule->StyleName(), "Remark") << "the reference follows a rename";

    rule->SetBlockName(QStringLiteral("Anything"));
    EXPECT_EQ(rule->Block(), nullptr) << "no block rule has that name";

    // Without a lexer there is no list of styles to look in, so the name is dropped and not kept
    // for later.
    TTokenRule loose;
    loose.SetStyleName(QStringLiteral("Comment"));
    EXPECT_EQ(loose.Style(), nullptr);
    EXPECT_EQ(loose.StyleName(), "") << "a rule outside a lexer ignores names";
}

TEST(TokenRule, DeletingAStyleDropsTheReference)
{
    TSyntAnalyzer lexer;
    TSyntaxFormat *style = lexer.Formats()->Add();
    style->SetDisplayName(QStringLiteral("Keyword"));
    TTokenRule *rule = AddTokenRule(lexer, "Kw", "if");
    rule->SetStyleName(QStringLiteral("Keyword"));
    // Sub-lexer rules refer to styles as well, so deleting one has to clear both kinds of rule.
    TSubAnalyzerRule *sub = lexer.SubAnalyzers()->Add();
    sub->SetStyleName(QStringLiteral("Keyword"));
    ASSERT_EQ(rule->Style(), style);

    lexer.Formats()->Delete(style->Index());
    EXPECT_EQ(rule->Style(), nullptr);
    EXPECT_EQ(sub->Style(), nullptr);
    // Tokenizes after the deletion to show that a token made by the rule has no style either, and
    // does not carry a pointer to the deleted one.
    TTokenizeRun run(&lexer, "if");
    run.RunToEnd();
    ASSERT_EQ(run.Results().GetTokenCount(), 1);
    EXPECT_EQ(run.Results().GetTokens(0)->GetStyle(), nullptr);
}

// The four state masks are different bits and the columns differ too, so two swapped fields would
// be noticed. The flags and Enabled are moved away from their usual values, so a field that was
// not copied shows up.
TEST(TokenRule, AssignCopiesEverythingAndResolvesNamesInTheTarget)
{
    TSyntAnalyzer source;
    source.Formats()->Add()->SetDisplayName(QStringLiteral("Str"));
    TTokenRule *from = AddTokenRule(source, "Strings", "'[^']*'", 4);
    from->SetStyleName(QStringLiteral("Str"));
    from->SetColumnFrom(2);
    from->SetColumnTo(9);
    from->SetStatesAdd(1);
    from->SetStatesRemove(2);
    from->SetStatesPresent(4);
    from->SetStatesAbsent(8);
    from->SetAlwaysEnabled(true);
    from->SetStrictParent(true);
    from->SetNotParent(true);
    from->SetEnabled(false);

    TSyntAnalyzer target;
    TSyntaxFormat *targetStyle = target.Formats()->Add();
    targetStyle->SetDisplayName(QStringLiteral("Str"));
    TTokenRule *to = target.TokenRules()->Add();
    to->Assign(from);
    EXPECT_EQ(to->DisplayName(), "Strings");
    EXPECT_EQ(to->Expression(), "'[^']*'");
    EXPECT_EQ(to->TokenType(), 4);
    // The style is found by name in the target. Sharing the source's style would tie the rule to
    // an object that another lexer owns.
    EXPECT_EQ(to->Style(), targetStyle);
    EXPECT_EQ(to->ColumnFrom(), 2);
    EXPECT_EQ(to->ColumnTo(), 9);
    EXPECT_EQ(to->StatesAdd(), 1);
    EXPECT_EQ(to->StatesRemove(), 2);
    EXPECT_EQ(to->StatesPresent(), 4);
    EXPECT_EQ(to->StatesAbsent(), 8);
    EXPECT_TRUE(to->AlwaysEnabled());
    EXPECT_TRUE(to->StrictParent());
    EXPECT_TRUE(to->NotParent());
    EXPECT_FALSE(to->Enabled());
}

TEST(TokenRule, ChangesReachTheLexer)
{
    TSyntAnalyzer lexer;
    int changes = 0;
    lexer.SetOnChange(TMethod(QStringLiteral("Changed"), std::function<void(QObject *)>([&](QObject *) { ++changes; })));
    TTokenRule *rule = AddTokenRule(lexer, "R", "a");
    const int afterAdd = changes;
    // Compared with "greater than" because one edit may report more than one change; the exact
    // number is not part of the rule.
    EXPECT_GT(afterAdd, 0);
    rule->SetTokenType(3);
    EXPECT_GT(changes, afterAdd);
    const int afterType = changes;
    // Sets the value it already has. Reporting that would throw away finished analyses for
    // nothing.
    rule->SetTokenType(3);
    EXPECT_EQ(changes, afterType) << "an unchanged value is not reported";
}

// Tokens hold references to rules, and a new rule could cut the text differently, so old results
// are dropped rather than mixed with new ones.
TEST(TokenRule, AClientIsClearedWhenTheRulesChange)
{
    TSyntAnalyzer lexer;
    AddTokenRule(lexer, "Word", "\\w+");
    TTokenizeRun run(&lexer, "a b");
    run.RunToEnd();
    ASSERT_EQ(run.Results().GetTokenCount(), 2);
    AddTokenRule(lexer, "Num", "\\d+");
    EXPECT_EQ(run.Results().GetTokenCount(), 0);
}

} // namespace

// ---- Rules whose expression fails while matching -----------------------------------------------

namespace {

// Nests the walk once per optional "q": where a "q" begins it, the match gives up on its depth limit.
QString DeepExpression()
{
    // The closing "z" keeps the pattern from matching the empty string, and the texts tested with
    // it have no "z", so the rule never makes a token.
    return QStringLiteral("q?").repeated(12000) + u'z';
}

// Ten repetitions that can split a run of letters every way: on a run of 40 the match gives up on
// its step budget long before it could answer.
const QString kBacktracking = QStringLiteral("a*a*a*a*a*a*a*a*a*a*b");

struct TFailingRuleCase {
    const char *Title;
    bool SubLexerStart; // the expression is a sub-lexer rule's start rather than a token rule
};

void PrintTo(const TFailingRuleCase &Case, std::ostream *Out) { *Out << Case.Title; }

class FailingRule : public testing::TestWithParam<TFailingRuleCase> {};

// The failing rule must cost nothing but its own matches: the words are still cut by the other
// rule, and one message names the rule and the lexer it belongs to.
TEST_P(FailingRule, IsReportedOnceAndTheTextIsStillAnalysed)
{
    App();
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    auto *sub = new TSyntAnalyzer(&owner);
    AddTokenRule(*sub, "Letter", "\\w");
    // Both branches call the failing rule "Runaway" and put it in the same lexer, so the checks
    // below hold for either. In the second one the sub-lexer is not attached at all.
    if (GetParam().SubLexerStart)
        AddSubLexerRule(*lexer, sub, DeepExpression(), "x")->SetDisplayName(QStringLiteral("Runaway"));
    else
        AddTokenRule(*lexer, "Runaway", DeepExpression());
    AddTokenRule(*lexer, "Word", "\\w+");
    // Three of the five words begin with "q", so the rule can fail at several places and a report
    // for each would be noticed.
    TDocument doc(lexer, QStringLiteral("qqq aaa qq bb q"));

    QStringList reports;
    QList<TSyntAnalyzer *> lexers;
    // Has to be set before the analysis runs, as the failure is told once and would not come again
    // for a sink added later.
    doc.Client().SetBlockErrorSink([&](TSyntAnalyzer *Lexer, const QString &Message) {
        lexers << Lexer;
        reports << Message;
    });
    doc.Client().CompleteAnalysis();
    ASSERT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("\"Runaway\""))) << reports[0].toStdString();
    EXPECT_EQ(lexers[0], lexer);
    ASSERT_EQ(doc.Client().GetTokenCount(), 5) << "the other rules still cut every word";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qobject_cast<TRuleCollectionItem *>(doc.Client().GetTokens(i)->Rule)->DisplayName(), QStringLiteral("Word"));

    // An edit analyses the rule's places again: the same failure is not told twice.
    doc.Insert(0, QStringLiteral("qq "));
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(reports.size(), 1);
    // The inserted "qq " adds one word to the five, which shows that the edited part was really
    // analysed again while the count of reports stood still.
    EXPECT_EQ(doc.Client().GetTokenCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, FailingRule,
                         testing::Values(TFailingRuleCase{"a token rule", false}, TFailingRuleCase{"a sub-lexer rule's start", true}));

TEST(FailingRule, PlainResultsLogOncePerRuleAndMessage)
{
    TSyntAnalyzer lexer;
    TTokenRule *runaway = AddTokenRule(lexer, "Runaway", kBacktracking);
    AddTokenRule(lexer, "Word", "\\w+");
    // The text has no "b", so the pattern cannot match, and 40 letters are enough to use up the
    // step budget.
    const QString run(40, u'a');
    TTokenizeRun tokenize(&lexer, run + QStringLiteral(" xyz"));
    int warnings = 0;
    // The message handler is a plain function pointer, so its lambda cannot capture the local
    // count; a static pointer can be reached without capturing.
    static int *counter = nullptr;
    counter = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Message) {
        if (Type == QtWarningMsg && Message.contains(QStringLiteral("Runaway")))
            ++*counter;
    });
    tokenize.RunToEnd();
    // Same rule, another message: it must be logged, because repeats are judged by rule and
    // message together.
    tokenize.Results().ReportRuleError(runaway, QStringLiteral("something else"));
    // Put back before the checks. The handler counts through a pointer to a local variable, which
    // must not be used once this test has returned.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 2) << "the give-up once, the other failure once";
    EXPECT_EQ(tokenize.Describe(), QStringLiteral("Word:") + run + QStringLiteral(" Word:xyz"));
}

} // namespace
