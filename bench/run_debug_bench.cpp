// The syntax check and the debug run in the editor program's main window (offscreen), with the
// real php-cgi: how soon the rows of a flood of warnings are listed once the script has ended,
// how smoothly the window runs meanwhile, and what the check adds to php-cgi's own lint.
#include "BenchApplication.h"

#include "DebugRun.h"
#include "MessageList.h"
#include "RunInstall.h"
#include "SyntaxCheck.h"

#include "ConsoleIO.h"
#include "EditorFrame.h"
#include "OrvishMain.h"
#include "ProgramBlock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
    // Declared first and so destroyed last: the profile and the scripts stay on disc until the
    // destructor has closed the window and released Block.
    QTemporaryDir Dir;
    std::unique_ptr<TProgramBlock> Block;
    TOrvishMain *Main = nullptr;

    TRun()
    {
        EnsureApplication();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDREL_PROFILE"), Dir.path() + QStringLiteral("/profile"));
        env.insert(QStringLiteral("PENDREL_SOURCE_DIR"), QStringLiteral(APP_SOURCE_DIR));
        Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")}, QStringLiteral("/nonexistent"), env);
        Block->Installs = {RunInstall()};
        Main = Block->Start();
        Main->RunOptions.edPathtoexe = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
        QApplication::processEvents();
    }
    ~TRun()
    {
        // Clears the modified mark of every open frame, so that none counts as changed when the
        // window is closed.
        for (int i = 0; i < Main->GetFrameCount(); ++i)
            Main->GetFrame(i)->SetModified(false);
        Main->close();
        Block.reset();
    }
    QString Write(const QString &Name, const QByteArray &Bytes) const
    {
        const QString path = Dir.path() + QLatin1Char('/') + Name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Bytes);
        return path;
    }
    // QAction::trigger() does nothing on a disabled action, so the actions are brought up to date
    // before the named one is fired.
    void Trigger(const char *Name) const
    {
        Main->updateActions();
        Main->Action(QLatin1String(Name))->trigger();
    }
};

// Tests the condition before each turn of the event loop, so it returns at once if Done already
// holds, and it waits without limit if Done never does.
void Pump(const std::function<bool()> &Done)
{
    while (!Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Waits on its own thread for a process to end, without reaping it, and notes when it did.
class TExitWatch {
public:
    // A pidfd becomes readable when its process ends, and polling it leaves the exit status for
    // whoever started the process. It is opened here rather than on the thread, while the process
    // has just been started. If the call fails, the thread notes the time at once.
    explicit TExitWatch(qint64 Pid)
    {
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(Pid), 0));
        FThread = std::thread([this, fd] {
            if (fd >= 0) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, -1);
                ::close(fd);
            }
            FEnd.store(Clock::now().time_since_epoch().count());
        });
    }
    // The join blocks until the watched process has ended, so a watch can't go out of scope before
    // that.
    ~TExitWatch() { FThread.join(); }
    // Gives the clock's epoch until the thread has stored a time.
    Clock::time_point End() const { return Clock::time_point(Clock::duration(FEnd.load())); }

private:
    // Written by the watching thread and read by the GUI thread, hence atomic.
    std::atomic<Clock::rep> FEnd{0};
    std::thread FThread;
};

// Each pass fires the Debug action and pumps events until the run is over. Meanwhile a row
// observer notes when row 20000 arrives, a 10 ms timer records the longest stall of the GUI
// thread, and a second thread notes when the script's process ended.
void BM_DebugRunOf20000Warnings(benchmark::State &State)
{
    TRun run;
    // $u is never set, so each turn of the loop raises one warning: 20000 turns, 20000 rows.
    const QString script = run.Write(QStringLiteral("warn.php"), "<?php\nfor ($i = 0; $i < 20000; $i++) echo $u;\n");
    run.Main->OpenFile(script);
    TMessageListModel *rows = run.Main->findChild<TDebugRun *>()->Model();
    double endToLast = 0, largestGap = 0;
    for (auto _ : State) {
        Clock::time_point last{}, tick = Clock::now();
        double gap = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            gap = std::max(gap, std::chrono::duration<double, std::milli>(now - tick).count());
            tick = now;
        });
        const auto connection = QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] {
            if (rows->Count() == 20000)
                last = Clock::now();
        });
        timer.start();
        // Set again just before the action fires, so the first gap also covers the time the action
        // itself holds the GUI thread.
        tick = Clock::now();
        run.Trigger("Debug");
        // The process id is read straight after the trigger, so the process must have been started
        // by the time the action returns.
        TExitWatch watch(run.Main->dbg->ProcessId());
        Pump([&] { return !run.Main->dbg->GetIsRunning(); });
        timer.stop();
        // The row model outlives the pass, while the lambda refers to this pass's locals; left
        // connected, it would write to dead variables in the next pass.
        QObject::disconnect(connection);
        if (rows->Count() != 20000)
            State.SkipWithError("not every warning was listed");
        // The last row can arrive before the process has ended, and that counts as no delay. With
        // the exit at 120 ms, a last row at 130 adds 10 and one at 115 adds 0.
        endToLast += std::max(0.0, std::chrono::duration<double, std::milli>(last - watch.End()).count());
        largestGap = std::max(largestGap, gap);
    }
    // The delay is a mean over the passes, the gap the worst of them all.
    State.counters["end_to_last_row_ms"] = endToLast / double(State.iterations());
    State.counters["largest_timer_gap_ms"] = largestGap;
}
BENCHMARK(BM_DebugRunOf20000Warnings)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times the window's syntax check and then php-cgi -l by itself on the same file, one after the
// other so that they don't compete for the processor.
void BM_CheckOf1MBFile(benchmark::State &State)
{
    TRun run;
    QByteArray text = "<?php\n";
    // Naming each function after the text's current length keeps the names unique, as PHP rejects
    // a function declared twice. The opening tag is 6 bytes, so the first is f6; its line takes
    // 53, so the next is f59.
    while (text.size() < 1024 * 1024)
        text += "function f" + QByteArray::number(text.size()) + "($a, $b) { $s = $a + $b; return $s * 2; }\n";
    const QString file = run.Write(QStringLiteral("big.php"), text);
    run.Main->OpenFile(file);
    const QString php = run.Main->RunOptions.edPathtoexe;
    double check = 0, lintAlone = 0;
    for (auto _ : State) {
        QElapsedTimer t;
        t.start();
        run.Trigger("syntaxcheck");
        // The check runs while events are pumped, so the measured time reaches from the trigger to
        // the first turn that finds it no longer running.
        Pump([&] { return !run.Main->checksyntax->GetIsRunning(); });
        check += double(t.nsecsElapsed()) / 1e6;

        t.restart();
        QProcess lint;
        lint.start(php, {QStringLiteral("-l"), file});
        lint.waitForFinished(-1);
        lintAlone += double(t.nsecsElapsed()) / 1e6;
    }
    State.counters["check_ms"] = check / double(State.iterations());
    State.counters["lint_alone_ms"] = lintAlone / double(State.iterations());
    // What the window adds per check: means of 130 ms for the check and 120 ms for the lint would
    // give 10.
    State.counters["our_share_ms"] = (check - lintAlone) / double(State.iterations());
}
BENCHMARK(BM_CheckOf1MBFile)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
