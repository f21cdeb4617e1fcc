#pragma once
// Printing.
//
//   TvxPrinterInfo    the page metrics: resolution, paper, printable area, unprintable edges
//   TvxCustomPrinter  a page printer: margins in units, orientation, colour mode, header and footer
//                     lines with fields; prints a range of pages on its QPrinter and draws any one
//                     page on any canvas (the preview draws with it). Pagination and the page body
//                     are its descendant's.
//   TvxSyntPrinter    prints an editor control's text, selection or column block with the editor's
//                     own line renderer at the target's resolution, with line numbers beside it.
//
// Coordinates on a page are printer dots relative to the printable area's top left corner. Fonts
// are taken at the target's resolution (TCanvas::SetFontResolution), so text measures the same on
// paper, on the measuring canvas and in a preview.

#include "vxMemoLayoutTypes.h"
#include "vxSyntMemoControl.h"

#include "Components.h"
#include "Methods.h"
#include "StringList.h"
#include "TFont.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class QPrinter;
class TCanvas;
class TLineInfo;

// The metrics of one page, all in printer dots except the resolutions.
struct TvxPrinterInfo {
    int XResolution = 600;
    int YResolution = 600;
    int PhysicalOffsetX = 130;
    int PhysicalOffsetY = 150;
    int PhysicalWidth = 4960;
    int PhysicalHeight = 7015;
    int PrintableWidth = 4676;
    int PrintableHeight = 6744;
    int ScreenXResolution = 96;
    int ScreenYResolution = 96;

    int UnprintableLeft() const { return PhysicalOffsetX; }
    int UnprintableTop() const { return PhysicalOffsetY; }
    int UnprintableRight() const { return PhysicalWidth - PrintableWidth - PhysicalOffsetX; }
    int UnprintableBottom() const { return PhysicalHeight - PrintableHeight - PhysicalOffsetY; }

    // The built-in A4 page at 600 x 600 dots per inch.
    static TvxPrinterInfo BuiltIn(bool Landscape);
    // From the printer's resolution, paper and page rectangles.
    static TvxPrinterInfo FromPrinter(const QPrinter &Printer);
};

class TvxCustomPrinter;

// What a page setup dialog offers its printer: it reads the settings before it is shown and writes
// them back when the user confirmed.
class IvxPageSetupDialog {
public:
    virtual ~IvxPageSetupDialog() = default;
    virtual void ReadFromPrinter(TvxCustomPrinter *Printer) = 0;
    virtual void WriteToPrinter(TvxCustomPrinter *Printer) = 0;
};

// Around the drawing of each page.
using TPrintCanvasEvent = void(QObject *Sender, TCanvas *Canvas);
// May change any field's value.
using TGetFieldEvent = void(QObject *Sender, const QString &FieldName, QString &FieldValue);

class TvxCustomPrinter : public TComponent {
    Q_OBJECT
public:
    enum TPrintUnits { puMM, puCM, puInch, puThousandthsOfInches };
    Q_ENUM(TPrintUnits)
    enum TPrinterOrientation { poPortrait, poLandscape };
    Q_ENUM(TPrinterOrientation)
    enum TPrintColorMode { cmRGB, cmGrayScale, cmBlackWhite };
    Q_ENUM(TPrintColorMode)

private:
    Q_PROPERTY(TPrintUnits Units READ Units WRITE SetUnits)
    Q_PROPERTY(double MarginLeft READ MarginLeft WRITE SetMarginLeft)
    Q_PROPERTY(double MarginRight READ MarginRight WRITE SetMarginRight)
    Q_PROPERTY(double MarginTop READ MarginTop WRITE SetMarginTop)
    Q_PROPERTY(double MarginBottom READ MarginBottom WRITE SetMarginBottom)
    Q_PROPERTY(TPrinterOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(TFont *FontHeader READ FontHeader WRITE SetFontHeader)
    Q_PROPERTY(TFont *FontFooter READ FontFooter WRITE SetFontFooter)
    Q_PROPERTY(QString Header READ Header WRITE SetHeader)
    Q_PROPERTY(QString Footer READ Footer WRITE SetFooter)
    Q_PROPERTY(TStrings *Fields READ Fields WRITE SetFields)
    Q_PROPERTY(TPrintColorMode ColorMode READ ColorMode WRITE SetColorMode)
    Q_PROPERTY(bool FirstPageHeadline READ FirstPageHeadline WRITE SetFirstPageHeadline)
    Q_PROPERTY(TMethod OnBeforePrintPage READ OnBeforePrintPage WRITE SetOnBeforePrintPage)
    Q_PROPERTY(TMethod OnAfterPrintPage READ OnAfterPrintPage WRITE SetOnAfterPrintPage)
    Q_PROPERTY(TMethod OnGetField READ OnGetField WRITE SetOnGetField)
    Q_CLASSINFO("default:Units", "puInch")
    Q_CLASSINFO("default:Orientation", "poPortrait")
    Q_CLASSINFO("default:Title", "''")
    Q_CLASSINFO("default:Header", "''")
    Q_CLASSINFO("default:Footer", "''")
    Q_CLASSINFO("default:ColorMode", "cmRGB")
    Q_CLASSINFO("default:FirstPageHeadline", "True")

public:
    explicit TvxCustomPrinter(QObject *AOwner = nullptr);
    ~TvxCustomPrinter() override;

    // ---- Published --------------------------------------------------------------------------------
    TPrintUnits Units() const { return FUnits; }
    void SetUnits(TPrintUnits Value);
    // In Units. Writing a value inside the printer's unprintable edge of that side keeps the old one.
    double MarginLeft() const { return FromInches(FMargins[0]); }
    void SetMarginLeft(double Value) { SetMargin(0, Value); }
    double MarginTop() const { return FromInches(FMargins[1]); }
    void SetMarginTop(double Value) { SetMargin(1, Value); }
    double MarginRight() const { return FromInches(FMargins[2]); }
    void SetMarginRight(double Value) { SetMargin(2, Value); }
    double MarginBottom() const { return FromInches(FMargins[3]); }
    void SetMarginBottom(double Value) { SetMargin(3, Value); }
    TPrinterOrientation Orientation() const { return FOrientation; }
    // Also turns the system printer when one is installed.
    void SetOrientation(TPrinterOrientation Value);
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    TFont *FontHeader() const { return FFontHeader; }
    void SetFontHeader(TFont *Value);
    TFont *FontFooter() const { return FFontFooter; }
    void SetFontFooter(TFont *Value);
    const QString &Header() const { return FHeader; }
    void SetHeader(const QString &Value);
    const QString &Footer() const { return FFooter; }
    void SetFooter(const QString &Value);
    // "Name=Value" lines, sorted, names compared ignoring case, duplicates ignored.
    TStrings *Fields() const;
    void SetFields(TStrings *Value);
    TPrintColorMode ColorMode() const { return FColorMode; }
    void SetColorMode(TPrintColorMode Value);
    bool FirstPageHeadline() const { return FFirstPageHeadline; }
    void SetFirstPageHeadline(bool Value);
    const TMethod &OnBeforePrintPage() const { return FOnBeforePrintPage; }
    void SetOnBeforePrintPage(const TMethod &Value) { FOnBeforePrintPage = Value; }
    const TMethod &OnAfterPrintPage() const { return FOnAfterPrintPage; }
    void SetOnAfterPrintPage(const TMethod &Value) { FOnAfterPrintPage = Value; }
    const TMethod &OnGetField() const { return FOnGetField; }
    void SetOnGetField(const TMethod &Value) { FOnGetField = Value; }

    // ---- The system printer -------------------------------------------------------------------------
    // Owned, high resolution. Point it at a file (PDF output format and a file name) to print to
    // a file.
    QPrinter *SystemPrinter() const { return FPrinter.get(); }
    // True when the printer has a target: an output file or an available system printer.
    bool PrinterInstalled() const;
    // The metrics the pages are laid out for.
    const TvxPrinterInfo &PrinterInfo() const { return FInfo; }

    // ---- Printing ------------------------------------------------------------------------------------
    // Marks the layout out of date and prints every page.
    void Print();
    // Prints pages FromPage..ToPage (limited to the pages there are). Without a printer it says
    // "No printer installed" and prints nothing; a job that cannot start is reported too.
    void PrintRange(int FromPage, int ToPage, bool Invalidate);
    // Brings metrics and pages up to date when they are out of date.
    void UpdatePages();
    void InvalidatePages() { FOutOfDate = true; }
    bool PagesOutOfDate() const { return FOutOfDate; }
    // The area inside the margins.
    QRect GetPrintRect() const;
    // The print rectangle less the header, footer and line-number columns of PageNo.
    QRect GetContentRect(TCanvas &Canvas, int PageNo);
    // The page being printed, -1 outside a print job.
    int PrintingPage() const { return FPrintingPage; }

    // ---- Overridable operations ---------------------------------------------------------------------
    // Draws page PageNo (1-based; others are ignored) on any canvas: header, footer and body.
    virtual void PrintPage(TCanvas &Canvas, int PageNo);
    virtual void DrawPageContent(TCanvas &Canvas, int PageNo, const QMargins &SideWidths, const QRect &ContentRect) = 0;
    virtual void Paginate() = 0;
    virtual int GetPageCount() = 0;
    // Kind: 0 header, 1 footer, 2 line number on the left, 3 on the right.
    virtual void DrawHeaderFooter(TCanvas &Canvas, const QRect &Rect, int PageNo, int Kind);
    // Widths: left = left line-number column, top = header height, right = right column,
    // bottom = footer height (all 0 when there is none).
    virtual void MeasureHeaderFooter(TCanvas &Canvas, int PageNo, QMargins &Widths);
    // Replaces every "#Name#" by its value, scanning from the end; "##" gives "#".
    virtual void ExpandFields(QString &Text, int PageNo);
    // The page setup dialog: a factory of a dialog that implements IvxPageSetupDialog, or null
    // when there is none.
    using TPageSetupDialogFactory = std::function<QObject *()>;
    virtual TPageSetupDialogFactory GetPageSetupDialogClass() const { return nullptr; }
    // Shows the page setup dialog; true when the user confirmed it.
    virtual bool PageSetup();

    // From another printer: margins, Units, Orientation, both fonts, Header, Footer and
    // FirstPageHeadline (not Title, not Fields).
    void Assign(const TPersistent *Source) override;

    // The canvas pages are drawn on when printing, measured on when paginating and shown on in
    // the preview.
    virtual std::unique_ptr<TCanvas> CreateCanvas();

protected:
    virtual void DoBeforePrintPage(TCanvas &Canvas);
    virtual void DoAfterPrintPage(TCanvas &Canvas);
    // Every property change: the page layout is out of date.
    virtual void Changed() { FOutOfDate = true; }
    // A canvas that measures as the page does: from CreateCanvas, drawing on an image at the page's
    // resolution, fonts at that resolution.
    class TMeasureSurface {
    public:
        TMeasureSurface(int Dpi, std::unique_ptr<TCanvas> Canvas);
        ~TMeasureSurface();
        TMeasureSurface(const TMeasureSurface &) = delete;
        TMeasureSurface &operator=(const TMeasureSurface &) = delete;
        TCanvas &Canvas() { return *FCanvas; }

    private:
        std::unique_ptr<QImage> FImage;
        std::unique_ptr<QPainter> FPainter;
        std::unique_ptr<TCanvas> FCanvas;
    };
    std::unique_ptr<TMeasureSurface> CreateMeasureSurface();
    // Lines of a header or footer.
    static QStringList SplitLines(const QString &Text);

private:
    double FromInches(double Inches) const;
    double ToInches(double Value) const;
    void SetMargin(int Side, double Value);
    void ReadMetrics();
    void ApplyColorMode(TCanvas &Canvas);

    std::unique_ptr<QPrinter> FPrinter;
    TvxPrinterInfo FInfo;
    TPrintUnits FUnits = puInch;
    double FMargins[4]; // left, top, right, bottom in inches
    TPrinterOrientation FOrientation = poPortrait;
    QString FTitle;
    TFont *FFontHeader;
    TFont *FFontFooter;
    QString FHeader;
    QString FFooter;
    TStringList *FFields;
    TPrintColorMode FColorMode = cmRGB;
    bool FFirstPageHeadline = true;
    TMethod FOnBeforePrintPage;
    TMethod FOnAfterPrintPage;
    TMethod FOnGetField;
    bool FOutOfDate = false;
    int FPrintingPage = -1;
    std::function<void()> FSavedChange;
};

// May start a new page before Line.
using TOnForceNewPage = void(QObject *Sender, const QRect &PrintRect, int Line, int LineHeight, int LineTop,
                             bool &ForceNewPage);

class TvxSyntPrinter : public TvxCustomPrinter {
    Q_OBJECT
public:
    enum TLineNumbersPos { lnpNone, lnpLeft, lnpRight, lnpOddLeft, lnpOddRight };
    Q_ENUM(TLineNumbersPos)

private:
    Q_PROPERTY(TCustomSyntaxMemo *SyntMemo READ SyntMemo WRITE SetSyntMemo)
    Q_PROPERTY(memoprint::TSyntMemoPrintOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TFont *FontLineNumders READ FontLineNumders WRITE SetFontLineNumders)
    Q_PROPERTY(TLineNumbersPos LineNumbersPos READ LineNumbersPos WRITE SetLineNumbersPos)
    Q_PROPERTY(int FirstPageNumber READ FirstPageNumber WRITE SetFirstPageNumber)
    Q_PROPERTY(bool PrintSelection READ PrintSelection WRITE SetPrintSelection)
    Q_PROPERTY(TMethod OnForceNewPage READ OnForceNewPage WRITE SetOnForceNewPage)
    Q_CLASSINFO("default:SyntMemo", "nil")
    Q_CLASSINFO("default:Options", "[mpWordWrap, mpBlockHighlight, mpBackColor]")
    Q_CLASSINFO("default:LineNumbersPos", "lnpNone")
    Q_CLASSINFO("default:FirstPageNumber", "1")
    Q_CLASSINFO("default:PrintSelection", "False")

public:
    explicit TvxSyntPrinter(QObject *AOwner = nullptr);
    ~TvxSyntPrinter() override;

    TCustomSyntaxMemo *SyntMemo() const { return FSyntMemo; }
    // Leaves the old editor's plug-ins and joins the new one's.
    void SetSyntMemo(TCustomSyntaxMemo *Value);
    TSyntMemoPrintOptions Options() const { return FOptions; }
    void SetOptions(TSyntMemoPrintOptions Value);
    TFont *FontLineNumders() const { return FFontLineNumbers; }
    void SetFontLineNumders(TFont *Value);
    TLineNumbersPos LineNumbersPos() const { return FLineNumbersPos; }
    void SetLineNumbersPos(TLineNumbersPos Value);
    // Stored; printing does not use it.
    int FirstPageNumber() const { return FFirstPageNumber; }
    void SetFirstPageNumber(int Value) { FFirstPageNumber = Value; }
    bool PrintSelection() const { return FPrintSelection; }
    void SetPrintSelection(bool Value);
    const TMethod &OnForceNewPage() const { return FOnForceNewPage; }
    void SetOnForceNewPage(const TMethod &Value) { FOnForceNewPage = Value; }

    // The line and sub-line page PageNo (1-based) begins with.
    struct TPageBreak {
        int Line = 0;
        int SubLine = 0;
    };
    TPageBreak PageStart(int PageNo) const;
    // The characters of Line that print: 0 and 0 the whole line, an end of 0 to the line end;
    // false when the line is outside the printed selection.
    bool GetLineRange(int Line, int &StartChar, int &EndChar) const;
    // The stored layout of Line (breaks and sub-line heights); false when the line does not print.
    bool GetLineLayout(int Line, TLineInfo &Info) const;
    // Bytes the stored layouts take (for measurements).
    std::size_t LayoutBytes() const;

    void Paginate() override;
    int GetPageCount() override;
    void DrawPageContent(TCanvas &Canvas, int PageNo, const QMargins &SideWidths, const QRect &ContentRect) override;
    void DrawHeaderFooter(TCanvas &Canvas, const QRect &Rect, int PageNo, int Kind) override;
    void MeasureHeaderFooter(TCanvas &Canvas, int PageNo, QMargins &Widths) override;
    TPageSetupDialogFactory GetPageSetupDialogClass() const override;

    // From another printer as TvxCustomPrinter does; from a TvxSyntPrinter also Options,
    // ColorMode, FontLineNumders, LineNumbersPos and PrintSelection.
    void Assign(const TPersistent *Source) override;

    // The factory of the measuring canvas and of the canvas printing draws on; without one the
    // editor's canvas factory (tests measure with fixed metrics that way).
    using TCanvasFactory = std::function<std::unique_ptr<TCanvas>()>;
    void SetCanvasFactory(TCanvasFactory Factory) { FCanvasFactory = std::move(Factory); }

    std::unique_ptr<TCanvas> CreateCanvas() override;

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;

private:
    // True when line numbers go left of the text on PageNo.
    bool NumbersLeft(int PageNo) const;
    void ClearLayouts();

    // A stored line layout: the printed characters and where its breaks and heights sit in the
    // pools (Breaks -1: the line does not print).
    struct TStoredLayout {
        int StartChar = 0;
        int EndChar = 0;
        int Breaks = -1;     // index of its first break in FBreakPool
        int BreakCount = 0;  // its sub-lines less one
        int Heights = 0;     // index of its first sub-line height in FHeightPool
    };

    TCustomSyntaxMemo *FSyntMemo = nullptr;
    TSyntMemoPrintOptions FOptions = mpWordWrap | mpBlockHighlight | mpBackColor;
    TFont *FFontLineNumbers;
    TLineNumbersPos FLineNumbersPos = lnpNone;
    int FFirstPageNumber = 1;
    bool FPrintSelection = false;
    TMethod FOnForceNewPage;
    std::vector<TPageBreak> FPages;
    std::vector<TStoredLayout> FLayouts;
    std::vector<int> FBreakPool;
    std::vector<int> FHeightPool;
    int FNumberedLine = -1; // the line whose number is being drawn
    TCanvasFactory FCanvasFactory;
};

// The preview: one page of a printer at a time, scaled to the screen, on a sheet with a shadow,
// with scroll bars and three zoom modes. It draws pages with the printer's PrintPage on its own
// canvas through a mapping from printer dots to screen pixels.
class TvxCustomPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum TPreviewZoomMode { zmCustom, zmPageWidth, zmWholePage };
    Q_ENUM(TPreviewZoomMode)

    explicit TvxCustomPreview(QWidget *Parent = nullptr);
    ~TvxCustomPreview() override;

    TvxCustomPrinter *SyntPrinter() const { return FSyntPrinter; }
    // Marks the printer's layout out of date, goes to page 1 and fits the zoom.
    void SetSyntPrinter(TvxCustomPrinter *Value);
    int Zoom() const { return FZoom; }
    // A percentage (0 or less: 100); the zoom mode becomes zmCustom.
    void SetZoom(int Value);
    TPreviewZoomMode ZoomMode() const { return FZoomMode; }
    void SetZoomMode(TPreviewZoomMode Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const TMethod &OnZoomChanged() const { return FOnZoomChanged; }
    void SetOnZoomChanged(const TMethod &Value) { FOnZoomChanged = Value; }
    const TMethod &OnPageChanged() const { return FOnPageChanged; }
    void SetOnPageChanged(const TMethod &Value) { FOnPageChanged = Value; }

    // The page shown (1-based); setting clamps to 1..PageCount.
    int CurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int Value);
    // The printer's page count, 0 without a printer.
    int PageCount() const;
    // With a printer: its pages and the zoom brought up to date.
    void RefreshPreview();
    void UpdateZoom();
    // The page at the current zoom in screen pixels (0 x 0 without a printer).
    QSize PageSize() const;
    // The page at Zoom percent.
    QSize PageSizeAt(int Percent) const;
    QPoint ScrollPos() const { return FScroll; }
    // Moves the view; at an end it turns to the next page (from its top) or the previous one (from
    // its bottom).
    void ScrollTo(int X, int Y);
    // Paints the client area as the window shows it.
    void PaintPreview(QPainter &Painter, const QRect &Clip);

    static constexpr int GapLeft = 30;
    static constexpr int GapTop = 20;
    static constexpr int GapRight = 30;
    static constexpr int GapBottom = 20;
    static constexpr int ShadowWidth = 10;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    void ClampScroll();
    void UpdateScrollBars();
    void ZoomChanged(int Old);

    QPointer<TvxCustomPrinter> FSyntPrinter;
    int FZoom = 100;
    TPreviewZoomMode FZoomMode = zmCustom;
    TColor FColor = clAppWorkSpace;
    int FCurrentPage = 1;
    QPoint FScroll;
    bool FSettingBars = false;
    int FWheelRest = 0; // wheel steps short of a notch, kept for the next event
    TMethod FOnZoomChanged;
    TMethod FOnPageChanged;
};

class TvxSyntPreview : public TvxCustomPreview {
    Q_OBJECT
public:
    using TvxCustomPreview::TvxCustomPreview;
};
