// The popup and the editor's hint on a real X server: they are windows of their own beside the
// editor's window, stay on the screen at its edge, and leave the editor's window active and its
// control focused when the user clicks into the popup. Screenshots of both go beside the test
// (PopupOnScreen-popup.png, PopupOnScreen-hint.png, PopupOnScreen-completion.png).

#include "InputTestSupport.h"

#include "vxCommands.h"
#include "vxHintProps.h"
#include "vxComplRend.h"
#include "vxPopupCtrl.h"
#include "vxSyntAnalStyles.h"

#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <set>

namespace {

// Distinct colours in a rectangle of an image: a drawn window has text and a frame, an
// empty stretch of the screen has one colour.
int ColourCount(const QImage &Image, const QRect &Rect)
{
    std::set<QRgb> colours;
    const QRect inside = Rect.intersected(Image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(Image.pixel(x, y));
    return int(colours.size());
}

class PopupOnScreen : public inputtest::ShownMemo {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run this test under Xvfb";
        ShownMemo::SetUp();
        ScreenRect = Window.screen()->geometry();
        // The editor's window at the right edge of the screen.
        Window.move(ScreenRect.right() - Window.frameGeometry().width() - 2, ScreenRect.top() + 100);
        ASSERT_TRUE(memotest::WaitFor([this] { return Window.geometry().right() > ScreenRect.right() - 60; }, 5000));
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Memo->setFocus();
        ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    }

    // The whole screen as it is shown now.
    QImage Screenshot() const
    {
        QCoreApplication::processEvents();
        return Window.screen()->grabWindow(0).toImage();
    }

    void Save(const QImage &Shot, const QRect &Around, const char *Name) const
    {
        const QRect part = Around.adjusted(-40, -40, 40, 40).intersected(ScreenRect);
        Shot.copy(part).save(QStringLiteral(POPUP_SCREENSHOT_DIR "/PopupOnScreen-%1.png").arg(QLatin1String(Name)));
    }

    QRect ScreenRect;
};

TEST_F(PopupOnScreen, ThePopupIsAWindowBesideTheEditorWhichKeepsActivityAndFocus)
{
    Text("alpha beta gamma delta epsilon zeta eta theta\nsecond line\n");
    auto *popup = new TSyntMemoPopup(&Window);
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("array_key_exists"), QStringLiteral("array_merge"), QStringLiteral("array_map")});
    popup->SetControl(list);
    popup->SetSyntMemo(Memo);
    popup->SetWidth(260);
    popup->SetHeight(90);

    const QPoint caret(40, 0);
    Memo->SetCaretPos(caret);
    popup->ShowAtPos(caret);
    ASSERT_TRUE(popup->IsShowing());
    QWidget *container = popup->Container();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container));

    // A window of its own, on the screen although the caret is near its right edge.
    EXPECT_TRUE(container->isWindow());
    ASSERT_NE(container->windowHandle(), nullptr);
    EXPECT_NE(container->windowHandle(), Window.windowHandle());
    EXPECT_TRUE(QGuiApplication::topLevelWindows().contains(container->windowHandle()));
    const QRect placed = container->frameGeometry();
    EXPECT_LE(placed.right(), ScreenRect.right());
    EXPECT_GE(placed.left(), ScreenRect.left());
    EXPECT_LT(placed.left(), popup->Anchor().left()) << "moved left to stay on the screen";

    // The user clicks an entry: the editor's window stays active and the editor keeps the keys.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_EQ(QGuiApplication::focusWindow(), Window.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), &Window);
    EXPECT_TRUE(Memo->hasFocus());
    QTest::keyClick(Memo, Qt::Key_X);
    EXPECT_TRUE(Text().startsWith(QStringLiteral("alpha beta gamma delta epsilon zeta eta xtheta")));

    const QImage shot = Screenshot();
    ASSERT_FALSE(shot.isNull());
    Save(shot, placed, "popup");
    // The popup's entries are drawn on top of the editor's window.
    EXPECT_GT(ColourCount(shot, container->geometry()), 2);
    popup->CloseUp(false);
    EXPECT_FALSE(container->isVisible());
}

TEST_F(PopupOnScreen, AFullWidthHintAtTheScreenEdgeMovesLeftAndLeavesTheEditorActive)
{
    Text("one\ntwo\n");
    TSyntHintWindow *hint = Memo->HintWindow();
    ASSERT_NE(hint, nullptr);
    const QString text = QStringLiteral("A hint longer than the room left of the screen's right edge");
    const QPoint point(Memo->viewport()->width() - 20, 10);
    Memo->ShowHintAt(text, point, true, 5000);
    ASSERT_TRUE(hint->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hint));

    EXPECT_TRUE(hint->isWindow());
    EXPECT_NE(hint->windowHandle(), Window.windowHandle());
    const QRect shown = hint->geometry();
    const QRect desktop = Memo->HintDesktopAt(Memo->viewport()->mapToGlobal(point));
    EXPECT_EQ(shown.right() + 1, desktop.left() + desktop.width() - 5) << "right edge at the desktop width less 5";
    EXPECT_EQ(shown.top(), Memo->viewport()->mapToGlobal(point).y());
    EXPECT_EQ(QApplication::activeWindow(), &Window);
    EXPECT_TRUE(Memo->hasFocus());

    const QImage shot = Screenshot();
    ASSERT_FALSE(shot.isNull());
    Save(shot, shown, "hint");
    EXPECT_GT(ColourCount(shot, shown), 2);
    Memo->CancelHint();
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(PopupOnScreen, TheCompletionListShowsFormattedEntriesInTwoColumnsBesideTheCaret)
{
    Text("<?php\n$n = str\n");
    TSyntStyles styles;
    styles.Styles()->Add()->Font()->SetStyle(fsBold);
    auto *popup = new TAutoCompletePopup(&Window);
    popup->SetSyntMemo(Memo);
    popup->SetStyles(&styles);
    popup->SetAutoSize(true);
    TStringList items;
    TStringList display;
    for (const char *name : {"strlen", "strpos", "str_replace", "substr"}) {
        items.Add(QString::fromLatin1(name));
        display.Add(QStringLiteral("\\S1\\%1\\S0\\\\T\\(string $s): int").arg(QLatin1String(name)));
    }
    popup->SetItems(&items);
    popup->SetDisplayItems(&display);

    Memo->SetCaretPos(QPoint(8, 1));
    Memo->ExecuteCommand(cmdCompletion);
    ASSERT_TRUE(popup->IsShowing());
    QWidget *container = popup->Container();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container));
    EXPECT_EQ(popup->GetListBox()->Count(), 3) << "strlen, strpos and str_replace";
    ASSERT_EQ(popup->Render()->Columns().size(), 2);

    const QRect placed = container->frameGeometry();
    const QPoint caret = View()->mapToGlobal(Memo->CaretPosToPixel(popup->StartPos()));
    EXPECT_TRUE(placed.top() > caret.y() || placed.bottom() < caret.y()) << "beside the caret's line";
    EXPECT_EQ(QApplication::activeWindow(), &Window);
    EXPECT_TRUE(Memo->hasFocus());

    const QImage shot = Screenshot();
    ASSERT_FALSE(shot.isNull());
    Save(shot, placed.united(QRect(caret, QSize(1, 1))), "completion");
    // Text in both columns: the right half of the list has drawn pixels too.
    const QRect list = QRect(popup->GetListBox()->viewport()->mapToGlobal(QPoint(0, 0)),
                             popup->GetListBox()->viewport()->size());
    const int firstColumn = popup->Render()->Columns().at(0);
    EXPECT_GT(ColourCount(shot, QRect(list.left(), list.top(), firstColumn, list.height())), 2);
    EXPECT_GT(ColourCount(shot, QRect(list.left() + firstColumn + 2, list.top(), list.width() - firstColumn - 2,
                                      list.height())),
              2);
    popup->CloseUp(false);
}

} // namespace
