// The clipboard ring on a real X server: texts another program copies become blocks with the
// clipboard picture; what it marks as secret does not.
#include "ShellTestSupport.h"

#include "../../editor/tests/PaintTestSupport.h"

#include "ImageList.h"

#include <QClipboard>
#include <QListWidget>
#include <QProcess>

using namespace shelltest;

namespace {

// Runs the copier with Args until it says it owns the clipboard.
std::unique_ptr<QProcess> Copy(const QStringList &Args)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(CLIPBOARD_COPIER), Args);
    EXPECT_TRUE(process->waitForStarted(10000));
    EXPECT_TRUE(memotest::WaitFor([&] { return process->canReadLine() || process->waitForReadyRead(50); }, 20000));
    EXPECT_EQ(process->readLine().trimmed(), QByteArray("ready"));
    return process;
}

void Stop(std::unique_ptr<QProcess> &Process)
{
    Process->terminate();
    if (!Process->waitForFinished(5000))
        Process->kill();
    Process->waitForFinished(5000);
}

} // namespace

TEST(ClipboardScreen, TextsCopiedByAnotherProgramBecomeBlocksButSecretsDoNot)
{
    Shell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;
    auto *ring = main.findChild<QListWidget *>(QStringLiteral("AdvCodeList1"));
    ASSERT_NE(ring, nullptr);
    QTabWidget *pager = main.AdvOfficePager1;
    for (int i = 0; i < pager->count(); ++i)
        if (pager->widget(i)->isAncestorOf(ring))
            pager->setCurrentIndex(i);
    ASSERT_EQ(ring->count(), 0);
    // The window reads a change from whoever owns the clipboard when it handles it: each copy
    // waits until the window has handled the one before.
    int changes = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &main, [&changes] { ++changes; });

    auto first = Copy({QStringLiteral("from another program")});
    ASSERT_TRUE(memotest::WaitFor([&] { return ring->count() == 1; }, 20000));
    EXPECT_EQ(ring->item(0)->data(Qt::UserRole).toString(), QStringLiteral("from another program"));
    EXPECT_EQ(ring->item(0)->data(Qt::UserRole + 1).toInt(), 647);

    // The secret copy comes before a plain one: once the plain one is in, the secret one would be too.
    const int seen = changes;
    auto secret = Copy({QStringLiteral("hunter2"), QStringLiteral("--secret")});
    ASSERT_TRUE(memotest::WaitFor([&] { return changes > seen; }, 20000));
    auto last = Copy({QStringLiteral("after the secret")});
    ASSERT_TRUE(memotest::WaitFor([&] { return ring->count() >= 2; }, 20000));
    QApplication::processEvents();
    QStringList texts;
    for (int i = 0; i < ring->count(); ++i)
        texts << ring->item(i)->data(Qt::UserRole).toString();
    EXPECT_EQ(texts, (QStringList{"from another program", "after the secret"}));

    // The block shows the clipboard picture.
    const QImage picture = main.files->Image(647);
    const QImage shot = ring->viewport()->grab(ring->visualItemRect(ring->item(0))).toImage().convertToFormat(
        QImage::Format_RGB32);
    int compared = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) {
                EXPECT_EQ(shot.pixel(4 + x, 4 + y), picture.pixel(x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 20);
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/clipboard-ring-block.png")));

    for (auto *process : {&first, &secret, &last})
        Stop(*process);
    EXPECT_TRUE(shell.Exit());
}
