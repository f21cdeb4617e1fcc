// Tokens per second of the tokenizer step on a 1 MB file, with a small PHP-like rule set
// (comments, strings, variables, numbers, keywords, identifiers, operators):
//   PhpOnly        - the PHP lexer alone on PHP text;
//   HtmlWithPhp    - an HTML lexer whose sub-lexer rule switches to the PHP lexer and back every
//                    few hundred characters.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <memory>
#include <random>

namespace {

void AddRule(TSyntAnalyzer &Lexer, const char *Name, const char *Expression, int TokenType)
{
    TTokenRule *rule = Lexer.TokenRules()->Add();
    rule->SetDisplayName(QString::fromLatin1(Name));
    rule->SetExpression(QString::fromLatin1(Expression));
    rule->SetTokenType(TokenType);
}

// Where two rules can match at the same place, the more specific one is added first: Comment
// before Operator, whose class also holds the slash, and Keyword before Identifier.
void AddPhpRules(TSyntAnalyzer &Lexer)
{
    AddRule(Lexer, "Comment", R"(//[^\r\n]*|/\*.*?\*/)", 1);
    // The escape alternative takes a backslash together with the character after it, so the \"
    // that PhpStatement writes inside a string does not end the token.
    AddRule(Lexer, "String", R"("(\\.|[^"\\])*"|'(\\.|[^'\\])*')", 4);
    AddRule(Lexer, "Variable", R"(\$\w+)", 2);
    // The hex branch comes first because \d+ alone would match just the 0 of 0x1F.
    AddRule(Lexer, "Number", R"(0x[\da-f]+|\d+(\.\d+)?(e[+-]?\d+)?)", 5);
    // The closing \b keeps a keyword from matching the front of a longer word, such as the if in
    // iffy.
    AddRule(Lexer, "Keyword", R"((function|return|if|else|while|foreach|as|echo|new|null)\b)", 9);
    AddRule(Lexer, "Identifier", R"([a-z_]\w*)", 2);
    // Symbols of the first class join into one token, so >= is one, while separators and brackets
    // match singly, so ); is two.
    AddRule(Lexer, "Operator", R"([-+*/%=<>!&|.]+|[,;:?()\[\]{}])", 3);
}

void AddHtmlRules(TSyntAnalyzer &Lexer)
{
    AddRule(Lexer, "PhpTag", R"(<\?php|\?>)", 9);
    AddRule(Lexer, "Tag", R"(</?[a-z]+[^>]*>)", 3);
    AddRule(Lexer, "Text", R"([^<\s]+)", 0);
}

// Draws one of six statement shapes with random names and numbers. Each ends in a newline, so a //
// comment cannot run into whatever the caller appends next.
QString PhpStatement(std::mt19937 &Rng)
{
    static const char *names[] = {"count", "userName", "total_sum", "i", "result", "row", "config", "x1"};
    const QString a = QString::fromLatin1(names[Rng() % 8]);
    const QString b = QString::fromLatin1(names[Rng() % 8]);
    switch (Rng() % 6) {
    case 0:
        return QStringLiteral("/* Computes the %1 of the %2 rows. */\n").arg(a, b);
    case 1:
        return QStringLiteral("function get_%1($%2, $limit = %3) {\n").arg(a, b).arg(Rng() % 1000);
    case 2:
        return QStringLiteral("    $%1 = \"Value of \\\"%2\\\" is: \\n\" . $%2 . '%3';\n").arg(a, b, a);
    // With 42 drawn, %2.5e3 becomes 42.5e3, which exercises the fraction and the exponent of the
    // Number rule.
    case 3:
        return QStringLiteral("    if ($%1 >= %2.5e3 && $%3[%4] != 0x1F) { return $%1 * 2; }\n").arg(a).arg(Rng() % 100).arg(b).arg(Rng() % 10);
    case 4:
        return QStringLiteral("    foreach ($%1 as $%2) { echo $%2; } // next %1\n").arg(a, b);
    default:
        return QStringLiteral("}\n");
    }
}

// Built once, on the first call and outside the timed loop; the fixed seed gives the same text in
// every run.
const QString &PhpText()
{
    static const QString text = [] {
        std::mt19937 rng(4);
        QString s;
        while (s.size() < 1024 * 1024)
            s += PhpStatement(rng);
        return s;
    }();
    return text;
}

// HTML paragraphs with a PHP island of a few statements after each, about every 300 characters.
const QString &HtmlWithPhpText()
{
    static const QString text = [] {
        std::mt19937 rng(7);
        QString s;
        while (s.size() < 1024 * 1024) {
            s += QStringLiteral("<p class=\"note\">Some text of the page, item %1.</p>\n<?php\n").arg(rng() % 1000);
            for (int i = 0; i < 3; ++i)
                s += PhpStatement(rng);
            s += QStringLiteral("?>\n");
        }
        return s;
    }();
    return text;
}

// Tokenizes the whole text once per iteration; reports tokens per second and sub-lexer ranges.
void Tokenize(benchmark::State &State, TSyntAnalyzer &Lexer, const QString &Text)
{
    TSyntMemoStrings lines;
    lines.SetTextStr(Text);
    // Reads the text through a lambda that refers to lines, so lines must be declared first and
    // outlive it.
    TParserResults results(&Lexer, nullptr, [&lines] { return &lines; });
    std::int64_t tokens = 0;
    for (auto _ : State) {
        results.Clear();
        int pos = 1;
        // The body is empty because NextToken does the work; it returns true when there is nothing
        // left to tokenize.
        while (!results.NextToken(lines.GetTextStr(), pos)) {
        }
        tokens += results.GetTokenCount();
    }
    State.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    // Tokens of the last pass alone, whereas the rate above uses the sum over all passes.
    State.counters["tokens"] = double(results.GetTokenCount());
    State.counters["ranges"] = double(results.GetSubLexerRangeCount());
    // Size() counts UTF-16 units of two bytes each, so a text of 1,048,576 characters counts as 2
    // MB per pass.
    State.SetBytesProcessed(State.iterations() * Text.size() * 2);
}

void PhpOnly(benchmark::State &State)
{
    TSyntAnalyzer php;
    AddPhpRules(php);
    Tokenize(State, php, PhpText());
}

void HtmlWithPhp(benchmark::State &State)
{
    TComponent owner;
    // Nothing here deletes the two lexers; they are handed to owner, which outlives the Tokenize
    // call.
    auto *php = new TSyntAnalyzer(&owner);
    AddPhpRules(*php);
    auto *html = new TSyntAnalyzer(&owner);
    AddHtmlRules(*html);
    TSubAnalyzerRule *rule = html->SubAnalyzers()->Add();
    rule->SetStartExpression(QStringLiteral("<\\?php"));
    rule->SetEndExpression(QStringLiteral("\\?>"));
    rule->SetSyntAnalyzer(php);
    Tokenize(State, *html, HtmlWithPhpText());
}

} // namespace

BENCHMARK(PhpOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlWithPhp)->Unit(benchmark::kMillisecond);
