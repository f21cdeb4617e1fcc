// Start-up and exit of the editor program, run in the benchmark's process as the program block
// runs them (offscreen, scripted prompts that are never asked).
#include "BenchApplication.h"

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "ProgramBlock.h"

#include "vxSyntMemo.h"

#include "vxSyntAnalLibrary.h"

#include "ProgramFolders.h"
#include "ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Main comes from Block->Start() and is not freed through this struct; use it only between Start()
// and Stop().
struct TRun {
    std::unique_ptr<TProgramBlock> Block;
    TOrvishMain *Main = nullptr;
};

// Callers time this whole function, so the building of the environment, the first turn of the
// event loop and the first painting all count as start-up. Arguments follow the program name on
// the command line.
void Start(TRun &Run, const QString &Profile, const QStringList &Arguments = {})
{
    // A copy of the environment carries the profile path, so each run can have its own and the
    // process's variables stay as they are.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PENDREL_PROFILE"), Profile);
    env.insert(QStringLiteral("PENDREL_SOURCE_DIR"), QStringLiteral(APP_SOURCE_DIR));
    Run.Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")} + Arguments,
                                                QStringLiteral("/nonexistent"), env);
    Run.Main = Run.Block->Start();
    // Pending events are handled before the active frame is asked for; without an active frame the
    // painting is left out.
    QApplication::processEvents();
    // The first document painted.
    if (TEditorFrame *frame = Run.Main->GetActiveFrame())
        benchmark::DoNotOptimize(frame->EditorMaster->viewport()->grab());
}

// The modified marks are cleared first, so that close() finds no unsaved text to ask about. The
// window is closed before its block is destroyed.
void Stop(TRun &Run)
{
    for (int i = 0; i < Run.Main->GetFrameCount(); ++i)
        Run.Main->GetFrame(i)->SetModified(false);
    Run.Main->close();
    Run.Block.reset();
}

void BM_StartFreshProfile(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    for (auto _ : State) {
        State.PauseTiming();
        QTemporaryDir dir;
        TRun run;
        State.ResumeTiming();
        // The directory is new in each iteration and its profile subfolder has not been created,
        // so no run sees what an earlier one stored.
        Start(run, dir.path() + QStringLiteral("/profile"));
        State.PauseTiming();
        Stop(run);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_StartFreshProfile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartExistingProfile(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    QTemporaryDir dir;
    const QString profile = dir.path() + QStringLiteral("/profile");
    {
        // An untimed run fills the profile and is fully gone before the loop; the timed runs then
        // start from what it left on disk.
        TRun first;
        Start(first, profile);
        Stop(first);
    }
    for (auto _ : State) {
        TRun run;
        Start(run, profile);
        State.PauseTiming();
        Stop(run);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_StartExistingProfile)->Unit(benchmark::kMillisecond)->Iterations(10);

// The lexer library's share of the start.
void BM_LoadLexerLibrary(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    const QString file = QStringLiteral(APP_SOURCE_DIR "/data/123.lxl");
    for (auto _ : State) {
        // A new manager per pass makes each load start from an empty library; its destruction is
        // timed too.
        TSyntaxManager library;
        library.LoadFromFile(file);
        benchmark::DoNotOptimize(library.AnalyzerCount());
    }
}
BENCHMARK(BM_LoadLexerLibrary)->Unit(benchmark::kMillisecond)->Iterations(10);

// Only close() is timed. Stop() is not used here because it would put the release of the block
// into the same step.
void BM_ExitWith20DocumentsAnd1000TemporaryFiles(benchmark::State &State)
{
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    QTemporaryDir dir;
    const QString profile = dir.path() + QStringLiteral("/profile");
    QStringList files;
    const QByteArray text = QByteArray("<?php\nfunction f($a)\n{\n    return $a + 1;\n}\n").repeated(40);
    for (int i = 0; i < 20; ++i) {
        files << dir.path() + QStringLiteral("/doc%1.php").arg(i);
        QFile out(files.last());
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    for (auto _ : State) {
        State.PauseTiming();
        TRun run;
        Start(run, profile, {files.first()});
        for (const QString &file : files)
            run.Main->OpenFile(file);
        // The files are written after Start() because QFile creates no folders: tmp/ must already
        // exist in the profile.
        const QString tmp = profile + QStringLiteral("/tmp/");
        for (int i = 0; i < 1000; ++i) {
            QFile out(tmp + QStringLiteral("t%1.php").arg(i));
            out.open(QIODevice::WriteOnly);
            out.write("x");
        }
        // Events left over from opening the documents are handled here, outside the timed part.
        QApplication::processEvents();
        State.ResumeTiming();
        run.Main->close();
        State.PauseTiming();
        // QDir counts "." and ".." as well, so an emptied folder gives 2 and one file left behind
        // gives 3. A folder that was itself removed gives 0 and also fails the check.
        if (QDir(tmp).count() != 2)
            State.SkipWithError("tmp/ was not emptied");
        run.Block.reset();
        State.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise choose it from the short timed part, and
// the long untimed preparation would be repeated as often.
BENCHMARK(BM_ExitWith20DocumentsAnd1000TemporaryFiles)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
