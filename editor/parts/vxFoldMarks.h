#pragma once
// The fold marks of one line on the gutter strip: the collapse line that runs beside folded
// blocks and the expand button ("-" on an open fold start, "+" on a collapsed one). The gutter
// decides where the button sits and what the line's fold state is; this draws them.

#include "Graphics.h"

#include <QImage>
#include <QRect>

class TCanvas;

struct TFoldMarkSettings {
    bool ShowCollapseLine = true;
    TPen CollapsePen;
    // Two pictures side by side (state 0, state 1); empty: the characters "-" and "+".
    QImage ExpandButtons;
};

// Draws the marks of a line whose gutter row is LineRect and whose expand button is ButtonRect.
// State is the line's fold state (1 collapsed head, 0 start, -1 end, -2 inside, -3 none) and
// PrevState that of the line before (-3 for the first line or after unfolded text).
void DrawGutterFoldMarks(TCanvas &Canvas, const QRect &LineRect, const QRect &ButtonRect, int State, int PrevState,
                         const TFoldMarkSettings &Settings);
