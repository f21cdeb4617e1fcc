#pragma once
// The shape of a join line of the diagram, as pure functions of rectangles: where the line sits
// between two column items, the six points it is drawn through, the strokes that paint it and
// whether a point hits it. The widgets (DataDiagram.h) only feed these with item rectangles and
// mouse points, so the geometry is tested without a window.
//
// Rectangles here keep right and bottom exclusive, as the item rectangles of a list box are, and
// every halving rounds toward zero.

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>

class TCanvas;

struct TDiagramRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TDiagramRect FromQRect(const QRect &rect)
    {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    bool operator==(const TDiagramRect &) const = default;
};

// Where a line between two items goes: its bounds on the diagram (the span between the items
// with a margin of 10 on every side), and which way it runs.
struct TConnectorPlacement {
    TDiagramRect Bounds;
    bool RunsDown = false; // from upper left to lower right
    bool SameSide = false; // both ends leave their windows on the left (the windows overlap across)
    bool operator==(const TConnectorPlacement &) const = default;
};

// r1 and r2 are the two items in diagram coordinates, as ItemRectInDiagram gives them.
TConnectorPlacement PlaceConnector(const TDiagramRect &r1, const TDiagramRect &r2);

// An item's rectangle (in its list's client coordinates) made into the band a line attaches to,
// in diagram coordinates: the list's full width; an item scrolled out above attaches to the band
// from -20 to 0 (over the window's caption), one scrolled out below to the list's last 10 pixels.
// listOrigin is where the list's client origin lies on the diagram.
TDiagramRect ItemRectInDiagram(const TDiagramRect &item, const QSize &listSize, const QPoint &listOrigin);

// The points a line is drawn through, before the strokes shift them, in the line's own
// coordinates (its bounds are width by height).
struct TConnectorPoints {
    std::array<QPoint, 6> P;
    bool Steep = false; // the middle piece is closer to vertical than to horizontal
    bool operator==(const TConnectorPoints &) const = default;
};

TConnectorPoints ConnectorPoints(int width, int height, bool runsDown, bool sameSide);
// The middle of the line, where the diamond sits.
QPoint ConnectorMiddle(const TConnectorPoints &points);

// The part of its bounds a line paints on (its own coordinates): bands along its pieces, wide
// enough for every stroke, and the diamond. A moved line repaints only this, not the whole
// rectangle its ends span, over which other windows may lie.
QRegion ConnectorRegion(int width, int height, bool runsDown, bool sameSide);

// Paints a line in its own coordinates: a shadowed band with a dark edge and a diamond in the middle.
void PaintConnector(TCanvas &canvas, int width, int height, bool runsDown, bool sameSide, bool selected);

// Whether a point (in the line's own coordinates) lies on the line; everywhere else the line is
// transparent to the mouse.
bool ConnectorHitTest(const QPoint &point, int width, int height, bool runsDown, bool sameSide);
