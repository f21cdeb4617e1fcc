// The console runner with real processes: a fixture program where bytes and timing matter,
// php-cgi for the PHP cases. Events are recorded as they arrive on the GUI thread.
#include "Clock.h"
#include "ConsoleIO.h"
#include "RunTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace runtest;

namespace {

// RUN_CONSOLE_FIXTURE must expand to a plain string literal, because QStringLiteral takes nothing
// else; the build has to define it as the quoted path of the fixture program.
const QString kFixture = QStringLiteral(RUN_CONSOLE_FIXTURE);

// Gives the one application object that the event loop and timers need. An instance already
// present is used, since Qt allows only one per process; a new one is never deleted and so lasts
// until exit.
QCoreApplication &App()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // and not locals of the call.
    static int argc = 1;
    static char name[] = "run_ConsoleIO_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// One recorded callback. Text stays empty for Status, and Running carries a value only for Status;
// the other kinds store false there.
struct TEvent {
    enum Kind { Output, Error, Status, Failure } What;
    QString Text;
    bool Running = false;
};

// Records every event of one component, checks each runs on the GUI thread, and waits for ends.
class TRecorder {
public:
    // The handlers hold a raw pointer to this recorder, so it must stay alive for as long as the
    // component can still raise events.
    explicit TRecorder(TConsoleIO &io)
    {
        io.SetOnReceiveOutput(Receive("out", TEvent::Output));
        io.SetOnReceiveError(Receive("err", TEvent::Error));
        io.SetOnError(Receive("fail", TEvent::Failure));
        io.SetOnProcessStatusChange(TMethod("status", std::any(std::function<TConsoleIO::TProcessStatusChangeEvent>(
            [this](QObject *, bool running) {
                Check();
                Events.push_back({TEvent::Status, QString(), running});
                // Only a status of false counts as an end, so Ends is the number of finished runs;
                // WaitEnd depends on this.
                if (!running)
                    ++Ends;
            }))));
    }

    // Builds the handler shared by the three text events. The kind is captured by value because
    // the handler runs long after this call has returned.
    TMethod Receive(const char *name, TEvent::Kind kind)
    {
        return TMethod(QString::fromLatin1(name), std::any(std::function<TConsoleIO::TReceiveEvent>(
            [this, kind](QObject *, const QString &text) {
                Check();
                Events.push_back({kind, text, false});
                // The event is already stored when the exception leaves, so the piece that caused
                // the throw still shows in Pieces. Thrown is set first, which limits the failure
                // to one per recorder.
                if (kind == TEvent::Output && ThrowOnFirstOutput && !Thrown) {
                    Thrown = true;
                    throw Exception(QStringLiteral("handler failure for the test"));
                }
            })));
    }

    // Counts wrong-thread calls instead of failing on the spot; a test that cares must look at
    // OffThread itself.
    void Check()
    {
        if (QThread::currentThread() != App().thread())
            ++OffThread;
    }

    // Runs the event loop until the run has ended (status false) or Ms pass.
    bool WaitEnd(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        // The target is relative to the ends seen so far, so one recorder can follow several runs:
        // after a first run Ends is 1 and the next wait needs 2. A run that already ended before
        // this call is not counted, and the wait would then time out.
        const int target = Ends + 1;
        while (Ends < target && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return Ends >= target;
    }

    // Keeps the order of arrival, and covers all runs since the recorder was made.
    QStringList Pieces(TEvent::Kind kind) const
    {
        QStringList out;
        for (const TEvent &e : Events)
            if (e.What == kind)
                out << e.Text;
        return out;
    }

    std::vector<TEvent> Events;
    int Ends = 0;
    int OffThread = 0;
    bool ThrowOnFirstOutput = false;
    bool Thrown = false;
};

// Runs the event loop until Done; false when a generous bound passed first (something is broken).
bool PumpUntil(const std::function<bool()> &Done)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // The condition is evaluated once more, so one that came true during the last round still
    // counts as success.
    return Done();
}

// Always uses up the full time, unlike PumpUntil. It serves checks that nothing happens, where
// there is no condition to wait for.
void Spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

class ConsoleIOTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

} // namespace

// The doubled backslashes put escapes, not control bytes, into the arguments, and the fixture
// turns them into bytes. Text after the last separator comes as a piece of its own even when
// empty: a CR LF b CR LF gives "a", "b" and "".
TEST_F(ConsoleIOTest, SplittingTable)
{
    struct Case {
        const char *name;
        TConsoleIO::TSplitMode mode;
        bool splitReceive;
        QStringList steps;
        QStringList pieces;
    };
    // This character is the bytes C3 A9 in UTF-8. One case writes them 200 ms apart, so the first
    // byte must be held back until the second arrives. In the last case the invalid byte FF is
    // kept as the lone surrogate 0xDC00 + 0xFF = 0xDCFF.
    const QString e = QString(QChar(0xE9));
    const QList<Case> cases = {
        {"split char LF", TConsoleIO::smSplitchar, true, {"out:a\\r\\nb"}, {"a\r", "b"}},
        {"CR LF", TConsoleIO::sm0D0A, true, {"out:a\\r\\nb\\r\\n"}, {"a", "b", ""}},
        {"none", TConsoleIO::smNone, true, {"out:abc\\ndef\\r\\n"}, {"abc\ndef\r\n", ""}},
        {"receive unsplit", TConsoleIO::sm0D0A, false, {"out:x\\r\\ny"}, {"x\r\ny", ""}},
        {"CR LF in two writes", TConsoleIO::sm0D0A, true, {"out:a\\r", "sleep:200", "out:\\nb"}, {"a", "b"}},
        {"UTF-8 in two writes", TConsoleIO::smNone, true, {"out:\\xC3", "sleep:200", "out:\\xA9!"}, {e + "!", ""}},
        {"no UTF-8", TConsoleIO::smNone, true, {"out:\\xFFz"}, {QString(QChar(0xDCFF)) + "z", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TConsoleIO io;
        TRecorder rec(io);
        io.SetSplitMode(c.mode);
        io.SetSplitReceive(c.splitReceive);
        io.Start(kFixture, c.steps);
        ASSERT_TRUE(rec.WaitEnd());
        EXPECT_EQ(rec.Pieces(TEvent::Output), c.pieces);
    }

    TConsoleIO io;
    TRecorder rec(io);
    // Error text is not cut at line ends: three lines from one write arrive as a single piece,
    // without the empty last piece that output has.
    io.Start(kFixture, {"err:one\\ntwo\\nthree\\n"});
    ASSERT_TRUE(rec.WaitEnd());
    EXPECT_EQ(rec.Pieces(TEvent::Error), QStringList{"one\ntwo\nthree\n"});
}

TEST_F(ConsoleIOTest, EventOrderAndNothingAfterTheEnd)
{
    {
        TConsoleIO io;
        TRecorder rec(io);
        // Even a child that prints nothing yields one empty output piece between the two status
        // events.
        io.Start(kFixture, {});
        EXPECT_TRUE(io.GetIsRunning());
        ASSERT_TRUE(rec.WaitEnd());
        // Must be an ASSERT, as the lines below index the three events.
        ASSERT_EQ(rec.Events.size(), 3u);
        EXPECT_EQ(rec.Events[0].What, TEvent::Status);
        EXPECT_TRUE(rec.Events[0].Running);
        EXPECT_EQ(rec.Events[1].What, TEvent::Output);
        EXPECT_EQ(rec.Events[1].Text, "");
        EXPECT_EQ(rec.Events[2].What, TEvent::Status);
        EXPECT_FALSE(rec.Events[2].Running);
        EXPECT_FALSE(io.GetIsRunning());
    }
    TConsoleIO io;
    TRecorder rec(io);
    io.Start(kFixture, {"both:8", "out:tail"});
    ASSERT_TRUE(rec.WaitEnd(60000));
    // Counted as soon as the end is seen, so anything delivered late during the Spin would raise
    // the number.
    const size_t atEnd = rec.Events.size();
    Spin(300);
    EXPECT_EQ(rec.Events.size(), atEnd);
    EXPECT_EQ(rec.Events.back().What, TEvent::Status);
    EXPECT_FALSE(rec.Events.back().Running);
    // The last bytes written before exit must be delivered ahead of the final status, not lost
    // with the process.
    EXPECT_TRUE(rec.Pieces(TEvent::Output).back().endsWith("tail"));
    qsizetype errBytes = 0;
    for (const QString &s : rec.Pieces(TEvent::Error))
        errBytes += s.size();
    // The sum counts characters, which equals the byte count only because the fixture's error text
    // has one byte per character.
    EXPECT_EQ(errBytes, 8 * 1024 * 1024);
    EXPECT_EQ(rec.OffThread, 0);
}

// The GUI thread never waits for the child: with half of the output delivered the child stops and
// waits for a line, and only the GUI thread's timer, still ticking, sends it. A GUI thread blocked
// on the pipe would never tick there, and the run would never end. Each half is a hundred and
// twenty-eight read slices and far more pipe buffers, so the child blocks on a full pipe again and
// again; more megabytes only add time. (How evenly the ticks come, and a stream of a hundred
// megabytes, are figures of the release benchmark.)
TEST_F(ConsoleIOTest, GuiKeepsRunningWhileAChildPrintsMegabytes)
{
    TConsoleIO io;
    // With splitting off, the pieces joined together are the child's stream unchanged, which the
    // byte count and digest need. The line sent below brings its own newline.
    io.SetSplitMode(TConsoleIO::smNone);
    io.SetSplitSend(false);
    QCryptographicHash got(QCryptographicHash::Md5);
    qint64 bytes = 0;
    bool ended = false;
    io.SetOnReceiveOutput(TMethod("out", std::any(std::function<TConsoleIO::TReceiveEvent>([&](QObject *, const QString &t) {
        // Latin-1 gives back one byte per character, which is exact here because the stream is
        // plain ASCII.
        const QByteArray b = t.toLatin1();
        got.addData(b);
        bytes += b.size();
    }))));
    io.SetOnProcessStatusChange(TMethod("st", std::any(std::function<TConsoleIO::TProcessStatusChangeEvent>(
        [&](QObject *, bool running) { ended = !running; }))));

    constexpr int kHalfMegabytes = 8;
    const qint64 half = qint64(kHalfMegabytes) * 1024 * 1024;
    int ticksWhileWaiting = 0;
    bool released = false;
    // Stays at -1 if the release never happens, so the comparison with half then fails.
    qint64 deliveredBeforeRelease = -1;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Ticks count only once the whole first half, 8 * 1024 * 1024 = 8388608 bytes, has
        // arrived. The release comes on the third such tick, so surplus bytes arriving meanwhile
        // would show in deliveredBeforeRelease.
        if (released || bytes < half)
            return;
        if (++ticksWhileWaiting < 3)
            return;
        deliveredBeforeRelease = bytes;
        io.SendLine(QStringLiteral("go on\n"));
        released = true;
    });
    tick.start();
    const QString lines = QStringLiteral("lines:%1").arg(kHalfMegabytes);
    io.Start(kFixture, {lines, QStringLiteral("waitline"), lines});
    QElapsedTimer patience; // only reached when something is broken
    patience.start();
    while (!ended && patience.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(released);
    EXPECT_EQ(deliveredBeforeRelease, half) << "the first half arrives whole while the child waits";

    // Rebuilds the stream the fixture should have printed. An MD5 over both halves also catches
    // lost, doubled or reordered bytes that a count alone could miss.
    QCryptographicHash expected(QCryptographicHash::Md5);
    for (int part = 0; part < 2; ++part) {
        qint64 made = 0;
        // Numbering restarts at 0 in each half, as each "lines" step is separate. A line has 80
        // bytes, so 104857 lines make 8388560 bytes and the last one is cut to 48.
        for (long i = 0; made < half; ++i) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%010ld ", i);
            QByteArray line = buf;
            while (line.size() < 78)
                line += char('a' + (i + line.size()) % 26);
            line += "\r\n";
            const qint64 take = std::min<qint64>(line.size(), half - made);
            expected.addData(QByteArrayView(line.constData(), take));
            made += take;
        }
    }
    EXPECT_EQ(bytes, 2 * half);
    EXPECT_EQ(got.result(), expected.result());
}

TEST_F(ConsoleIOTest, StopOnIdleDoesNothingAndWithoutKillEndsTheInput)
{
    TConsoleIO idle;
    TRecorder idleRec(idle);
    // Stop on a component that was never started must raise neither an exception nor an event.
    idle.Stop();
    Spin(50);
    EXPECT_TRUE(idleRec.Events.empty());

    struct Case {
        TConsoleIO::TSplitMode mode;
        const char *expected;
    };
    // The kill is not enabled, so Stop sends the quit command and closes the input, on which the
    // echoing child ends. The line end sent follows the split mode: CR LF for sm0D0A, LF for
    // smSplitchar. The fixture prints it escaped, so it survives the splitting of the output.
    for (const Case &c : {Case{TConsoleIO::sm0D0A, "got:quit\\r\\n"}, Case{TConsoleIO::smSplitchar, "got:quit\\n"}}) {
        SCOPED_TRACE(c.expected);
        TConsoleIO io;
        TRecorder rec(io);
        io.SetSplitMode(c.mode);
        io.Start(kFixture, {"echo"});
        io.Stop();
        ASSERT_TRUE(rec.WaitEnd());
        EXPECT_TRUE(rec.Pieces(TEvent::Output).join(QString()).startsWith(QString::fromLatin1(c.expected)))
            << rec.Pieces(TEvent::Output).join("|").toStdString();
    }
}

TEST_F(ConsoleIOTest, StopWithKillEndsAChildThatIgnoresQuitAndItsGrandchild)
{
    // The delay before the kill runs on a clock the test moves.
    platform::TTestClock clock(0xFFFFFF00u); // the count wraps during the delay
    // Declared before the component, so the component is destroyed first and the test clock stays
    // in place for its whole life. Starting at 0xFFFFFF00 the count wraps after 256, so 399 lands
    // on 143 and the full 400 on 144.
    platform::TClockGuard guard(clock);
    TConsoleIO io;
    TRecorder rec(io);
    io.SetEnableKill(true);
    io.SetWaitTimeout(400);
    io.SetSplitMode(TConsoleIO::smSplitchar);
    io.Start(kFixture, {"ignore"});
    // Taken while the child runs, as it is needed after the end to look for the process and its
    // group.
    const qint64 pid = io.ProcessId();
    // Wait for the grandchild's line.
    QElapsedTimer t;
    t.start();
    // The bound is measured in real time, since the test clock stands still here.
    while (rec.Pieces(TEvent::Output).isEmpty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_FALSE(rec.Pieces(TEvent::Output).isEmpty());
    const QString line = rec.Pieces(TEvent::Output).first();
    ASSERT_TRUE(line.startsWith("grandchild "));
    // The prefix "grandchild " is 11 characters long. toInt gives 0 for text that is no number,
    // which the check for a positive value catches.
    const pid_t grandchild = line.mid(11).toInt();

    // Stop returns at once (a Stop waiting for the delay would wait for ever on this clock).
    io.Stop();
    EXPECT_TRUE(io.GetIsRunning());
    clock.Advance(399);
    // New reads of the clock show that the component looked at the time at 399 and still did not
    // kill; without waiting for them, the check that it is running could pass merely because
    // nobody had looked yet.
    const unsigned reads = clock.Reads();
    EXPECT_TRUE(PumpUntil([&] { return clock.Reads() >= reads + 2; }));
    EXPECT_TRUE(io.GetIsRunning()) << "killed before the delay";
    EXPECT_EQ(rec.Ends, 0);
    clock.Advance(1);
    ASSERT_TRUE(rec.WaitEnd());
    // A dead child keeps its /proc entry until its parent reaps it, so a missing entry shows that
    // it was both ended and reaped.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "child left as a zombie";
    // The grandchild was in the child's group: none of the group lives on.
    EXPECT_GT(grandchild, 0);
    // The child's pid serves as the group id. The check polls because the grandchild may take a
    // moment longer to vanish.
    EXPECT_TRUE(WaitFor([&] { return LiveProcessesInGroup(pid_t(pid)) == 0; }, 3000));
}

TEST_F(ConsoleIOTest, StartWhileRunningRaisesAndLeavesTheChildAlone)
{
    TConsoleIO io;
    TRecorder rec(io);
    io.Start(kFixture, {"echo"});
    const qint64 pid = io.ProcessId();
    EXPECT_THROW(io.Start(kFixture, {"out:other"}), EConsoleIOError);
    // The refused start must leave the first child attached, and the line sent next must still
    // reach it.
    EXPECT_EQ(io.ProcessId(), pid);
    io.SendLine(QStringLiteral("hello"));
    io.Stop();
    ASSERT_TRUE(rec.WaitEnd());
    // The child answers with its whole input at once, so the line and the quit command appear in
    // the order they were sent.
    EXPECT_TRUE(rec.Pieces(TEvent::Output).join(QString()).startsWith("got:hello\\r\\nquit\\r\\n"));

    // SendLine after the end raises, and this process lives on.
    EXPECT_THROW(io.SendLine(QStringLiteral("late")), EConsoleIOError);

    // The same object can be started again after an end. The recorder still holds the first run's
    // output, so only the last two pieces are compared.
    io.Start(kFixture, {"out:again\\r\\n"});
    ASSERT_TRUE(rec.WaitEnd());
    EXPECT_EQ(rec.Pieces(TEvent::Output).mid(rec.Pieces(TEvent::Output).size() - 2), (QStringList{"again", ""}));
}

TEST_F(ConsoleIOTest, SendLineToAProgramWhoseInputIsGoneRaises)
{
    TConsoleIO io;
    TRecorder rec(io);
    // The sleeping child does not react to its input being closed, so the run is still on when
    // SendLine is tried.
    io.Start(kFixture, {"sleep:10000"});
    io.Stop();   // closes the input
    EXPECT_THROW(io.SendLine(QStringLiteral("x")), EConsoleIOError);
    io.SetEnableKill(true);
    io.SetTerminateCommand(QString());
    io.Stop();   // no command: killed at once
    ASSERT_TRUE(rec.WaitEnd());
}

TEST_F(ConsoleIOTest, PhpSyntaxCheckAndAScriptReadingItsInput)
{
    QTemporaryDir dir;
    // The space in the name shows that an argument reaches the program whole.
    const QString bad = dir.filePath("bad file.php");
    // The missing semicolon is the syntax error that PHP has to report.
    WriteFile(bad.toStdString(), "<?php\necho 'x'\n");
    const QString php = QString::fromStdString(PhpCgi());
    {
        TConsoleIO io;
        TRecorder rec(io);
        io.SetSplitMode(TConsoleIO::smSplitchar);
        io.Start(php, {"-l", bad});
        // Stop right after Start must not cut the check short: without the kill, PHP runs to its
        // end and its messages still arrive.
        io.Stop();
        ASSERT_TRUE(rec.WaitEnd());
        EXPECT_TRUE(rec.Pieces(TEvent::Error).join(QString()).contains("PHP Parse error:")) << rec.Pieces(TEvent::Error).join("|").toStdString();
        EXPECT_TRUE(rec.Pieces(TEvent::Output).join(QString()).contains("Errors parsing " + bad));
    }
    const QString reader = dir.filePath("reader.php");
    // The script reads until end of file, so it can finish only when its input is closed; the quit
    // line is read and dropped.
    WriteFile(reader.toStdString(), "<?php $in = fopen('php://stdin', 'r'); while (fgets($in) !== false) {} echo 'end';");
    TConsoleIO io;
    TRecorder rec(io);
    io.Start(php, {"-q", reader});
    Spin(300);
    EXPECT_TRUE(io.GetIsRunning());
    io.Stop();
    ASSERT_TRUE(rec.WaitEnd(10000)) << "php-cgi kept waiting for input";
    EXPECT_TRUE(rec.Pieces(TEvent::Output).join(QString()).endsWith("end"));
}

TEST_F(ConsoleIOTest, FreeingEndsAndReapsTheChildAndNoEventFollows)
{
    struct Case {
        bool stopOnFree;
        QStringList steps;
    };
    // The child must be gone after freeing in each combination: one that ignores quit, with and
    // without StopProcessOnFree, and one that ends with its input.
    for (const Case &c : {Case{true, {"ignore"}}, Case{false, {"ignore"}}, Case{true, {"echo"}}}) {
        SCOPED_TRACE(c.stopOnFree);
        auto io = std::make_unique<TConsoleIO>();
        // Both objects are on the heap so that the component can be freed first while the recorder
        // lives on to catch a stray event.
        auto rec = std::make_unique<TRecorder>(*io);
        io->SetStopProcessOnFree(c.stopOnFree);
        io->SetWaitTimeout(300);
        io->Start(kFixture, c.steps);
        Spin(100);
        const qint64 pid = io->ProcessId();
        // Taken before the component is freed, so even a final status of false raised by the
        // destructor would fail the test.
        const size_t before = rec->Events.size();
        io.reset();
        // Checked with no event loop turn in between, so the destructor itself must have waited
        // for the child and reaped it.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
        EXPECT_TRUE(WaitFor([&] { return LiveProcessesInGroup(pid_t(pid)) == 0; }, 3000));
        // Gives any callback still queued for the GUI thread a chance to run and be noticed.
        Spin(200);
        EXPECT_EQ(rec->Events.size(), before);
    }
}

TEST_F(ConsoleIOTest, AThrowingHandlerIsLoggedAndLaterEventsStillArrive)
{
    TConsoleIO io;
    TRecorder rec(io);
    rec.ThrowOnFirstOutput = true;
    // The handler throws on "one". "two" comes from the same write and "three" from a later one,
    // so both the rest of the current batch and later reads must survive the exception.
    io.Start(kFixture, {"out:one\\r\\ntwo\\r\\n", "sleep:100", "out:three\\r\\n"});
    ASSERT_TRUE(rec.WaitEnd());
    EXPECT_TRUE(rec.Thrown);
    EXPECT_EQ(rec.Pieces(TEvent::Output), (QStringList{"one", "two", "three", ""}));
}
