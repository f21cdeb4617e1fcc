// The editing operations every change goes through: the read-only checks, typing, deleting,
// replacing, deleting the selection, inserting and moving blocks, and clearing the text. Each runs
// inside one update bracket, so each is one undo step.

#include "vxSyntMemoControl.h"

#include "vxCommands.h"
#include "vxGraphemes.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxLineNumbers.h"
#include "vxNonPrinted.h"
#include "vxSyncEdit.h"
#include "vxTabList.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"

#include <algorithm>

namespace {

// Serves as filler for missing lines, as the separator of column block rows, and as the exact text
// by which InsertAtCaret recognises a lone line break.
const QString CRLF = QStringLiteral("\r\n");

// A style has a say on a property only if its flag is set; without this test an unset value would
// override an earlier style. A null style has no say.
bool HasFlag(const TSyntaxFormat *Style, TSyntaxFormat::TFormatFlag Flag)
{
    return Style && (Style->FormatFlags() & Flag);
}

// The style sources that can make text read-only or hidden: the lexer's ranges and tokens, user
// ranges, OnGetStyleEntry and the style plug-ins (not the caret's dynamic ranges, not search marks).
constexpr int EditStyleFlags = stylegather::sfRanges | stylegather::sfTokens | stylegather::sfUserRanges | stylegather::sfEvent;

// The entries at Pos that decide read-only and hidden text; the next offset where they change.
int EditStyleEntries(TCustomSyntaxMemo &Memo, int Pos, TStyleEntries &List)
{
    Memo.PrepareTo(Pos + 1);
    return Memo.GetStyleEntries(Pos, List, EditStyleFlags, false);
}

} // namespace

// ---- Styles that refuse edits -----------------------------------------------------------------------

bool TCustomSyntaxMemo::IsReadOnlyStyle(const TStyleEntries &List) const
{
    // The last style with the flag wins: the lexer's default style comes first, then the entries
    // in list order. A read-only range followed in the list by an entry that carries the flag with
    // ReadOnly() false is therefore editable.
    bool result = false;
    if (const TClientSyntAnalyzer *client = GetClientAnalyzer())
        if (const TSyntAnalyzer *lexer = client->Owner())
            if (const TSyntaxFormat *style = lexer->DefStyle(); HasFlag(style, TSyntaxFormat::ffReadOnly))
                result = style->ReadOnly();
    for (int i = 0; i < List.GetCount(); ++i) {
        const TSyntaxFormat *style = List.GetItems(i)->Style;
        if (HasFlag(style, TSyntaxFormat::ffReadOnly))
            result = style->ReadOnly();
    }
    return result;
}

// Decides like IsReadOnlyStyle, the last flagged style winning, but counts only entries that
// really cover Pos. The end is exclusive: an entry from 10 to 14 hides offsets 10 to 13.
bool TCustomSyntaxMemo::IsHiddenAt(int Pos)
{
    TStyleEntries list;
    EditStyleEntries(*this, Pos, list);
    bool hidden = false;
    if (const TClientSyntAnalyzer *client = GetClientAnalyzer())
        if (const TSyntAnalyzer *lexer = client->Owner())
            if (const TSyntaxFormat *style = lexer->DefStyle(); HasFlag(style, TSyntaxFormat::ffHidden))
                hidden = style->GetHidden();
    for (int i = 0; i < list.GetCount(); ++i) {
        const TStyleEntry *entry = list.GetItems(i);
        if (entry->StartPos <= Pos && Pos < entry->EndPos && HasFlag(entry->Style, TSyntaxFormat::ffHidden))
            hidden = entry->Style->GetHidden();
    }
    return hidden;
}

// An insertion is refused only when the characters on both sides are read-only. With a read-only
// run from 10 to 14, end exclusive, offsets 11 to 13 are refused, while 10 passes through its left
// neighbour and 14 through the character at 14 itself. At offset 0 there is no left neighbour to
// help.
bool TCustomSyntaxMemo::CanInsertText(int Pos)
{
    if (ReadOnly())
        return false;
    TStyleEntries list;
    EditStyleEntries(*this, Pos, list);
    if (!IsReadOnlyStyle(list))
        return true;
    // Text may be typed right behind or right in front of a read-only run.
    if (Pos <= 0)
        return false;
    list.Clear();
    EditStyleEntries(*this, Pos - 1, list);
    return !IsReadOnlyStyle(list);
}

// Walks the range from one style change to the next and agrees at the first editable stretch, so
// only a range that is read-only throughout is refused. An empty range is fine unless the whole
// memo is read-only; ReplaceText relies on that for pure insertions.
bool TCustomSyntaxMemo::CanDeleteText(int Pos, int Count)
{
    if (ReadOnly())
        return false;
    if (Count <= 0)
        return true;
    const int end = Pos + Count;
    for (int at = Pos; at < end;) {
        TStyleEntries list;
        const int next = EditStyleEntries(*this, at, list);
        if (!IsReadOnlyStyle(list))
            return true;
        // No progress would mean an endless loop, so the range is refused instead.
        if (next <= at)
            return false;
        at = next;
    }
    return false;
}

// False also means that there is no selection. A column block is judged line by line, and one
// refused line refuses the whole block.
bool TCustomSyntaxMemo::CanDeleteSelection()
{
    if (!HasSelection())
        return false;
    if (FSelectionMode != msColumn)
        return CanDeleteText(FSelStart, FSelLength);
    const QRect block = FSelRect;
    for (int line = block.top(); line <= block.bottom(); ++line) {
        // The block is kept in display columns, which fall on different character indexes in each
        // line, so both edges are converted per line.
        const int left = ColumnToCaretPos(QPoint(block.left(), line)).x();
        const int right = ColumnToCaretPos(QPoint(block.right(), line)).x();
        const int length = LineLength(line);
        // Lines that end at or before the left edge have nothing to delete and cannot refuse.
        if (left < length && !CanDeleteText(CaretToPos(QPoint(left, line)), std::min(right, length) - left))
            return false;
    }
    return true;
}

// ---- Typing and deleting ----------------------------------------------------------------------------

QString TCustomSyntaxMemo::GetVirtualFiller(QPoint At) const
{
    const int count = std::max(LineCount(), 1);
    if (At.y() < count) {
        const int length = LineLength(At.y());
        // On a line of 4 characters, a caret at x = 7 yields 3 blanks.
        return At.x() > length ? QString(At.x() - length, QLatin1Char(' ')) : QString();
    }
    // With 4 lines and At = (3, 5), this gives 5 - 4 + 1 = 2 line breaks and then 3 blanks.
    return CRLF.repeated(At.y() - count + 1) + QString(std::max(At.x(), 0), QLatin1Char(' '));
}

void TCustomSyntaxMemo::InsertText(const QString &Text)
{
    InsertAtCaret(Text, false);
}

void TCustomSyntaxMemo::InsertTextTabsExpanded(const QString &Text)
{
    InsertAtCaret(Text, true);
}

// The common path of typed and inserted text: permission checks, removal of the selection, filler,
// linked editing, the insert handlers, tab expansion, and then the insertion itself. A refusal at
// any check ends it without inserting.
void TCustomSyntaxMemo::InsertAtCaret(const QString &Text, bool ExpandTabs)
{
    // Tested even without soOverwriteBlocks: a selection that may not be deleted blocks the
    // insertion altogether.
    if (HasSelection() && !CanDeleteSelection())
        return;
    if (!CanInsertText(GetCaretOffset()))
        return;
    QString text = Text;
    // In a single-line memo each CR and each LF becomes a blank, so a CRLF turns into two blanks
    // and no longer takes the lone-break branch below.
    if (!FSettings.MultiLine) {
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    TMemoUpdateBracket bracket(this);
    if (HasSelection() && FSettings.Options.testFlag(soOverwriteBlocks))
        DeleteSelection();

    QString filler;
    // A lone line break gets no filler, which would leave trailing blanks on the line being
    // broken. Below the last line, with virtual caret positions allowed, it only moves the caret
    // down and the text stays as it is.
    if (text == CRLF) {
        if (FCaretPos.y() >= LineCount() && FSettings.OptionsEx.testFlag(soVirtualCaretPos)) {
            SetCaretPos(QPoint(0, FCaretPos.y() + 1));
            return;
        }
    } else {
        filler = GetVirtualFiller(FCaretPos);
    }

    // Read only now, because DeleteSelection above may have moved the caret.
    int pos = GetCaretOffset();
    // The filler that makes a position past the line end real is offered together with the
    // text, as one insertion at the line end: a handler's veto covers both.
    QString all = filler + text;
    // Text that needs filler lies past the line end and is not offered to linked editing. If
    // SyncEditChange returns true, it has already made the insertion and placed the caret.
    if (filler.isEmpty() && SyncEditChange(pos, 0, all))
        return;
    if (!DoBeforeInsert(pos, all))
        return;
    if (ExpandTabs && all.contains(QLatin1Char('\t'))) {
        // The tabs take their widths from where the text really goes, after the handlers.
        pos = std::clamp(pos, 0, GetLines()->GetTextLength());
        const QPoint at = PosToCaret(pos);
        all = TabsExpanded(all, LinePosToColumn(GetLines()->Get(at.y()), at.x()));
    }
    DoInsertText(pos, all);
    // If the caret was moved in the meantime, that position is kept; otherwise it goes behind the
    // text as finally inserted, including filler and expanded tabs.
    if (!FCaretMoved)
        SetCaretOffset(pos + int(all.size()));
}

// Deletes Count characters after the caret, or -Count before it when Count is negative. The range
// is clipped to the text, widened so that it splits nothing, checked for permission, and then
// offered to linked editing and the handlers.
void TCustomSyntaxMemo::DeleteText(int Count)
{
    TSyntMemoStrings *lines = GetLines();
    const int length = lines->GetTextLength();
    int pos = GetCaretOffset();
    const bool backward = Count < 0;
    if (backward) {
        if (pos == 0)
            return;
        Count = -Count;
        // Clipped at the start of the text: Count = -5 at offset 3 becomes 3 characters from
        // offset 0, while Count = -4 at offset 10 becomes 4 characters from offset 6.
        if (Count > pos) {
            Count = pos;
            pos = 0;
        } else {
            pos -= Count;
        }
    }
    Count = std::min(Count, length - pos);
    if (Count <= 0)
        return;
    // Never part of a grapheme cluster (nor so half a surrogate pair): both ends go out to the
    // clusters' boundaries, read in a small window around each.
    const auto boundary = [lines, length](int At, bool Forward) {
        // Offsets here count from 0 but GetSubText counts from 1, hence the + 1. For At = 100 in a
        // long text, the window covers offsets 36 to 163 and the boundary is sought at index 64
        // within it.
        const int from = std::max(At - 64, 0);
        const QString window = lines->GetSubText(from + 1, std::min(At + 64, length) - from);
        return from + (Forward ? graphemes::BoundaryAtOrAfter(window, At - from)
                               : graphemes::BoundaryAtOrBefore(window, At - from));
    };
    const int first = boundary(pos, false);
    const int last = pos + Count < length ? boundary(pos + Count, true) : length;
    Count = last - first;
    pos = first;
    // Asked after the widening, so that it covers the whole clusters and not just the count the
    // caller gave.
    if (!CanDeleteText(pos, Count))
        return;

    TMemoUpdateBracket bracket(this);
    // Nor half a CR LF pair.
    // (Characters are read one by one: reading the whole text would cost its length on every edit.)
    auto at = [lines](int Index) { return lines->GetChar(Index + 1); };
    // If the range ends between CR and LF, the LF goes too; if it starts between them, the CR goes
    // too. In "a\r\nb", a backspace at offset 3 thus removes 2 characters from offset 1 and joins
    // the lines.
    if (pos + Count < length && at(pos + Count - 1) == QLatin1Char('\r') && at(pos + Count) == QLatin1Char('\n'))
        ++Count;
    if (pos > 0 && at(pos - 1) == QLatin1Char('\r') && at(pos) == QLatin1Char('\n')) {
        ++Count;
        --pos;
    }
    if (SyncEditChange(pos, Count, QString()))
        return;
    if (!DoBeforeDelete(pos, Count))
        return;
    // The handlers receive position and count by reference, so both are brought back into the text
    // before use.
    pos = std::clamp(pos, 0, lines->GetTextLength());
    Count = std::clamp(Count, 0, lines->GetTextLength() - pos);
    if (Count == 0)
        return;
    DoDeleteText(pos, Count, backward);
    if (!FCaretMoved)
        SetCaretOffset(pos);
}

// Returns true when the text was replaced here or by linked editing, and false when it was refused
// or nothing would change. Moving the caret is left to the caller, except where SyncEditChange
// does it.
bool TCustomSyntaxMemo::ReplaceText(int Pos, int Count, const QString &Text)
{
    TSyntMemoStrings *lines = GetLines();
    if (!CanDeleteText(Pos, Count))
        return false;
    TMemoUpdateBracket bracket(this);
    if (SyncEditChange(Pos, Count, Text))
        return true;
    // Both checks are asked before anything changes: a refused half leaves the text as it was.
    int deletePos = Pos;
    int deleteCount = Count;
    // A pure insertion, Count = 0, does not bother the delete handlers.
    if (Count > 0 && !DoBeforeDelete(deletePos, deleteCount))
        return false;
    int insertPos = Pos;
    QString inserted = Text;
    if (!DoBeforeInsert(insertPos, inserted))
        return false;

    const int length = lines->GetTextLength();
    // Clamped because the handlers may have changed the values; the comparison below has to read
    // the text that would really go.
    deletePos = std::clamp(deletePos, 0, length);
    deleteCount = std::clamp(deleteCount, 0, length - deletePos);
    const QString removed = lines->GetSubText(deletePos + 1, deleteCount);
    // Putting back the same text at the same place is no edit, so no change is made.
    if (insertPos == deletePos && removed == inserted)
        return false;
    if (deleteCount == 0 && inserted.isEmpty())
        return false;
    // An insertion where the deletion was folds into one replace record of the update bracket.
    if (deleteCount > 0) {
        DoDeleteText(deletePos, deleteCount, true);
        // The insert position was chosen before the deletion and has to be shifted. With 5
        // characters deleted at 10, an insertion at 20 moves to 15, and one at 12, inside the
        // deleted stretch, moves to 10.
        if (insertPos > deletePos)
            insertPos = std::max(insertPos - deleteCount, deletePos);
    }
    DoInsertText(insertPos, inserted);
    return true;
}

// Repeats an edit in every linked occurrence of a word. False means that there are none at Pos and
// the caller must make the edit itself; true means that the edit is done and the caller must stop,
// or it would happen twice.
bool TCustomSyntaxMemo::SyncEditChange(int Pos, int DeleteCount, const QString &Insert)
{
    // The sign tells the direction: deletions are passed as negative lengths, insertions as
    // positive. A replacement is looked up by its deletion alone.
    const int change = DeleteCount > 0 ? -DeleteCount : int(Insert.size());
    const std::vector<int> offsets = FSyncEditing->WordsToChange(Pos, change);
    if (offsets.empty())
        return false;
    const int net = int(Insert.size()) - DeleteCount;
    const int caret = GetCaretOffset();
    // Follows the caller's own occurrence as those before it change length. With occurrences at
    // 10, 30 and 50 and one character typed at 30, only the change at 10 counts: pos becomes 31
    // and the caret goes to 32.
    int pos = Pos;
    FSyncEditing->BeginInsertions();
    // Ends the insertion phase on every way out of the function, after the caret has been set.
    struct TInsertions {
        TSyntSyncEdit *Sync;
        ~TInsertions() { Sync->EndInsertions(); }
    } insertions{FSyncEditing};
    // From the last occurrence back, so that every offset still to be visited stays valid; each
    // change before the caller's own occurrence moves it.
    for (auto at = offsets.rbegin(); at != offsets.rend(); ++at) {
        if (*at < Pos)
            pos += net;
        if (DeleteCount > 0) {
            int deletePos = *at;
            int count = DeleteCount;
            // The handlers are asked for each occurrence separately, on copies, so a position
            // altered for one does not affect the others.
            if (DoBeforeDelete(deletePos, count) && count > 0)
                DoDeleteText(deletePos, count);
        }
        if (!Insert.isEmpty()) {
            int insertPos = *at;
            QString text = Insert;
            if (DoBeforeInsert(insertPos, text))
                DoInsertText(insertPos, text);
        }
    }
    // The caret keeps its place in the occurrence it edited: behind typed text, at a deletion.
    if (caret == Pos || caret == Pos + DeleteCount)
        SetCaretOffset(pos + int(Insert.size()));
    return true;
}

// Keeps insertions from splitting a line break. GetChar counts from 1, so GetChar(Pos) is the
// character before the offset. In "a\r\nb", offset 2 lies between CR and LF and becomes 1.
int TCustomSyntaxMemo::InsertionPoint(int Pos) const
{
    const TSyntMemoStrings *lines = GetLines();
    if (Pos > 0 && Pos < lines->GetTextLength() && lines->GetChar(Pos) == QLatin1Char('\r') && lines->GetChar(Pos + 1) == QLatin1Char('\n'))
        return Pos - 1;
    return Pos;
}

// Reuses DeleteText, and so gets its widening, linked editing and handlers, once for a normal
// selection and once per line for a column block.
void TCustomSyntaxMemo::DeleteSelection()
{
    if (!CanDeleteSelection())
        return;
    TMemoUpdateBracket bracket(this);
    if (FSelectionMode == msColumn) {
        // Each deletion may drop the selection; the block is read first.
        const QRect block = FSelRect;
        for (int line = block.bottom(); line >= block.top(); --line) {
            const int left = ColumnToCaretPos(QPoint(block.left(), line)).x();
            const int right = ColumnToCaretPos(QPoint(block.right(), line)).x();
            const int length = LineLength(line);
            // The line ends at or before the block's left edge and has nothing in it.
            if (left >= length)
                continue;
            // DeleteText works from the caret, so the caret goes to the start of the part first.
            FCaretPos = QPoint(left, line);
            DeleteText(std::min(right, length) - left);
        }
    } else {
        // Copied first, because the selection fields may change while the text is being deleted.
        const int start = FSelStart;
        const int count = FSelLength;
        FCaretPos = PosToCaret(start);
        DeleteText(count);
    }
    ResetSelection();
}

// ---- Blocks -------------------------------------------------------------------------------------------

int TCustomSyntaxMemo::InsertBlock(const QStringList &Lines, QPoint At)
{
    TSyntMemoStrings *lines = GetLines();
    TMemoUpdateBracket bracket(this);
    // The offset returned when no row gets inserted; otherwise it is the one behind the last row
    // that was.
    int result = CaretToPos(At);
    for (const QString &line : Lines) {
        QString part;
        int offset;
        if (At.y() < lines->GetCount()) {
            const int length = LineLength(At.y());
            // A row that starts past the end of its line is preceded by blanks: at x = 6 on a line
            // of 4 characters, 2 are added.
            part = QString(std::max(At.x() - length, 0), QLatin1Char(' ')) + line;
            offset = CaretToPos(At);
        } else {
            part = GetVirtualFiller(At) + line;
            if (lines->LastLineUnterminated() && lines->GetCount() > 0)
                part += CRLF;
            offset = lines->GetTextLength();
        }
        // A refused row is left out, and the next one still goes to its own line because At moves
        // down in any case.
        if (CanInsertText(offset) && DoBeforeInsert(offset, part)) {
            DoInsertText(offset, part);
            result = offset + int(part.size());
        }
        At.ry() += 1;
    }
    return result;
}

void TCustomSyntaxMemo::MoveSelection(QPoint At, bool Copy)
{
    TSyntMemoStrings *lines = GetLines();
    // A drop inside the selection itself is no move.
    if (!HasSelection() || IsInSelection(At) || At.y() < 0)
        return;
    if (At.y() >= lines->GetCount() && !FSettings.OptionsEx.testFlag(soVirtualCaretPos))
        return;
    // Copying leaves the source in place, so only a move needs permission to delete it.
    if (!Copy && !CanDeleteSelection())
        return;
    if (!CanInsertText(CaretToPos(At)))
        return;
    // Done before any filler is computed, so a drop past the line end lands at the line end and
    // adds no blanks.
    if (FSettings.Options.testFlag(soKeepCaretInText))
        At.setX(std::min(At.x(), LineLength(At.y())));
    TMemoUpdateBracket bracket(this);

    if (FSelectionMode == msColumn) {
        const QRect block = FSelRect;
        const int width = block.right() - block.left();
        // Removing the block pulls text to its right on the same lines to the left, so a target
        // there moves along. With a block from column 4 to 8 and the target at 12, it becomes 8.
        if (!Copy && At.y() >= block.top() && At.y() <= block.bottom()
            && CaretToDisplay(At).x() > block.right())
            At.rx() -= width;
        // The text has to be read before DeleteSelection removes it. If it ends in a line break,
        // the split yields an empty last part that is not a row of the block.
        QStringList parts = GetSelText().split(CRLF);
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        if (!Copy)
            DeleteSelection();
        InsertBlock(parts, At);
        // The target's display column is taken after the insertion, and the pasted rectangle is
        // selected with the width of the original.
        const int left = CaretToDisplay(At).x();
        const int last = At.y() + int(parts.size()) - 1;
        SetCaretPos(QPoint(At.x() + int(parts.isEmpty() ? 0 : parts.last().size()), last));
        SetSelRect(QRect(QPoint(left, At.y()), QPoint(left + width, last)));
        return;
    }

    int pos = CaretToPos(At);
    // Filler and selected text are read while the source is still in place, since deleting it
    // changes both.
    const QString filler = GetVirtualFiller(At);
    const QString moved = GetSelText();
    if (!Copy) {
        int start = FSelStart;
        int count = FSelLength;
        if (DoBeforeDelete(start, count)) {
            // The target moves left by what is deleted before it: with 3 characters deleted at 5,
            // a target at 20 becomes 17.
            if (start < pos)
                pos -= count;
            DoDeleteText(start, count, true);
            FSelLength = 0;
        }
    }
    QString text = filler + moved;
    pos = InsertionPoint(pos);
    if (DoBeforeInsert(pos, text)) {
        // Asked a second time because the insert handlers may have moved the position between a CR
        // and an LF or out of the text.
        pos = InsertionPoint(std::clamp(pos, 0, lines->GetTextLength()));
        DoInsertText(pos, text);
        // Selects the moved text only, without the filler in front of it.
        SetSelection(pos + int(filler.size()), int(text.size() - filler.size()));
    }
}

// Both positions count from 1 and are inclusive, and -1 for ToPos means the end of the text.
// FromPos = 3 and ToPos = 6 cover the offsets 2 to 5.
void TCustomSyntaxMemo::TabsToSpaces(int FromPos, int ToPos)
{
    TSyntMemoStrings *lines = GetLines();
    const int length = lines->GetTextLength();
    if (ToPos == -1)
        ToPos = length;
    if (ToPos < FromPos)
        return;
    const int first = std::max(FromPos - 1, 0);
    const int last = std::min(ToPos - 1, length - 1);
    if (last < first)
        return;
    // One replacement from the first tab to the last: one undo record, and a cost of the range's
    // length rather than one edit of the whole text per tab.
    const QString range = lines->GetSubText(first + 1, last - first + 1);
    const int firstTab = int(range.indexOf(QLatin1Char('\t')));
    if (firstTab < 0)
        return;
    const int lastTab = int(range.lastIndexOf(QLatin1Char('\t')));
    const QPoint at = PosToCaret(first + firstTab);
    // A tab's width depends on where it starts, so expansion begins at the real column of the
    // first tab.
    const int column = LinePosToColumn(lines->Get(at.y()), at.x());
    const QString span = range.mid(firstTab, lastTab - firstTab + 1);
    TMemoUpdateBracket bracket(this);
    ReplaceText(first + firstTab, int(span.size()), TabsExpanded(span, column));
}

// Unlike cmdClearAll, which goes through DeleteText, this empties the text directly: neither
// read-only styles nor the delete handlers are asked.
void TCustomSyntaxMemo::Clear()
{
    TMemoUpdateBracket bracket(this);
    GetLines()->Clear();
    ResetDocumentObjects();
    SetCaretPos(QPoint(0, 0));
}

// ---- The typing and deleting rows --------------------------------------------------------------------

namespace {

// The indent Enter gives with soAutoIndentMode: that of the nearest line at or above the caret
// line indented less than the caret's display column + 1; blank lines say nothing.
int AutoIndent(TCustomSyntaxMemo &Memo)
{
    const QPoint caret = Memo.CaretPos();
    const int column = Memo.CaretToDisplay(caret).x();
    // The caret may stand below the last line, so the search starts at the last real line at most.
    for (int line = std::min(caret.y(), Memo.LineCount() - 1); line >= 0; --line) {
        const int indent = Memo.IndentWidth(Memo.GetLines()->Get(line));
        // With the caret at display column 4, a line indented by 8 is passed over and one indented
        // by 4 is taken. A negative width marks a blank line.
        if (indent >= 0 && indent < column + 1)
            return indent;
    }
    return 0;
}

} // namespace

// Returns true for each command listed here, even when it had nothing to do, so that RunCommand
// stops asking. The caret and line length are read once, before any change, and describe the state
// the command started from.
bool TCustomSyntaxMemo::RunTypingCommand(int Command, const QVariant &Data)
{
    TSyntMemoStrings *lines = GetLines();
    const QPoint caret = FCaretPos;
    const int count = lines->GetCount();
    const int length = caret.y() < count ? LineLength(caret.y()) : 0;
    switch (Command) {
    case cmdDeleteLastChar: {
        if (HasSelection() && FSettings.Options.testFlag(soOverwriteBlocks)) {
            DeleteSelection();
        } else if (caret.x() == 0) {
            DeleteText(-1);
        } else if (caret.y() >= count || caret.x() > length) {
            // Past the line end or below the text there is no character to remove, so only the
            // caret steps back.
            SetCaretPos(QPoint(caret.x() - 1, caret.y()));
        } else {
            int back = 1;
            if (FSettings.Options.testFlag(soBackUnindent)) {
                const QString text = lines->Get(caret.y());
                const int column = CaretToDisplay(caret).x();
                const int indent = IndentWidth(text);
                // Unindenting applies only when nothing but blanks stands before the caret: on a
                // blank line, or exactly at the first character of the text.
                if (indent == -1 || indent == column) {
                    const int own = indent == -1 ? column : indent;
                    int target = 0;
                    for (int line = caret.y() - 1; line >= 0; --line) {
                        const int above = IndentWidth(lines->Get(line));
                        if (above >= 0 && above < own) {
                            target = above;
                            break;
                        }
                    }
                    // With spaces only, the caret at column 8 and lines above indented by 8 and
                    // then 4, the target is 4 and 4 characters go. Without a shallower line the
                    // target is column 0. The target is converted to a character index, as tabs
                    // span several columns, and at least one character is deleted.
                    back = std::max(caret.x() - ColumnToCaretPos(QPoint(target, caret.y())).x(), 1);
                }
            }
            DeleteText(-back);
        }
        return true;
    }
    case cmdDeleteChar:
        if (HasSelection() && FSettings.Options.testFlag(soOverwriteBlocks)) {
            DeleteSelection();
        } else if (caret.x() < length) {
            DeleteText(1);
        } else if (caret.y() < count - 1) {
            // The next line joins at the caret, behind blanks up to its column.
            TMemoUpdateBracket bracket(this);
            // Inserting an empty string still inserts the filler, which makes the caret's position
            // real before the lines are joined.
            if (caret.x() > length)
                InsertText(QString());
            DeleteText(1);
        }
        return true;
    case cmdDeleteWord:
        if (const int n = ForwardWordLength(); n > 0)
            DeleteText(n);
        return true;
    case cmdDeleteLastWord:
        if (const int n = BackwardWordLength(); n > 0)
            DeleteText(-n);
        return true;
    case cmdDeleteToLineStart:
        // A caret past the line end must not count the virtual columns: at x = 9 on a line of 5
        // characters, 5 are deleted.
        if (const int n = std::min(length, caret.x()); n > 0)
            DeleteText(-n);
        return true;
    case cmdDeleteToLineEnd:
        if (caret.x() < length)
            DeleteText(length - caret.x());
        return true;
    case cmdDeleteLine:
        if (caret.y() < count) {
            TMemoUpdateBracket bracket(this);
            // DeleteText deletes forward from the caret, so the caret goes to the line start
            // first.
            SetCaretPos(QPoint(0, caret.y()));
            DeleteText(lines->GetLineSpan(caret.y()));
        }
        return true;
    case cmdClearAll: {
        TMemoUpdateBracket bracket(this);
        SetCaretPos(QPoint(0, 0));
        DeleteText(GetTextLength());
        return true;
    }
    case cmdLineBreak:
        NewLine(FSettings.Options.testFlag(soAutoIndentMode) ? AutoIndent(*this) : 0, false);
        return true;
    case cmdInsertLine:
        NewLine(0, true);
        return true;
    case cmdChar: {
        if (!Data.isValid() || Data.isNull())
            return true;
        const char32_t code = Data.toUInt();
        // Control characters are ignored but count as handled; tabs and line breaks have commands
        // of their own.
        if (code < 32)
            return true;
        const QString character = QString::fromUcs4(&code, 1);
        const int pos = GetCaretOffset();
        // Overwriting needs a real character under the caret and no selection. At or past the line
        // end the character is inserted, so the line break is never overwritten.
        if (FSettings.ReplaceMode && caret.y() < count && caret.x() < length && FSelLength == 0
            && FSelectionMode != msColumn) {
            // Overwrite one character: a surrogate pair is one.
            const int replaced = lines->GetDBCSCharKind(pos + 1) == 1 ? 2 : 1;
            if (ReplaceText(pos, replaced, character))
                SetCaretOffset(pos + int(character.size()));
        } else {
            InsertText(character);
        }
        FOnInsertChar.Invoke<TAfterInsertChar>(this, code, GetCaretOffset() - int(character.size()));
        return true;
    }
    case cmdString:
        if (Data.isValid() && !Data.isNull())
            InsertText(Data.toString());
        return true;
    case cmdTab: {
        const int column = CaretToDisplay(caret).x();
        switch (FSettings.TabMode) {
        case tmTabChar:
            InsertText(QStringLiteral("\t"));
            break;
        case tmSpaces:
            // At column 5 with the next stop at 8, this inserts 3 blanks, and at least one blank
            // in any case.
            InsertText(QString(std::max(FTabList->NextTabPos(column) - column, 1), QLatin1Char(' ')));
            break;
        case tmSmartTab:
            InsertText(QString(std::max(SmartTabColumn() - column, 1), QLatin1Char(' ')));
            break;
        // Inserts nothing, yet the command still counts as handled.
        case tmDialog:
            break;
        }
        return true;
    }
    case cmdTabChar:
        InsertText(QStringLiteral("\t"));
        return true;
    case cmdInsertMode:
        SetReplaceMode(false);
        return true;
    case cmdOverwriteMode:
        SetReplaceMode(true);
        return true;
    case cmdToggleMode:
        SetReplaceMode(!FSettings.ReplaceMode);
        return true;
    case cmdMarkSelStart:
        FBlockStartMark = GetCaretOffset();
        return true;
    case cmdMarkSelEnd:
        // A negative mark means that no start has been set, and the command then does nothing.
        if (FBlockStartMark >= 0) {
            // The text may have shrunk since the mark was set. With the mark at 40, a text of 30
            // characters and the caret at 10, the selection runs from 10 to 30. The mark may lie
            // on either side of the caret.
            const int mark = std::min(FBlockStartMark, GetTextLength());
            const int start = std::min(mark, GetCaretOffset());
            const int end = std::max(mark, GetCaretOffset());
            // The caret ends at the selection's end.
            if (GetCaretOffset() != end)
                SetCaretOffset(end);
            SetSelection(start, end - start);
        }
        return true;
    case cmdShowNonPrinted:
        FNonPrinted->SetVisible(!FNonPrinted->Visible());
        return true;
    case cmdToggleWordWrap:
        SetWordWrap(!FSettings.WordWrap);
        return true;
    case cmdToggleFolding:
        SetDisableFolding(!FSettings.DisableFolding);
        if (!FSettings.DisableFolding)
            SetCaretPos(FCaretPos);
        return true;
    case cmdShowLineNumbers:
        FLineNumbers->SetVisible(!FLineNumbers->Visible());
        return true;
    default:
        return false;
    }
}

// The counterpart of RunTypingCommand for menus and checks. It tests the conditions at the caret
// only; the operations still make their own checks on the exact range.
bool TCustomSyntaxMemo::TypingCommandEnabled(int Command, const QVariant &Data, bool &Known)
{
    Known = true;
    switch (Command) {
    case cmdDeleteLastChar:
        // Backspace at column 0 joins the line to the one above.
        return !ReadOnly() && (FCaretPos.x() > 0 || FCaretPos.y() > 0);
    case cmdDeleteChar:
    case cmdDeleteWord:
    case cmdDeleteLastWord:
    case cmdDeleteToLineStart:
    case cmdDeleteToLineEnd:
    case cmdDeleteLine:
    case cmdClearAll:
        return !ReadOnly() && LineCount() >= 1;
    case cmdLineBreak:
    case cmdInsertLine:
    case cmdTab:
    case cmdTabChar:
        return !ReadOnly() && CanInsertText(GetCaretOffset());
    case cmdChar:
    case cmdString:
        // Both commands carry their text in Data, so without it they are reported as disabled.
        return Data.isValid() && !Data.isNull() && !ReadOnly() && CanInsertText(GetCaretOffset());
    case cmdInsertMode:
        // Each mode command is enabled only while the other mode is active.
        return !ReadOnly() && FSettings.ReplaceMode;
    case cmdOverwriteMode:
        return !ReadOnly() && !FSettings.ReplaceMode;
    case cmdToggleMode:
        return !ReadOnly();
    default:
        // The marks and the show and toggle commands for non-printed characters, word wrap,
        // folding and line numbers also end here: no rule restricts them, and OwnCommandEnabled
        // answers true for a command that no topic claims.
        Known = false;
        return true;
    }
}
