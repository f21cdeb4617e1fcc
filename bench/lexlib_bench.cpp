// Full analysis (tokens, sub-lexer ranges, block ranges) of real PHP code with the PHP lexer of
// the shipped library "123.lxl" (the text: see lexlib_corpus.h).
//
// Counters: bytes per second of UTF-8 source, and the growth of the peak resident set during
// the first analysis per byte of text.

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <benchmark/benchmark.h>

namespace {

void FullAnalysis(benchmark::State &State)
{
    static const QByteArray source = lexlib::Corpus();
    if (source.isEmpty()) {
        State.SkipWithError("no PHP corpus (install php-symfony or set LEXLIB_PHP_CORPUS)");
        return;
    }
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    TSyntAnalyzer *php = lexlib::LoadLexer(*library, QStringLiteral("SyntAnal16"));
    if (!php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    TSyntMemoStrings lines;
    lines.SetTextStr(QString::fromUtf8(source));

    long growth = -1;
    for (auto _ : State) {
        const long before = lexlib::PeakKilobytes();
        TClientSyntAnalyzer client(php, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis();
        benchmark::DoNotOptimize(client.GetRangeCount());
        if (growth < 0)
            growth = lexlib::PeakKilobytes() - before;
    }
    State.SetBytesProcessed(State.iterations() * source.size());
    State.counters["MB"] = double(source.size()) / (1024 * 1024);
    State.counters["peak_growth_bytes_per_byte"] = double(growth) * 1024 / double(source.size());
}

} // namespace

BENCHMARK(FullAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);
