#pragma once
// File > "Character Set": the character set of the current editor. Fonts here carry no
// character set, so the number chooses the code page in which the document's text storage reads
// and writes an ANSI file (platform/CodePage.h: 204 Cyrillic is page 1251, 238 Central Europe
// 1250, ...; a set without a page of its own uses the ANSI page). An ANSI document with a file
// is offered a reload, which decodes the file again in the new page.

#include <span>

class TOrvishMain;

struct TCharsetItem {
    const char *Caption;
    int Charset; // -1: a separator
};

// The items of the menu, in menu order.
std::span<const TCharsetItem> CharsetItems();

// Fills the menu; each item's data is its character set.
void InstallCharsetActions(TOrvishMain &Main);
// Enables the menu with a current editor and checks the item of its character set.
void UpdateCharsetMenu(TOrvishMain &Main);

// The handler of the items.
void SetEditorCharset(TOrvishMain &Main, int Charset);
