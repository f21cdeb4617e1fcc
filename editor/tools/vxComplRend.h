#pragma once
// TComplexRender measures and draws lines of a small inline markup: style switches, images, tab
// stops whose columns are shared by all lines, and placeholders filled by a callback. The lists
// and hints of the editor draw their formatted items through it.
//
// Markup: "\\" is one backslash of the text; a tag is a backslash, a letter (any case), an
// optional argument and a closing backslash:
//   \In\   image n of Images            \Sn\  style switch (0 = base font, n = style n - 1)
//   \T\    next column, aligned left     \TC\  centred        \TR\  right-aligned
//   \X\    a placeholder whose text, style and image OnGetElement supplies
// The parser is total: a tag without its closing backslash ends the line, a bad number drops the
// tag, an unknown letter is ignored and indexes outside the lists draw nothing.

#include "StringList.h"
#include "TFont.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCanvas;
class TImageList;
class TStylesCollection;

// One piece of a parsed line.
struct TElemRec {
    enum TTabAlign { taNone = 0, taLeft = 1, taCenter = 2, taRight = 3 };
    QString Text;
    int StyleIndex = -1; // -1 none, 0 the base font, n >= 1 style n - 1 of Styles
    int ImageIndex = -1; // -1 none
    int Width = 0;       // in pixels
    bool Custom = false; // a placeholder
    int Align = taNone;  // a tab piece when not taNone
    // Width holds an estimate of the text (never less than its measure) until it is measured.
    bool Estimated = false;
    int TextStyle = 0; // the style the text is measured in (the last switch before it)
};

// One parsed line: its pieces and its height in pixels.
struct TLineRec {
    std::vector<TElemRec> Elems;
    int Height = 0;
    bool Estimated = false; // some piece's width is an estimate
};

class TComplexRender {
public:
    // (index in Lines, number of placeholders before it in the line, text, style, image).
    using TGetElementEvent =
        std::function<void(int LineIndex, int ElementIndex, QString &Text, int &StyleIndex, int &ImageIndex)>;

    TComplexRender();
    virtual ~TComplexRender();
    TComplexRender(const TComplexRender &) = delete;
    TComplexRender &operator=(const TComplexRender &) = delete;

    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *List);
    TStylesCollection *Styles() const { return FStyles; }
    void SetStyles(TStylesCollection *Collection);
    // The markup, one entry per line; any change drops the parsed lines.
    TStringList *Lines() const { return FLines.get(); }
    void SetLines(const TStrings *Strings);
    void SetLines(const QStringList &Strings);
    TCanvas *Canvas() const { return FCanvas; }
    void SetCanvas(TCanvas *Canvas) { FCanvas = Canvas; }
    // The base font (not owned); without one a default font is used.
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Font);
    int ColumnSpace() const { return FColumnSpace; }
    void SetColumnSpace(int Pixels);
    bool Formatted() const { return FFormatted; }
    void SetFormatted(bool Value);
    bool WithColumns() const { return FWithColumns; }
    void SetWithColumns(bool Value);
    // Column widths in pixels computed by Prepare (empty without a column layout).
    const QList<int> &Columns() const { return FColumns; }

    // Parses every line and, with WithColumns, computes the columns over the shown lines.
    virtual void Prepare();

    // Shown lines: all of Lines, or those the filter names in its order.
    int GetCount() const;
    int GetLineIndex(int I) const;
    void AddShownLine(int Index);
    // An empty filter: nothing is shown until lines are added.
    void ClearShownLines();
    void ShowAllLines();

    int GetLineHeight(int I);
    int GetLineWidth(int I);
    int GetWidth();
    int GetHeight();
    // Draws shown line I with its top-left corner at Rect's. KeepColors keeps the canvas's font
    // and brush colours whatever the styles say.
    void DrawLine(int I, const QRect &Rect, bool KeepColors);
    // Number of placeholders in shown line I.
    int GetCustomElemCount(int I);

    TGetElementEvent OnGetElement;

private:
    TCanvas &MeasureCanvas();
    const TFont &BaseFont() const;
    QString LineText(int LinesIndex) const;
    void DropCache();
    void ResetCache(size_t Size);
    TLineRec &ParsedLine(int LinesIndex);
    TLineRec ParseLine(int LinesIndex);
    // The line with every width measured.
    const TLineRec &MeasuredLine(int LinesIndex);
    // The width of column segment Column of the line, its pieces measured.
    int MeasuredSegment(int LinesIndex, int Column);
    // Replaces Elem's estimate by the measure.
    void MeasureElem(TElemRec &Elem);
    // Measures Elem (its image and its text in style MeasureStyle) and appends it; a style switch
    // becomes MeasureStyle for the pieces after it.
    void AddElem(TLineRec &Line, TElemRec Elem, int &MeasureStyle);
    // Whether Canvas measures as a plain canvas without kerning and painter does: then texts may
    // be estimated and measured on the renderer's own canvas.
    bool CanEstimate(const TCanvas &Canvas) const;
    struct TStyleMetrics;
    // The renderer's own canvas takes Canvas's resolution (dropping what it measured before).
    void SyncOwnCanvas(const TCanvas &Canvas);
    // The widths and height of style Style for the estimating canvas.
    TStyleMetrics &MetricsOf(int Style);
    // The measured width of Text in style Style on the renderer's own canvas (cached).
    int TextWidthOf(int Style, const QString &Text);
    struct TColumnSegments;
    // The widest segment of column Column over the shown lines whose segments Segments holds, as
    // measured (estimates only rule lines out); -1 when no line has that column.
    int ColumnWidth(int Column, const TColumnSegments &Segments);
    // The canvas font becomes the base font, with style Index - 1 applied for Index >= 1; false
    // when Index names no style (the font stays as it was).
    bool SelectStyle(TCanvas &Canvas, int Index) const;
    int StyleCount() const;
    int ImageSpan(const TElemRec &Elem) const;

    QPointer<TImageList> FImages;
    QPointer<TStylesCollection> FStyles;
    std::unique_ptr<TStringList> FLines;
    QList<int> FColumns;
    std::vector<std::unique_ptr<TLineRec>> FCache;
    TCanvas *FCanvas = nullptr;
    QPointer<TFont> FFont;
    int FColumnSpace = 8;
    std::optional<QList<int>> FShownLines;
    bool FFormatted = true;
    bool FWithColumns = true;

    // A plain canvas without kerning whose fonts are hinted to whole pixels draws a run about as
    // wide as its characters together, never wider (joined letters only narrow it). So pieces are
    // first estimated from widths measured once per character; only the pieces that decide a
    // column's width, and those of lines that are drawn or asked for, are measured whole. The
    // measures come from the renderer's own canvas set up like the one given, so a line measured
    // late (while a paint canvas stands in) still measures as it would have at once.
    struct TStyleMetrics {
        int Height = -1;
        int Ascii[128];
        QHash<QString, int> Widths; // measured texts
        TStyleMetrics() { std::fill(std::begin(Ascii), std::end(Ascii), -1); }
    };
    std::vector<TStyleMetrics> FStyleMetrics;
    std::unique_ptr<TCanvas> FOwnCanvas;
    // An estimate came out below a measure: this font joins letters into something wider, so
    // every piece is measured at once from now on (until the settings change).
    bool FEstimatesLow = false;
    // Counts changes of the parsed lines and of the shown ones; the columns were computed at
    // FColumnsGeneration (0: not yet).
    std::uint64_t FCacheGeneration = 1;
    std::uint64_t FColumnsGeneration = 0;

    TFont FDefaultFont;
    std::unique_ptr<TCanvas> FMeasureCanvas; // measures when no canvas is given
};
