#pragma once
// The commands that act on the active document or the current editor, hooked into the main form
// in three places: Install once with the shell's handlers, Attach for every new document, Update
// in the form's coalesced update of the actions.
//
// Besides the units they bring together (status bar, encodings, character sets, conversions,
// dropped files, bookmarks, context menu, lexers) this holds the small handlers: "Show URLs",
// the macro recorder's "Recording", the auto-replace word characters and the focus given back to
// the current editor when the program becomes active.

class TEditorFrame;
class TOrvishMain;

void InstallActiveEditorCommands(TOrvishMain &Main);
void AttachActiveEditorCommands(TOrvishMain &Main, TEditorFrame &Frame);
void UpdateActiveEditorCommands(TOrvishMain &Main);
