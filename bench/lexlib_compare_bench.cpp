// The PHP lexer of "123.lxl" against the HTML/PHP lexer of the other editor component packaged
// by Debian (libqscintilla2-qt6-dev), on the same text (see lexlib_corpus.h). Built only when
// that package is installed; nothing else links it.
//
//   TheirLexer         the text is set into a fresh editor with the HTML lexer, then the whole
//                      text is styled (and folded) at once; the styling is timed, the loading is
//                      the counter load_ms.
//   OurFullAnalysis    tokens, sub-lexer ranges and block ranges of our PHP lexer, as in
//                      lexlib_bench.
//   Ratio              both, one after the other in each iteration so that they share the
//                      machine's state: ours_s, theirs_s and ours_over_theirs (below 1: ours is
//                      faster).
//
// peak_growth_bytes_per_byte is the growth of the peak resident set over the first iteration per
// byte of text; it means something only for the first benchmark of a process, so run each alone
// (--benchmark_filter) for memory figures.

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscilexerhtml.h>

#include <QApplication>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }

const QByteArray &Source()
{
    static const QByteArray source = lexlib::Corpus();
    return source;
}

// Their side: one editor with the HTML lexer holding the text, styled to the end.
class TheirRun {
public:
    TheirRun()
    {
        FEditor.setUtf8(true);
        FEditor.setLexer(&FLexer);
    }
    // Sets the text; the lexer has not run yet.
    double Load(const QByteArray &Text)
    {
        const auto start = Clock::now();
        FEditor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, std::uintptr_t(0), Text.constData());
        return Seconds(Clock::now() - start);
    }
    double StyleAll()
    {
        const auto start = Clock::now();
        FEditor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, std::uintptr_t(0), long(-1));
        return Seconds(Clock::now() - start);
    }
    // The style at the last byte: proof that the styling reached the end.
    long LastStyle(const QByteArray &Text)
    {
        return FEditor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, std::uintptr_t(Text.size() - 1));
    }

private:
    QsciLexerHTML FLexer;
    QsciScintilla FEditor;
};

// Our side: the library, its PHP lexer and the text as the editor keeps it.
class OurRun {
public:
    OurRun()
    {
        FLibrary = new TSyntaxManager(&FForm);
        FPhp = lexlib::LoadLexer(*FLibrary, QStringLiteral("SyntAnal16"));
        FLines.SetTextStr(QString::fromUtf8(Source()));
    }
    bool Ready() const { return FPhp != nullptr; }
    double AnalyseAll()
    {
        const auto start = Clock::now();
        TClientSyntAnalyzer client(FPhp, nullptr, [this] { return &FLines; });
        client.CompleteAnalysis();
        benchmark::DoNotOptimize(client.GetRangeCount());
        return Seconds(Clock::now() - start);
    }

private:
    TComponent FForm;
    TSyntaxManager *FLibrary = nullptr;
    TSyntAnalyzer *FPhp = nullptr;
    TSyntMemoStrings FLines;
};

bool HaveCorpus(benchmark::State &State)
{
    if (!Source().isEmpty())
        return true;
    State.SkipWithError("no PHP corpus (install php-symfony or set LEXLIB_PHP_CORPUS)");
    return false;
}

void SetCommonCounters(benchmark::State &State, long Growth)
{
    const double size = double(Source().size());
    State.SetBytesProcessed(State.iterations() * Source().size());
    State.counters["MB"] = size / (1024 * 1024);
    State.counters["peak_growth_bytes_per_byte"] = double(Growth) * 1024 / size;
}

void TheirLexer(benchmark::State &State)
{
    if (!HaveCorpus(State))
        return;
    EnsureApplication();
    long growth = -1;
    double load = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const long before = lexlib::PeakKilobytes();
        auto run = std::make_unique<TheirRun>();
        load += run->Load(Source());
        State.ResumeTiming();
        run->StyleAll();
        State.PauseTiming();
        benchmark::DoNotOptimize(run->LastStyle(Source()));
        if (growth < 0)
            growth = lexlib::PeakKilobytes() - before;
        run.reset();
        State.ResumeTiming();
    }
    SetCommonCounters(State, growth);
    State.counters["load_ms"] = load * 1000 / double(State.iterations());
}

void OurFullAnalysis(benchmark::State &State)
{
    if (!HaveCorpus(State))
        return;
    const long before = lexlib::PeakKilobytes();
    OurRun ours;
    if (!ours.Ready()) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    long growth = -1;
    for (auto _ : State) {
        ours.AnalyseAll();
        if (growth < 0)
            growth = lexlib::PeakKilobytes() - before;
    }
    SetCommonCounters(State, growth);
}

void Ratio(benchmark::State &State)
{
    if (!HaveCorpus(State))
        return;
    EnsureApplication();
    OurRun ours;
    if (!ours.Ready()) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    double oursTotal = 0;
    double theirsTotal = 0;
    for (auto _ : State) {
        oursTotal += ours.AnalyseAll();
        State.PauseTiming();
        auto run = std::make_unique<TheirRun>();
        run->Load(Source());
        State.ResumeTiming();
        theirsTotal += run->StyleAll();
        State.PauseTiming();
        run.reset();
        State.ResumeTiming();
    }
    const double n = double(State.iterations());
    State.counters["ours_s"] = oursTotal / n;
    State.counters["theirs_s"] = theirsTotal / n;
    State.counters["ours_over_theirs"] = oursTotal / theirsTotal;
}

} // namespace

BENCHMARK(TheirLexer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OurFullAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);
