// The column ruler: ticks, labels and the caret mark, drawn on a recording canvas.

#include "SyntMemoTestSupport.h"

#include "RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

class HorzRuler : public memotest::WithApp, public ::testing::Test {
protected:
    // Client 0..200 wide, text from x 20, columns of 10 pixels; the drawing lines only.
    QStringList Draw(int FirstColumn)
    {
        TRecordingCanvas canvas;
        canvas.SetCharWidth(6);
        canvas.SetLineHeight(10);
        Ruler.DrawRuler(canvas, QRect(0, 0, 200, 30), 20, 200, FirstColumn, 10, clWhite);
        return canvas.Drawing();
    }
    TvxHorzRuler Ruler{nullptr};
};

TEST_F(HorzRuler, TheFirstLabelIsTheNextMultipleOfTheInterval)
{
    Ruler.SetShowCurrentPos(false);
    const QStringList drawing = Draw(23);
    const QStringList labels = drawing.filter(QStringLiteral("TextOut"));
    ASSERT_FALSE(labels.isEmpty());
    // "30" (12 pixels wide) centred seven columns from the text's left edge: x = 20 + 70 - 6;
    // its bottom at 17 - 1 (separator) - 1 - 2 = 13 less the 10-pixel line height.
    EXPECT_EQ(labels.first(), QStringLiteral("TextOut(84,3,'30')"));
    EXPECT_EQ(labels.value(1), QStringLiteral("TextOut(184,3,'40')"));
    EXPECT_EQ(labels.size(), 2);
}

TEST_F(HorzRuler, TickLengthsAndTheSeparator)
{
    Ruler.SetShowCurrentPos(false);
    Ruler.SetLabelInterval(0);
    QStringList drawing = Draw(0);
    EXPECT_EQ(drawing.value(0), QStringLiteral("FillRect(0,0,200,17)"));
    EXPECT_EQ(drawing.value(1), QStringLiteral("MoveTo(0,16)"));
    EXPECT_EQ(drawing.value(2), QStringLiteral("LineTo(200,16)"));
    // Column 0 a major tick of 5, column 1 a minor one of 2.
    EXPECT_EQ(drawing.mid(3, 4), (QStringList{"MoveTo(20,15)", "LineTo(20,10)", "MoveTo(30,15)", "LineTo(30,13)"}));

    // A minor length above the major one wins on every column.
    Ruler.SetMinorTicksLength(6);
    drawing = Draw(0);
    EXPECT_EQ(drawing.mid(3, 4), (QStringList{"MoveTo(20,15)", "LineTo(20,9)", "MoveTo(30,15)", "LineTo(30,9)"}));
}

TEST_F(HorzRuler, TheCaretMarkAndTheTextArea)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("a\tb"));
    memo.HorzRuler()->SetVisible(true);
    EXPECT_EQ(memo.TextTop(), 17);
    memo.SetCaretPos(QPoint(2, 0)); // behind the tab: display column 4
    EXPECT_EQ(memo.HorzRuler()->CurrentPos(), 4);
    memo.HorzRuler()->SetShowCurrentPos(false);
    EXPECT_EQ(memo.HorzRuler()->CurrentPos(), -1);
    memo.HorzRuler()->SetHeight(0);
    EXPECT_EQ(memo.TextTop(), 0);
    memo.HorzRuler()->SetHeight(20);
    memo.HorzRuler()->SetVisible(false);
    EXPECT_EQ(memo.TextTop(), 0);

    Ruler.SetLabelInterval(0);
    Ruler.SetMinorTicksInterval(0);
    Ruler.SetMajorTicksInterval(0);
    Ruler.SetSeparatorColor(clNone);
    Ruler.SetVisible(true);
    EXPECT_EQ(Draw(0), QStringList{"FillRect(0,0,200,17)"}) << "no caret column yet";
}

// A ruler stands on whatever fills its site: it repaints only its own strip right of the text's
// left edge, and only when the caret's column changed; its height moves the text area.
TEST_F(HorzRuler, ItRepaintsItsStripWhenTheCaretColumnChanges)
{
    int column = 3;
    int moved = 0;
    QList<QRect> repainted;
    TvxRulerSite site;
    site.ClientRect = [] { return QRect(0, 0, 200, 100); };
    site.TextLeft = [] { return 20; };
    site.FirstColumn = [] { return 0; };
    site.ColumnWidth = [] { return 10; };
    site.ControlColor = [] { return clWhite; };
    site.CaretColumn = [&column] { return column; };
    site.Repaint = [&repainted](const QRect &Area) { repainted.append(Area); };
    site.TextAreaMoved = [&moved] { ++moved; };
    Ruler.SetSite(site);

    Ruler.SetVisible(true);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Ruler.CurrentPos(), 3);
    EXPECT_EQ(repainted, QList<QRect>{QRect(20, 0, 180, 17)});
    Ruler.UpdateCurrentPos();
    EXPECT_EQ(repainted.size(), 1) << "the same column repaints nothing";
    column = 9;
    Ruler.SetHeight(25);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(Ruler.CurrentPos(), 9);
    EXPECT_EQ(repainted.value(1), QRect(20, 0, 180, 25));

    TRecordingCanvas canvas;
    Ruler.Paint(canvas);
    EXPECT_EQ(canvas.Drawing().value(0), QStringLiteral("FillRect(0,0,200,25)")) << "drawn over the site's client";
}

TEST_F(HorzRuler, TheCaretMarkFollowsTheCaret)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("a\tbcdefgh"));
    TvxHorzRuler *ruler = memo.HorzRuler();
    ruler->SetVisible(true);
    ruler->SetLabelInterval(0);
    ruler->SetMinorTicksInterval(0);
    ruler->SetMajorTicksInterval(0);
    ruler->SetSeparatorColor(clNone);
    const auto draw = [ruler](int FirstColumn) {
        TRecordingCanvas canvas;
        ruler->DrawRuler(canvas, QRect(0, 0, 200, 30), 20, 200, FirstColumn, 10, clWhite);
        QStringList drawing = canvas.Drawing();
        drawing.removeFirst(); // the background
        return drawing;
    };
    // A 7 x 1 bar at the top centred on the column, a 4-pixel line below it.
    memo.SetCaretPos(QPoint(2, 0)); // display column 4
    EXPECT_EQ(draw(0), (QStringList{"MoveTo(57,0)", "LineTo(64,0)", "MoveTo(60,1)", "LineTo(60,5)"}));
    memo.SetCaretPos(QPoint(5, 0)); // display column 7
    EXPECT_EQ(draw(0), (QStringList{"MoveTo(87,0)", "LineTo(94,0)", "MoveTo(90,1)", "LineTo(90,5)"}));
    EXPECT_EQ(draw(3).value(2), QStringLiteral("MoveTo(60,1)")) << "scrolled by three columns";
    EXPECT_TRUE(draw(8).isEmpty()) << "the caret column is scrolled away";

    // The background is filled through the ruler's BackGround.
    ruler->BackGround()->SetFillStyle(fstHorzGradient);
    TRecordingCanvas canvas;
    ruler->DrawRuler(canvas, QRect(0, 0, 200, 30), 20, 200, 0, 10, clWhite);
    EXPECT_NE(canvas.Drawing().value(0), QStringLiteral("FillRect(0,0,200,17)"));
}

} // namespace
