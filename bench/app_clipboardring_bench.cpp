// The clipboard ring as the tool page shows it (a list of 300 x 600 pixels painted by the PHP
// styler), holding 1,000 blocks of PHP, every tenth of 1 MB: one frame of scrolling (a scroll
// step and the painting of the list), and adding one more block from clipboard data whose text
// is already copied (with and without the list's layout and painting that follow).
#include "BenchApplication.h"

#include "AdvPHPMemoStyler.h"
#include "ClipboardRing.h"
#include "CodeLists.h"
#include "MainImages.h"

#include "ImageList.h"

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString Block(int I, bool Large)
{
    const QString line = QStringLiteral("echo 'block %1'; foreach ($rows as $row) { print $row[%1]; } // row\n").arg(I);
    if (!Large)
        return line.repeated(1 + I % 8);
    return line.repeated((1 << 20) / int(line.size()) + 1).left(1 << 20);
}

struct TRing : TApplicationFirst {
    TAdvPHPMemoStyler Styler;
    std::unique_ptr<QObject> Owner = std::make_unique<QObject>();
    TImageList *Images = CreateMainImages(Owner.get());
    QListWidget List;
    QImage Frame{300, 600, QImage::Format_RGB32};

    TRing()
    {
        SetUpCodeList(List, Styler, Images);
        List.resize(300, 600);
        List.show();
        for (int i = 0; i < 1000; ++i)
            Add(Block(i, i % 10 == 0));
        QCoreApplication::processEvents();
    }

    void Add(const QString &Text)
    {
        QMimeData data;
        data.setText(Text);
        AddClipboardBlock(List, &data);
    }

    void Paint()
    {
        QPainter painter(&Frame);
        List.viewport()->render(&painter);
    }
};

void BM_ScrollFrame(benchmark::State &State)
{
    TRing ring;
    QScrollBar *bar = ring.List.verticalScrollBar();
    benchmark::DoNotOptimize(bar->maximum());
    int step = 0;
    for (auto _ : State) {
        bar->setValue(step * bar->maximum() / 500);
        ring.Paint();
        step = (step + 1) % 500;
    }
    State.counters["blocks"] = ring.List.count();
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_AddBlock(benchmark::State &State)
{
    TRing ring;
    const bool Large = State.range(0) != 0;
    const bool Shown = State.range(1) != 0;
    QMimeData data;
    data.setText(Block(7, Large));
    for (auto _ : State) {
        AddClipboardBlock(ring.List, &data);
        if (Shown) {
            // The view lays the new block out and paints the frame.
            QCoreApplication::processEvents();
            ring.List.scrollToBottom();
            ring.Paint();
        }
        State.PauseTiming();
        if (ring.List.count() > 1100) {
            for (int i = ring.List.count() - 1; i >= 1000; --i)
                delete ring.List.takeItem(i);
            QCoreApplication::processEvents();
        }
        State.ResumeTiming();
    }
}
BENCHMARK(BM_AddBlock)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"large", "shown"})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
