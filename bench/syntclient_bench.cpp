// Speed of the client analyzer on a PHP-like document with a fixture lexer: a full analysis
// (tokens, block pass, range collections), the re-analysis after a one-character edit in the
// middle, and the longest time the GUI thread is held at once (the time typing may wait): in idle
// tokenizing, the block pass, taking the snapshot for the collection worker, taking over its
// result, and clearing a large analysis.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using Rule = TTagBlockCondition;

struct TLexer {
    TComponent Owner;
    TSyntAnalyzer *Main = new TSyntAnalyzer(&Owner);

    TLexer()
    {
        auto token = [this](const char *Name, const char *Expr, int Type) {
            TTokenRule *r = Main->TokenRules()->Add();
            r->SetDisplayName(QString::fromLatin1(Name));
            r->SetExpression(QString::fromLatin1(Expr));
            r->SetTokenType(Type);
        };
        token("Comment", "//.*", 1);
        token("String", "\"[^\"]*\"?", 4);
        token("Variable", "\\$\\w+", 5);
        token("Word", "\\w+", 2);
        token("Symbol", "[^\\w\\s]", 3);
        auto block = [this](const char *Words, Rule::TTagBlockType Type) {
            Rule *r = Main->BlockRules()->Add();
            r->SetBlockType(Type);
            r->ConditionList()->Add()->SetTagText(QString::fromLatin1(Words));
            return r;
        };
        Rule *open = block("{", Rule::btRangeStart);
        Rule *close = block("}", Rule::btRangeEnd);
        open->SetBlockEndCond(close);
        close->SetBlockEndCond(open);
        open->SetDrawStaple(true);
        // Braces light up as a pair where the caret touches one: styled and dynamic ranges too.
        Main->Formats()->Add()->SetDisplayName(QStringLiteral("Brace"));
        open->SetStyleName(QStringLiteral("Brace"));
        open->SetDynHighlight(Rule::dhBound);
        open->SetHighlightPos(Rule::cpBoundTag);
        block(";", Rule::btLineBreak);
    }
};

QString Document(int Megabytes)
{
    const QString unit = QStringLiteral(
        "function f($a, $b) {\n  if ($a > $b) { return \"x $a\"; } // compare\n  $c = $a + $b * 2;\n  return $c;\n}\n");
    QString text;
    text.reserve(Megabytes * 1024 * 1024 + unit.size());
    while (text.size() < Megabytes * 1024 * 1024)
        text += unit;
    return text;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void FullAnalysis(benchmark::State &State)
{
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(int(State.range(0))));
    const long before = PeakKilobytes();
    for (auto _ : State) {
        TClientSyntAnalyzer client(lexer.Main, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis(); // without an event loop the collections are built at once
        benchmark::DoNotOptimize(client.CollapsibleRanges().GetCount());
    }
    const double megabytes = double(lines.GetTextStr().size()) / (1024 * 1024);
    State.SetBytesProcessed(int64_t(State.iterations()) * lines.GetTextStr().size() * 2);
    State.counters["MB_text"] = megabytes;
    State.counters["peak_growth_KB_per_MB"] = double(PeakKilobytes() - before) / megabytes;
}
BENCHMARK(FullAnalysis)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// Time from the edit until the new collections are in place (without an event loop they are built
// at once), and the work done: tokens the tokenizer read and steps of the block pass; the rest is
// taken over from the previous analysis when the analysis falls back in step with it.
void EditInTheMiddle(benchmark::State &State)
{
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(10));
    TClientSyntAnalyzer client(lexer.Main, nullptr, [&lines] { return &lines; });
    client.CompleteAnalysis();
    const int total = client.GetTokenCount();
    TClientSyntAnalyzer::TRestartWork work;
    QElapsedTimer clock;
    double analysed = 0; // until tokens and block ranges are complete, before the collections
    for (auto _ : State) {
        State.PauseTiming();
        const int middle = int(lines.GetTextStr().size() / 2);
        QString text = lines.GetTextStr();
        text.insert(middle, u'x');
        lines.SetTextStr(text);
        State.ResumeTiming();
        clock.start();
        client.TextChanged(middle, 1, 0, 0);
        client.AnalyzeToPos(int(lines.GetTextStr().size()));
        client.RunDeferredBlockPass();
        analysed += double(clock.nsecsElapsed()) / 1e6;
        client.CompleteAnalysis();
        work = client.RestartWork();
    }
    State.counters["until_blocks_ms"] = analysed / double(State.iterations());
    State.counters["tokens_total"] = total;
    State.counters["tokens_reread"] = work.TokensRead;
    State.counters["block_steps"] = work.BlockSteps;
    State.counters["taken_over"] = work.BlocksTakenOver;
}
BENCHMARK(EditInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3);

void LongestIdleSlice(benchmark::State &State)
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(10));
    qint64 longest = 0;
    int longestAt = 0;
    int slices = 0;
    for (auto _ : State) {
        TClientSyntAnalyzer client(lexer.Main, nullptr, [&lines] { return &lines; });
        client.IdleAnalyze();
        QElapsedTimer slice;
        while (!client.IsFinished()) {
            slice.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++slices;
            if (slice.nsecsElapsed() > longest) {
                longest = slice.nsecsElapsed();
                longestAt = slices;
            }
        }
    }
    State.counters["longest_slice_ms"] = double(longest) / 1e6;
    State.counters["longest_at"] = longestAt;
    State.counters["slices"] = slices;
}
BENCHMARK(LongestIdleSlice)->Unit(benchmark::kMillisecond)->Iterations(1);

class TFinishedView : public IvxSyntClient {
public:
    void FormatChanged() override {}
    void Finished() override { ++Count; }
    int Count = 0;
};

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest turns of the event loop, by what the analysis was doing in them, until the view
// hears Finished. "end" is the turn in which tokenizing or the block pass reached its end. Wall
// time is what typing waits for; the GUI thread's CPU time leaves out the time other processes
// took the core, which on a busy machine is most of the difference.
struct TSliceLog {
    enum TKind { kTokens, kBlockPass, kEnd, kSnapshot, kTakeOver, kKinds };
    double Wall[kKinds] = {};
    double Cpu[kKinds] = {};
    int Slices = 0;

    static double Longest(const double (&Times)[kKinds]) { return *std::max_element(Times, Times + kKinds); }

    void Run(TClientSyntAnalyzer &Client, TFinishedView &View)
    {
        const int heard = View.Count;
        while (View.Count == heard) {
            const bool finished = Client.IsFinished();
            const int blockMark = Client.LastAnalyzed();
            QElapsedTimer slice;
            slice.start();
            const double cpuStart = ThreadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double cpu = ThreadCpuMs() - cpuStart;
            const double ms = double(slice.nsecsElapsed()) / 1e6;
            ++Slices;
            const TKind kind = View.Count != heard                 ? kTakeOver
                               : finished                           ? kSnapshot
                               : Client.IsFinished()                ? kEnd
                               : Client.LastAnalyzed() != blockMark ? kBlockPass
                                                                    : kTokens;
            Wall[kind] = std::max(Wall[kind], ms);
            Cpu[kind] = std::max(Cpu[kind], cpu);
        }
    }

    void Report(benchmark::State &State) const
    {
        static const char *const names[kKinds] = {"tokens", "blockpass", "end", "snapshot", "takeover"};
        State.counters["longest_ms"] = Longest(Wall);
        State.counters["longest_cpu_ms"] = Longest(Cpu);
        for (int k = 0; k < kKinds; ++k) {
            State.counters[std::string(names[k]) + "_ms"] = Wall[k];
            State.counters[std::string(names[k]) + "_cpu_ms"] = Cpu[k];
        }
        State.counters["slices"] = Slices;
    }
};

// A whole analysis in idle time, from the first idle slice until the view hears Finished.
void LongestSliceOfAFullCycle(benchmark::State &State)
{
    App();
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(int(State.range(0))));
    TSliceLog log;
    TFinishedView view;
    std::vector<std::unique_ptr<TClientSyntAnalyzer>> clients; // freeing them is not part of the cycle
    for (auto _ : State) {
        clients.push_back(std::make_unique<TClientSyntAnalyzer>(lexer.Main, &view, [&lines] { return &lines; }));
        clients.back()->IdleAnalyze();
        log.Run(*clients.back(), view);
    }
    log.Report(State);
}
BENCHMARK(LongestSliceOfAFullCycle)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// One character typed in the middle of a fully analysed document: the edit itself counts as a
// turn of the event loop, then every turn until the view hears Finished again (the take-over
// drops the collections and the old tokens of the previous analysis).
void LongestSliceAfterAnEdit(benchmark::State &State)
{
    App();
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(int(State.range(0))));
    TFinishedView view;
    TClientSyntAnalyzer client(lexer.Main, &view, [&lines] { return &lines; });
    client.IdleAnalyze();
    TSliceLog first;
    first.Run(client, view);
    TSliceLog log;
    double edit = 0;
    for (auto _ : State) {
        const int middle = int(lines.GetTextStr().size() / 2);
        QString text = lines.GetTextStr();
        text.insert(middle, u'x');
        lines.SetTextStr(text);
        QElapsedTimer clock;
        clock.start();
        client.TextChanged(middle, 1, 0, 0);
        edit = std::max(edit, double(clock.nsecsElapsed()) / 1e6);
        client.IdleAnalyze(); // no need to wait for the idle timer
        log.Run(client, view);
    }
    log.Report(State);
    State.counters["edit_ms"] = edit;
}
BENCHMARK(LongestSliceAfterAnEdit)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// Clear of a complete analysis (a new lexer, the whole text replaced), and freeing one (the
// document closes).
void ClearOfALargeAnalysis(benchmark::State &State)
{
    App();
    TLexer lexer;
    TSyntMemoStrings lines;
    lines.SetTextStr(Document(int(State.range(0))));
    TFinishedView view;
    TClientSyntAnalyzer client(lexer.Main, &view, [&lines] { return &lines; });
    double longest = 0;
    for (auto _ : State) {
        State.PauseTiming();
        client.IdleAnalyze();
        TSliceLog log;
        log.Run(client, view);
        State.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        client.Clear();
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
    }
    State.counters["clear_ms"] = longest;
    {
        auto last = std::make_unique<TClientSyntAnalyzer>(lexer.Main, &view, [&lines] { return &lines; });
        last->IdleAnalyze();
        TSliceLog log;
        log.Run(*last, view);
        QElapsedTimer clock;
        clock.start();
        last.reset();
        State.counters["free_ms"] = double(clock.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(ClearOfALargeAnalysis)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
