/*
 * Converts TColor values to QColor and back, and reports changes of pen and brush settings. A
 * conversion first filters out the no-colour values, then separates system colours, looked up by
 * index in one table, from plain 0x00BBGGRR values, whose bytes are unpacked directly. ColorToRGB
 * takes system colours through the QColor form, so it follows the same table and palette. Pens and
 * brushes store a setting only when it differs, and call OnChange, if one is set, once their
 * fields are up to date.
 */
#include "Graphics.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace platform {

namespace {

// Where each system colour comes from in a palette, by index (0x80000000 | index).
struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb classic; // the classic desktop colour, used without a GUI application
};

// The position in the table is the colour's index, so inserting, dropping or moving an entry
// shifts the meaning of those after it; the placeholder at 25 keeps 26 on the Link role. The
// classic values are written 0xRRGGBB, the reverse byte order of a TColor. Example: 0x8000000D has
// index 13, the Highlight entry with classic colour 0x0078D7.
constexpr SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button, 0xC8C8C8},            // clScrollBar
    {QPalette::Active, QPalette::Window, 0x000000},            // clBackground
    {QPalette::Active, QPalette::Highlight, 0x99B4D1},         // clActiveCaption
    {QPalette::Inactive, QPalette::Mid, 0xBFCDDB},             // clInactiveCaption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},            // clMenu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},              // clWindow
    {QPalette::Active, QPalette::Shadow, 0x646464},            // clWindowFrame
    {QPalette::Active, QPalette::WindowText, 0x000000},        // clMenuText
    {QPalette::Active, QPalette::Text, 0x000000},              // clWindowText
    {QPalette::Active, QPalette::HighlightedText, 0x000000},   // clCaptionText
    {QPalette::Active, QPalette::Window, 0xB4B4B4},            // clActiveBorder
    {QPalette::Inactive, QPalette::Window, 0xF4F7FC},          // clInactiveBorder
    {QPalette::Active, QPalette::Dark, 0xABABAB},              // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight, 0x0078D7},         // clHighlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},   // clHighlightText
    {QPalette::Active, QPalette::Button, 0xF0F0F0},            // clBtnFace
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},              // clBtnShadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},            // clGrayText
    {QPalette::Active, QPalette::ButtonText, 0x000000},        // clBtnText
    {QPalette::Inactive, QPalette::HighlightedText, 0x000000}, // clInactiveCaptionText
    {QPalette::Active, QPalette::Light, 0xFFFFFF},             // clBtnHighlight
    {QPalette::Active, QPalette::Shadow, 0x696969},            // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},          // cl3DLight
    {QPalette::Active, QPalette::ToolTipText, 0x000000},       // clInfoText
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},       // clInfoBk
    {QPalette::Active, QPalette::Window, 0x000000},            // (unused index 25)
    {QPalette::Active, QPalette::Link, 0x0066CC},              // clHotLight
    {QPalette::Active, QPalette::Highlight, 0xB9D1EA},         // clGradientActiveCaption
    {QPalette::Inactive, QPalette::Mid, 0xD7E4F2},             // clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight, 0x3399FF},         // clMenuHighlight
    {QPalette::Active, QPalette::Window, 0xF0F0F0},            // clMenuBar
};

bool IsNoColor(TColor color)
{
    return color == clNone || color == clDefault;
}

bool IsSystemColor(TColor color)
{
    return (uint32_t(color) & 0xFF000000u) == 0x80000000u;
}

QColor FromBGR(uint32_t bgr)
{
    // Red is the lowest byte: 0x00563412 gives red 0x12, green 0x34 and blue 0x56.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

bool HasGuiApplication()
{
    // A plain QCoreApplication, or no application object at all, fails the cast, and the caller
    // then uses the classic colours.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    // Has to come first: the masking at the end would turn clNone and clDefault into valid
    // colours.
    if (IsNoColor(color))
        return QColor();
    if (IsSystemColor(color)) {
        const uint32_t index = uint32_t(color) & 0xFFu;
        // The mask lets through 0 to 255 but the table ends at 30; a higher index shows as black.
        if (index >= std::size(kSystemColors))
            return QColor(Qt::black);
        const SystemColor &entry = kSystemColors[index];
        return palette.color(entry.group, entry.role);
    }
    // The high byte of other values (palette-relative forms) does not change the colour.
    return FromBGR(uint32_t(color) & 0xFFFFFFu);
}

QColor ColorToQColor(TColor color)
{
    if (IsNoColor(color))
        return QColor();
    if (!IsSystemColor(color))
        return FromBGR(uint32_t(color) & 0xFFFFFFu);
    if (HasGuiApplication())
        return ColorToQColor(color, QGuiApplication::palette());
    const uint32_t index = uint32_t(color) & 0xFFu;
    if (index >= std::size(kSystemColors))
        return QColor(Qt::black);
    return QColor::fromRgb(kSystemColors[index].classic);
}

TColor QColorToColor(const QColor &color)
{
    if (!color.isValid())
        return clNone;
    // Alpha has no place in a TColor and is dropped.
    return TColor(int32_t(color.red() | (color.green() << 8) | (color.blue() << 16)));
}

int32_t ColorToRGB(TColor color)
{
    if (IsNoColor(color))
        return color;
    if (!IsSystemColor(color))
        return int32_t(uint32_t(color) & 0xFFFFFFu);
    // Example without a GUI application: 0x8000000D resolves to the classic 0x0078D7 and comes
    // back with its bytes swapped, as 0xD77800.
    return QColorToColor(ColorToQColor(color));
}

// Rounds on magnitudes and puts the sign back last, because integer division cuts toward zero.
// MulDiv(-7, 1, 2): the magnitude is (7 + 1) / 2 = 4, so the result is -4. A zero divisor gives
// -1. The quotient has to fit an int.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return int(negative ? -magnitude : magnitude);
}

} // namespace platform

// ---- TPen ----

void TPen::Changed()
{
    if (OnChange)
        OnChange();
}

void TPen::SetColor(TColor color)
{
    if (color != FColor) {
        FColor = color;
        Changed();
    }
}

void TPen::SetWidth(int width)
{
    // Clamped before the comparison, so SetWidth(0) on a pen of width 1 reports nothing.
    width = std::max(width, 1);
    if (width != FWidth) {
        FWidth = width;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle style)
{
    if (style != FStyle) {
        FStyle = style;
        Changed();
    }
}

// Reports once for all three settings. OnChange is not copied, so this pen keeps reporting to its
// own listener.
void TPen::Assign(const TPen &source)
{
    if (source.FColor == FColor && source.FWidth == FWidth && source.FStyle == FStyle)
        return;
    FColor = source.FColor;
    FWidth = source.FWidth;
    FStyle = source.FStyle;
    Changed();
}

// ---- TBrush ----

void TBrush::Changed()
{
    if (OnChange)
        OnChange();
}

void TBrush::SetColor(TColor color)
{
    // The style is derived on each call, so setting the colour it already has on a brush cleared
    // by SetStyle makes it solid again and reports a change.
    const TBrushStyle style = color == clNone ? bsClear : bsSolid;
    if (color != FColor || style != FStyle) {
        FColor = color;
        FStyle = style;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style != FStyle) {
        FStyle = style;
        Changed();
    }
}

// Copies the style as it stands instead of deriving it from the colour; OnChange stays this
// brush's own.
void TBrush::Assign(const TBrush &source)
{
    if (source.FColor == FColor && source.FStyle == FStyle)
        return;
    FColor = source.FColor;
    FStyle = source.FStyle;
    Changed();
}
