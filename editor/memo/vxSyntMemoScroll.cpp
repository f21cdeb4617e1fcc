// The scroll position (TopLine, TopSubLine, ScrollPosX), scrolling by commands and scroll bars,
// making a position visible, and what a resize changes.
//
// Near vertical jumps (up to 20 lines) and horizontal scrolls move the viewport's pixels and
// repaint only what came into view and the gutter strip; farther jumps, and views with a picture
// or gradient behind the text, repaint.

#include "vxSyntMemoControl.h"

#include "vxCaret.h"
#include "vxCollapsedRanges.h"
#include "vxCommands.h"
#include "vxHorzRuler.h"
#include "vxMemoAppearance.h"

#include "TCanvas.h"

#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Counted in text lines, not rows. ScrollTo lays out each line between the two tops before it
// moves pixels, so this also bounds that work.
constexpr int kPixelScrollLines = 20;
// In columns: the horizontal bar's extent when neither word wrap nor soVariableHorzScrollBar
// decides it, and the target of cmdScrollToRight.
constexpr int kFixedRightColumn = 800;

// Integer division rounded to the nearest (halves away from zero).
int RoundDiv(int A, int B)
{
    // B must not be 0. 5 / 2 gives 3 and -5 / 2 gives -3, where integer division would give 2 and
    // -2.
    return int(std::lround(double(A) / double(B)));
}

} // namespace

// ---- Setters -------------------------------------------------------------------------------------------

void TCustomSyntaxMemo::SetScrollPosX(int Value)
{
    ScrollTo(std::max(Value, 0), FTopLine, FTopSubLine);
}

void TCustomSyntaxMemo::SetTopLine(int Value)
{
    // The upper bound is one past the last line; SetTopVisualLine limits the resulting row
    // afterwards.
    Value = std::clamp(Value, 0, std::max(LineCount(), 0));
    if (!FSettings.MultiLine)
        Value = 0;
    // Going through the row index applies the limit of ClampedTop, which ScrollTo itself does not
    // know.
    SetTopVisualLine(VisualIndexOf(Value, 0));
}

int TCustomSyntaxMemo::GetTopVisualLine()
{
    if (LineCount() == 0)
        return 0;
    return VisualIndexOf(FTopLine, FTopSubLine);
}

// Without soScrollLastLine the last page stays filled: 100 rows and 30 in the window allow a top
// of at most 70. If the text is shorter than the window the difference is negative and the top
// becomes 0.
int TCustomSyntaxMemo::ClampedTop(int Value)
{
    if (!FSettings.Options.testFlag(soScrollLastLine))
        Value = std::min(Value, VisualLinesTotal() - LinesInWindow());
    return std::max(Value, 0);
}

void TCustomSyntaxMemo::SetTopVisualLine(int Value)
{
    // Limited first, so that setting the current top again applies a changed limit.
    Value = ClampedTop(Value);
    if (Value == GetTopVisualLine())
        return;
    const int count = LineCount();
    // In this point x is the line and y the sub-line within it, unlike a caret position.
    QPoint top = VisualToLine(Value);
    if (count == 0)
        top = QPoint(0, 0);
    else if (top.x() >= count)
        top = QPoint(count - 1, GetLineLayout(count - 1)->GetSubLineCount() - 1);
    ScrollTo(FScrollPosX, top.x(), top.y());
}

// ---- Scrolling --------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::ScrollTo(int X, int Line, int SubLine)
{
    // Line is checked just for being negative; an upper limit is the caller's business. The result
    // tells whether the position changed, and nothing is repainted or announced when it did not.
    if (Line < 0)
        return false;
    X = std::max(X, 0);
    SubLine = std::max(SubLine, 0);
    bool moved = false;
    // A picture or gradient stays in place while the text moves, so its pixels cannot be shifted
    // along with the text.
    const bool plain = FBackGround->IsPlain() && !FSettings.DoubleBuffered;
    const QRect client = viewport()->rect();
    // Taken before the position changes, because the old caret pixels have to be found again after
    // the shift.
    const QRect caretBefore = FCaret->Rect();
    QPoint shift(0, 0);
    if (X != FScrollPosX) {
        // Positive values move the pixels right. Going from column 5 to 8 with cells 8 pixels wide
        // gives -24: the text moves left.
        const int dx = (FScrollPosX - X) * DefTextExt().width();
        FScrollPosX = X;
        moved = true;
        // A shift of a whole view width or more leaves no pixels worth keeping.
        if (plain && std::abs(dx) < client.width()) {
            QRect area(FTextLeft, FTextTop, client.width() - FTextLeft, client.height() - FTextTop);
            // The focus frame of the caret line stays where it is at both ends.
            if (FSettings.Options.testFlag(soDrawCurLineFocus))
                area.adjust(1, 0, -1, 0);
            viewport()->scroll(dx, 0, area);
            shift.rx() += dx;
            // The ruler's strip lies above the scrolled area and would otherwise keep showing the
            // old columns.
            if (FHorzRuler->Visible())
                viewport()->update(QRect(0, 0, client.width(), FTextTop));
        } else {
            viewport()->update();
        }
    }
    if (Line != FTopLine || SubLine != FTopSubLine) {
        const int oldTop = FTopLine;
        const bool near = plain && std::abs(Line - oldTop) <= kPixelScrollLines;
        // The lines between the two tops are measured as they will be painted.
        if (near)
            for (int l = std::min(Line, oldTop); l <= std::max(Line, oldTop) && l < LineCount(); ++l)
                GetLineLayout(l);
        const int oldY = near ? CaretPosToPixel(QPoint(0, oldTop)).y() : 0;
        FTopLine = Line;
        FTopSubLine = SubLine;
        moved = true;
        if (near) {
            // The distance between the two tops: where the old top line's row stands now.
            const int dy = CaretPosToPixel(QPoint(0, oldTop)).y() - oldY;
            if (dy != 0 && std::abs(dy) < client.height() - FTextTop) {
                viewport()->scroll(0, dy, QRect(0, FTextTop, client.width(), client.height() - FTextTop));
                shift.ry() += dy;
                viewport()->update(QRect(0, FTextTop, FTextLeft, client.height() - FTextTop));
            } else if (dy != 0) {
                viewport()->update();
            }
        } else {
            viewport()->update();
        }
    }
    if (!moved)
        return false;
    // The caret's old pixels moved with the rest; they are painted over where they went.
    if (caretBefore.isValid() && shift != QPoint(0, 0))
        viewport()->update(caretBefore.translated(shift));
    // The bars and the caret are derived from the new position, so they follow the assignments;
    // DoScroll comes last, when all of them agree.
    UpdateScrollBars();
    UpdateCaret();
    DoScroll();
    return true;
}

// The modes are the same in both directions: 0 leaves the position alone, 1 scrolls just as far as
// needed, 2 puts Pos at the top or left, 3 in the middle, 4 at the bottom or right. Answers
// whether the view scrolled.
bool TCustomSyntaxMemo::MakeVisible(QPoint Pos, int VertMode, int HorzMode)
{
    const int count = LineCount();
    if (count == 0 || !isVisible() || viewport()->width() <= 0 || viewport()->height() <= 0)
        return false;
    // Compared before Pos is limited below, which could make it differ from the caret.
    const bool isCaret = Pos == FCaretPos;
    if (!FSettings.OptionsEx.testFlag(soVirtualCaretPos) && Pos.y() >= count)
        Pos.setY(count - 1);
    Pos.setY(std::max(Pos.y(), 0));
    // A line inside a fold has no place in the view, so the folds around it open before pixel
    // positions are taken.
    if (Pos.y() < count && !IsLineShown(Pos.y()) && ExpandAroundLine(Pos.y()))
        UpdateCaret();

    const QRect area = TextAreaRect();
    const int width = area.width();
    const int height = area.height();
    const QPoint pixel = CaretPosToPixel(Pos);
    const int x = pixel.x() - area.left();
    const int y = pixel.y() - area.top();
    int lineHeight = Pos.y() < count ? GetSubLineHeightAt(Pos) : DefaultLineHeight();
    if (lineHeight <= 0)
        lineHeight = DefaultLineHeight();
    const int cell = std::max(DefTextExt().width(), 1);

    int newX = FScrollPosX;
    // Lines wrapped at the window's edge leave nothing to scroll sideways; lines wrapped at the
    // right margin can still be wider than the view.
    if (!FSettings.WordWrap || FSettings.Options.testFlag(soBreakOnRightMargin)) {
        int mode = HorzMode;
        if (mode == 1)
            mode = x < 0 ? 2 : x + cell > width ? 4 : 0;
        // Rounding goes outward so that the whole cell shows. With cells of 8 pixels, x = -20
        // scrolls 3 columns left, not 2; at the right edge of an 800 pixel view, x = 805 needs 13
        // more pixels and scrolls 2 columns.
        if (mode == 2)
            newX += int(std::floor(double(x) / cell));
        else if (mode == 3)
            newX += RoundDiv(x - width / 2, cell);
        else if (mode == 4)
            // The whole character cell comes inside the right edge.
            newX += int(std::ceil(double(x + cell - width) / cell));
        newX = std::max(newX, 0);
    }

    int topLine = FTopLine;
    int topSub = FTopSubLine;
    std::optional<QPoint> caretUp;
    int mode = VertMode;
    // A row taller than the view takes mode 4 with negative space, so the walk below stops at once
    // and the row becomes the top.
    if (mode == 1)
        mode = y < 0 ? 2 : y + lineHeight > height ? 4 : 0;
    if (mode >= 2 && mode <= 4) {
        // The height that may remain above the wanted row. For a view of 100 pixels and a row of
        // 16 it is 0, 42 or 84 in modes 2, 3 and 4; with 84, five more rows of 16 fit above.
        int space = mode == 2 ? 0 : mode == 3 ? (height - lineHeight) / 2 : height - lineHeight;
        int line = Pos.y();
        int sub = 0;
        bool walk = true;
        if (line >= count) {
            // Virtual lines below the text count the default line height each.
            const int missing = line - (count - 1);
            if (missing * DefaultLineHeight() > space) {
                topLine = count - 1;
                topSub = 0;
                walk = false;
                // The view stops at the last line: a virtual caret further down comes up to the
                // lowest line the view shows.
                if (isCaret && !FSettings.OptionsEx.testFlag(soUnlimitedCaretPos))
                    caretUp = QPoint(Pos.x(), count - 1 + space / std::max(DefaultLineHeight(), 1));
            } else {
                space -= missing * DefaultLineHeight();
                line = count - 1;
                sub = GetLineLayout(line)->GetSubLineCount() - 1;
            }
        } else {
            sub = GetLineLayout(line)->SubLineOf(Pos.x());
        }
        // Walks up row by row. The row stored as the top is one from which the wanted row still
        // fits; each round tries the row before it and stops when that row is too high for the
        // rest of the space or the text begins.
        while (walk) {
            topLine = line;
            topSub = sub;
            int prevLine = line;
            int prevSub = sub - 1;
            if (prevSub < 0) {
                prevLine = line - 1;
                // Lines of height 0 take no space and must not become the top.
                while (prevLine >= 0 && ShownLineHeight(prevLine) == 0)
                    --prevLine;
                if (prevLine < 0)
                    break;
                prevSub = GetLineLayout(prevLine)->GetSubLineCount() - 1;
            }
            const int h = GetLineLayout(prevLine)->GetSubLineHeight(prevSub);
            if (h > space)
                break;
            space -= h;
            line = prevLine;
            sub = prevSub;
        }
    }
    // The result reports the scroll alone; a caret brought up afterwards does not change it.
    const bool scrolled = ScrollTo(newX, topLine, topSub);
    if (caretUp)
        SetCaretPos(*caretUp);
    return scrolled;
}

// Counts the whole rows that fit from the current top; a row cut off at the bottom does not count.
// The answer depends on the top position when row heights differ.
int TCustomSyntaxMemo::LinesInWindow()
{
    int height = TextAreaRect().height();
    // Before the viewport has a height, the control's own height stands in for it.
    if (viewport()->height() <= 0)
        height = this->height();
    const int count = LineCount();
    int lines = 0;
    int y = 0;
    int line = std::clamp(FTopLine, 0, std::max(count - 1, 0));
    int sub = FTopSubLine;
    while (line < count) {
        if (ShownLineHeight(line) == 0) {
            // The step to line + 1 guarantees progress even when no later shown line is found;
            // otherwise the loop could not end.
            line = std::max(NextShownLine(line, true), line + 1);
            sub = 0;
            continue;
        }
        const TLineInfo *info = GetLineLayout(line);
        for (int s = sub; s < info->GetSubLineCount(); ++s) {
            const int h = info->GetSubLineHeight(s);
            if (y + h > height)
                return lines;
            y += h;
            ++lines;
        }
        // Just the first line starts at the top sub-line; the following ones count from their
        // first row.
        sub = 0;
        ++line;
    }
    // Empty space below the text counts in rows of the default height, so a short text does not
    // shrink the page. Two rows of 16 in a view of 100 leave 68 pixels, which gives 2 + 4 = 6.
    return lines + std::max(height - y, 0) / std::max(DefaultLineHeight(), 1);
}

int TCustomSyntaxMemo::VisibleLineCount() const
{
    // The cast is needed because counting may lay out lines. At least 1 is answered, even for a
    // view lower than one row.
    return std::max(const_cast<TCustomSyntaxMemo *>(this)->LinesInWindow(), 1);
}

int TCustomSyntaxMemo::VisibleColumnCount() const
{
    return std::max(const_cast<TCustomSyntaxMemo *>(this)->VisibleColumns(), 1);
}

void TCustomSyntaxMemo::CaretIntoView()
{
    // During a batch of updates the view stays where it is and just the caret is refreshed.
    if (FUpdateCount == 0)
        MakeVisible(FCaretPos, 1, 1);
    UpdateCaret();
}

// ---- Scroll bars --------------------------------------------------------------------------------------------

void TCustomSyntaxMemo::ConnectScrollBars()
{
    // Called from every UpdateScrollBars that gets past its first test; a second set of
    // connections would run each scroll command twice.
    if (FScrollBarsConnected)
        return;
    FScrollBarsConnected = true;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int Action) { Guarded("scroll bar", [&] { ScrollBarAction(orientation, Action); }); });
        connect(bar, &QAbstractSlider::valueChanged, this, [this, orientation](int Value) {
            Guarded("scroll bar", [&] { ScrollBarMoved(orientation, Value); });
        });
        // While a thumb is held, UpdateScrollBars moves the bar's value but can leave its range
        // alone. Releasing clears the flag first, so the update that follows sets the full range
        // again.
        connect(bar, &QAbstractSlider::sliderPressed, this, [this, orientation] {
            (orientation == Qt::Vertical ? FVertTracking : FHorzTracking) = true;
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, orientation] {
            (orientation == Qt::Vertical ? FVertTracking : FHorzTracking) = false;
            Guarded("scroll bar", [this] {
                CancelHint();
                UpdateScrollBars();
            });
        });
    }
}

// The inherited version would repaint the whole viewport on each value change and defeat the pixel
// scrolling in ScrollTo.
void TCustomSyntaxMemo::scrollContentsBy(int Dx, int Dy)
{
    // The view follows the bars through their signals.
    Q_UNUSED(Dx);
    Q_UNUSED(Dy);
}

// Steps and pages run as commands, so command hooks see them like scrolling from the keyboard.
// Dragging falls to the default case and arrives through ScrollBarMoved instead.
void TCustomSyntaxMemo::ScrollBarAction(Qt::Orientation Orientation, int Action)
{
    const bool vertical = Orientation == Qt::Vertical;
    int command = 0;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: command = vertical ? 311 : 313; break;
    case QAbstractSlider::SliderSingleStepAdd: command = vertical ? 312 : 314; break;
    case QAbstractSlider::SliderPageStepSub: command = vertical ? 315 : 317; break;
    case QAbstractSlider::SliderPageStepAdd: command = vertical ? 316 : 318; break;
    case QAbstractSlider::SliderToMinimum: command = vertical ? 319 : 321; break;
    case QAbstractSlider::SliderToMaximum: command = vertical ? 320 : 322; break;
    default: return;
    }
    QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    ExecuteCommand(command);
    // The bar settles where the command left the view, not where its own step would go.
    const QSignalBlocker blocker(bar);
    // Qt announces the action before it applies the slider position as the bar's value, so the
    // position written here is the one that takes effect.
    bar->setSliderPosition(vertical ? GetTopVisualLine() : FScrollPosX);
}

void TCustomSyntaxMemo::ScrollBarMoved(Qt::Orientation Orientation, int Value)
{
    // Changes that UpdateScrollBars makes itself are not requests to scroll.
    if (FUpdatingBars)
        return;
    if (Orientation == Qt::Vertical) {
        SetTopVisualLine(Value);
        if (FVertTracking)
            ShowScrollHint();
    } else
        SetScrollPosX(Value);
}

// Sets range, page and value of both bars from the scroll position. It reads the position and
// never changes it; ranges are widened to include the current position, because the bar would
// otherwise clamp the value and disagree with the view.
void TCustomSyntaxMemo::UpdateScrollBars()
{
    // A control that is not on screen sets its bars when it is shown.
    if (FUpdateCount > 0 || !isVisible())
        return;
    ConnectScrollBars();
    FUpdatingBars = true;
    QScrollBar *vbar = verticalScrollBar();
    QScrollBar *hbar = horizontalScrollBar();
    const QSignalBlocker vblock(vbar);
    const QSignalBlocker hblock(hbar);
    const int cell = std::max(DefTextExt().width(), 1);

    const bool vertical = FSettings.ScrollBars == ssVertical || FSettings.ScrollBars == ssBoth;
    if (vertical && FSettings.MultiLine && LineCount() > 0) {
        const int top = GetTopVisualLine();
        // With the range left alone, the thumb does not jump under the mouse during a drag.
        if (FVertTracking && !FSettings.WordWrap) {
            vbar->setValue(top);
        } else {
            const int page = LinesInWindow();
            const int total = VisualLinesTotal();
            // For 100 rows and a page of 30, maximum ends as 99 and the range as 0 to 70, the same
            // limit as ClampedTop. With soScrollLastLine it ends as 128 and the range as 0 to 99,
            // so the last row can become the top.
            int maximum = FSettings.Options.testFlag(soScrollLastLine) && page > 0 ? page + total - 1 : total;
            maximum -= 1;
            // Content that fits the page disables the bar: 30 rows on a page of 30 give a maximum
            // of 29.
            const bool show = maximum > 0 && page > 0 && maximum >= page;
            // The bar's range is that of the top line: the content less one page.
            vbar->setRange(0, std::max(maximum - page + 1, top));
            vbar->setPageStep(std::max(page, 1));
            vbar->setSingleStep(1);
            vbar->setValue(top);
            vbar->setEnabled(show);
        }
    } else {
        vbar->setRange(0, 0);
        vbar->setEnabled(false);
    }

    if (FSettings.ScrollBars == ssHorizontal || FSettings.ScrollBars == ssBoth) {
        if (FHorzTracking) {
            hbar->setValue(FScrollPosX);
        } else {
            const int page = VisibleColumns();
            const QRect area = TextAreaRect();
            bool show = true;
            bool hide = false;
            int maximum = kFixedRightColumn;
            if (FSettings.WordWrap) {
                const int margin = RightMargin();
                // Under word wrap the bar is useful just when lines break at a right margin that
                // is wider than the view, or when the view is already scrolled. In other cases it
                // is hidden, not merely disabled.
                show = FSettings.Options.testFlag(soBreakOnRightMargin) && margin >= 1
                    && (FScrollPosX > 0 || area.width() < margin * cell);
                hide = !show;
                maximum = margin;
            } else if (FSettings.Options.testFlag(soVariableHorzScrollBar)) {
                int widest = 0;
                const int lines = LinesInWindow();
                int line = FTopLine;
                // Counts rows, not lines, and goes one row past the whole ones so that a partly
                // visible row takes part. Hidden lines are passed without being counted.
                for (int i = 0; i <= lines && line < LineCount(); ++line) {
                    if (ShownLineHeight(line) == 0)
                        continue;
                    widest = std::max(widest, GetLineLayout(line)->Widest);
                    i += GetLineLayout(line)->GetSubLineCount();
                }
                show = widest >= area.width() - cell || FScrollPosX != 0;
                // A row 1000 pixels wide, FTextLeft 40, a viewport of 640, cells of 8 and a page
                // of 75 give 50 + 75 + 1 = 126. Less the page, the range ends at 51: the 50
                // columns that stick out and one more.
                maximum = std::max((widest + FTextLeft - viewport()->width()) / cell + page + 1, FScrollPosX);
            }
            hbar->setRange(0, std::max(maximum - page, FScrollPosX));
            hbar->setPageStep(std::max(page, 1));
            hbar->setSingleStep(1);
            hbar->setValue(FScrollPosX);
            hbar->setEnabled(show);
            const Qt::ScrollBarPolicy policy = hide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
            // Setting the policy lays out the scroll area again, so it is done just on a change.
            if (horizontalScrollBarPolicy() != policy)
                setHorizontalScrollBarPolicy(policy);
        }
    }
    // ScrollBarMoved ignores the bars while this is set, so no path after the flag is raised may
    // return without passing here.
    FUpdatingBars = false;
}

// ---- Commands 311-322 ----------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::RunScrollCommand(int Command)
{
    // Limits are left to the setters, so a step beyond either end of the text ends at the nearest
    // allowed row. False means that the command is not a scroll command.
    switch (Command) {
    case cmdScrollUp: SetTopVisualLine(std::max(GetTopVisualLine() - 1, 0)); return true;
    case cmdScrollDown: SetTopVisualLine(GetTopVisualLine() + 1); return true;
    case cmdScrollLeft: SetScrollPosX(FScrollPosX - 1); return true;
    case cmdScrollRight: SetScrollPosX(FScrollPosX + 1); return true;
    case cmdScrollPageUp: SetTopVisualLine(std::max(GetTopVisualLine() - LinesInWindow(), 0)); return true;
    case cmdScrollPageDown: SetTopVisualLine(GetTopVisualLine() + LinesInWindow()); return true;
    case cmdScrollPageLeft: SetScrollPosX(FScrollPosX - VisibleColumns()); return true;
    case cmdScrollPageRight: SetScrollPosX(FScrollPosX + VisibleColumns()); return true;
    case cmdScrollToStart: SetTopVisualLine(0); return true;
    case cmdScrollToEnd: {
        const int count = LineCount();
        if (count == 0) {
            SetTopVisualLine(0);
            return true;
        }
        const int last = count - 1;
        // Aims at the last row; without soScrollLastLine the setter turns that into the last full
        // page.
        SetTopVisualLine(VisualIndexOf(last, GetLineLayout(last)->GetSubLineCount() - 1));
        return true;
    }
    case cmdScrollToLeft: SetScrollPosX(0); return true;
    case cmdScrollToRight: SetScrollPosX(kFixedRightColumn); return true;
    default: return false;
    }
}

bool TCustomSyntaxMemo::ScrollCommandEnabled(int Command, bool &Known)
{
    Known = Command >= cmdScrollUp && Command <= cmdScrollToRight;
    switch (Command) {
    case cmdScrollUp:
    case cmdScrollPageUp:
    case cmdScrollToStart: return GetTopVisualLine() > 0;
    case cmdScrollDown:
    case cmdScrollPageDown:
    case cmdScrollToEnd: return GetTopVisualLine() < VisualLinesTotal() - 2;
    case cmdScrollLeft:
    case cmdScrollPageLeft:
    case cmdScrollToLeft: return FScrollPosX > 0;
    // The commands that scroll right come here and are enabled at any position; commands outside
    // the range answer false.
    default: return Known;
    }
}

// ---- Folds and resizing ---------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::ExpandAroundLine(int Line)
{
    // Removes every fold that hides the line, nested ones included, and answers whether there was
    // one. The folds are deleted, so they do not close again when the caret leaves.
    if (FSettings.DisableFolding)
        return false;
    bool removed = false;
    // Runs backwards because deleting an entry moves those behind it.
    for (int i = FCollapsed->Count() - 1; i >= 0; --i) {
        const TCollapsedRange *range = FCollapsed->Items(i);
        if (Line <= range->Line || Line >= range->Line + range->LineCount)
            continue;
        // Copied first, since range must not be used once its entry is deleted.
        const int first = range->Line;
        const int last = range->Line + range->LineCount - 1;
        FCollapsed->Delete(i);
        MarkLinesDirty(true, first, last);
        removed = true;
    }
    if (removed) {
        // The order matters: the row count depends on which lines are hidden, and the bars on the
        // row count.
        FCollapsed->RebuildHiddenLines();
        CountVisualLines();
        UpdateScrollBars();
    }
    return removed;
}

void TCustomSyntaxMemo::ResizeView()
{
    // Here the wrap width follows the viewport, so existing layouts are stale; with a fixed right
    // margin a resize does not change them.
    if (FSettings.WordWrap && !FSettings.Options.testFlag(soBreakOnRightMargin))
        MarkLinesDirty(true, 0, -1);
    if (!FSettings.Options.testFlag(soScrollLastLine) && LineCount() > 0) {
        const int top = GetTopVisualLine();
        // A taller window can leave the top too far down. With 100 rows and the top at 70, growing
        // from 30 to 40 rows brings the top back to 60.
        const int clamped = ClampedTop(top);
        if (clamped != top) {
            const QPoint at = VisualToLine(clamped);
            ScrollTo(FScrollPosX, std::min(at.x(), LineCount() - 1), at.y());
        }
    }
    UpdateScrollBars();
    UpdateCaret();
}

void TCustomSyntaxMemo::showEvent(QShowEvent *Event)
{
    QAbstractScrollArea::showEvent(Event);
    Guarded("show", [this] {
        // Updates asked for while the control was hidden were skipped, so the bars are brought up
        // to date here.
        UpdateScrollBars();
        UpdateCaret();
    });
}
