#pragma once
// Test support for painting: a control painted onto the fixed-metrics recording canvas, and the
// real widget shown offscreen with its picture grabbed.

#include "LayoutTestSupport.h"

#include "RecordingCanvas.h"

#include <QApplication>
#include <QImage>
#include <QResizeEvent>
#include <QWidget>

#include <utility>
#include <vector>

namespace painttest {

// A FillRect of the log with the brush colour it was made in.
struct Fill {
    QRect Rect;
    QString Color;
};

// The fills of a recording, with the brush colour each was made in.
inline std::vector<Fill> Fills(const QStringList &Log)
{
    std::vector<Fill> fills;
    QString color = QStringLiteral("clWhite");
    bool clear = false;
    for (const QString &line : Log) {
        if (line.startsWith(QLatin1String("Brush.Color=")))
            color = line.mid(12);
        else if (line == QLatin1String("Brush.Style=bsClear"))
            clear = true;
        else if (line == QLatin1String("Brush.Style=bsSolid"))
            clear = false;
        else if (line.startsWith(QLatin1String("FillRect(")) && !clear) {
            const QStringList n = line.mid(9, line.size() - 10).split(QLatin1Char(','));
            fills.push_back({QRect(QPoint(n[0].toInt(), n[1].toInt()), QPoint(n[2].toInt() - 1, n[3].toInt() - 1)), color});
        }
    }
    return fills;
}

// Resizes a control that is not shown and lays its viewport out at once (a hidden widget would
// do so only when shown).
inline void Resize(QWidget &Widget, int Width, int Height)
{
    const QSize old = Widget.size();
    Widget.resize(Width, Height);
    QResizeEvent event(Widget.size(), old);
    QCoreApplication::sendEvent(&Widget, &event);
}

// Paints the whole view of Memo on a recording canvas (10-pixel characters, 16-pixel lines).
inline QStringList PaintLog(TCustomSyntaxMemo &Memo, TRecordingCanvas &Canvas)
{
    Canvas.SetCharWidth(10);
    Canvas.SetLineHeight(16);
    Canvas.ClearLog();
    Memo.Paint(Canvas, Memo.viewport()->rect());
    return Canvas.Log();
}

// Shows the widget offscreen with the focus, and lets it paint.
inline void ShowFocused(QWidget &Widget)
{
    Widget.show();
    Widget.activateWindow();
    Widget.setFocus();
    memotest::WaitFor([&] { return Widget.hasFocus(); }, 2000);
    QApplication::processEvents();
}

// The client pixels of the viewport as painted now.
inline QImage Picture(TCustomSyntaxMemo &Memo)
{
    QApplication::processEvents();
    return Memo.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline bool Near(QRgb A, QColor B, int Tolerance)
{
    return std::abs(qRed(A) - B.red()) <= Tolerance && std::abs(qGreen(A) - B.green()) <= Tolerance
        && std::abs(qBlue(A) - B.blue()) <= Tolerance;
}

// Pixels inside Cell that are (nearly) Color.
inline int CountIn(const QImage &Image, const QRect &Cell, QColor Color, int Tolerance = 8)
{
    int n = 0;
    const QRect r = Cell.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Near(Image.pixel(x, y), Color, Tolerance))
                ++n;
    return n;
}

// The cells of characters [From, To) of Line, as the control computes them.
inline QRect Cells(TCustomSyntaxMemo &Memo, int Line, int From, int To)
{
    const QPoint a = Memo.CaretPosToPixel(QPoint(From, Line));
    const QPoint b = Memo.CaretPosToPixel(QPoint(To, Line));
    const int h = Memo.GetSubLineHeightAt(QPoint(From, Line));
    return QRect(QPoint(a.x(), a.y()), QPoint(b.x() - 1, a.y() + h - 1));
}

} // namespace painttest
