#pragma once
// The saved layout of the main window, restored at the next start:
//   - PropsManager2 keeps the view state (link highlighting, find and replace histories, the key
//     mapping, the auto-replace switches, theme and toolbar check marks, file filters ...) in
//     section [SyntAutoReplace1] of the settings file; a path whose control is not part of the
//     program is skipped;
//   - the window's placement (value "OrvishMain"), the splitter positions and the toolbar layout
//     are binary values of the registry key "Software\Harnlow\YJB PHP editor 3\".

#include <span>

class TOrvishMain;

// The paths PropsManager2 keeps, in order.
std::span<const char *const> MainWindowStatePaths();

// Makes PropsManager2 on the main form.
void CreateMainWindowState(TOrvishMain &Main);
// Restores the layout (the first step of showing the window).
void LoadMainWindowState(TOrvishMain &Main);
// Saves it (a step of closing the window); raises EFileError when the files cannot be written.
void SaveMainWindowState(TOrvishMain &Main);
