// The gutter: band geometry, line numbers, the objects of a line, painting on the recording
// canvas and on pixels, clicks and the pointer, and the line colours of objects.

#include "LayoutTestSupport.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "ImageList.h"
#include "vxCollapsedRanges.h"
#include "vxGutter.h"
#include "vxLineNumbers.h"

#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

using layouttest::UseFixedMetrics;

// Fills the whole square, so a picture has no transparent edge. The default of 8 matches the 8 x 8
// image list of the fixture, and the expected positions with an 8 in them depend on that.
QImage Solid(QColor Color, int Size = 8)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
}

// The last "Brush.Color=" entry before the first occurrence of Entry in Log.
QString BrushBefore(const QStringList &Log, const QString &Entry)
{
    // Stays empty when Entry is logged before any brush colour was set, which differs from the
    // "<no ...>" text for an Entry that never appears.
    QString brush;
    for (const QString &line : Log) {
        if (line == Entry)
            return brush;
        // 12 is the length of "Brush.Color=", so only the colour's name is kept.
        if (line.startsWith(QLatin1String("Brush.Color=")))
            brush = line.mid(12);
    }
    // No colour has such a name, so a comparison with one fails and shows the missing entry in its
    // message.
    return QStringLiteral("<no %1>").arg(Entry);
}

// A control that remembers the menus it opens instead of showing them.
class TMenuMemo : public TSyntaxMemo {
public:
    // GutterClick reaches this override in place of the real popup. It keeps the pointer, without
    // owning the menu, and the point it was given, so a caller can compare both afterwards.
    void PopupGutterMenu(QMenu *Menu, QPoint Point) override
    {
        Popups << Menu;
        PopupAt = Point;
    }
    QList<QMenu *> Popups;
    QPoint PopupAt;
};

// Each test gets a new control with ten short lines, a gutter on three images and a canvas that
// logs its calls. The control's font is fixed at 10 x 16 but the canvas reports 10 x 12. Expected
// text positions thus tell which of the two was measured: numbers use the 12, the "-" and "+"
// buttons the 16.
class Gutter : public memotest::WithApp, public ::testing::Test {
protected:
    Gutter()
    {
        Memo.resize(600, 400);
        UseFixedMetrics(Memo, 10, 16);
        Memo.SetText(QStringLiteral("l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9"));
        Canvas.SetCharWidth(10);
        Canvas.SetLineHeight(12);
        // The order sets the image indexes: 0 red, 1 green, 2 blue. Any higher index has no
        // picture.
        Images.Add(Solid(Qt::red));
        Images.Add(Solid(Qt::green));
        Images.Add(Solid(Qt::blue));
        G().SetImages(&Images);
    }
    TGutter &G() { return *Memo.Gutter(); }
    // Height of the first sub-line only. Expected positions are derived from it, so they follow
    // the layout instead of assuming 16.
    int LineHeight(int Line) { return Memo.GetLineLayout(Line)->GetSubLineHeight(0); }
    // Paints the gutter of Line at the top of the canvas; the drawing lines only.
    QStringList Paint(int Line, int Fold = -3, int Prev = -3)
    {
        // The log is emptied first, so Canvas.Log() read after a Paint holds that one painting. It
        // also means that a log must be examined before the next Paint.
        Canvas.ClearLog();
        // The rectangle is as high as the whole layout, so a wrapped line is painted with all its
        // sub-lines. Fold and Prev are the fold states of this line and the one above; -3 stands
        // for no fold.
        Memo.PaintGutterLine(Canvas, Line, QRect(0, 0, G().Width(), Memo.GetLineLayout(Line)->GetHeight()), Fold, Prev);
        return Canvas.Drawing();
    }
    // The collection owns the object and the caller only borrows the pointer. Line -1 ties the
    // object to no line, and Margin -1 leaves its place to the layout.
    TGutterObject *AddObject(int Line, int Image, int Margin = -1)
    {
        TGutterObject *object = G().Objects()->Add();
        object->SetLine(Line);
        object->SetImageIndex(Image);
        object->SetMargin(Margin);
        return object;
    }

    TMenuMemo Memo;
    TRecordingCanvas Canvas;
    TImageList Images{8, 8};
};

TEST_F(Gutter, BandGeometry)
{
    G().SetWidth(30);
    // The widths add up to 38 in a gutter of 30, with a zero-width band in between, so both
    // overflow and an empty band are covered.
    for (int w : {10, 0, 8, 20})
        G().Bands()->Add()->SetWidth(w);
    G().Bands()->Items(2)->SetMouseMoveCaret(false);
    struct Case {
        int Band, Left, Right;
    } bounds[] = {{-1, 0, 30}, {0, 0, 10}, {1, 10, 10}, {2, 10, 18}, {3, 18, 38}, {4, 0, 30}};
    for (const Case &c : bounds) {
        // Start values that no case expects, so a bound left unwritten is noticed.
        int left = -9, right = -9;
        G().GetBandBounds(c.Band, left, right);
        EXPECT_EQ(QPoint(left, right), QPoint(c.Left, c.Right)) << "band " << c.Band;
    }
    struct At {
        int X, Band;
        bool MovesCaret;
    } at[] = {{-1, -1, true}, {0, 0, true}, {9, 0, true}, {10, 2, false}, {17, 2, false},
              {18, 3, true},  {37, 3, true}, {38, -1, true}};
    G().SetMouseMoveCaret(true);
    for (const At &c : at) {
        EXPECT_EQ(G().BandAt(c.X), c.Band) << "x " << c.X;
        EXPECT_EQ(G().CanMoveCaret(c.X), c.MovesCaret) << "x " << c.X;
    }
    G().SetMouseMoveCaret(false);
    EXPECT_FALSE(G().CanMoveCaret(0)) << "the gutter's own switch comes first";

    // Auto-sized: the width is the sum of the bands, whatever is asked.
    G().Bands()->Clear();
    G().Bands()->Add()->SetWidth(12);
    G().Bands()->Add()->SetWidth(16);
    G().SetAutoSize(true);
    EXPECT_EQ(G().Width(), 28);
    G().SetWidth(50);
    EXPECT_EQ(G().Width(), 28);
    // The sum is taken again when a single band changes: 2 + 16 = 18.
    G().Bands()->Items(0)->SetWidth(2);
    EXPECT_EQ(G().Width(), 18);
    EXPECT_EQ(Memo.TextLeft(), 2 + 18 + 2) << "the text moves with the gutter";
}

TEST_F(Gutter, LineNumberWidth)
{
    TLineNumbers *numbers = Memo.LineNumbers();
    Memo.SetText(QString(QStringLiteral("x\n")).repeated(120)); // 121 lines: 3 digits
    numbers->SetAutoSize(true);
    // Ten pixels a digit plus 2: three digits need 32. With no band chosen, this width goes to the
    // gutter itself.
    EXPECT_EQ(G().Width(), 3 * 10 + 2) << "no band: the gutter's width";

    G().Bands()->Add()->SetWidth(5);
    G().Bands()->Add()->SetWidth(5);
    numbers->SetBand(1);
    // Once a band is chosen it takes the computed width, replacing the 5 it was given.
    EXPECT_EQ(G().Bands()->Items(1)->Width(), 32);
    // 1201 lines need four digits, so the band grows to 4 * 10 + 2 = 42 without any call on the
    // line numbers.
    Memo.SetText(QString(QStringLiteral("x\n")).repeated(1200));
    EXPECT_EQ(G().Bands()->Items(1)->Width(), 42) << "a text change resizes";

    G().SetAutoSize(true);
    // The untouched band 0 and the number band add up: 5 + 42 = 47.
    EXPECT_EQ(G().Width(), 47) << "an auto-sized gutter takes the sum of its bands";
    // Band -1 sends the number width to the gutter again, but an auto-sized gutter ignores a
    // requested width, so the sum of 47 stays.
    numbers->SetBand(-1);
    EXPECT_EQ(G().Width(), 47) << "through the gutter's setter: still the bands' sum";
}

TEST_F(Gutter, LineNumberStrings)
{
    Memo.SetText(QString(QStringLiteral("x\n")).repeated(30));
    Memo.CollapsedRanges()->Add(std::make_unique<TCollapsedRange>(16, Memo.LineIndex(16), Memo.LineIndex(18), 2));
    Memo.SetCaretPos(QPoint(0, 12));
    TLineNumbers *numbers = Memo.LineNumbers();
    struct Case {
        TLineNumbers::TLineNumberingStyle Style;
        int First, Start, End, Line;
        const char *Text;
    } cases[] = {
        {TLineNumbers::lsDefault, 1, 5, -1, 3, ""},     {TLineNumbers::lsDefault, 1, 5, -1, 4, "1"},
        {TLineNumbers::lsDefault, 1, 5, -1, 9, "6"},    {TLineNumbers::lsDefault, 1, -1, 8, 7, "8"},
        {TLineNumbers::lsDefault, 1, -1, 8, 8, ""},     {TLineNumbers::lsDefault, 0, -1, -1, 0, "0"},
        {TLineNumbers::lsDefault, 100, -1, -1, 2, "102"},
        {TLineNumbers::lsBDS, 1, -1, -1, 0, "."},       {TLineNumbers::lsBDS, 1, -1, -1, 3, "."},
        {TLineNumbers::lsBDS, 1, -1, -1, 4, "-"},       {TLineNumbers::lsBDS, 1, -1, -1, 9, "10"},
        {TLineNumbers::lsBDS, 1, -1, -1, 12, "13"},     {TLineNumbers::lsBDS, 1, -1, -1, 16, "17"},
        {TLineNumbers::lsBDS, 1, -1, -1, 14, "-"},      {TLineNumbers::lsEach5, 1, -1, -1, 4, "5"},
        {TLineNumbers::lsEach5, 1, -1, -1, 5, "."},     {TLineNumbers::lsEach5, 1, -1, -1, 12, "13"},
        {TLineNumbers::lsEach5, 1, -1, -1, 16, "17"},   {TLineNumbers::lsOnlyCurent, 1, -1, -1, 12, "13"},
        {TLineNumbers::lsOnlyCurent, 1, -1, -1, 9, ""}, {TLineNumbers::lsUser1, 1, -1, -1, 6, "7"},
    };
    for (const Case &c : cases) {
        // All four settings are written for each case, so nothing carries over from the one
        // before.
        numbers->SetNumberingStyle(c.Style);
        numbers->SetFirstLineNumber(c.First);
        numbers->SetNumberingStart(c.Start);
        numbers->SetNumberingEnd(c.End);
        // Distinguishes a line number deliberately blanked from a text that was never assigned.
        QString text = QStringLiteral("?");
        Memo.GetLineNumberStr(c.Line, text);
        EXPECT_EQ(text, QString::fromLatin1(c.Text)) << "style " << c.Style << " line " << c.Line;
    }
    Memo.SetOnGetLineNumberStr(TMethod(QStringLiteral("Mine"), std::function<TGetLineNumberStringEvent>(
        [](TCustomSyntaxMemo *, int Line, QString &Text) { Text = QStringLiteral("<%1:%2>").arg(Line).arg(Text); })));
    QString text;
    Memo.GetLineNumberStr(6, text);
    EXPECT_EQ(text, QStringLiteral("<6:7>"));
}

TEST_F(Gutter, CollectingALinesObjects)
{
    QStringList order;
    TGutterObject *a = AddObject(3, 0);
    a->SetName(QStringLiteral("a"));
    TGutterObject *odd = AddObject(-1, 1);
    odd->SetName(QStringLiteral("odd"));
    odd->SetOnCheckLine(TMethod(QStringLiteral("Odd"), std::function<TOnCheckLine>(
        [](TCustomGutterObject *, int Line, bool &Show) { Show = Line % 2 == 1; })));
    TGutterObject *c = AddObject(3, 2);
    c->SetName(QStringLiteral("c"));
    AddObject(4, 2)->SetName(QStringLiteral("other line"));
    TBookmark *mark = Memo.Bookmarks()->Add();
    // One character into the line: a bookmark belongs to the line that holds its position, not
    // just to a line start.
    mark->SetPosition(Memo.LineIndex(3) + 1);
    mark->SetName(QStringLiteral("bookmark"));
    int freed = 0;
    Memo.SetOnGetGutterImage(TMethod(QStringLiteral("Extra"), std::function<TGetGutterImageEvent>(
        [&freed](TCustomSyntaxMemo *, int, TGutterObjectList &List) {
            // The object is made without a collection, so the list it is added to has to free it.
            // The destroyed signal counts this in freed, which must outlive all such objects.
            auto *extra = new TGutterObject;
            extra->SetName(QStringLiteral("extra"));
            extra->SetImageIndex(0);
            QObject::connect(extra, &QObject::destroyed, [&freed] { ++freed; });
            List.Add(extra);
        })));
    {
        TGutterObjectList list;
        Memo.CollectGutterObjects(3, list);
        for (int i = 0; i < list.Count(); ++i)
            order << list.Items(i)->Name();
        // Collection objects come first in their own order, with handler-checked ones in their
        // place among them, then the bookmarks, then whatever the event added.
        EXPECT_EQ(order, (QStringList{"a", "odd", "c", "bookmark", "extra"}));
        order.clear();
        // Release both frees the objects without a collection and empties the list, so the same
        // list can be filled again for another line.
        list.Release();
        EXPECT_EQ(freed, 1) << "an object of no collection is freed with the list";
        Memo.CollectGutterObjects(2, list);
        for (int i = 0; i < list.Count(); ++i)
            order << list.Items(i)->Name();
        EXPECT_EQ(order, (QStringList{"extra"}));
    }
    // The second extra object is freed by the list's destructor at the end of the block, without a
    // call to Release.
    EXPECT_EQ(freed, 2);

    // The line index follows changes of the collection and of the objects.
    c->SetLine(2);
    // An empty method removes the check, after which the object is found by its line number alone.
    odd->SetOnCheckLine(TMethod());
    odd->SetLine(2);
    // This list lives to the end of the test and keeps its extra object, so that one is not yet
    // counted when freed is compared with 4 below.
    TGutterObjectList list;
    Memo.CollectGutterObjects(2, list);
    order.clear();
    for (int i = 0; i < list.Count(); ++i)
        order << list.Items(i)->Name();
    // c was moved to the line first, yet odd comes first: the order is that of the collection, not
    // of the changes.
    EXPECT_EQ(order, (QStringList{"odd", "c", "extra"}));

    // Painting frees the handler's objects every time (ASan watches the rest).
    Paint(2);
    Paint(2);
    EXPECT_EQ(freed, 4);
}

TEST_F(Gutter, LayingOutImages)
{
    TGutterObject *first = AddObject(2, 0);
    TGutterObject *second = AddObject(2, 1);
    TGutterObject *fixed = AddObject(2, 2, 3);
    // Index 7 is beyond the three images. Such an object gets empty bounds and takes no room from
    // its neighbours.
    TGutterObject *noImage = AddObject(2, 7);
    G().Bands()->Add()->SetWidth(4);
    G().Bands()->Add()->SetWidth(26);
    TGutterObject *inBand = AddObject(2, 0);
    inBand->SetBand(1);
    TGutterObjectList list;
    Memo.CollectGutterObjects(2, list);
    Memo.LayoutGutterObjects(2, 100, list);
    // Images are centred in the sub-line below the given top; for a 16-pixel line this is 100 +
    // (16 - 8) / 2 = 104.
    const int y = 100 + (LineHeight(2) - 8) / 2;
    // Each image without a margin takes 8 pixels and a gap of 1, and an earlier object is pushed
    // right by the later ones: second at 1, first at 1 + 9 = 10. The object with a fixed margin
    // and the one in a band do not count here.
    EXPECT_EQ(first->Bounds(), QRect(1 + 9, y, 8, 8)) << "the first object stands rightmost";
    EXPECT_EQ(second->Bounds(), QRect(1, y, 8, 8));
    EXPECT_EQ(fixed->Bounds(), QRect(3, y, 8, 8));
    EXPECT_TRUE(noImage->Bounds().isEmpty());
    // Placing starts anew in each band: band 1 begins at 4, plus the gap of 1.
    EXPECT_EQ(inBand->Bounds(), QRect(4 + 1, y, 8, 8));

    // A wrapped line: an object of sub-line 1 is centred there; the line-break object is drawn
    // on every continuation sub-line.
    G().Bands()->Clear();
    G().Objects()->Clear();
    Memo.SetText(QStringLiteral("aaaa bbbb cccc dddd eeee ffff"));
    layouttest::WrapAt(Memo, 10);
    TLineInfo *info = Memo.GetLineLayout(0);
    ASSERT_EQ(info->GetSubLineCount(), 3);
    // The object has no line and no check handler; it is collected because the gutter names its
    // index as the line-break object, and only for a line that wraps.
    TGutterObject *breaks = AddObject(-1, 2);
    TGutterObject *sub1 = AddObject(0, 1);
    sub1->SetSubLine(1);
    G().SetLineBreakObj(breaks->Index());
    TGutterObjectList wrapped;
    Memo.CollectGutterObjects(0, wrapped);
    ASSERT_EQ(wrapped.Count(), 2);
    EXPECT_EQ(wrapped.Items(0), breaks);
    // Collecting writes this value into the object. It stands for all continuation sub-lines,
    // unlike 0 and up, which name a single one.
    EXPECT_EQ(breaks->SubLine(), -2);
    Memo.LayoutGutterObjects(0, 0, wrapped);
    const int h0 = info->GetSubLineHeight(0);
    const int h1 = info->GetSubLineHeight(1);
    EXPECT_EQ(sub1->Bounds(), QRect(1, h0 + (h1 - 8) / 2, 8, 8));
    // The line-break object heads the list, so it is pushed right by the sub-line object like any
    // earlier image.
    EXPECT_EQ(breaks->Bounds().left(), 1 + 9) << "beside the sub-line object";
    const QStringList drawing = Paint(0);
    EXPECT_EQ(drawing.filter(QStringLiteral("Draw(")),
              (QStringList{QStringLiteral("Draw(10,%1,8,8)").arg(h0 + (h1 - 8) / 2),
                           QStringLiteral("Draw(10,%1,8,8)").arg(h0 + h1 + (info->GetSubLineHeight(2) - 8) / 2),
                           QStringLiteral("Draw(1,%1,8,8)").arg(h0 + (h1 - 8) / 2)}));

    // A short line does not wrap: no line-break object.
    Memo.SetText(QStringLiteral("short"));
    Memo.GetLineLayout(0);
    TGutterObjectList plain;
    Memo.CollectGutterObjects(0, plain);
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain.Items(0), sub1);
}

TEST_F(Gutter, PaintingBands)
{
    // Numbers are hidden so that the drawing holds nothing but the bands.
    Memo.LineNumbers()->SetVisible(false);
    G().SetWidth(30);
    TGutterBand *red = G().Bands()->Add();
    red->SetWidth(10);
    red->SetColor(clRed);
    red->SetLeftBound(clBlack);
    G().Bands()->Add()->SetWidth(0);
    TGutterBand *fade = G().Bands()->Add();
    fade->SetWidth(8);
    fade->SetColor(clBlack);
    fade->SetGradient(true);
    fade->SetGradientRight(clWhite);
    TGutterBand *cut = G().Bands()->Add();
    cut->SetWidth(20);
    cut->SetRightBound(clLime);
    const int h = LineHeight(0);
    const QStringList drawing = Paint(0);
    QStringList expected{QStringLiteral("FillRect(0,0,10,%1)").arg(h), QStringLiteral("MoveTo(0,0)"),
                         QStringLiteral("LineTo(0,%1)").arg(h)};
    // A gradient is drawn as one fill per pixel column. Canvas rectangles are logged as left, top,
    // right, bottom, so column i runs from 10 + i to 11 + i, and the first and last columns have
    // the two pure colours.
    for (int i = 0; i < 8; ++i)
        expected << QStringLiteral("FillRect(%1,0,%2,%3)").arg(10 + i).arg(11 + i).arg(h);
    // The last band would reach 38 but ends at the width of 30. Its right bound moves with the cut
    // and is drawn on the last pixel inside, 29.
    expected << QStringLiteral("FillRect(18,0,30,%1)").arg(h) << QStringLiteral("MoveTo(29,0)")
             << QStringLiteral("LineTo(29,%1)").arg(h);
    EXPECT_EQ(drawing, expected) << "the zero band is skipped, the last one cut at the width";
    const QStringList &log = Canvas.Log();
    EXPECT_EQ(BrushBefore(log, QStringLiteral("FillRect(0,0,10,%1)").arg(h)), QStringLiteral("clRed"));
    EXPECT_EQ(BrushBefore(log, QStringLiteral("FillRect(10,0,11,%1)").arg(h)), QStringLiteral("clBlack"));
    EXPECT_EQ(BrushBefore(log, QStringLiteral("FillRect(17,0,18,%1)").arg(h)), QStringLiteral("clWhite"));
    EXPECT_EQ(BrushBefore(log, QStringLiteral("FillRect(18,0,30,%1)").arg(h)), QStringLiteral("clBtnFace"))
        << "a band without colour takes the gutter's";
    EXPECT_TRUE(log.contains(QStringLiteral("Pen.Color=clLime")));

    // The rest right of the bands in the gutter colour.
    cut->SetWidth(2);
    G().SetColor(clAqua);
    const QStringList rest = Paint(0);
    EXPECT_EQ(rest.last(), QStringLiteral("FillRect(20,0,30,%1)").arg(h));
    EXPECT_EQ(BrushBefore(Canvas.Log(), rest.last()), QStringLiteral("clAqua"));
}

TEST_F(Gutter, PaintingLineStates)
{
    Memo.LineNumbers()->SetVisible(false);
    G().SetWidth(30);
    G().Bands()->Add()->SetWidth(30);
    Memo.LineStateDisplay()->SetBand(0);
    Memo.LineStateDisplay()->SetUnchangedColor(clFuchsia);
    TSyntMemoStrings *lines = Memo.GetLines();
    // The order of the edits matters. SetModified(false) turns the state of the line changed
    // before it into 3, while changes made after it give 1 for an altered line and 2 for an
    // inserted one. The insertion comes last so that it does not shift the lines edited earlier.
    Memo.ReplaceText(Memo.LineIndex(1), 0, QStringLiteral("m"));
    Memo.SetModified(false);
    Memo.ReplaceText(Memo.LineIndex(3), 0, QStringLiteral("m"));
    Memo.ReplaceText(Memo.LineIndex(5), 0, QStringLiteral("new\n"));
    ASSERT_EQ(lines->GetLineState(0), 0);
    ASSERT_EQ(lines->GetLineState(1), 3);
    ASSERT_EQ(lines->GetLineState(3), 1);
    // The new text and the pushed-down old line occupy 5 and 6. The state 2 is looked up instead
    // of being tied to one of them.
    const int inserted = lines->GetLineState(5) == 2 ? 5 : 6;
    ASSERT_EQ(lines->GetLineState(inserted), 2);
    const struct {
        int Line;
        const char *Color;
    } cases[] = {{0, "clFuchsia"}, {1, "clNavy"}, {3, "clYellow"}, {inserted, "clGreen"}};
    for (const auto &c : cases) {
        const QStringList drawing = Paint(c.Line);
        ASSERT_FALSE(drawing.isEmpty());
        EXPECT_EQ(BrushBefore(Canvas.Log(), drawing.first()), QString::fromLatin1(c.Color)) << "line " << c.Line;
    }
    // Below the text: no state.
    Canvas.ClearLog();
    // Ten 16-pixel lines end well above y 200, so no line supplies a state and the band falls back
    // to the gutter's colour, not to the colour of unchanged lines.
    Memo.PaintGutterBands(Canvas, QRect(0, 200, 30, 50));
    EXPECT_EQ(Canvas.Drawing(), QStringList{"FillRect(0,200,30,250)"});
    EXPECT_EQ(BrushBefore(Canvas.Log(), QStringLiteral("FillRect(0,200,30,250)")), QStringLiteral("clBtnFace"));
}

TEST_F(Gutter, PaintingNumbers)
{
    G().SetWidth(30);
    const int h = LineHeight(4);
    struct Case {
        syntmemo::TAlignment Horz;
        syntmemo::TVerticalAlignment Vert;
        // The fold column starts at 20 and a pixel before it is left free, so numbers have 19
        // pixels. Right-aligned, a digit of 10 with a margin of 2 stands at 7; centred it stands
        // at (19 - 10) / 2 = 4, without a margin. Vertically the canvas's 12 counts.
        int X, Y;
    } cases[] = {// The fold marks' column (the 9-pixel button at 30 - 9 - 1) keeps its own room.
                 {syntmemo::taRightJustify, syntmemo::vaCenter, 20 - 1 - 2 - 10, (h - 12) / 2},
                 {syntmemo::taLeftJustify, syntmemo::vaTop, 2, 0},
                 {syntmemo::taCenter, syntmemo::vaBottom, (20 - 1 - 10) / 2, h - 12}};
    for (const Case &c : cases) {
        Memo.LineNumbers()->SetAlignment(c.Horz);
        Memo.LineNumbers()->SetVertAlignment(c.Vert);
        EXPECT_EQ(Paint(4).filter(QStringLiteral("TextOut")), QStringList{QStringLiteral("TextOut(%1,%2,'5')").arg(c.X).arg(c.Y)});
    }
    // In a band of its own.
    G().Bands()->Add()->SetWidth(6);
    G().Bands()->Add()->SetWidth(20);
    Memo.LineNumbers()->SetBand(1);
    Memo.LineNumbers()->SetAlignment(syntmemo::taRightJustify);
    // The band grows to hold the two digits of the highest number and its margins (24).
    EXPECT_EQ(G().Bands()->Items(1)->Width(), 24);
    // The band spans 6 to 30, so the one digit stands at 30 - 2 - 10 = 18. Inside a band no room
    // is kept for the fold marks. Eleven characters are compared, which leaves y out.
    EXPECT_EQ(Paint(4).filter(QStringLiteral("TextOut")).value(0).left(11), QStringLiteral("TextOut(18,"));

    // A button or an image covers the number unless UnderColor is set.
    EXPECT_TRUE(Paint(4, 0).filter(QStringLiteral("TextOut(14")).isEmpty());
    AddObject(4, 0);
    EXPECT_TRUE(Paint(4).filter(QStringLiteral("TextOut")).isEmpty());
    // With this colour set the number is drawn in spite of the image, and in this colour instead
    // of its usual one.
    Memo.LineNumbers()->SetUnderColor(clRed);
    const QStringList under = Paint(4);
    ASSERT_EQ(under.filter(QStringLiteral("TextOut")).size(), 1);
    const QStringList &log = Canvas.Log();
    // The colour in force for the number is the last one set before its TextOut, so the log is cut
    // at that entry.
    const int text = int(log.indexOf(under.filter(QStringLiteral("TextOut")).first()));
    EXPECT_EQ(log.mid(0, text).filter(QStringLiteral("Font.Color")).last(), QStringLiteral("Font.Color=clRed"));
}

TEST_F(Gutter, PaintingFoldMarks)
{
    Memo.LineNumbers()->SetVisible(false);
    G().SetWidth(30);
    const int h = LineHeight(2);
    // The default pictures are 9 x 11: the button stands at 30 - 9 - 1, centred; the line runs
    // through its middle column.
    const int top = (h - 11) / 2;
    const int x = 20 + 4;
    // Fold states as painted: 0 an expanded fold's first line, 1 a collapsed one, -2 inside a
    // fold, -1 the end of a fold, -3 none. The background fills are removed because only the marks
    // matter here.
    const auto marks = [&](int Fold, int Prev, int Line = 2) {
        QStringList drawing = Paint(Line, Fold, Prev);
        drawing.removeIf([](const QString &s) { return s.startsWith(QLatin1String("FillRect")); });
        return drawing;
    };
    EXPECT_EQ(marks(0, -3), (QStringList{QStringLiteral("MoveTo(%1,%2)").arg(x).arg(h / 2),
                                         QStringLiteral("LineTo(%1,%2)").arg(x).arg(h),
                                         QStringLiteral("Draw(20,%1,9,11)").arg(top)}))
        << "a first fold starts at mid-height";
    EXPECT_EQ(marks(0, -2).value(0), QStringLiteral("MoveTo(%1,0)").arg(x)) << "inside a fold: from the top";
    EXPECT_EQ(marks(1, 0), (QStringList{QStringLiteral("MoveTo(%1,0)").arg(x), QStringLiteral("LineTo(%1,%2)").arg(x).arg(h),
                                        QStringLiteral("Draw(20,%1,9,11)").arg(top)}));
    EXPECT_EQ(marks(-2, 0), (QStringList{QStringLiteral("MoveTo(%1,0)").arg(x), QStringLiteral("LineTo(%1,%2)").arg(x).arg(h)}));
    // The end of a fold is the full vertical line plus a tick on the bottom pixel row, running
    // from the line towards the gutter's right edge at 29.
    const QStringList tick{QStringLiteral("MoveTo(%1,0)").arg(x), QStringLiteral("LineTo(%1,%2)").arg(x).arg(h),
                           QStringLiteral("MoveTo(%1,%2)").arg(x).arg(h - 1), QStringLiteral("LineTo(29,%1)").arg(h - 1)};
    EXPECT_EQ(marks(-1, -2), tick);
    EXPECT_EQ(marks(-2, -2, Memo.LineCount() - 1), tick) << "the last line closes what it is inside";
    // The state of the line above does not matter when this line has no fold of its own.
    EXPECT_TRUE(marks(-3, 0).isEmpty());
    EXPECT_TRUE(Canvas.Log().filter(QStringLiteral("Pen.Color=clGray")).isEmpty() ||
                !Canvas.Log().contains(QStringLiteral("LineTo")));
    G().SetShowCollapseLine(false);
    EXPECT_EQ(marks(0, -3), QStringList{QStringLiteral("Draw(20,%1,9,11)").arg(top)});

    // Without pictures the buttons are "-" and "+" in the control's font (10 x 16 here).
    G().SetExpandButtons(QImage());
    EXPECT_EQ(marks(0, -3), QStringList{QStringLiteral("TextOut(19,%1,'-')").arg((h - 16) / 2)});
    EXPECT_EQ(marks(1, -3), QStringList{QStringLiteral("TextOut(19,%1,'+')").arg((h - 16) / 2)});
    EXPECT_TRUE(Memo.IsOverExpandButton(2, 1, QPoint(20, Memo.CaretPosToPixel(QPoint(0, 2)).y() + (h - 16) / 2 + 3)));
    // An end-of-fold line has no button, so no point on it can hit one.
    EXPECT_FALSE(Memo.IsOverExpandButton(2, -1, QPoint(20, Memo.CaretPosToPixel(QPoint(0, 2)).y() + 3)));

    // The separator: the control's colour at Width, SeparatorColor right of it.
    Canvas.ClearLog();
    // 17 and 300 are the top and bottom, not a rectangle. Both lines lie outside the gutter's
    // width, at 30 and 31.
    Memo.PaintGutterSeparator(Canvas, 17, 300);
    EXPECT_EQ(Canvas.Drawing(), (QStringList{"MoveTo(30,17)", "LineTo(30,300)", "MoveTo(31,17)", "LineTo(31,300)"}));
    EXPECT_EQ(Canvas.Log().filter(QStringLiteral("Pen.Color")).mid(0, 2), (QStringList{"Pen.Color=clWindow", "Pen.Color=clGray"}));
    G().SetShowSeparator(false);
    Canvas.ClearLog();
    Memo.PaintGutterSeparator(Canvas, 17, 300);
    EXPECT_TRUE(Canvas.Drawing().isEmpty());
}

TEST_F(Gutter, PaintingPixels)
{
    TSyntaxMemo memo;
    memo.resize(300, 200);
    memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    memo.SetText(QStringLiteral("a\nb\nc"));
    memo.LineNumbers()->SetVisible(false);
    TGutterBand *band = memo.Gutter()->Bands()->Add();
    band->SetWidth(6);
    band->SetColor(clRed);
    QImage image(40, 24, QImage::Format_RGB32);
    // A colour used nowhere in the painting, so a pixel that was not painted can be recognised.
    image.fill(Qt::magenta);
    {
        // The painter has to be destroyed before the pixels are read, hence the block. The canvas
        // is declared after it and therefore goes first.
        QPainter painter(&image);
        TCanvas canvas(&painter);
        memo.PaintGutterLine(canvas, 0, QRect(0, 0, 30, 20), 1, -3);
        memo.PaintGutterSeparator(canvas, 0, 24);
    }
    // The collapsed button (the plus) at x 20..28, y 4..14: frame, white inside, the plus' bar.
    const int top = (20 - 11) / 2;
    EXPECT_EQ(image.pixelColor(20, top + 1), QColor(Qt::black)) << "frame";
    EXPECT_EQ(image.pixelColor(21, top + 2), QColor(Qt::white)) << "inside";
    EXPECT_EQ(image.pixelColor(24, top + 3), QColor(Qt::black)) << "the plus' upright";
    EXPECT_EQ(image.pixelColor(22, top + 5), QColor(Qt::black)) << "the bar";
    EXPECT_NE(image.pixelColor(20, top), QColor(Qt::black)) << "the transparent top row lets the gutter show";
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::red)) << "band";
    EXPECT_EQ(image.pixelColor(31, 10), QColor(128, 128, 128)) << "separator";
    EXPECT_EQ(image.pixelColor(32, 10), QColor(Qt::magenta)) << "the text area is not touched";
}

TEST_F(Gutter, Clicks)
{
    QMenu objectMenu, gutterMenu;
    const int top = Memo.CaretPosToPixel(QPoint(0, 3)).y();
    // Both images have margin 1 and cover x 1 to 8, so x 2 at mid-height hits the two of them at
    // once; x 25 is in the gutter but beside them.
    const QPoint onImage(2, top + LineHeight(3) / 2);
    const QPoint besides(25, top + 1);
    QStringList calls;
    TGutterObject *silent = AddObject(3, 0, 1);
    TGutterObject *clickable = AddObject(3, 1, 1);
    clickable->SetOnClick(TMethod(QStringLiteral("Click"), std::function<TOnGutterObjectClick>(
        [&calls](TCustomGutterObject *Sender, int Line, Qt::KeyboardModifiers) { calls << QStringLiteral("click %1 %2").arg(Sender->ImageIndex()).arg(Line); })));
    Memo.SetOnGutterClick(TMethod(QStringLiteral("Gutter"), std::function<TGutterClickEvent>(
        [&calls](TCustomSyntaxMemo *, int Line, Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint XY) {
            calls << QStringLiteral("gutter %1 %2 %3,%4").arg(Line).arg(int(Button)).arg(XY.x()).arg(XY.y());
        })));

    // Left on the images: the one without handler lets the click through to the next.
    Memo.GutterClick(3, Qt::LeftButton, onImage, Qt::NoModifier);
    // The object's handler consumes the click: no gutter event follows it.
    EXPECT_EQ(calls, QStringList{"click 1 3"});
    // Right with no menus anywhere: the gutter event.
    calls.clear();
    Memo.GutterClick(3, Qt::RightButton, onImage, Qt::NoModifier);
    // The object's click handler is for the left button only. The event reports the line, the
    // button as a number (2 is right) and the unchanged point.
    EXPECT_EQ(calls, QStringList{QStringLiteral("gutter 3 2 2,%1").arg(onImage.y())});
    // Right on an object with a menu; then on the gutter with its menu.
    silent->SetPopupMenu(&objectMenu);
    G().SetPopupMenu(&gutterMenu);
    calls.clear();
    Memo.GutterClick(3, Qt::RightButton, onImage, Qt::NoModifier);
    Memo.GutterClick(3, Qt::RightButton, besides, Qt::NoModifier);
    // The menu of the object under the pointer comes before the gutter's. Where a menu opens, the
    // gutter event is not sent.
    EXPECT_EQ(Memo.Popups, (QList<QMenu *>{&objectMenu, &gutterMenu}));
    EXPECT_EQ(Memo.PopupAt, besides);
    EXPECT_TRUE(calls.isEmpty());

    // Left beside the images: the gutter event, and the caret moves when gutter and band allow.
    Memo.SetCaretPos(QPoint(1, 0));
    Memo.GutterClick(3, Qt::LeftButton, besides, Qt::NoModifier);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(Memo.CaretPos(), QPoint(1, 0)) << "MouseMoveCaret is off";
    G().SetMouseMoveCaret(true);
    Memo.GutterClick(3, Qt::LeftButton, besides, Qt::NoModifier);
    // A gutter click puts the caret at the line's start; the old column 1 is dropped.
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 3));
    Memo.GutterClick(5, Qt::LeftButton, besides, Qt::ShiftModifier);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 5));
    EXPECT_EQ(Memo.SelStart(), Memo.LineIndex(3));
    EXPECT_EQ(Memo.SelLength(), Memo.LineIndex(5) - Memo.LineIndex(3)) << "Shift extends the selection";
    // The band covers the whole gutter, so x 25 lies in it. The gutter's switch is still on and
    // the band alone stops the caret.
    TGutterBand *band = G().Bands()->Add();
    band->SetWidth(30);
    band->SetMouseMoveCaret(false);
    Memo.GutterClick(7, Qt::LeftButton, besides, Qt::NoModifier);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 5)) << "the band forbids it";

    // A handler that frees its own object and then the whole collection.
    calls.clear();
    silent->SetPopupMenu(nullptr);
    // The handler goes on using its captures after deleting the object it was set on, and then
    // empties the collection. GutterClick must therefore not touch the object, its stored method
    // or its collected list entries once the handler has been called.
    clickable->SetOnClick(TMethod(QStringLiteral("Free"), std::function<TOnGutterObjectClick>(
        [this, &calls](TCustomGutterObject *Sender, int, Qt::KeyboardModifiers) {
            delete Sender;
            G().Objects()->Clear();
            calls << QStringLiteral("freed");
        })));
    Memo.GutterClick(3, Qt::LeftButton, onImage, Qt::NoModifier);
    EXPECT_EQ(calls, QStringList{"freed"});
    EXPECT_EQ(G().Objects()->Count(), 0);
    // The same point with an empty collection: the click must not reach an object that was freed.
    Memo.GutterClick(3, Qt::LeftButton, onImage, Qt::NoModifier);
}

TEST_F(Gutter, ObjectUnderThePointerAndCursors)
{
    const int top = Memo.CaretPosToPixel(QPoint(0, 2)).y();
    const int middle = top + LineHeight(2) / 2;
    TGutterObject *object = AddObject(2, 0, 1);
    object->SetCursor(-21);
    Memo.SetOnGetGutterImage(TMethod(QStringLiteral("Extra"), std::function<TGetGutterImageEvent>(
        [](TCustomSyntaxMemo *, int Line, TGutterObjectList &List) {
            if (Line != 2)
                return;
            auto *extra = new TGutterObject;
            extra->SetImageIndex(1);
            // This picture covers x 20 to 27, so the point at x 21 does lie on it and nullptr
            // there is not a plain miss. The object goes away with the temporary list, so its
            // pointer cannot be handed out.
            extra->SetMargin(20);
            List.Add(extra);
        })));
    G().Bands()->Add()->SetWidth(12);
    G().Bands()->Items(0)->SetCursor(-3);
    G().SetCursor(-9);
    EXPECT_EQ(Memo.GutterObjectAt(3, middle), object);
    EXPECT_EQ(Memo.GutterObjectAt(21, middle), nullptr) << "an object of no collection is not offered";
    // 40 pixels below the line's top is two lines further down, where there is no object.
    EXPECT_EQ(Memo.GutterObjectAt(3, top + 40), nullptr);
    EXPECT_EQ(Memo.GutterObjectAt(30, middle), nullptr) << "past the gutter";
    // The most specific cursor wins: the object's, then that of the band under x, then the
    // gutter's. At x 20 the band has ended at 12 and the event's object is not considered, so the
    // gutter's -9 remains.
    EXPECT_EQ(Memo.GutterCursorAt(3, middle), -21);
    EXPECT_EQ(Memo.GutterCursorAt(10, top + 40), -3);
    EXPECT_EQ(Memo.GutterCursorAt(20, middle), -9);
    EXPECT_EQ(TCustomSyntaxMemo::CursorShapeOf(-21), Qt::PointingHandCursor);
    EXPECT_EQ(TCustomSyntaxMemo::CursorShapeOf(-2), Qt::ArrowCursor);
    EXPECT_EQ(TCustomSyntaxMemo::CursorShapeOf(-9), Qt::SizeHorCursor);
    // An unknown cursor number falls back to the arrow.
    EXPECT_EQ(TCustomSyntaxMemo::CursorShapeOf(12345), Qt::ArrowCursor);
}

TEST_F(Gutter, LineColoursOfObjects)
{
    // Image -1 draws nothing; these objects only colour their line.
    TGutterObject *marked = AddObject(2, -1);
    marked->SetBgColor(clYellow);
    marked->SetForeColor(clRed);
    TGutterObject *inverted = AddObject(2, -1);
    inverted->SetSelInvertColors(true);
    inverted->SetBgColor(clLime);
    AddObject(2, -1)->SetSelInvertColors(true); // no colours: no effect
    AddObject(2, -1)->SetBgColor(clAqua); // later objects win
    QStringList seen;
    // The handler gets the merged result by reference. Background goes yellow, lime, aqua as each
    // object overrides the one before; the red text colour stays because no later object sets one.
    Memo.SetOnLineHighLight(TMethod(QStringLiteral("Seen"), std::function<TGetLineHighlightEvent>(
        [&seen](TCustomSyntaxMemo *, int, bool &Selected, TColor &Bg, TColor &Fore) {
            seen << QStringLiteral("%1 %2 %3").arg(TRecordingCanvas::ColorText(Bg), TRecordingCanvas::ColorText(Fore)).arg(Selected);
            Fore = clBlue;
        })));
    TLineHighlightAttr records[2];
    Memo.GetLineHighlights(Memo.MeasureCanvas(), 2, records);
    EXPECT_EQ(seen, QStringList{"clAqua clRed 1"}) << "the handler comes after the objects";
    EXPECT_EQ(records[1].BgColor, clAqua);
    EXPECT_EQ(records[1].FontColor, clBlue);
    EXPECT_TRUE(records[1].Inverted);
    Memo.GetLineHighlights(Memo.MeasureCanvas(), 3, records);
    EXPECT_EQ(records[1].BgColor, clNone);
}

TEST(GutterStream, BandsAndObjectsReadBackAsWritten)
{
    // This test has no fixture, so it has to set up the application before it creates a control.
    memotest::App();
    TSyntaxMemo memo;
    memo.setObjectName(QStringLiteral("SyntaxMemo1"));
    TGutter *gutter = memo.Gutter();
    gutter->SetWidth(44);
    gutter->SetColor(clYellow);
    // The index is set before object 0 exists, so the setter has to keep an index that is not
    // filled yet.
    gutter->SetLineBreakObj(0);
    gutter->CollapsePen()->SetColor(clRed);
    TGutterBand *band = gutter->Bands()->Add();
    band->SetWidth(12);
    band->SetGradient(true);
    band->SetRightBound(clBlack);
    TGutterObject *object = gutter->Objects()->Add();
    object->SetLine(3);
    object->SetImageIndex(2);
    object->SetHint(QStringLiteral("error here"));
    object->SetBgColor(clRed);
    const QByteArray text = platform::WriteComponentText(&memo);

    TSyntaxMemo copy;
    // The name is part of the written text; without the same one the two texts could not be equal.
    copy.setObjectName(QStringLiteral("SyntaxMemo1"));
    platform::ReadComponentText(&copy, text);
    // Comparing the complete texts also covers properties that are not checked one by one below.
    EXPECT_EQ(QString::fromLatin1(platform::WriteComponentText(&copy)), QString::fromLatin1(text));
    TGutter *read = copy.Gutter();
    EXPECT_EQ(read->Width(), 44);
    EXPECT_EQ(read->Color(), clYellow);
    EXPECT_EQ(read->LineBreakObj(), 0);
    EXPECT_EQ(read->CollapsePen()->Color(), clRed);
    ASSERT_EQ(read->Bands()->Count(), 1);
    EXPECT_EQ(read->Bands()->Items(0)->Width(), 12);
    EXPECT_TRUE(read->Bands()->Items(0)->Gradient());
    ASSERT_EQ(read->Objects()->Count(), 1);
    EXPECT_EQ(read->Objects()->Items(0)->Line(), 3);
    EXPECT_EQ(read->Objects()->Items(0)->Hint(), QStringLiteral("error here"));
    EXPECT_EQ(read->Objects()->Items(0)->BgColor(), clRed);

    // Assign copies the whole gutter.
    TSyntaxMemo assigned;
    // The control fills its own gutter from the given one, and its text moves to 2 + 44 + 2 = 48
    // with the copied width.
    assigned.SetGutter(gutter);
    EXPECT_EQ(assigned.Gutter()->Bands()->Count(), 1);
    EXPECT_EQ(assigned.Gutter()->Objects()->Items(0)->ImageIndex(), 2);
    EXPECT_EQ(assigned.TextLeft(), 2 + 44 + 2);
}

} // namespace
