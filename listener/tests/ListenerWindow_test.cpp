// The listener's window driven as a user meets it: Start and Stop, hiding on close and
// minimise, the Log Window command, Exit with and without COM clients, the coloured log fed
// from several threads, and a log that keeps only its last messages.

#include "ListenerUiSupport.h"

#include "ListenerWindow.h"
#include "LoopbackPorts.h"
#include "SetupDialog.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <thread>

using namespace listener;
using namespace listener::uitest;
using listener::coretest::WaitUntil;
using listener::testsupport::FreeLoopbackPort;

namespace {

// Drives a real ListenerWindow over a real listener through the window's own commands and checks
// status, tray, log view and prompts. SetUp writes a settings file with a free loopback port, has
// the listener load it, and only then builds the window and calls Begin. Log lines and some window
// changes arrive through the event loop, so tests use WaitUntil before looking at them. Prompts
// are answered from a script that has to be filled before the command that asks. TearDown undoes
// the set-up in reverse.
class ListenerWindowTest : public ListenerFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the factory that Listener() reaches through;
        // nothing below works before it.
        ListenerFixture::SetUp();
        ListenerSettings settings;
        settings.Port = FreeLoopbackPort();
        settings.Address = QStringLiteral("127.0.0.1");
        WriteSettings(settings, GeneralSettings());
        // The listener takes its port and address from the file just written, so this must follow
        // WriteSettings and precede any Start command.
        Listener().LoadSettings();
        Window = std::make_unique<ListenerWindow>(Listener(), Module);
        Window->Begin();
    }
    void TearDown() override
    {
        // The window was built on the listener and the module, so it goes while both still exist.
        // The listener is then stopped before the base shuts the factory down.
        Window.reset();
        Listener().StopAll(true);
        ListenerFixture::TearDown();
    }
    void Trigger(WindowCommand command) { Window->Action(command)->trigger(); }
    // The text and colour of each run of a log line.
    static std::vector<std::pair<QString, QColor>> Runs(const QTextBlock &block)
    {
        std::vector<std::pair<QString, QColor>> runs;
        // A fragment is a stretch of text with one character format, so a line with two colours
        // gives two entries.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.emplace_back(it.fragment().text(), it.fragment().charFormat().foreground().color());
        return runs;
    }

    std::unique_ptr<ListenerWindow> Window;
};

TEST_F(ListenerWindowTest, StartAndStopChangeTheStatusAndTheCommands)
{
    EXPECT_EQ(Window->windowTitle(), "PHP WQD Listener");
    EXPECT_EQ(Window->size(), QSize(380, 400));
    // No tray offscreen: the window is the way in, so it is shown.
    EXPECT_TRUE(Window->isVisible());
    Trigger(kCommandStart);
    EXPECT_EQ(Listener().Status(), ListenerStatus::Running);
    EXPECT_EQ(Window->StatusTip(), "PHP WQD Listener is running.");
    EXPECT_FALSE(Window->Action(kCommandStart)->isEnabled());
    EXPECT_TRUE(Window->Action(kCommandStop)->isEnabled());
    // One action per command, shared by menu, tray menu and toolbar.
    EXPECT_TRUE(Window->TrayMenu()->actions().contains(Window->Action(kCommandStart)));
    // The toolbar is found by its object name, "4800"; renaming it makes findChild return null and
    // this line crash.
    EXPECT_TRUE(Window->findChild<QToolBar *>(QStringLiteral("4800"))->actions().contains(Window->Action(kCommandStop)));
    EXPECT_EQ(Window->Action(kCommandStart)->toolTip(), "Run service");

    Trigger(kCommandStop);
    EXPECT_EQ(Listener().Status(), ListenerStatus::Stopped);
    EXPECT_EQ(Window->StatusTip(), "PHP WQD Listener is stopped.");
    EXPECT_TRUE(Window->Action(kCommandStart)->isEnabled());
    EXPECT_FALSE(Window->Action(kCommandStop)->isEnabled());
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("Listener is started")}));
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("Listener is stopped")}));
}

TEST_F(ListenerWindowTest, CloseAndMinimiseHideAndLogWindowShows)
{
    Window->close();
    // Closing only hides the window: the same object is shown again by the next command.
    EXPECT_FALSE(Window->isVisible());
    Trigger(kCommandLogWindow);
    EXPECT_TRUE(Window->isVisible());
    Window->showMinimized();
    // The minimise is handled by way of events, so the window may still count as visible right
    // after the call.
    EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); }, 2000));
    Trigger(kCommandLogWindow);
    EXPECT_TRUE(Window->isVisible());
    // The command must also take the window out of its minimised state, since a window can be
    // visible and minimised at once.
    EXPECT_FALSE(Window->isMinimized());
}

TEST_F(ListenerWindowTest, ExitWithAComClientAsksAndNoListensAgain)
{
    Trigger(kCommandStart);
    ASSERT_EQ(Listener().Status(), ListenerStatus::Running);
    bool exited = false;
    QObject::connect(Window.get(), &ListenerWindow::ExitRequested, [&] { exited = true; });
    // The lock plays the part of a COM client: while it is held, Exit has to ask first.
    Module.Lock();
    // The answer is queued before the command, because the prompt is asked and answered inside
    // Trigger.
    Prompts << mrNo;
    Trigger(kCommandExit);
    ASSERT_EQ(Prompts.Records().size(), 1u);
    EXPECT_EQ(Prompts.Records()[0].Text, QLatin1String(kExitQuestion));
    EXPECT_EQ(Prompts.Records()[0].Caption, "PHP WQD Listener");
    EXPECT_FALSE(exited);
    // After a No the listener must be running, whatever Exit did to it before asking.
    EXPECT_EQ(Listener().Status(), ListenerStatus::Running);

    Prompts << mrYes;
    Trigger(kCommandExit);
    EXPECT_TRUE(exited);
    EXPECT_NE(Listener().Status(), ListenerStatus::Running);
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("Termination in process...")}));
    // Gives back the lock taken above, so the module is not left held when the fixture is torn
    // down.
    Module.Unlock();
}

TEST_F(ListenerWindowTest, ExitWithoutClientsAsksNothing)
{
    bool exited = false;
    QObject::connect(Window.get(), &ListenerWindow::ExitRequested, [&] { exited = true; });
    Trigger(kCommandExit);
    EXPECT_TRUE(exited);
    // No answer was queued here, and the empty record shows that no prompt was asked for one.
    EXPECT_TRUE(Prompts.Records().empty());
}

TEST_F(ListenerWindowTest, LinesFromSeveralThreadsKeepTheirOrderAndColour)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // The thread number is also passed as the kind of message, which is what picks the
            // colour checked below.
            for (int i = 0; i < kEach; ++i)
                Listener().Log(t, "thread %d line %d", t, i);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QPlainTextEdit *log = Window->LogView();
    // The main thread has to run its event loop for the lines to reach the view, so this waits
    // until all 200 (4 threads of 50 lines) are there.
    ASSERT_TRUE(WaitUntil([&] { return log->document()->blockCount() >= kThreads * kEach; }));
    // Indexed by the kind of message, and so by thread: thread 2 is expected in red.
    const QColor colours[kThreads] = {Window->palette().color(QPalette::Text), QColor(128, 128, 0), QColor(255, 0, 0),
                                      QColor(0, 0, 255)};
    int next[kThreads] = {};
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const auto runs = Runs(block);
        ASSERT_EQ(runs.size(), 2u) << block.text().toStdString();
        EXPECT_EQ(runs[0].second, Window->palette().color(QPalette::Dark));
        EXPECT_TRUE(runs[0].first.endsWith(QStringLiteral("  ")));
        int thread = -1, line = -1;
        ASSERT_EQ(std::sscanf(runs[1].first.toLatin1().constData(), "thread %d line %d", &thread, &line), 2);
        // The parsed number is used as an index into next and colours, so it is checked with an
        // ASSERT that ends the test.
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        EXPECT_EQ(line, next[thread]++) << "thread " << thread;
        EXPECT_EQ(runs[1].second, colours[thread]);
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kEach);
}

TEST_F(ListenerWindowTest, TheLogWindowKeepsTheLast5000Messages)
{
    for (int i = 0; i < 6000; ++i)
        Listener().Log(kLogInfo, "message %d", i);
    QPlainTextEdit *log = Window->LogView();
    // Messages arrive in order, so once the last one is shown all the earlier ones have been
    // through the view.
    ASSERT_TRUE(WaitUntil([&] { return log->document()->lastBlock().text().endsWith(QStringLiteral("message 5999")); }));
    EXPECT_EQ(log->document()->blockCount(), kLogWindowMessages);
    // Numbers 0 to 999 have been dropped, leaving 1000 to 5999, which makes 5000 lines.
    EXPECT_TRUE(log->document()->firstBlock().text().endsWith(QStringLiteral("message 1000")));
}

TEST_F(ListenerWindowTest, ASecondSetupBringsTheFirstToTheFront)
{
    Trigger(kCommandSetup);
    Trigger(kCommandSetup);
    EXPECT_EQ(Window->findChildren<SetupDialog *>().size(), 1);
    SetupDialog *dialog = SetupDialog::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is not filled at once when it opens, so the test lets that finish before
    // dismissing it.
    ASSERT_TRUE(WaitUntil([&] { return dialog->Filled(); }));
    dialog->reject();
    // Current() may still name the dialog just after reject, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return SetupDialog::Current() == nullptr; }));
    // Closing the dialog brings the update check forward.
    EXPECT_TRUE(Window->Updates().Timer().isActive());
    EXPECT_EQ(Window->Updates().Timer().interval(), 100);
}

TEST_F(ListenerWindowTest, AFailedStartBlinksBetweenRunningAndStopped)
{
    // Holds its port until the test ends, so the listener cannot bind to it and Start fails in a
    // predictable way.
    testsupport::BusyPort busy("127.0.0.1");
    ListenerSettings settings = Listener().Settings();
    settings.Port = busy.Port();
    Listener().Start(settings);
    ASSERT_EQ(Listener().Status(), ListenerStatus::Failed);
    // The blink phase is set by hand, so both icons can be checked without waiting: true gives the
    // running icon, false the stopped one.
    Window->SetBlink(true);
    Window->RefreshTray();
    EXPECT_EQ(Window->Tray().Icon, kIconRunning);
    // 0x62 is 98, the Linux number for an address already in use. The comparison stops at the
    // opening quote because the text after it comes from the system.
    EXPECT_TRUE(Window->StatusTip().startsWith(QStringLiteral("PHP WQD Listener is stopped. OSERR (0x62) '")));
    Window->SetBlink(false);
    Window->RefreshTray();
    EXPECT_EQ(Window->Tray().Icon, kIconStopped);
}

} // namespace

namespace {

// The window after a start, a client, a warning and an error; saved as a picture when
// HARWICK_SCREENSHOT names a file (run under Xvfb to see it as a desktop shows it).
TEST_F(ListenerWindowTest, ShowsAStartAClientAWarningAndAnError)
{
    Trigger(kCommandStart);
    ASSERT_EQ(Listener().Status(), ListenerStatus::Running);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, Listener().Settings().Port);
    ASSERT_TRUE(client.waitForConnected(2000));
    // The client can be connected before the listener has made a session for it, so the count is
    // awaited.
    ASSERT_TRUE(WaitUntil([&] { return Listener().Sessions().size() == 1; }));
    Listener().Log(kLogWarning, "Session time-out is near: %d ms left", 1200);
    Listener().Log(kLogError, "Cannot reach the IDE class %s", "{00000000-0000-0000-0000-000000000000}");
    QPlainTextEdit *log = Window->LogView();
    ASSERT_TRUE(WaitUntil([&] { return log->document()->lastBlock().text().contains(QStringLiteral("IDE class")); }));
    // Brings the tip and icon up to date with the new client before they are checked.
    Listener().UpdateTray();
    EXPECT_EQ(Window->StatusTip(), "PHP WQD Listener is running. 1 client(s)");
    EXPECT_EQ(Window->Tray().Icon, kIconClients);
    Window->ShowLogWindow();
    // Lets pending show and paint events run, so that a picture taken next has the window's
    // content.
    QCoreApplication::processEvents();
    const QByteArray path = qgetenv("HARWICK_SCREENSHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(Window->grab().save(QString::fromLocal8Bit(path)));
    }
    client.close();
}

} // namespace
