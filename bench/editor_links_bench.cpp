// The link highlighter and the code tree on large texts.
//
// BM_LinkScan/<corpus>: the first scan of a whole text with the default link rules, run as the
// program runs it (time slices of the event loop). "slice_ms_max" is the longest time the event
// loop waited between two turns while the scan ran. Texts: 0 the joined real PHP code cut at
// 10 MB, 1 a 1 MB single line of minified script.
// BM_TreeBuild: the code tree of the 10 MB PHP text, built in slices; "slice_ms_max" as above,
// "nodes" the node count.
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

// Runs the event loop until Done, measuring the longest wait between two turns.
double RunLoop(const std::function<bool()> &Done)
{
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    probe.start();
    while (!Done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return longest;
}

void BM_LinkScan(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(State.range(0) == 0 ? PhpText() : MinifiedLine());
    double slice = 0;
    int links = 0;
    for (auto _ : State) {
        THyperlinkHighlighter highlighter;
        AddDefaultHyperlinkRules(*highlighter.Rules());
        highlighter.SetEditor(&memo);
        highlighter.TimerTick();
        slice = std::max(slice, RunLoop([&] { return !highlighter.Scanning(); }));
        links = highlighter.Found().GetCount();
        highlighter.SetEditor(nullptr);
    }
    State.counters["slice_ms_max"] = slice;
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
    double slice = 0;
    for (auto _ : State) {
        tree.RefreshTree();
        slice = std::max(slice, RunLoop([&] { return !tree.Building(); }));
    }
    int nodes = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        nodes += CountNodes(tree.topLevelItem(i));
    State.counters["slice_ms_max"] = slice;
    State.counters["nodes"] = nodes;
    State.counters["ranges"] = doc.Memo.GetClientAnalyzer()->GetRangeCount();
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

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
