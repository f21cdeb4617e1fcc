// Line layout and hit tests of the editor control.
//
// BM_LongLineHitTest/<mono>/<percent>: a 2 MB single line of generated minified JavaScript
// analysed by the JavaScript lexer, wrap off; each iteration converts the pixel at <percent> of
// the line to a caret position and that character back to a pixel. The first conversion of a
// fresh layout is reported as the counter "first_ms".
// BM_WrappedRelayout/<mono>: the same line with word wrap; the counter "first_ms" is the first
// layout; each iteration types one character in the middle and lays the line out again.
// BM_VisualIndex/<MB>: the joined real PHP code of the lexer-library corpus, cut at <MB> MB, word
// wrap on and every line laid out; each iteration maps a random visual line to its text line and
// back. BM_CountVisualLines toggles wrap and recounts.

#include "BenchApplication.h"
#include "BenchSupport.h"
#include "vxSyntMemo.h"

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::MinifiedJavaScript;

struct Fixture : TApplicationFirst {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntaxMemo Memo;
    explicit Fixture(bool Mono, const QString &Lexer, const QString &Text)
    {
        Memo.resize(1000, 700);
        Memo.Font()->SetName(Mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        Memo.Font()->SetSize(10);
        Memo.SetMonoFontMode(Mono ? mfFixed : mfVariable);
        Memo.GetLines()->SetTextStr(Text);
        Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*Library, Lexer));
        if (Memo.GetClientAnalyzer())
            Memo.GetClientAnalyzer()->CompleteAnalysis();
    }
};

const QString &LongLine()
{
    static const QString text = MinifiedJavaScript(2 * 1024 * 1024);
    return text;
}

void BM_LongLineHitTest(benchmark::State &State)
{
    const bool mono = State.range(0) != 0;
    const int percent = int(State.range(1));
    Fixture fixture(mono, QStringLiteral("SyntAnalyzer11"), LongLine());
    TSyntaxMemo &memo = fixture.Memo;
    const int len = memo.LineLength(0);
    const int column = std::max(len * percent / 100 - 1, 0);
    QElapsedTimer timer;
    timer.start();
    memo.GetLineLayout(0);
    const double layoutMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QPoint pixel = memo.CaretPosToPixel(QPoint(column, 0));
    const double firstMs = timer.nsecsElapsed() / 1e6;
    for (auto _ : State) {
        const QPoint caret = memo.PixelToCaretPos(pixel.x() + 1, pixel.y() + 1);
        benchmark::DoNotOptimize(caret);
        const QPoint back = memo.CaretPosToPixel(caret);
        benchmark::DoNotOptimize(back);
        if (caret.x() != column)
            State.SkipWithError("the hit test did not return the character");
    }
    State.counters["layout_ms"] = layoutMs;
    State.counters["first_ms"] = firstMs;
}
BENCHMARK(BM_LongLineHitTest)
    ->ArgsProduct({{1, 0}, {25, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_WrappedRelayout(benchmark::State &State)
{
    const bool mono = State.range(0) != 0;
    Fixture fixture(mono, QStringLiteral("SyntAnalyzer11"), LongLine());
    TSyntaxMemo &memo = fixture.Memo;
    memo.SetWordWrap(true);
    QElapsedTimer timer;
    timer.start();
    const int subLines = memo.GetLineLayout(0)->GetSubLineCount();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const int middle = memo.LineLength(0) / 2;
    int i = 0;
    double editMs = 0, analysisMs = 0;
    for (auto _ : State) {
        timer.restart();
        if (i++ % 2)
            memo.GetLines()->DeleteText(middle, 1);
        else
            memo.GetLines()->InsertText(QStringLiteral("q"), middle);
        editMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        memo.PrepareTo(memo.GetTextLength());
        analysisMs += timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(memo.GetLineLayout(0));
    }
    // The edit's bookkeeping and the analysis up to the line end are part of each iteration;
    // the layout itself is the rest.
    State.counters["edit_ms"] = editMs / i;
    State.counters["analysis_ms"] = analysisMs / i;
    State.counters["first_ms"] = firstMs;
    State.counters["sub_lines"] = subLines;
}
BENCHMARK(BM_WrappedRelayout)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

QString PhpCorpus(int Megabytes)
{
    static const QString all = QString::fromUtf8(lexlib::Corpus());
    return all.left(Megabytes * 1024 * 1024);
}

void BM_VisualIndex(benchmark::State &State)
{
    const int megabytes = int(State.range(0));
    Fixture fixture(true, QStringLiteral("SyntAnal16"), PhpCorpus(megabytes));
    TSyntaxMemo &memo = fixture.Memo;
    memo.SetWordWrap(true);
    for (int line = 0; line < memo.LineCount(); ++line)
        memo.GetLineLayout(line);
    const int total = memo.VisualLinesTotal();
    QRandomGenerator random(5);
    for (auto _ : State) {
        const int v = random.bounded(total);
        const QPoint at = memo.VisualToLine(v);
        benchmark::DoNotOptimize(memo.VisualIndexOf(at.x(), at.y()));
    }
    State.counters["lines"] = memo.LineCount();
    State.counters["visual_lines"] = total;
}
BENCHMARK(BM_VisualIndex)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_CountVisualLines(benchmark::State &State)
{
    const int megabytes = int(State.range(0));
    Fixture fixture(true, QStringLiteral("SyntAnal16"), PhpCorpus(megabytes));
    TSyntaxMemo &memo = fixture.Memo;
    bool wrap = false;
    for (auto _ : State) {
        wrap = !wrap;
        memo.SetWordWrap(wrap);
        benchmark::DoNotOptimize(memo.CountVisualLines());
    }
    State.counters["lines"] = memo.LineCount();
}
BENCHMARK(BM_CountVisualLines)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
