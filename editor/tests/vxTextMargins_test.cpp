// Text margins (the right margin views, hit test, drag column, reflow, drawing) and the marks
// of non-printed characters.

#include "LayoutTestSupport.h"

#include "vxNonPrinted.h"
#include "vxTextMargins.h"

#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

// Fixture with one memo laid out on fixed metrics, so pixel positions and wrapping can be worked
// out by hand. WithApp is a base class, so it is constructed before the Memo member.
class TextMargins : public memotest::WithApp, public ::testing::Test {
protected:
    TextMargins()
    {
        Memo.resize(600, 300);
        // Ten pixels a column is the scale behind the x values below: column 10 lies at TextLeft()
        // + 100.
        layouttest::UseFixedMetrics(Memo, 10, 16);
        // Seven words of four letters with single blanks, 34 characters on one line, which the
        // wrapping test breaks into sublines.
        Memo.SetText(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"));
    }
    TvxTextMargins *Margins() { return Memo.TextMargins(); }
    TSyntaxMemo Memo;
};

TEST_F(TextMargins, TheRightMarginIsTheFirstMargin)
{
    ASSERT_EQ(Margins()->Count(), 1);
    EXPECT_EQ(Memo.RightMargin(), 80);
    EXPECT_TRUE(Memo.ShowRightMargin());
    EXPECT_EQ(Memo.RightMarginColor(), clSilver);
    Memo.SetRightMargin(72);
    Memo.SetShowRightMargin(false);
    Memo.SetRightMarginColor(clRed);
    EXPECT_EQ(Margins()->Items(0)->Position(), 72);
    EXPECT_FALSE(Margins()->Items(0)->Visible());
    EXPECT_EQ(Margins()->Items(0)->Pen()->Color(), clRed);

    // With the collection emptied the three setters create no margin, and the getters fall back to
    // 0, false and clBlack instead of the 80, true and clSilver of a fresh memo.
    Margins()->Clear();
    Memo.SetRightMargin(5);
    Memo.SetShowRightMargin(true);
    Memo.SetRightMarginColor(clRed);
    EXPECT_EQ(Memo.RightMargin(), 0);
    EXPECT_FALSE(Memo.ShowRightMargin());
    EXPECT_EQ(Memo.RightMarginColor(), clBlack);
    EXPECT_EQ(Margins()->Count(), 0) << "writes without a margin are ignored";
}

TEST_F(TextMargins, HitTestDragAndDrawing)
{
    const int left = Memo.TextLeft();
    Memo.SetRightMargin(10);
    TvxTextMargin *second = Margins()->Add();
    second->SetPosition(11);
    // Shares column 10 with the first margin, so the hit test has a tie to settle.
    TvxTextMargin *same = Margins()->Add();
    same->SetPosition(10);
    TvxTextMargin *first = Margins()->Items(0);
    EXPECT_EQ(Memo.TextMarginX(first), left + 100);
    // A margin is hit up to two pixels to either side. The first one, at 100, takes 98 to 102, and
    // the second, at 110, takes 108 to 112. On the tie at column 10 the earlier item wins, so
    // "same" does not appear here.
    const struct {
        int X;
        TvxTextMargin *Hit;
    } cases[] = {{left + 97, nullptr}, {left + 98, first}, {left + 102, first}, {left + 103, nullptr},
                 {left + 108, second}, {left + 112, second}, {left + 113, nullptr}};
    for (const auto &c : cases)
        EXPECT_EQ(Memo.TextMarginAt(c.X), c.Hit) << "x " << c.X - left;
    first->SetVisible(false);
    EXPECT_EQ(Memo.TextMarginAt(left + 100), same) << "hidden margins are not hit";
    first->SetVisible(true);

    // The drag column is the nearest one, not the one under the pointer: 123 pixels are 12.3
    // columns and give 12, while 126 are 12.6 and give 13.
    EXPECT_EQ(Memo.TextMarginDragColumn(left + 123), 12);
    EXPECT_EQ(Memo.TextMarginDragColumn(left + 126), 13);
    // Scrolling by three columns changes both directions of the conversion: 126 pixels now give 13
    // + 3 = 16, and column 10 is drawn at (10 - 3) * 10 = 70.
    Memo.SetScrollPosX(3);
    EXPECT_EQ(Memo.TextMarginDragColumn(left + 126), 16) << "columns count from the first visible one";
    EXPECT_EQ(Memo.TextMarginX(first), left + 70);

    TRecordingCanvas canvas;
    second->Pen()->SetColor(clBlue);
    second->Pen()->SetWidth(2);
    Memo.PaintTextMargins(canvas, 0, 300);
    // Lines are drawn in collection order, not by position. Column 10 therefore shows up twice at
    // 70, once for the first margin and once for "same", with the second margin between them at
    // (11 - 3) * 10 = 80.
    EXPECT_EQ(canvas.Drawing(), (QStringList{QStringLiteral("MoveTo(%1,0)").arg(left + 70), QStringLiteral("LineTo(%1,300)").arg(left + 70),
                                             QStringLiteral("MoveTo(%1,0)").arg(left + 80), QStringLiteral("LineTo(%1,300)").arg(left + 80),
                                             QStringLiteral("MoveTo(%1,0)").arg(left + 70), QStringLiteral("LineTo(%1,300)").arg(left + 70)}));
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Pen.Color=clBlue")));
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Pen.Width=2")));
}

TEST_F(TextMargins, MovingTheFirstMarginReflowsWrappedText)
{
    layouttest::WrapAt(Memo, 20);
    EXPECT_EQ(Memo.GetLineLayout(0)->GetSubLineCount(), 2);
    // Ten columns hold two words with their blanks, so seven words need four sublines.
    Memo.SetRightMargin(10);
    EXPECT_EQ(Memo.GetLineLayout(0)->GetSubLineCount(), 4);
    Margins()->Add()->SetPosition(5);
    EXPECT_FALSE(Memo.GetLineLayout(0)->Dirty);
    // A break at column 6 would leave room for one word a subline, so an unchanged count of four
    // shows that this margin is not used for wrapping.
    Margins()->Items(1)->SetPosition(6);
    EXPECT_EQ(Memo.GetLineLayout(0)->GetSubLineCount(), 4) << "only the first margin breaks text";
}

TEST_F(TextMargins, NonPrintedMarks)
{
    TNonPrinted *marks = Memo.NonPrinted();
    Memo.GetLineLayout(0);
    ASSERT_FALSE(Memo.LineInfoAt(0)->Dirty);
    marks->SetVisible(true);
    // Both outcomes count as a reset: the line record is gone, or it is still there and marked
    // dirty.
    EXPECT_TRUE(Memo.LineInfoAt(0) == nullptr || Memo.LineInfoAt(0)->Dirty) << "the layouts are reset";

    EXPECT_EQ(marks->MarkFor(QLatin1Char('\t')), QChar(0x203A));
    EXPECT_EQ(marks->MarkFor(QLatin1Char(' ')), QChar(0x00B7));
    EXPECT_EQ(marks->MarkFor(QLatin1Char('\n')), QChar(0x00B6));
    EXPECT_EQ(marks->MarkFor(QLatin1Char('\r')), QChar(0x00B6));
    // A null character means that there is no mark, and DrawMark() below draws nothing for the
    // same 'x'.
    EXPECT_TRUE(marks->MarkFor(QLatin1Char('x')).isNull());

    TFont text;
    text.SetName(QStringLiteral("Mono"));
    text.SetColor(clBlack);
    TRecordingCanvas canvas;
    marks->DrawMark(canvas, 10, 20, QLatin1Char(' '), text);
    marks->DrawMark(canvas, 20, 20, QLatin1Char('x'), text);
    // Two calls leave one TextOut, the one for the blank.
    EXPECT_EQ(canvas.Drawing(), QStringList{QStringLiteral("TextOut(10,20,'%1')").arg(QChar(0x00B7))});
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Font.Name=Mono")));
    // The text font is black, so silver is the colour of the marks themselves; only the font name
    // was taken from the text.
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Font.Color=clSilver")));
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Brush.Style=bsClear")));

    marks->SetColor(clRed);
    marks->SetTabChar(QStringLiteral(">"));
    marks->Font()->SetName(QStringLiteral("Marks"));
    // From here the marks' own font supplies the name, while the colour still comes from
    // SetColor().
    marks->SetUseFont(true);
    // Without clearing, entries of the first drawing could satisfy the checks that follow.
    canvas.ClearLog();
    marks->DrawMark(canvas, 0, 0, QLatin1Char('\t'), text);
    EXPECT_EQ(canvas.Drawing(), QStringList{"TextOut(0,0,'>')"});
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Font.Name=Marks")));
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("Font.Color=clRed")));
}

} // namespace
