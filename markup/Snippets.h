#pragma once
// The fixed snippets of the main window's insertion commands: for each command the text that goes
// in front of the selection and the text that goes after it.
//
// The literals are kept exactly as the commands insert them: the PHP snippets break their lines
// with a carriage return alone, the script, style and selector blocks with CR LF. The text storage
// keeps mixed breaks as they come, so the document receives these characters unchanged.

#include <QString>

#include <span>

struct TSnippet {
    const char *Name;    // objectName of the main window's action
    const char *Caption; // the text its menu item shows
    const char *Hint;    // the tool tip; empty when the caption says it all
    const char *Before;  // inserted in front of the selection (may be empty)
    const char *After;   // inserted after the selection (may be empty)
};

// Every snippet command: the PHP group, the HTML tags and blocks, the character entities, the
// document type declarations and the charset declarations.
std::span<const TSnippet> Snippets();

// The snippet of that action name, or null.
const TSnippet *FindSnippet(const QString &Name);
