/*
 * Checks drawing from plain values up to pixels: colour conversion and rounding, the font object,
 * a canvas that logs what it is told, and one that paints through a QPainter. Both canvases hand
 * out their font, brush and pen, and what is set on those applies to the drawing calls that
 * follow. The colour test expects the values used when no GUI application exists. The one test
 * that needs an application therefore creates it as a local, so it is gone again when that test
 * ends.
 */
#include "Graphics.h"
#include "QtPrinters.h"
#include "RecordingCanvas.h"
#include "TCanvas.h"
#include "TFont.h"

#include <QGuiApplication>
#include <QImage>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;

TEST(Colors, MapToQColorWithSystemColoursFromThePalette)
{
    // Each role gets a colour of its own, so a lookup of the wrong role or group can't pass by
    // chance. Text is set for two groups because clWindowText takes the active one and clGrayText
    // the disabled one.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(10, 11, 12));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(13, 14, 15));
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(16, 17, 18));
    struct Case {
        int32_t color;
        QColor expected; // invalid: no colour
    } cases[] = {
        {clRed, QColor(255, 0, 0)},
        {clBlue, QColor(0, 0, 255)},
        {0x00336699, QColor(0x99, 0x66, 0x33)}, // 0x00BBGGRR
        {0x02336699, QColor(0x99, 0x66, 0x33)}, // palette-relative form: same colour
        {clNone, QColor()},
        {clDefault, QColor()},
        {clWindow, QColor(1, 2, 3)},
        {clHighlight, QColor(4, 5, 6)},
        {clBtnFace, QColor(7, 8, 9)},
        {clWindowText, QColor(10, 11, 12)},
        {clGrayText, QColor(13, 14, 15)},
        {clInfoBk, QColor(16, 17, 18)},
        {int32_t(0x800000FF), QColor(Qt::black)}, // no such system colour
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.color);
        const QColor got = ColorToQColor(TColor(c.color), palette);
        // Validity is compared first, since "no colour" is an invalid QColor whose rgb value says
        // nothing about it.
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got.rgb(), c.expected.rgb());
        }
    }
    // The way back swaps the bytes again: red 0x99 ends up lowest, giving 0x336699. An invalid
    // colour turns into clNone.
    EXPECT_EQ(QColorToColor(QColor(0x99, 0x66, 0x33)), TColor(0x336699));
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    // Without a GUI application system colours take the classic desktop values.
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
    // The marker in the top byte is dropped, while clNone comes through unchanged rather than
    // turning into a colour.
    EXPECT_EQ(ColorToRGB(TColor(0x02112233)), 0x112233);
    EXPECT_EQ(ColorToRGB(clNone), int32_t(clNone));
}

TEST(Colors, MulDivRoundsHalfAwayFromZero)
{
    // 10*96/72 is 13.33 and gives 13, -14*72/96 is -10.5 and gives -11, and 7/2 gives 4. Dividing
    // by zero returns -1. In the last case the product is 6000000000, which doesn't fit in 32
    // bits, so it has to be formed in a wider type before the division.
    struct Case {
        int a, b, c, expected;
    } cases[] = {{10, 96, 72, 13}, {-13, 72, 96, -10}, {-14, 72, 96, -11}, {7, 1, 2, 4},
                 {-7, 1, 2, -4}, {7, -1, 2, -4}, {1, 1, 0, -1}, {2000000000, 3, 4, 1500000000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(Font, PublishesItsValuesInOrderAndDerivesSizeFromHeight)
{
    const QMetaObject &meta = TFont::staticMetaObject;
    // Starting at propertyOffset leaves out what the base classes publish. The order is that of
    // declaration.
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << meta.property(i).name();
    EXPECT_EQ(names, QStringList({"Charset", "Color", "Height", "Name", "Pitch", "Style", "Size"}));
    const QMetaProperty size = meta.property(meta.indexOfProperty("Size"));
    // Size is worked out from Height, so it is marked as not stored and Height alone carries the
    // value.
    EXPECT_FALSE(size.isStored());
    EXPECT_TRUE(meta.property(meta.indexOfProperty("Height")).isStored());
    EXPECT_STREQ(meta.property(meta.indexOfProperty("Color")).typeName(), "TColor");
    EXPECT_STREQ(meta.property(meta.indexOfProperty("Charset")).typeName(), "TFontCharset");
    const QMetaProperty style = meta.property(meta.indexOfProperty("Style"));
    ASSERT_TRUE(style.isFlagType());
    const QMetaEnum styles = style.enumerator();
    EXPECT_EQ(styles.keyCount(), 4);
    EXPECT_EQ(QByteArray(styles.valueToKeys(fsBold | fsStrikeOut)), "fsBold|fsStrikeOut");

    QObject owner;
    TFont *font = new TFont(&owner);
    EXPECT_EQ(font->parent(), &owner);
    EXPECT_EQ(font->Name(), "Courier New");
    EXPECT_EQ(font->Size(), 10);
    EXPECT_EQ(font->Height(), -13);
    EXPECT_EQ(font->Charset(), DEFAULT_CHARSET);

    // Height is minus size * 96 / 72, rounded: 11 gives 14.67 and so -15. Reading the size back
    // turns 15 into 11.25 and so 11, which shows that the rounding loses nothing for these sizes.
    struct Case {
        int size, height;
    } sizes[] = {{8, -11}, {9, -12}, {10, -13}, {11, -15}, {12, -16}, {14, -19}, {72, -96}};
    for (const Case &c : sizes) {
        SCOPED_TRACE(c.size);
        font->SetSize(c.size);
        EXPECT_EQ(font->Height(), c.height);
        EXPECT_EQ(font->Size(), c.size);
    }
    font->SetHeight(-14);
    EXPECT_EQ(font->Size(), 11) << "10.5 points round away from zero";
    font->SetHeight(16);
    // 16*72/96 is 12, and the sign is the opposite of the height's.
    EXPECT_EQ(font->Size(), -12) << "a positive height gives a negative size, as it always has";

    // The stream reader sets values through the meta-object.
    EXPECT_TRUE(font->setProperty("Style", QVariant::fromValue(TFontStyles(fsItalic))));
    EXPECT_EQ(font->Style(), TFontStyles(fsItalic));
    // Not being stored doesn't make Size read-only. Setting it by name still goes through to
    // Height.
    EXPECT_TRUE(font->setProperty("Size", 12));
    EXPECT_EQ(font->Height(), -16);
}

TEST(Font, AssignCopiesEverythingWithOneChange)
{
    TFont source;
    source.SetName("Arial");
    source.SetHeight(-20);
    source.SetColor(clRed);
    source.SetStyle(fsBold | fsUnderline);
    source.SetCharset(RUSSIAN_CHARSET);

    // The target starts with the default values, so all five values set on the source differ, yet
    // Assign must signal once and not once per value.
    TFont target;
    int changes = 0;
    QObject::connect(&target, &TFont::Changed, [&] { ++changes; });
    target.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(target.SameAs(source));
    // Assigning equal values, or setting a colour the font already has, stays silent.
    target.Assign(source);
    target.SetColor(clRed);
    EXPECT_EQ(changes, 1) << "no change, no signal";
    target.SetColor(clBlue);
    EXPECT_EQ(changes, 2);

    const QFont qfont = source.ToQFont();
    EXPECT_EQ(qfont.family(), "Arial");
    // The height of -20 becomes a pixel size of 20, as QFont takes only positive sizes.
    EXPECT_EQ(qfont.pixelSize(), 20);
    EXPECT_TRUE(qfont.bold());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.italic());
}

// State is logged when it changes, at the moment it is set, and drawing calls are logged in
// between. The log thus shows which font, brush and pen each call was made with.
TEST(RecordingCanvas, RecordsStateChangesAndDrawing)
{
    TRecordingCanvas canvas;
    // What applying a bold red style on yellow and drawing a token looks like.
    canvas.Brush().SetColor(TColor(0x00E0FFFF));
    canvas.Font().SetColor(clRed);
    canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
    canvas.Font().SetStyle(fsBold); // unchanged: not recorded
    canvas.TextOut(16, 0, "echo");
    // Taking away the brush colour also changes the brush style, so this one call leaves two lines
    // in the log.
    canvas.Brush().SetColor(clNone);
    canvas.Pen().SetColor(clBlue);
    canvas.Pen().SetStyle(psDot);
    canvas.Pen().SetWidth(0); // clamped to 1: unchanged
    canvas.MoveTo(0, 15);
    canvas.LineTo(32, 15);
    canvas.SetClipRect(QRect(0, 0, 50, 16));
    // The log gives right and bottom as the first coordinates outside the area. A QRect built from
    // two points includes both, so (0,16) to (49,31) is logged as 0,16,50,32.
    canvas.FillRect(QRect(QPoint(0, 16), QPoint(49, 31)));
    canvas.ResetClip();

    TFont other;
    other.SetName("Arial");
    other.SetHeight(-16);
    other.SetCharset(RUSSIAN_CHARSET);
    // Assign logs each value that differs. Colour and style are among them because the other font
    // still has its defaults, which replace the red and bold set above. Pitch was never changed on
    // either font and leaves no line.
    canvas.Font().Assign(other);

    const QStringList expected = {
        "Brush.Color=$00E0FFFF",
        "Font.Color=clRed",
        "Font.Style=[fsBold]",
        "TextOut(16,0,'echo')",
        "Brush.Color=clNone",
        "Brush.Style=bsClear",
        "Pen.Color=clBlue",
        "Pen.Style=psDot",
        "MoveTo(0,15)",
        "LineTo(32,15)",
        "ClipRect(0,0,50,16)",
        "FillRect(0,16,50,32)",
        "ResetClip",
        "Font.Charset=204",
        "Font.Color=clWindowText",
        "Font.Height=-16",
        "Font.Name=Arial",
        "Font.Style=[]",
    };
    EXPECT_EQ(canvas.Log(), expected);
    // Drawing leaves out the font, brush and pen lines but keeps the clip calls, since they decide
    // what a drawing call can reach.
    EXPECT_EQ(canvas.Drawing(), QStringList({"TextOut(16,0,'echo')", "MoveTo(0,15)", "LineTo(32,15)",
                                             "ClipRect(0,0,50,16)", "FillRect(0,16,50,32)", "ResetClip"}));
    // LineTo leaves the pen at its end point, where the next line would start.
    EXPECT_EQ(canvas.PenPos(), QPoint(32, 15));
    // Every character counts as 8 wide until SetCharWidth changes it, so "abc" measures 24. Empty
    // text has no height either.
    EXPECT_EQ(canvas.TextExtent("abc"), QSize(24, 16));
    EXPECT_EQ(canvas.TextExtent(""), QSize(0, 0));
    canvas.SetCharWidth(7);
    EXPECT_EQ(canvas.TextWidth("abcd"), 28);
}

namespace {

// Counts the pixels that have the colour, or with equal false those that don't. Expecting 0 with
// false therefore means that the whole area has that colour. The area must lie inside the image.
int CountPixels(const QImage &image, const QRect &area, QRgb color, bool equal)
{
    int count = 0;
    // QRect's bottom and right are the last row and column inside, hence <=. The mask drops the
    // alpha byte, which is not part of the comparison.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) == equal;
    return count;
}

} // namespace

TEST(Canvas, DrawsTextFillsAndLinesOnAnImage)
{
    // QGuiApplication keeps referring to argc and argv, so they are declared before it and outlive
    // it. It has to exist before any text is measured or drawn.
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas(&painter);
    canvas.Font().SetName("DejaVu Sans Mono");
    canvas.Font().SetSize(12);
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetColor(clYellow);

    const QSize extent = canvas.TextExtent("Hello");
    // The bounds are wide because the exact size depends on the fonts installed. For the same
    // reason bold may come out just as wide as regular, which a font with fixed widths allows.
    EXPECT_GT(extent.width(), 20);
    EXPECT_GT(extent.height(), 10);
    EXPECT_LT(extent.width(), 120);
    canvas.Font().SetStyle(fsBold);
    EXPECT_GE(canvas.TextWidth("Hello"), extent.width()) << "the measure follows the font";
    // Back to regular, so that the text drawn next has the extent measured above.
    canvas.Font().SetStyle({});

    canvas.TextOut(5, 5, "Hello");
    canvas.SetClipRect(QRect(0, 40, 100, 20));
    canvas.TextOut(120, 5, "Hidden"); // outside the clip: nothing happens
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(QRect(0, 40, 200, 20)); // half of it is clipped
    canvas.ResetClip();
    canvas.Pen().SetColor(clBlue);
    canvas.MoveTo(150, 30);
    canvas.LineTo(190, 30);
    // Painting has to be finished before the pixels are read.
    painter.end();

    const QRect textCell(5, 5, extent.width(), extent.height());
    EXPECT_GT(CountPixels(image, textCell, qRgb(0, 0, 0), true), 10) << "text is drawn in the font colour";
    EXPECT_GT(CountPixels(image, textCell, qRgb(255, 255, 0), true), 10) << "on the brush colour";
    // Neither the glyphs nor their yellow background may show here, so every pixel must still be
    // white.
    EXPECT_EQ(CountPixels(image, QRect(120, 0, 80, 28), qRgb(255, 255, 255), false), 0);
    // The areas keep a pixel away from the clip's edges: columns 0 to 98 must be all red, and
    // columns 101 to 199 all white.
    EXPECT_EQ(CountPixels(image, QRect(0, 41, 99, 18), qRgb(255, 0, 0), false), 0);
    EXPECT_EQ(CountPixels(image, QRect(101, 41, 99, 18), qRgb(255, 255, 255), false), 0);
    // The line is about 40 pixels long, and asking for more than 30 leaves room for how its ends
    // are drawn.
    EXPECT_GT(CountPixels(image, QRect(150, 30, 40, 1), qRgb(0, 0, 255), true), 30);
}

TEST(Canvas, InvertingOutlinesShowOnAnyGroundAndVanishWhenDrawnAgain)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    QPainter painter(&image);
    // The left half stays white and the right half turns black, so each outline crosses both
    // grounds.
    painter.fillRect(QRect(60, 0, 60, 60), QColor(0, 0, 0));
    TCanvas canvas(&painter);
    const QImage blank = image.copy();
    const QRect square(10, 10, 100, 40); // over the white and the black half
    // The three shapes lie inside one another without touching. Where two of them crossed, the
    // pixel would be inverted twice and show the ground again.
    const auto outlines = [&] {
        canvas.InvertRectangle(square);
        canvas.InvertRoundRect(square.adjusted(5, 5, -5, -5), 10);
        canvas.InvertEllipse(square.adjusted(12, 12, -12, -12));
    };
    outlines();
    painter.end();
    // The rectangle's outline runs just inside the square: black on white, white on black.
    EXPECT_EQ(image.pixel(30, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(90, 10) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(10, 30) & 0xFFFFFF, 0u);
    // The square starts at 10 and is 100 wide, so its last column is 109.
    EXPECT_EQ(image.pixel(109, 30) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(30, 9) & 0xFFFFFFu, 0xFFFFFFu) << "nothing outside the square";
    EXPECT_EQ(image.pixel(30, 30) & 0xFFFFFFu, 0xFFFFFFu) << "no fill";
    // This area lies on the white half and inside the outer outline, so black pixels in it can
    // only come from the rounded rectangle and the ellipse.
    EXPECT_GT(CountPixels(image, QRect(15, 15, 45, 30), qRgb(0, 0, 0), true), 40) << "the inner outlines";
    EXPECT_NE(image, blank);

    // The canvas still draws through the same painter, so starting that painter again on the image
    // is enough to reuse it.
    painter.begin(&image);
    outlines();
    painter.end();
    EXPECT_EQ(image, blank) << "a second drawing erases the outlines";
}
