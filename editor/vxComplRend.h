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

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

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
};

// One parsed line: its pieces and its height in pixels.
struct TLineRec {
    std::vector<TElemRec> Elems;
    int Height = 0;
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
    const TLineRec &ParsedLine(int LinesIndex);
    TLineRec ParseLine(int LinesIndex);
    void AddElem(TLineRec &Line, TElemRec Elem);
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

    TFont FDefaultFont;
    std::unique_ptr<TCanvas> FMeasureCanvas; // measures when no canvas is given
};
