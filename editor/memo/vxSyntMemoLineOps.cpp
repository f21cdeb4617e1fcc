// Operations on words and whole lines: letter case, indenting blocks, line comments, sorting,
// moving and duplicating lines, and lining up tokens in columns. Each change runs inside one update
// bracket, so it is one undo step and passes the read-only and before-edit checks of ReplaceText.

#include "vxSyntMemoControl.h"
#include "vxCommands.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"

#include <algorithm>
#include <numeric>

namespace {

// Put in where a line without a break must stand in front of another. MoveLines counts on its
// length of 2.
const QString CRLF = QStringLiteral("\r\n");

bool IsIndentChar(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

// The code point mapped by one case mode; a mapping that would change its length in UTF-16
// leaves it as it is.
char32_t MapCase(char32_t Code, TCustomSyntaxMemo::TLetterCase Mode, bool AfterLetter)
{
    char32_t mapped = Code;
    switch (Mode) {
    case TCustomSyntaxMemo::lcUpper:
        mapped = QChar::toUpper(Code);
        break;
    case TCustomSyntaxMemo::lcLower:
        mapped = QChar::toLower(Code);
        break;
    case TCustomSyntaxMemo::lcToggle: {
        // A character that is its own upper case is lowered, any other is raised: A gives a, a
        // gives A, and a digit stays as it is.
        const char32_t upper = QChar::toUpper(Code);
        mapped = upper == Code ? QChar::toLower(Code) : upper;
        break;
    }
    case TCustomSyntaxMemo::lcTitle:
        // A letter behind another letter is lowered, the first of a run is raised: "hELLO wORLD"
        // gives "Hello World". Other characters pass unchanged.
        if (IsAlphaCodePoint(Code))
            mapped = AfterLetter ? QChar::toLower(Code) : QChar::toUpper(Code);
        break;
    }
    // ChangeCaseRange writes the result over the old units, and its restored offsets hold only
    // while the length stays the same.
    return QChar::requiresSurrogates(mapped) == QChar::requiresSurrogates(Code) ? mapped : Code;
}

// The letter case a case command asks for, on words or on the selection.
TCustomSyntaxMemo::TLetterCase LetterCaseOf(int Command)
{
    switch (Command) {
    case cmdWordUpperCase:
    case cmdUpperCase:
        return TCustomSyntaxMemo::lcUpper;
    case cmdWordLowerCase:
    case cmdLowerCase:
        return TCustomSyntaxMemo::lcLower;
    case cmdWordToggleCase:
    case cmdToggleCase:
        return TCustomSyntaxMemo::lcToggle;
    default:
        return TCustomSyntaxMemo::lcTitle;
    }
}

// Keeps soPersistentBlocks on while it lives, so that edits move the selection instead of
// dropping it.
class TPersistentBlocks {
public:
    explicit TPersistentBlocks(TSyntaxMemoOptions &Options) : FOptions(Options), FWas(Options.testFlag(soPersistentBlocks))
    {
        // The old value was read in the initialiser list, before this line sets the flag. Nested
        // instances therefore each put back what they found, and the outermost restores the user's
        // setting.
        FOptions.setFlag(soPersistentBlocks, true);
    }
    ~TPersistentBlocks() { FOptions.setFlag(soPersistentBlocks, FWas); }
    // A copy would put the option back a second time, possibly while another instance still needs
    // it set.
    TPersistentBlocks(const TPersistentBlocks &) = delete;
    TPersistentBlocks &operator=(const TPersistentBlocks &) = delete;

private:
    TSyntaxMemoOptions &FOptions;
    bool FWas;
};

} // namespace

// ---- Letter case ---------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::ChangeCaseRange(int Pos, int Count, TLetterCase Mode)
{
    const QString &text = GetLines()->GetTextStr();
    const int length = int(text.size());
    // The position is clamped first because the limit of the count depends on it: in a text of 10,
    // position 8 with count 5 becomes 8 and 2.
    Pos = std::clamp(Pos, 0, length);
    Count = std::clamp(Count, 0, length - Pos);
    if (Count == 0)
        return false;
    QString result = text.mid(Pos, Count);
    // Whether the character before the range is a letter (title case looks outside the range).
    bool afterLetter = false;
    if (Pos > 0) {
        int before = Pos - 1;
        // Steps back to the first half of a surrogate pair, so that the whole code point is judged
        // and not its second half.
        if (before > 0 && text[before].isLowSurrogate() && text[before - 1].isHighSurrogate())
            --before;
        afterLetter = IsAlphaCodePoint(CodePointAt(text, before));
    }
    for (int i = 0; i < Count;) {
        const char32_t code = CodePointAt(result, i);
        // A pair is read and written as two units. MapCase never turns one unit into two or the
        // reverse, so the index stays in step with the text.
        const bool pair = QChar::requiresSurrogates(code) && i + 1 < Count;
        const char32_t mapped = MapCase(code, Mode, afterLetter);
        if (mapped != code) {
            if (pair) {
                result[i] = QChar::highSurrogate(mapped);
                result[i + 1] = QChar::lowSurrogate(mapped);
            } else {
                result[i] = QChar(char16_t(mapped));
            }
        }
        afterLetter = IsAlphaCodePoint(code);
        i += pair ? 2 : 1;
    }
    // Text that already has the wanted case is not replaced, so no edit is made for it.
    if (result == QStringView(text).mid(Pos, Count))
        return false;
    // The replacement has the old length: caret and selection are put back where they were.
    const QPoint caret = FCaretPos;
    // ReplaceText may move the caret and the selection, so their state is copied before the edit.
    const int selStart = FSelStart;
    const int selLength = FSelLength;
    const int anchor = FSelAnchor;
    const QRect rect = FSelRect;
    const TSyntSelectionMode mode = FSelectionMode;
    TMemoUpdateBracket bracket(this);
    TPersistentBlocks persistent(FSettings.Options);
    if (!ReplaceText(Pos, Count, result))
        return false;
    SetCaretPos(caret);
    // A column block is described by its rectangle, so its stream length is set to 0. A stream
    // selection gets back its offsets, which still fit because no character has moved.
    if (mode == msColumn && !rect.isNull()) {
        FSelRect = rect;
        FSelectionMode = msColumn;
        FSelLength = 0;
    } else {
        FSelStart = selStart;
        FSelLength = selLength;
        FSelAnchor = anchor;
    }
    viewport()->update();
    return true;
}

void TCustomSyntaxMemo::ChangeCase(TLetterCase Mode)
{
    TSyntMemoStrings *lines = GetLines();
    if (!HasSelection()) {
        // Behind the end of the line there is no character to change; going on would take the line
        // break or the next line's text.
        if (FCaretPos.y() >= lines->GetCount() || FCaretPos.x() >= LineLength(FCaretPos.y()))
            return;
        const int pos = GetCaretOffset();
        // Kind 1 at the caret makes the change two units long, so that a character made of two is
        // not split.
        ChangeCaseRange(pos, lines->GetDBCSCharKind(pos + 1) == 1 ? 2 : 1, Mode);
        return;
    }
    if (FSelectionMode == msColumn) {
        // A copy, because the edit of each line writes FSelRect again while the loop still needs
        // its bounds.
        const QRect rect = FSelRect;
        TMemoUpdateBracket bracket(this);
        for (int line = rect.top(); line <= rect.bottom() && line < lines->GetCount(); ++line) {
            const int length = LineLength(line);
            // The block's columns become character positions on each line, cut at the line's end.
            // Without tabs, columns 3 to 8 on a line of 5 characters change characters 3 and 4. A
            // line that ends before the block gives an empty range and is skipped.
            const int left = std::min(ColumnToCaretPos(QPoint(rect.left(), line)).x(), length);
            const int right = std::min(ColumnToCaretPos(QPoint(rect.right(), line)).x(), length);
            if (right > left)
                ChangeCaseRange(CaretToPos(QPoint(left, line)), right - left, Mode);
        }
        return;
    }
    ChangeCaseRange(FSelStart, FSelLength, Mode);
}

// ---- Indenting -------------------------------------------------------------------------------------------

int TCustomSyntaxMemo::GetSelectedLines(int &FirstLine, int &LastLine)
{
    if (!HasSelection()) {
        FirstLine = LastLine = FCaretPos.y();
    } else if (FSelectionMode == msColumn) {
        FirstLine = FSelRect.top();
        LastLine = FSelRect.bottom();
    } else {
        FirstLine = PosToCaret(FSelStart).y();
        const QPoint end = PosToCaret(FSelStart + FSelLength);
        LastLine = end.y();
        if (end.x() == 0 && LastLine > FirstLine)
            --LastLine;
    }
    // Keeps the range from being reversed, so the returned count is at least 1, even with nothing
    // selected.
    LastLine = std::max(LastLine, FirstLine);
    return LastLine - FirstLine + 1;
}

// Works in two passes: first the indent of each line is measured, then each indent is replaced by
// one of the new width. The limit for unindenting depends on all lines, so it must be known before
// the first edit. Caret and selection are carried along as line positions and set at the end.
void TCustomSyntaxMemo::IndentLines(int FirstLine, int LastLine, bool NoAlignLimit, int FromColumn, int Change)
{
    TSyntMemoStrings *lines = GetLines();
    const int count = lines->GetCount();
    // A range that reaches outside the text is refused as a whole, not cut to fit.
    if (Change == 0 || FirstLine < 0 || LastLine < FirstLine || LastLine >= count)
        return;
    FromColumn = std::max(FromColumn, 0);

    // Per line: where its part starts, how many indent characters it has and how wide they are.
    struct TLinePart {
        int Start = 0;
        int Chars = 0;
        int Width = -1; // -1: the part is blank
    };
    std::vector<TLinePart> parts(size_t(LastLine - FirstLine + 1));
    for (int line = FirstLine; line <= LastLine; ++line) {
        const QString text = lines->Get(line);
        TLinePart &part = parts[size_t(line - FirstLine)];
        part.Start = FromColumn == 0 ? 0 : ColumnToCaretPos(QPoint(FromColumn, line)).x();
        // A line that ends before the column, or holds only blanks from there on, keeps width -1.
        // It is then left alone and does not count towards the unindent limit.
        if (part.Start >= text.size())
            continue;
        int at = part.Start;
        while (at < text.size() && IsIndentChar(text[at]))
            ++at;
        if (at == text.size())
            continue;
        part.Chars = at - part.Start;
        // From column 0 the width is in display columns, so a tab counts as wide as it shows.
        // Inside a line it is the number of blank characters.
        part.Width = FromColumn == 0 ? LinePosToColumn(text, at) : part.Chars;
    }
    // Unindenting stops when the least indented line reaches the edge, which keeps the lines'
    // relative indents. Widths 4, 2 and 6 with a change of -4 are moved by -2 and give 2, 0 and 4.
    // With NoAlignLimit each line stops on its own: 0, 0 and 2. If one line already has width 0,
    // nothing moves.
    if (Change < 0 && !NoAlignLimit) {
        int least = -1;
        for (const TLinePart &part : parts)
            if (part.Width >= 0)
                least = least < 0 ? part.Width : std::min(least, part.Width);
        if (least <= 0)
            return;
        Change = std::max(Change, -least);
    }

    const QPoint caret = FCaretPos;
    const bool column = FSelectionMode == msColumn && HasSelection();
    const QRect rect = FSelRect;
    const bool stream = !column && HasSelection();
    // The ends are kept as line and character, not as offsets: an edit then affects only the
    // points on its own line, while offsets would shift for all text behind it.
    QPoint selStart = PosToCaret(FSelStart);
    QPoint selEnd = PosToCaret(FSelStart + FSelLength);
    QPoint newCaret = caret;
    // Remembers at which end of the selection the caret stood, so that the anchor can be put at
    // the other end afterwards.
    const bool caretAtStart = stream && CaretToPos(caret) == FSelStart;

    TMemoUpdateBracket bracket(this);
    TPersistentBlocks persistent(FSettings.Options);
    for (int line = FirstLine; line <= LastLine; ++line) {
        const TLinePart &part = parts[size_t(line - FirstLine)];
        if (part.Width < 0)
            continue;
        const QString indent = IndentString(std::max(part.Width + Change, 0), FromColumn > 0);
        // The old indent is replaced in one piece, so a mix of tabs and blanks is rewritten too.
        // If the edit is refused, the points on this line must not move either.
        if (!ReplaceText(CaretToPos(QPoint(part.Start, line)), part.Chars, indent))
            continue;
        const int delta = int(indent.size()) - part.Chars;
        // Shifts a point with the text but never to before the part's start. When 4 blanks become
        // 2, character 7 goes to 5 and character 1 goes to 0. A point exactly at the start stays,
        // so a selection from the line start still includes the indent.
        auto follow = [&](QPoint &P) {
            if (P.y() == line && P.x() > part.Start)
                P.setX(std::max(P.x() + delta, part.Start));
        };
        follow(newCaret);
        follow(selStart);
        follow(selEnd);
    }
    // The caret is set before the selection, so that the selection given next is the one that
    // stands.
    SetCaretPos(newCaret);
    if (column) {
        SetSelRect(rect);
    } else if (stream) {
        const int start = CaretToPos(selStart);
        const int end = CaretToPos(selEnd);
        SetSelection(start, end - start, true);
        FSelAnchor = caretAtStart ? end : start;
        // The anchor is held both as an offset and as a position; the two must be changed
        // together.
        FSelAnchorPos = PosToCaret(FSelAnchor);
    }
}

void TCustomSyntaxMemo::IndentSelection(int Change, bool NoAlignLimit)
{
    if (ReadOnly())
        return;
    int first = 0;
    int last = 0;
    GetSelectedLines(first, last);
    // With a column block only the text from its left edge on is shifted, and what stands before
    // it keeps its place.
    const int fromColumn = FSelectionMode == msColumn && HasSelection() ? FSelRect.left() : 0;
    IndentLines(first, last, NoAlignLimit, fromColumn, Change);
}

// ---- Line comments ---------------------------------------------------------------------------------------

void TCustomSyntaxMemo::CommentLines(bool Comment, int FirstLine, int LastLine)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client || !client->Owner())
        return;
    const QString marker = client->Owner()->LineComment();
    if (marker.isEmpty())
        return;
    TSyntMemoStrings *lines = GetLines();
    // A negative first line stands for the selected lines, and a negative last line for the end of
    // the text. GetSelectedLines sets both, so the first case must be handled before the second.
    if (FirstLine < 0)
        GetSelectedLines(FirstLine, LastLine);
    if (LastLine < 0)
        LastLine = lines->GetCount() - 1;
    LastLine = std::min(LastLine, lines->GetCount() - 1);
    if (FirstLine > LastLine)
        return;

    const QPoint caret = FCaretPos;
    TMemoUpdateBracket bracket(this);
    ResetSelection();
    // Going upwards, an edit changes only text behind the start of the lines still to be done.
    for (int line = LastLine; line >= FirstLine; --line) {
        const int start = CaretToPos(QPoint(0, line));
        if (Comment) {
            // The marker goes in front of the indent, on blank lines too. Commenting twice puts in
            // two markers, and uncommenting takes away one at a time.
            ReplaceText(start, 0, marker);
            continue;
        }
        // Only a marker that opens the line's text is removed: one inside a string or behind code
        // is part of that code.
        const QString text = lines->Get(line);
        int at = 0;
        while (at < text.size() && IsIndentChar(text[at]))
            ++at;
        // With the marker "//" the line "  //x" gives at = 2 and becomes "  x"; the indent is
        // kept.
        if (QStringView(text).mid(at).startsWith(marker))
            ReplaceText(start + at, int(marker.size()), QString());
    }
    SetCaretPos(caret);
}

// ---- Sorting ----------------------------------------------------------------------------------------------

void TCustomSyntaxMemo::SortLines(bool Ascending, bool CaseSensitive, int FromColumn, int LastLine, int FirstLine)
{
    TSyntMemoStrings *lines = GetLines();
    const int count = lines->GetCount();
    if (LastLine < 0)
        LastLine = count - 1;
    LastLine = std::min(LastLine, count - 1);
    // Fewer than three lines are left as they are, the same minimum that CanSortLines asks for.
    if (count < 2 || FirstLine < 0 || FirstLine >= count || LastLine - FirstLine < 2)
        return;

    const QString &text = lines->GetTextStr();
    const int blockStart = CaretToPos(QPoint(0, FirstLine));
    // GetLineStart counts lines and offsets from 1, hence the + 1 and the - 1. The added span
    // takes in the last line's break as well.
    const int blockEnd = lines->GetLineStart(LastLine + 1) - 1 + lines->GetLineSpan(LastLine);
    std::vector<QString> whole;
    std::vector<QString> keys;
    for (int line = FirstLine; line <= LastLine; ++line) {
        const int start = CaretToPos(QPoint(0, line));
        QString content = text.mid(start, lines->GetLineSpan(line));
        // The last line may end up in the middle, so it needs a break of its own. The sorted text
        // then ends in a break where the old one had none.
        if (line == count - 1 && lines->LastLineUnterminated())
            content += CRLF;
        whole.push_back(content);
        // Only the text from this column on is compared, while whole lines are moved. A line that
        // is too short has an empty key.
        const int from = FromColumn > 0 ? ColumnToCaretPos(QPoint(FromColumn, line)).x() : 0;
        keys.push_back(lines->Get(line).mid(from));
    }
    // Indexes are sorted instead of the strings, so keys and whole lines stay matched. Keys pear,
    // fig, Pear give the order 1, 0, 2 when ascending without regard to case.
    std::vector<int> order(whole.size());
    std::iota(order.begin(), order.end(), 0);
    const bool ignoreCase = !CaseSensitive;
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) {
        const int compared = LocaleCompareStr(keys[size_t(A)], keys[size_t(B)], ignoreCase);
        // Descending order turns the test round instead of reversing the result, so lines with
        // equal keys keep their old order both ways.
        return Ascending ? compared < 0 : compared > 0;
    });
    QString sorted;
    for (int index : order)
        sorted += whole[size_t(index)];

    TMemoUpdateBracket bracket(this);
    ResetSelection();
    SetCaretPos(QPoint(0, FirstLine));
    ReplaceText(blockStart, blockEnd - blockStart, sorted);
}

void TCustomSyntaxMemo::SortSelectedLines(bool Ascending, bool CaseSensitive)
{
    int first = 0;
    int last = 0;
    GetSelectedLines(first, last);
    const bool column = FSelectionMode == msColumn && HasSelection();
    // SortLines drops the selection, so the lines and the rectangle are taken before the call.
    const QRect rect = FSelRect;
    TMemoUpdateBracket bracket(this);
    // The last line is passed before the first, in the order SortLines declares them.
    SortLines(Ascending, CaseSensitive, column ? rect.left() : 0, last, first);
    if (column) {
        SetSelRect(rect);
    } else {
        TSyntMemoStrings *lines = GetLines();
        const int start = CaretToPos(QPoint(0, first));
        // The new selection runs to the start of the line behind the block, or to the end of the
        // text when there is none.
        const int end = last + 1 < lines->GetCount() ? CaretToPos(QPoint(0, last + 1)) : GetTextLength();
        SetSelection(start, end - start);
    }
}

bool TCustomSyntaxMemo::CanSortLines()
{
    if (ReadOnly() || !HasSelection())
        return false;
    int first = 0;
    int last = 0;
    if (GetSelectedLines(first, last) < 3)
        return false;
    TSyntMemoStrings *lines = GetLines();
    // The selected lines may reach behind the last line of the text, where no span can be asked
    // for.
    if (last >= lines->GetCount())
        return false;
    const int start = CaretToPos(QPoint(0, first));
    const int end = CaretToPos(QPoint(0, last)) + lines->GetLineSpan(last);
    // Sorting replaces the lines from the first start to the last break, so all of that range must
    // be open to deletion and not just the selected part.
    return CanDeleteText(start, end - start);
}

// ---- Moving and duplicating lines ------------------------------------------------------------------------

bool TCustomSyntaxMemo::CanMoveLines(bool Up)
{
    TSyntMemoStrings *lines = GetLines();
    int first = 0;
    int last = 0;
    GetSelectedLines(first, last);
    const int neighbour = Up ? first - 1 : last + 1;
    if (neighbour < 0 || neighbour >= lines->GetCount())
        return false;
    // A block is moved by taking the line next to it to its other side. Only that line is deleted,
    // so only that line is checked.
    return CanDeleteText(CaretToPos(QPoint(0, neighbour)), lines->GetLineSpan(neighbour));
}

void TCustomSyntaxMemo::MoveLines(bool Up)
{
    if (!CanMoveLines(Up))
        return;
    TSyntMemoStrings *lines = GetLines();
    int first = 0;
    int last = 0;
    GetSelectedLines(first, last);
    const int neighbour = Up ? first - 1 : last + 1;
    // The end of the text is involved when the block holds the last line or when the neighbour is
    // the last line.
    const bool lastLine = neighbour == lines->GetCount() - 1 || last == lines->GetCount() - 1;
    const bool unterminated = lastLine && lines->LastLineUnterminated();
    const int neighbourStart = CaretToPos(QPoint(0, neighbour));
    QString moved = lines->GetTextStr().mid(neighbourStart, lines->GetLineSpan(neighbour));
    const int oldFirstStart = CaretToPos(QPoint(0, first));
    const QPoint caret = FCaretPos;

    TMemoUpdateBracket bracket(this);
    TPersistentBlocks persistent(FSettings.Options);
    if (Up) {
        // The line above goes behind the block; a block ending in the unterminated last line
        // gets its line break first.
        if (unterminated)
            moved.prepend(CRLF);
        // The two characters added to the moved text are not in the document, so they are taken
        // off the length to delete. Line A above an unterminated B: the moved text is 5 long, 3
        // are deleted, and the text becomes B, break, A, break.
        if (!ReplaceText(neighbourStart, int(moved.size()) - (unterminated ? 2 : 0), QString()))
            return;
        // The block now ends one line higher.
        const int behind = last < lines->GetCount() ? CaretToPos(QPoint(0, last)) : GetTextLength();
        // The offset is computed after the deletion, because removing the line above has shifted
        // the block.
        ReplaceText(behind, 0, moved);
        SetCaretPos(QPoint(caret.x(), std::max(caret.y() - 1, 0)));
    } else {
        if (unterminated)
            moved += CRLF;
        if (!ReplaceText(neighbourStart, int(moved.size()) - (unterminated ? 2 : 0), QString()))
            return;
        // The deleted line lay behind the block, so the block's old start still holds. The moved
        // line goes in there and pushes the block down.
        ReplaceText(oldFirstStart, 0, moved);
        SetCaretPos(QPoint(caret.x(), caret.y() + 1));
        // The insertion in front of the block left its start in front of the moved line.
        if (HasSelection() && FSelectionMode != msColumn && FSelStart == oldFirstStart) {
            const int end = FSelStart + FSelLength;
            // Takes the moved line out of the selection again. A selection that the insertion of 5
            // characters at 10 has stretched to start 10, length 13 ends at 23, and becomes start
            // 15, length 8.
            const int start = oldFirstStart + int(moved.size());
            FSelStart = start;
            FSelLength = std::max(end - start, 0);
            if (FSelAnchor == oldFirstStart)
                FSelAnchor = start;
            FSelAnchorPos = PosToCaret(FSelAnchor);
        }
    }
    viewport()->update();
}

void TCustomSyntaxMemo::DuplicateLine(int Line)
{
    TSyntMemoStrings *lines = GetLines();
    if (Line < 0 || Line >= lines->GetCount())
        return;
    const int start = CaretToPos(QPoint(0, Line));
    QString copy = lines->GetTextStr().mid(start, lines->GetLineSpan(Line));
    // The copy goes in front of the line and needs a break to part the two: an unterminated "abc"
    // becomes "abc", break, "abc". The line itself stays unterminated.
    if (Line == lines->GetCount() - 1 && lines->LastLineUnterminated())
        copy += CRLF;
    const QPoint caret = FCaretPos;
    TMemoUpdateBracket bracket(this);
    // Putting the caret back leaves it on the upper of the two equal lines, so the duplicate
    // appears below it.
    if (ReplaceText(start, 0, copy))
        SetCaretPos(caret);
}

// ---- Aligning tokens --------------------------------------------------------------------------------------

void TCustomSyntaxMemo::AlignTokens(int FirstLine, int LastLine)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client || ReadOnly())
        return;
    TSyntMemoStrings *lines = GetLines();
    FirstLine = std::max(FirstLine, 0);
    LastLine = std::min(LastLine, lines->GetCount() - 1);
    if (FirstLine >= LastLine)
        return;
    const QString &text = lines->GetTextStr();
    const int blockStart = CaretToPos(QPoint(0, FirstLine));
    const int lastStart = CaretToPos(QPoint(0, LastLine));
    const int blockEnd = lastStart + lines->GetLineSpan(LastLine);
    // The tokens are read up to the end of the block, so the analysis must have come that far
    // first.
    client->AnalyzeToPos(blockEnd);

    // Each line's tokens as (start, end) on the line, ends cut at the line end.
    std::vector<std::vector<std::pair<int, int>>> tokens;
    // Entry i is the greatest width of the token with index i over the lines read so far.
    std::vector<int> widths;
    int indent = -1;
    for (int line = FirstLine; line <= LastLine; ++line) {
        const int start = CaretToPos(QPoint(0, line));
        const int end = start + LineLength(line);
        std::vector<std::pair<int, int>> own;
        int index = client->TokenIndexAtOrBefore(start);
        if (index >= 0) {
            const TSyntToken *token = client->GetTokens(index);
            if (token->StartPos < start && token->EndPos > start)
                return; // a token of the line above runs into this line
            // The token found ended before this line, so the line's own tokens begin with the next
            // one. A negative index means none lies at or before the start, and the search begins
            // with the first token.
            if (token->StartPos < start)
                ++index;
        } else {
            index = 0;
        }
        int covered = start;
        for (; index < client->GetTokenCount(); ++index) {
            const TSyntToken *token = client->GetTokens(index);
            if (token->StartPos >= end)
                break;
            if (token->StartPos < start)
                continue;
            // Text between tokens must be blank: whatever no token covers would be lost.
            for (int at = covered; at < token->StartPos; ++at)
                if (!IsSpaceChar(text[at]))
                    return;
            const int tokenEnd = std::min(token->EndPos, end);
            own.emplace_back(token->StartPos - start, tokenEnd - start);
            covered = tokenEnd;
        }
        // The rest behind the last token must be blank as well, since the rebuilt line is made of
        // tokens only.
        for (int at = covered; at < end; ++at)
            if (!IsSpaceChar(text[at]))
                return;
        // The first line that has a token sets the indent, in display columns, for the whole
        // block.
        if (indent < 0 && !own.empty())
            indent = LinePosToColumn(lines->Get(line), own.front().first);
        for (size_t i = 0; i < own.size(); ++i) {
            const int width = own[i].second - own[i].first;
            if (i >= widths.size())
                widths.push_back(width);
            else
                widths[i] = std::max(widths[i], width);
        }
        tokens.push_back(std::move(own));
    }
    // No line had a token, so there is nothing to line up.
    if (indent < 0)
        return;

    QString rebuilt;
    for (int line = FirstLine; line <= LastLine; ++line) {
        const QString content = lines->Get(line);
        const auto &own = tokens[size_t(line - FirstLine)];
        // A line without tokens gets the indent too, and nothing else before its break.
        rebuilt += IndentString(indent);
        for (size_t i = 0; i < own.size(); ++i) {
            const QString token = content.mid(own[i].first, own[i].second - own[i].first);
            rebuilt += token;
            // The widest token is followed by one blank and narrower ones by more. With "a" and
            // "bcd" in one column the width is 3, so "a" gets 3 blanks and "bcd" gets 1. The last
            // token on a line gets none, which avoids trailing blanks.
            if (i + 1 < widths.size() && i + 1 < own.size())
                rebuilt += QString(widths[i] - int(token.size()) + 1, QLatin1Char(' '));
        }
        // The line keeps its own break; an unterminated last line stays so.
        rebuilt += text.mid(CaretToPos(QPoint(0, line)) + int(content.size()),
                            lines->GetLineSpan(line) - int(content.size()));
    }
    const QPoint caret = FCaretPos;
    TMemoUpdateBracket bracket(this);
    if (ReplaceText(blockStart, blockEnd - blockStart, rebuilt))
        SetCaretPos(caret);
}

// ---- Commands ---------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::RunLineCommand(int Command)
{
    switch (Command) {
    case cmdIndent:
    case cmdUnindent:
        // Without soUnindentKeepAlign the limit is off, and each line moves left as far as its own
        // indent allows.
        IndentSelection(Command == cmdIndent ? FSettings.BlockIndent : -FSettings.BlockIndent,
                        !FSettings.Options.testFlag(soUnindentKeepAlign));
        return true;
    case cmdWordUpperCase:
    case cmdWordLowerCase:
    case cmdWordToggleCase:
    case cmdWordTitleCase:
        // A selection takes precedence over the word at the caret. Without either nothing changes,
        // but the command still counts as handled.
        if (HasSelection()) {
            ChangeCase(LetterCaseOf(Command));
        } else {
            int start = 0;
            int end = 0;
            WordBounds(FCaretPos, start, end);
            if (end > start)
                ChangeCaseRange(start, end - start, LetterCaseOf(Command));
        }
        return true;
    case cmdUpperCase:
    case cmdLowerCase:
    case cmdToggleCase:
    case cmdTitleCase:
        ChangeCase(LetterCaseOf(Command));
        return true;
    case cmdCommentLines:
    case cmdUncommentLines:
        CommentLines(Command == cmdCommentLines);
        return true;
    case cmdSortAscending:
    case cmdSortDescending:
        if (CanSortLines())
            SortSelectedLines(Command == cmdSortAscending, false);
        return true;
    case cmdAlignTokens: {
        int first = 0;
        int last = 0;
        // The call fills first and last while it is being tested, so they are set by the time
        // AlignTokens gets them.
        if (HasSelection() && GetSelectedLines(first, last) >= 2)
            AlignTokens(first, last);
        return true;
    }
    case cmdMoveLinesUp:
    case cmdMoveLinesDown:
        MoveLines(Command == cmdMoveLinesUp);
        return true;
    case cmdDuplicateLine:
        DuplicateLine(FCaretPos.y());
        return true;
    default:
        // Tells the caller that the command is not one of these and was not run.
        return false;
    }
}

bool TCustomSyntaxMemo::LineCommandEnabled(int Command, bool &Known)
{
    Known = true;
    switch (Command) {
    case cmdIndent:
    case cmdUnindent:
        return !ReadOnly() && LineCount() >= 1;
    case cmdWordUpperCase:
    case cmdWordLowerCase:
    case cmdWordToggleCase:
    case cmdWordTitleCase: {
        if (ReadOnly() || LineCount() == 0)
            return false;
        int start = 0;
        int end = 0;
        WordBounds(FCaretPos, start, end);
        return end > start;
    }
    case cmdUpperCase:
    case cmdLowerCase:
    case cmdToggleCase:
    case cmdTitleCase:
        return !ReadOnly();
    case cmdCommentLines:
    case cmdUncommentLines: {
        const TClientSyntAnalyzer *client = GetClientAnalyzer();
        // Asks for the same marker that CommentLines looks up, so the command is off where the
        // language has no line comment.
        return client && client->Owner() && !client->Owner()->LineComment().isEmpty() && !ReadOnly();
    }
    case cmdSortAscending:
    case cmdSortDescending:
        return CanSortLines();
    case cmdAlignTokens:
        return HasSelection() && !ReadOnly();
    case cmdMoveLinesUp:
    case cmdMoveLinesDown:
        return !ReadOnly() && CanMoveLines(Command == cmdMoveLinesUp);
    case cmdDuplicateLine:
        return FCaretPos.y() >= 0 && FCaretPos.y() < LineCount();
    default:
        // The true returned here says nothing about the command; the caller must look at Known
        // before using the result.
        Known = false;
        return true;
    }
}
