// The clipboard ring on a real X server: texts another program copies become blocks with the
// clipboard picture, what it marks as secret does not; a block dragged over its own list is taken
// there and dropped on a document is inserted.
#include "ShellTestSupport.h"

#include "../../editor/tests/PaintTestSupport.h"

#include "ClipboardRing.h"
#include "ImageList.h"

#include <QClipboard>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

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

namespace {

// Runs the list's own drag filter first and keeps whether it took each drag event.
class TDragRecorder : public QObject {
public:
    explicit TDragRecorder(QObject *Filter) : FFilter(Filter) {}
    QList<bool> Taken;

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::DragEnter && Event->type() != QEvent::DragMove)
            return false;
        const bool handled = FFilter->eventFilter(Watched, Event);
        Taken << Event->isAccepted();
        return handled;
    }

private:
    QObject *FFilter;
};

} // namespace

TEST(ClipboardScreen, ABlockDragsWithinItsListAndDropsOnADocument)
{
    Shell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;
    main.activateWindow();
    ASSERT_TRUE(memotest::WaitFor([&] { return main.isActiveWindow(); }, 10000));
    auto *ring = main.findChild<QListWidget *>(QStringLiteral("AdvCodeList1"));
    ASSERT_NE(ring, nullptr);
    QTabWidget *pager = main.AdvOfficePager1;
    for (int i = 0; i < pager->count(); ++i)
        if (pager->widget(i)->isAncestorOf(ring))
            pager->setCurrentIndex(i);
    for (const char *text : {"first()", "second()"}) {
        QMimeData data;
        data.setText(QLatin1String(text));
        AddClipboardBlock(*ring, &data);
    }
    QObject *own = ring->findChild<QObject *>(QStringLiteral("OwnDragsOnly"));
    ASSERT_NE(own, nullptr);
    TDragRecorder recorder(own);
    ring->viewport()->installEventFilter(&recorder);
    TCustomSyntaxMemo *memo = shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("ab"));
    memo->SetCaretOffset(1);
    QApplication::processEvents();

    const QPoint from = ring->visualItemRect(ring->item(0)).center();
    const QPoint over = ring->visualItemRect(ring->item(1)).center();
    const QPoint onto = memo->viewport()->rect().center();
    // The drag runs its own event loop: the moves and the drop come from inside it.
    QTimer moves; // ends with the test, whether the drag started or not
    moves.setSingleShot(true);
    QObject::connect(&moves, &QTimer::timeout, ring, [&] {
        QTest::mouseMove(ring->viewport(), over);
        QTest::mouseMove(ring->viewport(), over + QPoint(0, 2));
        QTest::mouseMove(memo->viewport(), onto);
        QTest::mouseMove(memo->viewport(), onto + QPoint(2, 0));
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, onto + QPoint(2, 0));
    });
    moves.start(200);
    QTest::mousePress(ring->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(ring->viewport(), from + QPoint(30, 0));
    QTest::mouseMove(ring->viewport(), from + QPoint(40, 0));
    QApplication::processEvents();

    ASSERT_FALSE(recorder.Taken.isEmpty()) << "the drag never crossed the list";
    EXPECT_FALSE(recorder.Taken.contains(false)) << "the list refused its own block";
    EXPECT_EQ(memo->GetText(), QStringLiteral("afirst()b"));
    ring->viewport()->removeEventFilter(&recorder);
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
