// Image lists: pictures cut to the list's size, the transparent colour left out when drawn.

#include "ImageList.h"
#include "RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageList, TransparentColourAndCells)
{
    // Six pixels wide, so a cell width of 3 gives two cells. The blue pixel at x=4 falls in the
    // second and must turn up there at x = 4 - 3 = 1.
    QImage strip(6, 3, QImage::Format_RGB32);
    strip.fill(qRgb(0, 128, 128));     // the bottom-left pixel: transparent by default
    strip.setPixel(1, 1, qRgb(255, 0, 0));
    strip.setPixel(4, 0, qRgb(0, 0, 255));

    const QList<QImage> parts = TImageList::Split(strip, 3);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(qAlpha(parts[0].pixel(0, 0)), 0);
    EXPECT_EQ(parts[0].pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(parts[1].pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(parts[1].pixel(2, 2)), 0);

    // An explicit colour, and clNone keeping every pixel.
    EXPECT_EQ(qAlpha(TImageList::Masked(strip, clRed).pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(TImageList::Masked(strip, clRed).pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(TImageList::Masked(strip, clNone).pixel(0, 0)), 255);

    TImageList list(4, 4);
    int changes = 0;
    QObject::connect(&list, &TImageList::Changed, [&changes] { ++changes; });
    // The strip is wider than the 4x4 cell (6 against 4) but lower (3 against 4), so one picture
    // needs both cutting and padding. Add returns the new picture's index, counted from 0.
    EXPECT_EQ(list.Add(strip), 0);
    EXPECT_EQ(list.Add(strip, clNone), 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.Image(0).size(), QSize(4, 4)) << "cut or padded to the cell";
    EXPECT_EQ(qAlpha(list.Image(0).pixel(3, 0)), 0) << "padding is clear";
    EXPECT_EQ(qAlpha(list.Image(1).pixel(0, 0)), 255);
    EXPECT_TRUE(list.Image(2).isNull());

    TRecordingCanvas canvas;
    list.Draw(canvas, 5, 6, 1);
    // Index 7 is past the end and must draw nothing: the canvas below holds one entry for two
    // calls.
    list.Draw(canvas, 5, 6, 7);
    EXPECT_EQ(canvas.Drawing(), QStringList{"Draw(5,6,4,4)"});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear signals once for the whole list, not once per picture: 2 + 1 = 3.
    EXPECT_EQ(changes, 3);
}

} // namespace
