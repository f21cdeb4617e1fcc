// Find and replace in files, with the worker and the dialog of the editor program.
//   FindSymfony/<case>   the worker's walk of /usr/share/php/Symfony for "function" (every file,
//                        as grep -rlF reads them); counters: files found, peak memory growth
//   GrepRlF              grep -rlF function on the same tree, for the ratio
//   DialogStall          the real dialog's search of the same tree, with a zero-interval timer
//                        in the GUI thread: the longest gap between its ticks
//   Replace1000          "function" replaced (and back) in 1,000 files of 50 KB: files per second
#include "BenchApplication.h"
#include "BenchSupport.h"

#include "FileGrep.h"
#include "FileGrepDialog.h"
#include "HistoryCombo.h"

#include "ScriptedPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

// The same tree is walked by the worker, by grep and by the dialog, so that their figures can be
// compared.
const QString kTree = QStringLiteral("/usr/share/php/Symfony");

// SkipWithError only marks the benchmark as failed and does not leave the calling function, so a
// caller must return at once when this gives false.
bool HaveTree(benchmark::State &State)
{
    if (QDir(kTree).exists())
        return true;
    State.SkipWithError("php-symfony is not installed (scripts/deps/tests.txt)");
    return false;
}

void FindSymfony(benchmark::State &State)
{
    if (!HaveTree(State))
        return;
    TFileGrepSettings settings;
    settings.Dirs = kTree;
    settings.FileMasks = QString();
    settings.SearchString = QStringLiteral("function");
    // Argument 1 is the run to set against GrepRlF, since grep -F without -i minds the case as
    // well.
    settings.MatchCase = State.range(0) != 0;
    int found = 0;
    long growth = 0;
    for (auto _ : State) {
        TFileGrep grep;
        int files = 0;
        // The connection has no context object, so the lambda runs directly where Found is
        // emitted. The count is read right after Run() and is complete only if Run() returns after
        // the last signal.
        QObject::connect(&grep, &TFileGrep::Found, [&files](const TGrepFoundFile &) { ++files; });
        // The resident size is read first and the peak reset next, so that the high-water mark
        // read after Run() belongs to this pass. A start at 80,000 kB and a peak of 95,000 kB give
        // 15,000; the largest growth of the passes is reported.
        const long before = benchsupport::StatusKb("VmRSS");
        benchsupport::ResetPeak();
        grep.Run(settings);
        growth = std::max(growth, benchsupport::StatusKb("VmHWM") - before);
        found = files;
    }
    State.counters["files_found"] = found;
    State.counters["peak_rss_growth_kb"] = double(growth);
}
BENCHMARK(FindSymfony)->ArgName("match_case")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void GrepRlF(benchmark::State &State)
{
    if (!HaveTree(State))
        return;
    int found = 0;
    for (auto _ : State) {
        QProcess grep;
        grep.start(QStringLiteral("grep"), {QStringLiteral("-rlF"), QStringLiteral("function"), kTree});
        // -1 waits without a limit; the default of 30 seconds could cut off a slow first walk.
        grep.waitForFinished(-1);
        // With -l grep prints one file name per line, so the newlines are the files found.
        found = int(grep.readAllStandardOutput().count('\n'));
    }
    State.counters["files_found"] = found;
}
// The search runs in a child process, whose CPU time is not counted for this one; only the wall
// clock shows its cost.
BENCHMARK(GrepRlF)->Unit(benchmark::kMillisecond)->UseRealTime();

void DialogStall(benchmark::State &State)
{
    if (!HaveTree(State))
        return;
    EnsureApplication();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    QTemporaryDir profile;
    qputenv("PENDREL_PROFILE", profile.path().toUtf8());
    double longest = 0;
    int rows = 0;
    for (auto _ : State) {
        TfrmTLMDFileGrep dialog(nullptr);
        dialog.EditContent->setEditText(QStringLiteral("function"));
        dialog.EditStartDir->setText(kTree);
        dialog.EditFileMasks->setEditText(QStringLiteral("*.php"));
        prompts << mrOk;
        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(0);
        // A zero interval fires whenever the event loop has worked through its pending events, so
        // a long gap means that something held the GUI thread. Ticks 2, 3 and 45 ms after the
        // start give gaps of 2, 1 and 42, and 42 is kept. The maximum runs over all iterations.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        dialog.Button1->click();
        // Started after click() has returned, so the click's own work is not part of a gap, and
        // before the first tick, which reads it.
        gap.start();
        tick.start();
        while (dialog.Searching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        rows = dialog.fl->topLevelItemCount();
    }
    State.counters["longest_stall_ms"] = longest;
    State.counters["rows"] = rows;
}
BENCHMARK(DialogStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Replace1000(benchmark::State &State)
{
    QTemporaryDir dir;
    QByteArray body;
    // The unit is 86 bytes, so the loop stops at 596 units, 51,256 bytes, with one match in each
    // unit.
    while (body.size() < 50 * 1024)
        body += "<?php\nfunction total_of_day($a, $b)\n{\n    return $a + $b; // sum of the day's parts\n}\n";
    for (int i = 0; i < 1000; ++i) {
        QFile file(dir.path() + QStringLiteral("/f%1.php").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(body);
    }
    // Each pass undoes the one before it, so every pass finds its word in all files and nothing
    // has to be rewritten in between. Both words have eight letters, which keeps the file sizes
    // the same.
    bool forth = true;
    for (auto _ : State) {
        TFileGrepSettings settings;
        settings.Dirs = dir.path();
        settings.FileMasks = QStringLiteral("*.php");
        settings.SearchString = forth ? QStringLiteral("function") : QStringLiteral("funktion");
        settings.ReplaceWith = forth ? QStringLiteral("funktion") : QStringLiteral("function");
        settings.MatchCase = true;
        settings.WholeWordsOnly = true;
        settings.Replace = true;
        TFileGrep grep;
        int replaced = 0;
        QObject::connect(&grep, &TFileGrep::Finished,
                         [&replaced](const TGrepSummary &Summary) { replaced = int(Summary.Replaced.size()); });
        grep.Run(settings);
        if (replaced != 1000)
            State.SkipWithError("not every file was replaced");
        forth = !forth;
    }
    // Items are files here: a pass of 500 ms is shown as 2,000 items per second.
    State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(Replace1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
