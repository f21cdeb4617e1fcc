#pragma once
// The lexers of the main window: the lexer properties dialog of Tools, whose OK marks the lexer
// library modified so that "123.lxl" is written at exit. (The "Syntax-Highlighting" menu gives
// the active document the chosen lexer through the library's change event, set up with the menus.)

class TOrvishMain;

void InstallLexerActions(TOrvishMain &Main);
