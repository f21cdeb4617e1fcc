// The editor control's metrics: its canvases, the default character cell, zoom, line heights and
// mono-font mode.

#include "vxSyntMemoControl.h"

#include "vxMemoAppearance.h"
#include "vxSyncEdit.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalTokenRules.h"

#include "Exception.h"
#include "TCanvas.h"

#include <QSet>

namespace {

// Value * Zoom / 100, halves to the even neighbour.
int ScaleHalfEven(int Value, int Zoom)
{
    // The product is 64-bit so that a large value cannot overflow before the division. With Zoom
    // 150, 5 gives 750: quotient 7 is odd with remainder 50, so the result is 8. 7 gives 1050:
    // quotient 10 is even, so it stays 10.
    const long long product = (long long)Value * Zoom;
    long long q = product / 100;
    const long long r = product % 100;
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return int(q);
}

} // namespace

void TCustomSyntaxMemo::SetCanvasFactory(TCanvasFactory Factory)
{
    FCanvasFactory = std::move(Factory);
    // Another factory may give a canvas that measures differently, so the canvas and the widths
    // and cell taken from it go before CheckMonoFont measures again. The lines are marked here
    // too, because CheckMonoFont marks them only when the mode flips.
    FMeasureCanvas.reset();
    FCharWidths.Clear();
    FDefTextExtValid = false;
    CheckMonoFont();
    MarkLinesDirty(true, 0, -1);
}

std::unique_ptr<TCanvas> TCustomSyntaxMemo::CreateCanvas() const
{
    std::unique_ptr<TCanvas> canvas = FCanvasFactory ? FCanvasFactory() : std::make_unique<TCanvas>();
    // Whole-pixel advances without kerning: a run is as wide as its characters together.
    canvas->SetKerning(false);
    return canvas;
}

TCanvas &TCustomSyntaxMemo::MeasureCanvas()
{
    // Made on first use and kept until the factory is replaced, so a reference to it must not be
    // held across SetCanvasFactory.
    if (!FMeasureCanvas)
        FMeasureCanvas = CreateCanvas();
    return *FMeasureCanvas;
}

bool TCustomSyntaxMemo::IsOwnCanvas(const TCanvas &Canvas) const
{
    // Compares addresses: the measuring canvas and the one Paint is working on count as the
    // control's own. Any other canvas, such as a printer's, is measured at its own resolution.
    return &Canvas == FMeasureCanvas.get() || &Canvas == FPaintCanvas;
}

int TCustomSyntaxMemo::ZoomedPixelsPerInch() const
{
    // A zoom of 150 gives 144, and 110 gives 105.6, rounded to 106.
    return int(std::lround(96.0 * FSettings.Zoom / 100.0));
}

QSize TCustomSyntaxMemo::DefTextExt()
{
    // The mono cell needs no scaling, since CheckMonoFont allows mono mode only at a zoom of 100.
    if (FMonoFont)
        return FMonoCell;
    if (FDefTextExtValid)
        return FDefTextExt;
    TCanvas &canvas = MeasureCanvas();
    const int ppi = canvas.PixelsPerInch();
    // The cell is measured at 96 and zoomed by arithmetic below. The canvas is shared, so its
    // former resolution is put back after the measurement.
    canvas.SetPixelsPerInch(96);
    TSyntaxFormat *def = LexerDefaultStyle();
    canvas.Font().Assign(def ? *def->Font() : *FFont);
    QSize cell(canvas.AverageCharWidth(), canvas.TextHeight(QStringLiteral("W")));
    canvas.SetPixelsPerInch(ppi);
    if (FSettings.Zoom != 100)
        cell = QSize(ScaleHalfEven(cell.width(), FSettings.Zoom), ScaleHalfEven(cell.height(), FSettings.Zoom));
    // Thrown before the cell is marked valid, so the next call measures again. A width of 1 at
    // zoom 50 already rounds to 0.
    if (cell.width() == 0)
        throw Exception(QStringLiteral("Internal error: DefTextExt.cx = 0"));
    FDefTextExt = cell;
    FDefTextExtValid = true;
    return cell;
}

int TCustomSyntaxMemo::GetTextHeight(TCanvas &Canvas)
{
    if (FMonoFont && IsOwnCanvas(Canvas))
        return FMonoCell.height();
    return FCharWidths.TextHeight(Canvas, WidthsOwner(Canvas));
}

int TCustomSyntaxMemo::DefaultLineHeight()
{
    // The spacings are added as they are, in pixels, to a cell height that already includes the
    // zoom.
    return DefTextExt().height() + FSettings.LineSpacing + FSettings.LineSpacingBefore + FSettings.LineSpacingAfter;
}

void TCustomSyntaxMemo::CheckMonoFont()
{
    if (FDestroying || !FFont)
        return;
    // The font asks for a fixed pitch in fixed mode only. A change of it examines the font again
    // through the font's change; what follows then finds the state already decided.
    const TFont::TFontPitch pitch = FSettings.MonoFontMode == mfFixed ? TFont::fpFixed : TFont::fpDefault;
    if (FFont->Pitch() != pitch)
        FFont->SetPitch(pitch);
    bool mono = false;
    FMonoLexersExamined = 0;
    TCanvas &canvas = MeasureCanvas();
    if (FSettings.MonoFontMode != mfVariable && FSettings.Zoom == 100) {
        canvas.SetPixelsPerInch(96);
        canvas.Font().Assign(*FFont);
        canvas.Font().SetCharset(TFontCharset(Charset()));
        mono = canvas.FixedPitch();
    }
    // Automatic mode also requires that no style in use can break the common cell: one with its
    // own font must match the control's font in height and name and must not be of variable pitch.
    // Fixed mode skips these tests.
    if (mono && FSettings.MonoFontMode == mfAuto) {
        const auto compatible = [this](const TSyntaxFormat *style) {
            if (!style || !style->Enabled() || style->FormatType() != TSyntaxFormat::ftCustomFont)
                return true;
            return style->Font()->Height() == FFont->Height() && style->Font()->Name() == FFont->Name()
                && style->Font()->Pitch() != TFont::fpVariable;
        };
        const auto ruleStyles = [&](const TCollection *rules) {
            for (int i = 0; rules && i < rules->Count(); ++i) {
                const auto *rule = static_cast<const TRuleCollectionItem *>(rules->Items(i));
                if (rule->Enabled() && !compatible(rule->Style()))
                    return false;
            }
            return true;
        };
        for (TSyntaxFormat *style : {FDefaultStyles->SelectioMark(), FDefaultStyles->SearchMark(),
                                     FDefaultStyles->CurrentLine(), FDefaultStyles->CollapseMark()})
            mono = mono && compatible(style);
        if (mono && FUserStyles && FUserStyles->Styles())
            for (int i = 0; mono && i < FUserStyles->Styles()->Count(); ++i)
                mono = compatible(FUserStyles->Styles()->GetItems(i));
        if (mono && GetClientAnalyzer() && GetClientAnalyzer()->Owner()) {
            // The lexers are walked breadth first from the client's own one. The set of seen
            // lexers ends the walk when lexers embed each other or share a sub-lexer.
            QSet<const TSyntAnalyzer *> seen;
            QList<const TSyntAnalyzer *> pending{GetClientAnalyzer()->Owner()};
            bool first = true;
            while (mono && !pending.isEmpty()) {
                const TSyntAnalyzer *lexer = pending.takeFirst();
                if (!lexer || seen.contains(lexer))
                    continue;
                seen.insert(lexer);
                ++FMonoLexersExamined;
                // Selection, search, current-line and default styles are taken from the first
                // lexer only; embedded lexers add just the styles of their rules.
                if (first) {
                    mono = compatible(lexer->MarkedBlock()) && compatible(lexer->SearchMatch())
                        && compatible(lexer->CurrentLine()) && compatible(lexer->DefStyle());
                    first = false;
                }
                mono = mono && ruleStyles(lexer->TokenRules()) && ruleStyles(lexer->BlockRules())
                    && ruleStyles(lexer->SubAnalyzers());
                for (int i = 0; mono && lexer->SubAnalyzers() && i < lexer->SubAnalyzers()->Count(); ++i) {
                    const TSubAnalyzerRule *rule = lexer->SubAnalyzers()->GetItems(i);
                    if (rule->Enabled() && rule->SyntAnalyzer())
                        pending << rule->SyntAnalyzer();
                }
            }
        }
    }
    // An unchanged mode leaves the cell and the line layouts as they are.
    if (mono == FMonoFont)
        return;
    if (mono) {
        canvas.SetPixelsPerInch(96);
        canvas.Font().Assign(*FFont);
        FMonoCell = canvas.TextExtent(QStringLiteral("W"));
    }
    FMonoFont = mono;
    // The cached cell belongs to the mode just left, and line layouts depend on the cell, so both
    // are renewed.
    FDefTextExtValid = false;
    MarkLinesDirty(false, 0, -1);
}
