/*
 * Works out where the line between two joined list items runs, draws it and tells whether a point
 * hits it. PlaceConnector turns two item rectangles into a bounding box and two flags, for
 * direction and side. The region, the painting and the hit test work from the box's size and those
 * flags, in coordinates local to the box. The first two share ConnectorPoints while the hit test
 * does its own arithmetic, so the 10 pixel margin and the 20 pixel end pieces must agree between
 * them.
 */
#include "ConnectorGeometry.h"

#include "TCanvas.h"

#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <utility>

TConnectorPlacement PlaceConnector(const TDiagramRect &r1, const TDiagramRect &r2)
{
    TConnectorPlacement placement;
    // True when the item further left is also the higher one, whichever of the two is passed
    // first.
    placement.RunsDown = (r1.Left <= r2.Left) == (r1.Top <= r2.Top);

    // Each end meets its item a little above the item's middle (the check box's middle).
    const int h1 = (r1.Bottom - r1.Top - 5) / 2;
    const int h2 = (r2.Bottom - r2.Top - 5) / 2;
    const int top = r2.Top > r1.Top ? r1.Top + h1 : r2.Top + h2;
    // ConnectorPoints takes 5 off the bottom again, which puts both ends at the same height within
    // their items: an item from 100 to 117 has h = 6 and gives 106 as the upper end, or 111 - 5 =
    // 106 as the lower.
    const int bottom = r2.Bottom > r1.Bottom ? r2.Bottom - h2 : r1.Bottom - h1;

    int left = 0;
    int right = 0;
    // Facing edges need a gap of more than 20; with exactly 20 or less the line joins the left
    // edges of both items and turns in the 20 pixels beside them.
    if (r2.Left - 20 > r1.Right) {
        left = r1.Right;
        right = r2.Left;
    } else if (r1.Left - 20 > r2.Right) {
        left = r2.Right;
        right = r1.Left;
    } else {
        placement.SameSide = true;
        if (r2.Left > r1.Left) {
            left = r1.Left - 20;
            right = r2.Left;
        } else {
            left = r2.Left - 20;
            right = r1.Left;
        }
    }
    placement.Bounds = {left - 10, top - 10, right + 10, bottom + 10};
    return placement;
}

TDiagramRect ItemRectInDiagram(const TDiagramRect &item, const QSize &listSize, const QPoint &listOrigin)
{
    TDiagramRect rect = item;
    rect.Left = 0;
    rect.Right = listSize.width();
    // An item scrolled even partly out above is replaced by a strip just above the list, and one
    // past the lower end by the list's last 10 pixels, so the line still ends at the list.
    if (rect.Top < 0) {
        rect.Top = -20;
        rect.Bottom = 0;
    }
    if (rect.Bottom > listSize.height()) {
        rect.Top = listSize.height() - 10;
        rect.Bottom = listSize.height();
    }
    rect.Left += listOrigin.x();
    rect.Right += listOrigin.x();
    rect.Top += listOrigin.y();
    rect.Bottom += listOrigin.y();
    // Makes the height less 5 even, so that halving it in PlaceConnector loses nothing: a height
    // of 16 becomes 15, with h = 5.
    if ((rect.Bottom - rect.Top - 5) % 2 != 0)
        rect.Bottom -= 1;
    return rect;
}

TConnectorPoints ConnectorPoints(int width, int height, bool runsDown, bool sameSide)
{
    int left = 10;
    const int top = 10;
    int right = width - 10;
    const int bottom = height - 10;

    TConnectorPoints result;
    auto &p = result.P;
    if (runsDown) {
        p[0] = {left, top};
        p[1] = {left + 20, top};
        p[4] = {right - 20, bottom - 5};
        p[5] = {right, bottom - 5};
    } else {
        left -= 2;
        right -= 2;
        p[0] = {left, bottom - 5};
        p[1] = {left + 20, bottom - 5};
        p[4] = {right - 20, top};
        p[5] = {right, top};
    }
    // The first end leaves its item to the left here, so its outer point and its bend change
    // places. The 4 pixels down are taken back by Shift, which moves this end up in each of
    // PaintConnector's four shifts.
    if (sameSide) {
        std::swap(p[0], p[1]);
        p[0].ry() += 4;
        p[1].ry() += 4;
    }
    // Copied after the swap, so that the middle piece starts from the final bend.
    p[2] = p[1];
    p[3] = p[4];

    const int dx = p[4].x() - p[1].x();
    const int dy = std::abs(p[4].y() - p[1].y());
    // A gap under 40 between facing items makes dx negative, which counts as steep and gives inset
    // 0. Otherwise dx 20 with dy 30 gives 1 (80 < 90), dx 30 with dy 40 gives 2 (150 < 160), and
    // dx 38 with dy 40 gives 3.
    result.Steep = dy > dx;
    if (result.Steep) {
        // The steeper the middle piece, the less the end pieces are pulled in under it.
        const int inset = dy > 5 * dx ? 0 : 4 * dx < 3 * dy ? 1 : 5 * dx < 4 * dy ? 2 : 3;
        if (runsDown) {
            p[2].ry() += 4;
        } else {
            p[3].ry() += 4;
            p[2].ry() -= 4;
        }
        p[1].rx() -= inset;
        p[4].rx() += inset;
    } else if (!runsDown && sameSide) {
        p[2].ry() -= 8;
    }
    return result;
}

QPoint ConnectorMiddle(const TConnectorPoints &points)
{
    const QPoint &p2 = points.P[2];
    const QPoint &p3 = points.P[3];
    return {p2.x() + (p3.x() - p2.x()) / 2, p2.y() + (p3.y() - p2.y()) / 2};
}

namespace {

// Moves the line by one pixel across its run, so that successive strokes lie side by side.
void Shift(TConnectorPoints &points, bool runsDown, bool sameSide)
{
    // A steep middle piece moves sideways, left when the line runs down and right when it climbs;
    // a flatter one moves down instead.
    const int s = !points.Steep ? 0 : runsDown ? -1 : 1;
    auto &p = points.P;
    const QPoint ends(s, sameSide ? -1 : 1);
    p[0] += ends;
    p[1] += ends;
    p[4] += QPoint(s, 1);
    p[5] += QPoint(s, 1);
    const QPoint middle = points.Steep ? QPoint(s, 0) : QPoint(0, 1);
    p[2] += middle;
    p[3] += middle;
}

QVector<QPoint> Polyline(const TConnectorPoints &points)
{
    return QVector<QPoint>(points.P.begin(), points.P.end());
}

} // namespace

QRegion ConnectorRegion(int width, int height, bool runsDown, bool sameSide)
{
    // The strokes lie up to four shifts of one pixel off the points, two pixels wide; the diamond
    // reaches 8 pixels from the middle.
    constexpr int Margin = 8;
    // A slanted piece is covered by boxes along it, no longer than this each way.
    constexpr int Step = 16;
    const TConnectorPoints points = ConnectorPoints(width, height, runsDown, sameSide);
    QRegion region;
    for (size_t i = 0; i + 1 < points.P.size(); ++i) {
        const QPoint a = points.P[i];
        const QPoint b = points.P[i + 1];
        const int pieces = std::max(1, std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) / Step);
        for (int k = 0; k < pieces; ++k) {
            const QPoint from = a + (b - a) * k / pieces;
            const QPoint to = a + (b - a) * (k + 1) / pieces;
            region += QRect(from, to).normalized().adjusted(-Margin, -Margin, Margin, Margin);
        }
    }
    const QPoint m = ConnectorMiddle(points);
    region += QRect(m, m).adjusted(-Margin - 2, -Margin - 2, Margin + 2, Margin + 2);
    return region & QRect(0, 0, width, height);
}

void PaintConnector(TCanvas &canvas, int width, int height, bool runsDown, bool sameSide, bool selected)
{
    TConnectorPoints points = ConnectorPoints(width, height, runsDown, sameSide);
    const TColor band = selected ? clBtnShadow : clBtnFace;

    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(clBtnShadow);
    canvas.Polyline(Polyline(points));

    Shift(points, runsDown, sameSide);
    Shift(points, runsDown, sameSide);
    canvas.Pen().SetColor(band);
    canvas.Polyline(Polyline(points));

    // Taken after two of the four shifts, so the diamond sits on the middle one of the five stroke
    // positions.
    const QPoint m = ConnectorMiddle(points);

    Shift(points, runsDown, sameSide);
    canvas.Pen().SetWidth(2);
    canvas.Polyline(Polyline(points));
    canvas.Pen().SetWidth(1);

    // Redraws the third shift's stroke one pixel wide in black, which together with the last
    // stroke gives a selected line a heavier edge.
    if (selected) {
        canvas.Pen().SetColor(clBlack);
        canvas.Polyline(Polyline(points));
    }

    Shift(points, runsDown, sameSide);
    canvas.Pen().SetColor(clBlack);
    canvas.Polyline(Polyline(points));

    // The diamond, raised by a light left half and a dark right half.
    QVector<QPoint> d{{m.x(), m.y() - 7}, {m.x() + 7, m.y()}, {m.x(), m.y() + 7}, {m.x() - 7, m.y()}};
    canvas.Brush().SetColor(band);
    canvas.Pen().SetColor(clBtnShadow);
    canvas.Polygon(d);
    for (QPoint &point : d)
        point.rx() += 1;
    d.append(d[0]);
    canvas.Pen().SetColor(clWindow);
    canvas.Polyline({d[2], d[3], d[4]});
    d[2] += QPoint(-1, 1);
    canvas.Pen().SetColor(clBlack);
    canvas.Polyline({d[0], d[1], d[2]});
}

bool ConnectorHitTest(const QPoint &point, int width, int height, bool runsDown, bool sameSide)
{
    const int x = point.x() - 10;
    const int y = point.y() - 10;
    const int w2 = width - 20;
    const int h2 = height - 20;
    if (x <= 0 || y <= 0 || x >= w2 || y >= h2)
        return false;

    // The horizontal pieces at either end.
    if (runsDown) {
        if ((x <= 20 && y <= 5) || (x >= w2 - 20 && y >= h2 - 5))
            return true;
    } else if ((x <= 20 && y >= h2 - 5) || (x >= w2 - 20 && y <= 5)) {
        return true;
    }

    // The middle piece: within a band around the diagonal from (0, 0) to (w, H').
    const qint64 px = sameSide ? x : x - 20;
    const qint64 w = sameSide ? w2 - 20 : w2 - 40;
    const qint64 py = runsDown ? y : h2 - y;
    // Allows 5 pixels across plus 5 down from the diagonal. For a line running down between facing
    // edges in a box of 160 by 80, w is 100, h2 is 60 and the limit 800: the point (90, 40) gives
    // 60 * 60 - 30 * 100 = 600 and hits, while (94, 40) gives 840 and misses.
    return std::llabs(px * h2 - py * w) <= 5 * (h2 + w);
}
