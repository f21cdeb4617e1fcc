// Search marks and the commands that run the find and replace components attached to the
// control.

#include "vxSyntMemoControl.h"
#include "vxCommands.h"
#include "vxSyntDlg.h"

#include "vxMemoStrings.h"
#include "vxZRegExpr.h"

#include "Prompts.h"

// ---- Search marks -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::AddSearchMark(int Start, int Len, bool Append)
{
    // Empty matches leave no mark, so each stored mark covers at least one character.
    if (Len <= 0)
        return;
    // Without Append the new mark replaces the whole set and the view is repainted here. With
    // Append neither happens, so a caller can add a batch without a repaint for each mark.
    if (!Append)
        FSearchMarks.Clear();
    // The end is exclusive: Start 10 with Len 4 is stored as 10 to 14. Marks keep the order in
    // which they were added, and the next and previous commands scan them in that order.
    FSearchMarks.Add(std::make_unique<TRange>(Start, Start + Len));
    if (!Append) {
        viewport()->update();
        UpdateCaret();
    }
}

void TCustomSyntaxMemo::ResetSearchMarks()
{
    if (FSearchMarks.GetCount() == 0)
        return;
    BeginUpdate();
    FSearchMarks.Clear();
    EndUpdate();
}

// ---- Commands -------------------------------------------------------------------------------------------------

namespace {

// The find component of 600-608: a find dialog that is not a replace dialog, so that searching
// never replaces when both are attached.
TSyntFindDialog *AttachedFindDialog(const TCustomSyntaxMemo &Memo)
{
    for (int i = 0; i < Memo.PluginCount(); ++i) {
        QObject *plugin = Memo.Plugins(i);
        // inherits() also accepts derived classes, and the replace dialog derives from the find
        // dialog, so the first test alone would return a replace component.
        if (plugin && plugin->metaObject()->inherits(&TSyntFindDialog::staticMetaObject)
            && !plugin->metaObject()->inherits(&TSyntReplaceDialog::staticMetaObject))
            return static_cast<TSyntFindDialog *>(plugin);
    }
    return nullptr;
}

TSyntReplaceDialog *AttachedReplaceDialog(const TCustomSyntaxMemo &Memo)
{
    return static_cast<TSyntReplaceDialog *>(Memo.FindPlugin(&TSyntReplaceDialog::staticMetaObject));
}

bool RunStep(TSyntFindDialog *Dialog, int Step)
{
    // Step is the distance of a command from the first one in its group. The find and replace
    // commands share this table, so both groups must keep the same order.
    switch (Step) {
    case 0: return Dialog->Execute();
    case 1: return Dialog->FindForward();
    case 2: return Dialog->FindBackward();
    case 3: return Dialog->FindAll();
    case 4: return Dialog->FindFirst();
    case 5: return Dialog->FindLast();
    case 6: return Dialog->FindNext();
    default: return false;
    }
}

// A search pattern that does not compile is the user's input: they are told why, and nothing was
// changed (the engine compiles before the first match).
bool RunThrough(TSyntFindDialog *Dialog, int Step)
{
    try {
        return RunStep(Dialog, Step);
    } catch (const EvxRegExprError &Error) {
        platform::Prompts().MessageDlg(Error.Message(), mtError, mbOK);
        return false;
    }
}

} // namespace

// The result tells whether the command belongs to this group, not whether anything was found: a
// find command with no dialog attached still returns true.
bool TCustomSyntaxMemo::RunSearchCommand(int Command, const QVariant &Data)
{
    Q_UNUSED(Data);
    if (Command >= cmdFindDialog && Command <= cmdSearchAgain) {
        if (TSyntFindDialog *dialog = AttachedFindDialog(*this))
            RunThrough(dialog, Command - cmdFindDialog);
        return true;
    }
    if (Command >= cmdReplaceDialog && Command <= cmdReplaceAgain) {
        if (TSyntReplaceDialog *dialog = AttachedReplaceDialog(*this))
            RunThrough(dialog, Command - cmdReplaceDialog);
        return true;
    }
    if (Command == cmdFindWordNext || Command == cmdFindWordPrevious) {
        TSyntFindDialog *dialog = AttachedFindDialog(*this);
        if (!dialog)
            return true;
        int start = 0;
        int end = 0;
        // A column block is not one run of text, so it is passed over and the word at the caret is
        // used instead.
        if (HasSelection() && FSelectionMode != msColumn) {
            start = FSelStart;
            end = FSelStart + FSelLength;
        } else {
            WordBounds(FCaretPos, start, end);
        }
        if (end <= start)
            return true;
        // Offsets 12 and 17 give the five characters from 12 to 16. The text stays in the dialog,
        // so later find commands use it too.
        dialog->SetFindText(GetLines()->GetTextStr().mid(start, end - start));
        // The caret first moves to the edge of the word that faces the search direction, then step
        // 1 searches forward or step 2 backward.
        if (Command == cmdFindWordNext) {
            SetCaretOffset(end);
            RunThrough(dialog, 1);
        } else {
            SetCaretOffset(start);
            RunThrough(dialog, 2);
        }
        return true;
    }
    if (Command == cmdResetSearches) {
        ResetSearchMarks();
        return true;
    }
    if (Command == cmdNextSearch || Command == cmdPreviousSearch) {
        const int count = FSearchMarks.GetCount();
        if (count == 0)
            return true;
        const int caret = GetCaretOffset();
        int target = -1;
        // With marks starting at 5, 20 and 40, a caret at 20 goes to 40, and a caret at 40 finds
        // none and wraps to 5.
        if (Command == cmdNextSearch) {
            // The first mark starting after the caret; a mark holding the caret starts before it.
            for (int i = 0; i < count && target < 0; ++i)
                if (FSearchMarks.GetItems(i)->StartPos > caret)
                    target = i;
            if (target < 0)
                target = 0;
        } else {
            // With marks 5 to 8 and 20 to 23, a caret at 20 goes to 5. A caret at 5 finds no mark
            // ending before it and wraps to 20.
            for (int i = count - 1; i >= 0 && target < 0; --i)
                if (FSearchMarks.GetItems(i)->EndPos < caret)
                    target = i;
            if (target < 0)
                target = count - 1;
        }
        SetCaretOffset(FSearchMarks.GetItems(target)->StartPos);
        return true;
    }
    return false;
}

// When Known comes back false the command is not one of these, and the returned false says nothing
// about its state.
bool TCustomSyntaxMemo::SearchCommandEnabled(int Command, bool &Known)
{
    Known = true;
    if (Command == cmdFindDialog)
        return AttachedFindDialog(*this) != nullptr;
    if (Command == cmdReplaceDialog)
        return AttachedReplaceDialog(*this) != nullptr;
    if (Command >= cmdFindNext && Command <= cmdSearchAgain) {
        const TSyntFindDialog *dialog = AttachedFindDialog(*this);
        return dialog && !dialog->FindText().isEmpty();
    }
    // Replacing also needs a writable control, while the replace dialog itself can be opened in a
    // read-only one.
    if (Command >= cmdReplaceNext && Command <= cmdReplaceAgain) {
        const TSyntReplaceDialog *dialog = AttachedReplaceDialog(*this);
        return dialog && !dialog->FindText().isEmpty() && !ReadOnly();
    }
    if (Command == cmdFindWordNext || Command == cmdFindWordPrevious) {
        if (!AttachedFindDialog(*this))
            return false;
        // This chooses the word as RunSearchCommand does, so the command is enabled just when
        // there is text to search for.
        if (HasSelection() && FSelectionMode != msColumn)
            return true;
        int start = 0;
        int end = 0;
        WordBounds(FCaretPos, start, end);
        return end > start;
    }
    if (Command >= cmdResetSearches && Command <= cmdPreviousSearch)
        return FSearchMarks.GetCount() > 0;
    Known = false;
    return false;
}
