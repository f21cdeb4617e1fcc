#pragma once
// The dialogs that edit lexers and the lexer library belong to the editor; the engine only calls
// these hooks, which the editor fills in at start-up. An empty hook means there is no dialog: the
// call does nothing.
//
// The styles dialog works on a copy of the lexer that it is handed, so that Cancel leaves the
// lexer untouched; OK assigns the copy back (which resets the lexer's clients once). The lexer
// dialog is handed the lexer itself: it makes and owns its copy, because its Apply assigns that
// copy to the lexer while the dialog stays open.

#include <functional>

class TSyntAnalyzer;
class TSyntaxManager;
class TSyntStyles;

struct TLexerDialogHooks {
    // The styles dialog on a copy of a lexer; true for OK.
    std::function<bool(TSyntAnalyzer &Copy)> CustomizeStyles;
    // The lexer dialog on the lexer itself (the target); true for OK, after which the dialog has
    // assigned its copy to the target. Apply may have changed the target also when it answers false.
    std::function<bool(TSyntAnalyzer &Target)> CustomizeLexer;
    // The library dialog, on the library itself: every step takes effect at once, so there is
    // nothing to confirm or cancel.
    std::function<void(TSyntaxManager &Library)> CustomizeLibrary;
    // The style set dialog on a copy of a style set, with or without its list panels; true for OK.
    std::function<bool(TSyntStyles &Copy, bool ShowListPanels)> CustomizeStyleSet;
};

// The hooks in use (one set for the program).
TLexerDialogHooks &LexerDialogHooks();

