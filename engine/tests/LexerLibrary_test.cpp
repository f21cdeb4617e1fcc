// The shipped lexer library "123.lxl": it loads without a read error and saves back byte for
// byte, files find the right lexer by extension, and each language's sample analyses to the
// tokens, styles, ranges and code-tree names of its golden file. Edits of the samples:
// LexerLibraryEdits_test.cpp.
//
// A golden file lists one token per line ("type  style  lexer  text"), then one block range per
// line ("rule  first-last line  name", from the line of its first character to that of its last),
// then the folds and the staples, one line of "first-last" line spans per layer. After a deliberate change of the library, run the
// test with LEXLIB_UPDATE_GOLDEN=1 to rewrite the golden files, and review the diff by eye.

#include "ShippedLexerLibrary.h"
#include "vxSyntAnalLibrary.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSubLexers.h"

#include "AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace synttest;

namespace {

// Falls back to the bare number when there is no lexer, no list of names, or a type outside 0 to
// Count() - 1, so a token without a rule still gets a readable first column instead of an
// out-of-range read.
QString TypeName(const TSyntAnalyzer *Lexer, int Type)
{
    const TStringList *names = Lexer ? Lexer->TokenTypeNames() : nullptr;
    if (names && Type >= 0 && Type < names->Count())
        return names->Strings(Type);
    return QString::number(Type);
}

// Puts a token's or a range's text on one line, which the golden format of one entry per line
// depends on. Backslashes are not escaped, so a backslash followed by n in the sample prints the
// same as a real line break.
QString Visible(QString Text)
{
    // The pair has to go first: after the single replacements it would come out as \r\n instead of
    // \n. As it stands, CRLF and LF texts print alike, and \r shows up only for a carriage return
    // that stands alone.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    Text.replace(u'\n', QStringLiteral("\\n"));
    Text.replace(u'\r', QStringLiteral("\\r"));
    Text.replace(u'\t', QStringLiteral("\\t"));
    return Text;
}

// The analysis of a document, in the golden file's form.
QString DescribeClient(TClientSyntAnalyzer &client, const QStringList &errors = {})
{
    QStringList out;
    for (int i = 0; i < client.GetTokenCount(); ++i) {
        const TSyntToken *token = client.GetTokens(i);
        // A token may have no rule; its owner and style are then null and print as "-". The owner
        // comes from the rule and not from the client's lexer, so a token of an inner lexer shows
        // that lexer's name and is looked up in that lexer's own type names.
        TRuleCollectionItem *rule = token->Rule;
        TSyntAnalyzer *owner = rule ? rule->GetSyntOwner() : nullptr;
        const TSyntaxFormat *style = rule ? rule->Style() : nullptr;
        // Negative widths pad on the right, which lines the columns up. The token text is filled
        // in last on purpose: each arg() replaces the lowest marker left in the string, so a text
        // such as "%4" put in earlier would itself be taken for a marker by a later call.
        out << QStringLiteral("%1  %2  %3  %4")
                   .arg(TypeName(owner, token->TokenType), -12)
                   .arg(style ? style->DisplayName() : QStringLiteral("-"), -14)
                   .arg(owner ? owner->objectName() : QStringLiteral("-"), -14)
                   .arg(Visible(client.GetTokenStr(i)));
    }
    // 1-based lines of a span: the line of its first character and of its last one.
    const TSyntMemoStrings *lines = client.Lines();
    const auto lineOf = [lines](int Pos) { return lines->PosToCaret(Pos).y() + 1; };
    // End is the position behind the last character, so End - 1 is looked up: a span that ends
    // with a line break is reported on the line which that break closes, not on the next one. For
    // an empty span, say 10 to 10, max() keeps position 10 rather than stepping back to 9.
    const auto lastLineOf = [&lineOf](int Start, int End) { return lineOf(std::max(Start, End - 1)); };
    out << QStringLiteral("-- ranges");
    for (int i = 0; i < client.GetRangeCount(); ++i) {
        const TTextRange *range = client.GetRanges(i);
        // A range's StartIdx and EndIdx are token indexes, so they go through GetTokens() to reach
        // character positions. The ranges in the folds and staples below hold character positions
        // already.
        const int first = lineOf(client.GetTokens(range->StartIdx)->StartPos);
        // EndIdx is used as a token index only for a closed range. A range still open at the end
        // of the text has no end token here and prints "open" in place of its last line.
        const TSyntToken *endToken = range->IsClosed() ? client.GetTokens(range->EndIdx) : nullptr;
        const QString last = endToken ? QString::number(lastLineOf(endToken->StartPos, endToken->EndPos)) : QStringLiteral("open");
        // The tree column tells whether the rule shows its ranges in the code tree. The name comes
        // last for the same reason as the token text above: it is taken from the sample and may
        // contain a percent sign with a digit.
        out << QStringLiteral("%1  %2-%3  %4  %5")
                   .arg(range->Rule ? range->Rule->DisplayName() : QStringLiteral("-"), -14)
                   .arg(first)
                   .arg(last)
                   .arg(range->Rule && range->Rule->DisplayInTree() ? QStringLiteral("tree") : QStringLiteral("----"))
                   .arg(Visible(client.GetRangeName(range)));
    }
    // What folds and where staples run, layer by layer.
    const std::pair<const char *, const TRangeCollection *> collections[] = {{"folds", &client.CollapsibleRanges()},
                                                                            {"staples", &client.Staples()}};
    // Both collections have the same shape, a list of layers that each hold ranges, so one loop
    // prints them. The layer number is part of the output: a fold that moves to another layer
    // changes the golden file even if its lines stay the same.
    for (const auto &[name, collection] : collections) {
        out << QStringLiteral("-- ") + QLatin1String(name);
        for (int l = 0; l < collection->GetCount(); ++l) {
            QStringList spans;
            for (int i = 0; i < collection->GetItems(l)->GetCount(); ++i) {
                const TRange *r = collection->GetItems(l)->GetItems(i);
                spans << QStringLiteral("%1-%2").arg(lineOf(r->StartPos)).arg(lastLineOf(r->StartPos, r->EndPos));
            }
            // A layer without ranges still gets its line, so the number of layers is recorded too.
            out << QStringLiteral("layer %1: ").arg(l) + spans.join(u' ');
        }
    }
    // Errors are written into the same text, so a sample that starts to raise a block error
    // differs from its golden file even when its tokens and ranges are unchanged. A run without
    // errors adds nothing.
    for (const QString &e : errors)
        out << QStringLiteral("-- error: ") + e;
    return out.join(u'\n') + u'\n';
}

// The whole analysis of one sample by one lexer, from scratch.
QString Describe(TSyntAnalyzer *Lexer, const QString &Text)
{
    // The client reads the text through the callback, which hands out the address of this local.
    // It is declared before the client so that it is destroyed after it; swapping the two would
    // leave the client with a dangling pointer while it is torn down.
    TSyntMemoStrings lines;
    lines.SetTextStr(Text);
    TClientSyntAnalyzer client(Lexer, nullptr, [&lines] { return &lines; });
    QStringList errors;
    // Set before the analysis runs, because messages raised earlier than this would not be
    // collected.
    client.SetBlockErrorSink([&errors](TSyntAnalyzer *, const QString &Message) { errors << Message; });
    // The results are read right after this call, with no event loop turning in between, so the
    // analysis has to be complete when it returns.
    client.CompleteAnalysis();
    return DescribeClient(client, errors);
}

} // namespace

// ---- The file itself ----------------------------------------------------------------------------

TEST(LexerLibraryFile, LoadsWithoutErrorAndSavesBackByteForByte)
{
    const QByteArray original = platform::ReadWholeFile(LibraryFile());
    // Stops here if nothing was read, since the comparison below would have no reference.
    ASSERT_FALSE(original.isEmpty());
    ShippedLibrary lib;
    // Loading is checked from two sides: nothing was recorded by the prompts, whose messages are
    // printed on failure, and the library itself reports that its last load was complete.
    EXPECT_TRUE(lib.Prompts.Records().empty()) << lib.Prompts.Messages().join(u'\n').toStdString();
    EXPECT_TRUE(lib.Library->LastLoadComplete());

    // Saving goes to memory, so the shipped file is not touched by the test.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    lib.Library->SaveToStream(buffer);
    // A plain comparison instead of EXPECT_EQ, which would print both byte arrays in full when
    // they differ.
    if (buffer.data() != original) {
        // Leave the writer's form beside the build for a look with diff.
        QFile saved(QDir::currentPath() + QStringLiteral("/123.lxl.saved"));
        // The copy is only an aid: if it cannot be opened for writing, the failure below is still
        // reported.
        if (saved.open(QIODevice::WriteOnly))
            saved.write(buffer.data());
        ADD_FAILURE() << "saved library differs; writer's form in " << saved.fileName().toStdString();
    }
}

// The checks of token rules, block rules and sub-lexers run for internal lexers as well; only the
// last three, on name, extensions and sample text, are limited to the others.
TEST(LexerLibraryFile, EveryVisibleLexerIsComplete)
{
    ShippedLibrary lib;
    // An empty library would otherwise skip the loop and pass.
    ASSERT_GT(lib.Library->AnalyzerCount(), 0);
    for (int i = 0; i < lib.Library->AnalyzerCount(); ++i) {
        TLibSyntAnalyzer *lexer = lib.Library->Analyzers(i);
        SCOPED_TRACE(lexer->objectName().toStdString());
        // An ASSERT because index 11 is read on the next line: 12 names are the indexes 0 to 11,
        // and a shorter list must not get that far.
        ASSERT_GE(lexer->TokenTypeNames()->Count(), 12);
        EXPECT_EQ(lexer->TokenTypeNames()->Strings(11), QStringLiteral("Variable"));
        for (int r = 0; r < lexer->TokenRules()->Count(); ++r) {
            TTokenRule *rule = lexer->TokenRules()->GetItems(r);
            EXPECT_FALSE(rule->IsInvalid()) << rule->DisplayName().toStdString();
            EXPECT_NE(rule->Style(), nullptr) << rule->DisplayName().toStdString();
        }
        for (int r = 0; r < lexer->BlockRules()->Count(); ++r) {
            TTagBlockCondition *rule = lexer->BlockRules()->GetItems(r);
            // A block rule can name the rule that ends it. When it does, the name must have been
            // resolved to a rule object; a name that matches nothing shows up here as a null
            // condition.
            if (!rule->BlockEndName().isEmpty()) {
                EXPECT_NE(rule->BlockEndCond(), nullptr) << rule->DisplayName().toStdString();
            }
        }
        // Likewise each sub-lexer entry must point to a loaded lexer.
        for (int r = 0; r < lexer->SubAnalyzers()->Count(); ++r)
            EXPECT_NE(lexer->SubAnalyzers()->GetItems(r)->SyntAnalyzer(), nullptr);
        if (lexer->Internal())
            continue;
        EXPECT_FALSE(lexer->LexerName().isEmpty());
        EXPECT_FALSE(lexer->Extentions().isEmpty());
        EXPECT_GT(lexer->SampleText()->Count(), 0);
    }
}

// ---- Which lexer a file gets --------------------------------------------------------------------

TEST(LexerLibraryLookup, ExtensionsFindTheirLexer)
{
    ShippedLibrary lib;
    const struct {
        const char *File;
        const char *Lexer;
    } cases[] = {
        {"1.php", "SyntAnal16"},       {"e.PHP", "SyntAnal16"},        {"htmlphp.php", "SyntAnal16"},
        {"old.php3", "SyntAnal16"},    {"old.php4", "SyntAnal16"},     {"a.php5", "SyntAnal16"},
        {"view.phtml", "SyntAnal16"},  {"config.inc", "SyntAnal16"},   {"index.html", "SyntAnalyzer9"},
        {"index.htm", "SyntAnalyzer9"}, {"site.css", "SyntAnalyzer10"}, {"app.js", "SyntAnalyzer11"},
        {"feed.xml", "SyntAnalyzer12"}, {"dump.sql", "SyntAnalyzer13"},   {"tool.pl", "SyntAnalyzer14"},
        {"Mod.pm", "SyntAnalyzer14"},  {"run.py", "SyntAnalyzer15"},    {"app.rb", "SyntAnalyzer17"},
        {"gui.tcl", "SyntAnalyzer18"}, {"page.cfm", "SyntAnalyzer19"},
        {"README", ""},                {"notes.txt", ""},
    };
    for (const auto &c : cases) {
        // The lookup takes the file name alone; none of these files has to exist. The row e.PHP
        // expects the same lexer as 1.php, so the case of the extension must not matter.
        TSyntAnalyzer *found = lib.Library->FindAnalyzer(QLatin1String(c.File));
        // A null result is turned into an empty name before the comparison, so a lookup that finds
        // nothing is reported with its file name instead of crashing the test.
        EXPECT_EQ(found ? found->objectName() : QString(), QLatin1String(c.Lexer)) << c.File;
    }
}

// ---- Golden analyses ----------------------------------------------------------------------------

class LexerLibraryGolden : public ::testing::TestWithParam<LibrarySample> {};

// Runs once per sample of the two lists instantiated below. In update mode it writes the golden
// file and returns before comparing, so a pass in that mode says nothing about the analysis.
TEST_P(LexerLibraryGolden, SampleAnalysesAsRecorded)
{
    ShippedLibrary lib;
    TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(GetParam().Lexer));
    ASSERT_NE(lexer, nullptr);
    const QString sample = SampleFile(QLatin1String(GetParam().Sample));
    const QString text = QString::fromUtf8(platform::ReadWholeFile(sample));
    ASSERT_FALSE(text.isEmpty()) << sample.toStdString();
    const QByteArray actual = Describe(lexer, text).toUtf8();
    const QString goldenName = sample + QStringLiteral(".golden");
    // Only the presence of the variable counts, not its value: setting it to 0 rewrites the files
    // as well.
    if (qEnvironmentVariableIsSet("LEXLIB_UPDATE_GOLDEN")) {
        QFile out(goldenName);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual);
        return;
    }
    const QByteArray expected = platform::ReadWholeFile(goldenName);
    // Compared as std::string so that a mismatch is printed as a line-by-line difference of the
    // two texts.
    EXPECT_EQ(QString::fromUtf8(actual).toStdString(), QString::fromUtf8(expected).toStdString());
}

// The lambda names each test after its lexer. GoogleTest needs these names to be unique within one
// instantiation and made of letters, digits and underscores, so a second sample for the same lexer
// in this list would need another naming.
INSTANTIATE_TEST_SUITE_P(Languages, LexerLibraryGolden,
                         ::testing::ValuesIn(kLibrarySamples),
                         [](const auto &Info) { return std::string(Info.param.Lexer); });
// A separate instantiation with its own prefix, so a lexer may have a sample in both lists without
// the test names clashing.
INSTANTIATE_TEST_SUITE_P(LargerTexts, LexerLibraryGolden,
                         ::testing::ValuesIn(kLargerSamples),
                         [](const auto &Info) { return std::string(Info.param.Lexer); });

// ---- PHP documents: where one language hands over to another ------------------------------------

namespace {

// "Type:text" per token; tokens of the page's inner lexers carry a prefix: h. HTML, c. CSS,
// j. JavaScript.
QString PhpWords(TSyntAnalyzer *Php, const QString &Text)
{
    // Same lifetime rule as in Describe(): the text must outlive the client. No error sink is set
    // here, so these cases judge the tokens alone.
    TSyntMemoStrings lines;
    lines.SetTextStr(Text);
    TClientSyntAnalyzer client(Php, nullptr, [&lines] { return &lines; });
    client.CompleteAnalysis();
    QStringList words;
    for (int i = 0; i < client.GetTokenCount(); ++i) {
        const TSyntToken *token = client.GetTokens(i);
        TSyntAnalyzer *owner = token->Rule ? token->Rule->GetSyntOwner() : nullptr;
        const QString name = owner ? owner->objectName() : QString();
        // Chosen by the object name of the lexer that owns the token's rule. Any other owner, the
        // PHP lexer included, gets no prefix, and so does a token without a rule.
        const QString prefix = name == QLatin1String("SyntAnal7")        ? QStringLiteral("h.")
                               : name == QLatin1String("SyntAnal2")      ? QStringLiteral("c.")
                               : name == QLatin1String("SyntAnalyzer11") ? QStringLiteral("j.")
                                                                         : QString();
        words << prefix + TypeName(owner, token->TokenType) + u':' + Visible(client.GetTokenStr(i));
    }
    // Words are joined by one blank, but a token may end in a blank of its own. For "<?php // note
    // ?>" the comment token is "// note " with its trailing blank, so the expected string has two
    // blanks before Preprocessor:?>. They are significant.
    return words.join(u' ');
}

} // namespace

TEST(LexerLibraryPhp, LanguagesHandOverAtTheirBounds)
{
    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    // Words is the complete token list in order, so an extra, missing or split token fails the
    // case. Blanks between tokens do not appear: the case starting with a line break and two
    // blanks begins at h.Bracket:<. Line breaks inside a token are expected in their escaped form,
    // as in the heredoc case.
    const struct {
        const char *What;
        const char *Text;
        const char *Words;
    } cases[] = {
        {"a closing tag inside a string stays PHP", R"(<?php $a = "x ?> y"; ?>)",
         R"(Preprocessor:<?php Variable:$a Symbol:= String:"x ?> y" Bracket:; Preprocessor:?>)"},
        {"line comments end before the closing tag", "<?php // note ?><b># not PHP</b>",
         "Preprocessor:<?php Comment:// note  Preprocessor:?> h.Bracket:< h.Tag:b h.Bracket:> h.Text:# h.Text:not h.Text:PHP "
         "h.Bracket:</ h.Tag:b h.Bracket:>"},
        {"hash comments too, but not attributes", "<?php # x ?><?php #[Pure]",
         "Preprocessor:<?php Comment:# x  Preprocessor:?> Preprocessor:<?php Symbol:#[ Identifier:Pure Symbol:]"},
        {"short echo and upper-case open tags", "<p><?= $v ?></p><?PHP ECHO 1;",
         "h.Bracket:< h.Tag:p h.Bracket:> Preprocessor:<?= Variable:$v Preprocessor:?> h.Bracket:</ h.Tag:p "
         "h.Bracket:> Preprocessor:<?PHP Keyword:ECHO Number:1 Bracket:;"},
        {"PHP inside an attribute value", R"(<a href="<?php echo $u ?>">)",
         R"(h.Bracket:< h.Tag:a h.Attribute:href h.Symbol:= h.String:" Preprocessor:<?php Keyword:echo Variable:$u Preprocessor:?> h.String:" h.Bracket:>)"},
        {"text around an island in an attribute value", "<a title=\"x <?php $a ?> y\">z",
         "h.Bracket:< h.Tag:a h.Attribute:title h.Symbol:= h.String:\"x  Preprocessor:<?php Variable:$a Preprocessor:?> "
         "h.String:y\" h.Bracket:> h.Text:z"},
        {"a value left open ends at the next tag", "<a href=\"x>y</a>z",
         "h.Bracket:< h.Tag:a h.Attribute:href h.Symbol:= h.String:\"x>y h.Bracket:</ h.Tag:a h.Bracket:> h.Text:z"},
        {"heredoc to its closing label", "<?php $s = <<<EOT\nline $x\nEOT;\n",
         "Preprocessor:<?php Variable:$s Symbol:= String:<<<EOT\\nline $x\\nEOT Bracket:;"},
        {"variable variables, namespaces and static calls", "<?php $$n = \\App\\Foo::bar($o->p);",
         "Preprocessor:<?php Variable:$$n Symbol:= Identifier:\\App\\Foo Symbol::: Function:bar Symbol:( "
         "Variable:$o Symbol:-> Identifier:p Symbol:) Bracket:;"},
        {"numbers", "<?php 0x1F + 1.5e3 - .5;",
         "Preprocessor:<?php Number:0x1F Symbol:+ Number:1.5e3 Symbol:- Number:.5 Bracket:;"},
        {"operators are whole tokens", "<?php $a .= $b === $c ?? $d <=> $e;",
         "Preprocessor:<?php Variable:$a Symbol:.= Variable:$b Symbol:=== Variable:$c Symbol:?? Variable:$d "
         "Symbol:<=> Variable:$e Bracket:;"},
        {"style and script blocks of the page", "<?php ?><style>a{top:0}</style><script>f(1)</script>",
         "Preprocessor:<?php Preprocessor:?> h.Bracket:< h.Tag:style h.Bracket:> c.Selector:a c.Bracket:{ c.Property:top c.Symbol:: c.Number:0 "
         "c.Bracket:} h.Bracket:</ h.Tag:style h.Bracket:> h.Bracket:< h.Tag:script h.Bracket:> j.Function:f "
         "j.Symbol:( j.Number:1 j.Symbol:) h.Bracket:</ h.Tag:script h.Bracket:>"},
        {"PHP inside a script block; the rest of the block is page text", "<b></b><script>var a = <?= $a ?>;</script>",
         "h.Bracket:< h.Tag:b h.Bracket:> h.Bracket:</ h.Tag:b h.Bracket:> h.Bracket:< h.Tag:script h.Bracket:> j.Keyword:var j.Identifier:a j.Symbol:= Preprocessor:<?= Variable:$a "
         "Preprocessor:?> h.Text:; h.Bracket:</ h.Tag:script h.Bracket:>"},
        {"a page that begins with a style element", "<style>a{top:0}</style>",
         "h.Bracket:< h.Tag:style h.Bracket:> c.Selector:a c.Bracket:{ c.Property:top c.Symbol:: c.Number:0 c.Bracket:} "
         "h.Bracket:</ h.Tag:style h.Bracket:>"},
        {"or with blanks and a script element", "\n  <script>f(1)</script>",
         "h.Bracket:< h.Tag:script h.Bracket:> j.Function:f j.Symbol:( j.Number:1 j.Symbol:) h.Bracket:</ h.Tag:script "
         "h.Bracket:>"},
        {"or with an island", "<?php $a ?>", "Preprocessor:<?php Variable:$a Preprocessor:?>"},
        {"an unclosed island runs to the end", "<b>x</b><?php\nfoo();",
         "h.Bracket:< h.Tag:b h.Bracket:> h.Text:x h.Bracket:</ h.Tag:b h.Bracket:> Preprocessor:<?php "
         "Function:foo Symbol:( Symbol:) Bracket:;"},
        {"an unclosed block comment runs to the end", "<?php /* open\n$x",
         "Preprocessor:<?php Comment:/* open\\n$x"},
    };
    // The lexer is shared by all cases, but PhpWords() builds a new client for each, so no case
    // starts from the tokens of the one before.
    for (const auto &c : cases)
        EXPECT_EQ(PhpWords(php, QString::fromUtf8(c.Text)).toStdString(), std::string(c.Words)) << c.What;
}

// ---- Real code ----------------------------------------------------------------------------------

// Every PHP file of a large real-world library from the system's packages analyses to its end
// without an engine error, with tokens in order and inside the text. By default every fifth file
// is taken so that the sanitizer build stays quick; LEXLIB_CORPUS_ALL=1 takes them all.
TEST(LexerLibraryCorpus, RealPhpFilesAnalyseToTheEnd)
{
    const QStringList files = synttest::PhpCorpusFiles();
    REQUIRE_PHP_CORPUS(files);
    // With step 5 the files 0, 5, 10 and so on are taken: 12 files give 3 analyses. As with the
    // golden switch, only the presence of the variable is tested.
    const int step = qEnvironmentVariableIsSet("LEXLIB_CORPUS_ALL") ? 1 : 5;

    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    int analysed = 0;
    for (int f = 0; f < files.size(); f += step) {
        const QString text = QString::fromUtf8(platform::ReadWholeFile(files[f]));
        TSyntMemoStrings lines;
        lines.SetTextStr(text);
        TClientSyntAnalyzer client(php, nullptr, [&lines] { return &lines; });
        QStringList errors;
        client.SetBlockErrorSink([&errors](TSyntAnalyzer *, const QString &Message) { errors << Message; });
        client.CompleteAnalysis();
        ++analysed;
        EXPECT_TRUE(errors.isEmpty()) << files[f].toStdString() << ": " << errors.join(u'\n').toStdString();
        // The end of the previous token, starting at 0 so that the first token is held to the
        // start of the text.
        int end = 0;
        bool ordered = true;
        for (int i = 0; i < client.GetTokenCount() && ordered; ++i) {
            const TSyntToken *token = client.GetTokens(i);
            // Three conditions: no overlap with the previous token, at least one character, and an
            // end within the text. After a token 0 to 5, one at 5 to 6 or 7 to 9 passes, since
            // gaps are allowed, while 4 to 6 fails. The loop condition stops at the first
            // violation, so a bad file is reported once and not per token.
            ordered = token->StartPos >= end && token->EndPos > token->StartPos && token->EndPos <= lines.GetTextStr().size();
            end = token->EndPos;
        }
        EXPECT_TRUE(ordered) << files[f].toStdString();
        EXPECT_TRUE(client.IsFinished()) << files[f].toStdString();
    }
    // File 0 is taken whatever the step, so this fails only when the list was empty and the loop
    // above checked nothing.
    EXPECT_GT(analysed, 0);
}
