#pragma once
// The dialogs that edit the editor's tools (key mapping, auto-replace items, macros, multi-replace
// sets) are shown through these hooks, so that a tool never includes its dialog: the dialog units
// fill them in (InstallToolDialogs in vxToolDialogs.h, called at start-up). An empty hook means
// there is no dialog: the tool's Customize does nothing and answers false.

#include <functional>

class TCustomSyntaxMemo;
class TSyntAutoReplace;
class TSyntKeyMapping;
class TvxMacroRecorder;
class TvxMultiReplace;

struct TToolDialogHooks {
    // "Customize Key Mapping" on a copy of the mapping; true for OK (the copy assigned back).
    std::function<bool(TSyntKeyMapping *Mapping)> CustomizeKeyMapping;
    // "Auto Replace Items"; true for OK.
    std::function<bool(TSyntAutoReplace *Tool)> CustomizeAutoReplace;
    // The macro editor; AllowPlay offers playing a macro from it. True for OK.
    std::function<bool(TvxMacroRecorder *Recorder, bool AllowPlay)> EditMacros;
    // The multi-replace sets editor; true for OK.
    std::function<bool(TvxMultiReplace *Tool)> CustomizeMultiReplace;
    // Chooses a set and runs it on Memo; true when one ran.
    std::function<bool(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo)> SelectMultiReplace;
};

// The hooks in use (one set for the program).
TToolDialogHooks &ToolDialogHooks();
