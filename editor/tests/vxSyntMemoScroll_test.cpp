// Scrolling: the top line and the horizontal position, commands 311-322 and their enabling, the
// scroll bars, making positions visible, word wrap and resizing, and moved pixels.

#include "PaintTestSupport.h"

#include "vxCommands.h"

#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Moves the view of a memo with 100 long lines by commands, scroll bars and calls, and checks the
// top line, the horizontal position and the bars after the moves. The memo is shown and its events
// are processed in the constructor, so sizes are settled before a test reads them. H, Area and At
// express results in line heights and relative to the text area, so that the first row of the view
// is y 0. ScrollPixels at the end compares what stands on the screen after a scroll with a full
// repaint.
class Scroll : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    Scroll()
    {
        layouttest::UseFixedMetrics(Memo);
        Memo.resize(400, 250);
        QStringList lines;
        // Each line has more than 150 characters of 10 pixels, far wider than the 400 pixel
        // window, so that horizontal scrolling and wrapping have something to do.
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("line %1 ").arg(i) + QString(150, QLatin1Char('x'));
        Memo.GetLines()->SetTextStr(lines.join(QLatin1Char('\n')));
        // A new control lets the last line scroll to the top; these tests start without that.
        Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soScrollLastLine));
        Memo.show();
        QApplication::processEvents();
    }
    int H() { return Memo.DefaultLineHeight(); }
    QRect Area() { return Memo.TextAreaRect(); }
    // The pixel of a position relative to the text area.
    QPoint At(QPoint Pos) { return Memo.CaretPosToPixel(Pos) - Area().topLeft(); }
};

TEST_F(Scroll, TheEndStopsAtTheBottomUnlessTheLastLineMayScrollToTheTop)
{
    Memo.ExecuteCommand(cmdScrollToEnd);
    const int last = At(QPoint(0, 99)).y();
    EXPECT_LE(last + H(), Area().height()) << "the last line is whole";
    EXPECT_GT(last + 2 * H(), Area().height()) << "and stands at the bottom";
    EXPECT_EQ(Memo.TopLine(), 100 - Memo.LinesInWindow());
    Memo.ExecuteCommand(cmdScrollDown);
    EXPECT_EQ(Memo.TopLine(), 100 - Memo.LinesInWindow()) << "no further down";

    Memo.SetOptions(Memo.Options() | soScrollLastLine);
    Memo.ExecuteCommand(cmdScrollToEnd);
    EXPECT_EQ(Memo.TopLine(), 99);
    EXPECT_EQ(At(QPoint(0, 99)).y(), 0);
    // Clearing the option clamps the top again.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soScrollLastLine));
    EXPECT_EQ(Memo.TopLine(), 100 - Memo.LinesInWindow());
}

TEST_F(Scroll, TheVerticalBarsPageMaximumAndValue)
{
    QScrollBar *bar = Memo.verticalScrollBar();
    const int page = Memo.LinesInWindow();
    EXPECT_EQ(page, Area().height() / H());
    Memo.SetTopLine(7);
    EXPECT_EQ(bar->pageStep(), page);
    EXPECT_EQ(bar->maximum(), 100 - page);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_TRUE(bar->isEnabled());
    Memo.SetOptions(Memo.Options() | soScrollLastLine);
    Memo.UpdateScrollBars();
    // The maximum is the highest top line: 100 less a page normally, 99 when the last line may
    // reach the top.
    EXPECT_EQ(bar->maximum(), 99);
    EXPECT_EQ(bar->value(), 7);
    // The bar's steps run the scroll commands.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Memo.TopLine(), 8);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Memo.TopLine(), 8 + page);
    EXPECT_EQ(bar->value(), 8 + page);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Memo.TopLine(), 0);
    // Dragging the thumb moves the view.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    bar->setSliderDown(false);
    EXPECT_EQ(Memo.TopLine(), 40);

    // A short text needs no bar.
    Memo.GetLines()->SetTextStr(QStringLiteral("one\ntwo"));
    // The option goes first: with it, the last of the two lines could still scroll to the top and
    // the bar would keep a range of one step.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soScrollLastLine));
    Memo.UpdateScrollBars();
    EXPECT_FALSE(bar->isEnabled());
}

TEST_F(Scroll, MakeVisibleInEachMode)
{
    const int width = Area().width();
    const int height = Area().height();
    // Vert and Horz are modes: 0 leaves the direction alone, 1 only brings the position into view,
    // 2 puts it at the top or left, 3 in the middle, 4 at the bottom or right.
    struct Case {
        QPoint Pos;
        int Vert;
        int Horz;
    };
    const Case cases[] = {
        {{120, 50}, 0, 0}, {{120, 50}, 1, 1}, {{120, 50}, 2, 2}, {{120, 50}, 3, 3}, {{120, 50}, 4, 4},
        {{3, 12}, 1, 1},   {{3, 12}, 2, 2},   {{3, 3}, 1, 1},    {{3, 12}, 4, 4},
    };
    for (const Case &c : cases) {
        Memo.ScrollTo(0, 10, 0);
        Memo.MakeVisible(c.Pos, c.Vert, c.Horz);
        const QPoint p = At(c.Pos);
        const std::string where = "pos (" + std::to_string(c.Pos.x()) + "," + std::to_string(c.Pos.y()) + ") modes "
            + std::to_string(c.Vert) + "/" + std::to_string(c.Horz);
        switch (c.Vert) {
        case 0: EXPECT_EQ(Memo.TopLine(), 10) << where; break;
        case 1:
            EXPECT_GE(p.y(), 0) << where;
            EXPECT_LE(p.y() + H(), height) << where;
            if (c.Pos.y() > 10 && c.Pos.y() < 10 + Memo.LinesInWindow()) {
                EXPECT_EQ(Memo.TopLine(), 10) << where << ": already visible";
            }
            break;
        case 2: EXPECT_EQ(p.y(), 0) << where; break;
        case 3: EXPECT_LE(std::abs(p.y() + H() / 2 - height / 2), H()) << where; break;
        case 4:
            EXPECT_LE(p.y() + H(), height) << where;
            EXPECT_GT(p.y() + 2 * H(), height) << where;
            break;
        }
        switch (c.Horz) {
        case 0: EXPECT_EQ(Memo.ScrollPosX(), 0) << where; break;
        case 1: EXPECT_TRUE(p.x() >= 0 && p.x() + 10 <= width) << where; break;
        case 2: EXPECT_EQ(p.x(), 0) << where; break;
        case 3: EXPECT_LE(std::abs(p.x() - width / 2), 10) << where; break;
        case 4:
            // Column 120 ends at 1210 pixels and needs scrolling. Column 3 ends at 40 and fits
            // already, and putting it at the right edge would need a negative position, so it
            // stays at 0.
            if (c.Pos.x() * 10 + 10 > width) {
                EXPECT_LE(p.x() + 10, width) << where;
                EXPECT_GT(p.x() + 20, width) << where;
            } else {
                EXPECT_EQ(Memo.ScrollPosX(), 0) << where << ": never below 0";
            }
            break;
        }
    }
}

// A virtual caret far below the text: the view stops with the last line at the top, and the caret
// comes up to the lowest line that view shows, unless it may stay anywhere.
TEST_F(Scroll, AVirtualCaretBelowWhatTheViewCanShow)
{
    const int shown = Area().height() / H(); // rows of the view from the last line down
    Memo.SetOptionsEx(Memo.OptionsEx() | soVirtualCaretPos | soUnlimitedCaretPos);
    Memo.SetCaretPos(QPoint(3, 400));
    EXPECT_EQ(Memo.TopLine(), 99);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 400)) << "unlimited: it stays";

    Memo.SetOptionsEx(Memo.OptionsEx() & ~TSyntaxMemoOptionsEx(soUnlimitedCaretPos));
    Memo.MakeVisible(Memo.CaretPos(), 2, 0);
    EXPECT_EQ(Memo.TopLine(), 99);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 99)) << "to stand at the top it comes up to the last line";

    Memo.ScrollTo(0, 0, 0);
    Memo.SetCaretPos(QPoint(3, 400));
    EXPECT_EQ(Memo.TopLine(), 99);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 99 + shown - 1)) << "into view: the lowest row shown";
    // A position that is not the caret's moves nothing.
    Memo.MakeVisible(QPoint(3, 500), 4, 0);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 99 + shown - 1));
}

TEST_F(Scroll, TheHorizontalBar)
{
    QScrollBar *bar = Memo.horizontalScrollBar();
    EXPECT_EQ(bar->pageStep(), Memo.VisibleColumns());
    // The range is a fixed 800 columns less the visible ones; the length of the lines plays no
    // part.
    EXPECT_EQ(bar->maximum(), 800 - Memo.VisibleColumns());
    // A position past the fixed 800 columns is kept, not clamped by the bar.
    Memo.SetScrollPosX(900);
    Memo.UpdateScrollBars();
    EXPECT_EQ(Memo.ScrollPosX(), 900);
    EXPECT_EQ(bar->value(), 900);
    // One step from 900 gives 899, so the bar starts from the kept position and not from its usual
    // maximum.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Memo.ScrollPosX(), 899);
    // Word wrap without the right margin hides the bar and scrolls to column 0.
    Memo.SetWordWrap(true);
    QApplication::processEvents();
    EXPECT_EQ(Memo.ScrollPosX(), 0);
    EXPECT_FALSE(bar->isVisible());
    Memo.SetWordWrap(false);
    Memo.UpdateScrollBars();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(Scroll, TheScrollCommandsAndTheirEnabling)
{
    Memo.SetCaretPos(QPoint(2, 3));
    const auto enabled = [this] {
        QString flags;
        // One digit for each command from 311 to 321, so the third digit belongs to 313.
        for (int command = 311; command <= 321; ++command)
            flags += Memo.CommandEnabled(command) ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    };
    //                         311 .. 321
    EXPECT_EQ(enabled(), QStringLiteral("01010101010"));
    Memo.ExecuteCommand(cmdScrollDown);
    Memo.ExecuteCommand(cmdScrollRight);
    EXPECT_EQ(Memo.TopLine(), 1);
    EXPECT_EQ(Memo.ScrollPosX(), 1);
    EXPECT_EQ(enabled(), QStringLiteral("11111111111"));
    Memo.ExecuteCommand(cmdScrollPageDown);
    EXPECT_EQ(Memo.TopLine(), 1 + Memo.LinesInWindow());
    Memo.ExecuteCommand(cmdScrollPageUp);
    EXPECT_EQ(Memo.TopLine(), 1);
    Memo.ExecuteCommand(cmdScrollPageRight);
    EXPECT_EQ(Memo.ScrollPosX(), 1 + Memo.VisibleColumns());
    Memo.ExecuteCommand(cmdScrollPageLeft);
    Memo.ExecuteCommand(cmdScrollLeft);
    EXPECT_EQ(Memo.ScrollPosX(), 0);
    Memo.ExecuteCommand(cmdScrollToRight);
    EXPECT_EQ(Memo.ScrollPosX(), 800) << "a fixed column, whatever the lines";
    Memo.ExecuteCommand(cmdScrollToLeft);
    EXPECT_EQ(Memo.ScrollPosX(), 0);
    // The column is back at 0, which turns 313, 317 and 321 off again, while 311, 315 and 319 stay
    // on because the top line is no longer 0.
    Memo.ExecuteCommand(cmdScrollToEnd);
    // At the end without soScrollLastLine the top is still below total - 2: 312 stays enabled.
    EXPECT_EQ(enabled(), QStringLiteral("11011101110"));
    Memo.ExecuteCommand(cmdScrollToStart);
    EXPECT_EQ(Memo.TopLine(), 0);
    Memo.ExecuteCommand(cmdScrollUp);
    EXPECT_EQ(Memo.TopLine(), 0);
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 3)) << "no scroll command moves the caret";
}

TEST_F(Scroll, TheEndShowsTheLastSubLineOfTheLastLine)
{
    Memo.SetOptions(Memo.Options() | soScrollLastLine);
    Memo.SetWordWrap(true);
    const TLineInfo *last = Memo.GetLineLayout(99);
    // The line has 158 characters, and at 40 or fewer to a row they make at least four sub-lines,
    // so the first and the last are clearly apart.
    ASSERT_GT(last->GetSubLineCount(), 2);
    Memo.ExecuteCommand(cmdScrollToEnd);
    EXPECT_EQ(Memo.TopLine(), 99);
    EXPECT_EQ(Memo.TopSubLine(), last->GetSubLineCount() - 1);
    // Conversions count from the top sub-line.
    const int start = last->SubLineStart(last->GetSubLineCount() - 1);
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(start, 99)), Area().topLeft());
    EXPECT_EQ(Memo.PixelToCaretPos(Area().left() + 1, Area().top() + 1), QPoint(start, 99));
    // With the last sub-line at the top of the area the first one lies above it; with four
    // sub-lines that would be three line heights.
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(0, 99)).y(), Area().top() - (last->GetSubLineCount() - 1) * H());
}

TEST_F(Scroll, WordWrapKeepsTheCaretVisibleAndResizingReWraps)
{
    Memo.SetScrollPosX(30);
    Memo.SetCaretPos(QPoint(140, 20));
    Memo.MakeVisible(Memo.CaretPos(), 1, 1);
    Memo.SetWordWrap(true);
    EXPECT_EQ(Memo.ScrollPosX(), 0);
    const QPoint p = At(Memo.CaretPos());
    EXPECT_GE(p.y(), 0);
    EXPECT_LE(p.y() + H(), Area().height());
    // Only the width shrinks below, from 400 to 250 pixels, so the line at the top must break into
    // more sub-lines than are counted here.
    const int before = Memo.GetLineLayout(Memo.TopLine())->GetSubLineCount();
    painttest::Resize(Memo, 250, 250);
    QApplication::processEvents();
    EXPECT_GT(Memo.GetLineLayout(Memo.TopLine())->GetSubLineCount(), before);
}

// A scroll by moved pixels leaves the picture that a full repaint of the same view paints.
class ScrollPixels : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    // Grabs the pixels from the screen instead of rendering the widget, because rendering would
    // paint afresh and hide what a scroll left behind. Pending paints are processed first, and one
    // fixed format lets two images be compared.
    QImage Screen()
    {
        QApplication::processEvents();
        return Memo.screen()->grabWindow(Memo.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ScrollPixels, TenLinesMovedEqualARepaint)
{
    Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    Memo.Font()->SetSize(11);
    Memo.resize(420, 300);
    QStringList lines;
    // Numbers and a row of marks whose length changes from line to line make every row look
    // different, so a shifted or stale row shows up.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("%1: the quick brown fox %2").arg(i).arg(QString(i % 17, QLatin1Char('#')));
    Memo.GetLines()->SetTextStr(lines.join(QLatin1Char('\n')));
    Memo.show();
    ASSERT_TRUE(memotest::WaitFor([&] { return Memo.isVisible(); }));
    // The first paint has to be on the screen before the scroll, or there would be no pixels to
    // move.
    Screen();
    Memo.SetTopLine(30);
    const QImage moved = Screen();
    Memo.viewport()->repaint();
    const QImage repainted = Screen();
    // Two empty grabs would compare equal, so an empty one has to fail first.
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved, repainted);
    // And back up by ten, then sideways.
    Memo.SetTopLine(20);
    // Both moves come before the next grab, so the vertical and the sideways shift have to work
    // together.
    Memo.SetScrollPosX(3);
    const QImage back = Screen();
    Memo.viewport()->repaint();
    EXPECT_EQ(back, Screen());
}

} // namespace
