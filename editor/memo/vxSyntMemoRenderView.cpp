// The editor control as its line renderer (vxMemoRenderer.h) reads it: the control's text, styles,
// folds, selection and marks behind IMemoRenderView, and the options of the targets the control
// renders for (its own view; another canvas, a page or a hint, with print options).

#include "vxSyntMemoControl.h"

#include "vxBookmarks.h"
#include "vxCollapsedRanges.h"
#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxTabList.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include "TCanvas.h"

#include <algorithm>
#include <climits>

namespace {

// Cases other than upper and lower give 0, the same code as no conversion asked for.
int CaseCode(TEditCharCase Case)
{
    if (Case == ecUpperCase)
        return 1;
    if (Case == ecLowerCase)
        return 2;
    return 0;
}

} // namespace

// Nested in the control so that it can read private fields. It keeps no copy of text, styles or
// selection: each call reads the control's current state, so two calls agree only while the
// control is not changed between them.
class TCustomSyntaxMemo::TRenderView final : public IMemoRenderView {
public:
    explicit TRenderView(TCustomSyntaxMemo &Memo) : FMemo(Memo) {}

    int RenderLineCount() const override;
    int RenderLineStart(int Line) const override;
    int RenderLineLength(int Line) const override;
    QString RenderLineText(int Line) const override;
    int RenderTextLength() const override;
    int RenderColumnOf(const QString &Text, int X) const override;
    int RenderNextTabStop(int Column) const override;
    bool RenderIsWordChar(QChar C) override;

    int RenderStyleEntries(int Pos, TStyleEntries &List, int Flags) override;
    void RenderPrepareRun(TCanvas &Canvas, int Line, int Mode, TStyleEntries &List,
                          const TLineHighlightAttr *Records) override;
    void RenderResetStyle(TCanvas &Canvas) override;
    void RenderApplyStyle(TCanvas &Canvas, TSyntaxFormat *Style) override;
    bool RenderRunHidden() const override;
    int RenderRunVertAlign() const override;
    void RenderLineHighlights(TCanvas &Canvas, int Line, const TMemoRenderOptions &Options,
                              TLineHighlightAttr Records[2]) override;
    TSyntaxFormat *RenderSelectionStyle() const override;
    TSyntaxFormat *RenderCollapseMarkStyle() const override;
    TSyntaxFormat *RenderDefaultCollapseMarkStyle() const override;
    bool RenderTextMayHide() override;

    bool RenderFoldMark(int Line, int &Pos, QString &Text) override;

    TLineSelection RenderSelectionOn(int Line, const QString &Text) override;
    bool RenderMarkSelected(int Pos) const override;
    std::vector<int> RenderMarkersOn(int Line) const override;
    std::vector<TLineStaple> RenderStaplesOn(TCanvas &Canvas, int Line, const TMemoRenderOptions &Options) override;
    int RenderStapleOffset() const override;
    const TNonPrinted *RenderNonPrinted() const override;
    const TFont *RenderFont() const override;

    int RenderMeasure(TCanvas &Canvas, const QString &Text, int From, int To, int &Column, bool Hidden) override;
    int RenderTextHeight(TCanvas &Canvas) override;
    int RenderDefaultLineHeight() override;
    int RenderCharWidth() override;
    int RenderWrapLimit(const QRect &Rect) override;
    TCanvas &RenderMeasureCanvas() override;

    void RenderDrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd, int Level,
                          TBlockStaple *Staple) override;
    void RenderDrawMarker(TCanvas &Canvas, int X, int Y) override;
    void RenderTokenDrawn(const QRect &Rect, QPoint TextPos, int Count) override;

private:
    // Whether the selection shows: with the focus, or always unless hidden without it.
    bool SelectionShown() const;

    // Not owned; the control has to outlive the view.
    TCustomSyntaxMemo &FMemo;
};

// The caller owns the result, which refers back to Memo and must be destroyed before it.
std::unique_ptr<IMemoRenderView> TCustomSyntaxMemo::NewRenderView(TCustomSyntaxMemo &Memo)
{
    return std::make_unique<TRenderView>(Memo);
}

// What every target takes from the control: control codes, character case and line spacing.
static TMemoRenderOptions CommonRenderOptions(const TSyntMemoSettings &Settings)
{
    TMemoRenderOptions o;
    // Both options are needed: with just one of them set, the control codes stay in the text.
    o.DropControlCodes =
        Settings.OptionsEx.testFlag(soExtractAnsiParts) && Settings.OptionsEx.testFlag(soCorrectNonPrinted);
    o.CharCase = CaseCode(Settings.CharCase);
    o.LineSpacing = Settings.LineSpacing;
    o.LineSpacingBefore = Settings.LineSpacingBefore;
    o.LineSpacingAfter = Settings.LineSpacingAfter;
    return o;
}

TMemoRenderOptions TCustomSyntaxMemo::ScreenRenderOptions()
{
    TCustomSyntaxMemo &m = *this;
    TMemoRenderOptions o = CommonRenderOptions(FSettings);
    o.Screen = true;
    // With the mono font the resolution stays at 96 whatever the zoom; otherwise the zoom reaches
    // the renderer through this value.
    o.PixelsPerInch = m.FMonoFont ? 96 : m.ZoomedPixelsPerInch();
    o.MonoCells = m.FMonoFont;
    o.MonoCell = m.FMonoCell;
    o.MonoSingleHeight = !m.FSettings.Options.testFlag(soVariableHorzScrollBar);
    o.WordWrap = m.FSettings.WordWrap;
    // The full style set needs an analyzer and either the focus or soHideDynamic switched off. An
    // unfocused editor with soHideDynamic set therefore gets the static set, as does one without
    // an analyzer.
    o.StyleFlags = m.GetClientAnalyzer() && (m.hasFocus() || !m.FSettings.Options.testFlag(soHideDynamic))
        ? stylegather::sfOwnCanvas
        : stylegather::sfOwnCanvasStatic;
    o.LineHighlight = true;
    // The same condition decides in ScrollTo whether pixels may be moved, so a change here should
    // be compared with the one there.
    o.Backgrounds = m.FBackGround->IsPlain() && !m.FSettings.DoubleBuffered;
    o.Staples = true;
    o.ShowNonPrinted = m.FNonPrinted->Visible();
    return o;
}

// A page or a hint: only what Print asks for, laid out at the target's edge.
TMemoRenderOptions TCustomSyntaxMemo::OtherRenderOptions(TSyntMemoPrintOptions Print)
{
    // The fields set just for the screen (PixelsPerInch, the mono cell fields, ShowNonPrinted) are
    // left at the defaults of TMemoRenderOptions, so a page does not pick up the editor's zoom or
    // its non-printed marks from here.
    TMemoRenderOptions o = CommonRenderOptions(FSettings);
    o.Screen = false;
    o.WordWrap = Print.testFlag(mpWordWrap);
    // The choice between the two flag sets depends on the print options alone; unlike on the
    // screen, neither the focus nor the analyzer is asked.
    o.StyleFlags = Print.testFlag(mpBlockHighlight) ? stylegather::sfOtherCanvas : stylegather::sfOtherCanvasNoBlocks;
    o.LineHighlight = Print.testFlag(mpLineHighlight);
    // A page shows backgrounds only when asked to.
    o.Backgrounds = Print.testFlag(mpBackColor);
    o.Staples = Print.testFlag(mpBlockStaples);
    return o;
}

// ---- Text ----

int TCustomSyntaxMemo::TRenderView::RenderLineCount() const { return FMemo.LineCount(); }
int TCustomSyntaxMemo::TRenderView::RenderLineStart(int Line) const { return FMemo.LineIndex(Line); }
int TCustomSyntaxMemo::TRenderView::RenderLineLength(int Line) const { return FMemo.LineLength(Line); }

// LineIndex counts characters from 0 and GetSubText from 1, hence the added 1. A line that starts
// at offset 100 is read from position 101.
QString TCustomSyntaxMemo::TRenderView::RenderLineText(int Line) const
{
    // Read across the storage's gap: asking for the whole text would move the text behind an edit.
    return FMemo.GetLines()->GetSubText(FMemo.LineIndex(Line) + 1, FMemo.LineLength(Line));
}

int TCustomSyntaxMemo::TRenderView::RenderTextLength() const { return FMemo.GetTextLength(); }
int TCustomSyntaxMemo::TRenderView::RenderColumnOf(const QString &Text, int X) const { return FMemo.LinePosToColumn(Text, X); }
int TCustomSyntaxMemo::TRenderView::RenderNextTabStop(int Column) const { return FMemo.FTabList->NextTabPos(Column); }
bool TCustomSyntaxMemo::TRenderView::RenderIsWordChar(QChar C) { return FMemo.IsWordChar(C); }

// ---- Styles ----

int TCustomSyntaxMemo::TRenderView::RenderStyleEntries(int Pos, TStyleEntries &List, int Flags)
{
    return FMemo.GetStyleEntries(Pos, List, Flags, false);
}

void TCustomSyntaxMemo::TRenderView::RenderPrepareRun(TCanvas &Canvas, int Line, int Mode, TStyleEntries &List,
                                           const TLineHighlightAttr *Records)
{
    FMemo.PrepareRunCanvas(Canvas, Line, Mode, List, Records);
}

void TCustomSyntaxMemo::TRenderView::RenderResetStyle(TCanvas &Canvas) { FMemo.ResetCanvasStyle(Canvas); }
void TCustomSyntaxMemo::TRenderView::RenderApplyStyle(TCanvas &Canvas, TSyntaxFormat *Style) { FMemo.ApplyStyle(Canvas, Style); }
// This and the vertical alignment below are single fields of the control, not kept per canvas or
// run. The renderer has to read them while the run they describe is still the current one.
bool TCustomSyntaxMemo::TRenderView::RenderRunHidden() const { return FMemo.FCanvasHidden; }
int TCustomSyntaxMemo::TRenderView::RenderRunVertAlign() const { return FMemo.FCanvasVertAlign; }

void TCustomSyntaxMemo::TRenderView::RenderLineHighlights(TCanvas &Canvas, int Line, const TMemoRenderOptions &Options,
                                               TLineHighlightAttr Records[2])
{
    // The target's LineHighlight option is handed on as a plain flag, which is how a page printed
    // without mpLineHighlight differs from the screen here.
    FMemo.GetLineHighlights(Canvas, Line, Records, Options.LineHighlight);
}

TSyntaxFormat *TCustomSyntaxMemo::TRenderView::RenderSelectionStyle() const { return FMemo.SelectionStyle(); }
TSyntaxFormat *TCustomSyntaxMemo::TRenderView::RenderCollapseMarkStyle() const { return FMemo.CollapseMarkStyle(); }
TSyntaxFormat *TCustomSyntaxMemo::TRenderView::RenderDefaultCollapseMarkStyle() const
{
    return FMemo.FDefaultStyles->CollapseMark();
}
bool TCustomSyntaxMemo::TRenderView::RenderTextMayHide() { return FMemo.TextMayHide(); }

// ---- Folds ----

bool TCustomSyntaxMemo::TRenderView::RenderFoldMark(int Line, int &Pos, QString &Text) { return FMemo.GetCollapsedText(Line, Pos, Text); }

// ---- Selection and marks ----

bool TCustomSyntaxMemo::TRenderView::SelectionShown() const
{
    return FMemo.hasFocus() || !FMemo.FSettings.Options.testFlag(soHideSelection);
}

// Answers character offsets within the line, From included and To excluded, plus what is to be
// filled beyond the text. Column selections come from FSelRect and are worked out per line; the
// others come from the text range FSelStart and FSelLength. A default TLineSelection means that
// nothing is selected on the line.
TLineSelection TCustomSyntaxMemo::TRenderView::RenderSelectionOn(int Line, const QString &Text)
{
    TCustomSyntaxMemo &m = FMemo;
    TLineSelection s;
    if (!SelectionShown())
        return s;
    const int lineStart = m.LineIndex(Line);
    const int len = m.LineLength(Line);
    if (m.FSelectionMode == msColumn) {
        const QRect block = m.FSelRect;
        // FSelRect holds columns in x and lines in y. Its bottom line belongs to the block, while
        // a block without width selects nothing.
        if (block.left() < block.right() && Line >= block.top() && Line <= block.bottom()) {
            // Columns are turned into character positions for each line separately, since a tab
            // makes the two differ. Both ends stop at the line's length, so a block to the right
            // of the text gives an empty range.
            s.From = std::min(m.ColumnToCaretPos(QPoint(block.left(), Line)).x(), len);
            s.To = std::min(m.ColumnToCaretPos(QPoint(block.right(), Line)).x(), len);
            const int endColumn = m.LinePosToColumn(Text, len);
            // The part of the block beyond the text has no characters and is reported in columns.
            // For a block from column 4 to 10, a text ending at column 6 leaves 6 to 10 to fill; a
            // text ending at column 2 leaves the whole 4 to 10.
            if (block.right() > endColumn) {
                s.BlockLeft = std::max(block.left(), endColumn);
                s.BlockRight = block.right();
            }
        }
    } else if (m.FSelLength > 0) {
        // Both ends are made relative to the line and may lie outside it. With a line at offset
        // 100 of length 10 and a selection of 20 characters from 95, from is -5 and to is 15,
        // which gives From 0, To 10 and PastEnd true.
        const int from = m.FSelStart - lineStart;
        const int to = m.FSelStart + m.FSelLength - lineStart;
        // A selection that ends exactly at the line's start does not touch the line. One that
        // starts exactly at its end does: no character is selected, but PastEnd can still be set.
        if (to > 0 && from <= len) {
            s.From = std::max(from, 0);
            s.To = std::min(to, len);
            s.PastEnd = to > len;
            // With this option the normal modes stop at the last character; other selection modes
            // keep the fill past the end.
            if (m.FSettings.OptionsEx.testFlag(soNormalSelToLineEnd)
                && (m.FSelectionMode == msNone || m.FSelectionMode == msNormal))
                s.PastEnd = false;
        }
    }
    // The fill past the text and the block's columns stay even when no character is selected.
    if (s.From >= s.To)
        s.From = s.To = -1;
    return s;
}

bool TCustomSyntaxMemo::TRenderView::RenderMarkSelected(int Pos) const
{
    const TCustomSyntaxMemo &m = FMemo;
    // Pos is an offset in the whole text, and the selection's end offset is excluded. A column
    // selection does not count, since its text range says nothing about which columns are covered.
    return m.FSelLength > 0 && Pos >= m.FSelStart && Pos < m.FSelStart + m.FSelLength && m.FSelectionMode != msColumn
        && SelectionShown();
}

// The answers are character positions within the line, in the order of FMarkers and not sorted by
// position.
std::vector<int> TCustomSyntaxMemo::TRenderView::RenderMarkersOn(int Line) const
{
    const TCustomSyntaxMemo &m = FMemo;
    std::vector<int> markers;
    const int lineStart = m.LineIndex(Line);
    const int len = m.LineLength(Line);
    for (const std::unique_ptr<TMarker> &marker : m.FMarkers) {
        // Floating markers are found by their text offset. The end of the line is included, so a
        // marker behind the last character belongs to this line.
        if (m.FSettings.Options.testFlag(soFloatMarkers)) {
            if (marker->Position >= lineStart && marker->Position <= lineStart + len)
                markers.push_back(marker->Position - lineStart);
        } else if (marker->CaretY == Line) {
            // Fixed markers keep their stored caret position, which is not limited to the line's
            // length and may lie beyond the text.
            markers.push_back(marker->CaretX);
        }
    }
    return markers;
}

// Collects the staples that cross the line, each with its x and whether it starts or ends here.
// Without an analyzer there are none.
std::vector<TLineStaple> TCustomSyntaxMemo::TRenderView::RenderStaplesOn(TCanvas &Canvas, int Line,
                                                              const TMemoRenderOptions &Options)
{
    std::vector<TLineStaple> result;
    TClientSyntAnalyzer *client = FMemo.GetClientAnalyzer();
    if (!client)
        return result;
    QList<TBlockStaple *> staples;
    client->GetLineStaples(Line, staples);
    for (TBlockStaple *staple : staples) {
        int first = 0;
        int last = 0;
        client->GetStapleLines(staple, first, last);
        // A block that begins and ends on one line gets no staple. The line is also checked
        // against the staple's own range, so a candidate that does not cover it is dropped.
        if (first >= last || Line < first || Line > last)
            continue;
        // When a fold starts on the staple's first line, that line shows no start of the staple;
        // the staple's other lines are not affected by this test.
        if (Line == first && FMemo.FCollapsed->ByLine(first))
            continue;
        // The screen keeps a staple's x; another target measures at its own resolution.
        const int x = Options.Screen ? FMemo.StapleXPos(staple, first, last)
                                     : FMemo.StapleXPos(staple, first, last, &Canvas);
        // As first is less than last at this point, the start and end flags cannot both be set.
        result.push_back({staple, x, Line == first, Line == last});
    }
    return result;
}

int TCustomSyntaxMemo::TRenderView::RenderStapleOffset() const { return FMemo.FSettings.StapleOffset; }
const TNonPrinted *TCustomSyntaxMemo::TRenderView::RenderNonPrinted() const { return FMemo.FNonPrinted; }
const TFont *TCustomSyntaxMemo::TRenderView::RenderFont() const { return FMemo.FFont; }

// ---- Metrics ----

int TCustomSyntaxMemo::TRenderView::RenderMeasure(TCanvas &Canvas, const QString &Text, int From, int To, int &Column,
                                       bool Hidden)
{
    // Column goes through by reference, so what MeasureRun leaves in it reaches the renderer.
    return FMemo.MeasureRun(Canvas, Text, From, To, Column, Hidden);
}

int TCustomSyntaxMemo::TRenderView::RenderTextHeight(TCanvas &Canvas) { return FMemo.GetTextHeight(Canvas); }
int TCustomSyntaxMemo::TRenderView::RenderDefaultLineHeight() { return FMemo.DefaultLineHeight(); }
int TCustomSyntaxMemo::TRenderView::RenderCharWidth() { return FMemo.DefTextExt().width(); }

// Answers an x coordinate in the same system as Rect, not a width; that is why Rect.left() is
// added in both branches.
int TCustomSyntaxMemo::TRenderView::RenderWrapLimit(const QRect &Rect)
{
    TCustomSyntaxMemo &m = FMemo;
    if (m.FSettings.Options.testFlag(soBreakOnRightMargin)) {
        const int margin = m.RightMargin();
        // Without a usable margin the limit is out of reach, so lines do not wrap.
        if (margin <= 0)
            return INT_MAX;
        // With a margin of 80 columns, cells 8 pixels wide and Rect starting at 50, the limit is
        // 640 + 50 + 1 = 691.
        return margin * m.DefTextExt().width() + Rect.left() + 1;
    }
    // The width right of the gutter, counted from Rect's left edge. With a viewport of 800 and
    // FTextLeft at 40, a Rect starting at 40 gives 800 and one starting at -40 gives 720: 760
    // pixels of text in both cases.
    return m.viewport()->width() + Rect.left() - m.FTextLeft;
}

TCanvas &TCustomSyntaxMemo::TRenderView::RenderMeasureCanvas() { return FMemo.MeasureCanvas(); }

// ---- Drawing the control owns ----

void TCustomSyntaxMemo::TRenderView::RenderDrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd,
                                           int Level, TBlockStaple *Staple)
{
    FMemo.DrawStaple(Canvas, X, Top, Bottom, IsStart, IsEnd, Level, Staple);
}

void TCustomSyntaxMemo::TRenderView::RenderDrawMarker(TCanvas &Canvas, int X, int Y) { FMemo.DrawMarker(Canvas, X, Y); }

void TCustomSyntaxMemo::TRenderView::RenderTokenDrawn(const QRect &Rect, QPoint TextPos, int Count)
{
    // Handlers receive the control as the sender, not this view.
    FMemo.FOnDrawToken.Invoke<TDrawTokenEvent>(&FMemo, Rect, TextPos, Count);
}
