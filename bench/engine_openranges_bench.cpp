// Texts that leave many block ranges open, with the shipped library's PHP lexer:
//
// JoinedPhp/0         the PHP corpus of lexlib_corpus.h, each file's island closed by "?>";
// JoinedPhp/1         the same files joined raw: most end inside their island, so every "<?php"
//                     opens one more range that stays open to the end of the text (thousands
//                     at once; the end of the text closes them, so "open" counts what is left
//                     after that). The two should run at about the same speed.
// OpenBraces          "<?php" and then 10 MB of "{": ten million block ranges stay open. Reports
//                     the peak resident set of the analysis and what that makes per open range.
// Semicolons          the same with ";": as many tokens, no range; what the tokens alone cost.
//                     Peaks are growths of the resident set: memory an earlier benchmark of the
//                     same run freed is used again unseen, so run each alone for its figure
//                     (--benchmark_filter=OpenBraces, --benchmark_filter=Semicolons).
//
// Counters: megabytes analysed, ranges open at the end, the time of the range collections alone
// (built once more after the analysis) and, for OpenBraces and Semicolons, the peak memory.

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalFinish.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

struct TLibrary {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
};

// Resets the kernel's peak resident set of this process; false where that is not allowed.
bool ResetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// The peak resident set since the last reset, in kilobytes (VmHWM), or -1.
long PeakSinceReset()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long CurrentKilobytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void JoinedPhp(benchmark::State &State)
{
    const bool raw = State.range(0) != 0;
    const QByteArray source = lexlib::Corpus(!raw);
    if (source.isEmpty()) {
        State.SkipWithError("no PHP corpus (install php-symfony or set LEXLIB_PHP_CORPUS)");
        return;
    }
    TLibrary library;
    TSyntAnalyzer *php = lexlib::LoadLexer(*library.Library, QStringLiteral("SyntAnal16"));
    if (!php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    TSyntMemoStrings lines;
    lines.SetTextStr(QString::fromUtf8(source));
    int open = 0;
    double collectionsMs = 0;
    for (auto _ : State) {
        TClientSyntAnalyzer client(php, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis();
        open = client.GetOpenedCount();
        State.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        const std::atomic<bool> never{false};
        benchmark::DoNotOptimize(BuildFinishCollections(TFinishSnapshot::Take(client.FinishSource()), never));
        collectionsMs = double(timer.nsecsElapsed()) / 1e6;
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * source.size());
    State.counters["MB"] = double(source.size()) / (1024 * 1024);
    State.counters["open"] = open;
    State.counters["collections_ms"] = collectionsMs;
}

// Analyses "<?php" and then 10 MB of Symbol once per iteration and reports the growth of the peak
// resident set and what that makes per token.
void PeakOfSymbols(benchmark::State &State, QChar Symbol)
{
    TLibrary library;
    TSyntAnalyzer *php = lexlib::LoadLexer(*library.Library, QStringLiteral("SyntAnal16"));
    if (!php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    TSyntMemoStrings lines;
    lines.SetTextStr(QStringLiteral("<?php\n") + QString(10 * 1024 * 1024, Symbol));
    int open = 0;
    int tokens = 0;
    long growthKb = -1;
    for (auto _ : State) {
        const bool reset = ResetPeak();
        const long before = CurrentKilobytes();
        {
            TClientSyntAnalyzer client(php, nullptr, [&lines] { return &lines; });
            client.CompleteAnalysis();
            open = client.GetOpenedCount();
            tokens = client.GetTokenCount();
            if (reset)
                growthKb = PeakSinceReset() - before;
        }
        TDisposalThread::Shared().Drain();
    }
    State.counters["open"] = open;
    State.counters["tokens"] = tokens;
    State.counters["peak_MB"] = double(growthKb) / 1024;
    if (open > 0)
        State.counters["bytes_per_open_range"] = double(growthKb) * 1024 / open;
    State.counters["bytes_per_token"] = tokens > 0 ? double(growthKb) * 1024 / tokens : 0;
}

void OpenBraces(benchmark::State &State)
{
    PeakOfSymbols(State, u'{');
}

// The same number of tokens without a range: what the tokens alone cost of the figure above.
void Semicolons(benchmark::State &State)
{
    PeakOfSymbols(State, u';');
}

} // namespace

BENCHMARK(JoinedPhp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(OpenBraces)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Semicolons)->Unit(benchmark::kMillisecond)->Iterations(1);
