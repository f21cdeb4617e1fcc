// Word positions, the navigation commands (1-20, and 101-120 / 201-220 extending a stream or a
// column selection), the clipboard, undo and selection-mode rows, and when each is enabled.

#include "vxSyntMemoControl.h"
#include "vxCommands.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <algorithm>

namespace {

// Clears the keyboard flags of one navigation command however it ends.
class TNavigationFlags {
public:
    // Nothing is set here: RunNavigationCommand sets the flags after making this object. It holds
    // references, so both flags must outlive it.
    TNavigationFlags(bool &Selecting, bool &Navigating) : FSelecting(Selecting), FNavigating(Navigating) {}
    ~TNavigationFlags()
    {
        FSelecting = false;
        FNavigating = false;
    }
    // A copy would clear the flags at its own end, while the command is still running.
    TNavigationFlags(const TNavigationFlags &) = delete;
    TNavigationFlags &operator=(const TNavigationFlags &) = delete;

private:
    bool &FSelecting;
    bool &FNavigating;
};

// The navigation number (1-20) of a command of one of the three ranges, else 0.
int NavigationNumber(int Command)
{
    // Thus 17, 117 and 217 all give 17, whereas 100 (remainder 0) and 121 (remainder 21) give 0.
    const int n = Command % 100;
    return Command >= 1 && Command <= 220 && n >= 1 && n <= 20 ? n : 0;
}

} // namespace

// ---- Words and blanks ----------------------------------------------------------------------------------

QPoint TCustomSyntaxMemo::WordLeftPos(QPoint P)
{
    // Walks left over separators, then over a word, and stops at the word's first character: in
    // "foo bar" column 7 gives 4, and 4 gives 0. With no word left of the caret it goes to the end
    // of the previous line, not to a word there. A position below the text gives the end of the
    // text.
    const TSyntMemoStrings *lines = GetLines();
    const int count = lines->GetCount();
    if (count == 0)
        return QPoint(0, 0);
    if (P.y() >= count)
        return QPoint(LineLength(count - 1), count - 1);
    const QString text = lines->Get(P.y());
    bool passedWord = false;
    // The caret may stand past the end of the line, so the column is brought within the text
    // before characters are read.
    for (int x = std::min<int>(std::max(P.x(), 0), int(text.size())); x > 0; --x) {
        if (IsWordChar(text[x - 1]))
            passedWord = true;
        else if (passedWord)
            return QPoint(x, P.y());
    }
    if (passedWord)
        return QPoint(0, P.y());
    if (P.y() == 0)
        return QPoint(0, 0);
    return QPoint(LineLength(P.y() - 1), P.y() - 1);
}

QPoint TCustomSyntaxMemo::WordRightPos(QPoint P)
{
    const TSyntMemoStrings *lines = GetLines();
    const int count = lines->GetCount();
    if (count == 0)
        return QPoint(0, 0);
    if (P.y() >= count)
        return QPoint(LineLength(count - 1), count - 1);
    // A word character counts as a word's start only after a separator has been passed: in "foo
    // bar" column 1 skips the rest of "foo" and gives 4. If no further word starts on the line,
    // the result is the line's end.
    int x = std::max(P.x(), 0);
    int y = P.y();
    bool separator = false;
    if (x >= LineLength(y)) {
        if (y == count - 1)
            return P;
        // The line break counts as a separator, so a word at column 0 of the next line is found at
        // once.
        ++y;
        x = 0;
        separator = true;
    }
    const QString text = lines->Get(y);
    for (; x < text.size(); ++x) {
        if (!IsWordChar(text[x]))
            separator = true;
        else if (separator)
            return QPoint(x, y);
    }
    return QPoint(int(text.size()), y);
}

int TCustomSyntaxMemo::FirstNonBlankChar(int Line) const
{
    // The result 0 stands both for text starting in column 0 and for a line that is empty or
    // blank.
    const QString text = GetLines()->Get(Line);
    for (int i = 0; i < text.size(); ++i)
        if (!IsSpaceChar(text[i]))
            return i;
    return 0;
}

int TCustomSyntaxMemo::LastNonBlankChar(int Line) const
{
    // The result is the caret position after the last non-blank character, so "ab" followed by two
    // blanks gives 2; an empty or blank line gives 0.
    const QString text = GetLines()->Get(Line);
    for (int i = int(text.size()); i > 0; --i)
        if (!IsSpaceChar(text[i - 1]))
            return i;
    return 0;
}

// ---- Navigation --------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::SmartCaretStep(int N, QPoint &Target)
{
    const QPoint caret = FCaretPos;
    // On false NavigationStep works out the same step by lines and columns. A caret below the last
    // line has no text layout to ask.
    if (caret.y() >= LineCount())
        return false;
    switch (N) {
    case cmdUp:
    case cmdDown: {
        // By pixels: half a line above the start's line, or half a line below its bottom, at the
        // start's x, so that variable-width text and wrapped sub-lines are crossed as they show.
        QPoint start = caret;
        if (FSettings.Options.testFlag(soFixedColumnMove) && FLastNavPos.y() == caret.y()
            && caret.x() >= FLastNavPos.x())
            start = FLastNavPos;
        const QPoint pixel = CaretPosToPixel(start);
        const int height = std::max(GetSubLineHeightAt(start), 1);
        // With a height of 16 and the start at y 100, up looks at 92 and down at 124, each the
        // middle of a neighbouring row of the same height.
        const int y = N == 3 ? pixel.y() - height / 2 : pixel.y() + height + height / 2;
        Target = PixelToCaretPos(pixel.x() + 2, y);
        return true;
    }
    case cmdLineStart:
    case cmdLineEnd:
    case cmdFirstChar:
    case cmdLastChar: {
        // Only a line wrapped into two or more sub-lines needs the sub-line as its unit; the
        // others take the ordinary step.
        if (!FSettings.WordWrap)
            return false;
        const TLineInfo *info = GetLineLayout(caret.y());
        if (info->GetSubLineCount() < 2)
            return false;
        const int sub = info->SubLineOf(caret.x());
        // With sub-lines starting at 0, 40 and 80 and the caret at 45, the start is 40 and the end
        // 79, because 80 already belongs to the next sub-line. The last sub-line ends at the
        // line's length.
        if (N == 7 || N == 18)
            Target = QPoint(info->SubLineStart(sub), caret.y());
        else if (sub + 1 < info->GetSubLineCount())
            Target = QPoint(info->SubLineStart(sub + 1) - 1, caret.y());
        else
            Target = QPoint(LineLength(caret.y()), caret.y());
        return true;
    }
    default:
        return false;
    }
}

bool TCustomSyntaxMemo::RunNavigationCommand(int Command, const QVariant &Data)
{
    const int n = NavigationNumber(Command);
    if (n == 0)
        return false;
    // Made before the flags are set below, so they are cleared once the step is done, also when it
    // throws.
    TNavigationFlags flags(FKeySelecting, FKeyNavigating);
    switch (Command / 100) {
    case 0:
        // Under soKeepSelMode a plain move goes on extending while a mode is set. Otherwise it
        // ends the mode, and a column selection is dropped as well unless soPersistentBlocks is
        // set.
        if (FSettings.Options.testFlag(soKeepSelMode) && FSelectionMode != msNone) {
            FKeySelecting = true;
        } else {
            if (FSelectionMode == msColumn && !FSettings.Options.testFlag(soPersistentBlocks))
                ResetSelection();
            FSelectionMode = msNone;
            FKeySelecting = false;
        }
        break;
    case 1:
        // Stream and line selections can both be extended by this range. A column selection cannot
        // go on as a stream, so it is dropped before the mode changes.
        if (FSelectionMode != msNormal && FSelectionMode != msLine) {
            if (FSelectionMode == msColumn)
                ResetSelection();
            FSelectionMode = msNormal;
        }
        FKeySelecting = true;
        break;
    default:
        SetSelectionMode(msColumn);
        FKeySelecting = true;
        break;
    }
    // Step 17 is also what a mouse press runs, so it does not count as moving by keys.
    FKeyNavigating = n != 17;
    NavigationStep(n, Data);
    // Recorded after the step, as the next vertical move under soFixedColumnMove may start from
    // it.
    FLastNavPos = FCaretPos;
    return true;
}

void TCustomSyntaxMemo::NavigationStep(int N, const QVariant &Data)
{
    const TSyntMemoStrings *lines = GetLines();
    const int count = lines->GetCount();
    const QPoint caret = FCaretPos;
    const bool keepInText = FSettings.Options.testFlag(soKeepCaretInText);
    const int length = LineLength(caret.y());
    QPoint target = caret;
    bool forward = true;
    // Stays -1 unless a vertical move has a column to remember.
    int keepColumn = -1;

    if (FSettings.Options.testFlag(soSmartCaret) && SmartCaretStep(N, target)) {
        forward = N == 4 || N == 8 || N == 19;
    } else {
        switch (N) {
        case cmdLeft:
        case cmdLeftUp:
            forward = false;
            // At column 0 step 20 always goes on to the end of the previous line, while plain Left
            // does so only with soKeepCaretInText. On the first line both stay put.
            if (caret.x() > 0)
                target.rx() -= 1;
            else if ((keepInText || N == 20) && caret.y() > 0)
                target = QPoint(LineLength(caret.y() - 1), caret.y() - 1);
            break;
        case cmdRight:
            // With soKeepCaretInText the line's end leads to the start of the next line, and the
            // end of the last line holds the caret. Without it the caret may move past the end of
            // the text on its line.
            if (keepInText && caret.x() >= length) {
                if (caret.y() < count - 1)
                    target = QPoint(0, caret.y() + 1);
            } else {
                target.rx() += 1;
            }
            break;
        case cmdUp:
        case cmdDown:
        case cmdPageUp:
        case cmdPageDown: {
            forward = N == 4 || N == 10;
            // A run of vertical moves may start where the last one left the caret.
            QPoint start = caret;
            // If the last navigation ended at column 10 and the caret has since reached column 14
            // of that line by other means, the move starts from 10. A caret left of that place
            // starts from where it is.
            if (FSettings.Options.testFlag(soFixedColumnMove) && FLastNavPos.y() == caret.y()
                && caret.x() >= FLastNavPos.x())
                start = FLastNavPos;
            int column = CaretToDisplay(start).x();
            // The remembered column brings the caret back after short lines: from column 30
            // through a line of 10 characters, the next long line is entered at 30 again.
            if (keepInText && FVertColumn >= 0)
                column = FVertColumn;
            int step = 1;
            if (N == 9 || N == 10)
                step = std::max(VisibleLineCount() - 1, 1);
            if ((N == 9 || N == 10) && FSettings.WordWrap && start.y() < count) {
                target = PageByVisualLines(start, forward ? step : -step);
                break;
            }
            const int line = start.y() + (forward ? step : -step);
            const int clamped = FSettings.OptionsEx.testFlag(soVirtualCaretPos) ? std::max(line, 0)
                                                                       : std::clamp(line, 0, std::max(count - 1, 0));
            target = ColumnToCaretPos(QPoint(column, clamped));
            if (keepInText)
                keepColumn = column;
            // The view moves by the same step as the caret, which thereby keeps its row on the
            // screen where neither meets a limit.
            if (N == 9)
                SetTopLine(FTopLine - step);
            else if (N == 10)
                SetTopLine(FTopLine + step);
            break;
        }
        case cmdWordLeft:
            forward = false;
            target = WordLeftPos(caret);
            break;
        case cmdWordRight:
            target = WordRightPos(caret);
            break;
        case cmdLineStart:
            forward = false;
            target.setX(0);
            break;
        case cmdLineEnd:
            target.setX(length);
            break;
        case cmdPageLeft:
            // Named "Page Left", it moves right by a page, as its description says.
            target.rx() += VisibleColumnCount();
            break;
        case cmdPageRight:
            forward = false;
            target.setX(std::max(0, caret.x() - VisibleColumnCount()));
            break;
        case cmdPageTop:
            forward = false;
            target.setY(FTopLine);
            break;
        case cmdPageBottom:
            target.setY(FTopLine + VisibleLineCount() - 1);
            break;
        case cmdTextStart:
            forward = false;
            target = QPoint(0, 0);
            break;
        case cmdTextEnd:
            target = PosToCaret(GetTextLength());
            break;
        case cmdGotoXY:
            // Without a point to go to the step ends here, and the caret is not touched.
            if (!Data.canConvert<QPoint>() || Data.isNull())
                return;
            target = Data.toPoint();
            forward = target.y() > caret.y() || (target.y() == caret.y() && target.x() >= caret.x());
            break;
        case cmdFirstChar: {
            forward = false;
            const int first = FirstNonBlankChar(caret.y());
            // A second press goes on to column 0: with the first character at 4, a caret at 9 goes
            // to 4, and one at 4 or left of it goes to 0.
            target.setX(first >= caret.x() ? 0 : first);
            break;
        }
        case cmdLastChar: {
            const int last = LastNonBlankChar(caret.y());
            // The same pair for the end: the caret goes behind the last non-blank character, and
            // from there to the full length with its trailing blanks.
            target.setX(caret.x() == last ? length : last);
            break;
        }
        default:
            return;
        }
    }
    // Targets of both kinds, smart and ordinary, are corrected here before they are used, so the
    // cases above may leave a column or line that the text does not have. The direction of the
    // move is passed along.
    CorrectCaretPos(target.x(), target.y(), target, forward);
    SetCaretPos(target);
    // Stored after SetCaretPos, so that the caret's own move cannot replace the wanted column.
    if (keepColumn >= 0)
        FVertColumn = keepColumn;
}

QPoint TCustomSyntaxMemo::PageByVisualLines(QPoint Start, int Step)
{
    // Wrapped lines page by the lines the view shows: the caret keeps its place in its sub-line
    // and the view moves by as many visual lines.
    const TLineInfo *info = GetLineLayout(Start.y());
    const int sub = info->SubLineOf(Start.x());
    const int within = Start.x() - info->SubLineStart(sub);
    const int from = VisualIndexOf(Start.y(), sub);
    const int to = std::clamp(from + Step, 0, std::max(VisualLinesTotal() - 1, 0));
    // The point holds a line in x and a sub-line in y, the other way round from a caret position.
    const QPoint place = VisualToLine(to);
    const TLineInfo *line = GetLineLayout(place.x());
    const int begin = line->SubLineStart(place.y());
    const int end = place.y() + 1 < line->GetSubLineCount() ? line->SubLineStart(place.y() + 1) - 1 : LineLength(place.x());
    // The view moves by the distance really covered, not by the step asked for: 4 lines in the
    // case of 95 to 99.
    const int top = std::max(VisualIndexOf(FTopLine, FTopSubLine) + (to - from), 0);
    SetTopLine(VisualToLine(top).x());
    // A shorter target sub-line takes the caret at its end. The inner maximum keeps the result
    // from falling before the sub-line's start.
    return QPoint(std::min(begin + within, std::max(end, begin)), place.x());
}

// ---- The clipboard, undo and selection-mode rows ---------------------------------------------------------

bool TCustomSyntaxMemo::RunEditCommand(int Command, const QVariant &Data)
{
    Q_UNUSED(Data);
    switch (Command) {
    case cmdCopy:
        CopyToClipboard();
        return true;
    case cmdCut:
        CutToClipboard();
        return true;
    case cmdPaste:
        PasteFromClipboard();
        return true;
    case cmdUndo:
        Undo();
        return true;
    case cmdRedo:
        Redo();
        return true;
    case cmdSelectAll:
        SelectAll();
        return true;
    case cmdDelete:
        DeleteSelection();
        return true;
    case cmdCopyAsRtf: {
        // A copy with soCopyAsRTF for this once; the option is left as it was found.
        const TSyntaxMemoOptions kept = FSettings.Options;
        FSettings.Options |= soCopyAsRTF;
        // Run through Guarded, so that an error in copying does not skip putting the options back.
        Guarded("copying as rich text", [this] { CopyToClipboard(); });
        FSettings.Options = kept;
        return true;
    }
    case cmdNormalSelect:
        SetSelectionMode(msNormal);
        return true;
    case cmdColumnSelect:
        SetSelectionMode(msColumn);
        return true;
    case cmdLineSelect:
        SetSelectionMode(msLine);
        return true;
    case cmdResetSelection:
        ResetSelection();
        return true;
    default:
        return false;
    }
}

bool TCustomSyntaxMemo::NavigationCommandEnabled(int Command, const QVariant &Data, bool &Known)
{
    // With Known false the returned true says nothing about the command, which belongs to none of
    // the three ranges.
    Known = NavigationNumber(Command) != 0;
    if (!Known)
        return true;
    const QPoint caret = FCaretPos;
    const int count = LineCount();
    // The remainder gives all three ranges one rule, so extending a selection is enabled just when
    // the plain move is.
    switch (Command % 100) {
    case cmdLeft:
        // Left at column 0 of a later line goes to the previous line's end.
        return FSettings.Options.testFlag(soKeepCaretInText) ? caret.x() > 0 || caret.y() > 0 : caret.x() > 0;
    case cmdUp:
    case cmdPageUp:
        return caret.y() > 0;
    case cmdDown:
    case cmdPageDown:
    case cmdPageBottom:
    case cmdTextEnd:
        return caret.y() < count - 1;
    case cmdLineStart:
    case cmdPageLeft:
    case cmdPageTop:
    case cmdTextStart:
        return caret.x() > 0;
    case cmdLineEnd:
        return caret.x() < LineLength(caret.y());
    case cmdGotoXY:
        return Data.isValid() && !Data.isNull();
    // Steps without a rule here, such as Right and the word moves, are enabled everywhere in the
    // text.
    default:
        return true;
    }
}

bool TCustomSyntaxMemo::EditCommandEnabled(int Command, bool &Known)
{
    // Taken as known until the default case withdraws it, so a new row above needs only its own
    // condition.
    Known = true;
    switch (Command) {
    case cmdCopy:
    case cmdCopyAsRtf:
    case cmdResetSelection:
        return HasSelection();
    case cmdCut:
    case cmdDelete:
        // A selection alone is not enough: the control must be writable and CanDeleteSelection
        // must agree.
        return HasSelection() && !ReadOnly() && CanDeleteSelection();
    case cmdPaste:
        return CanPaste();
    case cmdUndo:
        return CanUndo();
    case cmdRedo:
        return CanRedo();
    case cmdSelectAll:
        return LineCount() >= 1;
    case cmdColumnSelect:
        // The same option decides in BeginMouseSelect whether the mouse may select columns.
        return FSettings.Options.testFlag(soEnableBlockSel);
    default:
        Known = false;
        return true;
    }
}
