#include "InsertAround.h"

#include "EditorFrame.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

bool InsertAround(TCustomSyntaxMemo &Memo, const QString &Before, const QString &After)
{
    const QString text = Before + Memo.GetSelText() + After;
    const int lengthBefore = Memo.GetTextLength();
    if (!text.isEmpty())
        Memo.InsertText(text);
    // An accepted insertion always changes the length, except for an empty pair over a selection
    // it overwrites; there the caret already stands where it belongs.
    const bool inserted = Memo.GetTextLength() != lengthBefore;
    if (inserted)
        Memo.SetCaretOffset(Memo.GetCaretOffset() - int(After.size()));
    Memo.setFocus();
    return inserted;
}

void TOrvishMain::InsertAround(const QString &Before, const QString &After)
{
    TEditorFrame *frame = GetActiveFrame();
    if (!frame)
        return;
    ::InsertAround(*frame->EditorMaster, Before, After);
}
