#pragma once
// Small types of the editor control's style gathering and line layout: the flags that pick the
// style sources, the line-highlight record, and the options a printer copies into the control
// before it renders on its own canvas.

#include "TColor.h"

#include <QFlags>
#include <QObject>

namespace stylegather {
// Sources GetStyleEntries asks (plug-ins, the text source and synchronous editing always answer).
inline constexpr int sfRanges = 2;       // lexer range styles
inline constexpr int sfTokens = 4;       // lexer token styles
inline constexpr int sfDynamic = 8;      // with dynamic (caret-dependent) ranges; only with sfRanges
inline constexpr int sfUserRanges = 16;  // user ranges
inline constexpr int sfEvent = 32;       // OnGetStyleEntry
inline constexpr int sfSearchMarks = 64; // search marks
// Painting on the control's canvas with and without dynamic highlighting; on other canvases.
inline constexpr int sfOwnCanvas = 255;
inline constexpr int sfOwnCanvasStatic = 247;
inline constexpr int sfOtherCanvas = 55;
inline constexpr int sfOtherCanvasNoBlocks = 52;
} // namespace stylegather

// Colours a line takes over its text: clNone leaves the style's. Inverted swaps them inside a
// selection.
struct TLineHighlightAttr {
    TColor BgColor = clNone;
    TColor FontColor = clNone;
    bool Inverted = false;
};

// A published set of the printer (its member names and bits are a file format).
namespace memoprint {
Q_NAMESPACE
enum TSyntMemoPrintOption {
    mpWordWrap = 0x1,
    mpLineHighlight = 0x2,
    mpBlockHighlight = 0x4,
    mpBackColor = 0x8,
    mpHideCollapsed = 0x10,
    mpBlockStaples = 0x20,
};
Q_DECLARE_FLAGS(TSyntMemoPrintOptions, TSyntMemoPrintOption)
Q_FLAG_NS(TSyntMemoPrintOptions)
} // namespace memoprint

Q_DECLARE_OPERATORS_FOR_FLAGS(memoprint::TSyntMemoPrintOptions)
using memoprint::TSyntMemoPrintOption;
using memoprint::TSyntMemoPrintOptions;
using enum memoprint::TSyntMemoPrintOption;
