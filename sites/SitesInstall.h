#pragma once
// Sites and projects join the main window: the project actions and box, the local folder views
// of the Local disc and Computer pages with their filter boxes and toolbar, and the to-do page.

#include "ProgramBlock.h"

// Places the views, binds the handlers and restores the views' roots and filters; the program
// runs it at start-up, after the main form's creation.
void InstallSites(TOrvishMain &Main);

// The install as the program block takes it.
inline TFeatureInstall SitesInstall()
{
    return InstallSites;
}
