#pragma once
// TMemoRenderer: lays out, paints and hit-tests one text line of an editor control on a canvas,
// reading the control through IMemoRenderView and drawing for the target TMemoRenderOptions
// describes (the control's own view, a printed or previewed page, a hint).
//
// Runs are pieces of equal style of at most 256 characters; tabs expand to the tab stops; word
// wrap splits a line into sub-lines kept in its TLineInfo. Widths are whole pixels summed per
// character, so a run is as wide as its characters together and hit tests agree with painting.
//
// A sub-line is painted in two passes: first the background of every run, then the text of every
// run with a clear brush, then borders, marks, markers and staples. A slanted glyph that reaches
// over the next run's cell is therefore never painted over by that run's background.

#include "vxMemoRenderView.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class TCanvas;
class TLineInfo;

// The part of a line a layout, paint or hit test covers: characters [From, To) of its Text, cut at
// the fold mark when a fold starts on the line (the mark is drawn after them).
struct TLineFoldPart {
    int Start = 0;   // text offset of the line
    int Length = 0;  // characters of the line
    QString Text;    // the line's characters
    int From = 0;
    int To = 0;
    bool HasMark = false;
    int MarkPos = 0; // text offset where the folded text begins
    QString Mark;
};

class TMemoRenderer {
public:
    TMemoRenderer(IMemoRenderView &View, const TMemoRenderOptions &Options) : FView(View), FOptions(Options) {}

    const TMemoRenderOptions &Options() const { return FOptions; }

    // Characters [StartChar, EndChar) of Line (EndChar <= 0: to its end), with the fold mark when
    // this target shows folds.
    TLineFoldPart FoldPart(int Line, int StartChar = 0, int EndChar = 0);

    // Lays Line out into Info for a line drawn in Rect (its sub-lines, their heights and widths).
    void LayoutLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int StartChar = 0, int EndChar = 0);
    // Paints sub-lines FirstSub..LastSub (-1: all) of Line, laid out in Info, at Rect.
    void PaintLine(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int FirstSub = 0, int LastSub = -1,
                   int StartChar = 0, int EndChar = 0);
    // The character index nearest Pt (past the text: virtual columns counted in blanks), for a line
    // drawn at Rect. On wrapped lines Pt.y picks the sub-line.
    int CharAtPixel(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, QPoint Pt);
    // The top-left pixel of character Char (past the text: virtual columns); (INT_MIN, INT_MIN)
    // when the line is outside the text.
    QPoint PixelOfChar(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, int Char);
    // The size of the fold mark when Pt lies on it, else an empty size.
    QSize FoldMarkHit(TCanvas &Canvas, TLineInfo *Info, int Line, QRect Rect, QPoint Pt);

private:
    enum class THit { CharAt, PixelOf, Mark };
    // The hit tests' walk over the runs of the sub-line Pt addresses.
    QPoint HitTest(TCanvas &Canvas, TLineInfo *Info, int Line, THit Mode, QRect Rect, QPoint Pt, QPoint Result);
    // Hit tests in mono-font cells, from the text alone.
    QPoint CellHitTest(const QString &Text, THit Mode, QRect Rect, QPoint Pt, int To, QPoint Result);
    int WrapLimit(const QRect &Rect);
    void SetResolution(TCanvas &Canvas) const;

    IMemoRenderView &FView;
    TMemoRenderOptions FOptions;
};
