/*
 * Keeps pictures as ARGB cells of one size, with the transparent colour already cleared to alpha
 * 0. Add masks a picture before painting it into its cell, so Draw needs no colour key. Split cuts
 * a strip with the same masking but stores nothing in the list.
 */
#include "ImageList.h"

#include "Graphics.h"
#include "TCanvas.h"

#include <QPainter>

TImageList::TImageList(int Width, int Height, QObject *Owner)
    : QObject(Owner), FWidth(std::max(Width, 1)), FHeight(std::max(Height, 1))
{
}

QImage TImageList::Masked(const QImage &Image, TColor Transparent)
{
    QImage result = Image.convertToFormat(QImage::Format_ARGB32);
    if (Transparent == clNone || result.isNull())
        return result;
    // The bottom row exists only because null images have returned above.
    const QRgb key = Transparent == clDefault ? result.pixel(0, result.height() - 1)
                                              : platform::ColorToQColor(Transparent).rgb();
    // Alpha is forced to opaque on both sides, so only the colour is compared.
    for (int y = 0; y < result.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((row[x] | 0xFF000000u) == (key | 0xFF000000u) && qAlpha(row[x]) != 0)
                row[x] = 0;
    }
    return result;
}

QList<QImage> TImageList::Split(const QImage &Image, int Width, TColor Transparent)
{
    QList<QImage> parts;
    if (Image.isNull() || Width <= 0)
        return parts;
    // Masked once as a whole, so clDefault means the strip's bottom-left pixel for every part.
    // Columns that do not fill a part are dropped: 50 pixels at Width 16 give 3 parts.
    const QImage masked = Masked(Image, Transparent);
    for (int x = 0; x + Width <= masked.width(); x += Width)
        parts << masked.copy(x, 0, Width, masked.height());
    return parts;
}

int TImageList::Add(const QImage &Image, TColor Transparent)
{
    QImage cell(FWidth, FHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the fill also pads smaller pictures.
    cell.fill(Qt::transparent);
    {
        QPainter painter(&cell);
        painter.drawImage(0, 0, Masked(Image, Transparent));
    }
    FImages << cell;
    emit Changed();
    return int(FImages.size()) - 1;
}

void TImageList::Clear()
{
    if (FImages.isEmpty())
        return;
    FImages.clear();
    emit Changed();
}

QImage TImageList::Image(int Index) const { return Index >= 0 && Index < Count() ? FImages.at(Index) : QImage(); }

void TImageList::Draw(TCanvas &Canvas, int X, int Y, int Index) const
{
    if (Index >= 0 && Index < Count())
        Canvas.Draw(X, Y, FImages.at(Index));
}
