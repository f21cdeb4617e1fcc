// Range names: the %-macros of name, group, collapse and auto-close formats expanded over the
// tokens of a small analysed document and hand-made ranges around them (nested, closed, open,
// without an end rule), and the cutting and indenting of auto-close texts.

#include "vxSyntAnalClient.h"
#include "vxSyntAnalRangeNames.h"
#include "vxSyntAnalTokenize.h"

#include <gtest/gtest.h>

#include <map>

using namespace synttest;
using namespace rangenames;

namespace {

using Rule = TTagBlockCondition;

// Token indexes of the document:
//    0 class  1 Shop  2 {
//    3 function  4 buy  5 (  6 a  7 ,  8 b  9 )  10 {
//   11 return  12 s1  13 [  14 0  15 ]  16 ;
//   17 }
//   18 }
const QString kText = QStringLiteral("class Shop {\n"
                                     "  function buy ( a , b ) {\n"
                                     "    return s1 [ 0 ] ;\n"
                                     "  }\n"
                                     "}\n");

// The document, its tokens, and four ranges:
//   Class - tokens 0..17, reference tokens 2 ("{") and 18 (its end rule looks one token on);
//   Func  - tokens 3..17 inside Class, reference tokens 3 and 17;
//   Ret   - open from token 11 inside Func, start reference token 12 ("s1");
//   Args  - tokens 5..9 inside Func, whose rule has no end rule; start reference token 5.
class RangeNames : public testing::Test {
protected:
    RangeNames()
    {
        AddTokenRule(*FLexer, "Word", "\\w+");
        AddTokenRule(*FLexer, "Symbol", "[^\\w\\s]");
        Rule *closeBrace = AddRule("CloseBrace", Rule::btRangeEnd);
        Rule *closeClass = AddRule("CloseClass", Rule::btRangeEnd);
        closeClass->SetBlockOffset(1);

        Rule *classRule = AddRule("Class");
        classRule->SetBlockOffset(2);
        classRule->SetBlockEndCond(closeClass);
        Rule *funcRule = AddRule("Func");
        funcRule->SetBlockEndCond(closeBrace);
        Rule *retRule = AddRule("Ret");
        retRule->SetBlockOffset(1);
        retRule->SetBlockEndCond(closeBrace);
        Rule *argsRule = AddRule("Args");
        argsRule->SetNoEndRule(true);

        FLines.SetTextStr(kText);
        FClient = std::make_unique<TClientSyntAnalyzer>(FLexer, nullptr, [this] { return &FLines; });
        FClient->CompleteAnalysis();
        TTextRange *cls = AddRange("Class", classRule, 0, 17, 1, nullptr);
        TTextRange *func = AddRange("Func", funcRule, 3, 17, 4, cls);
        AddRange("Ret", retRule, 11, -1, 12, func);
        AddRange("Args", argsRule, 5, 9, 5, func);
    }

    Rule *AddRule(const QString &Name, Rule::TTagBlockType Type = Rule::btRangeStart)
    {
        Rule *r = FLexer->BlockRules()->Add();
        r->SetDisplayName(Name);
        r->SetBlockType(Type);
        return r;
    }

    TTextRange *AddRange(const QString &Name, Rule *R, int Start, int End, int Ident, TTextRange *Parent)
    {
        auto range = std::make_unique<TTextRange>(R, FClient->GetTokens(Start)->StartPos);
        range->StartIdx = Start;
        range->EndIdx = End;
        range->IdentIdx = Ident;
        range->Parent = Parent;
        return (FRanges[Name] = std::move(range)).get();
    }

    // Changing a rule clears the analysis; the ranges here are made by hand and stay.
    void Reanalyze() { FClient->CompleteAnalysis(); }

    TTextRange *Range(const QString &Name) { return FRanges.at(Name).get(); }
    Rule *RuleOf(const QString &Name) { return Range(Name)->Rule; }
    QString Format(const QString &Fmt, const QString &RangeName) { return FClient->FormatRangeName(Fmt, Range(RangeName)); }

    TComponent FOwner;
    TSyntAnalyzer *FLexer = new TSyntAnalyzer(&FOwner);
    TSyntMemoStrings FLines;
    std::unique_ptr<TClientSyntAnalyzer> FClient;
    std::map<QString, std::unique_ptr<TTextRange>> FRanges;
};

TEST_F(RangeNames, FixtureTokens)
{
    ASSERT_EQ(FClient->GetTokenCount(), 19);
    EXPECT_EQ(FClient->GetTokenStr(12), QStringLiteral("s1"));
    EXPECT_EQ(FClient->GetTokenStr(18), QStringLiteral("}"));
}

struct TMacroCase {
    const char *Range;
    const char *Format;
    const char *Expected;
};

const TMacroCase kMacroCases[] = {
    // Start and end reference tokens, numbers counting back (negative: forward).
    {"Func", "%s0 ...", "function ..."},
    {"Func", "%s1 ...", "{ ..."},
    {"Func", "%s-1 = %s0", "buy = function"},
    {"Func", "%s0.%s-2", "function.("},
    {"Func", "%S0/%E0", "function/}"},
    {"Func", "%s+1", "{"},
    {"Func", "%e1", ";"},
    {"Class", "%s0 %e0 %e1", "{ } }"},
    {"Class", "%s2 %s1", "class Shop"},
    {"Func", "%s-100|%s4", "|"}, // indexes outside the tokens insert nothing
    // Without a number (and no search) there is no macro.
    {"Func", "%s", "%s"},
    {"Func", "%s x", "%s x"},
    {"Func", "%e", "%e"},
    {"Func", "%x0", "%x0"},
    // A trailing percent sign, and percent signs before other text.
    {"Func", "50%", "50%"},
    {"Func", "%", "%"},
    {"Func", "100% sure", "100% sure"},
    // The outer percent sign reads the inner macro's text as its own.
    {"Func", "%%s0", "%function"},
    {"Ret", "%%s0", "return"}, // "%s1" after the inner expansion
    // Names between colons are skipped; a missing closing colon is no macro.
    {"Func", "%:head:s0", "function"},
    {"Func", "%:a%b:s0", "function"},
    {"Func", "%:head s0", "%:head s0"},
    // Parents.
    {"Func", "%ps0", "{"},
    {"Ret", "%PPs2", "class"},
    {"Func", "x%pps0", ""},
    {"Class", "x%ps0", ""},
    // E on an open range names no token; searching from there fails.
    {"Ret", "%s0", "s1"},
    {"Ret", "x%e0y", "xy"},
    {"Ret", "x%e[return]0y", ""},
    {"Args", "x%e0y", "xy"},
    // Searches: forward to the end reference token, backward to the start reference token.
    {"Func", "%s[buy]0", "buy"},
    {"Func", "%s[buy]", "buy"},
    {"Func", "%s[buy]1", "function"},
    {"Func", "%e[return]0", "return"},
    {"Func", "%e[return]-1", "s1"},
    {"Func", "%s[ buy ]0", "}"}, // blanks are kept: no match, one past the end reference
    {"Func", "%e[ buy ]0", "{"}, // ... one before the start reference
    {"Func", "%s[\tbuy\r\n]0", "buy"},
    {"Func", "%s[\\]]0", "]"},
    {"Func", "%s[\\,]-1", "b"},
    {"Func", "%s[Buy]0", "}"}, // case-sensitive
    // Malformed searches stay literal.
    {"Func", "%s[", "%s["},
    {"Func", "%s[buy", "%s[buy"},
    {"Func", "%s[buy\\]", "%s[buy\\]"},
    {"Func", "%s[]0", "%s[]0"},
    {"Func", "%s[\t]0", "%s[\t]0"},
    // A forward search needs an end rule.
    {"Args", "%s0", "("},
    {"Args", "x%s[b]0", ""},
    {"Args", "x%e[a]0", ""},
    // Lines around a token.
    {"Func", "%sL0", "  function"},
    {"Func", "%sl-1", "  function buy"},
    {"Func", "%sZ0", "function buy ( a , b ) {"},
    {"Func", "%sz-1", "buy ( a , b ) {"},
    {"Func", "%eL0|%eZ0", "  }|}"},
    {"Class", "%sZ1", "Shop {"},
    {"Func", "%sL", "%sL"},
    {"Func", "%sL[buy]0", "%sL[buy]0"}, // no search with a mode
    // Runs of tokens.
    {"Func", "%s0~e0", "function buy ( a , b ) { return s1 [ 0 ] ; }"},
    {"Func", "%s0~e0~3", "function buy ( ..."},
    {"Func", "%s0~e0~15", "function buy ( a , b ) { return s1 [ 0 ] ; }"},
    {"Func", "%s0~e0~14", "function buy ( a , b ) { return s1 [ 0 ] ; ..."},
    {"Func", "%s0~3", "function buy ( ..."},
    {"Func", "%sL0~5", "function buy ( a , ..."}, // a run replaces the mode
    {"Func", "%s-1~[)]0", "buy ( a , b )"},
    {"Func", "%s-1~[)]1", "buy ( a , b"},
    {"Func", "%s0~ps0", "{ function"},
    {"Func", "%e0~pe0", "} }"},
    {"Func", "%e0~e[{]0", "{ return s1 [ 0 ] ; }"},
    {"Args", "%s0~s-4", "( a , b )"},
    {"Func", "%s0~", "function~"},
    {"Func", "%s0~e0~", "function buy ( a , b ) { return s1 [ 0 ] ; }~"},
    {"Func", "%s0~e0~x", "function buy ( a , b ) { return s1 [ 0 ] ; }~x"},
    {"Func", "%s0~x", "%s0~x"},
    {"Func", "%s0~e", "%s0~e"},
    {"Func", "%sL0~e0", "%sL0~e0"},
    {"Func", "x%s0~ppps0", ""},
    {"Ret", "a%s0~e0b", "ab"},
    {"Args", "x%s0~3", ""},
    {"Args", "x%s0~[)]0", ""},
    // Signs without digits and numbers beyond 32 bits fail.
    {"Func", "x%s-", ""},
    {"Func", "x%s+y", ""},
    {"Func", "x%s99999999999", ""},
    {"Func", "x%s0~e0~99999999999", ""},
    {"Func", "x%s-2147483648", "x"},
};

TEST_F(RangeNames, MacroTable)
{
    for (const TMacroCase &c : kMacroCases) {
        SCOPED_TRACE(testing::Message() << c.Range << " " << c.Format);
        EXPECT_EQ(Format(QString::fromUtf8(c.Format), QString::fromUtf8(c.Range)), QString::fromUtf8(c.Expected));
    }
}

TEST_F(RangeNames, FormatsOfTheRule)
{
    RuleOf("Func")->SetNameFmt("%s-1~[)]0");
    RuleOf("Func")->SetGroupFmt("%pS1");
    RuleOf("Func")->SetCollapseFmt("%s0...%e0");
    RuleOf("Ret")->SetNameFmt("%e0");
    RuleOf("Class")->SetNameFmt("%ps0");
    Reanalyze();

    EXPECT_EQ(FClient->GetRangeName(Range("Func")), QStringLiteral("buy ( a , b )"));
    EXPECT_EQ(FClient->GetRangeGroup(Range("Func")), QStringLiteral("Shop"));
    EXPECT_EQ(FClient->GetCollapsedText(Range("Func")), QStringLiteral("function...}"));
    // An empty or failed expansion, or no format at all, falls back to the identifying token.
    EXPECT_EQ(FClient->GetRangeName(Range("Ret")), QStringLiteral("s1"));
    EXPECT_EQ(FClient->GetRangeName(Range("Class")), QStringLiteral("Shop"));
    EXPECT_EQ(FClient->GetRangeName(Range("Args")), QStringLiteral("("));
    EXPECT_EQ(FClient->GetRangeGroup(Range("Args")), QString());
    EXPECT_EQ(FClient->GetCollapsedText(Range("Args")), QString());
    Range("Args")->IdentIdx = 40;
    EXPECT_EQ(FClient->GetRangeName(Range("Args")), QString());
    EXPECT_EQ(FClient->GetRangeName(nullptr), QString());
}

TEST_F(RangeNames, AutoCloseTextWithIndent)
{
    RuleOf("Func")->SetAutoCloseText("}");
    Reanalyze();
    EXPECT_EQ(FClient->GetAutoCloseText(Range("Func"), "  "), QStringLiteral("  }"));
    RuleOf("Func")->SetAutoCloseText("}\n// end of %s-1");
    Reanalyze();
    EXPECT_EQ(FClient->GetAutoCloseText(Range("Func"), "  "), QStringLiteral("  }\r\n  // end of buy"));
    RuleOf("Func")->SetAutoCloseText("%pps0\r\n}");
    Reanalyze();
    EXPECT_EQ(FClient->GetAutoCloseText(Range("Func"), "  "), QString());
    EXPECT_EQ(FClient->GetAutoCloseText(Range("Args"), "  "), QString());
}

TEST(RangeNameLines, IndentLines)
{
    const struct {
        const char *Text;
        const char *Indent;
        const char *Expected;
    } cases[] = {
        {"}", "  ", "  }"},
        {"end;\r\nbegin", "  ", "  end;\r\n  begin"},
        {"a\nb\rc", "\t", "\ta\r\n\tb\r\n\tc"},
        {"a\n\nb", ">", ">a\r\n>\r\n>b"},
        {"a\r\r\nb", "", "a\r\n\r\nb"},
        {"a\r\n", "", "a"}, // a final line break starts no further line
        {"x", "", "x"},
        {"", "  ", ""},
        {"\n", "", "\r\n"}, // one empty line: two characters stay
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IndentLines(QString::fromUtf8(c.Text), QString::fromUtf8(c.Indent)), QString::fromUtf8(c.Expected));
    }
}


// Random formats over every range: the expansion never reads outside the format or the tokens
// (checked by the bounds assertions and the sanitizers), and text without a percent sign is
// never changed.
TEST_F(RangeNames, RandomFormatsStayInBounds)
{
    const QString alphabet = QStringLiteral("%%%:PpSsEeLlZz[[]]\\~~0129-+ x\t");
    quint32 seed = 20261216;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int n = 0; n < 4000; ++n) {
        QString format;
        for (int len = int(next() % 14); len > 0; --len)
            format += alphabet[int(next() % alphabet.size())];
        for (const char *name : {"Class", "Func", "Ret", "Args"}) {
            const QString result = Format(format, QString::fromUtf8(name));
            if (!format.contains(u'%')) {
                EXPECT_EQ(result, format);
            }
        }
    }
}

// Ranges made by the block pass: functions from the word function to the closing brace, named
// after their head; the last one is still open at the end of the text.
TEST(RangeNamesOfAnalysis, FunctionsNamedAfterTheirHead)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddTokenRule(*lexer, "Var", "\\$\\w+");
    AddTokenRule(*lexer, "Word", "\\w+");
    AddTokenRule(*lexer, "Symbol", "[^\\w\\s]");
    Rule *close = lexer->BlockRules()->Add();
    close->SetBlockType(Rule::btRangeEnd);
    close->ConditionList()->Add()->SetTagText("}");
    Rule *func = lexer->BlockRules()->Add();
    func->ConditionList()->Add()->SetTagText("{");
    func->ConditionList()->Add()->SetCondType(TSingleTagCondition::tcSkip);
    func->ConditionList()->Add()->SetTagText("function");
    func->SetRefToCondEnd(true);
    func->SetIdentIndex(-1);
    func->SetBlockEndCond(close);
    func->SetNameFmt("%s-1~[)]0");
    func->SetGroupFmt("Functions");
    func->SetCollapseFmt("%sZ0 ... %e0");
    func->SetAutoCloseText("}\n// %s-1");

    TSyntMemoStrings lines;
    lines.SetTextStr("function buy($item, $count) {\n  return $count;\n}\nfunction open() {\n  x");
    TClientSyntAnalyzer client(lexer, nullptr, [&lines] { return &lines; });
    client.CompleteAnalysis();
    ASSERT_EQ(client.GetRangeCount(), 2);
    const TTextRange *buy = client.GetRanges(0);
    const TTextRange *open = client.GetRanges(1);
    ASSERT_FALSE(open->IsClosed());

    EXPECT_EQ(client.GetRangeName(buy), QStringLiteral("buy ( $item , $count )"));
    EXPECT_EQ(client.GetRangeGroup(buy), QStringLiteral("Functions"));
    EXPECT_EQ(client.GetCollapsedText(buy), QStringLiteral("function buy($item, $count) { ... }"));
    // An open range: the search for ")" has no end to run to and stays at the name; E names no
    // token.
    EXPECT_EQ(client.GetRangeName(open), QStringLiteral("open"));
    EXPECT_EQ(client.GetCollapsedText(open), QStringLiteral("function open() { ... "));
    EXPECT_EQ(client.GetAutoCloseText(open, QStringLiteral("    ")), QStringLiteral("    }\r\n    // open"));
}


// A token that takes its line break along: Z ends at the line of its last character, without
// the break, and L starts at the line of its first character.
TEST(RangeNamesOfAnalysis, LineModesAroundATokenWithItsLineBreak)
{
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    AddTokenRule(*lexer, "Comment", "//[^\\n]*\\n");
    AddTokenRule(*lexer, "Word", "\\w+");
    Rule *rule = lexer->BlockRules()->Add();
    TSyntMemoStrings lines;
    lines.SetTextStr("a // note\nb c\n");
    TClientSyntAnalyzer client(lexer, nullptr, [&lines] { return &lines; });
    client.CompleteAnalysis();
    ASSERT_EQ(client.GetTokenCount(), 4);
    ASSERT_EQ(client.GetTokenStr(1), QStringLiteral("// note\n"));

    TTextRange range(rule, 0);
    range.StartIdx = 1;
    EXPECT_EQ(client.FormatRangeName("%sZ0|%sL0", &range), QStringLiteral("// note|a // note\n"));
    EXPECT_EQ(client.FormatRangeName("%sZ-1|%sL-1", &range), QStringLiteral("b c|b"));
}

} // namespace
