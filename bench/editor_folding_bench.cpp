// Folding on the joined real PHP code of the lexer-library corpus, cut at 10 MB and analysed.
//
// BM_FullCollapse / BM_FullExpand: commands 523 and 524. Each iteration runs the command
// ("fold_ms": the fold model, caret validation included), then counts the visual lines and lays
// out one screen from the top ("layout_ms") and paints the control once ("paint_ms"). The other
// command restores the state between iterations, untimed.
// BM_EditWhileFolded/<enter>: every range folded; "bookkeeping_us" is the time the collapsed set
// needs to follow one typed character (or an Enter) in the middle of the text, "edit_us" the whole
// edit through the control, "edit_unfolded_us" the same with nothing folded.

#include "BenchApplication.h"
#include "vxSyntMemo.h"

#include "lexlib_corpus.h"

#include "vxCollapsedRanges.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

struct Document : TApplicationFirst {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntaxMemo Memo;
    Document()
    {
        static const QString all = QString::fromUtf8(lexlib::Corpus());
        Memo.resize(1000, 700);
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.SetMonoFontMode(mfFixed);
        Memo.GetLines()->SetTextStr(all.left(10 * 1024 * 1024));
        Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*Library, QStringLiteral("SyntAnal16")));
        Memo.GetClientAnalyzer()->CompleteAnalysis();
    }
    double LayoutMs()
    {
        QElapsedTimer timer;
        timer.start();
        Memo.CountVisualLines();
        int shown = 0;
        Memo.ForEachShownLine(Memo.TopLine(), true, true, [&shown](int, TLineInfo *, bool &Stop) { Stop = ++shown >= 50; });
        return timer.nsecsElapsed() / 1e6;
    }
    double PaintMs()
    {
        QElapsedTimer timer;
        timer.start();
        Memo.viewport()->grab();
        return timer.nsecsElapsed() / 1e6;
    }
};

void RunCommand(benchmark::State &State, int Command, int Restore)
{
    Document doc;
    double fold = 0, layout = 0, paint = 0;
    int n = 0;
    for (auto _ : State) {
        State.PauseTiming();
        doc.Memo.ExecuteCommand(Restore);
        doc.LayoutMs();
        State.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        doc.Memo.ExecuteCommand(Command);
        fold += timer.nsecsElapsed() / 1e6;
        layout += doc.LayoutMs();
        paint += doc.PaintMs();
        ++n;
    }
    State.counters["fold_ms"] = fold / n;
    State.counters["layout_ms"] = layout / n;
    State.counters["paint_ms"] = paint / n;
    doc.Memo.ExecuteCommand(523);
    State.counters["folds"] = doc.Memo.CollapsedRanges()->Count();
    State.counters["lines"] = doc.Memo.LineCount();
}

void BM_FullCollapse(benchmark::State &State) { RunCommand(State, 523, 524); }
BENCHMARK(BM_FullCollapse)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullExpand(benchmark::State &State) { RunCommand(State, 524, 523); }
BENCHMARK(BM_FullExpand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditWhileFolded(benchmark::State &State)
{
    const bool enter = State.range(0) != 0;
    Document doc;
    doc.Memo.ExecuteCommand(523);
    const int middle = doc.Memo.GetTextLength() / 2;
    const int count = 1;
    const int lines = enter ? 1 : 0;
    TCollapsedRanges copy;
    copy.Assign(doc.Memo.CollapsedRanges());
    double bookkeeping = 0;
    int n = 0;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        copy.TextChanged(middle, count, lines);
        bookkeeping += timer.nsecsElapsed() / 1e3;
        copy.TextChanged(middle, -count, -lines);
        ++n;
    }
    State.counters["bookkeeping_us"] = bookkeeping / n;
    State.counters["folds"] = copy.Count();
    // The whole edit through the control, for comparison (analysis restart included).
    QElapsedTimer timer;
    timer.start();
    const int edits = 20;
    for (int i = 0; i < edits; ++i)
        doc.Memo.ReplaceText(middle, 0, enter ? QStringLiteral("\n") : QStringLiteral("x"));
    State.counters["edit_us"] = timer.nsecsElapsed() / 1e3 / edits;
    // The same edits in the same document with nothing folded.
    Document unfolded;
    timer.restart();
    for (int i = 0; i < edits; ++i)
        unfolded.Memo.ReplaceText(middle, 0, enter ? QStringLiteral("\n") : QStringLiteral("x"));
    State.counters["edit_unfolded_us"] = timer.nsecsElapsed() / 1e3 / edits;
}
BENCHMARK(BM_EditWhileFolded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
