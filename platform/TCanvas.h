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

protected:
    // Called after the font, pen or brush changed.
    virtual void FontChanged() {}
    virtual void PenChanged() {}
    virtual void BrushChanged() {}

private:
    void ApplyPen();

    QPainter *FPainter;
    std::optional<QPalette> FPalette;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    QPoint FPenPos;
    std::optional<QRect> FClip;
    int FPixelsPerInch = 96;
    bool FKerning = true;
    // The QFont of the current font, rebuilt only after a change.
    mutable std::optional<QFont> FQFont;
    QFont CurrentQFont() const;
};
