// Compiling grammar texts into rules and matching rules backwards over token sequences.

#include "vxSyntGramma.h"
#include "vxSyntGrammaReader.h"
#include "vxSyntGrammaText.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <ostream>
#include <utility>
#include <vector>

#include "QStringPrinter.h"

namespace {

const QStringList TypeNames = {"Unknown", "Comment", "Ident", "Symbol"};
enum { ttUnknown, ttComment, ttIdent, ttSymbol };

// A token sequence written as words: "/*...*/" words are comments, words starting with a letter
// identifiers, everything else symbols.
class TWordTokens : public TTokenHolder {
public:
    explicit TWordTokens(const QString &Words)
    {
        for (const QString &word : Words.split(u' ', Qt::SkipEmptyParts)) {
            int type = ttSymbol;
            if (word.startsWith(u"/*"))
                type = ttComment;
            else if (word.at(0).isLetter())
                type = ttIdent;
            FTokens.emplace_back(type, word);
        }
    }
    int GetTokenCount() const override { return int(FTokens.size()); }
    int GetTokenType(int Index) const override { return FTokens.at(std::size_t(Index)).first; }
    QString GetTokenStr(int Index) const override { return FTokens.at(std::size_t(Index)).second; }
    int Last() const { return GetTokenCount() - 1; }

private:
    std::vector<std::pair<int, QString>> FTokens;
};

QString DescribeRule(const TParserRule *Rule);

QString DescribeItem(const TParserRuleItem *Item)
{
    QString s;
    switch (Item->Kind()) {
    case TParserItemKind::Term: s = u'"' + Item->Text() + u'"'; break;
    case TParserItemKind::TermNoCase: s = u'\'' + Item->Text() + u'\''; break;
    case TParserItemKind::TokenType: s = u'<' + Item->Text() + u'=' + QString::number(Item->TokenType()) + u'>'; break;
    case TParserItemKind::Rule:
        s = Item->OwnRule() ? u'(' + DescribeRule(Item->Rule()) + u')' : Item->Text() + (Item->Rule() ? "" : "?!");
        break;
    }
    if (Item->RepMin() != 1 || Item->RepMax() != 1)
        s += u'{' + QString::number(Item->RepMin()) + u',' + QString::number(Item->RepMax()) + u'}';
    return s;
}

QString DescribeRule(const TParserRule *Rule)
{
    QStringList branches;
    for (int b = 0; b < Rule->GetCount(); ++b) {
        QStringList items;
        const TParserRuleBranch *branch = Rule->GetBranches(b);
        EXPECT_EQ(branch->Rule(), Rule);
        for (int i = 0; i < branch->GetCount(); ++i) {
            EXPECT_EQ(branch->GetItems(i)->Branch(), branch);
            items << DescribeItem(branch->GetItems(i));
        }
        branches << items.join(u' ');
    }
    return branches.join(u" | ");
}

// "Name = items | items;" per rule, one blank between rules; checks the rule indexes on the way.
QString Describe(const TGrammaAnalyzer &Grammar)
{
    QStringList rules;
    for (int r = 0; r < Grammar.GetRuleCount(); ++r) {
        EXPECT_EQ(Grammar.GetRules(r)->Index(), r);
        rules << Grammar.GetRules(r)->Name() + " = " + DescribeRule(Grammar.GetRules(r)) + u';';
    }
    return rules.join(u' ');
}

struct TCompiled {
    TGrammaAnalyzer Grammar;
    explicit TCompiled(const QString &Text, const QStringList &Names = TypeNames)
    {
        Grammar.SetGramma(Text);
        EXPECT_TRUE(Grammar.Compile(Names));
    }
    TParserRule *Rule(const char *Name) const { return Grammar.RuleByName(QString::fromLatin1(Name)); }
};

} // namespace

// ---- Compiling ------------------------------------------------------------------------------------

TEST(GrammaCompile, CallExampleGivesOneRuleOfATypeAndATerm)
{
    TCompiled c("Call = <Identifier> \"(\";", {"Unknown", "Identifier"});
    ASSERT_EQ(c.Grammar.GetRuleCount(), 1);
    const TParserRule *rule = c.Grammar.GetRules(0);
    EXPECT_EQ(rule->Name(), "Call");
    ASSERT_EQ(rule->GetCount(), 1);
    const TParserRuleBranch *branch = rule->GetBranches(0);
    ASSERT_EQ(branch->GetCount(), 2);
    EXPECT_EQ(branch->GetItems(0)->Kind(), TParserItemKind::TokenType);
    EXPECT_EQ(branch->GetItems(0)->TokenType(), 1);
    EXPECT_EQ(branch->GetItems(1)->Kind(), TParserItemKind::Term);
    EXPECT_EQ(branch->GetItems(1)->Text(), "(");
    EXPECT_EQ(branch->GetItems(1)->RepMin(), 1);
    EXPECT_EQ(branch->GetItems(1)->RepMax(), 1);
    EXPECT_TRUE(rule->IsValid());
}

TEST(GrammaCompile, Structure)
{
    struct Case {
        const char *Text;
        const char *Expected;
    };
    const Case cases[] = {
        {"", ""},
        {"A = \"x\" 'y' <ident> B; B = ;", "A = \"x\" 'y' <ident=2> B; B = ;"},
        // repeaters
        {"A = \"a\"* 'b'+ <Symbol>? c;", "A = \"a\"{0,-1} 'b'{1,-1} <Symbol=3>{0,1} c?!;"},
        // alternatives, empty ones included
        {"A = | \"x\" | ;", "A =  | \"x\" | ;"},
        // groups, nested, with repeaters
        {"A = ( \"x\" | ( B )+ )* \"y\"; B = \"b\";", "A = (\"x\" | (B){1,-1}){0,-1} \"y\"; B = \"b\";"},
        // comments anywhere; the block comment may run to the end
        {"A /* c */ = // note\n \"a\" ; /* open", "A = \"a\";"},
        // the ";" before a rule may be left out
        {"A = \"x\" B = \"y\"; C = A", "A = \"x\"; B = \"y\";"},
        {"A = B = C = \"z\";", "A = ; B = ; C = \"z\";"},
        // a last rule without ";" is lost, the rules before it stay
        {"A = \"x\"; B = \"y\"", "A = \"x\";"},
        // malformed rules stop the reading
        {"A = \"x\"; = ; B = \"y\";", "A = \"x\";"},
        {"A = \"x\"; B = \"\" ; C = \"y\";", "A = \"x\";"},
        {"A = \"x\"; B = <> ; C = \"y\";", "A = \"x\";"},
        {"A = \"x\"**; B = \"y\";", ""},
        {"A = (\"x\" ; B = \"y\";", ""},
        {"A = \"x\" ) ; B = \"y\";", "A = \"x\";"},
        {"A = (\"x\") = ;", "A = ;"}, // the group is taken back as a rule start, which it is not
        {"A", ""},
        // characters no word pattern takes are dropped; quotes need their partner on the line
        {"A = \"x ;\n B = <T ; C = # \"c\";", "A = x?!; B = T?!; C = \"c\";"},
        // delimiters go, text inside stays as written
        {"A = \" a \" '<b>' <Ident>;", "A = \" a \" '<b>' <Ident=2>;"},
        {"A = 'it''s';", "A = 'it' 's';"},
    };
    for (const Case &c : cases) {
        TCompiled g(QString::fromUtf8(c.Text));
        EXPECT_EQ(Describe(g.Grammar), QString::fromUtf8(c.Expected)) << c.Text;
    }
}

TEST(GrammaCompile, DeeplyNestedGroupsAreDroppedNotOverflowed)
{
    const int levels[] = {TGrammaReader::MaxNesting - 1, 20000};
    for (int depth : levels) {
        const QString text = "A = " + QString(depth, u'(') + "\"x\"" + QString(depth, u')') + "; B = \"y\";";
        TCompiled g(text);
        EXPECT_EQ(g.Grammar.GetRuleCount(), depth < TGrammaReader::MaxNesting ? 2 : 0) << depth;
    }
}

TEST(GrammaCompile, NamesResolveIgnoringAsciiCase)
{
    TCompiled c("Rule = <IDENT> <ident> other; OTHER = \"o\"; Skip = <comment>;");
    const TParserRuleBranch *branch = c.Rule("rule")->GetBranches(0);
    EXPECT_EQ(branch->GetItems(0)->TokenType(), ttIdent);
    EXPECT_EQ(branch->GetItems(1)->TokenType(), ttIdent);
    EXPECT_EQ(branch->GetItems(2)->Rule(), c.Rule("Other"));
    EXPECT_EQ(c.Grammar.SkipRule(), c.Rule("skip"));
    EXPECT_EQ(c.Rule(""), nullptr);
    EXPECT_EQ(c.Rule("Missing"), nullptr);

    TCompiled twice("A = \"1\"; a = \"2\";");
    EXPECT_EQ(twice.Rule("A"), twice.Grammar.GetRules(0));
    EXPECT_EQ(twice.Grammar.SkipRule(), nullptr);
}

TEST(GrammaCompile, GroupsResolveTheirItemsToo)
{
    TCompiled c("A = ( <Ident> | B )*; B = \"b\";");
    const TParserRuleItem *group = c.Rule("A")->GetBranches(0)->GetItems(0);
    ASSERT_TRUE(group->OwnRule());
    EXPECT_EQ(group->Rule()->Name(), "");
    EXPECT_EQ(group->Rule()->Index(), -1);
    EXPECT_EQ(group->Rule()->GetBranches(0)->GetItems(0)->TokenType(), ttIdent);
    EXPECT_EQ(group->Rule()->GetBranches(1)->GetItems(0)->Rule(), c.Rule("B"));
}

TEST(GrammaCompile, IsValidFlagsWhatIsIncomplete)
{
    struct Case {
        const char *Rule;
        bool Valid;
    };
    const Case cases[] = {
        {"Good", true},    // resolved type, term, rule reference
        {"BadType", false},
        {"BadRef", false},
        {"BadGroup", true}, // the group item has its rule; its own branch shows the fault
        {"Empty", false},  // one branch without items
        {"TwoEmpty", true},
        {"Fine", true},
    };
    TCompiled c("Good = <Ident> 'x' Fine; BadType = <Nope> \"x\"; BadRef = Nowhere; BadGroup = ( <Ident> | <Nope> );"
                "Empty = ; TwoEmpty = | ; Fine = \"f\";");
    for (const Case &k : cases) {
        const TParserRule *rule = c.Rule(k.Rule);
        ASSERT_NE(rule, nullptr) << k.Rule;
        EXPECT_EQ(rule->IsValid(), k.Valid) << k.Rule;
    }
    const TParserRuleBranch *badType = c.Rule("BadType")->GetBranches(0);
    EXPECT_FALSE(badType->IsValid());
    EXPECT_FALSE(badType->GetItems(0)->IsValid());
    EXPECT_TRUE(badType->GetItems(1)->IsValid());
    const TParserRule *group = c.Rule("BadGroup")->GetBranches(0)->GetItems(0)->Rule();
    EXPECT_TRUE(group->GetBranches(0)->IsValid());
    EXPECT_FALSE(group->GetBranches(1)->IsValid());
}

TEST(GrammaCompile, RecompilingReplacesTheRules)
{
    TGrammaAnalyzer g;
    g.SetGramma("A = \"x\"; Skip = <Comment>;");
    g.Compile(TypeNames);
    ASSERT_EQ(g.GetRuleCount(), 2);
    // The type names decide the resolution at each compile.
    g.Compile(QStringList{"Comment"});
    EXPECT_EQ(g.SkipRule()->GetBranches(0)->GetItems(0)->TokenType(), 0);
    g.SetGramma("");
    g.Compile(TypeNames);
    EXPECT_EQ(g.GetRuleCount(), 0);
    EXPECT_EQ(g.SkipRule(), nullptr);
}

// ---- The text property ----------------------------------------------------------------------------

TEST(GrammaText, SettingAndAssigningTheTextCallTheChangeHook)
{
    TGrammaAnalyzer a;
    int calls = 0;
    a.OnChange = [&](QObject *Sender) {
        EXPECT_EQ(Sender, &a);
        ++calls;
    };
    a.SetGramma("A = \"x\";\r\nB = \"y\";\n");
    EXPECT_EQ(a.GetGramma(), "A = \"x\";\r\nB = \"y\";\n"); // kept exactly, line breaks included
    EXPECT_EQ(calls, 1);
    a.setProperty("Gramma", QString("C = ;"));
    EXPECT_EQ(calls, 2);

    TGrammaAnalyzer b;
    b.SetGramma("Z = \"z\";");
    a.Assign(&b);
    EXPECT_EQ(a.GetGramma(), "Z = \"z\";");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(a.GetRuleCount(), 0); // compiling is the owner's business

    TPersistent other;
    EXPECT_THROW(a.Assign(&other), EConvertError);
    EXPECT_EQ(calls, 3);
}

// A component that holds a grammar the way a lexer does: as an owned sub-object.
class TGrammaHolder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TGrammaAnalyzer *Gramma READ Gramma WRITE SetGramma)
public:
    explicit TGrammaHolder(QObject *Owner = nullptr) : TComponent(Owner), FGramma(new TGrammaAnalyzer(this)) {}
    TGrammaAnalyzer *Gramma() const { return FGramma; }
    void SetGramma(TGrammaAnalyzer *Value) { FGramma->Assign(Value); }

private:
    TGrammaAnalyzer *FGramma;
};

TEST(GrammaText, StreamsAsASubPropertyOfItsHolder)
{
    TGrammaHolder empty;
    empty.setObjectName("Holder");
    EXPECT_FALSE(platform::WriteComponentText(&empty).contains("Gramma."));

    TGrammaHolder source;
    source.setObjectName("Holder");
    source.Gramma()->SetGramma("A = \"x\";\r\nB = 'y';");
    const QByteArray text = platform::WriteComponentText(&source);
    EXPECT_TRUE(text.contains("Gramma.Gramma = 'A = \"x\";'#13#10'B = '#39'y'#39';'")) << text.constData();

    TGrammaHolder target;
    int changes = 0;
    target.Gramma()->OnChange = [&](QObject *) { ++changes; };
    platform::ReadComponentText(&target, text);
    EXPECT_EQ(target.Gramma()->GetGramma(), source.Gramma()->GetGramma());
    EXPECT_EQ(changes, 1);
}

// ---- Matching backwards ---------------------------------------------------------------------------

TEST(GrammaMatch, MatchStartTable)
{
    struct Case {
        const char *Grammar; // the rule matched is the first one
        const char *Tokens;
        int TokenIndex;      // -1 = the last token
        int Start;
    };
    const Case cases[] = {
        {"Call = <Ident> \"(\";", "x = foo (", -1, 2},
        {"Call = <Ident> \"(\";", "x = foo )", -1, -1},
        {"Call = <Ident> \"(\";", "( (", -1, -1},
        {"Call = <Ident> \"(\";", "foo (", 0, -1}, // matching goes towards the start only
        // exact and case-free terms; case-free covers ASCII letters only
        {"A = \"abc\";", "ABC", -1, -1},
        {"A = 'abc';", "ABC", -1, 0},
        {"A = 'straße';", "STRAßE", -1, 0},
        {"A = 'é';", "É", -1, -1},
        // the first type name stands for any token; an unknown one for none
        {"A = <Unknown> <unknown>;", "a ; /*c*/", -1, 1},
        {"A = <Nope>;", "a", -1, -1},
        // repeaters
        {"A = \"x\" \"y\"*;", "x", -1, 0},
        {"A = \"x\" \"y\"+;", "x", -1, -1},
        {"A = \"x\" \"y\"+;", "x y y y", -1, 0},
        {"A = \"y\"?;", "y y", -1, 1},
        {"A = \"y\"*;", "z", -1, -1}, // matches, but covers no token
        // greedy and without going back: the repeated item takes the x the last one needed
        {"A = \"x\"* \"x\";", "x x x", -1, 0},
        {"A = \"x\" \"x\"*;", "x x x", -1, -1},
        // groups and references
        {"P = <Ident> ( \"->\" <Ident> )*;", "a -> b -> c", -1, 0},
        {"P = <Ident> ( \"->\" <Ident> )*;", "x = b -> c", -1, 2},
        {"P = <Ident> ( \"->\" <Ident> )*;", "-> b -> c", -1, -1}, // the group took the b
        {"A = B \"!\"; B = \"b\" | \"c\";", "c !", -1, 0},
        {"A = Missing;", "x", -1, -1},
        {"A = \"x\" Missing?;", "x", -1, 0},
        // a rule that matches nothing between its tokens is passed over, however often repeated
        {"A = \"x\" E* \"y\"; E = \"e\"?;", "x y", -1, 0},
        // an empty branch never matches
        {"A = ;", "x", -1, -1},
        {"A = | \"x\";", "x", -1, 0},
        // indexes out of the token range
        {"A = \"x\";", "x", 5, -1},
        {"A = \"x\";", "x", -3, -1},
        {"A = \"x\";", "", -1, -1},
    };
    for (const Case &k : cases) {
        TCompiled c(QString::fromUtf8(k.Grammar));
        ASSERT_GT(c.Grammar.GetRuleCount(), 0) << k.Grammar;
        TWordTokens tokens(QString::fromUtf8(k.Tokens));
        const int from = k.TokenIndex == -1 ? tokens.Last() : k.TokenIndex;
        EXPECT_EQ(c.Grammar.MatchStart(from, c.Grammar.GetRules(0), &tokens), k.Start)
            << k.Grammar << " over " << k.Tokens;
    }
}

TEST(GrammaMatch, LaterAlternativeWinsWhenBothMatch)
{
    TCompiled c("R = <Ident> | \"foo\";");
    TWordTokens tokens("foo");
    const TParserRule *rule = c.Rule("R");
    auto tree = c.Grammar.ParseBackward(0, rule, &tokens);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Branch(), rule->GetBranches(1));

    TWordTokens other("bar");
    tree = c.Grammar.ParseBackward(0, rule, &other);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Branch(), rule->GetBranches(0));
}

TEST(GrammaMatch, TreeKeepsMatchesInBackwardOrder)
{
    TCompiled c("Call = Path \"(\"; Path = <Ident> ( \".\" <Ident> )*;");
    TWordTokens tokens("x = a . b (");
    auto tree = c.Grammar.ParseBackward(tokens.Last(), c.Rule("Call"), &tokens);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->FirstTokenIndex(), 2);
    EXPECT_EQ(tree->LastTokenIndex(), 5);
    ASSERT_EQ(tree->GetCount(), 2);

    // first child: the "(" term, matched first
    auto *paren = dynamic_cast<TParserTermNode *>(tree->GetNodes(0));
    ASSERT_NE(paren, nullptr);
    EXPECT_EQ(paren->TokenIndex(), 5);
    EXPECT_EQ(paren->Item()->Text(), "(");
    EXPECT_EQ(paren->GetCount(), 0);

    // second child: Path, with the repeated group first and the leading name last
    auto *path = dynamic_cast<TParserBranchNode *>(tree->GetNodes(1));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Branch()->Rule(), c.Rule("Path"));
    EXPECT_EQ(path->FirstTokenIndex(), 2);
    EXPECT_EQ(path->LastTokenIndex(), 4);
    ASSERT_EQ(path->GetCount(), 2);
    EXPECT_EQ(path->GetNodes(0)->FirstTokenIndex(), 3);
    EXPECT_EQ(path->GetNodes(0)->LastTokenIndex(), 4);
    EXPECT_EQ(path->GetNodes(1)->FirstTokenIndex(), 2);
}

TEST(GrammaMatch, ChildrenWithoutTokensDoNotHideTheSpan)
{
    // E matches no token at the very end and again in front of the "x".
    TCompiled c("A = E \"x\" E; E = \"e\"*;");
    TWordTokens tokens("q x");
    auto tree = c.Grammar.ParseBackward(1, c.Rule("A"), &tokens);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->GetCount(), 3);
    EXPECT_EQ(tree->GetNodes(0)->FirstTokenIndex(), -1);
    EXPECT_EQ(tree->FirstTokenIndex(), 1);
    EXPECT_EQ(tree->LastTokenIndex(), 1);
}

TEST(GrammaMatch, SkipRuleLetsCommentsStandBetweenTokens)
{
    const char *tokens = "foo /*a*/ /*b*/ ( /*c*/";
    struct Case {
        const char *Grammar;
        int From;
        int Start;
    };
    const Case cases[] = {
        {"Call = <Ident> \"(\"; Skip = <Comment>*;", 3, 0},
        {"Call = <Ident> \"(\"; Skip = <Comment>;", 3, -1},  // one comment only
        {"Call = <Ident> \"(\";", 3, -1},
        // skipping follows a matched token; it does not start the match
        {"Call = <Ident> \"(\"; Skip = <Comment>*;", 4, -1},
        // skipped tokens are not part of the match
        {"Call = \"(\"; Skip = <Comment>*;", 3, 3},
    };
    for (const Case &k : cases) {
        TCompiled c(k.Grammar);
        TWordTokens words(tokens);
        EXPECT_EQ(c.Grammar.MatchStart(k.From, c.Rule("Call"), &words), k.Start) << k.Grammar << " from " << k.From;
    }
}

TEST(GrammaMatch, CircularStackOnlyForARuleReenteredAtTheSameToken)
{
    TWordTokens tokens("x x");
    struct Case {
        const char *Grammar;
        bool Circular;
    };
    const Case cases[] = {
        {"A = \"x\" A;", true},
        {"A = B; B = \"y\" | A;", true},
        {"A = \"x\" | A;", true},       // the later alternative is tried first
        {"A = A | \"x\";", false},
        {"A = \"x\" | A \"x\";", false}, // re-entered one token further back
        {"A = \"x\" (\"y\")?;", false},
        {"A = ((\"x\"));", false},   // groups are rules of their own, all without a name
        {"A = \"x\" (A)?;", true},
        {"Skip = Skip; A = \"x\" \"x\";", true},
    };
    for (const Case &k : cases) {
        TCompiled c(k.Grammar);
        const TParserRule *rule = c.Rule("A");
        if (k.Circular) {
            try {
                c.Grammar.ParseBackward(tokens.Last(), rule, &tokens);
                ADD_FAILURE() << "no exception for " << k.Grammar;
            } catch (const EGrammaError &e) {
                EXPECT_EQ(e.Message(), "Circular stack") << k.Grammar;
            }
            EXPECT_THROW(c.Grammar.MatchStart(tokens.Last(), rule, &tokens), EGrammaError) << k.Grammar;
        } else {
            EXPECT_NO_THROW(c.Grammar.ParseBackward(tokens.Last(), rule, &tokens)) << k.Grammar;
        }
    }
}

TEST(GrammaMatch, DeepRecursionEndsWithoutAMatch)
{
    // Every list element nests the rule once more.
    TCompiled c("L = \"x\" | L \",\" \"x\";");
    struct Case {
        int Elements;
        int Start;
    };
    const Case cases[] = {
        {1, 0},
        {TGrammaAnalyzer::MaxMatchDepth, 0},
        {TGrammaAnalyzer::MaxMatchDepth + 1, -1},
        {20000, -1},
    };
    for (const Case &k : cases) {
        QStringList words;
        for (int i = 0; i < k.Elements; ++i)
            words << (i ? ", x" : "x");
        TWordTokens tokens(words.join(u' '));
        EXPECT_EQ(c.Grammar.MatchStart(tokens.Last(), c.Rule("L"), &tokens), k.Start) << k.Elements;
    }
}

TEST(GrammaMatch, ExponentialRetriesEndWithoutAMatch)
{
    // Each rule matches the next one, fails on the "p" before it, and matches it again through its
    // first alternative: the work doubles per rule.
    const auto chain = [](int Rules) {
        QString text;
        for (int i = 0; i < Rules; ++i)
            text += QString("R%1 = R%2 | \"p\" R%2;\n").arg(i).arg(i + 1);
        return text + QString("R%1 = \"x\";").arg(Rules);
    };
    struct Case {
        int Rules;
        int Start;
    };
    const Case cases[] = {{8, 0}, {40, -1}};
    TWordTokens tokens("x");
    for (const Case &k : cases) {
        TCompiled c(chain(k.Rules));
        EXPECT_EQ(c.Grammar.MatchStart(0, c.Rule("R0"), &tokens), k.Start) << k.Rules;
    }
}

// The tokens of a real analysis: the called path in front of a "(", comments skipped, found the
// way the parameter hint looks for it.
TEST(GrammaMatch, OverTheTokensOfAnAnalysis)
{
    TSyntAnalyzer lexer;
    const struct {
        const char *Expression;
        int Type;
    } rules[] = {{"/\\*.*?\\*/", ttComment}, {"\\w+", ttIdent}, {"[\\(\\)\\.;=]", ttSymbol}};
    for (const auto &r : rules) {
        TTokenRule *rule = lexer.TokenRules()->Add();
        rule->SetExpression(QString::fromLatin1(r.Expression));
        rule->SetTokenType(r.Type);
    }
    const QString text = "x = obj . /* a */ items . count /* b */ (";
    TSyntMemoStrings lines;
    lines.SetTextStr(text);
    TParserResults results(&lexer, nullptr, [&lines] { return &lines; });
    int pos = results.NextPos();
    while (!results.NextToken(text, pos)) {
    }
    ASSERT_EQ(results.GetTokenCount(), 10);

    TCompiled c("Skip = <Comment>*; Call = Path \"(\"; Path = <Ident> ( \".\" <Ident> )*;");
    auto tree = c.Grammar.ParseBackward(results.GetTokenCount() - 1, c.Rule("Call"), &results);
    ASSERT_TRUE(tree);
    const TParserNode *path = tree->GetNodes(1);
    const int start = results.GetTokens(path->FirstTokenIndex())->StartPos;
    const int end = results.GetTokens(path->LastTokenIndex())->EndPos;
    EXPECT_EQ(text.mid(start, end - start), "obj . /* a */ items . count");
    EXPECT_EQ(c.Grammar.MatchStart(results.GetTokenCount() - 1, c.Rule("Call"), &results), 2);
}

// A grammar that describes grammar texts, matched over the words of grammar texts.
TEST(GrammaMatch, GrammarOfGrammars)
{
    class TGrammaWords : public TTokenHolder {
    public:
        explicit TGrammaWords(const QString &Text) : FWords(SplitGrammaText(Text)) {}
        int GetTokenCount() const override { return int(FWords.size()); }
        int GetTokenType(int Index) const override { return int(FWords.at(std::size_t(Index)).Kind); }
        QString GetTokenStr(int Index) const override { return FWords.at(std::size_t(Index)).Text; }

    private:
        std::vector<TGrammaToken> FWords;
    };
    const QStringList kinds = {"Comment", "Term", "TermNoCase", "TokenType", "Name", "Equal",
                               "Or", "Stop", "Repeater", "Open", "Close"};
    TCompiled c("rule = <Name> \"=\" branches \";\";\n"
                "branches = branch ( \"|\" branch )*;\n"
                "branch = item*;\n"
                "item = ( <Term> | <TermNoCase> | <TokenType> | <Name> | \"(\" branches \")\" ) ( '*' | '+' | '?' )?;\n",
                kinds);
    ASSERT_EQ(c.Grammar.GetRuleCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(c.Grammar.GetRules(r)->IsValid()) << r;

    struct Case {
        const char *Text;
        int Start; // of the rule that ends the text
    };
    const Case cases[] = {
        {"A = \"x\" ( B | 'c' )* <T>+;", 0},
        {"A = ;", 0},
        {"A = x; B = | y | (z);", 4},
        {"A = ( x ;", -1},
        {"A = x )*;", -1},
        {"= x;", -1},
    };
    for (const Case &k : cases) {
        TGrammaWords words(QString::fromUtf8(k.Text));
        EXPECT_EQ(c.Grammar.MatchStart(words.GetTokenCount() - 1, c.Rule("rule"), &words), k.Start) << k.Text;
    }
}

TEST(GrammaMatch, NothingToMatchWithoutRuleOrTokens)
{
    TCompiled c("A = \"x\";");
    TWordTokens tokens("x");
    EXPECT_FALSE(c.Grammar.ParseBackward(0, nullptr, &tokens));
    EXPECT_FALSE(c.Grammar.ParseBackward(0, c.Rule("A"), nullptr));
    EXPECT_EQ(c.Grammar.MatchStart(0, nullptr, &tokens), -1);
}

#include "vxSyntGramma_test.moc"
