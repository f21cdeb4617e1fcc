// The text area's background and the gradient fill the gutter shares.

#include "LayoutTestSupport.h"

#include "vxBackGround.h"
#include "vxMemoAppearance.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Checks background painting in two ways: by pixels read back from a real image, and by the calls
// a recording canvas logs. Painted runs a drawing callback on a white image, and PixelColor turns
// a pixel back into a TColor, so painted columns compare directly with the values of
// GradientStrip. The background tests then switch one TvxBackGround through its fill styles, each
// step building on the picture and style left by the step before. The last test reaches the
// background through a memo, where a gradient also affects double buffering.
QImage Painted(int W, int H, const std::function<void(TCanvas &)> &Paint)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas(&painter);
    Paint(canvas);
    // Ends painting while the image is still in place, because the painter refers to it until
    // then.
    painter.end();
    return image;
}

TColor PixelColor(const QImage &Image, int X, int Y)
{
    const QRgb rgb = Image.pixel(X, Y);
    // QRgb holds red in the high colour byte and TColor in the low one, so pure red 0xFF0000
    // becomes 0x0000FF.
    return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

TEST(GradientFill, StripHasTheTruncatedChannelValues)
{
    // From (10, 200, 0) to (255, 0, 7) over 10 pixels: From + (To - From) * s / 10, truncated.
    const TColor from = TColor(10 | (200 << 8) | (0 << 16));
    const TColor to = TColor(255 | (0 << 8) | (7 << 16));
    const std::vector<TColor> strip = GradientStrip(from, to, 10);
    ASSERT_EQ(strip.size(), 10u);
    for (int s = 0; s < 10; ++s) {
        // For green the division truncates the part subtracted, not the result. At s = 3 this
        // gives 10 + 735 / 10 = 83, 200 - 60 = 140 and 21 / 10 = 2.
        const int r = 10 + 245 * s / 10, g = 200 - 200 * s / 10, b = 7 * s / 10;
        EXPECT_EQ(strip[std::size_t(s)], TColor(r | (g << 8) | (b << 16))) << s;
    }
    EXPECT_EQ(strip[3], TColor(83 | (140 << 8) | (2 << 16)));

    memotest::App();
    // The rectangle covers x 5 to 14 and y 1 to 4, so columns 4 and 15 must stay white.
    const QImage image = Painted(20, 6, [&](TCanvas &c) { GradientFill(c, QRect(5, 1, 10, 4), from, false, to); });
    for (int s = 0; s < 10; ++s)
        for (int y = 1; y < 5; ++y)
            EXPECT_EQ(PixelColor(image, 5 + s, y), strip[std::size_t(s)]) << s << "," << y;
    EXPECT_EQ(PixelColor(image, 4, 2), clWhite);
    EXPECT_EQ(PixelColor(image, 15, 2), clWhite);

    const QImage vertical = Painted(4, 12, [&](TCanvas &c) { GradientFill(c, QRect(0, 1, 4, 10), from, true, to); });
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(PixelColor(vertical, 3, 1 + s), strip[std::size_t(s)]) << s;
}

TEST(GradientFill, OnePixelWideShowsOnlyTheStartColour)
{
    memotest::App();
    const QImage image = Painted(3, 8, [](TCanvas &c) { GradientFill(c, QRect(1, 0, 1, 8), clRed, false, clBlue); });
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(PixelColor(image, 1, y), clRed);
    TRecordingCanvas recording;
    // The empty rectangle only has to be accepted; its log is cleared before the check below.
    GradientFill(recording, QRect(0, 0, 0, 5), clRed, false, clBlue);
    recording.SetClipRect(QRect(100, 100, 10, 10));
    recording.ClearLog();
    GradientFill(recording, QRect(0, 0, 10, 10), clRed, false, clBlue);
    EXPECT_TRUE(recording.Drawing().isEmpty()) << "outside the clip nothing is drawn";
}

TEST(BackGround, FillStyles)
{
    memotest::App();
    TvxBackGround back;
    TRecordingCanvas canvas;
    const QRect rect(0, 0, 50, 30);

    back.SetFillStyle(fstTile);
    EXPECT_TRUE(back.IsPlain());
    back.FillRect(canvas, rect, clYellow);
    EXPECT_TRUE(canvas.Drawing().isEmpty()) << "a tile without a picture paints nothing";

    back.SetFillStyle(fstCenter);
    canvas.ClearLog();
    back.FillRect(canvas, rect, clYellow);
    EXPECT_EQ(canvas.Drawing(), QStringList{QStringLiteral("FillRect(0,0,50,30)")});

    QImage picture(20, 15, QImage::Format_RGB32);
    picture.fill(Qt::green);
    back.SetBitmap(picture);
    EXPECT_FALSE(back.IsPlain());
    canvas.ClearLog();
    back.FillRect(canvas, rect, clYellow);
    // The picture is centred with truncation: (50 - 20) / 2 = 15 and (30 - 15) / 2 = 7.
    EXPECT_EQ(canvas.Drawing(), (QStringList{QStringLiteral("FillRect(0,0,50,30)"), QStringLiteral("Draw(15,7,20,15)")}));

    back.SetFillStyle(fstTile);
    canvas.ClearLog();
    back.FillRect(canvas, rect, clYellow);
    // Tiles start at x 0, 20, 40 and y 0, 15. The last column is drawn at full width although it
    // passes the right edge at 50.
    EXPECT_EQ(canvas.Drawing().size(), 3 * 2);
    EXPECT_EQ(canvas.Drawing().last(), QStringLiteral("Draw(40,15,20,15)"));

    back.SetFillStyle(fstStretch);
    canvas.ClearLog();
    back.FillRect(canvas, rect, clYellow);
    EXPECT_EQ(canvas.Drawing(), QStringList{QStringLiteral("StretchDraw(0,0,50,30;20,15)")});

    back.SetFillStyle(fstVertGradient);
    EXPECT_FALSE(back.IsPlain());
    TvxBackGround copy;
    int changes = 0;
    copy.OnChange = [&] { ++changes; };
    copy.Assign(&back);
    // Style and picture arrive together, yet the listener hears of one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.FillStyle(), fstVertGradient);
    EXPECT_EQ(copy.Bitmap().size(), picture.size());
}

TEST(BackGround, DoubleBufferingLatchesOn)
{
    memotest::App();
    TSyntaxMemo memo;
    EXPECT_FALSE(memo.DoubleBuffered());
    memo.BackGround()->SetFillStyle(fstHorzGradient);
    EXPECT_TRUE(memo.DoubleBuffered());
    memo.BackGround()->SetFillStyle(fstNone);
    // Leaving the gradient does not switch buffering off again.
    EXPECT_TRUE(memo.DoubleBuffered());
}

} // namespace
