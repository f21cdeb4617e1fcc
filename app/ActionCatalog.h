#pragma once
// The main window's commands in one table: the object name each action carries, its caption and
// shortcut, where it sits in the menus, and the issue area that owns its handler.
//
// The main form builds its menus and actions from this table. An action whose handler is not part
// of the program yet stays disabled (the form marks it "pending"); the editor's own actions
// (Kind Editor) work on the focused editor from the start.

#include <QString>

#include <span>

class QObject;
class TvxBaseAction;

enum class TActionKind {
    Shell,   // a handler of the main form
    Editor,  // one of the editor's actions, created by Make
    Submenu, // a menu that holds the entries whose Menu names it
    Separator,
};

struct TActionEntry {
    const char *Name;     // objectName of the action or submenu
    const char *Caption;  // as the menu shows it
    const char *ShortCut; // portable text ("Ctrl+N"), empty for none
    const char *Menu;     // objectName of the menu it sits in
    const char *Owner;    // the area that owns the handler ("documents", "markup" ...)
    TActionKind Kind = TActionKind::Shell;
    TvxBaseAction *(*Make)(QObject *Owner) = nullptr;
};

// The top menus of the menu bar, in order: objectName and caption.
struct TTopMenu {
    const char *Name;
    const char *Caption;
};
std::span<const TTopMenu> TopMenus();

// Every entry, in menu order.
std::span<const TActionEntry> ActionCatalog();

// The entry of that object name, or null.
const TActionEntry *FindCatalogEntry(const QString &Name);

// The commands and views that are enabled only while a document is open, in their fixed order.
std::span<const char *const> DocumentActionNames();
