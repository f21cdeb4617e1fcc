// The clipboard ring: copied texts become blocks, secret data does not, a double-click inserts a
// block as one undo step, and "Clear" empties the ring.
#include "ShellTestSupport.h"

#include <QClipboard>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>

using namespace shelltest;

TEST(ClipboardRing, CollectsCopiedTextsInsertsThemAndClears)
{
    Shell shell;
    shell.Start();
    auto *ring = shell.Main->findChild<QListWidget *>(QStringLiteral("AdvCodeList1"));
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->count(), 0);

    QGuiApplication::clipboard()->setText(QStringLiteral("first"));
    // Lets the ring take this text before the next one replaces it on the clipboard.
    QApplication::processEvents();
    auto *secret = new QMimeData;
    secret->setText(QStringLiteral("hunter2"));
    // Password managers mark a secret with this format, so after three copies the ring holds two
    // blocks.
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    // The clipboard takes ownership of the object.
    QGuiApplication::clipboard()->setMimeData(secret);
    QApplication::processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("second\nline"));
    QApplication::processEvents();
    ASSERT_EQ(ring->count(), 2);
    EXPECT_EQ(ring->item(0)->data(Qt::UserRole).toString(), QStringLiteral("first"));
    EXPECT_EQ(ring->item(1)->data(Qt::UserRole).toString(), QStringLiteral("second\nline"));
    EXPECT_EQ(ring->item(1)->data(Qt::UserRole + 1).toInt(), 647);

    shell.Trigger("templTEXT");
    TCustomSyntaxMemo *memo = shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("ab"));
    // With the history empty, the insertion is the only step Undo can take back.
    memo->ClearUndo();
    // Between a and b, so inserting "first" gives "afirstb".
    memo->SetCaretOffset(1);
    QTabWidget *pager = shell.Main->AdvOfficePager1;
    // The list must be on the visible page before it gets mouse events at an item's position.
    for (int i = 0; i < pager->count(); ++i)
        if (pager->widget(i)->isAncestorOf(ring))
            pager->setCurrentIndex(i);
    const QPoint at = ring->visualItemRect(ring->item(0)).center();
    // A real double-click starts with a plain click; the text below shows that the pair inserts
    // the block once.
    QTest::mouseClick(ring->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(ring->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(memo->GetText(), QStringLiteral("afirstb"));
    memo->Undo();
    EXPECT_EQ(memo->GetText(), QStringLiteral("ab"));

    auto *clear = shell.Main->findChild<QToolButton *>(QStringLiteral("AdvToolBarButton16"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(ring->count(), 0);
    // Leaves Exit nothing unsaved to ask about, as no answer is queued.
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
