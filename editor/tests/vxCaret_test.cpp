// The caret: its looks and their choice, sizes, copying, blinking, focus, and its pixels.

#include "PaintTestSupport.h"

#include "vxCaret.h"

#include "Exception.h"

#include <gtest/gtest.h>

namespace {

// Exercises the caret of a memo with fixed metrics and a two-line text: which shape is chosen, how
// its size becomes a pixel rectangle, and when it blinks or is painted. Tests that depend on the
// focus call Focus first, since without it there is no current shape. Most checks read Shape, Rect
// and Shown from the caret, while the painting tests compare a recorded paint log or count
// coloured pixels in a rendered picture.
class Caret : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    // Must follow Memo, whose caret it points to. The pointer is kept across SetCaret, which
    // copies settings into this object.
    TvxCaret *C = Memo.Caret();
    Caret()
    {
        layouttest::UseFixedMetrics(Memo);
        Memo.resize(400, 200);
        Memo.GetLines()->SetTextStr(QStringLiteral("abc\ndefgh\n"));
    }
    void Focus() { painttest::ShowFocused(Memo); }
};

TEST_F(Caret, TheShapeFollowsModeReadOnlyAndTheLineEnd)
{
    Focus();
    ASSERT_TRUE(Memo.hasFocus());
    Memo.SetCaretPos(QPoint(1, 0));
    EXPECT_EQ(C->Shape(), C->Insert());
    // The default width is -2, and a negative size counts pixels, while a positive one is a
    // percentage of the character cell.
    EXPECT_EQ(C->Rect().width(), 2);
    Memo.SetReplaceMode(true);
    EXPECT_EQ(C->Shape(), C->Overwrite());
    EXPECT_EQ(C->Rect().width(), 10) << "the whole character";
    // Column 3 is just past "abc", so there is no character to overwrite.
    Memo.SetCaretPos(QPoint(3, 0));
    EXPECT_EQ(C->Shape(), C->Insert()) << "at the line end the insert caret shows";
    Memo.SetReplaceMode(false);

    Memo.SetReadOnly(true);
    EXPECT_EQ(C->Shape(), nullptr) << "a read-only control shows no caret";
    Memo.SetOptions(Memo.Options() | soAlwaysShowCaret);
    Memo.UpdateCaret();
    EXPECT_EQ(C->Shape(), C->ReadOnly());
    EXPECT_EQ(C->Rect().width(), 1);
    Memo.SetReadOnly(false);
    C->SetUseCustom(true);
    EXPECT_EQ(C->Shape(), C->Custom());
    C->SetVisible(false);
    EXPECT_EQ(C->Shape(), nullptr);
}

TEST_F(Caret, SizesAboveAHundredPercentAreRefused)
{
    TvxCaretShape *shape = C->Insert();
    try {
        shape->SetHeight(101);
        // Reached only if the call did not throw, so a missing exception fails the test.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &Error) {
        EXPECT_EQ(Error.Message(), QStringLiteral("Caret height should be less 100%"));
    }
    // A refused value leaves the old one in place.
    EXPECT_EQ(shape->Height(), 100);
    // Moves away from 100 first, so that setting 100 is a real change and shows the limit itself
    // is allowed.
    shape->SetHeight(50);
    shape->SetHeight(100);
    EXPECT_EQ(shape->Height(), 100);
    try {
        shape->SetWidth(101);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &Error) {
        EXPECT_EQ(Error.Message(), QStringLiteral("Caret width should be less 100%"));
    }
    EXPECT_EQ(shape->Width(), -2);
    shape->SetWidth(100);
    EXPECT_EQ(shape->Width(), 100);
}

TEST_F(Caret, PercentSizesStandAtTheBottomOfTheLine)
{
    Focus();
    C->Insert()->SetHeight(50);
    C->Insert()->SetWidth(50);
    Memo.SetCaretPos(QPoint(1, 1));
    const QPoint cell = Memo.CaretPosToPixel(QPoint(1, 1));
    const int line = Memo.DefaultLineHeight();
    // Half of the 10 pixel character is 5. The top is lowered by line - line / 2, so the caret
    // ends at the bottom of the line for odd heights too: with 17 it is 8 high and starts 9 down.
    EXPECT_EQ(C->Rect(), QRect(cell.x(), cell.y() + line - line / 2, 5, line / 2));
    C->Insert()->SetHeight(-4);
    EXPECT_EQ(C->Rect(), QRect(cell.x(), cell.y() + line - 4, 5, 4));
}

TEST_F(Caret, AssignCopiesAllButTheBlinkTime)
{
    TvxCaretShape a;
    TvxCaretShape b;
    a.SetWidth(-5);
    a.SetHeight(40);
    a.SetColor(clRed);
    a.SetIsGray(true);
    a.SetVisible(false);
    a.SetStretch(false);
    // Differs from the default 0, so the check on b can tell a copied blink time from one left
    // alone.
    a.SetBlinkTime(250);
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    a.SetBitmap(picture);
    b.Assign(&a);
    EXPECT_EQ(b.Width(), -5);
    EXPECT_EQ(b.Height(), 40);
    EXPECT_EQ(b.Color(), clRed);
    EXPECT_TRUE(b.IsGray());
    EXPECT_FALSE(b.Visible());
    EXPECT_FALSE(b.Stretch());
    EXPECT_EQ(b.Bitmap(), picture);
    EXPECT_EQ(b.BlinkTime(), 0u);

    TvxCaret other;
    other.SetUseCustom(true);
    other.Overwrite()->SetWidth(-7);
    Memo.SetCaret(&other);
    EXPECT_TRUE(C->UseCustom());
    EXPECT_EQ(C->Overwrite()->Width(), -7);
}

TEST_F(Caret, BlinkingFollowsTheShapeAndLeavesTheApplicationAlone)
{
    const int flash = QApplication::cursorFlashTime();
    Focus();
    Memo.SetCaretPos(QPoint(1, 0));
    ASSERT_NE(C->Shape(), nullptr);
    // With no blink time of its own the caret uses half the application's flash time, which spans
    // both the shown and the hidden phase.
    EXPECT_EQ(C->BlinkInterval(), flash / 2);
    C->Insert()->SetBlinkTime(120);
    EXPECT_EQ(C->BlinkInterval(), 120);
    EXPECT_EQ(QApplication::cursorFlashTime(), flash);
    // The phase flips by the timer.
    const bool shown = C->Shown();
    ASSERT_TRUE(memotest::WaitFor([&] { return C->Shown() != shown; }, 2000));
    C->Insert()->SetBlinkTime(0);
    EXPECT_EQ(QApplication::cursorFlashTime(), flash);
}

TEST_F(Caret, NoCaretWithoutTheFocus)
{
    TRecordingCanvas canvas;
    Memo.show();
    QApplication::processEvents();
    Memo.clearFocus(); // a window shown offscreen gives its first control the focus
    QApplication::processEvents();
    ASSERT_FALSE(Memo.hasFocus());
    Memo.SetCaretPos(QPoint(2, 1));
    painttest::PaintLog(Memo, canvas);
    EXPECT_TRUE(canvas.Drawing().filter(QStringLiteral("InvertRect")).isEmpty());
    Focus();
    ASSERT_TRUE(Memo.hasFocus());
    C->Insert()->SetBlinkTime(60000); // no blink between here and the paint
    ASSERT_TRUE(C->Shown());
    painttest::PaintLog(Memo, canvas);
    const QRect r = C->Rect();
    // QRect::right() and bottom() name the last pixel inside, while the log gives exclusive edges,
    // hence the + 1: left 20 and width 2 have right() 21 and are logged as 22.
    EXPECT_EQ(canvas.Drawing().filter(QStringLiteral("InvertRect")),
              QStringList{QStringLiteral("InvertRect(%1,%2,%3,%4)").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1)});
    Memo.clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(C->Shape(), nullptr);
}

TEST_F(Caret, TheCaretsPixelsShowAtTheCaretCell)
{
    TSyntaxMemo real;
    real.resize(300, 120);
    real.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    real.Font()->SetSize(12);
    real.GetLines()->SetTextStr(QStringLiteral("abc def\nsecond"));
    real.Caret()->Insert()->SetColor(clRed);
    real.Caret()->Insert()->SetWidth(-3);
    // Keeps the caret in its shown phase until the picture is taken.
    real.Caret()->Insert()->SetBlinkTime(60000);
    painttest::ShowFocused(real);
    ASSERT_TRUE(real.hasFocus());
    real.SetCaretPos(QPoint(4, 1));
    const QImage picture = painttest::Picture(real);
    const QPoint cell = real.CaretPosToPixel(QPoint(4, 1));
    const QRect at(cell, QSize(3, real.GetSubLineHeightAt(QPoint(4, 1))));
    const QColor red = platform::ColorToQColor(clRed);
    EXPECT_EQ(painttest::CountIn(picture, at, red, 0), at.width() * at.height());
    // The whole picture holds as many red pixels as the caret cell, so none lie outside it.
    EXPECT_EQ(painttest::CountIn(picture, picture.rect(), red, 0), at.width() * at.height()) << "nowhere else";
}

} // namespace
