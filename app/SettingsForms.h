#pragma once
// The settings forms of the program, made right after the main form: the data module with the
// program's look, the options dialog, and the main window's saved layout. Binds the Options menu
// (Preferences, Run Options, PHP Help path..., Themes) and the toolbar items of the View menu.

class TOrvishMain;

void CreateSettingsForms(TOrvishMain &Main);

// The Themes item of a style number, by object name ("Whidbey1" for 7 ...).
const char *ThemeItemName(int Style);
