// Undo and redo: the records of the text storage replayed on the storage itself, joined into
// steps by their undo group and, with soGroupUndo, by adjacency (a run of typing or of Backspace
// presses). Redo joins the same steps, so that every undo step is redone by one redo step;
// soGroupRedo joins adjacent records on redo even when undo does not.

#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxMemoStrings.h"

namespace {

// E is the earlier record, L the later one.
bool UndoRecordsAdjacent(const TUndoRec &E, const TUndoRec &L)
{
    if (E.Kind != L.Kind)
        return false;
    if (E.Kind == ukDelete)
        return L.Position + (L.CaretAfter ? int(E.DeletedText.size()) : 0) == E.Position;
    return L.Position - (L.CaretAfter ? int(E.InsertedText.size()) : 0) == E.Position;
}

// Records of one group belong to one step; records written outside any group do not chain.
bool SameGroup(const TUndoRec &A, const TUndoRec &B) { return A.Group != -1 && A.Group == B.Group; }

} // namespace

bool TCustomSyntaxMemo::CanUndo() const
{
    const TSyntMemoStrings *lines = GetLines();
    return lines->UndoCount() - lines->RedoCount() > 0;
}

bool TCustomSyntaxMemo::CanRedo() const { return GetLines()->RedoCount() > 0; }

void TCustomSyntaxMemo::ClearUndo() { GetLines()->ClearUndo(); }

void TCustomSyntaxMemo::UndoOne(int &CaretOffset)
{
    TSyntMemoStrings *lines = GetLines();
    const TUndoRec rec = lines->UndoItem(lines->UndoCount() - lines->RedoCount() - 1);
    lines->SetRedoCount(lines->RedoCount() + 1);
    // Replayed on the storage itself: the primitives would record the replay as a new edit.
    FCaretMoved = false;
    if (rec.Kind == ukInsert && !rec.InsertedText.isEmpty())
        lines->DeleteText(rec.Position, int(rec.InsertedText.size()));
    // Exactly at the position: a deletion may have joined a CR and an LF that must part again.
    lines->InsertTextAt(rec.DeletedText, rec.Position);
    CaretOffset = rec.Position + (rec.CaretAfter ? int(rec.DeletedText.size()) : 0);
}

void TCustomSyntaxMemo::RedoOne(int &CaretOffset)
{
    TSyntMemoStrings *lines = GetLines();
    const TUndoRec rec = lines->UndoItem(lines->UndoCount() - lines->RedoCount());
    lines->SetRedoCount(lines->RedoCount() - 1);
    FCaretMoved = false;
    if (!rec.DeletedText.isEmpty())
        lines->DeleteText(rec.Position, int(rec.DeletedText.size()));
    if (rec.Kind == ukInsert) {
        lines->InsertTextAt(rec.InsertedText, rec.Position);
        CaretOffset = rec.Position + (rec.CaretAfter ? int(rec.InsertedText.size()) : 0);
    } else {
        CaretOffset = rec.Position;
    }
}

void TCustomSyntaxMemo::Undo()
{
    if (!CanUndo())
        return;
    TSyntMemoStrings *lines = GetLines();
    TMemoUpdateBracket bracket(this);
    int caret = GetCaretOffset();
    TUndoRec first; // the step's earliest record, undone last
    for (;;) {
        const int index = lines->UndoCount() - lines->RedoCount() - 1;
        bool chain = false;
        if (index > 0) {
            const TUndoRec &earlier = lines->UndoItem(index - 1);
            const TUndoRec &later = lines->UndoItem(index);
            chain = SameGroup(earlier, later)
                || (FSettings.Options.testFlag(soGroupUndo) && UndoRecordsAdjacent(earlier, later));
        }
        first = lines->UndoItem(index);
        UndoOne(caret);
        if (!chain)
            break;
    }
    SetCaretOffset(caret);
    // A step that began by replacing a stretch of text (typing over a selection, wrapping it in
    // markup) gives the stretch back selected, as the user had it before the edit.
    if (first.Kind == ukInsert && !first.InsertedText.isEmpty() && !first.DeletedText.isEmpty())
        SetSelection(first.Position, int(first.DeletedText.size()));
}

void TCustomSyntaxMemo::Redo()
{
    if (!CanRedo())
        return;
    TSyntMemoStrings *lines = GetLines();
    TMemoUpdateBracket bracket(this);
    int caret = GetCaretOffset();
    for (;;) {
        const int index = lines->UndoCount() - lines->RedoCount();
        bool chain = false;
        if (lines->RedoCount() >= 2) {
            const TUndoRec &earlier = lines->UndoItem(index);
            const TUndoRec &later = lines->UndoItem(index + 1);
            // The steps of undo, walked forwards: a redo never stops inside a run that one undo
            // took back whole.
            chain = SameGroup(earlier, later)
                || ((FSettings.Options.testFlag(soGroupUndo) || FSettings.Options.testFlag(soGroupRedo))
                    && UndoRecordsAdjacent(earlier, later));
        }
        RedoOne(caret);
        if (!chain)
            break;
    }
    SetCaretOffset(caret);
}
