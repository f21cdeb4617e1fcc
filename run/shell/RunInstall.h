#pragma once
// PHP run joins the main window: Run Script (F9) with the built-in server and the browser
// commands, the syntax check (F7), Debug (F8, and the toolbar button that takes PHP documents
// only), the lists of their messages and the debugger's help.

#include "ProgramBlock.h"

// Makes the check and debug handlers and binds them to the main form's actions; the program
// runs it at start-up.
void InstallRun(TOrvishMain &Main);

// The install as the program block takes it.
inline TFeatureInstall RunInstall()
{
    return InstallRun;
}
