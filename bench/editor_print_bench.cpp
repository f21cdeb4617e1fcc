// Printing.
//
// BM_Paginate/<MB>: the joined real PHP code of the lexer-library corpus cut at <MB> MB, analysed
// by the PHP lexer, in DejaVu Sans Mono 10 points; each iteration lays the whole text out into
// pages of the built-in A4 page at 600 dpi with word wrap (no printer: the measuring canvas is an
// image at the page's resolution). Counters: pages, lines, and layout_MB, the memory the stored
// line layouts and page starts take.
// BM_DrawPage: one page from the middle of that text drawn on an A4 image at 600 dpi (clearing
// the image between iterations is not timed). BM_DrawPageWithoutRaster: the same page on a canvas
// without a painter, which gathers styles, measures and places every run but rasterizes nothing
// (the difference is the cost of drawing glyphs at 600 dpi).
// BM_PreviewPageDown/<mode>: the preview of that text, 1000 x 800 pixels, at 100 % (0) or in the
// whole-page mode (1); each iteration steps one page on with PageDown and paints the preview into
// an image, 100 pages in all (the first pagination is not timed).

#include "BenchApplication.h"
#include "vxPrint.h"
#include "vxSyntMemo.h"

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include "TCanvas.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>

#include <benchmark/benchmark.h>

namespace {

QString PhpCorpus(int Megabytes)
{
    static const QString all = QString::fromUtf8(lexlib::Corpus());
    return all.left(Megabytes * 1024 * 1024);
}

struct Fixture : TApplicationFirst {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    TSyntaxMemo Memo;
    TvxSyntPrinter Printer;
    explicit Fixture(int Megabytes)
    {
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(10);
        Memo.GetLines()->SetTextStr(PhpCorpus(Megabytes));
        Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*Library, QStringLiteral("SyntAnal16")));
        Memo.GetClientAnalyzer()->CompleteAnalysis();
        Printer.SystemPrinter()->setOutputFileName(QString());
        Printer.SystemPrinter()->setPrinterName(QString());
        Printer.SetSyntMemo(&Memo);
    }
};

void BM_Paginate(benchmark::State &State)
{
    Fixture fixture(int(State.range(0)));
    for (auto _ : State) {
        fixture.Printer.InvalidatePages();
        benchmark::DoNotOptimize(fixture.Printer.GetPageCount());
    }
    State.counters["pages"] = fixture.Printer.GetPageCount();
    State.counters["lines"] = fixture.Memo.LineCount();
    State.counters["layout_MB"] = double(fixture.Printer.LayoutBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Paginate)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DrawPage(benchmark::State &State)
{
    Fixture fixture(10);
    const int page = fixture.Printer.GetPageCount() / 2;
    const TvxPrinterInfo &info = fixture.Printer.PrinterInfo();
    QImage image(info.PrintableWidth, info.PrintableHeight, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(info.XResolution / 0.0254));
    image.setDotsPerMeterY(int(info.YResolution / 0.0254));
    QPainter painter(&image);
    std::unique_ptr<TCanvas> canvas = fixture.Memo.CreateCanvas();
    canvas->SetPainter(&painter);
    for (auto _ : State) {
        State.PauseTiming();
        image.fill(Qt::white);
        State.ResumeTiming();
        fixture.Printer.PrintPage(*canvas, page);
    }
    canvas->SetPainter(nullptr);
}
void BM_DrawPageWithoutRaster(benchmark::State &State)
{
    Fixture fixture(10);
    const int page = fixture.Printer.GetPageCount() / 2;
    std::unique_ptr<TCanvas> canvas = fixture.Memo.CreateCanvas();
    for (auto _ : State)
        fixture.Printer.PrintPage(*canvas, page);
}
BENCHMARK(BM_DrawPageWithoutRaster)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_PreviewPageDown(benchmark::State &State)
{
    Fixture fixture(10);
    TvxSyntPreview preview;
    preview.resize(1000, 800);
    preview.SetSyntPrinter(&fixture.Printer);
    if (State.range(0) == 0)
        preview.SetZoom(100);
    else
        preview.SetZoomMode(TvxCustomPreview::zmWholePage);
    preview.PageCount();
    QImage image(preview.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : State) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&preview, &key);
        QPainter painter(&image);
        preview.PaintPreview(painter, image.rect());
    }
    State.counters["page"] = preview.CurrentPage();
}
BENCHMARK(BM_PreviewPageDown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
