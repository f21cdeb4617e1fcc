// The page printer: metrics, margins, header and footer with fields, colour modes, and printing a
// range of pages on the system printer.

#include "vxPrint.h"

#include "Clock.h"
#include "Graphics.h"
#include "Prompts.h"
#include "TCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <climits>
#include <cmath>

namespace {

int ScreenResolution(bool Horizontal)
{
    // Without a primary screen, as in a run with no display, 96 dots per inch is used, the same
    // value TvxPrinterInfo starts with.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return int(std::lround(Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()));
    return 96;
}

// v = (21 R + 174 G + 61 B) div 256 in all three components.
TColor GreyOf(TColor Color)
{
    const std::int32_t rgb = platform::ColorToRGB(Color);
    const int r = rgb & 0xFF;
    const int g = (rgb >> 8) & 0xFF;
    const int b = (rgb >> 16) & 0xFF;
    // The weights add up to 256, so white stays 255 and a grey comes back unchanged, which lets
    // ApplyColorMode run repeatedly on the same colour without darkening it. Pure red gives 21 *
    // 255 / 256 = 20.
    const int v = (21 * r + 174 * g + 61 * b) / 256;
    return TColor(v | (v << 8) | (v << 16));
}

bool IsRealColor(TColor Color)
{
    // These two are markers rather than colours; turning them into a grey would lose their
    // meaning.
    return Color != clNone && Color != clDefault;
}

// Puts a canvas's clip back as it was when the scope began.
class TClipScope {
public:
    explicit TClipScope(TCanvas &Canvas) : FCanvas(Canvas), FSaved(Canvas.ClipRect()) {}
    // Runs on an exception too, so a throwing draw call cannot leave the canvas limited to a
    // header or footer strip.
    ~TClipScope()
    {
        if (FSaved)
            FCanvas.SetClipRect(*FSaved);
        else
            FCanvas.ResetClip();
    }
    // Limits drawing to Rect within the clip the scope began with.
    void Clip(const QRect &Rect) { FCanvas.SetClipRect(FSaved ? Rect.intersected(*FSaved) : Rect); }
    // A copy would restore the same clip a second time, at a moment the first scope does not
    // control.
    TClipScope(const TClipScope &) = delete;
    TClipScope &operator=(const TClipScope &) = delete;

private:
    TCanvas &FCanvas;
    // Empty when the canvas had no clip at the start, which the destructor answers with ResetClip
    // instead of a rectangle.
    std::optional<QRect> FSaved;
};

} // namespace

// ---- Metrics ------------------------------------------------------------------------------------------

TvxPrinterInfo TvxPrinterInfo::BuiltIn(bool Landscape)
{
    TvxPrinterInfo info;
    // The struct's defaults already describe the portrait page, so only landscape overwrites them.
    // The right edge follows from the others: 7015 - 6714 - 151 = 150 dots.
    if (Landscape) {
        info.PhysicalOffsetX = 151;
        info.PhysicalOffsetY = 110;
        info.PhysicalWidth = 7015;
        info.PhysicalHeight = 4960;
        info.PrintableWidth = 6714;
        info.PrintableHeight = 4702;
    }
    info.ScreenXResolution = ScreenResolution(true);
    info.ScreenYResolution = ScreenResolution(false);
    return info;
}

TvxPrinterInfo TvxPrinterInfo::FromPrinter(const QPrinter &Printer)
{
    TvxPrinterInfo info;
    // QPrinter reports one resolution, which serves both axes.
    info.XResolution = info.YResolution = Printer.resolution();
    const QRect paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = Printer.pageRect(QPrinter::DevicePixel).toRect();
    // Taking the difference gives the offset from the paper's edge wherever the two rectangles
    // have their origin.
    info.PhysicalOffsetX = page.left() - paper.left();
    info.PhysicalOffsetY = page.top() - paper.top();
    info.PhysicalWidth = paper.width();
    info.PhysicalHeight = paper.height();
    info.PrintableWidth = page.width();
    info.PrintableHeight = page.height();
    info.ScreenXResolution = ScreenResolution(true);
    info.ScreenYResolution = ScreenResolution(false);
    return info;
}

// ---- The measuring surface ----------------------------------------------------------------------------

TvxCustomPrinter::TMeasureSurface::TMeasureSurface(int Dpi, std::unique_ptr<TCanvas> Canvas)
    : FImage(std::make_unique<QImage>(8, 8, QImage::Format_RGB32)), FPainter(std::make_unique<QPainter>()),
      FCanvas(std::move(Canvas))
{
    // QImage wants dots per metre: 600 dpi gives 600 / 0.0254, rounded to 23622. It is set before
    // the painter begins, so the painter starts on a device that already has the page's
    // resolution.
    const int dotsPerMeter = int(std::lround(Dpi / 0.0254));
    FImage->setDotsPerMeterX(dotsPerMeter);
    FImage->setDotsPerMeterY(dotsPerMeter);
    FPainter->begin(FImage.get());
    FCanvas->SetPainter(FPainter.get());
    FCanvas->SetFontResolution(Dpi);
}

TvxCustomPrinter::TMeasureSurface::~TMeasureSurface()
{
    // The canvas lets go of the painter before the painter ends, and the painter ends while its
    // image still exists.
    FCanvas->SetPainter(nullptr);
    FPainter->end();
}

// ---- The page printer ---------------------------------------------------------------------------------

TvxCustomPrinter::TvxCustomPrinter(QObject *AOwner)
    : TComponent(AOwner), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      FInfo(TvxPrinterInfo::BuiltIn(false)), FFontHeader(new TFont(this)), FFontFooter(new TFont(this)),
      FFields(new TStringList(this))
{
    FFontHeader->setObjectName(QStringLiteral("FontHeader"));
    FFontFooter->setObjectName(QStringLiteral("FontFooter"));
    // The first margins are exactly the unprintable edges of the built-in page, so the print
    // rectangle starts out as the whole printable area. On the left that is 130 / 600, about 0.217
    // inch.
    FMargins[0] = double(FInfo.UnprintableLeft()) / FInfo.XResolution;
    FMargins[1] = double(FInfo.UnprintableTop()) / FInfo.YResolution;
    FMargins[2] = double(FInfo.UnprintableRight()) / FInfo.XResolution;
    FMargins[3] = double(FInfo.UnprintableBottom()) / FInfo.YResolution;
    FFields->SetSorted(true);
    FFields->SetDuplicates(dupIgnore);
    FFields->OnChange = [this](QObject *) { Changed(); };
    // Callers can edit the font through FontHeader() without calling the setter; this connection
    // marks the layout out of date in that case too.
    connect(FFontHeader, &TFont::Changed, this, [this] { Changed(); });
    connect(FFontFooter, &TFont::Changed, this, [this] { Changed(); });
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
TvxCustomPrinter::~TvxCustomPrinter() = default;

// Margins are stored in inches whatever the unit, so changing Units converts on reading and loses
// nothing. puInch takes the default branch, as it does in ToInches, the inverse.
double TvxCustomPrinter::FromInches(double Inches) const
{
    switch (FUnits) {
    case puMM: return Inches * 25.4;
    case puCM: return Inches * 2.54;
    case puThousandthsOfInches: return Inches * 1000;
    default: return Inches;
    }
}

double TvxCustomPrinter::ToInches(double Value) const
{
    switch (FUnits) {
    case puMM: return Value / 25.4;
    case puCM: return Value / 2.54;
    case puThousandthsOfInches: return Value / 1000;
    default: return Value;
    }
}

void TvxCustomPrinter::SetUnits(TPrintUnits Value)
{
    // Only how margins are read and written: the page stays as it is.
    FUnits = Value;
}

void TvxCustomPrinter::SetMargin(int Side, double Value)
{
    const double inches = ToInches(Value);
    const bool horizontal = Side == 0 || Side == 2;
    const int resolution = horizontal ? FInfo.XResolution : FInfo.YResolution;
    // Side follows the order of FMargins: 0 left, 1 top, 2 right, 3 bottom. The comparison is made
    // in dots. With the built-in portrait page, 5 mm on the left is about 118 dots, less than 130,
    // and is refused; 6 mm is about 142 and is taken.
    const int unprintable = Side == 0   ? FInfo.UnprintableLeft()
                            : Side == 1 ? FInfo.UnprintableTop()
                            : Side == 2 ? FInfo.UnprintableRight()
                                        : FInfo.UnprintableBottom();
    // A margin inside the edge the printer cannot reach keeps the old value.
    if (inches * resolution >= unprintable)
        FMargins[Side] = inches;
    Changed();
}

void TvxCustomPrinter::SetOrientation(TPrinterOrientation Value)
{
    FOrientation = Value;
    // The printer has to be turned as well, because UpdatePages reads the orientation back from an
    // installed printer and would otherwise undo the new value. Without one, FOrientation alone
    // picks the built-in page.
    if (PrinterInstalled())
        FPrinter->setPageOrientation(Value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    Changed();
}

void TvxCustomPrinter::SetFontHeader(TFont *Value)
{
    // The font's contents are copied, so the caller keeps its object. Null leaves the font as it
    // is but still marks the layout out of date.
    if (Value)
        FFontHeader->Assign(*Value);
    Changed();
}

void TvxCustomPrinter::SetFontFooter(TFont *Value)
{
    if (Value)
        FFontFooter->Assign(*Value);
    Changed();
}

void TvxCustomPrinter::SetHeader(const QString &Value)
{
    FHeader = Value;
    Changed();
}

void TvxCustomPrinter::SetFooter(const QString &Value)
{
    FFooter = Value;
    Changed();
}

TStrings *TvxCustomPrinter::Fields() const
{
    return FFields;
}

void TvxCustomPrinter::SetFields(TStrings *Value)
{
    // Copies into the printer's own list, so the OnChange handler set in the constructor stays in
    // place.
    FFields->Assign(Value);
    Changed();
}

void TvxCustomPrinter::SetColorMode(TPrintColorMode Value)
{
    FColorMode = Value;
    Changed();
}

void TvxCustomPrinter::SetFirstPageHeadline(bool Value)
{
    FFirstPageHeadline = Value;
    Changed();
}

bool TvxCustomPrinter::PrinterInstalled() const
{
    // An output file is enough of a target even on a machine with no system printer.
    if (!FPrinter->outputFileName().isEmpty())
        return true;
    const QString name = FPrinter->printerName();
    // The stored name may belong to a printer that is not available, so it is looked up as well.
    return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

void TvxCustomPrinter::ReadMetrics()
{
    // With no target the built-in A4 page stands in, so pages can still be laid out and drawn on
    // other canvases.
    FInfo = PrinterInstalled() ? TvxPrinterInfo::FromPrinter(*FPrinter) : TvxPrinterInfo::BuiltIn(FOrientation == poLandscape);
}

void TvxCustomPrinter::UpdatePages()
{
    if (!FOutOfDate)
        return;
    // The printer may have been turned directly through SystemPrinter(), so its orientation wins.
    // The field is written without the setter, which would turn the printer again.
    if (PrinterInstalled())
        FOrientation = FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    // Metrics come before Paginate, since the print rectangle and the measuring surface are both
    // computed from FInfo.
    ReadMetrics();
    Paginate();
    // Cleared last: if Paginate throws, the layout stays out of date and the next call tries
    // again.
    FOutOfDate = false;
}

QRect TvxCustomPrinter::GetPrintRect() const
{
    // Margins count from the paper's edge but coordinates from the printable area, hence the
    // subtraction. With one-inch margins on the built-in portrait page, left is 600 - 130 = 470
    // and right is 4676 + 154 - 600 = 4230, a width of 3760 dots.
    const int left = int(std::lround(FInfo.XResolution * FMargins[0])) - FInfo.UnprintableLeft();
    const int top = int(std::lround(FInfo.YResolution * FMargins[1])) - FInfo.UnprintableTop();
    const int right = FInfo.PrintableWidth + FInfo.UnprintableRight() - int(std::lround(FInfo.XResolution * FMargins[2]));
    const int bottom =
        FInfo.PrintableHeight + FInfo.UnprintableBottom() - int(std::lround(FInfo.YResolution * FMargins[3]));
    // QRect's corner points are inclusive, while right and bottom lie one past the last dot.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect TvxCustomPrinter::GetContentRect(TCanvas &Canvas, int PageNo)
{
    QRect rect = GetPrintRect();
    // The same test as in PrintPage; the two must agree, or text would be laid out for a different
    // area than it is drawn in.
    if (PageNo == 1 && !FFirstPageHeadline)
        return rect;
    QMargins widths;
    // Measures with the font resolution the canvas already has, so the caller must set it to the
    // page's. The canvas may be left with the header or footer font.
    MeasureHeaderFooter(Canvas, PageNo, widths);
    return rect.marginsRemoved(widths);
}

QStringList TvxCustomPrinter::SplitLines(const QString &Text)
{
    // Lines as a string list holds them: a break at the very end opens no further line.
    QString text = Text;
    // The pair has to be replaced before the single carriage return, or each Windows line break
    // would count as two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty string would give one empty line; an empty text has none.
    if (text.isEmpty())
        return {};
    // Just one break is dropped: "a" with one break at its end is one line, with two breaks it is
    // "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TvxCustomPrinter::MeasureHeaderFooter(TCanvas &Canvas, int PageNo, QMargins &Widths)
{
    Q_UNUSED(PageNo);
    Widths = QMargins();
    if (!FFooter.isEmpty()) {
        Canvas.Font().Assign(*FFontFooter);
        // One spare dot per line plus a 10-dot gap towards the body. Two lines of height 100
        // reserve 2 * 101 + 10 = 212 dots. DrawHeaderFooter relies on the same 10, so change both
        // together.
        Widths.setBottom((Canvas.TextHeight(QStringLiteral("W")) + 1) * int(SplitLines(FFooter).size()) + 10);
    }
    if (!FHeader.isEmpty()) {
        Canvas.Font().Assign(*FFontHeader);
        Widths.setTop((Canvas.TextHeight(QStringLiteral("W")) + 1) * int(SplitLines(FHeader).size()) + 10);
    }
}

void TvxCustomPrinter::DrawHeaderFooter(TCanvas &Canvas, const QRect &Rect, int PageNo, int Kind)
{
    // Line numbers, kinds 2 and 3, are not drawn at this level.
    if (Kind != 0 && Kind != 1)
        return;
    TClipScope clip(Canvas);
    clip.Clip(Rect);
    Canvas.Font().Assign(Kind == 0 ? *FFontHeader : *FFontFooter);
    Canvas.Brush().SetStyle(bsClear);
    const QStringList lines = SplitLines(Kind == 0 ? FHeader : FFooter);
    const int lineHeight = Canvas.TextHeight(QStringLiteral("W"));
    const int left = Rect.left();
    const int right = Rect.left() + Rect.width();
    for (int i = 0; i < lines.size(); ++i) {
        // The header stacks up from its strip's bottom, the footer down from its top.
        const int y = Kind == 0 ? Rect.top() + Rect.height() - 10 - lineHeight * (int(lines.size()) - i)
                                : Rect.top() + 10 + lineHeight * i;
        // Works on a copy, so the stored text keeps its field marks for the next page.
        QString line = lines[i];
        // Fields are expanded before the tabs are looked for, so a tab inside a field's value also
        // separates the parts.
        ExpandFields(line, PageNo);
        const int firstTab = int(line.indexOf(QLatin1Char('\t')));
        const int secondTab = firstTab < 0 ? -1 : int(line.indexOf(QLatin1Char('\t'), firstTab + 1));
        const QString leftPart = firstTab < 0 ? line : line.left(firstTab);
        // The first tab starts the centred part and the second the right-aligned one. With a
        // single tab the rest of the line is centred; tabs after the second stay in the right
        // part.
        const QString centrePart = firstTab < 0 ? QString()
                                   : secondTab < 0 ? line.mid(firstTab + 1)
                                                   : line.mid(firstTab + 1, secondTab - firstTab - 1);
        const QString rightPart = secondTab < 0 ? QString() : line.mid(secondTab + 1);
        if (!leftPart.isEmpty())
            Canvas.TextOut(left, y, leftPart);
        if (!centrePart.isEmpty())
            Canvas.TextOut((left + right - Canvas.TextWidth(centrePart)) / 2, y, centrePart);
        if (!rightPart.isEmpty())
            Canvas.TextOut(right - Canvas.TextWidth(rightPart), y, rightPart);
    }
}

void TvxCustomPrinter::ExpandFields(QString &Text, int PageNo)
{
    // Position of the closing mark while its partner is sought to the left, -1 when none is
    // pending. Marks pair up from the end, so in "#1 #Page#" the first mark stays as text.
    int close = -1;
    for (int i = int(Text.size()) - 1; i >= 0; --i) {
        if (Text[i] != QLatin1Char('#'))
            continue;
        if (close < 0) {
            close = i;
            continue;
        }
        const QString name = Text.mid(i + 1, close - i - 1);
        if (name.isEmpty()) {
            Text.remove(i, 1);
        } else {
            QString value;
            const int index = FFields->IndexOfName(name);
            // An entry in Fields takes precedence over a built-in name, so "Title=..." there
            // replaces FTitle.
            if (index >= 0) {
                value = FFields->ValueFromIndex(index);
            } else {
                const QLocale locale = QLocale::system();
                const auto is = [&name](const char *Builtin) {
                    return name.compare(QLatin1String(Builtin), Qt::CaseInsensitive) == 0;
                };
                if (is("Page"))
                    value = QString::number(PageNo);
                else if (is("Title"))
                    value = FTitle;
                else if (is("Time"))
                    value = locale.toString(platform::Now().time(), QLocale::ShortFormat);
                else if (is("Date"))
                    value = locale.toString(platform::Now().date(), QLocale::ShortFormat);
                else if (is("DateTime"))
                    value = locale.toString(platform::Now(), QLocale::ShortFormat);
            }
            // The handler sees every named field, known or not, and has the last word. A name that
            // nobody fills is replaced by nothing.
            FOnGetField.Invoke<TGetFieldEvent>(this, name, value);
            // Working from the end keeps the positions still to be visited valid, and marks inside
            // the inserted value are not expanded again. On page 3, "Page #Page#" has its marks at
            // 5 and 10; those six characters become "3".
            Text.replace(i, close - i + 1, value);
        }
        close = -1;
    }
}

void TvxCustomPrinter::ApplyColorMode(TCanvas &Canvas)
{
    switch (FColorMode) {
    case cmGrayScale:
        if (IsRealColor(Canvas.Font().Color()))
            Canvas.Font().SetColor(GreyOf(Canvas.Font().Color()));
        // A clear brush fills nothing, so its colour is left alone.
        if (Canvas.Brush().Style() != bsClear && IsRealColor(Canvas.Brush().Color()))
            Canvas.Brush().SetColor(GreyOf(Canvas.Brush().Color()));
        break;
    case cmBlackWhite:
        // Text turns black and loses its background, since a dark fill behind it would make it
        // unreadable.
        Canvas.Font().SetColor(clBlack);
        Canvas.Brush().SetStyle(bsClear);
        break;
    default: break;
    }
}

void TvxCustomPrinter::DoBeforePrintPage(TCanvas &Canvas)
{
    FSavedChange = Canvas.OnChange;
    // The hook runs the canvas's earlier handler first and then maps the colours, so the colour
    // mode has the final say. There is one saved handler per printer, so a page must reach
    // DoAfterPrintPage before the next one begins.
    Canvas.OnChange = [this, &Canvas, saved = FSavedChange] {
        if (saved)
            saved();
        ApplyColorMode(Canvas);
    };
    // Called once by hand so that the font and brush the canvas already has are mapped too, not
    // just later changes.
    Canvas.OnChange();
    FOnBeforePrintPage.Invoke<TPrintCanvasEvent>(this, &Canvas);
}

void TvxCustomPrinter::DoAfterPrintPage(TCanvas &Canvas)
{
    try {
        FOnAfterPrintPage.Invoke<TPrintCanvasEvent>(this, &Canvas);
    } catch (...) {
        // The hook refers to this printer and to the canvas, so it must come off even when the
        // event handler throws.
        Canvas.OnChange = std::move(FSavedChange);
        throw;
    }
    Canvas.OnChange = std::move(FSavedChange);
}

void TvxCustomPrinter::PrintPage(TCanvas &Canvas, int PageNo)
{
    if (PageNo < 1 || PageNo > GetPageCount())
        return;
    const int resolution = Canvas.FontResolution();
    // Fonts are sized in the page's dots whatever the canvas belongs to; the previous resolution
    // is put back afterwards.
    Canvas.SetFontResolution(FInfo.XResolution);
    bool before = false;
    try {
        DoBeforePrintPage(Canvas);
        before = true;
        QRect rect = GetPrintRect();
        QMargins widths;
        if (PageNo != 1 || FFirstPageHeadline) {
            MeasureHeaderFooter(Canvas, PageNo, widths);
            if (widths.top() > 0)
                DrawHeaderFooter(Canvas, QRect(rect.left(), rect.top(), rect.width(), widths.top()), PageNo, 0);
            if (widths.bottom() > 0)
                DrawHeaderFooter(Canvas,
                                 QRect(rect.left(), rect.top() + rect.height() - widths.bottom(), rect.width(),
                                       widths.bottom()),
                                 PageNo, 1);
            // Just the header and footer heights come off here. The line-number columns travel to
            // DrawPageContent in widths, while GetContentRect removes all four sides.
            rect.setTop(rect.top() + widths.top());
            rect.setBottom(rect.bottom() - widths.bottom());
        }
        DrawPageContent(Canvas, PageNo, widths, rect);
    } catch (...) {
        if (before)
            DoAfterPrintPage(Canvas);
        Canvas.SetFontResolution(resolution);
        throw;
    }
    DoAfterPrintPage(Canvas);
    Canvas.SetFontResolution(resolution);
}

std::unique_ptr<TCanvas> TvxCustomPrinter::CreateCanvas()
{
    auto canvas = std::make_unique<TCanvas>();
    // Measuring surfaces and print jobs both get their canvas here, so the setting is the same for
    // line breaking and for drawing.
    canvas->SetKerning(false);
    return canvas;
}

std::unique_ptr<TvxCustomPrinter::TMeasureSurface> TvxCustomPrinter::CreateMeasureSurface()
{
    // Needs current metrics; UpdatePages reads them before it calls Paginate.
    return std::make_unique<TMeasureSurface>(FInfo.XResolution, CreateCanvas());
}

void TvxCustomPrinter::Print()
{
    // PrintRange cuts the upper limit down to the real page count.
    PrintRange(1, INT_MAX, true);
}

void TvxCustomPrinter::PrintRange(int FromPage, int ToPage, bool Invalidate)
{
    if (!PrinterInstalled()) {
        platform::Prompts().MessageDlg(QStringLiteral("No printer installed"), mtError, mbOK);
        return;
    }
    if (Invalidate)
        InvalidatePages();
    UpdatePages();
    // The limits are applied after UpdatePages, when the page count is current. With 5 pages,
    // 0..99 becomes 1..5, while 7..9 becomes 7..5 and ends without starting a job.
    FromPage = std::max(FromPage, 1);
    ToPage = std::min(ToPage, GetPageCount());
    if (FromPage > ToPage)
        return;
    FPrinter->setPageOrientation(FOrientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The document name has to be set before the painter begins, because that starts the job.
    FPrinter->setDocName(FTitle);
    QPainter painter;
    if (!painter.begin(FPrinter.get())) {
        platform::Prompts().MessageDlg(QStringLiteral("The print job could not be started"), mtError, mbOK);
        return;
    }
    std::unique_ptr<TCanvas> canvas = CreateCanvas();
    canvas->SetPainter(&painter);
    // The job ends and the page number is forgotten however the drawing ends.
    struct TJobEnd {
        TvxCustomPrinter *Printer;
        TCanvas *Canvas;
        QPainter *Painter;
        ~TJobEnd()
        {
            // Declared after the canvas and the painter, this object is destroyed before them, so
            // both are still alive here.
            Canvas->SetPainter(nullptr);
            Painter->end();
            Printer->FPrintingPage = -1;
        }
    } end{this, canvas.get(), &painter};
    for (int page = FromPage; page <= ToPage; ++page) {
        FPrintingPage = page;
        PrintPage(*canvas, page);
        // Called between pages only, so the job does not end with a blank sheet.
        if (page < ToPage)
            FPrinter->newPage();
    }
}

bool TvxCustomPrinter::PageSetup()
{
    const TPageSetupDialogFactory factory = GetPageSetupDialogClass();
    if (!factory)
        return false;
    std::unique_ptr<QObject> dialog(factory());
    // The factory returns a plain QObject, so the interface has to be queried. A dialog without it
    // is destroyed by the unique_ptr, and the result is false, as for a cancelled one.
    auto *setup = dynamic_cast<IvxPageSetupDialog *>(dialog.get());
    if (!setup)
        return false;
    setup->ReadFromPrinter(this);
    if (platform::Prompts().ShowModal(dialog.get()) != mrOk)
        return false;
    setup->WriteToPrinter(this);
    return true;
}

void TvxCustomPrinter::Assign(const TPersistent *Source)
{
    const auto *source = qobject_cast<const TvxCustomPrinter *>(Source);
    if (!source) {
        TComponent::Assign(Source);
        return;
    }
    for (int side = 0; side < 4; ++side)
        FMargins[side] = source->FMargins[side];
    FUnits = source->FUnits;
    // Goes through the setter so that this object's own system printer is turned as well.
    SetOrientation(source->FOrientation);
    FFontHeader->Assign(*source->FFontHeader);
    FFontFooter->Assign(*source->FFontFooter);
    FHeader = source->FHeader;
    FFooter = source->FFooter;
    FFirstPageHeadline = source->FFirstPageHeadline;
    Changed();
}
