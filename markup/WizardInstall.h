#pragma once
// The main form's wizard commands: each opens its wizard dialog and, on OK, puts the element it
// builds around the active document's selection.

#include <span>

class TOrvishMain;

struct TWizardCommand {
    const char *Name;                   // objectName of the main window's action
    void (*Execute)(TOrvishMain &Main); // the action's execute handler
    const char *Hint;                   // tool tip and status text; empty keeps the action's own
};
std::span<const TWizardCommand> WizardCommands();

// Binds every wizard command; enabled while a document is open.
void InstallWizards(TOrvishMain &Main);
