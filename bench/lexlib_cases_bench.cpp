// Full analysis of texts that once cost more than their length, with the shipped library:
//
// UnclosedElementsPage/KB  a PHP page of paragraphs whose end tags HTML lets one leave out, each
//                          with a PHP island: every paragraph stays an open block range, so a
//                          cost per step that follows their number grows with the square of
//                          the page. The four sizes show whether the time grows linearly.
// LongPhpString            one 2 MB single-quoted PHP string: one string token.
// MinifiedJavaScript       2 MB of script on one line.
//
// Counters: the megabytes analysed, and the tokens (and for the page, block ranges) found.

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <benchmark/benchmark.h>

namespace {

struct TLibrary {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntAnalyzer *Lexer(const QString &Name) { return lexlib::LoadLexer(*Library, Name); }
};

void Analyse(benchmark::State &State, const QString &LexerName, const QString &Text)
{
    TLibrary library;
    TSyntAnalyzer *lexer = library.Lexer(LexerName);
    if (!lexer) {
        State.SkipWithError("the lexer is not in the library");
        return;
    }
    TSyntMemoStrings lines;
    lines.SetTextStr(Text);
    int tokens = 0;
    int ranges = 0;
    for (auto _ : State) {
        TClientSyntAnalyzer client(lexer, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis();
        tokens = client.GetTokenCount();
        ranges = client.GetRangeCount();
        benchmark::DoNotOptimize(tokens);
    }
    State.counters["MB"] = double(Text.size()) / (1024 * 1024);
    State.counters["tokens"] = tokens;
    State.counters["ranges"] = ranges;
}

void UnclosedElementsPage(benchmark::State &State)
{
    // About 40 bytes per paragraph: 0.8 MB is some 20,000 of them.
    const QString paragraph = QStringLiteral("<p>Item <b>%1</b> <?php echo $p[%1]; ?>\n");
    QString text = QStringLiteral("<html><body>\n");
    const qsizetype wanted = qsizetype(State.range(0)) * 1024;
    for (int i = 0; text.size() < wanted; ++i)
        text += paragraph.arg(i);
    text += QStringLiteral("</body></html>\n");
    Analyse(State, QStringLiteral("SyntAnal16"), text);
}

void LongPhpString(benchmark::State &State)
{
    QString text = QStringLiteral("<?php\n$s = '");
    const QString words = QStringLiteral("lorem ipsum dolor sit amet \\' consectetur\n");
    while (text.size() < 2 * 1024 * 1024)
        text += words;
    text += QStringLiteral("';\n");
    Analyse(State, QStringLiteral("SyntAnal16"), text);
}

void MinifiedJavaScript(benchmark::State &State)
{
    QString text;
    const QString piece = QStringLiteral("function f%1(a,b){var c=a+b*2;if(c>10){return \"big\"+c}else{return 'small'}};"
                                         "var o%1={k:[1,2,3],s:/x+y/g,t:f%1(1,2)};");
    for (int i = 0; text.size() < 2 * 1024 * 1024; ++i)
        text += piece.arg(i);
    Analyse(State, QStringLiteral("SyntAnalyzer11"), text);
}

} // namespace

BENCHMARK(UnclosedElementsPage)->Arg(800)->Arg(1600)->Arg(3200)->Arg(6400)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LongPhpString)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MinifiedJavaScript)->Unit(benchmark::kMillisecond)->Iterations(3);
