#pragma once
// What the line renderer reads of an editor control: the options of the target it draws for
// (TMemoRenderOptions: the control's own view, a printed page, a hint) and the control's state
// (IMemoRenderView: text, styles, folds, selection and marks, metrics). The control fills both;
// the renderer never sees the control itself.

#include "vxMemoLayoutTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class TBlockStaple;
class TCanvas;
class TFont;
class TNonPrinted;
class TStyleEntries;
class TSyntaxFormat;

// How one target wants lines laid out and painted. The control's own view and the other targets
// (printer pages, the preview, hint windows) differ only here.
struct TMemoRenderOptions {
    // The control's own view: its canvases (mono-font cells, zoom), the selection, markers, fold
    // marks and the marks of non-printed characters. Other targets show none of them.
    bool Screen = true;
    // Pixels per inch the canvas is set to before drawing or measuring (0: left as it is).
    int PixelsPerInch = 0;
    // Text laid out by character cells (mono-font mode on the control's canvases).
    bool MonoCells = false;
    QSize MonoCell;
    // Mono-font text without wrapping is one cell high however long (off with a variable
    // horizontal scroll bar, which needs each line's width).
    bool MonoSingleHeight = false;
    // Lines break at WrapLimit; off-screen targets break at the right edge of the line's rect.
    bool WordWrap = false;
    // Which style sources are asked (stylegather flags).
    int StyleFlags = stylegather::sfOwnCanvas;
    bool LineHighlight = true;
    bool Backgrounds = true;
    bool Staples = true;
    // Marks of blanks, tabs and line ends.
    bool ShowNonPrinted = false;
    // Control codes 28-31 take no room and are not drawn.
    bool DropControlCodes = false;
    // The control's character case (0 normal, 1 upper, 2 lower).
    int CharCase = 0;
    // Added to every sub-line; Before to the first, After to the last.
    int LineSpacing = 0;
    int LineSpacingBefore = 0;
    int LineSpacingAfter = 0;
};

// The selection as it touches one line: characters [From, To) (-1: none), whether it goes on
// past the line's end, and the columns of a column block past the text (-1: none).
struct TLineSelection {
    int From = -1;
    int To = -1;
    bool PastEnd = false;
    int BlockLeft = -1;
    int BlockRight = -1;
};

// A block staple crossing a line: its x from the text's left edge, and whether the line is its
// first or last.
struct TLineStaple {
    TBlockStaple *Staple = nullptr;
    int X = 0;
    bool Start = false;
    bool End = false;
};

// The control's state as the renderer reads it. Styling a run sets the canvas; everything else
// is read only.
class IMemoRenderView {
public:
    virtual ~IMemoRenderView() = default;

    // ---- Text ----
    virtual int RenderLineCount() const = 0;
    virtual int RenderLineStart(int Line) const = 0;
    virtual int RenderLineLength(int Line) const = 0;
    // The line's text without its break.
    virtual QString RenderLineText(int Line) const = 0;
    virtual int RenderTextLength() const = 0;
    // The display column of character X of Text (tabs expanded).
    virtual int RenderColumnOf(const QString &Text, int X) const = 0;
    virtual int RenderNextTabStop(int Column) const = 0;
    virtual bool RenderIsWordChar(QChar C) = 0;

    // ---- Styles ----
    // Adds the style entries at Pos (text offset) from the sources Flags names; answers the next
    // offset where a style changes.
    virtual int RenderStyleEntries(int Pos, TStyleEntries &List, int Flags) = 0;
    // Sets Canvas to a run of Line with List's entries (Mode 0 paints and applies the line
    // highlights Records, 1 lays out).
    virtual void RenderPrepareRun(TCanvas &Canvas, int Line, int Mode, TStyleEntries &List,
                                  const TLineHighlightAttr *Records) = 0;
    virtual void RenderResetStyle(TCanvas &Canvas) = 0;
    virtual void RenderApplyStyle(TCanvas &Canvas, TSyntaxFormat *Style) = 0;
    // What the last styling left: hidden text, vertical alignment (0 top, 1 centre, 2 bottom).
    virtual bool RenderRunHidden() const = 0;
    virtual int RenderRunVertAlign() const = 0;
    virtual void RenderLineHighlights(TCanvas &Canvas, int Line, const TMemoRenderOptions &Options,
                                      TLineHighlightAttr Records[2]) = 0;
    virtual TSyntaxFormat *RenderSelectionStyle() const = 0;
    virtual TSyntaxFormat *RenderCollapseMarkStyle() const = 0;
    // The control's own collapse-mark style (its borders frame the mark).
    virtual TSyntaxFormat *RenderDefaultCollapseMarkStyle() const = 0;
    // Whether any style may hide text (hit tests may then not count cells).
    virtual bool RenderTextMayHide() = 0;

    // ---- Folds ----
    // The mark of a fold headed by Line and the text offset where the folded text begins.
    virtual bool RenderFoldMark(int Line, int &Pos, QString &Text) = 0;

    // ---- Selection and marks (the control's own view only) ----
    virtual TLineSelection RenderSelectionOn(int Line, const QString &Text) = 0;
    // Whether the fold mark at text offset Pos is selected.
    virtual bool RenderMarkSelected(int Pos) const = 0;
    // Markers on Line, as character indexes of the line.
    virtual std::vector<int> RenderMarkersOn(int Line) const = 0;
    virtual std::vector<TLineStaple> RenderStaplesOn(TCanvas &Canvas, int Line, const TMemoRenderOptions &Options) = 0;
    virtual int RenderStapleOffset() const = 0;
    virtual const TNonPrinted *RenderNonPrinted() const = 0;
    virtual const TFont *RenderFont() const = 0;

    // ---- Metrics ----
    // Width of Text[From, To) starting at display column Column (moved past it); Hidden runs
    // take no room but move the column.
    virtual int RenderMeasure(TCanvas &Canvas, const QString &Text, int From, int To, int &Column, bool Hidden) = 0;
    virtual int RenderTextHeight(TCanvas &Canvas) = 0;
    virtual int RenderDefaultLineHeight() = 0;
    virtual int RenderCharWidth() = 0;
    // The x no text may pass on the control's own view for a line laid out in Rect (INT_MAX: no
    // wrapping).
    virtual int RenderWrapLimit(const QRect &Rect) = 0;
    // The canvas the control measures on (hit tests in cells measure clusters there).
    virtual TCanvas &RenderMeasureCanvas() = 0;

    // ---- Drawing the control owns ----
    virtual void RenderDrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd, int Level,
                                  TBlockStaple *Staple) = 0;
    virtual void RenderDrawMarker(TCanvas &Canvas, int X, int Y) = 0;
    // A run was drawn: Rect, (first character, line), character count.
    virtual void RenderTokenDrawn(const QRect &Rect, QPoint TextPos, int Count) = 0;
};
