// The lexer as stream data: a lexer written and read back describes the same language, with
// its name references resolved in the lexer that was read, and its sub-lexer links in place.

#include "vxSyntAnalTokenize.h"

#include <gtest/gtest.h>

using namespace synttest;

namespace {

// Each test starts from a fresh pair of lexers: html, whose sub-lexer rule runs php between the
// two script marks, and php itself. Both belong to owner, and so do the lexers that tests add
// through NewLexer, so no test deletes one. The link to php is written as a name, and the tests
// expect that name to lead a second lexer under the same owner back to this very php object.
class LexerStream : public testing::Test {
protected:
    // php has to exist before html, because the sub-lexer rule takes a pointer to it. The style
    // Tag is likewise added and named before a rule refers to it by name. The values set here
    // differ from the defaults on purpose: a property at its default can be left out of the text,
    // and losing it on the way would go unnoticed.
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

// Unset properties are left out of the text, with ColumnFrom and ColumnTo as the exception: SetUp
// never sets ColumnTo, yet its line with 0 has to appear.
TEST_F(LexerStream, WritesRulesWithTheirNamesAndAlwaysTheColumns)
{
    const QByteArray text = html->SaveToText();
    // The indent and the line end are part of what is looked for. Six spaces place a property in a
    // collection item, two spaces on the lexer itself, and the closing CRLF keeps a value such as
    // 4 from matching 40.
    const std::vector<const char *> lines = {"object Html: TSyntAnalyzer\r\n", "      StyleName = 'Tag'\r\n",
                                             "      TokenType = 4\r\n", "      ColumnFrom = 1\r\n",
                                             "      ColumnTo = 0\r\n", "      StatesAbsent = 8\r\n",
                                             "      SyntAnalyzer = Php\r\n", "      ToTextEnd = True\r\n",
                                             "  Extentions = 'htm html'\r\n", "  ParseEndOfLine = True\r\n"};
    for (const char *line : lines)
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    // Only the bare names are searched for, so a default written with whatever value fails too.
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
    // The comparison before this one would also hold if both sides were null, so the style has to
    // be shown to exist as well.
    EXPECT_NE(tags->Style(), nullptr);
    EXPECT_EQ(tags->StyleName(), "Tag");
    ASSERT_EQ(copy->SubAnalyzers()->Count(), 1);
    TSubAnalyzerRule *script = copy->SubAnalyzers()->GetItems(0);
    EXPECT_EQ(script->SyntAnalyzer(), php);
    EXPECT_EQ(script->Style(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    EXPECT_TRUE(php->Parents().contains(copy));
    // The template was saved as "b" and is asked for as "B": template names are found without
    // regard to case, unlike style names.
    EXPECT_EQ(copy->CodeTemplates()->TemplateByName(QStringLiteral("B"))->Code()->Text(), "<b>|</b>\r\n");

    // The sample passes through tags, plain text, a script section with its own tokens, and a line
    // end, so rules of both lexers take part.
    const QString sample = QStringLiteral("<p>a <?php $x = $y; ?>\nb</p>");
    // The token listing carries the name of the lexer, which differs between the two. Mapping
    // "Copy." to "Html." leaves only real differences in the tokens.
    EXPECT_EQ(Tokenize(*copy, sample, true).replace(QStringLiteral("Copy."), QStringLiteral("Html.")),
              Tokenize(*html, sample, true));
    // Saving the copy again has to give the same bytes apart from the name in the header, which
    // covers properties not compared one by one above.
    EXPECT_EQ(copy->SaveToText(), QByteArray(text).replace("object Html:", "object Copy:"));
}

// The target starts with a rule and a sub-lexer link of its own. Reading has to drop both,
// including the entry that the old sub-lexer keeps in its Parents, and then enter the target in
// the Parents of php.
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

// Deferred has to be worked out from the rules once they are read. The state change sits on the
// sub-lexer rule of html, which stops html and its copy from deferring; php is merely used by them
// and still defers, even with a token rule that adds a state.
TEST_F(LexerStream, WorksOutDeferringAfterReading)
{
    php->TokenRules()->GetItems(0)->SetStatesAdd(1); // token rules may change states freely
    html->SubAnalyzers()->GetItems(0)->SetStatesRemove(2);
    ASSERT_FALSE(html->Deferred());
    TSyntAnalyzer *copy = NewLexer("Copy");
    // A new lexer without rules defers, so the false after the load can only come from what was
    // read.
    ASSERT_TRUE(copy->Deferred());
    copy->LoadFromText(html->SaveToText());
    EXPECT_FALSE(copy->Deferred());
    EXPECT_TRUE(php->Deferred());
}

// ---- The styles of the editor's own marks -------------------------------------------------------

TEST(LexerStyles, ReferencesFollowTheirStyles)
{
    // A new lexer is not empty: it already has one style, "Marked block" at index 0, and its
    // MarkedBlock refers to it.
    TSyntAnalyzer lexer;
    ASSERT_NE(lexer.MarkedBlock(), nullptr);
    EXPECT_EQ(lexer.MarkedBlock(), lexer.Formats()->GetItems(0));
    EXPECT_EQ(lexer.MarkedBlockStyle(), "Marked block");

    TSyntaxFormat *current = lexer.Formats()->Add();
    current->SetDisplayName(QStringLiteral("Current"));
    TSyntaxFormat *search = lexer.Formats()->Add();
    search->SetDisplayName(QStringLiteral("Search"));
    lexer.SetCurrentLineStyle(QStringLiteral("Current"));
    lexer.SetSearchMatchStyle(QStringLiteral("Search"));
    // The style is called "Current", so the lower-case name finds nothing. The reference stays
    // null and its name reads back as empty rather than as the text that was passed.
    lexer.SetDefaultStyleName(QStringLiteral("current"));
    EXPECT_EQ(lexer.CurrentLine(), current);
    EXPECT_EQ(lexer.SearchMatch(), search);
    EXPECT_EQ(lexer.DefStyle(), nullptr) << "names compare exactly";
    EXPECT_EQ(lexer.DefaultStyleName(), "");

    int changes = 0;
    // The counter is attached after the setters above, so it counts the collapse style alone.
    lexer.SetOnChange(TMethod(QStringLiteral("Changed"), std::function<void(QObject *)>([&](QObject *) { ++changes; })));
    lexer.SetCollapseStyle(search);
    EXPECT_EQ(lexer.CollapseStyleName(), "Search");
    EXPECT_EQ(changes, 1);
    lexer.SetCollapseStyle(search);
    EXPECT_EQ(changes, 1) << "an unchanged reference is not reported";

    // References hold the style object and not its name, so after a rename the name read through
    // the reference is the new one.
    current->SetDisplayName(QStringLiteral("Caret line"));
    EXPECT_EQ(lexer.CurrentLineStyle(), "Caret line");
    TTokenRule *rule = AddTokenRule(lexer, "Rule", "x");
    rule->SetStyleName(QStringLiteral("Caret line"));
    // Deleting a style clears the references to it in the lexer and in its rules. The search style
    // moves from index 2 to 1 by this, and its reference has to stay on the same object.
    lexer.Formats()->Delete(current->Index());
    EXPECT_EQ(lexer.CurrentLine(), nullptr);
    EXPECT_EQ(lexer.CurrentLineStyle(), "");
    EXPECT_EQ(rule->Style(), nullptr);
    EXPECT_EQ(lexer.SearchMatch(), search);
}

TEST_F(LexerStream, StyleNamesAreWrittenAndResolvedInTheLexerRead)
{
    html->SetCurrentLineStyle(QStringLiteral("Tag"));
    const QByteArray text = html->SaveToText();
    EXPECT_TRUE(text.contains("  CurrentLineStyle = 'Tag'\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("MarkedBlockStyle")) << "the default name is left out";
    EXPECT_TRUE(text.contains("TokenTypeNames.Strings = (")) << text.toStdString();

    TSyntAnalyzer *copy = NewLexer("Copy");
    copy->LoadFromText(text);
    EXPECT_EQ(copy->CurrentLine(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    EXPECT_NE(copy->CurrentLine(), nullptr);
    // The text says nothing of this reference, yet after the load it has to point at the first
    // style that was read, not at the one the copy was created with.
    EXPECT_EQ(copy->MarkedBlock(), copy->Formats()->GetItems(0));
    EXPECT_EQ(copy->SearchMatch(), nullptr);
}

// ---- Copying a lexer ------------------------------------------------------------------------------

TEST_F(LexerStream, AssignCopiesTheDescription)
{
    // Two block rules that refer to each other, together with the settings below, give the copy
    // something to get wrong in parts that SetUp leaves alone.
    TTagBlockCondition *begin = html->BlockRules()->Add();
    begin->SetDisplayName(QStringLiteral("Begin"));
    TTagBlockCondition *end = html->BlockRules()->Add();
    end->SetDisplayName(QStringLiteral("End"));
    end->SetBlockType(TTagBlockCondition::btRangeEnd);
    begin->SetBlockEndName(QStringLiteral("End"));
    html->SetCurrentLineStyle(QStringLiteral("Tag"));
    html->SampleText()->Add(QStringLiteral("<p>sample</p>"));
    html->Notes()->Add(QStringLiteral("notes"));
    html->SetInternal(true);
    html->SetLineComment(QStringLiteral("//"));
    html->SetFullRefreshSize(100);
    html->SetRestartFromLineStart(true);

    TSyntAnalyzer *copy = NewLexer("Copy");
    copy->Assign(html);
    EXPECT_EQ(copy->objectName(), "Copy");
    EXPECT_EQ(copy->LexerName(), "HTML");
    EXPECT_EQ(copy->CurrentLine(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    // References inside a lexer have to be moved over to the copy's own styles. One that still
    // pointed into html would dangle once html is freed.
    EXPECT_NE(copy->CurrentLine(), html->CurrentLine());
    ASSERT_EQ(copy->BlockRules()->Count(), 2);
    EXPECT_EQ(copy->BlockRules()->GetItems(0)->BlockEndCond(), copy->BlockRules()->GetItems(1))
        << "the end rule of the copy, not of the source";
    EXPECT_EQ(copy->TokenRules()->GetItems(0)->Style(), copy->Formats()->ItemByName(QStringLiteral("Tag")));
    // The sub-lexer lies outside the lexer that is copied, so this link keeps pointing at the same
    // php.
    EXPECT_EQ(copy->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), php);
    EXPECT_TRUE(copy->Internal());
    EXPECT_EQ(copy->LineComment(), "//");
    EXPECT_EQ(copy->FullRefreshSize(), 100);
    EXPECT_TRUE(copy->RestartFromLineStart());
    EXPECT_TRUE(copy->ParseEndOfLine());
    EXPECT_EQ(copy->SampleText()->ToStringList(), QStringList{"<p>sample</p>"});
    EXPECT_EQ(copy->Notes()->ToStringList(), QStringList{"notes"});
    EXPECT_EQ(copy->SaveToText(), QByteArray(html->SaveToText()).replace("object Html:", "object Copy:"));
}

TEST_F(LexerStream, AssignResetsTheClientsOnce)
{
    TSyntAnalyzer *copy = NewLexer("Copy");
    AddTokenRule(*copy, "Word", "\\w+");
    // The run is a client of copy: it holds tokens made with the rules that Assign is about to
    // replace.
    TTokenizeRun run(copy, "a b");
    run.RunToEnd();
    ASSERT_EQ(run.Results().GetTokenCount(), 2);
    copy->Assign(html);
    // The old tokens have to go at the moment of assigning, before anything is parsed again, since
    // their rules no longer exist.
    EXPECT_EQ(run.Results().GetTokenCount(), 0);
    run.RunToEnd();
    // Both letters now match the Text rule that came from html, where the Word rule had matched
    // before.
    EXPECT_EQ(run.Describe(), "Text:a Text:b");
}

TEST(Lexer, MakesClientsThatRegisterWithIt)
{
    TSyntAnalyzer lexer;
    AddTokenRule(lexer, "Word", "\\w+");
    TSyntMemoStrings lines;
    lines.SetTextStr(QStringLiteral("a b"));
    {
        // The client fetches its text through the callback, which hands out the address of lines,
        // so lines has to outlive the client. Leaving this block destroys the client, and that
        // takes it off the list of the lexer.
        auto client = std::make_unique<TClientSyntAnalyzer>(&lexer, nullptr, [&lines] { return &lines; });
        EXPECT_EQ(client->Owner(), &lexer);
        EXPECT_TRUE(lexer.Clients().contains(client.get()));
    }
    EXPECT_TRUE(lexer.Clients().isEmpty());
    // A text source that yields null is refused by the constructor, so no half-made client
    // remains.
    EXPECT_THROW(TClientSyntAnalyzer(&lexer, nullptr, [] { return static_cast<TSyntMemoStrings *>(nullptr); }), Exception);
}

TEST(Lexer, ResultsOutlivingTheirLexerForgetIt)
{
    // Held by pointer so that the lexer can be destroyed while the run is still alive, the reverse
    // of the usual order.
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
