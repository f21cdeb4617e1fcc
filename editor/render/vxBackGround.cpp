/*
 * Paints an area as a flat colour, a two-colour gradient or a picture, depending on the fill
 * style. A gradient is worked out as a strip of colours, written to an image one pixel thick and
 * stretched over the target, so its cost follows the length of one side, not the area. Setters and
 * Assign store the new state and then go through Changed, which calls OnChange if one is set.
 */
#include "vxBackGround.h"

#include "TCanvas.h"

#include <QColor>

namespace {

// The canvas resolves the colour first, because system colours carry no channels to interpolate.
// An invalid result becomes black. Red goes in the low byte, the layout GradientStrip unpacks.
TColor ToRgb(const TCanvas &Canvas, TColor Colour)
{
    const QColor c = Canvas.ToQColor(Colour);
    if (!c.isValid())
        return TColor(0);
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

std::vector<TColor> GradientStrip(TColor FromColour, TColor ToColour, int N)
{
    std::vector<TColor> strip;
    if (N <= 0)
        return strip;
    strip.reserve(std::size_t(N));
    const int from[3] = {FromColour & 0xFF, (FromColour >> 8) & 0xFF, (FromColour >> 16) & 0xFF};
    const int to[3] = {ToColour & 0xFF, (ToColour >> 8) & 0xFF, (ToColour >> 16) & 0xFF};
    for (int s = 0; s < N; ++s) {
        int channel[3];
        // Multiplying before dividing keeps the fraction. From 255 to 0 with N = 4 a channel gives
        // 255, 192, 128, 64: s stops at N - 1, so the end colour itself is not reached.
        for (int k = 0; k < 3; ++k)
            channel[k] = from[k] + (to[k] - from[k]) * s / N; // C++ division truncates toward zero
        strip.push_back(TColor(channel[0] | (channel[1] << 8) | (channel[2] << 16)));
    }
    return strip;
}

void GradientFill(TCanvas &Canvas, const QRect &Rect, TColor FromColour, bool Vertical, TColor ToColour)
{
    if (Rect.isEmpty())
        return;
    if (const auto clip = Canvas.ClipRect(); clip && !clip->intersects(Rect))
        return;
    const int n = Vertical ? Rect.height() : Rect.width();
    const std::vector<TColor> strip = GradientStrip(ToRgb(Canvas, FromColour), ToRgb(Canvas, ToColour), n);
    QImage image(Vertical ? 1 : n, Vertical ? n : 1, QImage::Format_RGB32);
    for (int s = 0; s < n; ++s) {
        const int c = strip[std::size_t(s)];
        const QRgb rgb = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        image.setPixel(Vertical ? 0 : s, Vertical ? s : 0, rgb);
    }
    Canvas.StretchDraw(Rect, image);
}

void TvxBackGround::SetBitmap(const QImage &Value)
{
    // Unlike the other setters, this one compares nothing, so setting the same picture again also
    // notifies.
    FBitmap = Value;
    Changed();
}

void TvxBackGround::SetFillStyle(TFillStyle Value)
{
    if (Value == FFillStyle)
        return;
    FFillStyle = Value;
    Changed();
}

void TvxBackGround::SetGradColor(TColor Value)
{
    if (Value == FGradColor)
        return;
    FGradColor = Value;
    Changed();
}

bool TvxBackGround::IsPlain() const
{
    switch (FFillStyle) {
    case ::fstNone:
        return true;
    case ::fstHorzGradient:
    case ::fstVertGradient:
        return false;
    default:
        return FBitmap.isNull();
    }
}

void TvxBackGround::FillRect(TCanvas &Canvas, const QRect &Rect, TColor Colour) const
{
    switch (FFillStyle) {
    case ::fstHorzGradient:
    case ::fstVertGradient:
        GradientFill(Canvas, Rect, Colour, FFillStyle == ::fstVertGradient, FGradColor);
        return;
    case ::fstTile:
        if (FBitmap.isNull() || FBitmap.width() <= 0 || FBitmap.height() <= 0)
            return;
        // Tiling starts at the corner of Rect, so the pattern moves with it. A width of 100 and a
        // picture 40 wide give columns at offsets 0, 40 and 80.
        for (int y = Rect.top(); y <= Rect.bottom(); y += FBitmap.height())
            for (int x = Rect.left(); x <= Rect.right(); x += FBitmap.width())
                Canvas.Draw(x, y, FBitmap);
        return;
    case ::fstStretch:
        if (!FBitmap.isNull())
            Canvas.StretchDraw(Rect, FBitmap);
        return;
    case ::fstNone:
    case ::fstCenter:
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(Colour);
        Canvas.FillRect(Rect);
        // The colour is already down and shows around a smaller picture. A larger one gets a
        // negative offset: 160 wide in 100 starts 30 pixels left of Rect.
        if (FFillStyle == ::fstCenter && !FBitmap.isNull())
            Canvas.Draw(Rect.left() + (Rect.width() - FBitmap.width()) / 2,
                        Rect.top() + (Rect.height() - FBitmap.height()) / 2, FBitmap);
        return;
    }
}

void TvxBackGround::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TvxBackGround *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Fields are written directly, not through the setters, so listeners get one call, after all
    // three agree.
    FGradColor = other->FGradColor;
    FBitmap = other->FBitmap;
    FFillStyle = other->FFillStyle;
    Changed();
}

void TvxBackGround::Changed()
{
    if (OnChange)
        OnChange();
}
