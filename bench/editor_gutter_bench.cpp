// Painting the gutter.
//
// BM_GutterPaint: the joined real PHP code of the lexer-library corpus cut at 10 MB, analysed by
// the PHP lexer; line numbers, the fold marks of the analyzer, a line-state band, 10,000 gutter
// objects spread over the text and 10 bookmarks. Each iteration paints the gutter strips of the
// 60 lines of a viewport in the middle of the text, and the separator, on an image.

#include "BenchApplication.h"
#include "vxSyntMemo.h"

#include "lexlib_corpus.h"

#include "ImageList.h"
#include "TCanvas.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_GutterPaint(benchmark::State &State)
{
    EnsureApplication();
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    TSyntaxMemo memo;
    memo.resize(1000, 1000);
    memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    memo.Font()->SetSize(10);
    memo.SetMonoFontMode(mfFixed);
    memo.GetLines()->SetTextStr(QString::fromUtf8(lexlib::Corpus()).left(10 * 1024 * 1024));
    memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*library, QStringLiteral("SyntAnal16")));
    TClientSyntAnalyzer *client = memo.GetClientAnalyzer();
    if (!client) {
        State.SkipWithError("the PHP lexer is missing");
        return;
    }
    client->CompleteAnalysis();

    TImageList images(12, 12);
    QImage picture(12, 12, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    images.Add(picture, clNone);
    TGutter *gutter = memo.Gutter();
    gutter->SetImages(&images);
    gutter->SetWidth(60);
    for (int w : {6, 40, 14})
        gutter->Bands()->Add()->SetWidth(w);
    memo.LineStateDisplay()->SetBand(0);
    memo.LineNumbers()->SetBand(1);
    const int lines = memo.LineCount();
    gutter->Objects()->BeginUpdate();
    for (int i = 0; i < 10000; ++i) {
        TGutterObject *object = gutter->Objects()->Add();
        object->SetLine(int(qint64(i) * lines / 10000));
        object->SetImageIndex(0);
        object->SetBand(2);
    }
    gutter->Objects()->EndUpdate();
    for (int i = 0; i < 10; ++i) {
        TBookmark *mark = memo.Bookmarks()->Add();
        mark->SetBmIndex(i);
        mark->SetPosition(memo.LineIndex(lines / 2 + i * 6));
        mark->SetImageIndex(0);
    }
    const int first = lines / 2;
    memo.SetTopLine(first);
    const int height = memo.GetLineLayout(first)->GetHeight();
    QImage target(gutter->Width() + 2, 60 * height, QImage::Format_RGB32);
    QPainter painter(&target);
    TCanvas canvas(&painter);
    const auto fold = [client](int Line) { return Line < 0 ? -3 : client->GetLineFoldState(Line); };
    for (auto _ : State) {
        int y = 0;
        for (int line = first; line < first + 60; ++line) {
            const int h = memo.GetLineLayout(line)->GetHeight();
            memo.PaintGutterLine(canvas, line, QRect(0, y, gutter->Width(), h), fold(line), fold(line - 1));
            y += h;
        }
        memo.PaintGutterSeparator(canvas, 0, y);
    }
    State.counters["lines"] = lines;
}
BENCHMARK(BM_GutterPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
