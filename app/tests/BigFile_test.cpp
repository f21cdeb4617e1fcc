// A big file loads on a worker thread: the status bar shows the bytes read, the event loop keeps
// running (timers fire), and the text saves back byte for byte.
#include "ShellTestSupport.h"

#include "BigFileLoader.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

using namespace shelltest;

TEST(BigFile, LoadsOffTheGuiThreadWithProgressAndSavesBackByteForByte)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("big.php"));
    QByteArray bytes;
    bytes.reserve(50 * 1024 * 1024 + 100);
    const QByteArray line = QByteArray("<?php echo 'caf\xC3\xA9 line'; $total += 1; ?>\r\n");
    while (bytes.size() < 50 * 1024 * 1024)
        bytes += line;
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
    TEditorFrame *frame = shell.Main->OpenFile(file);
    timer.stop();
    ASSERT_NE(frame, nullptr);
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
