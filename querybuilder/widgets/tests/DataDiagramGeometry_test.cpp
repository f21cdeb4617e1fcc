// The join line's geometry without a window: placement between two items, the attachment band of
// an item scrolled out of view, the hit area, and the strokes and diamond it is painted with
// (pinned through the recording canvas). The expected numbers are worked out by hand from the
// rectangles, with every halving rounded toward zero.

#include "ConnectorGeometry.h"
#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const TDiagramRect &r, std::ostream *os)
{
    *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

struct PlaceCase {
    const char *Name;
    TDiagramRect R1, R2;
    TDiagramRect Bounds;
    bool RunsDown, SameSide;
};

TEST(ConnectorGeometry, PlaceBetweenTwoItems)
{
    // Items 15 high (as ItemRectInDiagram leaves a 16-pixel item): each end meets its item 5 below the top.
    const PlaceCase cases[] = {
        {"first left of second, running down", {0, 100, 100, 115}, {200, 150, 300, 165}, {90, 95, 210, 170}, true, false},
        {"the same pair the other way round", {200, 150, 300, 165}, {0, 100, 100, 115}, {90, 95, 210, 170}, true, false},
        {"first lower left, running up", {0, 150, 100, 165}, {200, 100, 300, 115}, {90, 95, 210, 170}, false, false},
        {"first upper right, running up", {200, 100, 300, 115}, {0, 150, 100, 165}, {90, 95, 210, 170}, false, false},
        // Overlapping across: both ends leave on the left, the line starts 20 left of the leftmost item.
        {"overlapping, second further right", {50, 100, 150, 115}, {80, 200, 180, 215}, {20, 95, 90, 220}, true, true},
        {"overlapping, second further left", {80, 200, 180, 215}, {50, 100, 150, 115}, {20, 95, 90, 220}, true, true},
        {"overlapping, the right item higher", {50, 200, 150, 215}, {80, 100, 180, 115}, {20, 95, 90, 220}, false, true},
        // A gap of exactly 20 still counts as overlapping; 21 does not.
        {"gap of 20", {0, 100, 100, 115}, {120, 100, 220, 115}, {-30, 95, 130, 120}, true, true},
        {"gap of 21", {0, 100, 100, 115}, {121, 100, 221, 115}, {90, 95, 131, 120}, true, false},
        // Items of other heights: (height - 5) / 2 toward zero.
        {"taller first item", {0, 100, 100, 120}, {200, 150, 300, 165}, {90, 97, 210, 170}, true, false},
        {"band over a caption", {0, -20, 100, -1}, {200, 50, 300, 65}, {90, -23, 210, 70}, true, false},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TConnectorPlacement placement = PlaceConnector(c.R1, c.R2);
        EXPECT_EQ(placement.Bounds, c.Bounds);
        EXPECT_EQ(placement.RunsDown, c.RunsDown);
        EXPECT_EQ(placement.SameSide, c.SameSide);
    }
}

TEST(ConnectorGeometry, ItemRectOnTheDiagram)
{
    const QSize list(142, 165);
    const QPoint origin(104, 223);
    struct Case {
        const char *Name;
        TDiagramRect Item, Expected;
    } cases[] = {
        // The full list width; 16 high gives an odd 11 after the 5, so the bottom comes up by one.
        {"visible item", {0, 32, 130, 48}, {104, 255, 246, 270}},
        {"item 17 high keeps its bottom", {0, 10, 130, 27}, {104, 233, 246, 250}},
        {"first item at the top", {0, 0, 130, 16}, {104, 223, 246, 238}},
        {"scrolled out above: band over the caption", {0, -16, 130, 0}, {104, 203, 246, 222}},
        {"far above", {0, -160, 130, -144}, {104, 203, 246, 222}},
        {"scrolled out below: the last 10 pixels", {0, 160, 130, 176}, {104, 378, 246, 387}},
        {"ending exactly at the list's bottom stays", {0, 149, 130, 165}, {104, 372, 246, 387}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ItemRectInDiagram(c.Item, list, origin), c.Expected);
    }
}

TEST(ConnectorGeometry, HitArea)
{
    // A line 120 by 75: the inner span is W' = 100 by H' = 55.
    struct Case {
        const char *Name;
        QPoint Point;
        bool RunsDown, SameSide, Hit;
    } cases[] = {
        {"x at 0 of the inner span", {10, 30}, true, false, false},
        {"y at 0 of the inner span", {40, 10}, true, false, false},
        {"y at H'", {60, 65}, true, false, false},
        {"x at W'", {110, 40}, true, false, false},
        {"first end piece", {11, 11}, true, false, true},
        {"first end piece, last row", {30, 15}, true, false, true},
        {"last end piece", {95, 62}, true, false, true},
        // Middle piece, running down: |(x-20)*55 - y*60| <= 5*(55+60) = 575.
        {"middle, exactly 575 right of the line", {47, 16}, true, false, true},
        {"middle, one pixel further right", {48, 16}, true, false, false},
        {"middle, exactly 575 below the line", {37, 26}, true, false, true},
        {"middle, one pixel further down", {37, 27}, true, false, false},
        // Running up: the end pieces swap rows, the middle is mirrored.
        {"running up: first end piece at the bottom", {15, 62}, false, false, true},
        {"running up: top left is off the line", {15, 15}, false, false, false},
        {"running up: last end piece at the top", {95, 12}, false, false, true},
        {"running up: middle, exactly on the edge", {47, 59}, false, false, true},
        {"running up: middle, one pixel beyond", {48, 59}, false, false, false},
        // Same side: the middle starts at once, |x*55 - y*80| <= 5*(55+80) = 675.
        {"same side: middle, exactly on the edge", {31, 16}, true, true, true},
        {"same side: middle, one pixel beyond", {32, 16}, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ConnectorHitTest(c.Point, 120, 75, c.RunsDown, c.SameSide), c.Hit);
    }
}

TEST(ConnectorGeometry, PointsOfALine)
{
    const TConnectorPoints down = ConnectorPoints(120, 75, true, false);
    EXPECT_FALSE(down.Steep);
    EXPECT_EQ(down.P, (std::array<QPoint, 6>{QPoint(10, 10), QPoint(30, 10), QPoint(30, 10), QPoint(90, 60),
                                             QPoint(90, 60), QPoint(110, 60)}));

    // Steep, same side, running up: the ends are swapped and lowered by 4, inset 1 (4*30 < 3*105).
    const TConnectorPoints steep = ConnectorPoints(70, 126, false, true);
    EXPECT_TRUE(steep.Steep);
    EXPECT_EQ(steep.P, (std::array<QPoint, 6>{QPoint(28, 115), QPoint(7, 115), QPoint(8, 111), QPoint(38, 14),
                                              QPoint(39, 10), QPoint(58, 10)}));
    // The middle rounds its negative half toward zero: 111 + (14 - 111) / 2 = 63.
    EXPECT_EQ(ConnectorMiddle(steep), QPoint(23, 63));

    // Not steep, running up on the same side: the middle piece starts 8 higher.
    const TConnectorPoints flat = ConnectorPoints(200, 60, false, true);
    EXPECT_FALSE(flat.Steep);
    EXPECT_EQ(flat.P[2], QPoint(8, 41));

    // Inset by steepness: dy > 5 dx gives 0, then 1 (4 dx < 3 dy), 2 (5 dx < 4 dy) and 3 as the
    // middle piece flattens.
    struct Inset {
        int Height, Expected;
    } insets[] = {{126, 0}, {125, 1}, {52, 1}, {51, 2}, {50, 3}, {46, 3}};
    for (const Inset &i : insets) {
        // Width 80: dx = 20 between P1 and P4 before the inset; dy = height - 25.
        const TConnectorPoints p = ConnectorPoints(80, i.Height, true, false);
        SCOPED_TRACE(i.Height);
        ASSERT_TRUE(p.Steep);
        EXPECT_EQ(p.P[1].x(), 30 - i.Expected);
        EXPECT_EQ(p.P[4].x(), 50 + i.Expected);
    }
}

TEST(ConnectorGeometry, PaintsARunningDownLine)
{
    TRecordingCanvas canvas;
    PaintConnector(canvas, 120, 75, true, false, false);
    EXPECT_EQ(canvas.Log(), (QStringList{
                                "Pen.Color=clBtnShadow",
                                "Polyline(10,10;30,10;30,10;90,60;90,60;110,60)",
                                "Pen.Color=clBtnFace",
                                "Polyline(10,12;30,12;30,12;90,62;90,62;110,62)",
                                "Pen.Width=2",
                                "Polyline(10,13;30,13;30,13;90,63;90,63;110,63)",
                                "Pen.Width=1",
                                "Pen.Color=clBlack",
                                "Polyline(10,14;30,14;30,14;90,64;90,64;110,64)",
                                "Brush.Color=clBtnFace",
                                "Pen.Color=clBtnShadow",
                                "Polygon(60,30;67,37;60,44;53,37)",
                                "Pen.Color=clWindow",
                                "Polyline(61,44;54,37;61,30)",
                                "Pen.Color=clBlack",
                                "Polyline(61,30;68,37;60,45)",
                            }));
}

TEST(ConnectorGeometry, PaintsASteepSameSideLineSelected)
{
    TRecordingCanvas canvas;
    PaintConnector(canvas, 70, 126, false, true, true);
    // Selected: the band is in the shadow colour (no change after the first stroke), a black stroke
    // covers the wide one, and the diamond is filled with the shadow colour.
    EXPECT_EQ(canvas.Log(), (QStringList{
                                "Pen.Color=clBtnShadow",
                                "Polyline(28,115;7,115;8,111;38,14;39,10;58,10)",
                                "Polyline(30,113;9,113;10,111;40,14;41,12;60,12)",
                                "Pen.Width=2",
                                "Polyline(31,112;10,112;11,111;41,14;42,13;61,13)",
                                "Pen.Width=1",
                                "Pen.Color=clBlack",
                                "Polyline(31,112;10,112;11,111;41,14;42,13;61,13)",
                                "Polyline(32,111;11,111;12,111;42,14;43,14;62,14)",
                                "Brush.Color=clBtnShadow",
                                "Pen.Color=clBtnShadow",
                                "Polygon(25,56;32,63;25,70;18,63)",
                                "Pen.Color=clWindow",
                                "Polyline(26,70;19,63;26,56)",
                                "Pen.Color=clBlack",
                                "Polyline(26,56;33,63;25,71)",
                            }));
}

TEST(ConnectorGeometry, SelectionChangesOnlyColoursAndTheCoveringStroke)
{
    TRecordingCanvas plain;
    TRecordingCanvas selected;
    PaintConnector(plain, 120, 75, true, false, false);
    PaintConnector(selected, 120, 75, true, false, true);
    // The same shapes in the same places; the selected line draws its wide stroke once more in black.
    QStringList plainShapes = plain.Drawing();
    QStringList selectedShapes = selected.Drawing();
    ASSERT_EQ(selectedShapes.size(), plainShapes.size() + 1);
    EXPECT_EQ(selectedShapes[3], selectedShapes[2]);
    selectedShapes.removeAt(3);
    EXPECT_EQ(selectedShapes, plainShapes);
    EXPECT_TRUE(plain.Log().contains("Brush.Color=clBtnFace"));
    EXPECT_TRUE(selected.Log().contains("Brush.Color=clBtnShadow"));
    EXPECT_FALSE(selected.Log().contains("Pen.Color=clBtnFace"));
}

} // namespace
