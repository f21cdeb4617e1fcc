/*
 * Turns canvas calls into lines of text, appended to FLog in call order. A drawing call adds one
 * line, and the calls that move the pen position or change the clip also run the TCanvas version
 * first. The three change hooks compare the current font, pen or brush with a remembered copy, log
 * only the values that differ and then renew the copy. ClearLog leaves these copies alone, so a
 * value set before it is not logged again until it changes.
 */
#include "RecordingCanvas.h"

#include <QImage>

namespace {

// QRect::right() is left + width - 1, so the exclusive edge is built from the width: QRect(10, 0,
// 50, 16) gives "10,0,60,16".
QString RectText(const QRect &rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.left()).arg(rect.top()).arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}

// Both tables are indexed by the numeric value of the style, so their order must follow the enums.
const char *const kPenStyles[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"};
const char *const kBrushStyles[] = {"bsSolid", "bsClear"};

// An empty list gives an empty string, so the logged call then reads "Polyline()".
QString PointsText(const QVector<QPoint> &points)
{
    QStringList parts;
    for (const QPoint &point : points)
        parts << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    return parts.join(QLatin1Char(';'));
}

} // namespace

// The copies start from the canvas's own initial state, so the first change logs only what differs
// from it.
TRecordingCanvas::TRecordingCanvas()
    : FFontSeen{Font().Charset(), Font().Color(), Font().Height(), Font().Name(), Font().Style()},
      FPenSeen(Pen()), FBrushSeen(Brush())
{
    // Assign on the copies must not notify anyone: a handler taken over from the canvas's pen or
    // brush could re-enter the change hooks.
    FPenSeen.OnChange = nullptr;
    FBrushSeen.OnChange = nullptr;
}

QString TRecordingCanvas::ColorText(TColor color)
{
    QString name;
    if (platform::ColorToIdent(color, name))
        return name;
    // The unsigned cast keeps a value with the top bit set at eight digits instead of giving it a
    // minus sign.
    return QLatin1Char('$') + QStringLiteral("%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Names are added in a fixed order, so equal sets give equal text; the empty set gives "[]".
QString TRecordingCanvas::StyleText(TFontStyles style)
{
    QStringList names;
    if (style.testFlag(fsBold))
        names << QStringLiteral("fsBold");
    if (style.testFlag(fsItalic))
        names << QStringLiteral("fsItalic");
    if (style.testFlag(fsUnderline))
        names << QStringLiteral("fsUnderline");
    if (style.testFlag(fsStrikeOut))
        names << QStringLiteral("fsStrikeOut");
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Filters by the start of the line, so a TextOut whose text contains "Pen." stays, as do MoveTo
// and clip lines.
QStringList TRecordingCanvas::Drawing() const
{
    QStringList lines;
    for (const QString &line : FLog) {
        if (!line.startsWith(QLatin1String("Font.")) && !line.startsWith(QLatin1String("Pen."))
            && !line.startsWith(QLatin1String("Brush.")))
            lines << line;
    }
    return lines;
}

void TRecordingCanvas::FontChanged()
{
    const TFont &font = Font();
    if (font.Charset() != FFontSeen.Charset)
        FLog << QStringLiteral("Font.Charset=%1").arg(int(font.Charset()));
    if (font.Color() != FFontSeen.Color)
        FLog << QStringLiteral("Font.Color=") + ColorText(font.Color());
    if (font.Height() != FFontSeen.Height)
        FLog << QStringLiteral("Font.Height=%1").arg(font.Height());
    if (font.Name() != FFontSeen.Name)
        FLog << QStringLiteral("Font.Name=") + font.Name();
    if (font.Style() != FFontSeen.Style)
        FLog << QStringLiteral("Font.Style=") + StyleText(font.Style());
    // Renewed after all comparisons. With a stale copy, going from black to red and back would log
    // the red but not the return to black.
    FFontSeen = {font.Charset(), font.Color(), font.Height(), font.Name(), font.Style()};
}

void TRecordingCanvas::PenChanged()
{
    const TPen &pen = Pen();
    if (pen.Color() != FPenSeen.Color())
        FLog << QStringLiteral("Pen.Color=") + ColorText(pen.Color());
    if (pen.Style() != FPenSeen.Style())
        FLog << QStringLiteral("Pen.Style=") + QLatin1String(kPenStyles[pen.Style()]);
    if (pen.Width() != FPenSeen.Width())
        FLog << QStringLiteral("Pen.Width=%1").arg(pen.Width());
    FPenSeen.Assign(pen);
}

void TRecordingCanvas::BrushChanged()
{
    const TBrush &brush = Brush();
    if (brush.Color() != FBrushSeen.Color())
        FLog << QStringLiteral("Brush.Color=") + ColorText(brush.Color());
    if (brush.Style() != FBrushSeen.Style())
        FLog << QStringLiteral("Brush.Style=") + QLatin1String(kBrushStyles[brush.Style()]);
    FBrushSeen.Assign(brush);
}

// Counts UTF-16 units: "abc" with the initial metrics measures 24 by 16. Empty text has no height
// either, not one line's height.
QSize TRecordingCanvas::TextExtent(const QString &text) const
{
    if (text.isEmpty())
        return QSize(0, 0);
    return QSize(int(text.size()) * FCharWidth, FLineHeight);
}

void TRecordingCanvas::Draw(int x, int y, const QImage &image)
{
    FLog << QStringLiteral("Draw(%1,%2,%3,%4)").arg(x).arg(y).arg(image.width()).arg(image.height());
}

void TRecordingCanvas::StretchDraw(const QRect &rect, const QImage &image)
{
    // Adding 1 to right() and bottom() gives the same exclusive edges as RectText.
    FLog << QStringLiteral("StretchDraw(%1,%2,%3,%4;%5,%6)")
                .arg(rect.left())
                .arg(rect.top())
                .arg(rect.right() + 1)
                .arg(rect.bottom() + 1)
                .arg(image.width())
                .arg(image.height());
}

void TRecordingCanvas::TileDraw(const QRect &rect, const QImage &image)
{
    FLog << QStringLiteral("TileDraw(%1;%2,%3)").arg(RectText(rect)).arg(image.width()).arg(image.height());
}

void TRecordingCanvas::InvertRect(const QRect &rect)
{
    FLog << QStringLiteral("InvertRect(%1)").arg(RectText(rect));
}

void TRecordingCanvas::DrawFocusRect(const QRect &rect)
{
    FLog << QStringLiteral("FocusRect(%1)").arg(RectText(rect));
}

void TRecordingCanvas::InvertRectangle(const QRect &rect)
{
    FLog << QStringLiteral("InvertRectangle(%1)").arg(RectText(rect));
}

void TRecordingCanvas::InvertRoundRect(const QRect &rect, int cornerSize)
{
    FLog << QStringLiteral("InvertRoundRect(%1;%2)").arg(RectText(rect)).arg(cornerSize);
}

void TRecordingCanvas::InvertEllipse(const QRect &rect)
{
    FLog << QStringLiteral("InvertEllipse(%1)").arg(RectText(rect));
}

void TRecordingCanvas::TextOut(int x, int y, const QString &text)
{
    // The text is inserted last, because a "%1" inside it would be taken for a placeholder by a
    // later arg().
    FLog << QStringLiteral("TextOut(%1,%2,'%3')").arg(x).arg(y).arg(text);
}

void TRecordingCanvas::TextRect(const QRect &clip, int x, int y, const QString &text)
{
    FLog << QStringLiteral("TextRect(%1;%2,%3,'%4')").arg(RectText(clip)).arg(x).arg(y).arg(text);
}

void TRecordingCanvas::FillRect(const QRect &rect)
{
    FLog << QStringLiteral("FillRect(%1)").arg(RectText(rect));
}

void TRecordingCanvas::MoveTo(int x, int y)
{
    // LineTo relies on the base class for the pen position too, so both calls must reach it.
    TCanvas::MoveTo(x, y);
    FLog << QStringLiteral("MoveTo(%1,%2)").arg(x).arg(y);
}

void TRecordingCanvas::LineTo(int x, int y)
{
    TCanvas::LineTo(x, y); // no painter: only moves the pen position
    FLog << QStringLiteral("LineTo(%1,%2)").arg(x).arg(y);
}

void TRecordingCanvas::Polyline(const QVector<QPoint> &points)
{
    FLog << QStringLiteral("Polyline(%1)").arg(PointsText(points));
}

void TRecordingCanvas::Polygon(const QVector<QPoint> &points)
{
    FLog << QStringLiteral("Polygon(%1)").arg(PointsText(points));
}

void TRecordingCanvas::SetClipRect(const QRect &rect)
{
    TCanvas::SetClipRect(rect);
    FLog << QStringLiteral("ClipRect(%1)").arg(RectText(rect));
}

void TRecordingCanvas::ResetClip()
{
    TCanvas::ResetClip();
    FLog << QStringLiteral("ResetClip");
}
