#pragma once
// A list of equally sized pictures drawn by index: the images of gutter objects, bookmarks and
// formatted hints. A picture added with a transparent colour keeps that colour out when drawn.

#include "TColor.h"

#include <QImage>
#include <QList>
#include <QObject>

class TCanvas;

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(int Width = 16, int Height = 16, QObject *Owner = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }

    // Adds Image (cut or padded to Width x Height) and answers its index. Pixels of Transparent
    // are left out when drawn; clDefault takes the colour of the bottom-left pixel, clNone keeps
    // every pixel.
    int Add(const QImage &Image, TColor Transparent = clDefault);
    void Clear();
    // The picture as drawn (transparent pixels cleared); a null image outside the list.
    QImage Image(int Index) const;

    // Draws picture Index with its top-left corner at (X, Y); nothing outside the list.
    void Draw(TCanvas &Canvas, int X, int Y, int Index) const;

    // Cuts Image into pictures of Width x Height from left to right, one transparent colour for
    // all (as for Add).
    static QList<QImage> Split(const QImage &Image, int Width, TColor Transparent = clDefault);
    // Image with every pixel of Transparent made clear (clDefault: the bottom-left pixel's colour).
    static QImage Masked(const QImage &Image, TColor Transparent);

signals:
    void Changed();

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
};
