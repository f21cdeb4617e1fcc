#pragma once
// The help commands of the main window: context help on F1, the Help menu ("PHP help ", "YJB PHP
// Editor Help", the HTML and CSS references, "Donate", "About ..."), and the web search of the
// editor's context menu.
//
// Context help decides the language by the component names of the lexers (the CSS lexers
// "SyntAnal2" and "SyntAnalyzer10", the HTML lexers "SyntAnal7" and "SyntAnalyzer9", the PHP lexer
// "SyntAnal16", whose function names are tokens of type 2): CSS and HTML go to the references
// "CSSref.chm" and "html40.chm" in the profile, PHP to the online manual or, offline, to the
// manual that the option "edPathHelp" names (a file, or a folder of the HTML manual).
//
// The addresses come from the settings file on first use (HelpAddresses.h).

#include "HelpAddresses.h"

#include <QString>

class TOrvishMain;
class TForm1;

// Binds the help actions; the About box is made here, hidden, as a child of the main window.
void InstallHelpActions(TOrvishMain &Main);

// The addresses in force.
const THelpAddresses &CurrentHelpAddresses(TOrvishMain &Main);
// The About box of this main window.
TForm1 *AboutBox(TOrvishMain &Main);

// The commands, public for the context menu and the tests.
void helpExecute(TOrvishMain &Main);
void Contents1Click(TOrvishMain &Main);
void yjbHelpExecute(TOrvishMain &Main);
// Opens a reference of the profile folder ("html40.chm", "CSSref.chm") when it is there.
void OpenReference(TOrvishMain &Main, const QString &FileName);
void Order1Click(TOrvishMain &Main);
void About1Click(TOrvishMain &Main);
// Opens the web search for Word; nothing without a word or a search address.
void newitemClick(TOrvishMain &Main, const QString &Word);
