// Painting and scrolling of the editor control, offscreen, on an image of the viewport's size.
//
// BM_PaintPhp/<mono>: the joined real PHP code of the lexer-library corpus cut at 10 MB, the PHP
// lexer, a view of 60 lines in the middle of the document; each iteration paints the whole view.
// The counter "first_ms" is the first paint after jumping there in a fresh control whose analysis
// has not reached the middle yet (the paint analyses up to the view); the iterations run with the
// analysis complete.
// BM_PaintLongLine/<mono>/<percent>: a 2 MB single line of generated minified JavaScript, wrap
// off, ScrollPosX at <percent> of the line; each iteration paints the view.
// BM_WrapSteps/<mono>: word wrap on the 10 MB document; the counters are the milliseconds of
// each step including the paint that follows it: wrap on, the end (320), the thumb at 50 % and at
// 90 %, 100 page scrolls up (315) per paint, a resize.

#include "BenchSupport.h"
#include "vxSyntMemo.h"

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "TCanvas.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::MinifiedJavaScript;

const QString &LongLine()
{
    static const QString text = MinifiedJavaScript(2 * 1024 * 1024);
    return text;
}

const QString &PhpCorpus()
{
    static const QString text = QString::fromUtf8(lexlib::Corpus()).left(10 * 1024 * 1024);
    return text;
}

struct Fixture : TApplicationFirst {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntaxMemo Memo;
    Fixture(bool Mono, const QString &Lexer, const QString &Text, bool Complete)
    {
        Memo.Font()->SetName(Mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        Memo.Font()->SetSize(10);
        Memo.SetMonoFontMode(Mono ? mfFixed : mfVariable);
        Memo.GetLines()->SetTextStr(Text);
        Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*Library, Lexer));
        // 60 lines of the default height and a frame.
        Memo.resize(1000, 60 * Memo.DefaultLineHeight() + 40);
        Memo.show();
        if (Complete && Memo.GetClientAnalyzer())
            Memo.GetClientAnalyzer()->CompleteAnalysis();
    }
    // One full paint of the view, as paintEvent does it.
    double Paint()
    {
        QElapsedTimer timer;
        timer.start();
        QImage image(Memo.viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(&painter);
        canvas.SetKerning(false);
        Memo.Paint(canvas, image.rect());
        return timer.nsecsElapsed() / 1e6;
    }
};

void BM_PaintPhp(benchmark::State &State)
{
    const bool mono = State.range(0) != 0;
    double firstMs = 0;
    {
        Fixture fresh(mono, QStringLiteral("SyntAnal16"), PhpCorpus(), false);
        fresh.Memo.SetTopLine(fresh.Memo.LineCount() / 2);
        firstMs = fresh.Paint();
    }
    Fixture fixture(mono, QStringLiteral("SyntAnal16"), PhpCorpus(), true);
    fixture.Memo.SetTopLine(fixture.Memo.LineCount() / 2);
    fixture.Paint();
    for (auto _ : State)
        State.SetIterationTime(fixture.Paint() / 1e3);
    State.counters["first_ms"] = firstMs;
    State.counters["lines"] = fixture.Memo.LineCount();
}
BENCHMARK(BM_PaintPhp)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PaintLongLine(benchmark::State &State)
{
    const bool mono = State.range(0) != 0;
    const int percent = int(State.range(1));
    Fixture fixture(mono, QStringLiteral("SyntAnalyzer11"), LongLine(), true);
    const int columns = fixture.Memo.LineLength(0);
    QElapsedTimer timer;
    timer.start();
    fixture.Memo.GetLineLayout(0);
    const double layoutMs = timer.nsecsElapsed() / 1e6;
    // Columns are display columns: the position of the character at <percent>.
    const int target = std::max(columns * percent / 100 - fixture.Memo.VisibleColumns(), 0);
    fixture.Memo.SetScrollPosX(mono ? target
                                    : fixture.Memo.CaretPosToPixel(QPoint(target, 0)).x() / fixture.Memo.DefTextExt().width());
    const double firstMs = fixture.Paint();
    for (auto _ : State)
        State.SetIterationTime(fixture.Paint() / 1e3);
    State.counters["layout_ms"] = layoutMs;
    State.counters["first_ms"] = firstMs;
}
BENCHMARK(BM_PaintLongLine)
    ->ArgsProduct({{1, 0}, {0, 50, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_WrapSteps(benchmark::State &State)
{
    const bool mono = State.range(0) != 0;
    Fixture fixture(mono, QStringLiteral("SyntAnal16"), PhpCorpus(), true);
    TSyntaxMemo &memo = fixture.Memo;
    memo.SetTopLine(memo.LineCount() / 3);
    fixture.Paint();
    QElapsedTimer timer;
    double wrapOn = 0, end = 0, half = 0, ninety = 0, pageUp = 0, resize = 0;
    int n = 0;
    for (auto _ : State) {
        ++n;
        memo.SetWordWrap(false);
        fixture.Paint();
        timer.start();
        memo.SetWordWrap(true);
        fixture.Paint();
        wrapOn += timer.nsecsElapsed() / 1e6;
        timer.restart();
        memo.ExecuteCommand(320);
        fixture.Paint();
        end += timer.nsecsElapsed() / 1e6;
        timer.restart();
        memo.SetTopVisualLine(memo.VisualLinesTotal() / 2);
        fixture.Paint();
        half += timer.nsecsElapsed() / 1e6;
        timer.restart();
        memo.SetTopVisualLine(memo.VisualLinesTotal() * 9 / 10);
        fixture.Paint();
        ninety += timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (int i = 0; i < 100; ++i) {
            memo.ExecuteCommand(315);
            fixture.Paint();
        }
        pageUp += timer.nsecsElapsed() / 1e6 / 100;
        timer.restart();
        memo.resize(memo.width() + (n % 2 ? -60 : 60), memo.height());
        fixture.Paint();
        resize += timer.nsecsElapsed() / 1e6;
    }
    State.counters["wrap_on_ms"] = wrapOn / n;
    State.counters["end_ms"] = end / n;
    State.counters["thumb50_ms"] = half / n;
    State.counters["thumb90_ms"] = ninety / n;
    State.counters["page_up_ms"] = pageUp / n;
    State.counters["resize_ms"] = resize / n;
}
BENCHMARK(BM_WrapSteps)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
