// The block commands: the selection copied (or cut) through the clipboard and pasted at the text's
// end or start, in front of itself or behind it. The clipboard holds the block afterwards.

#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

bool TCustomSyntaxMemo::RunBlockCommand(int Command)
{
    if (Command < 620 || Command > 625)
        return false;
    if (!HasSelection())
        return true;
    const bool column = FSelectionMode == msColumn;
    // Where the copy goes, worked out before the selection is dropped.
    int target = 0;
    if (Command == 624) {
        target = column ? CaretToPos(ColumnToCaretPos(QPoint(FSelRect.left(), FSelRect.top()))) : FSelStart;
    } else if (Command == 625 && !column) {
        target = FSelStart + FSelLength;
    }
    const QPoint below = ColumnToCaretPos(QPoint(FSelRect.left(), FSelRect.bottom() + 1));

    TMemoUpdateBracket bracket(this);
    if (Command == 622 || Command == 623)
        CutToClipboard();
    else
        CopyToClipboard();
    ResetSelection();
    switch (Command) {
    case 620:
    case 622:
        SetCaretOffset(GetTextLength());
        break;
    case 621:
    case 623:
        SetCaretOffset(0);
        break;
    case 624:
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
    Known = Command >= 620 && Command <= 625;
    return !Known || (HasSelection() && !ReadOnly());
}
