// The lexer as stream data: a lexer written and read back describes the same language, with
// its name references resolved in the lexer that was read, and its sub-lexer links in place.

#include "vxSyntAnalTokenize.h"

#include <gtest/gtest.h>

using namespace synttest;

namespace {

class LexerStream : public testing::Test {
protected:
    void SetUp() override
    {
        php = NewLexer("Php");
        AddTokenRule(*php, "Var", "\\$\\w+", 2);
        AddTokenRule(*php, "Sym", "[=;]", 3);

        html = NewLexer("Html");
        html->SetLexerName(QStringLiteral("HTML"));
        html->SetExtentions(QStringLiteral("htm html"));
        html->SetParseEndOfLine(true);
        TSyntaxFormat *tag = html->Formats()->Add();
        tag->SetDisplayName(QStringLiteral("Tag"));
        tag->SetBgColor(clYellow);
        TTokenRule *tags = AddTokenRule(*html, "Tags", "</?\\w+>", 4);
        tags->SetStyleName(QStringLiteral("Tag"));
        tags->SetColumnFrom(1);
        tags->SetStatesAbsent(8);
        AddTokenRule(*html, "Eol", "\\n");
        AddTokenRule(*html, "Text", "[^<\\s]+");
        TSubAnalyzerRule *script = AddSubLexerRule(*html, php, "<\\?php", "\\?>", true);
        script->SetStyleName(QStringLiteral("Tag"));
        script->SetToTextEnd(true);
        TCodeTemplate *bold = html->CodeTemplates()->Add();
        bold->SetName(QStringLiteral("b"));
        bold->Code()->Add(QStringLiteral("<b>|</b>"));
    }

    TSyntAnalyzer *NewLexer(const QString &Name)
    {
        auto *lexer = new TSyntAnalyzer(&owner);
        lexer->SetName(Name);
        return lexer;
    }

    TComponent owner;
    TSyntAnalyzer *php = nullptr;
    TSyntAnalyzer *html = nullptr;
};

TEST_F(LexerStream, WritesRulesWithTheirNamesAndAlwaysTheColumns)
{
    const QByteArray text = html->SaveToText();
    const std::vector<const char *> lines = {"object Html: TSyntAnalyzer\r\n", "      StyleName = 'Tag'\r\n",
                                             "      TokenType = 4\r\n", "      ColumnFrom = 1\r\n",
                                             "      ColumnTo = 0\r\n", "      StatesAbsent = 8\r\n",
                                             "      SyntAnalyzer = Php\r\n", "      ToTextEnd = True\r\n",
                                             "  Extentions = 'htm html'\r\n", "  ParseEndOfLine = True\r\n"};
    for (const char *line : lines)
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    for (const char *absent : {"StatesAdd", "AlwaysEnabled", "SkipSpaces", "FromTextBegin", "BlockName"})
        EXPECT_FALSE(text.contains(absent)) << absent << " has its default";
}

TEST_F(LexerStream, ReadsBackTheSameLanguage)
{
    const QByteArray text = html->SaveToText();
    TSyntAnalyzer *copy = NewLexer("Copy");
    copy->LoadFromText(text);

    EXPECT_EQ(copy->objectName(), "Copy") << "a lexer keeps its own name while it reads itself";
    EXPECT_EQ(copy->LexerName(), "HTML");
    EXPECT_TRUE(copy->ParseEndOfLine());
    ASSERT_EQ(copy->TokenRules()->Count(), 3);
    TTokenRule *tags = copy->TokenRules()->GetItems(0);
    EXPECT_EQ(tags->Style(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    EXPECT_NE(tags->Style(), nullptr);
    EXPECT_EQ(tags->StyleName(), "Tag");
    ASSERT_EQ(copy->SubAnalyzers()->Count(), 1);
    TSubAnalyzerRule *script = copy->SubAnalyzers()->GetItems(0);
    EXPECT_EQ(script->SyntAnalyzer(), php);
    EXPECT_EQ(script->Style(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    EXPECT_TRUE(php->Parents().contains(copy));
    EXPECT_EQ(copy->CodeTemplates()->TemplateByName(QStringLiteral("B"))->Code()->Text(), "<b>|</b>\r\n");

    const QString sample = QStringLiteral("<p>a <?php $x = $y; ?>\nb</p>");
    EXPECT_EQ(Tokenize(*copy, sample, true).replace(QStringLiteral("Copy."), QStringLiteral("Html.")),
              Tokenize(*html, sample, true));
    EXPECT_EQ(copy->SaveToText(), QByteArray(text).replace("object Html:", "object Copy:"));
}

TEST_F(LexerStream, ReadingReplacesTheRulesAndTheirSubLexerLinks)
{
    TSyntAnalyzer *other = NewLexer("Other");
    TSyntAnalyzer *target = NewLexer("Target");
    AddTokenRule(*target, "Old", "x");
    AddSubLexerRule(*target, other, "a", "b");
    ASSERT_TRUE(other->Parents().contains(target));

    target->LoadFromText(html->SaveToText());
    EXPECT_FALSE(other->Parents().contains(target));
    EXPECT_TRUE(php->Parents().contains(target));
    EXPECT_EQ(target->TokenRules()->GetItems(0)->DisplayName(), "Tags");
}

TEST_F(LexerStream, WorksOutDeferringAfterReading)
{
    php->TokenRules()->GetItems(0)->SetStatesAdd(1); // token rules may change states freely
    html->SubAnalyzers()->GetItems(0)->SetStatesRemove(2);
    ASSERT_FALSE(html->Deferred());
    TSyntAnalyzer *copy = NewLexer("Copy");
    ASSERT_TRUE(copy->Deferred());
    copy->LoadFromText(html->SaveToText());
    EXPECT_FALSE(copy->Deferred());
    EXPECT_TRUE(php->Deferred());
}

TEST(Lexer, ResultsOutlivingTheirLexerForgetIt)
{
    auto lexer = std::make_unique<TSyntAnalyzer>();
    AddTokenRule(*lexer, "Word", "\\w+");
    TTokenizeRun run(lexer.get(), "a b");
    run.RunToEnd();
    ASSERT_EQ(lexer->Clients().size(), 1);
    lexer.reset();
    EXPECT_EQ(run.Results().Owner(), nullptr);
    int pos = 1;
    EXPECT_TRUE(run.Results().NextToken(run.Text(), pos)) << "no lexer, nothing more to find";
}

} // namespace
