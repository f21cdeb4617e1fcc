// What the line renderer (vxMemoRenderer.h) measures with: the width of a run (from the widths
// vxCharWidthCache.h keeps per font), the fold mark of a line, and the renderer for a target.
//
// Widths are whole pixels summed per character (the canvases measure without kerning), so a run
// is as wide as its characters together and a wrap search agrees with run extents. In mono-font
// mode on the control's canvas a Latin character is one cached cell wide; a grapheme cluster of
// several code points, and a character the font may lack, are as wide as they are drawn.

#include "vxSyntMemoControl.h"

#include "vxCollapsedRanges.h"
#include "vxGraphemes.h"
#include "vxMemoAppearance.h"
#include "vxTabList.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"

#include "TCanvas.h"

#include <algorithm>
#include <climits>

namespace {

// In mono-font mode the characters below this (the Latin scripts) take one cell each without
// being measured; the others are measured, since the font may lack them.
constexpr char16_t kOwnCells = 0x300;

bool IsHigh(QChar c) { return c.isHighSurrogate(); }

// Length in code units of the code point at I.
int CodeLen(QStringView Text, int I)
{
    return I + 1 < Text.size() && IsHigh(Text[I]) && Text[I + 1].isLowSurrogate() ? 2 : 1;
}

char32_t CodeAt(QStringView Text, int I)
{
    if (CodeLen(Text, I) == 2)
        return QChar::surrogateToUcs4(Text[I], Text[I + 1]);
    return Text[I].unicode();
}

// Length in code units of the cluster at I; a tab always stands alone.
int ClusterLen(QStringView Text, int I)
{
    return Text[I] == QLatin1Char('\t') ? 1 : graphemes::ClusterEnd(Text, I) - I;
}

} // namespace

std::uint64_t TCustomSyntaxMemo::WidthsOwner(const TCanvas &Canvas) const
{
    return IsOwnCanvas(Canvas) ? 0 : Canvas.Serial();
}

int TCustomSyntaxMemo::MeasureRun(TCanvas &Canvas, const QString &Text, int From, int To, int &Column, bool Hidden)
{
    const QStringView view(Text);
    const bool mono = FMonoFont && IsOwnCanvas(Canvas);
    const std::uint64_t owner = WidthsOwner(Canvas);
    const TSyntaxMemoOptionsEx optionsEx = FSettings.OptionsEx;
    const bool dropControl = optionsEx.testFlag(soExtractAnsiParts) && optionsEx.testFlag(soCorrectNonPrinted);
    int width = 0;
    int blank = -1;
    for (int i = From; i < To;) {
        const QChar c = view[i];
        if (c == QLatin1Char('\t')) {
            const int next = FTabList->NextTabPos(Column);
            if (!Hidden) {
                if (mono)
                    width += (next - Column) * FMonoCell.width();
                else {
                    if (blank < 0)
                        blank = FCharWidths.CharWidth(Canvas, owner, U' ');
                    width += (next - Column) * blank;
                }
            }
            Column = next;
            ++i;
            continue;
        }
        const int n = ClusterLen(view, i);
        Column += n;
        if (Hidden || (dropControl && c.unicode() >= 28 && c.unicode() <= 31)) {
            // nothing drawn
        } else if (n > CodeLen(view, i)) {
            // Joined code points are one glyph (or a letter with its marks): as wide as drawn.
            width += FCharWidths.ClusterWidth(Canvas, owner, view.mid(i, n));
        } else if (mono && c.unicode() < kOwnCells) {
            width += FMonoCell.width();
        } else {
            // In mono-font mode too: a character the font lacks is drawn from another font, as
            // wide as that one draws it.
            width += FCharWidths.CharWidth(Canvas, owner, CodeAt(view, i));
        }
        i += n;
    }
    return width;
}

TMemoRenderer TCustomSyntaxMemo::Renderer(const TCanvas &Canvas)
{
    return TMemoRenderer(*FRenderView, IsOwnCanvas(Canvas) ? ScreenRenderOptions() : OtherRenderOptions(FPrintOptions));
}

TMemoRenderer TCustomSyntaxMemo::Renderer(TSyntMemoPrintOptions Options)
{
    return TMemoRenderer(*FRenderView, OtherRenderOptions(Options));
}

bool TCustomSyntaxMemo::GetCollapsedText(int Line, int &Pos, QString &Text)
{
    Text.clear();
    if (FSettings.CollapseStyle == csLineSeparator || FSettings.DisableFolding)
        return false;
    TCollapsedRange *range = FCollapsed->ByLine(Line);
    if (!range)
        return false;
    if (FSettings.CollapseStyle == csEndEllipsis) {
        Text = QStringLiteral("...");
        // After the head line's own text: the line is drawn whole and the mark follows it.
        const int head = PosToCaret(range->StartPos).y();
        Pos = LineIndex(head) + LineLength(head);
        return true;
    }
    Text = range->Text;
    Pos = range->StartPos;
    if (Text.isEmpty()) {
        if (FSettings.CollapseStyle == csNameWhenDefined)
            return false;
        Text = QStringLiteral("...");
    }
    return true;
}

bool TCustomSyntaxMemo::TextMayHide()
{
    if (FOnGetStyleEntry.Assigned() || !FUserRanges->StyledRanges().isEmpty())
        return true;
    if (dynamic_cast<IvxStyleProvider *>(static_cast<QObject *>(FTextSource.data())))
        return true;
    bool provider = false;
    ForEachPlugin<IvxStyleProvider>([&provider](IvxStyleProvider *) {
        provider = true;
        return true;
    });
    if (provider)
        return true;
    const auto hides = [](const TSyntaxFormat *Style) { return Style && Style->Enabled() && Style->GetHidden(); };
    for (TSyntaxFormat *style : {FDefaultStyles->SelectioMark(), FDefaultStyles->SearchMark(),
                                 FDefaultStyles->CurrentLine(), FDefaultStyles->CollapseMark()})
        if (hides(style))
            return true;
    if (const TClientSyntAnalyzer *client = GetClientAnalyzer()) {
        // The lexer and every sub-lexer it reaches, each once.
        QList<const TSyntAnalyzer *> pending{client->Owner()};
        QList<const TSyntAnalyzer *> seen;
        while (!pending.isEmpty()) {
            const TSyntAnalyzer *lexer = pending.takeFirst();
            if (!lexer || seen.contains(lexer))
                continue;
            seen << lexer;
            const TStylesCollection *formats = lexer->Formats();
            for (int i = 0; formats && i < formats->Count(); ++i)
                if (hides(formats->GetItems(i)))
                    return true;
            for (int i = 0; lexer->SubAnalyzers() && i < lexer->SubAnalyzers()->Count(); ++i)
                pending << lexer->SubAnalyzers()->GetItems(i)->SyntAnalyzer();
        }
    }
    return false;
}
