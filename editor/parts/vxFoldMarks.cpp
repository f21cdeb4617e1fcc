#include "vxFoldMarks.h"

#include "TCanvas.h"

#include <QColor>

namespace {

// The picture with its transparent colour (the bottom-left pixel) made see-through.
QImage Transparent(const QImage &Picture)
{
    QImage image = Picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key)
                row[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

} // namespace

void DrawGutterFoldMarks(TCanvas &Canvas, const QRect &LineRect, const QRect &ButtonRect, int State, int PrevState,
                         const TFoldMarkSettings &Settings)
{
    if (State == -3)
        return;
    const int bottom = LineRect.bottom() + 1;
    if (Settings.ShowCollapseLine) {
        Canvas.Pen().Assign(Settings.CollapsePen);
        const int x = ButtonRect.left() + ButtonRect.width() / 2;
        // Inside or at the end of a fold, and a start right after other folded text, join the
        // line above; a fold start after open text begins at the middle of its line.
        const bool fromTop = State < 0 || PrevState != -3;
        const int top = fromTop ? LineRect.top() : LineRect.top() + LineRect.height() / 2;
        Canvas.MoveTo(x, top);
        Canvas.LineTo(x, bottom);
        if (State == -1) {
            const int y = bottom - Settings.CollapsePen.Width();
            Canvas.MoveTo(x, y);
            Canvas.LineTo(ButtonRect.right() + 1, y);
        }
    }
    if (State != 0 && State != 1)
        return;
    if (Settings.ExpandButtons.isNull()) {
        Canvas.Brush().SetStyle(bsClear);
        Canvas.TextOut(ButtonRect.left(), ButtonRect.top(), State == 0 ? QStringLiteral("-") : QStringLiteral("+"));
        return;
    }
    const int width = Settings.ExpandButtons.width() / 2;
    const QImage picture =
        Settings.ExpandButtons.copy(QRect(State * width, 0, width, Settings.ExpandButtons.height()));
    Canvas.Draw(ButtonRect.left(), ButtonRect.top(), Transparent(picture));
}
