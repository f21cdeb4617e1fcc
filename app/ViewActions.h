#pragma once
// The View menu's tool-box commands and the status bar's hint.
//
// "Tool panels" (Projects, Code Explorer, MySQL Explorer, File Browser, Clipboard, Code
// Templates) each bring their page of the tool box forward through ShowToolPage, which first
// brings a collapsed tool pane back to the width it last had. Panel 5 of the status bar shows the
// status tip of whatever is under the mouse: a toolbar button, a menu item, a control.

class QSplitter;
class TOrvishMain;

void InstallViewActions(TOrvishMain &Main);

// The width the tool pane had when it was last open (256 before it was ever moved).
int LastToolPaneWidth(const QSplitter &Splitter);
