#pragma once
// The background of the editor's text area (and of its ruler): a plain colour, a horizontal or
// vertical gradient, or a picture drawn centred, tiled or stretched. GradientFill is shared with
// the gutter's bands.

#include "Components.h"
#include "TColor.h"

#include <QImage>
#include <QRect>

#include <functional>

class TCanvas;

enum TFillStyle { fstNone, fstHorzGradient, fstVertGradient, fstCenter, fstTile, fstStretch };

class TvxBackGround : public TPersistent {
    Q_OBJECT
public:
    enum TFillStyleValue { fstNone, fstHorzGradient, fstVertGradient, fstCenter, fstTile, fstStretch };
    Q_ENUM(TFillStyleValue)

private:
    Q_PROPERTY(TFillStyleValue FillStyle READ FillStyleValue WRITE SetFillStyleValue)
    Q_PROPERTY(TColor GradColor READ GradColor WRITE SetGradColor)
    Q_CLASSINFO("default:FillStyle", "fstNone")
    Q_CLASSINFO("default:GradColor", "$FF0000")

public:
    explicit TvxBackGround(QObject *Owner = nullptr) : TPersistent(Owner) {}

    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &Value);
    TFillStyle FillStyle() const { return FFillStyle; }
    void SetFillStyle(TFillStyle Value);
    TColor GradColor() const { return FGradColor; }
    void SetGradColor(TColor Value);

    // Paints the background into Rect over Colour.
    void FillRect(TCanvas &Canvas, const QRect &Rect, TColor Colour) const;
    // True for fstNone and for the picture styles without a picture.
    bool IsPlain() const;

    // Copies GradColor, the picture and FillStyle, then notifies.
    void Assign(const TPersistent *Source) override;

    // Called after every change (the control turns double buffering on and repaints).
    std::function<void()> OnChange;

private:
    TFillStyleValue FillStyleValue() const { return TFillStyleValue(FFillStyle); }
    void SetFillStyleValue(TFillStyleValue Value) { SetFillStyle(TFillStyle(Value)); }
    void Changed();

    QImage FBitmap;
    TFillStyle FFillStyle = ::fstNone;
    TColor FGradColor = TColor(0xFF0000);
};

// The colours of a gradient strip N pixels long: pixel s takes, per channel,
// From + (To - From) * s / N, truncated toward zero. Colours as 0x00BBGGRR, system colours resolved.
std::vector<TColor> GradientStrip(TColor FromColour, TColor ToColour, int N);
// Fills Rect with the strip, repeated along every column (Vertical) or row. Nothing when Rect is
// empty or outside the canvas's clip.
void GradientFill(TCanvas &Canvas, const QRect &Rect, TColor FromColour, bool Vertical, TColor ToColour);
