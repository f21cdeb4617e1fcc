// Which styles apply at a text position, and how they set a canvas.
//
// Sources of GetStyleEntries, in order: the lexer's range and token styles, the user ranges,
// OnGetStyleEntry, the search marks, the style-provider plug-ins, the text source, and (with line
// styles) the current line and OnGetLineStyle. Entries of priority 0 apply first in list order,
// those of priority 1 (search marks, dynamic highlighting) after them and win.

#include "vxSyntMemoControl.h"

#include "vxGutter.h"
#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxSyncEdit.h"
#include "vxUserRanges.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"

#include "TCanvas.h"

using namespace stylegather;

// Styles for a text position are gathered from several sources into a list and then laid over the
// canvas in layers. GetStyleEntries fills the list and returns the next position where the answer
// may change, so text can be handled run by run. ResetCanvasStyle has to come before the entries
// are applied, or the font, brush, hidden state and alignment of the previous run would leak into
// this one. PrepareCanvasAt applies the entries alone, while PrepareRunCanvas also mixes in the
// line's highlight records and line styles. The getters for the selection, search, current line
// and fold mark styles prefer the lexer's own style and fall back to FDefaultStyles.
TSyntaxFormat *TCustomSyntaxMemo::SelectionStyle() const
{
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (client && client->Owner() && client->Owner()->MarkedBlock())
        return client->Owner()->MarkedBlock();
    return FDefaultStyles->SelectioMark();
}

TSyntaxFormat *TCustomSyntaxMemo::SearchMarkStyle() const
{
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (client && client->Owner() && client->Owner()->SearchMatch())
        return client->Owner()->SearchMatch();
    return FDefaultStyles->SearchMark();
}

TSyntaxFormat *TCustomSyntaxMemo::CurrentLineStyle() const
{
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (client && client->Owner() && client->Owner()->CurrentLine())
        return client->Owner()->CurrentLine();
    return FDefaultStyles->CurrentLine();
}

TSyntaxFormat *TCustomSyntaxMemo::CollapseMarkStyle() const
{
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (client && client->Owner() && client->Owner()->CollapseStyle())
        return client->Owner()->CollapseStyle();
    return FDefaultStyles->CollapseMark();
}

TSyntaxFormat *TCustomSyntaxMemo::LexerDefaultStyle() const
{
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    // Null without a lexer. ResetCanvasStyle passes it on unchecked, since ApplyStyle ignores
    // null.
    return client && client->Owner() ? client->Owner()->DefStyle() : nullptr;
}

TSyntaxFormat *TCustomSyntaxMemo::LineStyleOf(int Line)
{
    // Stays null unless a handler sets it, which callers take as no line style.
    TSyntaxFormat *style = nullptr;
    FOnGetLineStyle.Invoke<TGetLineStyleEvent>(this, Line, style);
    return style;
}

int TCustomSyntaxMemo::GetUserRangeStyles(int Pos, TStyleEntries &List)
{
    return FUserRanges->GetStyleEntries(Pos, List);
}

int TCustomSyntaxMemo::GetStyleEntries(int CurPos, TStyleEntries &List, int Flags, bool WithLineStyles)
{
    int nextPos = GetTextLength();
    // Keeps the nearest change after CurPos. Answers at or before CurPos are dropped, so -1 can
    // mean no answer: at 10 in a text of 100, the proposals 40, -1 and 25 give 25.
    const auto propose = [&](int p) {
        if (p > CurPos && p < nextPos)
            nextPos = p;
    };

    if (TClientSyntAnalyzer *client = GetClientAnalyzer()) {
        if (Flags & sfRanges)
            propose(client->GetRangeStyles(CurPos, List, (Flags & sfDynamic) != 0));
        if (Flags & sfTokens)
            propose(client->GetTokenStyle(CurPos, List));
    }
    if (Flags & sfUserRanges)
        propose(GetUserRangeStyles(CurPos, List));
    if (Flags & sfEvent) {
        int next = -1;
        FOnGetStyleEntry.Invoke<TGetStyleEntryEvent>(this, CurPos, &List, next);
        propose(next);
    }
    if ((Flags & sfSearchMarks) && FSearchMarks.GetCount() > 0) {
        // Marks are sorted and disjoint: the one holding CurPos, else the next one, by search.
        const int index = FSearchMarks.IndexAtOrAfter(CurPos);
        if (index >= 0) {
            const TRange *mark = FSearchMarks.GetItems(index);
            // A mark further on only limits the run, so that a new run begins where the mark does.
            // For a mark from 20 to 25, position 12 proposes 20, while position 20 adds the entry
            // and proposes 25.
            if (mark->StartPos > CurPos) {
                propose(mark->StartPos);
            } else if (mark->EndPos > CurPos) {
                AddStyleEntry(List, SearchMarkStyle(), mark->StartPos, mark->EndPos, 1);
                propose(mark->EndPos);
            }
        }
    }
    ForEachPlugin<IvxStyleProvider>([&](IvxStyleProvider *Provider) {
        propose(Provider->GetStyleEntries(CurPos, List));
        return false;
    });
    if (auto *provider = dynamic_cast<IvxStyleProvider *>(static_cast<QObject *>(FTextSource.data())))
        propose(provider->GetStyleEntries(CurPos, List));
    propose(FSyncEditing->GetStyleEntries(CurPos, List));

    if (WithLineStyles) {
        const int line = PosToCaret(CurPos).y();
        const int lineStart = LineIndex(line);
        // The range runs to the start of the next line and so takes in the line break. Proposing
        // that position keeps a run from carrying this line's style into the next line.
        const int nextStart = line + 1 < LineCount() ? LineIndex(line + 1) : GetTextLength();
        if (line == FCaretPos.y()) {
            AddStyleEntry(List, CurrentLineStyle(), lineStart, nextStart);
            propose(nextStart);
        }
        if (TSyntaxFormat *style = LineStyleOf(line)) {
            AddStyleEntry(List, style, lineStart, nextStart);
            propose(nextStart);
        }
    }
    return nextPos;
}

void TCustomSyntaxMemo::ApplyStyle(TCanvas &Canvas, TSyntaxFormat *Style)
{
    if (!Style || !Style->Enabled())
        return;
    // A style without the flag leaves the state set by earlier ones, and a style with it can also
    // make hidden text visible again.
    if (Style->FormatFlags().testFlag(TSyntaxFormat::ffHidden))
        FCanvasHidden = Style->GetHidden();
    if ((Style->FormatType() == TSyntaxFormat::ftCustomFont || Style->FormatType() == TSyntaxFormat::ftFontAttr)
        && Style->FormatFlags().testFlag(TSyntaxFormat::ffVertAlign))
        FCanvasVertAlign = int(Style->VertAlignment());
    Style->ApplyTo(Canvas, !FMonoFont);
}

void TCustomSyntaxMemo::ApplyStyleEntries(TCanvas &Canvas, TStyleEntries &List, int Priority)
{
    for (int i = 0; i < List.GetCount(); ++i) {
        TStyleEntry *entry = List.GetItems(i);
        if (entry->Priority == Priority)
            ApplyStyle(Canvas, entry->Style);
    }
    // Done at the end of the priority 0 pass, so that priority 1 entries can still draw over the
    // non-printed colours. On any other canvas the text stays hidden.
    if (Priority == 0 && FCanvasHidden && IsOwnCanvas(Canvas) && FNonPrinted->Visible()) {
        // Hidden text stays visible while the non-printed marks are shown.
        FCanvasHidden = false;
        if (FNonPrinted->UseFont())
            Canvas.Font().Assign(*FNonPrinted->Font());
        else
            Canvas.Font().SetColor(FNonPrinted->Color());
    }
}

void TCustomSyntaxMemo::ResetCanvasStyle(TCanvas &Canvas)
{
    // The previous run may have left the brush at bsClear, and a background colour needs it solid
    // again.
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(FSettings.Color);
    // Also in mono-font mode: the canvas may still hold what was drawn last (the gutter's
    // numbers, a bold keyword), and the runs are measured in the editor's font.
    Canvas.Font().Assign(*FFont);
    FCanvasHidden = false;
    FCanvasVertAlign = int(TSyntaxFormat::vaCenter);
    // Applied last, because the lexer's default style may itself change the font, the brush, the
    // hidden state and the alignment reset above.
    ApplyStyle(Canvas, LexerDefaultStyle());
}

int TCustomSyntaxMemo::PrepareCanvasAt(TCanvas &Canvas, int Pos)
{
    TStyleEntries entries;
    const int flags = IsOwnCanvas(Canvas) ? sfOwnCanvas : sfOtherCanvas;
    const int next = GetStyleEntries(Pos, entries, flags, false);
    ResetCanvasStyle(Canvas);
    ApplyStyleEntries(Canvas, entries, 0);
    ApplyStyleEntries(Canvas, entries, 1);
    if (Canvas.Brush().Color() == clNone)
        Canvas.Brush().SetStyle(bsClear);
    return next;
}

// Record 0 collects the colours of the lexer and the user ranges, record 1 those of the gutter and
// the event handler. PrepareRunCanvas puts record 0 under the text styles and record 1 over those
// of priority 0. On another canvas without Highlight both stay at their defaults.
void TCustomSyntaxMemo::GetLineHighlights(TCanvas &Canvas, int Line, TLineHighlightAttr Records[2], bool Highlight)
{
    Records[0] = TLineHighlightAttr();
    Records[1] = TLineHighlightAttr();
    const bool own = IsOwnCanvas(Canvas);
    if (!own && !Highlight)
        return;
    if (TClientSyntAnalyzer *client = GetClientAnalyzer())
        client->GetLineHighlight(Line, Records[0].Inverted, Records[0].BgColor, Records[0].FontColor,
                                 own && (hasFocus() || !FSettings.Options.testFlag(soHideDynamic)));
    bool highlight = false;
    FUserRanges->GetLineHighlight(Line, highlight, Records[0].BgColor, Records[0].FontColor);
    ApplyGutterLineColors(Line, Records[1]);
    // The handler receives the gutter's answer as its starting value and may overrule it.
    bool selected = Records[1].Inverted;
    FOnLineHighLight.Invoke<TGetLineHighlightEvent>(this, Line, selected, Records[1].BgColor, Records[1].FontColor);
    Records[1].Inverted = selected;
}

void TCustomSyntaxMemo::PrepareRunCanvas(TCanvas &Canvas, int Line, int Mode, TStyleEntries &List,
                                         const TLineHighlightAttr *Records)
{
    const bool own = IsOwnCanvas(Canvas);
    ResetCanvasStyle(Canvas);
    // The run starts without a colour of its own here. If no later layer sets one, the brush ends
    // up clear and what is already drawn behind the text shows through.
    if (!FBackGround->IsPlain() || FSettings.DoubleBuffered)
        Canvas.Brush().SetColor(clNone);
    const auto applyRecord = [&Canvas](const TLineHighlightAttr &Record) {
        if (Record.BgColor != clNone)
            Canvas.Brush().SetColor(Record.BgColor);
        if (Record.FontColor != clNone)
            Canvas.Font().SetColor(Record.FontColor);
    };
    // From here on each layer overrides what it sets in the ones before: record 0, priority 0
    // entries, line style, current line, record 1, priority 1 entries. A Mode other than 0 leaves
    // both records out.
    if (Mode == 0 && Records)
        applyRecord(Records[0]);
    ApplyStyleEntries(Canvas, List, 0);
    TSyntaxFormat *lineStyle = LineStyleOf(Line);
    ApplyStyle(Canvas, lineStyle);
    TSyntaxFormat *current = own && Line == FCaretPos.y() ? CurrentLineStyle() : nullptr;
    ApplyStyle(Canvas, current);
    if (Mode == 0 && Records)
        applyRecord(Records[1]);
    ApplyStyleEntries(Canvas, List, 1);
    // The line styles become entries over the whole line so that their borders are drawn.
    const int lineStart = LineIndex(Line);
    const int lineEnd = lineStart + LineLength(Line);
    // Added only after the last ApplyStyleEntries call, as these styles have already been applied
    // in their proper place among the layers.
    if (current)
        AddStyleEntry(List, current, lineStart, lineEnd);
    if (lineStyle)
        AddStyleEntry(List, lineStyle, lineStart, lineEnd);
    if (Canvas.Brush().Color() == clNone)
        Canvas.Brush().SetStyle(bsClear);
    if (own)
        Canvas.SetPixelsPerInch(FMonoFont ? 96 : ZoomedPixelsPerInch());
    else if (Canvas.Brush().Color() == FSettings.Color)
        Canvas.Brush().SetStyle(bsClear);
}
