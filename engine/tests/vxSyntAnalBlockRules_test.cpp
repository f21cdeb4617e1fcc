// Block rules and the block pass: conditions on single tokens, the backward match, the ranges
// that start, end and nest, tag detection, line breaks, offsets that point outside the tokens,
// errors of the pass, and the deferred pass agreeing with the pass run after every token.

#include "vxSyntAnalClient.h"
#include "vxSyntAnalTokenize.h"

#include <QBuffer>

#include <random>

#include <gtest/gtest.h>

using namespace synttest;

namespace {

using Cond = TSingleTagCondition;
using Rule = TTagBlockCondition;

// These numbers become bit positions in TypeBit and positions in the name lists handed to the
// grammar compiler, where "Comment" stands at 1 and "Identifier" at 2. Renumbering one means
// changing those lists as well.
constexpr int ttComment = 1;
constexpr int ttIdent = 2;
constexpr int ttSymbol = 3;
constexpr int ttString = 4;

// Gives the mask for a single token type; masks are joined with | and inverted with ~. The shift
// is defined only for types 0 to 31, which covers the constants above.
uint TypeBit(int Type) { return 1u << Type; }

// Conditions are matched backwards: the first one added looks at the newest token and each later
// one at tokens before it, so callers add them in the reverse of the reading order. Empty words
// put no limit on the text of a tcEqual condition, and a mask of 0 puts no limit on the type.
TSingleTagCondition *AddCond(Rule *R, const QString &Words, Cond::TTagConditionType Type = Cond::tcEqual, uint TokenTypes = 0)
{
    TSingleTagCondition *c = R->ConditionList()->Add();
    c->SetTagText(Words);
    c->SetCondType(Type);
    c->SetTokenTypes(TokenTypes);
    return c;
}

// The rule belongs to the collection of the lexer, and the caller only borrows the pointer. The
// display name matters beyond the output, because SetBlockEndName and SetBlockName find rules by
// it. The order of the calls is the order in which the rules are asked, which counts once a rule
// cancels the next ones.
Rule *AddRule(TSyntAnalyzer &Lexer, const QString &Name, Rule::TTagBlockType Type = Rule::btRangeStart)
{
    Rule *r = Lexer.BlockRules()->Add();
    r->SetDisplayName(Name);
    r->SetBlockType(Type);
    return r;
}

// Words, symbols (one character, or "</"), strings and line comments.
void AddCodeTokens(TSyntAnalyzer &Lexer)
{
    // Comments and strings come before words and symbols, so that "//" and a quote start a whole
    // token instead of being split into symbols and words.
    AddTokenRule(Lexer, "Comment", "//.*", ttComment);
    AddTokenRule(Lexer, "String", "'[^']*'", ttString);
    AddTokenRule(Lexer, "Word", "\\w+", ttIdent);
    // "</" is the first alternative, otherwise the single "<" would match and a closing tag would
    // begin with the same token as an opening one.
    AddTokenRule(Lexer, "Symbol", "</|[^\\w\\s]", ttSymbol);
}

// One document analysed by a client analyzer.
class TBlockRun {
public:
    // The callback captures this and hands out the address of FLines, so a run has to stay where
    // it was built. The lexer is only borrowed and must outlive the run, which is why the tests
    // declare the owner first and the run after it.
    TBlockRun(TSyntAnalyzer *Lexer, const QString &Text)
    {
        FLines.SetTextStr(Text);
        FClient = std::make_unique<TClientSyntAnalyzer>(Lexer, nullptr, [this] { return &FLines; });
    }
    TClientSyntAnalyzer &Client() { return *FClient; }

    // "Rule:start-end^parentStart@ident" per range in sort order; "open" for a missing end.
    QString Ranges() const
    {
        // The parent is shown by its start token, so "B:1-2^0@1" reads as: rule B from token 1 to
        // token 2, inside the range that starts at token 0, identified by token 1. A "-" stands
        // for no parent.
        QStringList words;
        for (int i = 0; i < FClient->GetRangeCount(); ++i) {
            const TTextRange *r = FClient->GetRanges(i);
            words << QStringLiteral("%1:%2-%3^%4@%5")
                         .arg(r->Rule->DisplayName())
                         .arg(r->StartIdx)
                         .arg(r->EndIdx < 0 ? QStringLiteral("open") : QString::number(r->EndIdx))
                         .arg(r->Parent ? QString::number(r->Parent->StartIdx) : QStringLiteral("-"))
                         .arg(r->IdentIdx);
        }
        return words.join(u' ');
    }
    // "token:line" per line break.
    QString LineBreaks() const
    {
        QStringList words;
        for (int i = 0; i < FClient->GetLineBreakCount(); ++i)
            words << QStringLiteral("%1:%2").arg(FClient->GetLineBreaks(i).TokenIndex).arg(FClient->GetLineBreaks(i).Line);
        return words.join(u' ');
    }
    // "rule/type" per token.
    QString Tokens() const
    {
        // A token that a tag-detect rule has matched shows that rule's name in place of the token
        // rule's, so this text also tells which rule claimed the token last.
        QStringList words;
        for (int i = 0; i < FClient->GetTokenCount(); ++i) {
            const TSyntToken *t = FClient->GetTokens(i);
            words << QStringLiteral("%1/%2").arg(t->Rule ? t->Rule->DisplayName() : QString()).arg(t->TokenType);
        }
        return words.join(u' ');
    }

private:
    // Declared before FClient so that it is destroyed after it; the client's callback refers to
    // this member.
    TSyntMemoStrings FLines;
    std::unique_ptr<TClientSyntAnalyzer> FClient;
};

// ---- Rule sets of the table -------------------------------------------------------------------

void BeginEnd(TSyntAnalyzer &L)
{
    // The start rule takes index 0 and the end rule index 1 in an empty lexer. CancellingEnd and
    // FarEnds fetch the end rule with GetItems(1), so the order must stay.
    Rule *b = AddRule(L, "B");
    AddCond(b, "begin");
    Rule *e = AddRule(L, "E", Rule::btRangeEnd);
    AddCond(e, "end");
    b->SetBlockEndCond(e);
    e->SetBlockEndCond(b);
}

// The link is made from the start rule only, and by name. E already exists when the name is set,
// so the name can be resolved at once.
void BeginNamesEnd(TSyntAnalyzer &L)
{
    Rule *b = AddRule(L, "B");
    AddCond(b, "begin");
    Rule *e = AddRule(L, "E", Rule::btRangeEnd);
    AddCond(e, "end");
    b->SetBlockEndName("E");
}

// The opposite link: only the end rule knows its partner. Both one-sided forms have to give the
// same range as a link from both sides.
void EndNamesBegin(TSyntAnalyzer &L)
{
    Rule *b = AddRule(L, "B");
    AddCond(b, "begin");
    Rule *e = AddRule(L, "E", Rule::btRangeEnd);
    AddCond(e, "end");
    e->SetBlockEndName("B");
}

// <name> opens a range that starts at "<" and is named by the name; </name> closes the open
// range of the same name.
void Tags(TSyntAnalyzer &L)
{
    // Condition 0 is ">", 1 the name and 2 the "<". An ident index of 1 therefore picks the name
    // and a block offset of 2 the "<": for "<a>" at tokens 0 to 2 the newest is 2, so the
    // identifying token is 2 - 1 = 1 and the start 2 - 2 = 0.
    Rule *t = AddRule(L, "T");
    AddCond(t, ">");
    AddCond(t, "", Cond::tcEqual, TypeBit(ttIdent));
    AddCond(t, "<");
    t->SetIdentIndex(1);
    t->SetBlockOffset(2);
    Rule *e = AddRule(L, "TE", Rule::btRangeEnd);
    AddCond(e, ">");
    AddCond(e, "", Cond::tcEqual, TypeBit(ttIdent));
    AddCond(e, "</");
    e->SetIdentIndex(1);
    // Compares the identifying tokens, so "</a>" skips an open "b" and closes "a". Without it the
    // end rule would take the innermost open range whatever its name.
    e->SetSameIdent(true);
    e->SetBlockEndName("T");
}

// There is no end rule here: the next "case" closes the range before it at the preceding token. In
// "case a case b" the second word at token 2 closes the first range at token 1.
void SelfClosingCase(TSyntAnalyzer &L)
{
    Rule *c = AddRule(L, "C");
    AddCond(c, "case");
    c->SetSelfClose(true);
}

// Matches "foo bar", since "bar" is asked at the newest token and "foo" at the one before. With no
// end rule the range is complete at once and spans the matched tokens, 1 to 2 in "x foo bar y".
void FooBar(TSyntAnalyzer &L)
{
    Rule *n = AddRule(L, "N");
    AddCond(n, "bar");
    AddCond(n, "foo");
    n->SetNoEndRule(true);
}

// "function ( ... ) {" with only symbols between: the range starts at the word function.
void FunctionBrace(TSyntAnalyzer &L)
{
    // The skip condition takes any number of symbols, including none, between the brace and the
    // word. Offsets then count from the earliest matched token, so the default offset of 0 lands
    // on "function"; without SetRefToCondEnd they would count from the brace.
    Rule *f = AddRule(L, "F");
    AddCond(f, "{");
    AddCond(f, "", Cond::tcSkip, TypeBit(ttSymbol));
    AddCond(f, "function");
    f->SetRefToCondEnd(true);
}

// With neither words nor types there is nothing a token could differ from, so the condition
// accepts no token at all.
void NotEqualEmpty(TSyntAnalyzer &L)
{
    Rule *n = AddRule(L, "N");
    AddCond(n, "", Cond::tcNotEqual);
    n->SetNoEndRule(true);
}

// Here the type mask is what gets negated: tokens that are not symbols pass. In "a ; b" those are
// tokens 0 and 2, each giving a range of one token.
void NotEqualEmptyButTyped(TSyntAnalyzer &L)
{
    Rule *n = AddRule(L, "N");
    AddCond(n, "", Cond::tcNotEqual, TypeBit(ttSymbol));
    n->SetNoEndRule(true);
}

// A negative index points after the matched token, so the rule can only be decided one token
// later. In "a b" the match on token 0 is made when token 1 arrives, and "b" becomes the
// identifying token; an "a" at the end of the text has no successor and gives nothing.
void IdentBehind(TSyntAnalyzer &L)
{
    Rule *i = AddRule(L, "I");
    AddCond(i, "a");
    i->SetIdentIndex(-1);
}

// An end rule cancels the rules after it only when it really closed a range. After "begin end"
// rule N stays silent, but in "x end" nothing was open and N still makes its range.
void CancellingEnd(TSyntAnalyzer &L)
{
    BeginEnd(L);
    L.BlockRules()->GetItems(1)->SetCancelNextRules(true);
    Rule *n = AddRule(L, "N");
    AddCond(n, "end");
    n->SetNoEndRule(true);
}

// C needs an open range of P as its parent. G is opened in between: when it is ignored as a parent
// the search goes past it to P, otherwise it blocks C. The range made still lies inside G, so "p g
// c" reports C with parent start 1.
void StrictChild(TSyntAnalyzer &L, bool IgnoreAsParent)
{
    Rule *p = AddRule(L, "P");
    AddCond(p, "p");
    Rule *g = AddRule(L, "G");
    AddCond(g, "g");
    g->SetIgnoreAsParent(IgnoreAsParent);
    Rule *c = AddRule(L, "C");
    AddCond(c, "c");
    c->SetNoEndRule(true);
    c->SetBlockName("P");
    c->SetStrictParent(true);
}

// With Close set, a range still open at the end of the text ends at the last token: "x begin a b"
// gives 1 to 3. Otherwise it stays open.
void EndOfText(TSyntAnalyzer &L, bool Close)
{
    Rule *b = AddRule(L, "B");
    AddCond(b, "begin");
    b->SetEndOfTextClose(Close);
}

// Offsets that point before the first or past the last token.
void FarOffsets(TSyntAnalyzer &L)
{
    // On "a b" the computed indexes are 0 - 5 = -5 for Back, 0 + 3 = 3 for Ahead, 1 - 7 = -6 for
    // Ident, 0 - 1 = -1 for Whole and 1 + 4 = 5 for Ahead2. With two tokens all of them are
    // outside, and each rule must give up its range.
    Rule *back = AddRule(L, "Back"); // the start token lies before the text
    AddCond(back, "a");
    back->SetBlockOffset(5);
    Rule *ahead = AddRule(L, "Ahead"); // the start token lies past the newest token
    AddCond(ahead, "a");
    // Matters for the negative offset: counted from the newest token it would only delay the match
    // until enough tokens exist, while counted from the end of the conditions the match is made at
    // once and the index points past the tokens.
    ahead->SetRefToCondEnd(true);
    ahead->SetBlockOffset(-3);
    Rule *ident = AddRule(L, "Ident"); // identifying token before the text
    AddCond(ident, "b");
    ident->SetIdentIndex(7);
    Rule *whole = AddRule(L, "Whole"); // NoEndRule whose earliest token minus the offset is before the text
    AddCond(whole, "b");
    AddCond(whole, "a");
    whole->SetNoEndRule(true);
    whole->SetBlockOffset(1);
    Rule *ahead2 = AddRule(L, "Ahead2"); // identifying token past the newest token
    AddCond(ahead2, "b");
    ahead2->SetRefToCondEnd(true);
    ahead2->SetIdentIndex(-4);
}

// In "begin end" the first end rule computes end token 1 - 9 = -8 and the second an identifying
// token 1 + 8 = 9. Neither may close the range, nor leave an invalid index in it, so B stays open.
void FarEnds(TSyntAnalyzer &L)
{
    BeginEnd(L);
    Rule *e = L.BlockRules()->GetItems(1);
    e->SetBlockOffset(9); // the end token lies before the text
    Rule *s = AddRule(L, "SE", Rule::btRangeEnd);
    AddCond(s, "end");
    s->SetSameIdent(true);
    s->SetIdentIndex(-8); // the identifying token lies past the newest token
    s->SetRefToCondEnd(true);
    s->SetBlockEndName("B");
}

// One row of the table: Setup fills a fresh lexer with block rules, and Ranges is the exact text
// that TBlockRun::Ranges must return, empty when no range may be made.
struct TRangeCase {
    const char *Name;
    std::function<void(TSyntAnalyzer &)> Setup;
    const char *Text;
    const char *Ranges;
};

class BlockRanges : public testing::TestWithParam<TRangeCase> {};

// Runs each row with the block pass after every token and again with the pass deferred to the end;
// both must give the same text. The lexer is built anew for each mode, so nothing carries over
// from the first.
TEST_P(BlockRanges, InStepAndDeferred)
{
    const TRangeCase &c = GetParam();
    for (bool sync : {true, false}) {
        TComponent owner;
        auto *lexer = new TSyntAnalyzer(&owner);
        AddCodeTokens(*lexer);
        c.Setup(*lexer);
        lexer->SetAlwaysSyncBlockAnal(sync);
        // Guards the comparison: a rule set that cannot be deferred would quietly run in step
        // twice and prove nothing about the deferred pass.
        ASSERT_EQ(lexer->Deferred(), !sync);
        TBlockRun run(lexer, QString::fromUtf8(c.Text));
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.Ranges(), QString::fromUtf8(c.Ranges)) << c.Name << (sync ? " in step" : " deferred");
    }
}

// An end rule closes the innermost open range that fits. In "begin x begin end" the end at token 3
// closes the begin at token 2, so the first range stays open and becomes the parent: "B:0-open
// B:2-3^0".
const TRangeCase kRangeCases[] = {
    {"NestedBeginEnd", BeginEnd, "begin begin end end", "B:0-3^-@0 B:1-2^0@1"},
    {"UnclosedStaysOpen", BeginEnd, "begin x begin end", "B:0-open^-@0 B:2-3^0@2"},
    {"EndWithoutBegin", BeginEnd, "end begin end", "B:1-2^-@1"},
    {"StartNamesEnd", BeginNamesEnd, "begin x end", "B:0-2^-@0"},
    {"EndNamesStart", EndNamesBegin, "begin x end", "B:0-2^-@0"},
    // Closing a passes over the open range of b.
    {"TagsSameIdent", Tags, "<a> <b> </a>", "T:0-8^-@1 T:3-open^0@4"},
    {"TagsNested", Tags, "<a> <b> </b> </a>", "T:0-11^-@1 T:3-8^0@4"},
    {"TagsNameIgnoresCase", Tags, "<a> </A>", "T:0-5^-@1"},
    {"SelfClose", SelfClosingCase, "case a case b", "C:0-1^-@0 C:2-open^-@2"},
    {"NoEndRule", FooBar, "x foo bar y", "N:1-2^-@2"},
    {"NoEndRuleNeedsBoth", FooBar, "foo x bar", ""},
    {"SkipAbsorbsSymbols", FunctionBrace, "function ( ) {", "F:0-open^-@0"},
    {"SkipNeedsNothing", FunctionBrace, "function {", "F:0-open^-@0"},
    {"SkipFailsOnForeignType", FunctionBrace, "function ( x ) {", ""},
    {"NotEqualEmptyNeverAccepts", NotEqualEmpty, "a ; b", ""},
    {"NotEqualTypedAcceptsOtherTypes", NotEqualEmptyButTyped, "a ; b", "N:0-0^-@0 N:2-2^-@2"},
    // Matched one token earlier; the identifying token is the newest one.
    {"IdentIndexMinusOne", IdentBehind, "a b", "I:0-open^-@1"},
    {"IdentIndexMinusOneAtEnd", IdentBehind, "b a", ""},
    {"CancelAfterClosing", CancellingEnd, "begin end", "B:0-1^-@0"},
    {"NoCancelWithoutClosing", CancellingEnd, "x end", "N:1-1^-@1"},
    {"StrictParentPastIgnored", [](TSyntAnalyzer &L) { StrictChild(L, true); }, "p g c", "P:0-open^-@0 G:1-open^0@1 C:2-2^1@2"},
    {"StrictParentBlocked", [](TSyntAnalyzer &L) { StrictChild(L, false); }, "p g c", "P:0-open^-@0 G:1-open^0@1"},
    {"StrictParentNoneOpen", [](TSyntAnalyzer &L) { StrictChild(L, true); }, "c", ""},
    {"EndOfTextClose", [](TSyntAnalyzer &L) { EndOfText(L, true); }, "x begin a b", "B:1-3^-@1"},
    {"EndOfTextStaysOpen", [](TSyntAnalyzer &L) { EndOfText(L, false); }, "x begin a b", "B:1-open^-@1"},
    {"OffsetsOutsideTokens", FarOffsets, "a b", ""},
    {"EndOffsetsOutsideTokens", FarEnds, "begin end", "B:0-open^-@0"},
};

// The name becomes part of the test's name, so googletest needs it to be unique in the table and
// made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, BlockRanges, testing::ValuesIn(kRangeCases),
                         [](const testing::TestParamInfo<TRangeCase> &info) { return std::string(info.param.Name); });

} // namespace

// ---- Single conditions --------------------------------------------------------------------------

TEST(BlockRules, ConditionOnOneToken)
{
    // A type mask and a word list act together. For tcEqual both must fit, and tcNotEqual is the
    // negation of that whole answer. A skip condition with a mask goes by the type alone, so "("
    // passes despite the word "never"; with no mask its words decide. Type 35 passes a mask for
    // type 3 because 35 modulo 32 is 3.
    struct Case {
        Cond::TTagConditionType Type;
        uint TokenTypes;
        const char *Words;
        bool IgnoreCase;
        const char *Token;
        int TokenType;
        bool Expected;
    } cases[] = {
        {Cond::tcEqual, 0, "if else", false, "else", ttIdent, true},
        {Cond::tcEqual, 0, "if else", false, "ELSE", ttIdent, false},
        {Cond::tcEqual, 0, "if else", true, "ELSE", ttIdent, true},
        {Cond::tcEqual, 0, "", false, "anything", ttIdent, true},
        {Cond::tcEqual, TypeBit(ttSymbol), "", false, "x", ttIdent, false},
        {Cond::tcEqual, TypeBit(ttSymbol), "", false, "(", ttSymbol, true},
        {Cond::tcEqual, TypeBit(ttSymbol), "", false, "(", ttSymbol + 32, true}, // types taken modulo 32
        {Cond::tcNotEqual, 0, "if", false, "else", ttIdent, true},
        {Cond::tcNotEqual, 0, "if", false, "if", ttIdent, false},
        {Cond::tcNotEqual, 0, "", false, "if", ttIdent, false},
        {Cond::tcNotEqual, TypeBit(ttSymbol), "", false, "if", ttIdent, true},
        {Cond::tcNotEqual, TypeBit(ttSymbol), "", false, "(", ttSymbol, false},
        {Cond::tcNotEqual, TypeBit(ttSymbol), "(", false, ")", ttSymbol, true},
        {Cond::tcMask, 0, "\\d+ fu", false, "123abc", ttIdent, true}, // anchored, need not cover all
        {Cond::tcMask, 0, "\\d+", false, "abc123", ttIdent, false},
        {Cond::tcMask, 0, "FUNC", false, "function", ttIdent, true},   // expressions ignore case
        {Cond::tcMask, 0, "x*", false, "abc", ttIdent, false},         // empty match is none
        {Cond::tcMask, 0, "([", false, "([", ttSymbol, false},         // broken expression
        {Cond::tcMask, TypeBit(ttSymbol), "\\w", false, "abc", ttIdent, false},
        {Cond::tcSkip, TypeBit(ttSymbol), "never", false, "(", ttSymbol, true},
        {Cond::tcSkip, TypeBit(ttSymbol), "", false, "x", ttIdent, false},
        {Cond::tcSkip, 0, "if", false, "if", ttIdent, true},
        {Cond::tcSkip, 0, "if", false, "x", ttIdent, false},
    };
    for (const Case &c : cases) {
        TSingleTagCondition cond;
        cond.SetTagText(QString::fromUtf8(c.Words));
        cond.SetCondType(c.Type);
        cond.SetTokenTypes(c.TokenTypes);
        cond.SetIgnoreCase(c.IgnoreCase);
        // The two leading blanks and the trailing one make a condition that reads from the start
        // of the text, or beyond the token, give a wrong answer.
        const QString text = QStringLiteral("  ") + QString::fromUtf8(c.Token) + QStringLiteral(" ");
        // The end is exclusive. strlen counts bytes, which equals the number of characters only
        // because the tokens in the table are ASCII.
        TSyntToken token(nullptr, 2, 2 + int(strlen(c.Token)), c.TokenType);
        EXPECT_EQ(cond.CheckToken(text, token), c.Expected)
            << c.Words << " / " << c.Token << " type " << c.Type << " mask " << c.TokenTypes;
    }
}

// Each line given is split at white space, so "while if" and "else, tab, if" make four words; "if"
// occurs twice and is kept once. The order of the result is alphabetical, not the order given.
TEST(BlockRules, TagListIsSortedWordsWithoutDuplicates)
{
    TSingleTagCondition cond;
    TStringList given;
    given.Add(QStringLiteral("while if"));
    given.Add(QStringLiteral("else\tif"));
    cond.SetTagList(&given);
    EXPECT_EQ(cond.TagList()->ToStringList(), QStringList({"else", "if", "while"}));
}

// Covers what setters change besides their own value. The steps build on each other, so their
// order is part of the test.
TEST(BlockRules, SettersOfARule)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    Rule *end = AddRule(*lexer, "End", Rule::btRangeEnd);
    Rule *r = lexer->BlockRules()->Add();
    // The default name carries the position of the rule: the end rule took 0, so this one gets 1.
    EXPECT_EQ(r->DisplayName(), QStringLiteral("Tag block rule 1"));
    EXPECT_EQ(r->BlockType(), Rule::btRangeStart);
    EXPECT_TRUE(r->DisplayInTree());
    EXPECT_EQ(r->TokenType(), -1);
    EXPECT_EQ(r->TreeItemImage(), -1);

    r->SetBlockOffset(2);
    r->SetBlockEndName(QStringLiteral("End"));
    EXPECT_EQ(r->BlockEndCond(), end);
    // Turning the rule into a line break drops both the block offset and the end rule set just
    // above, as neither applies to a line break.
    r->SetBlockType(Rule::btLineBreak);
    EXPECT_EQ(r->BlockOffset(), 0);
    EXPECT_EQ(r->BlockEndCond(), nullptr);

    // A text of nothing but a line break counts as no text, while a line break before real text is
    // kept.
    r->SetAutoCloseText(QStringLiteral("\r\n"));
    EXPECT_EQ(r->AutoCloseText(), QString());
    r->SetAutoCloseText(QStringLiteral("\r\nend;"));
    EXPECT_EQ(r->AutoCloseText(), QStringLiteral("\r\nend;"));

    // BackOffset is how many tokens the match has to wait for offsets that point ahead. It is the
    // larger of the two needs: ident index -2 asks for 2 and block offset -3 for 3, giving 3.
    // Offsets counted from the end of the conditions need no waiting, so it falls to 0.
    EXPECT_EQ(r->BackOffset(), 0);
    r->SetIdentIndex(-2);
    r->SetBlockOffset(-3);
    EXPECT_EQ(r->BackOffset(), 3);
    r->SetRefToCondEnd(true);
    EXPECT_EQ(r->BackOffset(), 0);

    // Deleting the end rule drops the reference to it.
    r->SetBlockType(Rule::btRangeStart);
    r->SetBlockEndCond(end);
    delete end;
    EXPECT_EQ(r->BlockEndCond(), nullptr);
}

// A copied rule must refer to the rules of its new lexer, not to those of the source. The link is
// therefore checked by comparing pointers with the target's own second rule.
TEST(BlockRules, AssignResolvesNamesInTheTargetLexer)
{
    TComponent owner;
    auto *source = new TSyntAnalyzer(&owner);
    auto *target = new TSyntAnalyzer(&owner);
    BeginNamesEnd(*source);
    source->BlockRules()->GetItems(0)->SetDrawStaple(true);
    source->BlockRules()->GetItems(0)->Pen()->SetColor(clRed);
    target->SetBlockRules(source->BlockRules());
    // The end rule did not exist in the target while B was copied: the name is set again.
    target->BlockRules()->GetItems(0)->SetBlockEndName(QStringLiteral("E"));
    Rule *b = target->BlockRules()->GetItems(0);
    EXPECT_EQ(b->BlockEndCond(), target->BlockRules()->GetItems(1));
    EXPECT_TRUE(b->DrawStaple());
    EXPECT_EQ(b->Pen()->Color(), clRed);
    EXPECT_EQ(b->ConditionList()->GetItems(0)->TagList()->ToStringList(), QStringList({"begin"}));
}

// Saves a lexer as text, reads it into another one and checks both the properties and the
// behaviour. Links between rules and styles are written as names, so reading them back depends on
// finding those names in the loaded lexer.
TEST(BlockRules, StreamedLexerKeepsItsBlockRules)
{
    TComponent owner;
    auto *source = new TSyntAnalyzer(&owner);
    source->SetName(QStringLiteral("Src"));
    AddCodeTokens(*source);
    source->Formats()->Add()->SetDisplayName(QStringLiteral("Tree"));
    Tags(*source);
    Rule *t = source->BlockRules()->GetItems(0);
    t->SetTreeItemStyle(QStringLiteral("Tree"));
    t->Pen()->SetWidth(2);
    t->SetIgnoreAsParent(true);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source->SaveToStream(buffer);
    const QByteArray text = buffer.data();
    EXPECT_TRUE(text.contains("BlockEnd = 'T'")) << text.constData();
    EXPECT_TRUE(text.contains("Pen.Width = 2")) << text.constData();

    // The lexer read into holds rules and styles of its own that the load frees.
    auto *copy = new TSyntAnalyzer(&owner);
    // Gives the lexer a style that one of its rules refers to, so the load has to free both
    // without leaving a reference to the style behind.
    copy->Formats()->Add()->SetDisplayName(QStringLiteral("Old"));
    BeginEnd(*copy);
    copy->BlockRules()->GetItems(0)->SetTreeGroupStyle(QStringLiteral("Old"));
    // Writing left the buffer at its end; without going back to the start the load would read
    // nothing.
    buffer.seek(0);
    copy->LoadFromStream(buffer);
    ASSERT_EQ(copy->BlockRules()->Count(), 2);
    Rule *ct = copy->BlockRules()->GetItems(0);
    Rule *ce = copy->BlockRules()->GetItems(1);
    EXPECT_EQ(ce->BlockEndCond(), ct);
    EXPECT_TRUE(ce->SameIdent());
    EXPECT_EQ(ct->TreeItemStyle(), QStringLiteral("Tree"));
    EXPECT_EQ(ct->Pen()->Width(), 2);
    EXPECT_TRUE(ct->IgnoreAsParent());
    EXPECT_EQ(ct->ConditionList()->Count(), 3);
    EXPECT_EQ(ct->ConditionList()->GetItems(1)->TokenTypes(), TypeBit(ttIdent));

    // The properties alone would not show a link to the wrong rule. "</a>" closing the first range
    // past the open "b" needs the conditions, the offsets, SameIdent and the end link all intact.
    TBlockRun run(copy, QStringLiteral("<a> <b> </a>"));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(run.Ranges(), QStringLiteral("T:0-8^-@1 T:3-open^0@4"));
}

// ---- Tag detection and line breaks --------------------------------------------------------------

TEST(BlockRules, TagDetectSetsTypeAndStyle)
{
    // Kw replaces the token's rule, type and style. Keep leaves its token type at -1, so "z" takes
    // over the rule name but stays type 2, and "y" is touched by neither.
    for (bool sync : {true, false}) {
        TComponent owner;
        auto *lexer = new TSyntAnalyzer(&owner);
        AddCodeTokens(*lexer);
        TSyntaxFormat *keyword = lexer->Formats()->Add();
        keyword->SetDisplayName(QStringLiteral("Keyword"));
        Rule *kw = AddRule(*lexer, "Kw", Rule::btTagDetect);
        AddCond(kw, "x");
        kw->SetTokenType(5);
        kw->SetStyleName(QStringLiteral("Keyword"));
        Rule *keep = AddRule(*lexer, "Keep", Rule::btTagDetect); // -1 keeps the type
        AddCond(keep, "z");
        lexer->SetAlwaysSyncBlockAnal(sync);

        TBlockRun run(lexer, QStringLiteral("x y z"));
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.Tokens(), QStringLiteral("Kw/5 Word/2 Keep/2")) << sync;
        EXPECT_EQ(run.Client().GetTokens(0)->GetStyle(), keyword);
    }
}

// Only tokenizes, without running the deferred block pass, to show that tag detection does not
// wait for that pass. If the cancelling failed, the later rule would claim "x" and the text would
// read "Never:x".
TEST(BlockRules, TagDetectRunsDuringDeferredTokenizing)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    Rule *kw = AddRule(*lexer, "Kw", Rule::btTagDetect);
    AddCond(kw, "x");
    kw->SetTokenType(7);
    kw->SetCancelNextRules(true);
    Rule *never = AddRule(*lexer, "Never", Rule::btTagDetect); // cancelled for x
    AddCond(never, "x");
    ASSERT_TRUE(lexer->Deferred());

    TTokenizeRun run(lexer, QStringLiteral("x y"));
    run.RunToEnd();
    EXPECT_EQ(run.Describe(), QStringLiteral("Kw:x Word:y"));
    EXPECT_EQ(run.Results().GetTokens(0)->TokenType, 7);
}

TEST(BlockRules, LineBreaksAboveOrBelowTheIdentifyingToken)
{
    for (auto pos : {Rule::lbTop, Rule::lbBottom}) {
        TComponent owner;
        auto *lexer = new TSyntAnalyzer(&owner);
        AddCodeTokens(*lexer);
        Rule *lb = AddRule(*lexer, "Sep", Rule::btLineBreak);
        AddCond(lb, "(");
        AddCond(lb, "function");
        lb->SetIdentIndex(1); // the word function
        lb->SetLinePos(pos);
        TBlockRun run(lexer, QStringLiteral("a\nb function (\nfunction\n("));
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.LineBreaks(), pos == Rule::lbTop ? QStringLiteral("2:1 4:2") : QStringLiteral("2:2 4:3"));
    }
}

// ---- Handlers, errors and restarts --------------------------------------------------------------

TEST(BlockRules, BlockCheckHandlerOverridesTheMatch)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    Rule *b = AddRule(*lexer, "B");
    AddCond(b, "begin");
    b->SetNoEndRule(true);
    // The handler is called for all three tokens, also where the conditions fail, and gets their
    // verdict in Accept and the start in RefIdx.
    int calls = 0;
    b->SetOnBlockCheck(TMethod(QStringLiteral("Check"), std::function<TBlockCheckEvent>(
        [&](TTagBlockCondition *, TClientSyntAnalyzer *, const QString &, int &RefIdx, bool &Accept) {
            ++calls;
            // Token 0 arrives with RefIdx 0 and Accept true, so it is refused. "x" arrives with
            // RefIdx -1 and is accepted. The second begin has RefIdx 2 and is accepted too.
            Accept = RefIdx != 0 || !Accept; // refuses the first begin, accepts every token else
        })));
    lexer->SetAlwaysSyncBlockAnal(true);
    TBlockRun run(lexer, QStringLiteral("begin x begin"));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(calls, 3);
    // On x the rule did not match, so RefIdx stays -1 and the range would start outside the
    // tokens: nothing is made.
    EXPECT_EQ(run.Ranges(), QStringLiteral("B:2-2^-@2"));
}

// A failing grammar must neither stop the analysis nor flood the sink. The error occurs at "a" and
// again at "begin", but is reported once; Clear starts a new run, after which it is reported once
// more.
TEST(BlockRules, GrammarErrorsAreReportedOncePerRunAndLexer)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    TGrammaAnalyzer gramma;
    gramma.SetGramma(QStringLiteral("Loop = Loop | 'x' ;"));
    // The position of a name in the list is the token type it stands for, so the list has to
    // follow the ttComment and ttIdent numbers.
    gramma.Compile(QStringList({"Unknown", "Comment", "Identifier"}));
    Rule *g = AddRule(*lexer, "G");
    // Written in lower case on purpose: the grammar calls the rule "Loop", and the lookup has to
    // find it regardless of case.
    g->SetGrammaRuleName(QStringLiteral("loop"));
    g->ResolveGrammaRule(&gramma);
    ASSERT_NE(g->GrammaRule(), nullptr);
    Rule *b = AddRule(*lexer, "B"); // would run after G: skipped in a call that failed
    AddCond(b, "begin");
    b->SetNoEndRule(true);
    lexer->SetAlwaysSyncBlockAnal(true);

    TBlockRun run(lexer, QStringLiteral("a begin x"));
    QStringList reports;
    run.Client().SetBlockErrorSink([&](TSyntAnalyzer *L, const QString &M) {
        EXPECT_EQ(L, lexer);
        reports << M;
    });
    run.Client().CompleteAnalysis();
    // a and begin make the grammar recurse at one token; x matches the first branch.
    EXPECT_EQ(reports, QStringList({"Circular stack"}));
    // B would have made a range at token 1. Its absence shows that the rules after the failing one
    // are left out for that token, while the pass goes on with the next token and G matches there.
    EXPECT_EQ(run.Ranges(), QStringLiteral("G:2-open^-@2"));

    run.Client().Clear();
    run.Client().CompleteAnalysis();
    EXPECT_EQ(reports.size(), 2);
}

// With a grammar rule resolved, the condition "never" no longer has a say. The tokens are f, the
// comment, "(", g and "(". The Skip rule lets the comment stand between name and parenthesis, so
// the first call spans 0 to 2 and the second 3 to 4.
TEST(BlockRules, GrammarRuleReplacesTheConditions)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    TGrammaAnalyzer gramma;
    gramma.SetGramma(QStringLiteral("Call = <Identifier> \"(\" ; Skip = <Comment> ;"));
    gramma.Compile(QStringList({"Unknown", "Comment", "Identifier"}));
    Rule *c = AddRule(*lexer, "Call");
    AddCond(c, "never");
    c->SetGrammaRuleName(QStringLiteral("Call"));
    c->ResolveGrammaRule(&gramma);
    c->SetNoEndRule(true);
    c->SetRefToCondEnd(true);
    lexer->SetAlwaysSyncBlockAnal(true);
    TBlockRun run(lexer, QStringLiteral("f // note\n( g ("));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(run.Ranges(), QStringLiteral("Call:0-2^-@0 Call:3-4^-@3"));
}

// Cutting at token 3 undoes what was found from there on: the range started at 4 is dropped, the
// outer one that token 3 had closed is open again, and the inner one, closed at token 2, is
// untouched. The next token to analyse is then 3.
TEST(BlockRules, CutBlocksReopensAndDrops)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    BeginEnd(*lexer);
    TBlockRun run(lexer, QStringLiteral("begin begin end end begin"));
    run.Client().CompleteAnalysis();
    ASSERT_EQ(run.Ranges(), QStringLiteral("B:0-3^-@0 B:1-2^0@1 B:4-open^-@4"));
    run.Client().CutBlocksAt(3);
    EXPECT_EQ(run.Ranges(), QStringLiteral("B:0-open^-@0 B:1-2^0@1"));
    EXPECT_EQ(run.Client().GetOpenedCount(), 1);
    EXPECT_EQ(run.Client().LastAnalyzed(), 3);
    run.Client().Clear();
    EXPECT_EQ(run.Client().GetRangeCount(), 0);
    EXPECT_EQ(run.Client().GetOpenedCount(), 0);
}

// Ranges are found in the order of the tokens that complete them but are listed by where they
// start. W is found at token 1 and Back at token 2, yet Back starts at 2 - 2 = 0 and sorts first
// while keeping Index 1.
TEST(BlockRules, RangesSortedByKeyAndFoundByStart)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    // The range of "end" starts two tokens back, before the range of the word before it.
    Rule *w = AddRule(*lexer, "W");
    AddCond(w, "w");
    w->SetNoEndRule(true);
    Rule *e = AddRule(*lexer, "Back");
    AddCond(e, "end");
    e->SetBlockOffset(2);
    e->SetNoEndRule(true);
    TBlockRun run(lexer, QStringLiteral("a w end"));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(run.Ranges(), QStringLiteral("Back:0-2^-@2 W:1-1^-@1"));
    EXPECT_EQ(run.Client().GetRanges(0)->Index, 1);
    EXPECT_EQ(run.Client().RangeByStartToken(2), run.Client().GetRanges(1));
    EXPECT_EQ(run.Client().RangeByStartToken(1), nullptr);
}

// ---- The deferred pass agrees with the pass after every token -----------------------------------

namespace {

// A PHP-like lexer: functions whose range runs from the word function to the closing brace,
// plain brace blocks, a separator above each function, and comments that are skipped. The skip
// of the function head is broad on purpose: a brace block right after the head of a function
// matches the function rule a second time, which both passes must agree on.
void PhpLike(TSyntAnalyzer &L)
{
    // Must come before the Brace rule: at the brace of a function head both rules match, and the
    // cancelling set below keeps a second range from opening there.
    Rule *f = AddRule(L, "Func");
    AddCond(f, "{");
    // Keywords are not in this mask because the Kw rule retags them as type 9. In "function a($x)
    // { if ($x) {" the way back from the second brace stops at "if", so that brace opens a plain
    // block and not another function.
    AddCond(f, "", Cond::tcSkip, TypeBit(ttSymbol) | TypeBit(ttIdent) | TypeBit(ttComment));
    AddCond(f, "function");
    f->SetRefToCondEnd(true);
    f->SetIdentIndex(-1); // the function's name
    f->SetCancelNextRules(true);
    Rule *b = AddRule(L, "Brace");
    AddCond(b, "{");
    Rule *e = AddRule(L, "Close", Rule::btRangeEnd);
    AddCond(e, "}");
    // Functions and plain blocks share one end rule, so a "}" closes whichever of them is
    // innermost.
    f->SetBlockEndCond(e);
    b->SetBlockEndCond(e);
    Rule *sep = AddRule(L, "Sep", Rule::btLineBreak);
    AddCond(sep, "function");
    Rule *kw = AddRule(L, "Kw", Rule::btTagDetect);
    AddCond(kw, "if else while return function", Cond::tcEqual);
    kw->SetTokenType(9);
    Rule *ret = AddRule(L, "Ret");
    AddCond(ret, ";");
    // The inverted mask lets everything but symbols stand between "return" and ";". It still
    // covers type 9, so retagging by Kw does not get in the way, but an expression with
    // parentheses ends the match.
    AddCond(ret, "", Cond::tcSkip, ~TypeBit(ttSymbol));
    AddCond(ret, "return");
    ret->SetNoEndRule(true);
    ret->SetBlockName("Func");
    ret->SetStrictParent(true);
    Rule *c = AddRule(L, "Case");
    AddCond(c, "case");
    c->SetSelfClose(true);
    c->SetBlockName("Brace");
    c->SetEndOfTextClose(true);
}

// Adds tags without content and heading separators to the tag rules. The heading conditions want
// "<" before the name, and since "</" is a single token, closing headings get no separator.
void HtmlLike(TSyntAnalyzer &L)
{
    Tags(L);
    Rule *self = AddRule(L, "Empty");
    AddCond(self, ">");
    AddCond(self, "br hr img", Cond::tcEqual, TypeBit(ttIdent));
    AddCond(self, "<");
    self->SetIdentIndex(1);
    self->SetNoEndRule(true);
    self->SetCancelNextRules(true);
    // Tags made rules 0 and 1, so the rule for empty tags is at index 2 here. At the front its
    // cancelling keeps "<br>" from also opening a T range that nothing would close.
    L.BlockRules()->Move(2, 0); // before the tag rule, which it cancels
    Rule *head = AddRule(L, "Head", Rule::btLineBreak);
    AddCond(head, "h1 h2", Cond::tcEqual, TypeBit(ttIdent));
    AddCond(head, "<");
    head->SetLinePos(Rule::lbBottom);
}

struct TDocCase {
    const char *Name;
    void (*Setup)(TSyntAnalyzer &);
    const char *Text;
};

// Besides well-formed texts there are stray ends, wrongly nested tags and text that stops inside a
// block, where a pass that runs late could most easily choose another partner than one that runs
// in step.
const TDocCase kDocuments[] = {
    {"Php", PhpLike,
     "<?php\n"
     "// helpers\n"
     "function a($x) { if ($x) { return 1; } return 2; }\n"
     "function b() // note\n"
     "{\n"
     "  switch ($y) { case 1: f(); case 2: g(); }\n"
     "  while (1) { { } }\n"
     "}\n"
     "function c() { case x"},
    {"PhpUnbalanced", PhpLike, "} } function f() { { return; } } } function g( {"},
    {"Html", HtmlLike,
     "<html>\n<head><title>t</title></head>\n<body>\n<h1>x</h1><br>\n<p>a<b>b</p>\n<div><img><div>\n</div></div>\n</body></html>"},
    {"HtmlMismatched", HtmlLike, "</x> <a> <b> </a> </b> <hr> </c>"},
    {"Nested", BeginEnd, "begin begin begin end begin end end x end end begin"},
};

} // namespace

// Compares the two modes with each other and not with fixed texts, so documents can be added
// without working out their ranges.
TEST(BlockRules, DeferredPassGivesTheRangesOfTheStepPass)
{
    for (const TDocCase &doc : kDocuments) {
        QString results[2];
        for (bool sync : {true, false}) {
            TComponent owner;
            auto *lexer = new TSyntAnalyzer(&owner);
            AddCodeTokens(*lexer);
            doc.Setup(*lexer);
            lexer->SetAlwaysSyncBlockAnal(sync);
            ASSERT_EQ(lexer->Deferred(), !sync) << doc.Name;
            TBlockRun run(lexer, QString::fromUtf8(doc.Text));
            run.Client().CompleteAnalysis();
            // Indexed by the flag: 0 holds the deferred result and 1 the one in step.
            results[sync] = run.Ranges() + u'|' + run.LineBreaks() + u'|' + run.Tokens();
            // Two empty results would agree as well, so each document must produce at least one
            // range.
            EXPECT_FALSE(run.Ranges().isEmpty()) << doc.Name;
        }
        EXPECT_EQ(results[0], results[1]) << doc.Name;
        // Setting SHOW_DOCS in the environment prints the result of each document.
        if (qEnvironmentVariableIsSet("SHOW_DOCS"))
            qInfo("%s: %s", doc.Name, qPrintable(results[0]));
    }
}

// ---- Block rules with lexer settings --------------------------------------------------------------

TEST(BlockRules, SubLexerBlocksRunInsideItsRanges)
{
    // The tokens are begin 0, "<?" 1, begin 2, x 3, end 4, "?>" 5 and begin 6. The script's rules
    // see only what lies inside its range and the page's rule only what lies outside, until the
    // page's rule is made AlwaysEnabled.
    for (bool sync : {true, false}) {
        TComponent owner;
        auto *page = new TSyntAnalyzer(&owner);
        page->SetName(QStringLiteral("Page"));
        auto *script = new TSyntAnalyzer(&owner);
        script->SetName(QStringLiteral("Script"));
        // Added before the code tokens so that "<?" is one token; the general symbol rule would
        // split it in two and shift all the indexes expected below.
        AddTokenRule(*page, "Open", "<\\?", ttSymbol);
        AddCodeTokens(*page);
        AddTokenRule(*script, "Bound", "<\\?|\\?>", ttSymbol);
        AddCodeTokens(*script);
        AddSubLexerRule(*page, script, "<\\?", "\\?>", true);
        BeginEnd(*script);
        Rule *pageWord = AddRule(*page, "PageBegin"); // the page's own rule; not AlwaysEnabled
        AddCond(pageWord, "begin");
        pageWord->SetNoEndRule(true);
        page->SetAlwaysSyncBlockAnal(sync);
        ASSERT_EQ(page->Deferred(), !sync);

        TBlockRun run(page, QStringLiteral("begin <? begin x end ?> begin"));
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.Ranges(), QStringLiteral("PageBegin:0-0^-@0 B:2-4^-@2 PageBegin:6-6^-@6")) << sync;

        // An AlwaysEnabled rule of the page also runs inside the script.
        pageWord->SetAlwaysEnabled(true);
        run.Client().Clear();
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.Ranges(), QStringLiteral("PageBegin:0-0^-@0 PageBegin:2-2^-@2 B:2-4^-@2 PageBegin:6-6^-@6")) << sync;
    }
}

// "class" sets state 1, which lets the Special rule take the next word; that rule removes the
// state again, so "y" is an ordinary word. The state must be set before the next token is read,
// which a pass at the end could not do.
TEST(BlockRules, StatesOfBlockRulesSwitchTokenRules)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    // Comes before the code tokens because the Word rule fits the same text and would win if it
    // were asked first.
    TTokenRule *special = AddTokenRule(*lexer, "Special", "\\w+", 7);
    special->SetStatesPresent(1);
    special->SetStatesRemove(1);
    AddCodeTokens(*lexer);
    Rule *mark = AddRule(*lexer, "Mark", Rule::btTagDetect);
    AddCond(mark, "class");
    mark->SetStatesAdd(1);
    // A block rule that changes states needs the pass after every token.
    EXPECT_FALSE(lexer->Deferred());
    TBlockRun run(lexer, QStringLiteral("x class Name y"));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(run.Tokens(), QStringLiteral("Word/2 Mark/2 Special/7 Word/2"));
}

// A lexer can defer only if its sub-lexers can too: the states of the script's rule would be
// needed while the page is being tokenized.
TEST(BlockRules, SubLexerWithStateChangingBlockRuleCannotDefer)
{
    TComponent owner;
    auto *page = new TSyntAnalyzer(&owner);
    auto *script = new TSyntAnalyzer(&owner);
    AddSubLexerRule(*page, script, "<\\?", "\\?>");
    EXPECT_TRUE(page->Deferred());
    Rule *r = AddRule(*script, "R");
    r->SetStatesAdd(1);
    // Called for its effect, as the result is not used: the rule was added to the script, and the
    // page has to work out its own answer again.
    page->CanDeferBlocks();
    EXPECT_FALSE(script->Deferred());
    EXPECT_FALSE(page->Deferred());
}

// The handler may move both bounds when a range closes, here from 0 to 3 to 1 to 2. The
// identifying token and EndCondIdx keep the tokens of the match itself, so a restart can still
// tell which token closed the range.
TEST(BlockRules, CloseHandlerAdjustsTheBounds)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    BeginEnd(*lexer);
    lexer->SetOnCloseTextRange(TMethod(QStringLiteral("Close"), std::function<TBoundDefEvent>(
        [](TClientSyntAnalyzer *, TTextRange *, int &StartIdx, int &EndIdx) {
            ++StartIdx; // inside the begin and end words
            --EndIdx;
        })));
    TBlockRun run(lexer, QStringLiteral("begin a b end"));
    run.Client().CompleteAnalysis();
    EXPECT_EQ(run.Ranges(), QStringLiteral("B:1-2^-@0"));
    EXPECT_EQ(run.Client().GetRanges(0)->EndCondIdx, 3); // the token whose pass closed it
}

// In step, the "x" at token 2 has the open range B as its parent and is retagged, while the one at
// token 0 has none. Deferred, tag detection runs during tokenizing, before any range exists, so no
// token is retagged.
TEST(BlockRules, TagDetectWithParentAndGrammarOnlyInStep)
{
    TGrammaAnalyzer gramma;
    gramma.SetGramma(QStringLiteral("X = 'x' ;"));
    gramma.Compile(QStringList());
    for (bool sync : {true, false}) {
        TComponent owner;
        auto *lexer = new TSyntAnalyzer(&owner);
        AddCodeTokens(*lexer);
        BeginEnd(*lexer);
        Rule *kw = AddRule(*lexer, "Kw", Rule::btTagDetect);
        kw->SetBlockName(QStringLiteral("B"));
        kw->SetGrammaRuleName(QStringLiteral("X"));
        kw->ResolveGrammaRule(&gramma);
        kw->SetTokenType(8);
        lexer->SetAlwaysSyncBlockAnal(sync);
        TBlockRun run(lexer, QStringLiteral("x begin x end"));
        run.Client().CompleteAnalysis();
        EXPECT_EQ(run.Tokens(), sync ? QStringLiteral("Word/2 Word/2 Kw/8 Word/2") : QStringLiteral("Word/2 Word/2 Word/2 Word/2"));
    }
}

TEST(BlockRules, DeletedStylesLeaveNoTreeStyle)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    lexer->Formats()->Add()->SetDisplayName(QStringLiteral("Item"));
    lexer->Formats()->Add()->SetDisplayName(QStringLiteral("Group"));
    Rule *r = AddRule(*lexer, "R");
    r->SetTreeItemStyle(QStringLiteral("Item"));
    r->SetTreeGroupStyle(QStringLiteral("Group"));
    ASSERT_NE(r->TreeItemStyleObj(), nullptr);
    lexer->Formats()->Delete(1);
    EXPECT_EQ(r->TreeItemStyleObj(), nullptr);
    EXPECT_EQ(r->TreeItemStyle(), QString());
    EXPECT_EQ(r->TreeGroupStyle(), QStringLiteral("Group"));
}

// ---- Random rule sets ---------------------------------------------------------------------------

namespace {

// Builds a random set of block rules over the words a b c and the symbols ( ) { }. Tag-detect
// rules keep the token types, so that no condition depends on what another rule retagged.
void RandomRules(TSyntAnalyzer &L, std::mt19937 &Random)
{
    // Gives a number from 0 to N - 1. Each call advances the shared generator, so adding or
    // removing a call changes the rules and the text that all seeds produce.
    auto pick = [&Random](int N) { return int(Random() % unsigned(N)); };
    static const char *const kWords[] = {"a", "b", "c", "(", ")", "{", "}"};
    const uint kMasks[] = {0, TypeBit(ttIdent), TypeBit(ttSymbol)};
    const int count = 2 + pick(5);
    for (int i = 0; i < count; ++i) {
        Rule *r = AddRule(L, QStringLiteral("R%1").arg(i), Rule::TTagBlockType(pick(4)));
        // One to three conditions per rule, each with up to two words; a condition without words
        // then depends on its type mask alone.
        for (int c = 1 + pick(3); c > 0; --c) {
            QString words;
            for (int w = pick(3); w > 0; --w)
                words += QLatin1String(kWords[pick(7)]) + u' ';
            // A third of the conditions are skips and the rest are of type 0 or 1. The mask limits
            // the condition to words or to symbols, or is 0 for no limit.
            AddCond(r, words, Cond::TTagConditionType(pick(3) == 0 ? Cond::tcSkip : pick(2)), kMasks[pick(3)]);
        }
        // Offsets run from -3 to 3, so they reach both before and after the matched token and,
        // near the ends of the text, outside the tokens.
        r->SetIdentIndex(pick(7) - 3);
        if (r->BlockType() == Rule::btRangeStart || r->BlockType() == Rule::btRangeEnd)
            r->SetBlockOffset(pick(7) - 3);
        r->SetRefToCondEnd(pick(3) == 0);
        r->SetNoEndRule(pick(4) == 0);
        r->SetSelfClose(pick(4) == 0);
        r->SetSameIdent(pick(3) == 0);
        r->SetCancelNextRules(pick(4) == 0);
        r->SetEndOfTextClose(pick(3) == 0);
        r->SetIgnoreAsParent(pick(4) == 0);
        r->SetLinePos(Rule::TLineBreakPos(pick(2)));
    }
    // Links need a second loop, because a rule may point to one created after it. The partner is
    // picked without regard to its type and may be the rule itself, so odd links are tried as
    // well.
    for (int i = 0; i < count; ++i) {
        Rule *r = L.BlockRules()->GetItems(i);
        if (pick(2) == 0 && r->BlockType() != Rule::btTagDetect && r->BlockType() != Rule::btLineBreak)
            r->SetBlockEndCond(L.BlockRules()->GetItems(pick(count)));
        if (pick(3) == 0) {
            r->SetBlockName(QStringLiteral("R%1").arg(pick(count)));
            r->SetStrictParent(pick(2) == 0);
            r->SetNotParent(pick(4) == 0);
        }
    }
}

// Gives 4 to 43 pieces. The capital "A" tries the comparisons that depend on case, and the line
// breaks give the line break rules more than one line.
QString RandomText(std::mt19937 &Random)
{
    static const char *const kWords[] = {"a", "b", "c", "(", ")", "{", "}", "A", "\n"};
    QString text;
    for (int i = 4 + int(Random() % 40u); i > 0; --i)
        text += QLatin1String(kWords[Random() % 9u]) + u' ';
    return text;
}

// Every index a range or line break holds lies within the tokens.
void ExpectValidIndexes(TClientSyntAnalyzer &Client, const std::string &Where)
{
    // A value of -1 is allowed only for the two end fields, where it means the range is still
    // open. Keys may repeat but must not fall from one range to the next.
    const int tokens = Client.GetTokenCount();
    auto valid = [tokens](int Index) { return Index >= 0 && Index < tokens; };
    for (int i = 0; i < Client.GetRangeCount(); ++i) {
        const TTextRange *r = Client.GetRanges(i);
        EXPECT_TRUE(valid(r->StartIdx)) << Where;
        EXPECT_TRUE(r->EndIdx == -1 || valid(r->EndIdx)) << Where;
        EXPECT_TRUE(valid(r->IdentIdx)) << Where;
        EXPECT_TRUE(valid(r->StartCondIdx)) << Where;
        EXPECT_TRUE(r->EndCondIdx == -1 || valid(r->EndCondIdx)) << Where;
        if (i > 0) {
            EXPECT_LE(Client.GetRanges(i - 1)->GetKey(), r->GetKey()) << Where;
        }
    }
    for (int i = 0; i < Client.GetLineBreakCount(); ++i)
        EXPECT_TRUE(valid(Client.GetLineBreaks(i).TokenIndex)) << Where;
}

} // namespace

// Seeds 1 to 200 each give a rule set and a text. The generator starts afresh from the seed in
// each mode, so both modes get the same rules and, drawn after them, the same text; the seed in a
// failure message is enough to repeat it.
TEST(BlockRules, RandomRulesKeepIndexesValidAndBothPassesAgree)
{
    int withRanges = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        QString results[2];
        for (bool sync : {true, false}) {
            std::mt19937 random(seed);
            TComponent owner;
            auto *lexer = new TSyntAnalyzer(&owner);
            AddCodeTokens(*lexer);
            RandomRules(*lexer, random);
            lexer->SetAlwaysSyncBlockAnal(sync);
            TBlockRun run(lexer, RandomText(random));
            run.Client().CompleteAnalysis();
            const std::string where = "seed " + std::to_string(seed) + (sync ? " in step" : " deferred");
            ExpectValidIndexes(run.Client(), where);
            results[sync] = run.Ranges() + u'|' + run.LineBreaks();
        }
        EXPECT_EQ(results[0], results[1]) << "seed " << seed;
        // The text begins with the separator when there are no ranges, and since the separator is
        // in every result, front() has a character to read.
        withRanges += results[0].front() != u'|';
    }
    // The rule sets are not all duds.
    EXPECT_GT(withRanges, 50);
}

TEST(BlockRules, RestartedPassFindsWhatAFreshOneFinds)
{
    // Tokens from N on are cut, with what the block pass found for them; tokenizing on from
    // there must give what the analysis of the whole text gave.
    auto tokenizeOn = [](TClientSyntAnalyzer &Client) {
        // Goes on from wherever the client stands, so the same steps serve the first run and each
        // restart. In step the blocks are found along with the tokens; deferred they need the
        // extra pass afterwards.
        const QString &text = Client.Lines()->GetTextStr();
        int pos = Client.NextPos();
        while (!Client.NextToken(text, pos)) {
        }
        if (Client.Owner()->Deferred())
            Client.RunDeferredBlockPass();
    };
    for (unsigned seed = 1; seed <= 120; ++seed) {
        for (bool sync : {true, false}) {
            std::mt19937 random(seed);
            TComponent owner;
            auto *lexer = new TSyntAnalyzer(&owner);
            AddCodeTokens(*lexer);
            RandomRules(*lexer, random);
            lexer->SetAlwaysSyncBlockAnal(sync);
            TBlockRun run(lexer, RandomText(random));
            tokenizeOn(run.Client());
            const QString fresh = run.Ranges() + u'|' + run.LineBreaks();
            const int tokens = run.Client().GetTokenCount();
            // Each round begins with the full analysis that the round before restored. A text of
            // line breaks alone has no tokens, so the last cut would be -1 and is passed over.
            for (int cut : {tokens / 3, tokens / 2, tokens - 1}) {
                if (cut < 0)
                    continue;
                // Tokens and blocks are cut at the same index; ranges or line breaks left from
                // behind the cut would refer to tokens that are gone, or be found a second time.
                run.Client().TruncateTokens(cut);
                run.Client().CutBlocksAt(cut);
                run.Client().SetLastPos(0);
                tokenizeOn(run.Client());
                EXPECT_EQ(run.Ranges() + u'|' + run.LineBreaks(), fresh)
                    << "seed " << seed << " cut " << cut << (sync ? " in step" : " deferred");
            }
        }
    }
}

// The break marks token 0, which survives the cut at 1, but it was found with token 1, which does
// not. It has to be judged by the token that completed the match, or the next run would add it
// again.
TEST(BlockRules, RestartDropsLineBreaksFoundAfterTheCut)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddCodeTokens(*lexer);
    Rule *lb = AddRule(*lexer, "Sep", Rule::btLineBreak);
    AddCond(lb, "(");
    AddCond(lb, "function");
    lb->SetIdentIndex(1); // found with "(", marks the token before it
    lexer->SetAlwaysSyncBlockAnal(true);
    TBlockRun run(lexer, QStringLiteral("function ("));
    run.Client().CompleteAnalysis();
    ASSERT_EQ(run.LineBreaks(), QStringLiteral("0:0"));
    run.Client().TruncateTokens(1);
    run.Client().CutBlocksAt(1);
    EXPECT_EQ(run.LineBreaks(), QString());
}
