// The link highlighter and the code tree on large texts.
//
// BM_LinkScan/<corpus>: the first scan of a whole text with the default link rules, run as the
// program runs it (time slices of the event loop). "slice_ms_max" is the longest time the event
// loop waited between two turns while the scan ran. Texts: 0 the joined real PHP code cut at
// 10 MB, 1 a 1 MB single line of minified script.
// BM_TreeBuild: the code tree of the 10 MB PHP text, rebuilt in slices and put in place of the
// shown tree; "slice_ms_max" as above, over the build and the 200 ms after it (old nodes freed,
// first paint); "nodes" the node count.
// "slice_cpu_ms_max": the longest such wait counted in this thread's CPU time, which the load of
// other processes on the machine does not stretch.
// BM_CaretSync: selecting the tree node of the range at the caret, per caret position.

#include "vxExtHighlight.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

const QString &PhpText()
{
    static const QString text = QString::fromUtf8(lexlib::Corpus()).left(10 * 1024 * 1024);
    return text;
}

const QString &MinifiedLine()
{
    static const QString text = [] {
        QString s;
        int i = 0;
        while (s.size() < 1024 * 1024)
            s += QStringLiteral("var a%1=b.c.d(e.f_%1,g2.h.i.j);k.l.m=n%1.o.p||q.r;").arg(i++);
        return s;
    }();
    return text;
}

// The longest wait between two turns of the event loop: wall time, and the time this thread
// spent on the CPU in it (which the load of other processes does not stretch).
struct TLongestGap {
    double Wall = 0;
    double Cpu = 0;
    void Merge(const TLongestGap &Other)
    {
        Wall = std::max(Wall, Other.Wall);
        Cpu = std::max(Cpu, Other.Cpu);
    }
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until Done, measuring the longest wait between two turns.
TLongestGap RunLoop(const std::function<bool()> &Done)
{
    QElapsedTimer gap;
    gap.start();
    double cpu = ThreadCpuMs();
    TLongestGap longest;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = ThreadCpuMs();
        longest.Merge({gap.nsecsElapsed() / 1e6, now - cpu});
        gap.restart();
        cpu = now;
    });
    probe.start();
    while (!Done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return longest;
}

// Runs the event loop for a while: what a job leaves to later turns is measured too.
TLongestGap RunLoopFor(int Milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    return RunLoop([&] { return clock.elapsed() >= Milliseconds; });
}

void BM_LinkScan(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(State.range(0) == 0 ? PhpText() : MinifiedLine());
    TLongestGap slice;
    int links = 0;
    for (auto _ : State) {
        THyperlinkHighlighter highlighter;
        AddDefaultHyperlinkRules(*highlighter.Rules());
        highlighter.SetEditor(&memo);
        highlighter.TimerTick();
        slice.Merge(RunLoop([&] { return !highlighter.Scanning(); }));
        links = highlighter.Found().GetCount();
        highlighter.SetEditor(nullptr);
    }
    State.counters["slice_ms_max"] = slice.Wall;
    State.counters["slice_cpu_ms_max"] = slice.Cpu;
    State.counters["links"] = links;
    State.counters["chars"] = memo.GetTextLength();
}
BENCHMARK(BM_LinkScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

struct PhpDocument : TApplicationFirst {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntaxMemo Memo;
    PhpDocument()
    {
        Memo.GetLines()->SetTextStr(PhpText());
        Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*Library, QStringLiteral("SyntAnal16")));
        TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
        client->CompleteAnalysis();
        while (client->FinishThreadRunning() || !client->IsFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

int CountNodes(const QTreeWidgetItem *Node)
{
    int n = 1;
    for (int i = 0; i < Node->childCount(); ++i)
        n += CountNodes(Node->child(i));
    return n;
}

void BM_TreeBuild(benchmark::State &State)
{
    PhpDocument doc;
    TSyntaxTreeView tree;
    tree.resize(300, 600);
    tree.show();
    tree.SetSyntaxMemo(&doc.Memo);
    // Shown and painted before the first rebuild.
    RunLoopFor(200);
    TLongestGap slice;
    for (auto _ : State) {
        tree.RefreshTree();
        slice.Merge(RunLoop([&] { return !tree.Building(); }));
        // Freeing the old nodes and the first paint of the new tree follow the build.
        State.PauseTiming();
        slice.Merge(RunLoopFor(200));
        State.ResumeTiming();
    }
    int nodes = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        nodes += CountNodes(tree.topLevelItem(i));
    State.counters["slice_ms_max"] = slice.Wall;
    State.counters["slice_cpu_ms_max"] = slice.Cpu;
    State.counters["nodes"] = nodes;
    State.counters["ranges"] = doc.Memo.GetClientAnalyzer()->GetRangeCount();
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CaretSync(benchmark::State &State)
{
    PhpDocument doc;
    TSyntaxTreeView tree;
    tree.resize(300, 600);
    tree.show();
    tree.SetAutoSynchronize(true);
    tree.SetSyntaxMemo(&doc.Memo);
    while (tree.Building())
        QCoreApplication::processEvents();
    const int length = doc.Memo.GetTextLength();
    int pos = 0;
    for (auto _ : State) {
        State.PauseTiming();
        pos = (pos + 104729) % length;
        doc.Memo.SetCaretOffset(pos);
        State.ResumeTiming();
        tree.SyncSelection();
    }
}
BENCHMARK(BM_CaretSync)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
