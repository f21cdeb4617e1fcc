// The caret and the selection: the one way the caret moves, how the selection follows it in the
// three modes, the selection setters and hit tests, and the validation of caret positions.

#include "vxSyntMemoControl.h"

#include "vxCaret.h"
#include "vxGraphemes.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxCollapsedRanges.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"

#include <QFontMetrics>

#include <algorithm>

// ---- Validation ----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::CorrectCaretPos(int Column, int Line, QPoint &Point, bool Forward)
{
    // The line is settled before the column, because the column's limits depend on the line. The
    // folded mark, hidden characters and grapheme clusters then narrow the column in that order.
    const int count = LineCount();
    // Lines folded away give way to the nearest shown line in the direction of the move.
    if (!FSettings.DisableFolding && Line >= 0 && Line < count && !FCollapsed->IsLineVisible(Line)) {
        int line = Forward ? FCollapsed->NextVisibleLine(Line) : FCollapsed->PrevVisibleLine(Line);
        // Nothing is shown in the direction of the move, for instance when the fold reaches the
        // end of the text, so the other direction is tried. If that fails too, the line stays as
        // it was.
        if (line < 0 || line >= count)
            line = Forward ? FCollapsed->PrevVisibleLine(Line) : FCollapsed->NextVisibleLine(Line);
        if (line >= 0 && line < count)
            Line = line;
    }
    Point = QPoint(Column, Line);
    if (Line >= count) {
        // A virtual line below the text has no characters to check the column against, so the
        // point is taken as given.
        if (FSettings.OptionsEx.testFlag(soVirtualCaretPos))
            return;
        Point.setY(std::max(count - 1, 0));
    }
    if (Point.y() < 0)
        Point.setY(0);
    int length = LineLength(Point.y());
    // On a folded head line the mark text takes the place of the rest of the line: the caret
    // stops at the end of what is shown.
    int markPos = 0;
    QString mark;
    if (Point.y() < count && GetCollapsedText(Point.y(), markPos, mark)) {
        // The mark's place is a text offset and becomes a column here: with the line starting at
        // 100 and the mark at 112, the caret can go no further than column 12.
        const int shown = markPos - LineIndex(Point.y());
        if (shown >= 0 && shown <= length) {
            length = shown;
            Point.setX(std::min(Point.x(), shown));
        }
    }
    // The line's start and end are valid stops, and a column beyond the end is virtual space, so
    // none of them needs the text to be read.
    if (Point.x() <= 0 || Point.x() >= length)
        return;
    const int lineStart = CaretToPos(QPoint(0, Point.y()));
    while (Point.x() > 0 && Point.x() < length && IsHiddenAt(lineStart + Point.x()))
        Point.rx() += Forward ? 1 : -1;
    // Never inside a grapheme cluster, and so never between the halves of a surrogate pair.
    // The line is read in a small window around the column: lines may be very long.
    if (Point.x() > 0 && Point.x() < length) {
        // GetSubText counts from 1, hence the + 1. For column 100 in a line of 500, from is 36,
        // the window holds 128 characters and the column is number 64 in it; adding from to the
        // boundary found gives the line's column again.
        const int from = std::max(Point.x() - 64, 0);
        const QString window = GetLines()->GetSubText(lineStart + from + 1, std::min(Point.x() + 64, length) - from);
        const int at = Point.x() - from;
        Point.setX(from + (Forward ? graphemes::BoundaryAtOrAfter(window, at) : graphemes::BoundaryAtOrBefore(window, at)));
    }
}

// ---- The caret -------------------------------------------------------------------------------------------

int TCustomSyntaxMemo::GetCaretOffset() const { return CaretToPos(FCaretPos); }

void TCustomSyntaxMemo::SetCaretOffset(int Offset) { SetCaretPos(PosToCaret(Offset)); }

// Limits the request, has CorrectCaretPos adjust it, stores it and lets the selection follow, all
// before DoCaretPosChanged, so caret handlers see the new caret and selection together. A move
// that isn't selecting drops the selection unless soPersistentBlocks is set.
void TCustomSyntaxMemo::SetCaretPos(QPoint P)
{
    const int count = LineCount();
    P.setX(std::max(P.x(), 0));
    P.setY(std::max(P.y(), 0));
    if (!FSettings.OptionsEx.testFlag(soVirtualCaretPos)) {
        if (count == 0)
            P = QPoint(0, 0);
        else if (P.y() >= count)
            P.setY(count - 1);
    }
    if (!FSettings.MultiLine)
        P.setY(0);
    const bool selecting = FMouseSelecting || FKeySelecting;
    if (FSettings.Options.testFlag(soKeepCaretInText)) {
        const bool extendingBlock = FSelectionMode == msColumn && selecting;
        // Column 12 requested on a line of 5 characters becomes 5. A column block being extended
        // is exempt, since its corner may lie beyond the end of a short line.
        if (!extendingBlock || FDragPending || FSettings.Options.testFlag(soDisableSelection))
            P.setX(std::min(P.x(), P.y() < count ? LineLength(P.y()) : 0));
        FVertColumn = -1;
    }
    // The direction is taken from the old caret and decides where a corrected column lands. With a
    // cluster from 4 to 6, a step from 4 to 5 must go on to 6; rounding it back would hold the
    // caret at 4 forever.
    const bool forward = P.y() > FCaretPos.y() || (P.y() == FCaretPos.y() && P.x() >= FCaretPos.x());
    CorrectCaretPos(P.x(), P.y(), P, forward);

    // Compared after the correction, so a move that was limited back to the old place also ends
    // here. It still scrolls the caret into view and, for plain key navigation, drops the
    // selection, but caret handlers are not called.
    if (P == FCaretPos) {
        CaretIntoView();
        if (FKeyNavigating && !FKeySelecting && !FDragPending && !FSettings.Options.testFlag(soPersistentBlocks))
            ResetSelection();
        return;
    }

    const QPoint old = FCaretPos;
    FCaretPos = P;
    const int offset = CaretToPos(P);
    bool repaintAll = false;
    if (TClientSyntAnalyzer *client = GetClientAnalyzer())
        repaintAll = client->UpdateDynamicHighlight(offset, true);
    CaretIntoView();

    if (FDragging) {
        // The caret follows a drag of the selection over its own control; the selection stays.
    } else if (!selecting || FSettings.Options.testFlag(soDisableSelection)) {
        // Each plain move sets the anchor anew, and the next selecting move extends from there.
        FSelAnchor = offset;
        FSelAnchorPos = P;
        // The start follows the caret only while the range is empty; a persistent block has to
        // keep its own.
        if (FSelLength == 0)
            FSelStart = offset;
        if (!FSettings.Options.testFlag(soPersistentBlocks) && HasSelection()) {
            const bool column = FSelectionMode == msColumn;
            FSelLength = 0;
            FSelRect = QRect();
            if (!column)
                FSelStart = offset;
            DoSelectionChanged();
            repaintAll = true;
        }
    } else if (FSelectionMode == msColumn) {
        // A column block lives in FSelRect alone, and FSelLength stays 0 in that mode.
        FSelLength = 0;
        ColumnBlockFromAnchor();
    } else if (FSelectionMode == msLine) {
        SelectLines(std::min(FSelAnchor, offset), std::abs(FSelAnchor - offset), true);
    } else {
        // Minimum and distance make both directions alike: anchor 20 and caret 12 give start 12
        // and length 8, while the anchor stays at 20.
        SetSelRange(std::min(FSelAnchor, offset), std::abs(FSelAnchor - offset), true);
    }

    const std::weak_ptr<bool> alive = FAlive;
    if (DoCaretPosChanged())
        repaintAll = true;
    // A listener or handler may have destroyed the memo, and everything below uses its members.
    if (alive.expired())
        return;
    if (FSearchMarks.GetCount() > 0 && !FSettings.OptionsEx.testFlag(soKeepSearchMarks))
        FSearchMarks.Clear();
    // The caret, the current line's style and a caret-line number live on the old and the new
    // caret line; highlights that follow the caret anywhere ask for the whole view.
    if (repaintAll) {
        RepaintView();
    } else {
        RepaintLines(old.y(), old.y());
        RepaintLines(P.y(), P.y());
    }
}

// Builds the block in display columns, where tabs are expanded, so that its edges stay straight
// across lines with different text. Rows are limited to lines that exist, even when the caret
// stands below the text.
void TCustomSyntaxMemo::ColumnBlockFromAnchor()
{
    const int last = std::max(LineCount() - 1, 0);
    QPoint a = CaretToDisplay(FSelAnchorPos);
    QPoint c = CaretToDisplay(FCaretPos);
    a.setY(std::clamp(a.y(), 0, last));
    c.setY(std::clamp(c.y(), 0, last));
    int left = std::min(a.x(), c.x());
    int right = std::max(a.x(), c.x());
    // The right edge is exclusive. Anchor 3 and caret 7 cover columns 3 to 6, and with
    // soGreedySelect column 7 as well; an unmoved caret then already selects one cell.
    if (FSettings.Options.testFlag(soGreedySelect))
        ++right;
    FSelRect.setCoords(left, std::min(a.y(), c.y()), right, std::max(a.y(), c.y()));
    viewport()->update();
    DoSelectionChanged();
}

// ---- The selection ---------------------------------------------------------------------------------------

void TCustomSyntaxMemo::SetSelection(int Start, int Length, bool KeepCaret)
{
    // A linear range cannot live in column mode, while line mode is left as it is.
    if (FSelectionMode == msColumn || (FSelectionMode == msNone && Length > 0))
        FSelectionMode = msNormal;
    if (Length != 0 && Start != GetCaretOffset() && !KeepCaret) {
        // The caret moves as a selecting move from the new anchor, so the range follows it.
        FSelAnchor = Start;
        FSelAnchorPos = PosToCaret(Start);
        const bool selecting = FKeySelecting;
        // Without this flag SetCaretPos would treat the move as a plain one, set the anchor to the
        // range's end and drop the selection. The earlier value is put back because a key
        // selection may be under way.
        FKeySelecting = true;
        SetCaretOffset(Start + Length);
        FKeySelecting = selecting;
    }
    // The exact range is set last, since the caret move may have been corrected or, in line mode,
    // widened to whole lines. If the range is already the same, SetSelRange returns without a
    // second notification.
    SetSelRange(Start, Length, true);
}

void TCustomSyntaxMemo::SetSelRange(int Start, int Length, bool Repaint)
{
    const int textLength = GetTextLength();
    // Start is limited first because the room for Length depends on it: in a text of 100
    // characters, start 95 and length 20 give length 5.
    Start = std::clamp(Start, 0, textLength);
    Length = FSettings.Options.testFlag(soDisableSelection) ? 0 : std::clamp(Length, 0, textLength - Start);
    // A rectangle left from column mode counts as a change even when the numbers agree, because it
    // still has to be cleared.
    if (Start == FSelStart && Length == FSelLength && FSelRect.isNull())
        return;
    // Moving an empty range changes nothing on screen, so it is notified but not repainted.
    const bool visible = FSelLength > 0 || Length > 0;
    FSelStart = Start;
    FSelLength = Length;
    FSelRect = QRect();
    if (Repaint && visible)
        viewport()->update();
    DoSelectionChanged();
}

void TCustomSyntaxMemo::ResetSelection()
{
    // Asked before the fields are cleared; handlers are told only if there was something to drop.
    const bool had = HasSelection();
    FSelLength = 0;
    FSelRect = QRect();
    FSelStart = GetCaretOffset();
    FSelAnchor = FSelStart;
    FSelAnchorPos = FCaretPos;
    if (had) {
        DoSelectionChanged();
        viewport()->update();
    }
}

bool TCustomSyntaxMemo::HasSelection() const
{
    // The right column is exclusive and the bottom row inclusive, so a block from column 5 to 5 is
    // empty while a single row is enough. A default QRect has its right edge left of its left one
    // and counts as empty.
    if (FSelectionMode == msColumn)
        return FSelRect.left() < FSelRect.right() && FSelRect.top() <= FSelRect.bottom();
    return FSelLength > 0;
}

void TCustomSyntaxMemo::SetSelRect(QRect Value)
{
    TMemoUpdateBracket bracket(this);
    // The corners as given (QRect keeps them raw); reversed ones are swapped.
    int left, top, right, bottom;
    Value.getCoords(&left, &top, &right, &bottom);
    FSelRect.setCoords(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    FSelLength = 0;
    // Without soEnableBlockSel the mode becomes msNone, where HasSelection looks at FSelLength,
    // which is 0: the rectangle then selects nothing.
    FSelectionMode = FSettings.Options.testFlag(soEnableBlockSel) ? msColumn : msNone;
    viewport()->update();
    DoSelectionChanged();
}

void TCustomSyntaxMemo::SetSelectionMode(TSyntSelectionMode Mode)
{
    if (Mode == FSelectionMode || (Mode == msColumn && !FSettings.Options.testFlag(soEnableBlockSel)))
        return;
    FSelectionMode = Mode;
    if (Mode == msColumn) {
        FSelLength = 0;
        FSelRect = QRect();
        if (FSettings.Options.testFlag(soGreedySelect)) {
            // A greedy block starts with the cell at the caret: display column 4 gives the edges 4
            // and 5.
            const QPoint display = CaretToDisplay(FCaretPos);
            FSelRect.setCoords(display.x(), display.y(), display.x() + 1, display.y());
        }
    } else if (Mode == msLine) {
        // A count of 0 selects the caret's whole line with soGreedySelect, and otherwise an empty
        // range at the line's start.
        SelectLines(GetCaretOffset(), 0, true);
    }
    viewport()->update();
    DoSelectionChanged();
}

// Widens a stretch to line starts. With lines starting at 0, 10 and 25, offsets 4 to 12 give 0 to
// 10; soGreedySelect adds the span of the last line touched and gives 0 to 25.
void TCustomSyntaxMemo::SelectLines(int Offset, int Count, bool Repaint)
{
    const TSyntMemoStrings *lines = GetLines();
    const int first = PosToCaret(Offset).y();
    const int last = PosToCaret(Offset + Count).y();
    const int start = CaretToPos(QPoint(0, first));
    int end = CaretToPos(QPoint(0, last));
    if (FSettings.Options.testFlag(soGreedySelect) && last < lines->GetCount())
        end += lines->GetLineSpan(last);
    SetSelRange(start, end - start, Repaint);
}

void TCustomSyntaxMemo::SelectLine(int Line)
{
    TSyntMemoStrings *lines = GetLines();
    if (Line < 0 || Line >= lines->GetCount())
        return;
    // The caret moves first because a plain move drops the selection and sets the anchor; the
    // range set below would not survive the other order.
    SetCaretPos(QPoint(0, Line));
    int last = Line;
    if (!FSettings.DisableFolding)
        if (const TCollapsedRange *fold = FCollapsed->ByLine(Line))
            last = std::min(Line + fold->LineCount - 1, lines->GetCount() - 1);
    const int start = CaretToPos(QPoint(0, Line));
    const int end = CaretToPos(QPoint(0, last)) + lines->GetLineSpan(last);
    FSelAnchor = start;
    FSelAnchorPos = QPoint(0, Line);
    SetSelRange(start, end - start, true);
}

bool TCustomSyntaxMemo::IsInSelection(QPoint Caret) const
{
    if (FSelectionMode == msColumn) {
        if (!HasSelection() || Caret.y() < FSelRect.top() || Caret.y() > FSelRect.bottom())
            return false;
        // The edges are display columns and are converted for each row, because tabs put the same
        // display column at different characters from line to line.
        const int left = ColumnToCaretPos(QPoint(FSelRect.left(), Caret.y())).x();
        const int right = ColumnToCaretPos(QPoint(FSelRect.right(), Caret.y())).x();
        return Caret.x() >= left && Caret.x() < right;
    }
    return IsInSelection(CaretToPos(Caret));
}

bool TCustomSyntaxMemo::IsInSelection(int Offset) const
{
    // The overloads call each other, but never in a circle: this one hands over only in column
    // mode, and the other one only outside it.
    if (FSelectionMode == msColumn)
        return IsInSelection(PosToCaret(Offset));
    return FSelStart <= Offset && Offset < FSelStart + FSelLength;
}

// ---- The caret's place ----------------------------------------------------------------------------------

void TCustomSyntaxMemo::UpdateCaret()
{
    // Nothing is placed inside an update bracket; UpdateEditor calls this again when the outermost
    // one closes.
    if (FUpdateCount > 0 || FDestroying || !FCaret)
        return;
    if (!isVisible()) {
        FCaret->Hide();
        return;
    }
    const int count = LineCount();
    const QPoint caret = FCaretPos;
    const bool shown = caret.y() >= count || IsLineShown(caret.y());
    // The top line itself may be folded away, so the comparison uses the first line shown from
    // there on.
    const int firstVisible = count > 0 ? NextShownLine(std::min(FTopLine, count - 1), true) : 0;
    if (!shown || caret.y() < firstVisible) {
        FCaret->Hide();
        return;
    }
    const QRect client = viewport()->rect();
    // Far below the view the caret cannot show (every visual line is at least a pixel high);
    // that is known without measuring the lines in between.
    if (caret.y() < count && VisualIndexOf(caret.y(), 0) - GetTopVisualLine() > client.height()) {
        FCaret->Hide();
        return;
    }
    const QPoint pixel = CaretPosToPixel(caret);
    if (pixel.x() < FTextLeft || pixel.y() >= client.height() || pixel.x() >= client.width()) {
        FCaret->Hide();
        return;
    }
    TCaretPlace place;
    place.Pixel = pixel;
    // At least one pixel, so that an empty font measure cannot give a caret without size.
    place.DefaultWidth = std::max(DefTextExt().width(), 1);
    place.DefaultHeight = std::max(DefTextExt().height(), 1);
    const int length = caret.y() < count ? LineLength(caret.y()) : 0;
    if (caret.x() < length) {
        // The cell of the character under the caret, as laid out (a tab is its expanded width).
        const QPoint next = CaretPosToPixel(QPoint(caret.x() + 1, caret.y()));
        // At a wrap the next column lies on another visual line, and the difference would not be a
        // character's width; CharWidth then keeps its default.
        if (next.y() == pixel.y() && next.x() > pixel.x())
            place.CharWidth = next.x() - pixel.x();
    }
    place.LineHeight = GetSubLineHeightAt(caret);
    place.ReadOnly = ReadOnly();
    place.AlwaysShow = FSettings.Options.testFlag(soAlwaysShowCaret);
    // Behind the line's last character there is nothing to overwrite, so the caret is shown there
    // as for inserting.
    place.Overwrite = FSettings.ReplaceMode && caret.x() < length;
    place.Focused = hasFocus();
    FCaret->ShowAt(place);
}
