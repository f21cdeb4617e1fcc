/*
 * Draws the gutter pictures in code and sets an editor up to show them. CreateGutterImages builds
 * a list whose positions match the gutterimages constants. SetUpGutterMarks hands such a list to
 * the editor's gutter, prepares the error mark and installs two handlers: one gives a bookmark its
 * picture when it is set, the other adds a sync mark when the gutter asks about a line. A click on
 * a sync mark changes the ranges held by the memo's SyncEditing object.
 */
#include "FrameGutterMarks.h"

#include "vxBookmarks.h"
#include "vxGutter.h"
#include "vxSyncEdit.h"
#include "vxSyntMemo.h"

#include "ImageList.h"
#include "Methods.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// An index without a drawing gives a fully transparent image, which serves as a filler in the
// list. For a bookmark the digit is the distance from FirstBookmark: index 16 shows 3.
QImage Picture(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (Index == gutterimages::ErrorLine) {
        // A red arrow pointing at the line.
        QPainterPath arrow;
        arrow.moveTo(2, 5);
        arrow.lineTo(8, 5);
        arrow.lineTo(8, 2);
        arrow.lineTo(14, 8);
        arrow.lineTo(8, 14);
        arrow.lineTo(8, 11);
        arrow.lineTo(2, 11);
        arrow.closeSubpath();
        p.setPen(QColor(120, 0, 0));
        p.setBrush(QColor(220, 30, 30));
        p.drawPath(arrow);
    } else if (Index >= gutterimages::FirstBookmark && Index < gutterimages::FirstBookmark + 10) {
        // A flag with the bookmark's digit.
        p.setPen(QColor(30, 60, 120));
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(Index - gutterimages::FirstBookmark));
    } else if (Index == gutterimages::CreateSyncRange || Index == gutterimages::RemoveSyncRange) {
        // Two linked rings; the removal mark crosses them out.
        p.setPen(QPen(QColor(20, 120, 60), 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
        p.drawEllipse(QRectF(7.5, 4.5, 7, 7));
        if (Index == gutterimages::RemoveSyncRange) {
            p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2, 14), QPointF(14, 2));
        }
    }
    return image;
}

// The sync mark of a line, made for the list that shows it (the list owns and frees it).
TGutterObject *SyncMark(TCustomSyntaxMemo &Memo, int Image, const char *Hint)
{
    auto *mark = new TGutterObject;
    mark->SetImageIndex(Image);
    mark->SetHint(QLatin1String(Hint));
    TCustomSyntaxMemo *memo = &Memo;
    // The handler looks at the selection at the time of the click, not at the picture shown.
    // Without a selection it looks the range up again by line, since the ranges may have changed
    // after the mark was made; a negative index means that no range ends there.
    mark->SetOnClick(TMethod(QStringLiteral("SyncEditClick"),
                             std::function<TOnGutterObjectClick>([memo](TCustomGutterObject *, int Line, Qt::KeyboardModifiers) {
                                 TSyntSyncEdit *sync = memo->SyncEditing();
                                 if (memo->HasSelection()) {
                                     sync->AddSelection();
                                 } else {
                                     const int index = sync->RangeEndingAtLine(Line);
                                     if (index >= 0)
                                         sync->RemoveRange(index);
                                 }
                                 memo->viewport()->update();
                             })));
    return mark;
}

} // namespace

TImageList *CreateGutterImages(QObject *Owner)
{
    auto *images = new TImageList(16, 16, Owner);
    images->setObjectName(QStringLiteral("GutterImages"));
    // Every index from 0 to 59 is added, blank ones included, so that a picture's position in the
    // list equals its constant. Skipping the blanks would shift all later pictures.
    for (int i = 0; i <= gutterimages::RemoveSyncRange; ++i)
        images->Add(Picture(i), clNone);
    return images;
}

void SetUpGutterMarks(TCustomSyntaxMemo &Memo, TImageList *Images)
{
    TGutter *gutter = Memo.Gutter();
    gutter->SetImages(Images);
    // Both loops only fill up to two, so a repeated call adds nothing. The error mark below relies
    // on them, as it uses band 1 and object 1, the second of each.
    while (gutter->Bands()->Count() < 2)
        gutter->Bands()->Add()->SetWidth(16);
    TGutterObjects *objects = gutter->Objects();
    while (objects->Count() < 2) {
        TGutterObject *object = objects->Add();
        // A new object starts on line -1, so it marks no line until it is given one.
        object->SetLine(-1);
    }
    TGutterObject *error = objects->Items(ErrorLineObject);
    error->SetImageIndex(gutterimages::ErrorLine);
    error->SetBand(1);
    error->SetForeColor(clWhite);
    error->SetBgColor(clRed);

    TCustomSyntaxMemo *memo = &Memo;
    Memo.SetOnSetBookmark(TMethod(QStringLiteral("EditorMasterSetBookmark"),
                                  std::function<TSetBookmarkEvent>([](TCustomSyntaxMemo *, TBookmark *Bookmark, bool &) {
                                      const int number = Bookmark->BmIndex();
                                      // Pictures exist only for the digits 0 to 9; number 10 would
                                      // point at index 23, which is blank.
                                      if (number < 0 || number > 9)
                                          return;
                                      Bookmark->SetImageIndex(gutterimages::FirstBookmark + number);
                                      Bookmark->SetHint(QStringLiteral("Bookmark %1").arg(number));
                                  })));
    Memo.SetOnGetGutterImage(TMethod(
        QStringLiteral("EditorMasterGetGutterImage"),
        std::function<TGetGutterImageEvent>([memo](TCustomSyntaxMemo *, int Line, TGutterObjectList &List) {
            // The selection's end, start plus length, decides the line. This test comes first, so
            // a line that ends both the selection and a sync range gets the create mark alone.
            if (memo->HasSelection() && Line == memo->PosToCaret(memo->SelStart() + memo->SelLength()).y())
                List.Add(SyncMark(*memo, gutterimages::CreateSyncRange, "Create sync range"));
            else if (memo->SyncEditing()->RangeEndingAtLine(Line) >= 0)
                List.Add(SyncMark(*memo, gutterimages::RemoveSyncRange, "Remove sync range"));
        })));
}
