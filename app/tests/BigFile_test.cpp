// A big file loads on a worker thread: the status bar shows the bytes read, the event loop keeps
// running (timers fire), and the text saves back byte for byte.
#include "ShellTestSupport.h"

#include "BigFileLoader.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

using namespace shelltest;

TEST(BigFile, LoadsOffTheGuiThreadWithProgressAndSavesBackByteForByte)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("big.php"));
    // Four times the size that goes to the worker: sixteen chunks of progress, and a load long
    // enough for the window's timer to run through it many times.
    const qint64 size = 4 * TBigFileLoader::Threshold;
    QByteArray bytes;
    bytes.reserve(size + 100);
    const QByteArray line = QByteArray("<?php echo 'caf\xC3\xA9 line'; $total += 1; ?>\r\n");
    int lines = 1;
    while (bytes.size() < size) {
        bytes += line;
        ++lines;
    }
    bytes += "no final break";
    WriteBytes(file, bytes);
    ASSERT_GT(QFileInfo(file).size(), TBigFileLoader::Threshold);
    shell.Start();

    int ticks = 0;
    int progressSeen = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (auto *bar = shell.Main->SB->findChild<QProgressBar *>(QStringLiteral("LoadProgress")))
            if (bar->isVisible() && bar->value() > 0)
                ++progressSeen;
    });
    timer.start();
    // The untouched untitled document takes the file. Its line index comes made by the worker:
    // the GUI thread does not walk the text to index it again.
    TEditorFrame *untitled = shell.Active();
    const int scans = untitled->EditorMaster->GetLines()->TextScans();
    const int indexBuilds = untitled->EditorMaster->VisualIndexBuilds();
    TEditorFrame *frame = shell.Main->OpenFile(file);
    timer.stop();
    ASSERT_EQ(frame, untitled);
    EXPECT_EQ(frame->EditorMaster->GetLines()->TextScans(), scans);
    EXPECT_EQ(frame->EditorMaster->LineCount(), lines);
    // The view's per-line data came made from the worker too: taking the text, setting the
    // lexer, painting and counting the visual lines build no index of all the lines on the GUI
    // thread, and the line states are clean.
    (void)frame->EditorMaster->viewport()->grab();
    EXPECT_EQ(frame->EditorMaster->VisualLinesTotal(), lines);
    EXPECT_EQ(frame->EditorMaster->VisualIndexBuilds(), indexBuilds);
    for (const int at : {0, lines / 2, lines - 1})
        EXPECT_EQ(frame->EditorMaster->GetLines()->GetLineState(at), lsUnchanged) << at;
    EXPECT_EQ(frame->EditorMaster->GetLines()->Get(lines - 1), QStringLiteral("no final break"));
    EXPECT_GE(ticks, 2) << "the event loop ran while the file loaded";
    EXPECT_GE(progressSeen, 1);
    EXPECT_FALSE(shell.Main->SB->findChild<QProgressBar *>(QStringLiteral("LoadProgress"))->isVisible());
    EXPECT_EQ(frame->FFileName, file);
    EXPECT_FALSE(frame->GetModified());
    EXPECT_TRUE(frame->EditorMaster->GetText().startsWith(QStringLiteral("<?php echo 'caf\u00e9 line';")));

    frame->SetModified(true); // Save writes only what is modified; the text is untouched
    shell.Trigger("actSave");
    EXPECT_TRUE(ReadBytes(file) == bytes);
    EXPECT_TRUE(shell.Exit());
}

namespace {

// Runs Act when the watched widget is shown.
class TOnShow : public QObject {
public:
    explicit TOnShow(std::function<void()> Act) : FAct(std::move(Act)) {}
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && FAct) {
            auto act = std::move(FAct);
            FAct = nullptr;
            act();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FAct;
};

QByteArray BigPhp(char Mark)
{
    QByteArray bytes = QByteArray("<?php // ") + Mark + "\n";
    const QByteArray line("$value = strlen('some text on a line of the big file');\n");
    while (bytes.size() <= TBigFileLoader::Threshold + 2 * 1024 * 1024)
        bytes += line;
    return bytes;
}

} // namespace

// Closing the document while its file still loads: the first progress report is delivered before
// the load's completion, so a close made from it always lands mid-load. The worker's result must
// never reach the freed frame (ASan watches), no error is shown, and later documents open.
TEST(BigFile, ClosingTheTabMidLoadCancelsTheLoadAndTheNextDocumentsOpen)
{
    Shell shell;
    const QString bigA = shell.WorkFile(QStringLiteral("a.php"));
    const QString bigB = shell.WorkFile(QStringLiteral("b.php"));
    const QString small = shell.WorkFile(QStringLiteral("small.php"));
    WriteBytes(bigA, BigPhp('A'));
    WriteBytes(bigB, BigPhp('B'));
    WriteBytes(small, "<?php echo 1;\n");
    shell.Start();
    auto progressBar = [&] { return shell.Main->SB->findChild<QProgressBar *>(QStringLiteral("LoadProgress")); };

    // 1. The file loads into the untouched untitled document, closed with Ctrl+F4's action.
    TEditorFrame *untitled = shell.Active();
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    int closes = 0;
    const auto shown = untitled->OnLoadProgress;
    untitled->OnLoadProgress = [&, shown](qint64 Read, qint64 Total) {
        shown(Read, Total);
        if (closes++ == 0)
            shell.Trigger("actClose");
    };
    EXPECT_EQ(shell.Main->OpenFile(bigA), nullptr);
    EXPECT_EQ(closes, 1) << "no progress reached the closed document";
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    EXPECT_TRUE(shell.Active()->IsUntitled()) << "closing the last tab leaves a fresh untitled document";
    EXPECT_FALSE(shell.Active()->GetModified());
    EXPECT_TRUE(shell.Text(shell.Active()).isEmpty());
    ASSERT_NE(progressBar(), nullptr);
    EXPECT_FALSE(progressBar()->isVisible());

    // 2. A new tab beside a modified document, closed with its tab's close button.
    TEditorFrame *kept = shell.Active();
    shell.Type(kept, QStringLiteral("keep me"));
    ASSERT_TRUE(kept->GetModified());
    TOnShow closeLoadingTab([&] {
        QTabWidget *tabs = shell.Main->PageControl1;
        ASSERT_EQ(tabs->count(), 2);
        const int loading = tabs->widget(0) == kept ? 1 : 0;
        QTest::mouseClick(tabs->tabBar()->tabButton(loading, QTabBar::RightSide), Qt::LeftButton);
    });
    progressBar()->installEventFilter(&closeLoadingTab);
    EXPECT_EQ(shell.Main->OpenFile(bigB), nullptr);
    progressBar()->removeEventFilter(&closeLoadingTab);
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    EXPECT_EQ(shell.Active(), kept);
    EXPECT_EQ(shell.Text(kept), QStringLiteral("keep me"));
    EXPECT_FALSE(progressBar()->isVisible());
    EXPECT_TRUE(shell.Prompts.Records().empty()) << "a closed load is no error";

    // 3. The next documents open: a small one, and the same big file through to its end.
    TEditorFrame *smallFrame = shell.Main->OpenFile(small);
    ASSERT_NE(smallFrame, nullptr);
    EXPECT_TRUE(shell.Text(smallFrame).startsWith(QStringLiteral("<?php echo 1;")));
    TEditorFrame *bigFrame = shell.Main->OpenFile(bigB);
    ASSERT_NE(bigFrame, nullptr);
    EXPECT_EQ(bigFrame->FFileName, bigB);
    EXPECT_FALSE(bigFrame->GetModified());
    EXPECT_TRUE(shell.Text(bigFrame).startsWith(QStringLiteral("<?php // B\n$value")));
    EXPECT_EQ(shell.Main->GetFrameCount(), 3);

    kept->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
