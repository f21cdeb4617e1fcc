#pragma once
// Colours on screen, pens and brushes: the small drawing vocabulary of the canvas (TCanvas.h).
//
// TColor keeps the layout 0x00BBGGRR. A system colour (0x80000000 | index) takes its value from
// the application's palette, or from the classic desktop colours when there is no GUI; clNone
// (and clDefault) is no colour at all, which maps to an invalid QColor.

#include "TColor.h"

#include <QColor>
#include <QPalette>

#include <functional>

namespace platform {

// The colour as shown: system colours resolved through `palette`.
QColor ColorToQColor(TColor color, const QPalette &palette);
// The same with the application's palette (classic colours without a GUI application).
QColor ColorToQColor(TColor color);
// Back to 0x00BBGGRR; an invalid colour is clNone.
TColor QColorToColor(const QColor &color);
// The 0x00BBGGRR value a colour shows as; clNone and clDefault stay as they are.
int32_t ColorToRGB(TColor color);
// a * b / c rounded half away from zero, in 64 bits (point/pixel conversions).
int MulDiv(int a, int b, int c);

} // namespace platform

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

// The canvas's line settings. Setting a different value reports the change to the canvas.
class TPen {
public:
    TColor Color() const { return FColor; }
    int Width() const { return FWidth; }
    TPenStyle Style() const { return FStyle; }
    void SetColor(TColor color);
    void SetWidth(int width); // at least 1
    void SetStyle(TPenStyle style);
    void Assign(const TPen &source);

    std::function<void()> OnChange;

private:
    void Changed();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

// The canvas's fill settings: the colour behind text and of filled rectangles.
class TBrush {
public:
    TColor Color() const { return FColor; }
    TBrushStyle Style() const { return FStyle; }
    // A colour other than clNone makes the brush solid; clNone makes it clear.
    void SetColor(TColor color);
    void SetStyle(TBrushStyle style);
    void Assign(const TBrush &source);

    std::function<void()> OnChange;

private:
    void Changed();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};
