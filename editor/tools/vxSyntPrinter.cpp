// The editor's printer: pagination of an editor's text with the editor's line renderer at the
// printer's resolution, and the drawing of one page body with line numbers beside the text.

#include "vxPrint.h"

#include "vxLineInfo.h"
#include "vxPageSetupEditor.h"
#include "vxSyntMemoControl.h"

#include "vxSyntAnalClient.h"

#include "TCanvas.h"
#include "WaitCursor.h"

#include <algorithm>

namespace {

// One past the last column, unlike QRect::right(), which is the last column itself: left 10 and
// width 5 give 15 here and 14 there.
int RightEdge(const QRect &Rect)
{
    return Rect.left() + Rect.width();
}

// Exclusive as well, so a sub-line whose bottom falls exactly on this edge still fits in
// Paginate's test.
int BottomEdge(const QRect &Rect)
{
    return Rect.top() + Rect.height();
}

} // namespace

TvxSyntPrinter::TvxSyntPrinter(QObject *AOwner) : TvxCustomPrinter(AOwner), FFontLineNumbers(new TFont(this))
{
    FFontLineNumbers->setObjectName(QStringLiteral("FontLineNumders"));
    FFontLineNumbers->SetSize(8);
    // Changes made directly on the font object, not only through the setter, reach Changed() this
    // way.
    connect(FFontLineNumbers, &TFont::Changed, this, [this] { Changed(); });
}

// Takes the printer off the editor's plug-in list, which would otherwise keep a pointer to a
// destroyed object.
TvxSyntPrinter::~TvxSyntPrinter()
{
    if (FSyntMemo)
        FSyntMemo->RemovePlugin(this);
}

// The old editor is released completely before the new one is linked. Setting the same editor
// again leaves the links alone but still reports a change.
void TvxSyntPrinter::SetSyntMemo(TCustomSyntaxMemo *Value)
{
    if (Value != FSyntMemo) {
        if (FSyntMemo) {
            FSyntMemo->RemovePlugin(this);
            RemoveFreeNotification(FSyntMemo);
        }
        FSyntMemo = Value;
        if (Value) {
            FreeNotification(Value);
            Value->AddPlugin(this);
        }
    }
    Changed();
}

// When the editor goes away, its pages and layouts go at once, because they refer to lines of its
// text by number. PageStart and GetLineLayout then find nothing instead of stale positions.
void TvxSyntPrinter::Notification(QObject *AComponent, TOperation Operation)
{
    TvxCustomPrinter::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSyntMemo) {
        FSyntMemo = nullptr;
        FPages.clear();
        ClearLayouts();
        Changed();
    }
}

void TvxSyntPrinter::SetOptions(TSyntMemoPrintOptions Value)
{
    FOptions = Value;
    Changed();
}

// Copies the contents into the printer's own font, so the caller keeps Value. Null leaves the font
// as it is.
void TvxSyntPrinter::SetFontLineNumders(TFont *Value)
{
    if (Value)
        FFontLineNumbers->Assign(*Value);
    Changed();
}

void TvxSyntPrinter::SetLineNumbersPos(TLineNumbersPos Value)
{
    FLineNumbersPos = Value;
    Changed();
}

void TvxSyntPrinter::SetPrintSelection(bool Value)
{
    FPrintSelection = Value;
    Changed();
}

// The printer's own factory wins over the editor's canvas; the base class supplies one only when
// there is neither a factory nor an editor.
std::unique_ptr<TCanvas> TvxSyntPrinter::CreateCanvas()
{
    // The editor's own factory: the page measures as the editor's canvases do (tests: fixed metrics).
    if (FCanvasFactory) {
        std::unique_ptr<TCanvas> canvas = FCanvasFactory();
        canvas->SetKerning(false);
        return canvas;
    }
    return FSyntMemo ? FSyntMemo->CreateCanvas() : TvxCustomPrinter::CreateCanvas();
}

TvxCustomPrinter::TPageSetupDialogFactory TvxSyntPrinter::GetPageSetupDialogClass() const
{
    return [] { return static_cast<QObject *>(static_cast<QDialog *>(new TPageSetupEditorDlg)); };
}

// Any source gets the base copy; the settings below need another TvxSyntPrinter. The linked editor
// and the canvas factory are not copied here.
void TvxSyntPrinter::Assign(const TPersistent *Source)
{
    TvxCustomPrinter::Assign(Source);
    if (const auto *source = qobject_cast<const TvxSyntPrinter *>(Source)) {
        FOptions = source->FOptions;
        SetColorMode(source->ColorMode());
        FFontLineNumbers->Assign(*source->FFontLineNumbers);
        FLineNumbersPos = source->FLineNumbersPos;
        FPrintSelection = source->FPrintSelection;
        Changed();
    }
}

// With lnpOddLeft page 1 has its numbers on the left and page 2 on the right; lnpOddRight is the
// reverse. False also covers lnpNone, so callers must test for that first, as MeasureHeaderFooter
// does.
bool TvxSyntPrinter::NumbersLeft(int PageNo) const
{
    switch (FLineNumbersPos) {
    case lnpLeft: return true;
    case lnpOddLeft: return PageNo % 2 == 1;
    case lnpOddRight: return PageNo % 2 == 0;
    default: return false;
    }
}

// Reserves a column six zeros wide whatever the line numbers are, so the text width is known
// before any line is laid out. Only one side is set, and DrawPageContent finds the side by looking
// for the width above zero.
void TvxSyntPrinter::MeasureHeaderFooter(TCanvas &Canvas, int PageNo, QMargins &Widths)
{
    TvxCustomPrinter::MeasureHeaderFooter(Canvas, PageNo, Widths);
    if (FLineNumbersPos == lnpNone)
        return;
    Canvas.Font().Assign(*FFontLineNumbers);
    const int width = Canvas.TextWidth(QStringLiteral("000000"));
    if (NumbersLeft(PageNo))
        Widths.setLeft(width);
    else
        Widths.setRight(width);
}

// Kinds 2 and 3 are the left and right number columns; the rest goes to the base class. The line
// comes from FNumberedLine, which must be set before the call and counts from 0.
void TvxSyntPrinter::DrawHeaderFooter(TCanvas &Canvas, const QRect &Rect, int PageNo, int Kind)
{
    if (Kind != 2 && Kind != 3) {
        TvxCustomPrinter::DrawHeaderFooter(Canvas, Rect, PageNo, Kind);
        return;
    }
    Canvas.Font().Assign(*FFontLineNumbers);
    Canvas.Brush().SetStyle(bsClear);
    const QString number = QString::number(FNumberedLine + 1);
    // Centres the number over the line's height: a column from 100 to 140 and a text 12 high give
    // (100 + 140 - 12) / 2 = 114, leaving 14 above and below.
    const int y = (Rect.top() + BottomEdge(Rect) - Canvas.TextHeight(number)) / 2;
    const int x = Kind == 2 ? Rect.left() : RightEdge(Rect) - Canvas.TextWidth(number);
    Canvas.TextOut(x, y, number);
}

// The three are cleared together because the records in FLayouts hold offsets into both pools.
void TvxSyntPrinter::ClearLayouts()
{
    FLayouts.clear();
    FBreakPool.clear();
    FHeightPool.clear();
}

// Page numbers count from 1, the vector from 0. A page out of range gives a default break instead
// of failing.
TvxSyntPrinter::TPageBreak TvxSyntPrinter::PageStart(int PageNo) const
{
    return PageNo >= 1 && PageNo <= int(FPages.size()) ? FPages[std::size_t(PageNo - 1)] : TPageBreak();
}

// Returns false for a line that prints nothing. EndChar 0 stands for no limit, up to the line's
// end. With a line at offset 100 and 20 characters long, a selection from 105 to 112 gives 5 and
// 12, and one from 105 to 150 gives 5 and 0.
bool TvxSyntPrinter::GetLineRange(int Line, int &StartChar, int &EndChar) const
{
    StartChar = EndChar = 0;
    if (!FPrintSelection || !FSyntMemo)
        return true;
    const TCustomSyntaxMemo &memo = *FSyntMemo;
    const int length = memo.LineLength(Line);
    if (memo.SelectionMode() == msColumn) {
        const QRect block = memo.SelRect();
        if (Line < block.top() || Line > block.bottom())
            return false;
        // The same column can be a different character on each line, so both edges of the block
        // are converted line by line.
        StartChar = memo.ColumnToCaretPos(QPoint(block.left(), Line)).x();
        EndChar = memo.ColumnToCaretPos(QPoint(block.right(), Line)).x();
        // Columns that hold no character of this line print nothing of it.
        if (EndChar <= StartChar)
            StartChar = EndChar = length;
        return true;
    }
    const int s = memo.SelStart();
    const int e = s + memo.SelLength();
    const int b = memo.LineIndex(Line);
    if (!(b + length >= s && b < e))
        return false;
    StartChar = s > b ? s - b : 0;
    EndChar = e < b + length ? e - b : 0;
    return true;
}

// A negative Breaks marks a line without a stored layout; Info is then left untouched. Otherwise
// all its fields here are overwritten, so DrawPageContent can reuse one Info for every line.
bool TvxSyntPrinter::GetLineLayout(int Line, TLineInfo &Info) const
{
    if (Line < 0 || Line >= int(FLayouts.size()) || FLayouts[std::size_t(Line)].Breaks < 0)
        return false;
    const TStoredLayout &stored = FLayouts[std::size_t(Line)];
    const auto breaks = FBreakPool.begin() + stored.Breaks;
    const auto heights = FHeightPool.begin() + stored.Heights;
    Info.WordBreaks.assign(breaks, breaks + stored.BreakCount);
    // A line has one more sub-line than it has breaks: 2 breaks give 3 heights.
    Info.SubLineHeights.assign(heights, heights + stored.BreakCount + 1);
    Info.Hidden = false;
    Info.Dirty = false;
    return true;
}

// Counts capacity rather than size, so memory reserved but not in use is included.
std::size_t TvxSyntPrinter::LayoutBytes() const
{
    return FLayouts.capacity() * sizeof(TStoredLayout) + FBreakPool.capacity() * sizeof(int)
        + FHeightPool.capacity() * sizeof(int) + FPages.capacity() * sizeof(TPageBreak);
}

int TvxSyntPrinter::GetPageCount()
{
    if (!FSyntMemo)
        return 0;
    UpdatePages();
    return std::max(int(FPages.size()), 1);
}

void TvxSyntPrinter::Paginate()
{
    FPages.clear();
    ClearLayouts();
    // Clearing keeps the capacity, so the memory of an earlier, longer text is given back here,
    // also when no editor is left.
    FLayouts.shrink_to_fit();
    FBreakPool.shrink_to_fit();
    FHeightPool.shrink_to_fit();
    if (!FSyntMemo)
        return;
    platform::TWaitCursor busy;
    TCustomSyntaxMemo &memo = *FSyntMemo;
    const std::unique_ptr<TMeasureSurface> surface = CreateMeasureSurface();
    TCanvas &canvas = surface->Canvas();
    TMemoRenderer renderer = memo.Renderer(FOptions);
    memo.PrepareTo(memo.GetTextLength());

    const int count = memo.LineCount();
    // Lines skipped in the loop keep this default record, so GetLineLayout reports none and
    // drawing passes over them.
    FLayouts.assign(std::size_t(std::max(count, 0)), TStoredLayout());
    int page = 1;
    QRect content = GetContentRect(canvas, page);
    // Lines are laid out once for every page: at the narrowest text width any page has (the first
    // page is wider when it has no line numbers), so that no page cuts text off.
    QRect layoutRect = content;
    // Page 2 can stand for the later pages because the number column changes sides but not width.
    // If page 1 is 600 wide and page 2 is 540, lines are laid out at 540.
    if (!FirstPageHeadline())
        layoutRect.setWidth(std::min(layoutRect.width(), GetContentRect(canvas, 2).width()));
    FPages.push_back({0, 0});
    int y = content.top();
    bool pageEmpty = true;
    // Starts a page at the given sub-line. The content area is measured anew for each page, since
    // it can differ between pages.
    const auto newPage = [&](int Line, int SubLine) {
        FPages.push_back({Line, SubLine});
        ++page;
        content = GetContentRect(canvas, page);
        y = content.top();
        pageEmpty = true;
    };

    for (int line = 0; line < count; ++line) {
        if (FOptions.testFlag(mpHideCollapsed) && !memo.IsLineShown(line))
            continue;
        int startChar = 0;
        int endChar = 0;
        if (!GetLineRange(line, startChar, endChar))
            continue;
        TLineInfo info;
        renderer.LayoutLine(canvas, &info, line, layoutRect, startChar, endChar);
        if (info.Hidden)
            continue;
        TStoredLayout &stored = FLayouts[std::size_t(line)];
        stored.StartChar = startChar;
        stored.EndChar = endChar;
        // Offsets rather than pointers, because the pools may reallocate as later lines are
        // appended.
        stored.Breaks = int(FBreakPool.size());
        stored.BreakCount = int(info.WordBreaks.size());
        stored.Heights = int(FHeightPool.size());
        FBreakPool.insert(FBreakPool.end(), info.WordBreaks.begin(), info.WordBreaks.end());
        const int subLines = info.GetSubLineCount();
        for (int sub = 0; sub < subLines; ++sub)
            FHeightPool.push_back(info.GetSubLineHeight(sub));

        // The handler is asked once per printed line, before it is placed, with y where the line
        // would start. A forced break therefore falls before a line, not inside it.
        if (FOnForceNewPage.Assigned()) {
            bool force = false;
            FOnForceNewPage.Invoke<TOnForceNewPage>(this, content, line, info.GetHeight(), y, force);
            // A page that holds nothing yet is not left behind empty.
            if (force && !pageEmpty)
                newPage(line, 0);
        }
        for (int sub = 0; sub < subLines; ++sub) {
            const int height = info.GetSubLineHeight(sub);
            // A sub-line taller than an empty page stays on it, cut off, rather than leave it empty.
            if (y + height > BottomEdge(content) && !pageEmpty)
                newPage(line, sub);
            y += height;
            pageEmpty = false;
        }
    }
}

// Draws what Paginate stored, from this page's break up to the next one, without laying lines out
// again.
void TvxSyntPrinter::DrawPageContent(TCanvas &Canvas, int PageNo, const QMargins &SideWidths, const QRect &ContentRect)
{
    if (!FSyntMemo || PageNo < 1 || PageNo > int(FPages.size()))
        return;
    TCustomSyntaxMemo &memo = *FSyntMemo;
    TMemoRenderer renderer = memo.Renderer(FOptions);
    TClientSyntAnalyzer *client = FOptions.testFlag(mpBlockStaples) ? memo.GetClientAnalyzer() : nullptr;
    // Staple positions are measured at the page's resolution and forgotten for the screen after.
    if (client)
        client->ResetStaplePositions();
    const bool numbers = (PageNo != 1 || FirstPageHeadline()) && (SideWidths.left() > 0 || SideWidths.right() > 0);
    QRect text = ContentRect;
    if (numbers) {
        text.setLeft(text.left() + SideWidths.left());
        text.setRight(text.right() - SideWidths.right());
    }
    const TPageBreak start = FPages[std::size_t(PageNo - 1)];
    const bool lastPage = PageNo == int(FPages.size());
    const TPageBreak next = lastPage ? TPageBreak{memo.LineCount(), 0} : FPages[std::size_t(PageNo)];
    const int lastLine = std::min(next.SubLine > 0 ? next.Line : next.Line - 1, memo.LineCount() - 1);
    const std::optional<QRect> savedClip = Canvas.ClipRect();
    // The text stays within the caller's clip and out of the number column.
    const QRect textClip = savedClip ? text.intersected(*savedClip) : text;
    int y = ContentRect.top();
    try {
        TLineInfo info;
        for (int line = start.Line; line <= lastLine; ++line) {
            if (!GetLineLayout(line, info))
                continue;
            const TStoredLayout &stored = FLayouts[std::size_t(line)];
            const int firstSub = line == start.Line ? start.SubLine : 0;
            const int lastSub = line == next.Line && next.SubLine > 0 ? next.SubLine - 1 : info.GetSubLineCount() - 1;
            int height = 0;
            for (int sub = firstSub; sub <= lastSub; ++sub)
                height += info.GetSubLineHeight(sub);
            if (numbers) {
                // Handed over through the member, as DrawHeaderFooter takes no line. A line
                // continued from the page before gets its number again, centred on the part shown
                // here.
                FNumberedLine = line;
                const bool left = SideWidths.left() > 0;
                const QRect column = left ? QRect(ContentRect.left(), y, SideWidths.left(), height)
                                          : QRect(RightEdge(text), y, SideWidths.right(), height);
                DrawHeaderFooter(Canvas, column, PageNo, left ? 2 : 3);
            }
            Canvas.SetClipRect(textClip);
            renderer.PaintLine(Canvas, &info, line, QRect(text.left(), y, text.width(), height), firstSub, lastSub,
                               stored.StartChar, stored.EndChar);
            // The caller's clip returns after each line, because the next number is drawn outside
            // the text area.
            if (savedClip)
                Canvas.SetClipRect(*savedClip);
            else
                Canvas.ResetClip();
            y += height;
        }
    } catch (...) {
        // A failing line must not leave the canvas clipped to the text, nor the analyzer holding
        // staple positions measured for the page.
        if (savedClip)
            Canvas.SetClipRect(*savedClip);
        else
            Canvas.ResetClip();
        if (client)
            client->ResetStaplePositions();
        throw;
    }
    Canvas.Brush().SetStyle(bsClear);
    if (client)
        client->ResetStaplePositions();
}
