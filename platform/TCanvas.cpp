/*
 * Draws and measures through a QPainter that may be absent. Font, pen and brush live in the canvas
 * and reach the painter when an operation needs them, while a clip is also passed on at once and
 * again to a newly set painter. A reported change of font, pen or brush runs the matching virtual
 * hook first and OnChange after it; a font change drops the cached QFont before either.
 * CurrentQFont rebuilds that cache on demand, and both measuring and TextOut go through it, so
 * measured sizes agree with drawn text.
 */
#include "TCanvas.h"

#include <QImage>
#include <QPixmap>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// Counts from 1 and is atomic, so canvases created on different threads still get different
// serials.
std::atomic<std::uint64_t> NextSerial{1};
}

TCanvas::TCanvas(QPainter *painter) : FPainter(painter), FSerial(NextSerial++)
{
    // The cached QFont must go before the hook and the handler run, since either may measure text
    // and would otherwise get the old font.
    QObject::connect(&FFont, &TFont::Changed, [this] {
        FQFont.reset();
        FontChanged();
        NotifyChange();
    });
    FPen.OnChange = [this] {
        PenChanged();
        NotifyChange();
    };
    FBrush.OnChange = [this] {
        BrushChanged();
        NotifyChange();
    };
}

// Runs OnChange at most one level deep: if the handler itself changes the pen, the nested call
// returns here, though PenChanged has still run for that change.
void TCanvas::NotifyChange()
{
    if (!OnChange || FNotifying)
        return;
    FNotifying = true;
    try {
        OnChange();
    } catch (...) {
        // Without this reset a handler that throws once would leave the flag set and silence all
        // later notifications.
        FNotifying = false;
        throw;
    }
    FNotifying = false;
}

TCanvas::~TCanvas()
{
    // No change raised while the members go may call back into a canvas that is going away.
    QObject::disconnect(&FFont, nullptr, nullptr, nullptr);
    OnChange = nullptr;
    FPen.OnChange = nullptr;
    FBrush.OnChange = nullptr;
}

void TCanvas::SetPainter(QPainter *painter)
{
    FPainter = painter;
    // A clip set earlier, even while there was no painter, carries over to the new one. With no
    // clip stored, the painter keeps whatever clipping it came with.
    if (FPainter && FClip)
        FPainter->setClipRect(*FClip);
}

// Callers here treat an invalid result as nothing to paint: fills are skipped, text is not drawn
// and the pen becomes NoPen.
QColor TCanvas::ToQColor(TColor color) const
{
    return FPalette ? platform::ColorToQColor(color, *FPalette) : platform::ColorToQColor(color);
}

QFont TCanvas::CurrentQFont() const
{
    if (!FQFont) {
        QFont font = FFont.ToQFont();
        if (FFontResolution > 0) {
            // Works from the point size, so the screen scaling below does not apply: 10 points at
            // 600 dpi give 83.33, hence 83 pixels. The floor of 1 is needed because QFont rejects
            // a pixel size of zero.
            font.setPixelSize(std::max(1, int(std::lround(FFont.Size() * FFontResolution / 72.0))));
            font.setHintingPreference(QFont::PreferNoHinting);
            if (!FKerning)
                font.setKerning(false);
            FQFont = font;
            return font;
        }
        // QFont reports a pixel size of -1 when it was set in points, and such a font is left
        // unscaled. A 13-pixel font at 144 gives 19.5, which lround takes to 20.
        if (FPixelsPerInch != 96 && font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * FPixelsPerInch / 96.0))));
        if (!FKerning) {
            font.setKerning(false);
            font.setHintingPreference(QFont::PreferFullHinting);
        }
        FQFont = font;
    }
    return *FQFont;
}

void TCanvas::SetPixelsPerInch(int ppi)
{
    if (ppi <= 0 || ppi == FPixelsPerInch)
        return;
    FPixelsPerInch = ppi;
    FQFont.reset();
    FontChanged();
}

void TCanvas::SetFontResolution(int Dpi)
{
    Dpi = std::max(Dpi, 0);
    if (Dpi == FFontResolution)
        return;
    FFontResolution = Dpi;
    // Going back to 0 always returns to 96, not to a value set earlier through SetPixelsPerInch.
    FPixelsPerInch = Dpi > 0 ? Dpi : 96;
    FQFont.reset();
    FontChanged();
}

void TCanvas::SetKerning(bool on)
{
    if (on == FKerning)
        return;
    FKerning = on;
    FQFont.reset();
}

int TCanvas::AverageCharWidth() const
{
    // Metrics are taken for the painter's device when there is one, because its resolution can
    // differ from the screen's.
    const QFontMetrics metrics = FPainter && FPainter->device() ? QFontMetrics(CurrentQFont(), FPainter->device())
                                                                : QFontMetrics(CurrentQFont());
    return metrics.averageCharWidth();
}

bool TCanvas::FixedPitch() const
{
    // From the metrics: a narrow, a wide and a punctuation character take the same advance.
    const QFontMetrics metrics = FPainter && FPainter->device() ? QFontMetrics(CurrentQFont(), FPainter->device())
                                                                : QFontMetrics(CurrentQFont());
    const int w = metrics.horizontalAdvance(QLatin1Char('W'));
    return w > 0 && metrics.horizontalAdvance(QLatin1Char('i')) == w && metrics.horizontalAdvance(QLatin1Char('.')) == w
        && metrics.horizontalAdvance(QLatin1Char('m')) == w;
}

QSize TCanvas::TextExtent(const QString &text) const
{
    if (text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics = FPainter && FPainter->device() ? QFontMetrics(CurrentQFont(), FPainter->device())
                                                                : QFontMetrics(CurrentQFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    if (!FPainter || text.isEmpty())
        return;
    const QFont font = CurrentQFont();
    FPainter->setFont(font);
    const QFontMetrics metrics(font, FPainter->device());
    // The cell is filled before the text is drawn over it; the other order would cover the glyphs.
    // An invalid text colour returns only after this fill.
    if (FBrush.Style() == bsSolid) {
        const QColor background = ToQColor(FBrush.Color());
        if (background.isValid())
            FPainter->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), background);
    }
    const QColor foreground = ToQColor(FFont.Color());
    if (!foreground.isValid())
        return;
    FPainter->setPen(foreground);
    // drawText takes the baseline, not the top of the cell, so the ascent is added: with y = 20
    // and an ascent of 12 the baseline lies at 32.
    FPainter->drawText(QPoint(x, y + metrics.ascent()), text);
    // The text colour replaced the painter's pen, so the canvas pen is put back.
    ApplyPen();
}

void TCanvas::TextRect(const QRect &clip, int x, int y, const QString &text)
{
    if (!FPainter)
        return;
    FPainter->save();
    // Intersecting keeps an outer clip in force; with no clipping active there is nothing to
    // intersect, so the rectangle becomes the clip. The restore below brings back the earlier clip
    // along with the font and pen that TextOut set.
    FPainter->setClipRect(clip, FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    TextOut(x, y, text);
    FPainter->restore();
}

void TCanvas::Draw(int x, int y, const QImage &image)
{
    if (FPainter && !image.isNull())
        FPainter->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const QRect &rect, const QImage &image)
{
    if (FPainter && !image.isNull())
        FPainter->drawImage(rect, image);
}

void TCanvas::TileDraw(const QRect &rect, const QImage &image)
{
    if (FPainter && !image.isNull() && rect.isValid())
        FPainter->drawTiledPixmap(rect, QPixmap::fromImage(image));
}

void TCanvas::InvertRect(const QRect &rect)
{
    if (!FPainter || !rect.isValid())
        return;
    FPainter->save();
    FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The raster operation works from the destination alone, so black serves only as an opaque
    // source.
    FPainter->fillRect(rect, Qt::black);
    FPainter->restore();
}

void TCanvas::DrawFocusRect(const QRect &rect)
{
    if (!FPainter || !rect.isValid())
        return;
    // The dotted frame of focused items, drawn inverting so that it shows on any background.
    FPainter->save();
    QPen pen(Qt::white, 1, Qt::DotLine);
    FPainter->setPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // A one-pixel outline drawn with drawRect covers one pixel more than the rectangle's width and
    // height. For a 10 by 10 rect at the origin the shrunk 9 by 9 one touches pixels 0 to 9 and
    // stays inside.
    FPainter->drawRect(rect.adjusted(0, 0, -1, -1));
    FPainter->restore();
}

namespace {

// Runs Draw with a one-pixel pen that inverts the destination and no brush.
template <class DrawFn>
void Inverting(QPainter *painter, const QRect &rect, DrawFn Draw)
{
    if (!painter || !rect.isValid())
        return;
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    Draw(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

void TCanvas::InvertRectangle(const QRect &rect)
{
    Inverting(FPainter, rect, [this](const QRect &r) { FPainter->drawRect(r); });
}

void TCanvas::InvertRoundRect(const QRect &rect, int cornerSize)
{
    Inverting(FPainter, rect, [this, cornerSize](const QRect &r) {
        // Qt expects radii while cornerSize is a full diameter, so 7 becomes 3.5.
        FPainter->drawRoundedRect(r, cornerSize / 2.0, cornerSize / 2.0);
    });
}

void TCanvas::InvertEllipse(const QRect &rect)
{
    Inverting(FPainter, rect, [this](const QRect &r) { FPainter->drawEllipse(r); });
}

void TCanvas::FillRect(const QRect &rect)
{
    if (!FPainter || FBrush.Style() == bsClear)
        return;
    const QColor color = ToQColor(FBrush.Color());
    if (color.isValid())
        FPainter->fillRect(rect, color);
}

void TCanvas::ApplyPen()
{
    if (!FPainter)
        return;
    const QColor color = ToQColor(FPen.Color());
    if (FPen.Style() == psClear || !color.isValid()) {
        FPainter->setPen(Qt::NoPen);
        return;
    }
    // Indexed by the pen style's numeric value, so the order must follow that enum and a new style
    // needs an entry here. psClear has already returned above.
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(color);
    pen.setWidth(FPen.Width());
    pen.setStyle(kStyles[FPen.Style()]);
    FPainter->setPen(pen);
}

void TCanvas::MoveTo(int x, int y)
{
    FPenPos = QPoint(x, y);
}

void TCanvas::LineTo(int x, int y)
{
    const QPoint to(x, y);
    if (FPainter) {
        ApplyPen();
        FPainter->drawLine(FPenPos, to);
    }
    // The position advances even without a painter, so a sequence of LineTo calls stays
    // consistent.
    FPenPos = to;
}

void TCanvas::Polyline(const QVector<QPoint> &points)
{
    if (!FPainter || points.size() < 2)
        return;
    ApplyPen();
    FPainter->drawPolyline(points.constData(), int(points.size()));
}

void TCanvas::Polygon(const QVector<QPoint> &points)
{
    if (!FPainter || points.isEmpty())
        return;
    ApplyPen();
    const QColor fill = FBrush.Style() == bsClear ? QColor() : ToQColor(FBrush.Color());
    FPainter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    FPainter->drawPolygon(points.constData(), int(points.size()));
    // Resets the brush so that the fill does not leak into later outlines drawn on the same
    // painter.
    FPainter->setBrush(Qt::NoBrush);
}

void TCanvas::SetClipRect(const QRect &rect)
{
    FClip = rect;
    if (FPainter)
        FPainter->setClipRect(rect);
}

void TCanvas::ResetClip()
{
    FClip.reset();
    // Switches off clipping on the painter altogether, including any it had before SetClipRect.
    if (FPainter)
        FPainter->setClipping(false);
}
