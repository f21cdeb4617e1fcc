#pragma once
// Connects the tools' dialogs to the tools (vxToolDialogHooks.h). The program calls this once at
// start-up; tests that drive a tool's Customize call it too.

void InstallToolDialogs();
