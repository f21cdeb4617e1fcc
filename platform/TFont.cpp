/*
 * Holds the values of a font and turns them into a QFont. Each setter compares first and raises
 * Changed only for a different value, so a slot that sets the same value again does not loop.
 * SetSize goes through SetHeight, so the stored height stays the one source for Size, SameAs and
 * ToQFont.
 */
#include "TFont.h"

#include "Graphics.h"

#include <cstdlib>

namespace {
constexpr int kPixelsPerInch = 96;
}

TFont::TFont(QObject *owner) : QObject(owner) {}

int TFont::Size() const
{
    // The default height -13 gives -13 * 72 / 96 = -9.75, rounded to -10, so 10 points.
    return -platform::MulDiv(FHeight, 72, kPixelsPerInch);
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset != FCharset) {
        FCharset = charset;
        emit Changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color != FColor) {
        FColor = color;
        emit Changed();
    }
}

void TFont::SetHeight(int height)
{
    if (height != FHeight) {
        FHeight = height;
        emit Changed();
    }
}

void TFont::SetName(const QString &name)
{
    if (name != FName) {
        FName = name;
        emit Changed();
    }
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch != FPitch) {
        FPitch = pitch;
        emit Changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (style != FStyle) {
        FStyle = style;
        emit Changed();
    }
}

void TFont::SetSize(int size)
{
    SetHeight(-platform::MulDiv(size, kPixelsPerInch, 72));
}

bool TFont::SameAs(const TFont &other) const
{
    return FCharset == other.FCharset && FColor == other.FColor && FHeight == other.FHeight
           && FName == other.FName && FPitch == other.FPitch && FStyle == other.FStyle;
}

void TFont::Assign(const TFont &source)
{
    if (&source == this || SameAs(source))
        return;
    // The fields are copied directly, since calling the setters would raise Changed once per
    // differing value.
    FCharset = source.FCharset;
    FColor = source.FColor;
    FHeight = source.FHeight;
    FName = source.FName;
    FPitch = source.FPitch;
    FStyle = source.FStyle;
    emit Changed();
}

QFont TFont::ToQFont() const
{
    // Color, charset and pitch are not carried over; with height 0 the QFont keeps its default
    // size.
    QFont font(FName);
    // A positive height counts the whole cell; it is taken as the character height here.
    if (FHeight != 0)
        font.setPixelSize(std::abs(FHeight));
    font.setBold(FStyle.testFlag(fsBold));
    font.setItalic(FStyle.testFlag(fsItalic));
    font.setUnderline(FStyle.testFlag(fsUnderline));
    font.setStrikeOut(FStyle.testFlag(fsStrikeOut));
    return font;
}
