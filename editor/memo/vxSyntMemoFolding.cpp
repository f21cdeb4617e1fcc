// Folding: which block ranges, user ranges and text spans are collapsed, the fold state of each
// line, the folding commands, and how folds follow new analysis results.
//
// Folds made in bulk (a full collapse, collapsing or expanding a span, re-resolving after an
// analysis) are gathered first and handed to the collapsed set at once, so that its hidden-line
// list is rebuilt once, not once per fold.

#include "vxSyntMemoControl.h"

#include "vxCollapsedRanges.h"
#include "vxCommands.h"
#include "vxMemoAppearance.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSysUtils.h"

#include "TCanvas.h"

#include <algorithm>

namespace {

// The busy cursor for as long as a long step runs.
class TWaitCursorScope {
public:
    // The cursor calls are paired through construction and destruction, so the normal cursor comes
    // back on each way out of the scope, an exception included.
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    // A copy would call EndWaitCursor a second time for a single BeginWaitCursor.
    TWaitCursorScope(const TWaitCursorScope &) = delete;
    TWaitCursorScope &operator=(const TWaitCursorScope &) = delete;
};

// Empty text counts as blank, because all_of is true for an empty range. Only spaces and tabs are
// accepted; another whitespace character makes the line non-blank.
bool IsBlankText(const QString &Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C == u' ' || C == u'\t'; });
}

} // namespace

// ---- Lines of positions ------------------------------------------------------------------------------

int TCustomSyntaxMemo::FoldEndLine(int EndPos) const
{
    const QPoint at = PosToCaret(EndPos);
    return at.x() == 0 && at.y() > 0 ? at.y() - 1 : at.y();
}

int TCustomSyntaxMemo::ExtendOverBlankLines(int Line) const
{
    // With the option off the line comes back unchanged, so callers need not test the option
    // themselves.
    if (!FSettings.Options.testFlag(soCallapseEmptyLines))
        return Line;
    const int last = LineCount() - 1;
    const QString &text = GetLines()->GetTextStr();
    while (Line < last && IsBlankText(text.mid(LineIndex(Line + 1), LineLength(Line + 1))))
        ++Line;
    return Line;
}

std::unique_ptr<TCollapsedRange> TCustomSyntaxMemo::MakeBlockFold(TTextRange *Range)
{
    // Returns null when there is nothing to fold: no analyser, no range, a negative bound, or a
    // block that ends on the line it starts on. Callers rely on that null instead of checking the
    // range beforehand.
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client || !Range)
        return nullptr;
    // The bound carries two text offsets, the start in x and the end in y; it is not a caret
    // position.
    const QPoint bound = client->GetCollapseBound(Range);
    if (bound.x() < 0)
        return nullptr;
    const int first = PosToCaret(bound.x()).y();
    int last = FoldEndLine(bound.y());
    // Tested before blank lines are added, otherwise a one-line block followed by an empty line
    // would become foldable.
    if (first >= last)
        return nullptr;
    last = ExtendOverBlankLines(last);
    auto fold = std::make_unique<TCollapsedRange>(first, bound.x(), bound.y(), last - first + 1);
    fold->Text = client->GetCollapsedText(Range);
    return fold;
}

std::unique_ptr<TCollapsedRange> TCustomSyntaxMemo::MakeUserFold(const TUserRange *Range)
{
    // Works from the range's own line numbers and needs no analyser. As with blocks, the one-line
    // test comes before blank lines are added.
    if (!Range || Range->StartLine() >= Range->EndLine())
        return nullptr;
    const int last = ExtendOverBlankLines(Range->EndLine());
    auto fold = std::make_unique<TCollapsedRange>(Range->StartLine(), Range->StartPos(), Range->EndPos(),
                                                  last - Range->StartLine() + 1);
    fold->Text = Range->CollapseIcon();
    return fold;
}

// ---- Folding operations ------------------------------------------------------------------------------

int TCustomSyntaxMemo::GetLineCollapseState(int Line)
{
    // The result is 1 for the head of an existing fold, and -3 for a line outside the text or when
    // folding is disabled. The commands below toggle a line on 0 or 1, and treat -1 and -2 as
    // lines from which only the nearest block can be collapsed.
    if (Line < 0 || Line >= LineCount() || FSettings.DisableFolding)
        return -3;
    if (FCollapsed->IndexOfLine(Line) >= 0)
        return 1;
    const TClientSyntAnalyzer *client = GetClientAnalyzer();
    const int lexer = client ? client->GetLineFoldState(Line) : -3;
    // The higher state wins, so a line that starts a user range can be folded even where the lexer
    // has nothing: -3 from the lexer and 0 from the user ranges give 0.
    return std::max(lexer, FUserRanges->GetLineFoldState(Line));
}

void TCustomSyntaxMemo::CollapseBlock(TTextRange *Range, bool Update)
{
    // With Update false only the fold and its dirty head line are recorded; the caller then has to
    // call FoldingChanged once it has finished its folds.
    std::unique_ptr<TCollapsedRange> fold = MakeBlockFold(Range);
    if (!fold)
        return;
    // Read before the move, since the pointer is null afterwards.
    const int line = fold->Line;
    FCollapsed->Add(std::move(fold));
    MarkLinesDirty(false, line, line);
    if (Update)
        FoldingChanged();
}

void TCustomSyntaxMemo::CollapseUserRange(TUserRange *Range, bool Update)
{
    std::unique_ptr<TCollapsedRange> fold = MakeUserFold(Range);
    if (!fold)
        return;
    const int line = fold->Line;
    FCollapsed->Add(std::move(fold));
    MarkLinesDirty(false, line, line);
    if (Update)
        FoldingChanged();
}

void TCustomSyntaxMemo::CollapseText(int AStart, int AEnd)
{
    const int first = PosToCaret(AStart).y();
    const int last = PosToCaret(AEnd).y();
    if (AStart < 0 || first < 0 || first >= last || last >= LineCount())
        return;
    auto fold = std::make_unique<TCollapsedRange>(first, AStart, AEnd, last - first + 1);
    // No block or user range stands behind this fold; the flag makes UpdateCollapsedRanges leave
    // it alone instead of looking for one.
    fold->Manual = true;
    FCollapsed->Add(std::move(fold));
    MarkLinesDirty(false, first, first);
    FoldingChanged();
}

bool TCustomSyntaxMemo::ToggleCollapse(int Line)
{
    // An existing fold on the line is removed first; otherwise a lexer block is tried, then a user
    // range. The result tells whether the fold set changed.
    if (Line < 0 || Line >= LineCount())
        return false;
    MarkLinesDirty(false, Line, Line);
    const int index = FCollapsed->IndexOfLine(Line);
    if (index >= 0) {
        FCollapsed->Delete(index);
        FoldingChanged();
        return true;
    }
    // True only when a fold was made: a block on one line is found but does not fold.
    const int before = FCollapsed->Count();
    if (TClientSyntAnalyzer *client = GetClientAnalyzer())
        if (TTextRange *range = client->CollapsibleRangeAtLine(Line)) {
            // Once a lexer block is found it decides the result; user ranges on the line are not
            // consulted even if the block does not fold.
            CollapseBlock(range, true);
            return FCollapsed->Count() != before;
        }
    if (TUserRange *range = FUserRanges->CollapsibleAtLine(Line)) {
        CollapseUserRange(range, true);
        return FCollapsed->Count() != before;
    }
    return false;
}

bool TCustomSyntaxMemo::ToggleNested(int Line)
{
    if (Line < 0 || Line >= LineCount())
        return false;
    MarkLinesDirty(false, Line, Line);
    // The line after the last one has no start of its own, so the text length stands in for it.
    // This lets a fold that reaches the final line have a valid end.
    const auto lineStart = [this](int L) { return L < LineCount() ? LineIndex(L) : GetTextLength(); };
    if (const TCollapsedRange *fold = FCollapsed->ByLine(Line)) {
        ExpandRanges(lineStart(Line), lineStart(Line + fold->LineCount));
        return true;
    }
    // The end token index is used only for a closed range and only when it is within the current
    // token list.
    if (TClientSyntAnalyzer *client = GetClientAnalyzer())
        if (TTextRange *range = client->CollapsibleRangeAtLine(Line); range && range->IsClosed()
            && range->EndIdx < client->GetTokenCount()) {
            // The span begins on the next line, so a range that starts on this line fails the
            // start test in CollapseRanges: the inner blocks fold while the outer one stays open.
            CollapseRanges(lineStart(Line + 1), client->GetTokens(range->EndIdx)->StartPos);
            return true;
        }
    if (TUserRange *range = FUserRanges->CollapsibleAtLine(Line)) {
        CollapseRanges(lineStart(Line + 1), range->EndPos());
        return true;
    }
    return false;
}

void TCustomSyntaxMemo::CollapseNearest(int Line)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client)
        return;
    // The search position is the end of the line, so that a block opening anywhere on the line
    // already lies before it. A line past the text uses the text length, a negative one uses 0.
    int pos = 0;
    if (Line >= LineCount())
        pos = GetTextLength();
    else if (Line >= 0)
        pos = LineIndex(Line) + LineLength(Line);
    if (TTextRange *range = client->CollapsibleRangeAtPos(pos))
        CollapseBlock(range, true);
}

void TCustomSyntaxMemo::CollapseRanges(int AStart, int AEnd)
{
    // Has to be worked out before AEnd is replaced, because -1 is what marks a request for the
    // whole text.
    const bool whole = AStart == 0 && AEnd == -1;
    if (AEnd == -1)
        AEnd = GetTextLength();
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    // The loop below reads the analyser's range list, so an analysis still under way is run here
    // first, under the busy cursor.
    if (client && !client->IsFinished()) {
        TWaitCursorScope busy;
        client->Analyze(true);
    }
    // Folds already in the span are dropped before new ones are gathered, so the result depends on
    // the current filters and not on what was folded before. The whole-text case clears manual
    // folds too; their head lines are marked first, while the entries still exist.
    if (whole) {
        for (int i = 0; i < FCollapsed->Count(); ++i)
            MarkLinesDirty(false, FCollapsed->Items(i)->Line, FCollapsed->Items(i)->Line);
        FCollapsed->Clear();
    } else {
        ExpandWithin(AStart, AEnd);
    }

    std::vector<std::unique_ptr<TCollapsedRange>> folds;
    if (client) {
        for (int i = 0; i < client->GetRangeCount(); ++i) {
            TTextRange *range = client->GetRanges(i);
            // Ranges without an end and those whose rule forbids folding are passed over; a range
            // with no rule is allowed.
            if (!range->IsClosed() || (range->Rule && range->Rule->NotCollapsed()))
                continue;
            // A level of -1 admits every depth, whereas 2 folds only blocks at level 2. User
            // ranges are not subject to this filter.
            if (FSettings.CollapseLevel != -1 && range->GetLevel() != FSettings.CollapseLevel)
                continue;
            // Both ends must lie in the span. For 100 to 200, a block at 100 to 200 qualifies, but
            // one at 90 to 150 does not.
            if (!whole) {
                const QPoint bound = client->GetRangeBound(range);
                if (bound.x() < AStart || bound.y() > AEnd)
                    continue;
            }
            if (std::unique_ptr<TCollapsedRange> fold = MakeBlockFold(range))
                folds.push_back(std::move(fold));
        }
    }
    if (FUserRanges->Active())
        for (int i = 0; i < FUserRanges->Count(); ++i) {
            const TUserRange *range = FUserRanges->Items(i);
            if (!whole && (range->StartPos() < AStart || range->EndPos() > AEnd))
                continue;
            if (std::unique_ptr<TCollapsedRange> fold = MakeUserFold(range))
                folds.push_back(std::move(fold));
        }
    // The lines must be marked before AddAll, which takes the folds over.
    for (const std::unique_ptr<TCollapsedRange> &fold : folds)
        MarkLinesDirty(false, fold->Line, fold->Line);
    FCollapsed->AddAll(std::move(folds));
    // Called even if no fold was gathered, because the step above may have opened some.
    FoldingChanged();
}

int TCustomSyntaxMemo::ExpandWithin(int AStart, int AEnd)
{
    // Only the start offset counts, and the span is half open: for 100 to 200 a fold starting at
    // 199 goes, even if it runs further, while one starting at 200 stays. Head lines are marked
    // here, but the view is not refreshed, so callers follow up with FoldingChanged.
    return FCollapsed->DeleteWhere([this, AStart, AEnd](const TCollapsedRange &Fold) {
        if (Fold.StartPos < AStart || Fold.StartPos >= AEnd)
            return false;
        MarkLinesDirty(false, Fold.Line, Fold.Line);
        return true;
    });
}

void TCustomSyntaxMemo::ExpandRanges(int AStart, int AEnd)
{
    // With nothing collapsed there is no reason to rebuild the line index or redraw.
    if (FCollapsed->Count() == 0)
        return;
    if (AStart == 0 && AEnd == -1) {
        FCollapsed->Clear();
        MarkLinesDirty(false);
    } else {
        ExpandWithin(AStart, AEnd == -1 ? GetTextLength() : AEnd);
    }
    FoldingChanged();
}

void TCustomSyntaxMemo::UpdateCollapsedRanges()
{
    // Matches each fold not marked valid to a block or user range that is found at its start
    // offset, then updates its lines or drops it. Valid and manual folds are left as they are.
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client || FCollapsed->Count() == 0)
        return;
    bool changed = false;
    bool deleted = false;
    for (int i = FCollapsed->Count() - 1; i >= 0; --i) {
        TCollapsedRange *fold = FCollapsed->Items(i);
        if (fold->Valid || fold->Manual)
            continue;
        const TTextRange *block = client->RangeByStartToken(fold->StartPos);
        const TUserRange *user = block ? nullptr : FUserRanges->RangeAtPos(fold->StartPos);
        QPoint span;
        if (block)
            span = client->GetRangeBound(block);
        else if (user)
            span = QPoint(user->StartPos(), user->EndPos());
        else
            span = QPoint(-1, -1);
        // A range found with an empty span is left pending: the fold stays not valid and is tried
        // again on the next call. The test for a found range matters, since the (-1, -1) used for
        // no match also has equal ends and would otherwise keep a fold that has lost its range.
        if ((block || user) && span.x() == span.y())
            continue;
        const int first = span.x() >= 0 ? PosToCaret(span.x()).y() : 0;
        const int last = span.x() >= 0 ? PosToCaret(span.y()).y() : 0;
        changed = true;
        // A range that has shrunk to one line no longer folds, so its fold goes the same way as
        // one without a match.
        if ((block || user) && span.x() >= 0 && first < last) {
            fold->Valid = true;
            fold->Line = first;
            fold->EndPos = span.y();
            fold->LineCount = last - first + 1;
        } else {
            // A real fold covers at least two lines, so a negative count cannot be confused with
            // one.
            fold->LineCount = -1; // deleted below, in one pass
            deleted = true;
        }
    }
    if (!changed)
        return;
    if (deleted)
        FCollapsed->DeleteWhere([](const TCollapsedRange &Fold) { return Fold.LineCount < 0; });
    // Line numbers were changed in place above, so the order of the set has to be restored. The
    // marked folds are removed before this.
    FCollapsed->Resort();
    MarkLinesDirty(false);
}

void TCustomSyntaxMemo::FoldingChanged()
{
    // The index goes first, so the caret step and the redraw cannot work with line positions from
    // before the change. The caret is moved before the update so that the redraw shows its new
    // place.
    FVisualIndex.Invalidate();
    ValidateCaretAfterFolding();
    UpdateEditor();
}

void TCustomSyntaxMemo::ValidateCaretAfterFolding()
{
    // Nothing to do when folding is off, when the caret is below the last line, or when its line
    // is still visible.
    if (FSettings.DisableFolding || FCaretPos.y() >= LineCount() || FCollapsed->IsLineVisible(FCaretPos.y()))
        return;
    // Text folded away under the caret: it goes to the fold's head line.
    QPoint target;
    CorrectCaretPos(FCaretPos.x(), FCaretPos.y(), target, false);
    // The head line may be shorter than the hidden one: a caret at column 40 ends up at 12 if the
    // head line has 12 characters.
    target.setX(std::min(target.x(), LineLength(target.y())));
    SetCaretPos(target);
}

// ---- Commands -------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::RunFoldingCommand(int Command, const QVariant &Data)
{
    // Returns true for each folding command it recognises, even when nothing was folded or opened;
    // false means only that the command is not one of these.
    Q_UNUSED(Data);
    const int line = FCaretPos.y();
    const int selEnd = FSelStart + FSelLength;
    switch (Command) {
    case cmdToggleCollapse:
        ToggleCollapse(line);
        return true;
    case cmdCollapse:
        CollapseNearest(line);
        return true;
    case cmdExpand:
        // The check is needed because ToggleCollapse would fold a line that is open.
        if (GetLineCollapseState(line) == 1)
            ToggleCollapse(line);
        return true;
    case cmdFullCollapse:
        CollapseRanges(0, -1);
        return true;
    case cmdFullExpand:
        ExpandRanges(0, -1);
        return true;
    case cmdCollapseSelection:
        CollapseText(FSelStart, selEnd);
        return true;
    case cmdToggleCollapseNearest: {
        const int state = GetLineCollapseState(line);
        // A line that can itself be folded or opened is toggled; from other lines the nearest
        // block is collapsed.
        if (state == 0 || state == 1)
            ToggleCollapse(line);
        else
            CollapseNearest(line);
        return true;
    }
    case cmdCollapseInSelection:
        CollapseRanges(FSelStart, selEnd);
        return true;
    case cmdExpandInSelection:
        ExpandRanges(FSelStart, selEnd);
        return true;
    case cmdToggleFolding:
        SetDisableFolding(!FSettings.DisableFolding);
        return true;
    default:
        return false;
    }
}

bool TCustomSyntaxMemo::FoldingCommandEnabled(int Command, bool &Known)
{
    // Known separates a folding command that is currently disabled from one that does not belong
    // here; both return false.
    Known = true;
    const int line = FCaretPos.y();
    // A column selection is not one continuous run of text, so it cannot serve as a span to fold
    // or expand.
    const bool stream = FSelLength > 0 && FSelectionMode != msColumn;
    switch (Command) {
    case cmdToggleCollapse: {
        const int state = GetLineCollapseState(line);
        return state == 0 || state == 1;
    }
    case cmdCollapse: {
        const int state = GetLineCollapseState(line);
        // Lines with state -1 or -2 qualify as well, since CollapseNearest searches by position
        // and does not need a block head on the line. A collapsed line has state 1 and gets
        // cmdExpand instead.
        return state == 0 || state == -1 || state == -2;
    }
    case cmdExpand:
        return GetLineCollapseState(line) == 1;
    case cmdFullCollapse:
        return GetClientAnalyzer() != nullptr || FUserRanges->Count() > 0;
    case cmdFullExpand:
        return FCollapsed->Count() > 0;
    case cmdCollapseSelection:
        // Same condition as in CollapseText, which ignores a selection that stays on one line.
        return stream && PosToCaret(FSelStart).y() < PosToCaret(FSelStart + FSelLength).y();
    case cmdToggleCollapseNearest:
        return GetLineCollapseState(line) != -3;
    case cmdCollapseInSelection:
        return stream;
    case cmdExpandInSelection:
        return stream && FCollapsed->Count() > 0;
    case cmdToggleFolding:
        return true;
    default:
        Known = false;
        return false;
    }
}

// ---- Drawing --------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::DrawCollapsedLineSeparator(TCanvas &Canvas, int Line, const QRect &LineRect)
{
    if (FSettings.DisableFolding || LineRect.isEmpty() || FCollapsed->IndexOfLine(Line) < 0)
        return false;
    int pos = 0;
    QString text;
    // A fold with text to show gets its mark from DrawCollapseMark, which makes the same call. The
    // separator is for folds without one, so a line never gets both.
    if (GetCollapsedText(Line, pos, text))
        return false;
    Canvas.Pen().SetColor(FSettings.CollapseBreakColor);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.MoveTo(LineRect.left(), LineRect.bottom());
    // QRect::right() is the last column inside the rectangle, so the end point is one past it: for
    // a left edge of 0 and a width of 100, right() is 99 and the line is drawn to 100.
    Canvas.LineTo(LineRect.right() + 1, LineRect.bottom());
    return true;
}

int TCustomSyntaxMemo::DrawCollapseMark(TCanvas &Canvas, int Line, int X, int Top, int Height)
{
    int foldPos = 0;
    QString text;
    // The return value is the width the mark takes up, and 0 when the line has no mark.
    if (!GetCollapsedText(Line, foldPos, text))
        return 0;
    ResetCanvasStyle(Canvas);
    ApplyStyle(Canvas, CollapseMarkStyle());
    // Applied after the mark's own style, so selection settings lie on top of it. The mark counts
    // as selected when the fold's start offset is in the selection.
    if (FSelectionMode != msColumn && FSelLength > 0 && IsInSelection(foldPos))
        ApplyStyle(Canvas, SelectionStyle());
    // A brush with no colour becomes clear, which also skips the fill below and leaves the
    // background already drawn.
    if (Canvas.Brush().Color() == clNone)
        Canvas.Brush().SetStyle(bsClear);
    // Measured after the styles are applied, because they can change the font and with it the
    // width.
    const QSize extent = Canvas.TextExtent(text);
    const QRect box(X, Top, extent.width(), Height);
    if (Canvas.Brush().Style() != bsClear)
        Canvas.FillRect(box);
    // Centres the text vertically: a height of 20 with text 14 high puts it 3 below the top.
    Canvas.TextOut(X, Top + (Height - extent.height()) / 2, text);
    // The mark's frame comes from the control's collapse-mark style.
    if (const TSyntaxFormat *frame = FDefaultStyles->CollapseMark()) {
        const QPoint topLeft = box.topLeft();
        // The corners of a QRect are inclusive, so the right and bottom sides are drawn on the
        // last pixels of the box and the frame does not widen the mark.
        const QPoint topRight(box.right(), box.top());
        const QPoint bottomLeft(box.left(), box.bottom());
        const QPoint bottomRight = box.bottomRight();
        // Each side has its own type and colour; a side of type blNone returns before the pen is
        // touched.
        const auto side = [&Canvas](TSyntaxFormat::TBorderLineType Type, TColor Color, QPoint A, QPoint B) {
            if (Type == TSyntaxFormat::blNone)
                return;
            Canvas.Pen().SetColor(Color);
            DrawBorderLine(Canvas, Type, A, B);
        };
        side(frame->BorderTypeLeft(), frame->BorderColorLeft(), topLeft, bottomLeft);
        side(frame->BorderTypeTop(), frame->BorderColorTop(), topLeft, topRight);
        side(frame->BorderTypeRight(), frame->BorderColorRight(), topRight, bottomRight);
        side(frame->BorderTypeBottom(), frame->BorderColorBottom(), bottomLeft, bottomRight);
    }
    return extent.width();
}
