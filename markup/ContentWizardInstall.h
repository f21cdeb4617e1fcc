#pragma once
// The main form's list, table, meta, font and colour commands and its CSS wizard commands. The
// markup commands need a document; the CSS wizards open without one too (they then insert
// nothing), and the colour command does nothing without one.

#include "WizardInstall.h"

std::span<const TWizardCommand> ContentWizardCommands();
std::span<const TWizardCommand> CssWizardCommands();

void InstallContentWizards(TOrvishMain &Main);
