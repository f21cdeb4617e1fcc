#pragma once
// The numbered bookmarks 0 to 9 of the current editor, as the editor's context menu offers them:
// "Toggle bookmarks" and "Goto bookmarks", each with "Bookmark 0" to "Bookmark 9" (the item's
// data is its number). Without a current editor nothing happens.

class QMenu;
class QWidget;
class TOrvishMain;

void ToggleBookmark(TOrvishMain &Main, int Index);
void GotoBookmark(TOrvishMain &Main, int Index);

// The two submenus, added to Menu.
void AddBookmarkMenus(TOrvishMain &Main, QMenu &Menu);
