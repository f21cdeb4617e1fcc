#pragma once
// A thin drawing surface over QPainter with the state model the painters of this program are
// written against: a current font, pen and brush that drawing calls use, text placed by the top
// left corner of its cell, and a clip rectangle.
//
// The painter is not owned; without one the canvas only measures (with the font's metrics, which
// needs a GUI application). Drawing operations are virtual so that a recording canvas
// (RecordingCanvas.h) can stand in for the screen in tests.

#include "Graphics.h"
#include "TFont.h"

#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

class QImage;
class QPainter;

class TCanvas {
public:
    explicit TCanvas(QPainter *painter = nullptr);
    virtual ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    QPainter *Painter() const { return FPainter; }
    void SetPainter(QPainter *painter);
    // The palette that system colours are taken from (the application's by default).
    void SetPalette(const QPalette &palette) { FPalette = palette; }
    QColor ToQColor(TColor color) const;

    TFont &Font() { return FFont; }
    const TFont &Font() const { return FFont; }
    TPen &Pen() { return FPen; }
    const TPen &Pen() const { return FPen; }
    TBrush &Brush() { return FBrush; }
    const TBrush &Brush() const { return FBrush; }

    // Draws text with its cell's top left corner at (x, y) in the font colour, on the brush colour
    // unless the brush is clear.
    virtual void TextOut(int x, int y, const QString &text);
    // The same, with everything outside `clip` left untouched.
    virtual void TextRect(const QRect &clip, int x, int y, const QString &text);
    // Width and height of the text's cell with the current font; (0, 0) for empty text.
    virtual QSize TextExtent(const QString &text) const;
    int TextWidth(const QString &text) const { return TextExtent(text).width(); }
    int TextHeight(const QString &text) const { return TextExtent(text).height(); }
    // The font's average character width.
    virtual int AverageCharWidth() const;
    // True when every character of the font is equally wide.
    virtual bool FixedPitch() const;

    // The resolution fonts are scaled to: a font's pixel height is taken at 96 and multiplied by
    // PixelsPerInch / 96 (rounded). 96 on screen and in recordings.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi);
    // A target resolution for fonts (printers and their preview): a font is taken at the pixel size
    // round(points x Dpi / 72) with hinting off, so text measures linearly at any resolution, and
    // PixelsPerInch reports Dpi. 0 goes back to the screen rule above.
    int FontResolution() const { return FFontResolution; }
    void SetFontResolution(int Dpi);
    // Kerning off makes a run's width the sum of its characters' widths (the editor measures
    // that way so that line layout and hit tests agree with drawn text).
    bool Kerning() const { return FKerning; }
    void SetKerning(bool on);

    // Draws a picture with its top left corner at (x, y), or stretched over rect.
    virtual void Draw(int x, int y, const QImage &image);
    virtual void StretchDraw(const QRect &rect, const QImage &image);
    // Repeats a picture over rect from its top left corner.
    virtual void TileDraw(const QRect &rect, const QImage &image);
    // Inverts the colours inside rect (the caret's look over text).
    virtual void InvertRect(const QRect &rect);
    // The dotted focus frame just inside rect (drawn inverting).
    virtual void DrawFocusRect(const QRect &rect);
    // One-pixel outlines inside rect that invert what lies under them, so that drawing the same
    // outline again erases it. CornerSize: width and height of the ellipse that rounds a corner.
    virtual void InvertRectangle(const QRect &rect);
    virtual void InvertRoundRect(const QRect &rect, int cornerSize);
    virtual void InvertEllipse(const QRect &rect);

    // Fills with the brush (nothing when it is clear).
    virtual void FillRect(const QRect &rect);
    // Lines with the pen from the pen position; LineTo moves the pen position to its end.
    virtual void MoveTo(int x, int y);
    virtual void LineTo(int x, int y);
    QPoint PenPos() const { return FPenPos; }
    // A line with the pen through the points in turn; the pen position stays where it was.
    virtual void Polyline(const QVector<QPoint> &points);
    // A closed shape through the points: filled with the brush (unless clear), outlined with the pen.
    virtual void Polygon(const QVector<QPoint> &points);

    // Drawing is limited to `rect` until ResetClip.
    virtual void SetClipRect(const QRect &rect);
    virtual void ResetClip();
    std::optional<QRect> ClipRect() const { return FClip; }

    // Runs after every change of the font, the pen or the brush, once the canvas has taken it in.
    // A printer puts its colour treatment here while it draws a page (it may change the values
    // again; that change does not call the handler a second time).
    std::function<void()> OnChange;

    // A number no other canvas of this process has: caches of measurements tell canvases apart
    // by it (an address may be reused by the next canvas).
    std::uint64_t Serial() const { return FSerial; }

protected:
    // Called after the font, pen or brush changed.
    virtual void FontChanged() {}
    virtual void PenChanged() {}
    virtual void BrushChanged() {}

private:
    void ApplyPen();
    void NotifyChange();

    QPainter *FPainter;
    std::optional<QPalette> FPalette;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    QPoint FPenPos;
    std::optional<QRect> FClip;
    int FPixelsPerInch = 96;
    int FFontResolution = 0;
    bool FKerning = true;
    bool FNotifying = false;
    std::uint64_t FSerial;
    // The QFont of the current font, rebuilt only after a change.
    mutable std::optional<QFont> FQFont;
    QFont CurrentQFont() const;
};
