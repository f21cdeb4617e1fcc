// The preview control: a printer's page on a sheet, scaled to the screen, with zoom modes, scroll
// bars, paging by keys and the wheel.

#include "vxEventGuard.h"
#include "vxPrint.h"

#include "Graphics.h"
#include "TCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <QRegion>

#include <algorithm>
#include <climits>

using TPreviewEvent = void(QObject *Sender);

TvxCustomPreview::TvxCustomPreview(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // With this attribute Qt does not erase the viewport before a paint, so PaintPreview has to
    // cover the whole clip itself; a spot it left out would show stale pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
}

TvxCustomPreview::~TvxCustomPreview() = default;

int TvxCustomPreview::PageCount() const
{
    return FSyntPrinter ? FSyntPrinter->GetPageCount() : 0;
}

// Converts the paper from printer dots to screen pixels first and applies the percentage second. A
// sheet 5100 dots wide at 600 dots per inch on a 96 dpi screen is 816 pixels at 100 percent and
// 408 at 50. Without a printer the size is 0 by 0, which UpdateZoom tests for.
QSize TvxCustomPreview::PageSizeAt(int Percent) const
{
    if (!FSyntPrinter)
        return QSize(0, 0);
    const TvxPrinterInfo &info = FSyntPrinter->PrinterInfo();
    const int w = platform::MulDiv(platform::MulDiv(info.PhysicalWidth, info.ScreenXResolution, info.XResolution),
                                   Percent, 100);
    const int h = platform::MulDiv(platform::MulDiv(info.PhysicalHeight, info.ScreenYResolution, info.YResolution),
                                   Percent, 100);
    return QSize(w, h);
}

QSize TvxCustomPreview::PageSize() const
{
    return PageSizeAt(FZoom);
}

void TvxCustomPreview::SetSyntPrinter(TvxCustomPrinter *Value)
{
    FSyntPrinter = Value;
    if (Value)
        Value->InvalidatePages();
    // Set directly instead of through SetCurrentPage, so a change of printer does not invoke
    // FOnPageChanged.
    FCurrentPage = 1;
    UpdateZoom();
}

void TvxCustomPreview::SetColor(TColor Value)
{
    FColor = Value;
    viewport()->update();
}

// Common last step of SetZoom and UpdateZoom. The scroll offset is clamped first because the bars
// take their values from it, and the event comes last so that a handler sees the finished state.
// Repainting happens even when the percentage stayed the same, as after a resize.
void TvxCustomPreview::ZoomChanged(int Old)
{
    ClampScroll();
    UpdateScrollBars();
    viewport()->update();
    if (FZoom != Old)
        FOnZoomChanged.Invoke<TPreviewEvent>(this);
}

void TvxCustomPreview::SetZoom(int Value)
{
    if (FZoom <= 0)
        FZoom = 100;
    // The same percentage still has to go through when a fitting mode is active, since the call
    // also switches the mode to custom.
    if (Value == FZoom && FZoomMode == zmCustom)
        return;
    const int old = FZoom;
    FZoom = Value > 0 ? Value : 100;
    FZoomMode = zmCustom;
    ZoomChanged(old);
}

void TvxCustomPreview::SetZoomMode(TPreviewZoomMode Value)
{
    FZoomMode = Value;
    UpdateZoom();
}

void TvxCustomPreview::UpdateZoom()
{
    const int old = FZoom;
    const QSize full = PageSizeAt(100);
    const QSize client = viewport()->size();
    // In custom mode the percentage stays as it is. Testing the full size also keeps the divisions
    // below from dividing by zero when there is no printer.
    if (FZoomMode != zmCustom && full.width() > 0 && full.height() > 0) {
        // If the sheet is 816 pixels wide at 100 percent and 612 pixels are free between the gaps,
        // the zoom becomes 75. Whole-page mode takes the smaller of the two ratios, so both
        // dimensions fit.
        int zoom = (client.width() - GapLeft - GapRight) * 100 / full.width();
        if (FZoomMode == zmWholePage)
            zoom = std::min(zoom, (client.height() - GapTop - GapBottom) * 100 / full.height());
        // A window smaller than the gaps gives zero or a negative number here; the zoom is held at
        // 1 percent or more.
        FZoom = std::max(zoom, 1);
    }
    ZoomChanged(old);
}

void TvxCustomPreview::RefreshPreview()
{
    if (!FSyntPrinter)
        return;
    FSyntPrinter->UpdatePages();
    // Has to follow UpdatePages, because the zoom and the scroll bars are worked out from the
    // printer's paper size and page count.
    UpdateZoom();
}

void TvxCustomPreview::SetCurrentPage(int Value)
{
    // The upper bound is applied before the lower one, so with no pages at all the result is 1,
    // not 0. With four pages, 9 becomes 4.
    const int value = std::max(std::min(Value, PageCount()), 1);
    if (value == FCurrentPage)
        return;
    FCurrentPage = value;
    viewport()->update();
    FOnPageChanged.Invoke<TPreviewEvent>(this);
    // In this mode the vertical bar shows the page number, so it must follow; in the other modes
    // it shows an offset within the page, which this method leaves alone.
    if (FZoomMode == zmWholePage)
        UpdateScrollBars();
}

void TvxCustomPreview::ClampScroll()
{
    const QSize page = PageSize();
    const QSize client = viewport()->size();
    // A page narrower (or lower) than the window stands in its middle.
    const auto clamp = [](int Value, int Max) { return Max < 0 ? Max / 2 : std::clamp(Value, 0, Max); };
    // If page and gaps need 400 pixels in a window of 600, the maximum is -200 and the offset
    // becomes -100, which moves the sheet 100 pixels to the right when painted.
    FScroll.setX(clamp(FScroll.x(), page.width() + GapLeft + GapRight - client.width()));
    FScroll.setY(clamp(FScroll.y(), page.height() + GapTop + GapBottom - client.height()));
}

void TvxCustomPreview::UpdateScrollBars()
{
    // Changing ranges and values makes Qt call scrollContentsBy. The flag makes it return at once;
    // otherwise half-updated bars would overwrite FScroll or the current page.
    FSettingBars = true;
    const QSize page = PageSize();
    const QSize client = viewport()->size();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    setHorizontalScrollBarPolicy(FSyntPrinter && FZoomMode == zmCustom ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(FSyntPrinter ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    h->setRange(0, std::max(page.width() + GapLeft + GapRight - client.width(), 0));
    h->setPageStep(client.width());
    // A centred page has a negative offset, which the bar shows as 0 while FScroll keeps the real
    // value.
    h->setValue(std::max(FScroll.x(), 0));
    // With the whole page visible there is nothing to scroll vertically, so the bar counts pages
    // from 1 and scrollContentsBy reads its value as a page number.
    if (FZoomMode == zmWholePage) {
        v->setRange(1, std::max(PageCount(), 1));
        v->setPageStep(1);
        v->setValue(FCurrentPage);
    } else {
        v->setRange(0, std::max(page.height() + GapTop + GapBottom - client.height(), 0));
        v->setPageStep(client.height());
        v->setValue(std::max(FScroll.y(), 0));
    }
    h->setEnabled(h->maximum() > h->minimum());
    v->setEnabled(v->maximum() > v->minimum());
    FSettingBars = false;
}

void TvxCustomPreview::ScrollTo(int X, int Y)
{
    const QPoint old = FScroll;
    FScroll = QPoint(X, Y);
    ClampScroll();
    // The comparison is made after clamping: an unchanged offset means that the request ran into
    // an end of the page, and only then is turning the page considered.
    if (FScroll != old) {
        viewport()->update();
        UpdateScrollBars();
        return;
    }
    // At an end of the page the view goes on with the next or the previous one.
    if (Y > old.y() && FCurrentPage < PageCount()) {
        SetCurrentPage(FCurrentPage + 1);
        FScroll.setY(0);
        ClampScroll();
        UpdateScrollBars();
    } else if (Y < old.y() && FCurrentPage > 1) {
        SetCurrentPage(FCurrentPage - 1);
        // A deliberately excessive offset that ClampScroll cuts down to the bottom of the previous
        // page, or to the centred position if the page fits.
        FScroll.setY(INT_MAX / 2);
        ClampScroll();
        UpdateScrollBars();
    }
}

// Qt calls this when a bar moves. The new position is read from the bars and the deltas are
// ignored, since everything is repainted instead of shifting pixels.
void TvxCustomPreview::scrollContentsBy(int Dx, int Dy)
{
    Q_UNUSED(Dx);
    Q_UNUSED(Dy);
    if (FSettingBars)
        return;
    if (FZoomMode == zmWholePage) {
        SetCurrentPage(verticalScrollBar()->value());
        if (FZoomMode == zmCustom)
            FScroll.setX(horizontalScrollBar()->value());
        viewport()->update();
        return;
    }
    FScroll = QPoint(FZoomMode == zmCustom ? horizontalScrollBar()->value() : FScroll.x(), verticalScrollBar()->value());
    // Brings back the negative offset of a centred page, which the bar could only report as 0.
    ClampScroll();
    viewport()->update();
}

void TvxCustomPreview::resizeEvent(QResizeEvent *Event)
{
    GuardedHandler("print preview, resize", [&] {
        QAbstractScrollArea::resizeEvent(Event);
        UpdateZoom();
    });
}

void TvxCustomPreview::keyPressEvent(QKeyEvent *Event)
{
    GuardedHandler("print preview, key", [&] {
        const int step = Event->modifiers().testFlag(Qt::ControlModifier) ? 50 : 10;
        switch (Event->key()) {
        case Qt::Key_PageUp: SetCurrentPage(FCurrentPage - 1); break;
        case Qt::Key_PageDown: SetCurrentPage(FCurrentPage + 1); break;
        case Qt::Key_Home: SetCurrentPage(1); break;
        case Qt::Key_End: SetCurrentPage(PageCount()); break;
        case Qt::Key_Left: ScrollTo(FScroll.x() - step, FScroll.y()); break;
        case Qt::Key_Right: ScrollTo(FScroll.x() + step, FScroll.y()); break;
        case Qt::Key_Up: ScrollTo(FScroll.x(), FScroll.y() - step); break;
        case Qt::Key_Down: ScrollTo(FScroll.x(), FScroll.y() + step); break;
        // Returns from the lambda before accept(), so the base class decides what happens to keys
        // not handled here.
        default: QAbstractScrollArea::keyPressEvent(Event); return;
        }
        Event->accept();
    });
}

void TvxCustomPreview::wheelEvent(QWheelEvent *Event)
{
    GuardedHandler("print preview, wheel", [&] {
        const int delta = Event->angleDelta().y();
        if (FZoomMode == zmWholePage) {
            // High-resolution wheels send parts of a notch: they add up to whole pages.
            FWheelRest += delta;
            // Three deltas of 50 make 150: one page is turned and 30 remains. Division truncates
            // toward zero, so -150 likewise gives -1 and leaves -30.
            const int notches = FWheelRest / 120;
            FWheelRest -= notches * 120;
            SetCurrentPage(FCurrentPage - notches);
        } else
            ScrollTo(FScroll.x(), FScroll.y() - delta);
        Event->accept();
    });
}

void TvxCustomPreview::mousePressEvent(QMouseEvent *Event)
{
    setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::mousePressEvent(Event);
}

void TvxCustomPreview::paintEvent(QPaintEvent *Event)
{
    QPainter painter(viewport());
    GuardedHandler("print preview, paint", [&] { PaintPreview(painter, Event->rect()); });
}

void TvxCustomPreview::PaintPreview(QPainter &Painter, const QRect &Clip)
{
    const QRect client = viewport()->rect();
    const QColor ground = platform::ColorToQColor(FColor, palette());
    Painter.setClipRect(Clip);
    if (!FSyntPrinter) {
        // A small blank sheet in the middle.
        Painter.fillRect(client, ground);
        const QRect sheet(client.center() - QPoint(25, 35), QSize(50, 70));
        Painter.fillRect(sheet, Qt::white);
        Painter.setPen(Qt::black);
        Painter.drawRect(sheet.adjusted(0, 0, -1, -1));
        return;
    }
    const QSize size = PageSize();
    const QPoint origin(GapLeft - FScroll.x(), GapTop - FScroll.y());
    const QRect page(origin, size);
    // The ground is painted only where neither sheet nor shadow will be, so those areas are not
    // first filled with another colour, which would flicker.
    QRegion rest(client);
    rest -= page;
    rest -= QRect(page.left() + ShadowWidth, page.bottom() + 1, size.width(), ShadowWidth);
    rest -= QRect(page.right() + 1, page.top() + ShadowWidth, ShadowWidth, size.height());
    for (const QRect &r : rest)
        Painter.fillRect(r, ground);
    const QColor shadow = platform::ColorToQColor(cl3DDkShadow, palette());
    Painter.fillRect(QRect(page.left() + ShadowWidth, page.bottom() + 1, size.width(), ShadowWidth), shadow);
    Painter.fillRect(QRect(page.right() + 1, page.top() + ShadowWidth, ShadowWidth, size.height()), shadow);
    Painter.fillRect(page, Qt::white);
    Painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence the
    // reduction that keeps the frame on the sheet.
    Painter.drawRect(page.adjusted(0, 0, -1, -1));
    if (size.width() <= 0 || size.height() <= 0 || PageCount() == 0)
        return;

    // Printer dots onto the sheet: the printable area's offset scaled to the screen.
    const TvxPrinterInfo &info = FSyntPrinter->PrinterInfo();
    Painter.save();
    // Set before the translation and scaling, while coordinates are still viewport pixels; it
    // keeps page output off the shadow and the ground.
    Painter.setClipRect(page.intersected(Clip));
    // With 100 unprintable dots of 5100 on a sheet 816 pixels wide, the origin moves 16 pixels.
    // The scale below is then 0.16, so PrintPage can draw in printer dots.
    Painter.translate(origin.x() + double(info.UnprintableLeft()) * size.width() / info.PhysicalWidth,
                      origin.y() + double(info.UnprintableTop()) * size.height() / info.PhysicalHeight);
    Painter.scale(double(size.width()) / info.PhysicalWidth, double(size.height()) / info.PhysicalHeight);
    std::unique_ptr<TCanvas> canvas = FSyntPrinter->CreateCanvas();
    canvas->SetPainter(&Painter);
    canvas->SetClipRect(QRect(0, 0, info.PrintableWidth, info.PrintableHeight));
    try {
        FSyntPrinter->PrintPage(*canvas, FCurrentPage);
    } catch (...) {
        // The painter belongs to paintEvent, so the canvas lets go of it and the saved state is
        // restored on the failure path too, before the exception reaches the guard.
        canvas->SetPainter(nullptr);
        Painter.restore();
        throw;
    }
    canvas->SetPainter(nullptr);
    Painter.restore();
}
