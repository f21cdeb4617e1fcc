// Documents of the editor program, run in the benchmark's process as the program block runs them
// (offscreen, scripted prompts that are never asked): opening a 10 MB PHP file and switching
// among 20 open documents.
#include "BenchApplication.h"

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "ProgramBlock.h"

#include "vxSyntMemo.h"

#include "ScriptedPrompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

struct TRun {
    std::unique_ptr<TProgramBlock> Block;
    TOrvishMain *Main = nullptr;
};

void Start(TRun &Run, const QString &Profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PENDREL_PROFILE"), Profile);
    env.insert(QStringLiteral("PENDREL_SOURCE_DIR"), QStringLiteral(APP_SOURCE_DIR));
    Run.Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")}, QStringLiteral("/nonexistent"), env);
    Run.Main = Run.Block->Start();
    QApplication::processEvents();
}

void Stop(TRun &Run)
{
    for (int i = 0; i < Run.Main->GetFrameCount(); ++i)
        Run.Main->GetFrame(i)->SetModified(false);
    Run.Main->close();
    Run.Block.reset();
}

QString WritePhp(const QString &FileName, qint64 Size)
{
    const QByteArray unit = QByteArray("<?php\n// totals of the day\nfunction add_$n($a, $b)\n{\n"
                                       "    $sum = $a + $b; // add\n    echo \"sum: $sum\\n\";\n    return $sum;\n}\n?>\n"
                                       "<p class=\"total\">Total</p>\n");
    QByteArray bytes;
    bytes.reserve(Size + unit.size());
    while (bytes.size() < Size)
        bytes += unit;
    QFile out(FileName);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return FileName;
}

// Times the gaps between the ticks of a 10 ms timer: the longest is the GUI thread's longest stall.
struct TStallWatch {
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 Longest = 0;
    TStallWatch()
    {
        Timer.setInterval(10);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.nsecsElapsed();
            Longest = std::max(Longest, now - Last);
            Last = now;
        });
        Clock.start();
        Timer.start();
    }
    // The longest gap until now, counting the time since the last tick.
    double LongestMs()
    {
        Longest = std::max(Longest, Clock.nsecsElapsed() - Last);
        return double(Longest) / 1e6;
    }
};

void BM_Open10MBPhpFile(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    QTemporaryDir dir;
    const QString file = WritePhp(dir.path() + QStringLiteral("/big.php"), 10 * 1024 * 1024);
    double firstPaint = 0, stall = 0, analysis = 0;
    for (auto _ : State) {
        State.PauseTiming();
        QTemporaryDir profile;
        TRun run;
        Start(run, profile.path() + QStringLiteral("/profile"));
        State.ResumeTiming();

        TStallWatch watch;
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        // The open's own steps run in the event loop the loader turns: the stall watch sees them.
        QTimer::singleShot(0, run.Main, [&] {
            TEditorFrame *frame = run.Main->OpenFile(file);
            bool finished = false;
            frame->EditorMaster->SetOnFinishAnalysis(TMethod(
                QStringLiteral("BenchFinished"), std::function<TMemoNotifyEvent>([&finished](TCustomSyntaxMemo *) { finished = true; })));
            benchmark::DoNotOptimize(frame->EditorMaster->viewport()->grab());
            firstPaint += double(clock.nsecsElapsed()) / 1e6;
            while (!finished)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            analysis += double(clock.nsecsElapsed()) / 1e6;
            frame->EditorMaster->SetOnFinishAnalysis(TMethod());
            done = true;
        });
        // Runs the open and the analysis, with the watch's timer in the same loop.
        while (!done)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        stall = std::max(stall, watch.LongestMs());

        State.PauseTiming();
        Stop(run);
        State.ResumeTiming();
    }
    State.counters["first_paint_ms"] = firstPaint / double(State.iterations());
    State.counters["longest_stall_ms"] = stall;
    State.counters["analysis_done_ms"] = analysis / double(State.iterations());
}
BENCHMARK(BM_Open10MBPhpFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SwitchAmong20Documents(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    QTemporaryDir dir;
    TRun run;
    Start(run, dir.path() + QStringLiteral("/profile"));
    for (int i = 0; i < 20; ++i)
        run.Main->OpenFile(WritePhp(dir.path() + QStringLiteral("/doc%1.php").arg(i), 200 * 1024));
    run.Main->show();
    QApplication::processEvents();
    int next = 0;
    for (auto _ : State) {
        next = (next + 7) % 20;
        run.Main->PageControl1->setCurrentIndex(next);
        QApplication::processEvents();
        // The switched-to document painted.
        benchmark::DoNotOptimize(run.Main->GetActiveFrame()->EditorMaster->viewport()->grab());
    }
    Stop(run);
}
BENCHMARK(BM_SwitchAmong20Documents)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
