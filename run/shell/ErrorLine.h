#pragma once
// Where the syntax check and the debug run show what they found: the error-line mark in the
// gutter of a document's editor, the caret on that line, and the message panel under the documents.

class TEditorFrame;
class TOrvishMain;

// The mark on Line (0-based); -1 hides it.
void SetErrorLine(TEditorFrame &Frame, int Line);
// Selects Line (0-based), marks it and, with Focus, gives the editor the input focus.
void GoToErrorLine(TEditorFrame &Frame, int Line, bool Focus);
// Shows the message panel with page PageName current; a panel collapsed by its splitter bar
// gets its space back.
void ShowMessagePage(TOrvishMain &Main, const char *PageName);
