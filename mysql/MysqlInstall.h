#pragma once
// The MySQL panel joins the main window: its tree, its toolbar button with the connection menu,
// and the handlers of the connection commands.

#include "ProgramBlock.h"

// Binds the MySQL panel's handlers to the main form; the program runs it at start-up.
void InstallMysql(TOrvishMain &Main);

// The install as the program block takes it.
inline TFeatureInstall MysqlInstall()
{
    return InstallMysql;
}
