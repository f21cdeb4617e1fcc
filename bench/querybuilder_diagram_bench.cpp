// A large diagram: 50 table windows of 8 to 20 columns joined by 100 lines, on in-memory tables,
// with the offscreen raster. How long one drag step of a window with 8 lines takes (move, line
// placement and the repaint that follows), a full repaint of the area, hit-testing every line for
// one mouse move, and making the 50 windows.
//
// And the diagram a frame must keep up with: 30 windows of 20 columns each and 40 lines, its full
// repaint (goal 8 ms) and one drag step of a joined window with its repaint (goal 4 ms), wall and
// CPU time both.

#include "BenchApplication.h"
#include "DataDiagram.h"
#include "MetaData.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int WindowCount = 50;
constexpr int LineCount = 100;

class MemoryMetaData : public TMetaData {
public:
    // columns 0: 8 to 20 columns a table
    explicit MemoryMetaData(int columns = 0)
    {
        for (int t = 0; t < WindowCount; ++t) {
            auto table = std::make_unique<TDataTable>(QStringLiteral("SHOP"), QStringLiteral("table%1").arg(t),
                                                      TDataTable::KindTable);
            for (int c = 0; c < (columns ? columns : 8 + t % 13); ++c)
                table->AddColumn(QStringLiteral("column%1").arg(c));
            Tables.push_back(std::move(table));
        }
    }
    QString GetDefaultOwner() override { return QStringLiteral("SHOP"); }
};

struct ApplicationFirst {
    ApplicationFirst() { EnsureApplication(); }
};

// Counts the paint events of a widget, to show that a measured step did repaint.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct DiagramStand {
    ApplicationFirst Application; // before any widget
    MemoryMetaData MetaData;
    TSelect Select{&MetaData};
    QWidget Window;
    TDiagramArea *Area = new TDiagramArea;
    QVector<TTableForm *> Forms;
    PaintCounter CanvasPaints;

    DiagramStand()
    {
        Area->Canvas()->installEventFilter(&CanvasPaints);
        (new QVBoxLayout(&Window))->addWidget(Area);
        Window.resize(1920, 1080);
        for (int t = 0; t < WindowCount; ++t)
            Select.FromList.Add(std::make_unique<TFromListItem>(QString(), MetaData.GetTableByIndex(t)));
        Window.show();
        QApplication::processEvents();
    }

    // The windows in ten columns of five, as a user would spread them out.
    void MakeWindows()
    {
        for (int t = 0; t < WindowCount; ++t) {
            auto *form = new TTableForm(Area);
            form->move(20 + (t % 10) * 190, 20 + (t / 10) * 250);
            form->SetSelect(&Select);
            form->SetFromItem(Select.FromList[t]);
            form->show();
            form->UpdateChecks();
            Forms << form;
        }
    }

    // Window 0 is joined to 8 others; the other windows to their next and next but one.
    void MakeLines()
    {
        for (int i = 1; i <= 8; ++i)
            Forms[0]->AddConnector(Forms[i], 1 + i % 7, 2);
        int made = 8;
        for (int step = 1; made < LineCount; ++step)
            for (int f = 1; f < WindowCount && made < LineCount; ++f, ++made)
                Forms[f]->AddConnector(Forms[1 + (f - 1 + step) % (WindowCount - 1)], 1 + (f + step) % 5, 3);
    }
};

void BM_DragStepOfAWindowWithEightLines(benchmark::State &state)
{
    DiagramStand stand;
    stand.MakeWindows();
    stand.MakeLines();
    QApplication::processEvents();
    stand.CanvasPaints.Paints = 0;
    TTableForm *form = stand.Forms[0];
    int step = 0;
    for (auto _ : state) {
        const int delta = (step++ % 2) ? -3 : 3;
        form->move(form->pos() + QPoint(delta, delta));
        QApplication::processEvents(); // the repaint of what moved
    }
    state.counters["lines"] = double(form->Connectors.size());
    state.counters["paints"] = benchmark::Counter(stand.CanvasPaints.Paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragStepOfAWindowWithEightLines)->Unit(benchmark::kMillisecond);

// The same step without its repaint: the move and the line placement alone.
void BM_DragStepMoveAndPlacementOnly(benchmark::State &state)
{
    DiagramStand stand;
    stand.MakeWindows();
    stand.MakeLines();
    QApplication::processEvents();
    TTableForm *form = stand.Forms[0];
    int step = 0;
    for (auto _ : state) {
        const int delta = (step++ % 2) ? -3 : 3;
        form->move(form->pos() + QPoint(delta, delta));
    }
}
BENCHMARK(BM_DragStepMoveAndPlacementOnly)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintOfTheArea(benchmark::State &state)
{
    DiagramStand stand;
    stand.MakeWindows();
    stand.MakeLines();
    QApplication::processEvents();
    stand.CanvasPaints.Paints = 0;
    // Everything: the canvas with its lines, and every window with its caption and column list
    // (an update of the canvas alone would leave the opaque windows as they are).
    const QList<QWidget *> widgets = stand.Area->Canvas()->findChildren<QWidget *>();
    for (auto _ : state) {
        stand.Area->Canvas()->update();
        for (QWidget *widget : widgets)
            widget->update();
        QApplication::processEvents();
    }
    state.counters["lines"] = double(stand.Area->Connectors().size());
    state.counters["paints"] = benchmark::Counter(stand.CanvasPaints.Paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullRepaintOfTheArea)->Unit(benchmark::kMillisecond);

void BM_HitTestEveryLineOnAMouseMove(benchmark::State &state)
{
    DiagramStand stand;
    stand.MakeWindows();
    stand.MakeLines();
    const QSize extent = stand.Area->Canvas()->size();
    int x = 0;
    for (auto _ : state) {
        // Points all over the diagram, most of them on no line, so every line is tried.
        x = (x + 37) % extent.width();
        benchmark::DoNotOptimize(stand.Area->Canvas()->ConnectorAt(QPoint(x, (x * 7) % extent.height())));
    }
}
BENCHMARK(BM_HitTestEveryLineOnAMouseMove)->Unit(benchmark::kMicrosecond);

void BM_MakeFiftyWindows(benchmark::State &state)
{
    DiagramStand stand;
    for (auto _ : state) {
        stand.MakeWindows();
        QApplication::processEvents(); // laid out and painted
        state.PauseTiming();
        qDeleteAll(stand.Forms);
        stand.Forms.clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeFiftyWindows)->Unit(benchmark::kMillisecond);

// 30 windows of 20 columns (each list tall enough to show them all) in rows of six, 40 lines:
// window 0 joined to 5 others, the rest to their neighbours.
struct FrameStand {
    ApplicationFirst Application;
    MemoryMetaData MetaData{20};
    TSelect Select{&MetaData};
    QWidget Window;
    TDiagramArea *Area = new TDiagramArea;
    QVector<TTableForm *> Forms;

    FrameStand()
    {
        (new QVBoxLayout(&Window))->addWidget(Area);
        Window.resize(1920, 1080);
        Window.show();
        for (int t = 0; t < 30; ++t) {
            Select.FromList.Add(std::make_unique<TFromListItem>(QString(), MetaData.GetTableByIndex(t)));
            auto *form = new TTableForm(Area);
            form->move(20 + (t % 6) * 310, 20 + (t / 6) * 420);
            form->SetSelect(&Select);
            form->SetFromItem(Select.FromList[t]);
            form->resize(form->width(), 400);
            form->show();
            form->UpdateChecks();
            Forms << form;
        }
        for (int i = 1; i <= 5; ++i)
            Forms[0]->AddConnector(Forms[i], 2 * i, 3);
        // The other 35 in a ring over windows 1 to 29, then a few to the next but one.
        for (int k = 0; k < 35; ++k)
            Forms[1 + k % 29]->AddConnector(Forms[1 + (k + 1 + k / 29) % 29], 1 + k % 19, 1 + (3 * k) % 19);
        QApplication::processEvents();
    }
};

void BM_FrameFullRepaint(benchmark::State &state)
{
    FrameStand stand;
    const QList<QWidget *> widgets = stand.Area->Canvas()->findChildren<QWidget *>();
    for (auto _ : state) {
        stand.Area->Canvas()->update();
        for (QWidget *widget : widgets)
            widget->update();
        QApplication::processEvents();
    }
    state.counters["windows"] = double(stand.Forms.size());
    state.counters["lines"] = double(stand.Area->Connectors().size());
}
BENCHMARK(BM_FrameFullRepaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FrameDragStep(benchmark::State &state)
{
    FrameStand stand;
    TTableForm *form = stand.Forms[0];
    int step = 0;
    for (auto _ : state) {
        const int delta = (step++ % 2) ? -3 : 3;
        form->move(form->pos() + QPoint(delta, delta));
        QApplication::processEvents(); // the repaint of what moved
    }
    state.counters["lines"] = double(form->Connectors.size());
}
BENCHMARK(BM_FrameDragStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
