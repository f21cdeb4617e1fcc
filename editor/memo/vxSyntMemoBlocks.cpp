// The block commands: the selection copied (or cut) through the clipboard and pasted at the text's
// end or start, in front of itself or behind it. The clipboard holds the block afterwards.

#include "vxSyntMemoControl.h"
#include "vxCommands.h"
#include "vxSyntMemoUpdateBracket.h"

bool TCustomSyntaxMemo::RunBlockCommand(int Command)
{
    if (Command < cmdBlockCopyToEnd || Command > cmdBlockCopyBelowTop)
        return false;
    if (!HasSelection())
        return true;
    const bool column = FSelectionMode == msColumn;
    // Where the copy goes, worked out before the selection is dropped.
    int target = 0;
    if (Command == cmdBlockCopyAbove) {
        target = column ? CaretToPos(ColumnToCaretPos(QPoint(FSelRect.left(), FSelRect.top()))) : FSelStart;
    } else if (Command == cmdBlockCopyBelowTop && !column) {
        target = FSelStart + FSelLength;
    }
    const QPoint below = ColumnToCaretPos(QPoint(FSelRect.left(), FSelRect.bottom() + 1));

    TMemoUpdateBracket bracket(this);
    if (Command == cmdBlockMoveToEnd || Command == cmdBlockMoveToStart)
        CutToClipboard();
    else
        CopyToClipboard();
    ResetSelection();
    switch (Command) {
    case cmdBlockCopyToEnd:
    case cmdBlockMoveToEnd:
        SetCaretOffset(GetTextLength());
        break;
    case cmdBlockCopyToStart:
    case cmdBlockMoveToStart:
        SetCaretOffset(0);
        break;
    case cmdBlockCopyAbove:
        SetCaretOffset(target);
        break;
    default:
        if (column)
            SetCaretPos(below);
        else
            SetCaretOffset(target);
        break;
    }
    PasteFromClipboard();
    return true;
}

bool TCustomSyntaxMemo::BlockCommandEnabled(int Command, bool &Known)
{
    Known = Command >= cmdBlockCopyToEnd && Command <= cmdBlockCopyBelowTop;
    return !Known || (HasSelection() && !ReadOnly());
}
