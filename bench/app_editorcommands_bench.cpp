// Commands on the active editor of the real main window, in a 10 MB PHP document with
// cp1252 letters: the status bar refreshed after one caret move (the move itself, the coalesced
// refresh and UpdateStatusBar), and File > "Convert Text" > "Text to UTF8" over the whole text,
// taken back by one Undo after each run.
#include "BenchApplication.h"

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "ProgramBlock.h"

#include "vxSyntMemo.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TRun {
    QTemporaryDir Dir;
    std::unique_ptr<TProgramBlock> Block;
    TOrvishMain *Main = nullptr;
    TEditorFrame *Frame = nullptr;

    TRun()
    {
        EnsureApplication();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDREL_PROFILE"), Dir.path() + QStringLiteral("/profile"));
        env.insert(QStringLiteral("PENDREL_SOURCE_DIR"), QStringLiteral(APP_SOURCE_DIR));
        Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")}, QStringLiteral("/nonexistent"), env);
        Main = Block->Start();
        QApplication::processEvents();
        const QByteArray unit("<?php\n// totals of the caf\xE9\nfunction add_$n($a, $b)\n{\n"
                              "    $sum = $a + $b; // \x93" "add\x94\n    echo \"sum: $sum \x80\\n\";\n    return $sum;\n}\n?>\n");
        QByteArray bytes;
        constexpr qsizetype size = 10 * 1024 * 1024;
        bytes.reserve(size + unit.size());
        while (bytes.size() < size)
            bytes += unit;
        const QString file = Dir.path() + QStringLiteral("/big.php");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        Frame = Main->OpenFile(file);
        // The analysis of the whole text would otherwise take its slices inside the timed turns.
        Frame->EditorMaster->GetClientAnalyzer()->CompleteAnalysis();
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
    }
};

TRun &Run()
{
    static TRun *run = new TRun;
    return *run;
}

// One caret move and the refresh it asks for: the turn of the event loop that runs it.
void BM_StatusBarOnCaretMove(benchmark::State &State)
{
    TRun &run = Run();
    TCustomSyntaxMemo *memo = run.Frame->EditorMaster;
    const int lines = memo->GetLines()->GetCount();
    int line = lines / 2;
    for (auto _ : State) {
        line = line + 7 < lines ? line + 7 : 1;
        memo->SetCaretPos(QPoint(3, line));
        QApplication::processEvents();
    }
    State.counters["lines"] = lines;
    benchmark::DoNotOptimize(run.Main->SBPanels[0]->text());
}
BENCHMARK(BM_StatusBarOnCaretMove)->Unit(benchmark::kMicrosecond);

// The same within the shown lines: no scrolling, so the turn repaints little besides the caret.
void BM_StatusBarOnCaretMoveOnScreen(benchmark::State &State)
{
    TRun &run = Run();
    TCustomSyntaxMemo *memo = run.Frame->EditorMaster;
    memo->SetCaretPos(QPoint(0, 0));
    QApplication::processEvents();
    int step = 0;
    for (auto _ : State) {
        step = (step + 1) % 8;
        memo->SetCaretPos(QPoint(step % 4, step / 4));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StatusBarOnCaretMoveOnScreen)->Unit(benchmark::kMicrosecond);

// The caret move alone, no turn of the event loop (nothing repainted or refreshed yet).
void BM_CaretMoveOnly(benchmark::State &State)
{
    TRun &run = Run();
    TCustomSyntaxMemo *memo = run.Frame->EditorMaster;
    const int lines = memo->GetLines()->GetCount();
    int line = lines / 2;
    for (auto _ : State) {
        line = line + 7 < lines ? line + 7 : 1;
        memo->SetCaretPos(QPoint(3, line));
    }
    QApplication::processEvents();
}
BENCHMARK(BM_CaretMoveOnly)->Unit(benchmark::kMicrosecond);

// UpdateStatusBar alone.
void BM_UpdateStatusBar(benchmark::State &State)
{
    TRun &run = Run();
    TCustomSyntaxMemo *memo = run.Frame->EditorMaster;
    for (auto _ : State)
        run.Main->UpdateStatusBar(memo);
}
BENCHMARK(BM_UpdateStatusBar)->Unit(benchmark::kMicrosecond);

void BM_TextToUtf8(benchmark::State &State)
{
    TRun &run = Run();
    TCustomSyntaxMemo *memo = run.Frame->EditorMaster;
    QAction *convert = run.Main->Action(QStringLiteral("exttoUTF1"));
    run.Main->updateActions();
    const QString before = memo->GetText();
    for (auto _ : State) {
        convert->trigger();
        State.PauseTiming();
        if (memo->GetText() == before)
            State.SkipWithError("the text was not converted");
        memo->Undo();
        if (memo->GetText() != before)
            State.SkipWithError("one Undo did not give the text back");
        State.ResumeTiming();
    }
    State.counters["MB"] = double(before.size()) / (1024 * 1024);
}
BENCHMARK(BM_TextToUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
