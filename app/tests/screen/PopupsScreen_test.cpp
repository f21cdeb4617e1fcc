// The popups of a PHP document on a real X server: the function list with its status bar, and
// the parameter hint, each kept as a screenshot.
#include "ShellTestSupport.h"

#include "../../editor/tests/PaintTestSupport.h"

#include "FramePopups.h"

#include "vxMemoStrings.h"
#include "vxPopupCtrl.h"
#include "vxSyntAnalClient.h"

#include "Graphics.h"

#include <QLabel>
#include <QScreen>
#include <QStatusBar>

using namespace shelltest;

namespace {

// The screen's picture of a top-level window's area.
QImage Grab(QWidget *Window)
{
    // The picture is taken from the screen (window id 0) and cut to the window's frame, so it
    // shows what is really visible there, including anything lying on top. The fixed RGB32 format
    // lets the callers read and compare pixels directly.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = Window->frameGeometry();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

} // namespace

TEST(PopupsScreen, CompletionListWithItsStatusBarAndTheParameterHint)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("popups.php"));
    WriteBytes(file, "<?php\n$text = 'abc';\n\n");
    shell.Start({file});
    TOrvishMain &main = *shell.Main;
    main.activateWindow();
    ASSERT_TRUE(memotest::WaitFor([&] { return main.isActiveWindow(); }, 10000));
    TEditorFrame *frame = shell.Active();
    TFramePopups *popups = TFramePopups::Of(frame);
    ASSERT_NE(popups, nullptr);
    TSyntaxMemo *memo = frame->EditorMaster;
    memo->setFocus();
    memo->GetClientAnalyzer()->CompleteAnalysis();
    memo->SetCaretPos(QPoint(0, 2));

    QTest::keyClicks(memo, QStringLiteral("$n = str_re"));
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    TAutoCompletePopup *list = popups->AutoCompletePopup1;
    ASSERT_TRUE(list->IsShowing());
    // The keys go to the memo while the list is showing. One step down must land on str_replace,
    // because the highlight and the status text checked below belong to the selected row.
    QTest::keyClick(memo, Qt::Key_Down);
    ASSERT_EQ(list->GetItemText(list->GetListBox()->ItemIndex()), QStringLiteral("str_replace"));
    memotest::WaitFor([] { return false; }, 300); // let the window manager settle
    QWidget *window = list->Container();
    const QImage shot = Grab(window);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/completion-popup.png")));
    // The selected row is highlighted; the status bar below the rows tells the selected function.
    const QRect rows = list->GetListBox()->geometry();
    const QColor highlight = platform::ColorToQColor(clHighlight);
    // Asks for more matching pixels than five full pixel lines of the list, with some tolerance in
    // the colour: a list 200 wide needs more than 1000. Stray pixels of a similar colour do not
    // reach that.
    EXPECT_GT(painttest::CountIn(shot, rows, highlight, 20), rows.width() * 5);
    EXPECT_TRUE(popups->StatusBar->isVisible());
    EXPECT_GT(popups->StatusBar->geometry().top(), rows.top());
    EXPECT_TRUE(popups->StatusPanel->text().startsWith(QStringLiteral("array|string str_replace(")));
    // Counts the dark pixels in the bar's area to show that text was really painted there, not
    // just set on the label. The check against the shot's own rectangle keeps pixel() from being
    // asked for a point outside the image.
    const QRect bar = popups->StatusBar->geometry();
    int dark = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            if (bar.contains(x, y) && shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 30) << "the description is written in the status bar";
    QTest::keyClick(memo, Qt::Key_Return);

    QTest::keyClicks(memo, QStringLiteral("("));
    TParamCompletion *hint = popups->ParamCompletion1;
    // The hint is waited for, as it need not be up as soon as the bracket is typed; the index
    // check below needs it showing.
    ASSERT_TRUE(memotest::WaitFor([&] { return hint->IsShowing(); }, 10000));
    QTest::keyClicks(memo, QStringLiteral("'a', "));
    // The index counts from 0: after 'a' and one comma the caret stands in the second argument, so
    // 1 is expected.
    ASSERT_EQ(hint->ParamIndex(), 1);
    memotest::WaitFor([] { return false; }, 300);
    const QImage hintShot = Grab(hint->Container());
    EXPECT_TRUE(hintShot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/parameter-hint.png")));
    const QColor infoBk = platform::ColorToQColor(clInfoBk);
    // More than a third of the hint must have the hint background colour: at 300 by 20 that is
    // over 2000 of 6000 pixels. The rest is left for text and border.
    EXPECT_GT(painttest::CountIn(hintShot, hintShot.rect(), infoBk, 10), hintShot.width() * hintShot.height() / 3);
    // The typing above changed the document. The flag is cleared so that Exit has no changes to
    // ask about, since no answer is scripted for such a question.
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
