#pragma once
// The context menu of every document's editor (the main form's PopupMenu2): the edit commands,
// the bookmarks, the "Comment block" submenu and, when the caret stands on a token, an item that
// searches the web for that token. The item is hidden again when a later opening finds no token.

#include <QString>

class QAction;
class TCustomSyntaxMemo;
class TOrvishMain;

// The text of the token at the caret when the context menu last opened on one (the web search
// reads it).
extern QString WebSearchWord;

// Adds the menu's own entries to PopupMenu2 and runs PopupMenu2Popup each time it opens.
void InstallEditorContextMenu(TOrvishMain &Main);
// Makes PopupMenu2 Memo's context menu.
void AttachEditorContextMenu(TOrvishMain &Main, TCustomSyntaxMemo &Memo);

// Shows or hides the web-search item for the token at the active document's caret.
void PopupMenu2Popup(TOrvishMain &Main);

// The token that contains Offset or ends at it, analysing up to there; false when there is none.
bool TokenAtCaret(TCustomSyntaxMemo &Memo, int Offset, QString &Token);
