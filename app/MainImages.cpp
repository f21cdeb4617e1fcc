/*
 * Paints the window's small pictures in code and lays them out in an image list at fixed, widely
 * spaced indices. CreateMainImages walks from index 0 to the highest drawn one; for a drawn index
 * Picture prepares a transparent canvas and Draw chooses the strokes, while the indices between
 * get a null image. The table kDrawn ties the parts together: an index with a case in Draw but no
 * entry in kDrawn stays clear, and an entry without a case gives an empty picture.
 */
#include "MainImages.h"

#include "ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mainimages {
namespace {

// Must stay ascending, because CreateMainImages takes the last entry as the highest index. A new
// picture needs its enum value, an entry here in order and a case in Draw.
constexpr int kDrawn[] = {SavedDocument, ModifiedDocument, SchemaField,  SchemaTable,  FindFirst,    FindNext,
                          TodoItem,      ClipboardBlock,   SnippetBlock, ErrorMessage, WarningMessage, NoticeMessage};

// A sheet of paper with a folded top-right corner.
void Page(QPainter &P)
{
    // The .5 coordinates lie on pixel centres, so a one-pixel antialiased outline stays sharp
    // instead of spreading over two rows.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    P.setPen(QColor(90, 90, 90));
    P.setBrush(Qt::white);
    P.drawPath(sheet);
    // Drawn after the sheet, whose white fill would otherwise cover the fold.
    P.drawPolyline(QPolygonF{QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)});
    P.setPen(QColor(150, 170, 200));
    // Gives three lines of text, at y 7, 9 and 11.
    for (int y = 7; y <= 12; y += 2)
        P.drawLine(5, y, 10, y);
}

// Stays left of x 10 in its upper half, which leaves FindNext room for its arrow.
void Magnifier(QPainter &P)
{
    P.setPen(QPen(QColor(60, 60, 60), 1.5));
    P.setBrush(QColor(200, 225, 250));
    P.drawEllipse(QRectF(1.5, 1.5, 8, 8));
    P.setPen(QPen(QColor(120, 80, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(9, 9), QPointF(12.5, 12.5));
}

// A round badge with a white sign in it.
void Badge(QPainter &P, const QColor &Fill)
{
    // The badge leaves its white round pen set on the painter; the callers draw their sign with
    // it, so they must not change the pen first.
    P.setPen(Fill.darker(130));
    P.setBrush(Fill);
    P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    P.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
}

// Each picture gets a fresh painter from Picture, so pens, brushes and fonts set in one case do
// not reach another.
void Draw(QPainter &P, int Index)
{
    switch (Index) {
    case SavedDocument:
        Page(P);
        break;
    case ModifiedDocument:
        Page(P);
        // A pen stroke across the page: there are changes not yet written.
        P.setPen(QPen(QColor(200, 40, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(7, 12), QPointF(13.5, 5.5));
        // The short dark tip goes over the lower left end of the red stroke, so it has to come
        // second.
        P.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(6, 13.5), QPointF(7, 12.5));
        break;
    case SchemaField:
        // One column of a table: a narrow bar with a key-like dot.
        P.setPen(QColor(40, 90, 40));
        P.setBrush(QColor(170, 220, 160));
        P.drawRect(QRectF(1.5, 5.5, 13, 5));
        P.setBrush(QColor(40, 90, 40));
        P.drawEllipse(QRectF(3, 7, 2, 2));
        break;
    case SchemaTable:
        P.setPen(QColor(50, 70, 120));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(1.5, 2.5, 13, 11));
        // The header band covers y 3 to 6, and the column lines below start at 6 so as not to cut
        // through it.
        P.fillRect(QRectF(2, 3, 12, 3), QColor(90, 120, 190));
        for (int y : {9, 12})
            P.drawLine(2, y - 0.5, 14, y - 0.5);
        P.drawLine(QPointF(6.5, 6), QPointF(6.5, 13.5));
        P.drawLine(QPointF(10.5, 6), QPointF(10.5, 13.5));
        break;
    case FindFirst:
        Magnifier(P);
        break;
    case FindNext:
        Magnifier(P);
        // An arrow on to the next match.
        P.setPen(QPen(QColor(30, 120, 40), 1.5));
        P.drawLine(QPointF(10, 4), QPointF(15, 4));
        P.drawPolyline(QPolygonF{QPointF(13, 2), QPointF(15, 4), QPointF(13, 6)});
        break;
    case TodoItem:
        P.setPen(QColor(70, 70, 70));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(2.5, 2.5, 11, 11));
        P.setPen(QPen(QColor(30, 140, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF{QPointF(4.5, 8), QPointF(7, 10.5), QPointF(12, 4.5)});
        break;
    case ClipboardBlock:
        P.setPen(QColor(110, 70, 30));
        P.setBrush(QColor(190, 140, 80));
        P.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.5, 1.5);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 4.5, 7, 9));
        // The clip comes last, since it overlaps the top edge of the board drawn at y 2.5.
        P.setBrush(QColor(160, 160, 160));
        P.setPen(QColor(80, 80, 80));
        P.drawRect(QRectF(5.5, 1.5, 5, 2.5));
        break;
    case SnippetBlock: {
        Page(P);
        // Wipes out the text lines that Page drew at y 7 to 11, so that the braces stand on plain
        // paper; the rectangle stays inside the sheet's outline.
        P.fillRect(QRectF(4, 6, 8, 8), Qt::white);
        QFont font = P.font();
        // A size in pixels rather than points keeps the braces the same on every screen
        // resolution.
        font.setPixelSize(9);
        font.setBold(true);
        P.setFont(font);
        P.setPen(QColor(40, 60, 160));
        P.drawText(QRectF(3, 5, 10, 9), Qt::AlignCenter, QStringLiteral("{}"));
        break;
    }
    case ErrorMessage:
        Badge(P, QColor(200, 40, 30));
        P.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        P.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case WarningMessage: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(14.5, 14);
        triangle.lineTo(1.5, 14);
        triangle.closeSubpath();
        P.setPen(QColor(150, 110, 0));
        P.setBrush(QColor(250, 200, 30));
        P.drawPath(triangle);
        P.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        // A point drawn with a round-capped pen is a dot as wide as the pen, here the dot of the
        // exclamation mark.
        P.drawPoint(QPointF(8, 12));
        break;
    }
    case NoticeMessage:
        Badge(P, QColor(40, 100, 200));
        P.drawPoint(QPointF(8, 4.8));
        P.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
        break;
    // An index without a case leaves the canvas transparent.
    default:
        break;
    }
}

QImage Picture(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, Index);
    return image;
}

} // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const int> DrawnIndices() { return kDrawn; }

} // namespace mainimages

TImageList *CreateMainImages(QObject *Owner)
{
    auto *images = new TImageList(16, 16, Owner);
    images->setObjectName(QStringLiteral("files"));
    const std::span<const int> drawn = mainimages::DrawnIndices();
    const QImage clear;
    // Each index takes one Add, clear ones included, so that a picture's place in the list equals
    // its index: SchemaField needs the 196 cells before it. The last entry, 652, makes 653 cells
    // in all.
    for (int i = 0; i <= drawn.back(); ++i) {
        const bool isDrawn = std::find(drawn.begin(), drawn.end(), i) != drawn.end();
        // The pictures keep their own alpha: no colour of theirs is made transparent.
        images->Add(isDrawn ? mainimages::Picture(i) : clear, clNone);
    }
    return images;
}
