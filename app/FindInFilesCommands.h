#pragma once
// The commands "Find in Files" (Findinfiles1Click: the Search menu and the editor's context
// menu) and "Replace In Files" (ReplaceInFilesExecute): each opens the "File Search Utility" on
// its page, modally, and frees it when it closes. Both are enabled only while a document is open.
// Also connects the main window's result list (SearchResults.h).

class TOrvishMain;

void InstallFindInFiles(TOrvishMain &Main);
