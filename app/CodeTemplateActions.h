#pragma once
// The snippets of "snippets2.dat" in the main window: one block per snippet on the tool page
// "Code templates" (AdvCodeList2, the item's Qt::UserRole holds the code) and one template per
// snippet in the Ctrl+J popup after the codetemplates.ini ones. "Save as Code template" (the Edit
// menu and the editor's context menu) keeps the selection as a new snippet; a double-click on a
// block inserts its code at the caret as one undo step.

class TOrvishMain;
class TSnippetStore;

// Binds the commands, the list's double-click and the page's button "Customize Code Tempates"
// (at the window's creation).
void InstallCodeTemplateActions(TOrvishMain &Main);
// Opens the table, makes the snippet dialog and appends the snippets to the list and the popup (at
// start-up, after the codetemplates.ini templates are in the popup).
void LoadSnippets(TOrvishMain &Main);
// Appends the table's snippets to the list (emptied first) and to the popup.
void FillPanels(TOrvishMain &Main);
// "Customize Code Templates...": the snippet dialog; afterwards the popup holds the
// codetemplates.ini templates, then the snippets.
void CustomizeCodeTemplates1Click(TOrvishMain &Main);
// Writes the table when it changed or its file is missing (at exit); throws EFileError.
void CloseSnippets(TOrvishMain &Main);
// The table of the window.
TSnippetStore &Snippets(TOrvishMain &Main);
// "Save as Code template": asks for name, description and code, the selection filled in.
void savesnippetExecute(TOrvishMain &Main);
