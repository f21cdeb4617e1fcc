#pragma once
// The menu commands "Code Completion" (CodeCompletion1Click) and "Code Templates"
// (Codetemplates1Click): with an active document, its function list or the template popup
// opens at the caret, prepared as Ctrl+Space and Ctrl+J prepare them. Both are enabled only while
// a document is open.

class TOrvishMain;

void InstallCompletionActions(TOrvishMain &Main);
