#pragma once
// Markup insertion joins the main window: every snippet command and the four conversions of
// markup into PHP statements get their handlers, hints and toolbar drop-downs.

#include "ProgramBlock.h"

#include <span>

// One conversion of the selection into PHP output statements.
struct TPhpConversion {
    const char *Name;    // objectName of the main window's action
    const char *Caption; // the text its menu item shows
    const char *Hint;    // the tool tip; empty when the caption says it all
    const char *Keyword; // "echo" or "print"
    bool EachLine;       // one statement per line instead of one for the whole selection
};
std::span<const TPhpConversion> PhpConversions();

// Binds the handlers of the main form's insertion commands; the program runs it at start-up.
void InstallMarkup(TOrvishMain &Main);

// The install as the program block takes it.
inline TFeatureInstall MarkupInstall()
{
    return InstallMarkup;
}
