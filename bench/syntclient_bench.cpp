// Speed of the client analyzer on a PHP-like document with a fixture lexer: a full analysis
// (tokens, block pass, range collections), the re-analysis after a one-character edit in the
// middle, and the longest slice of idle tokenizing (the time typing may wait).

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

} // namespace
