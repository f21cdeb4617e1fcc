#pragma once
// The editor control's plain settings as they are stored, with their defaults: what its published
// properties read and write. The control's setters also lay out, repaint or apply what depends
// on a value; this record only holds the values.

#include "vxSyntMemoTypes.h"

#include "TColor.h"

struct TSyntMemoSettings {
    TSyntaxMemoOptions Options = TSyntaxMemoOptions::fromInt(DefaultMemoOptions);
    TSyntaxMemoOptionsEx OptionsEx = TSyntaxMemoOptionsEx::fromInt(DefaultMemoOptionsEx);
    TSaveStateOptions SaveState;
    bool ReplaceMode = false;
    // The control's own text only: an attached text source keeps its own.
    bool ReadOnly = false;
    TTabMode TabMode = tmSpaces;
    int Cursor = -4; // crIBeam
    TScrollStyle ScrollBars = ssBoth;
    int TextMargin = 2;
    int BlockIndent = 2;
    int CollapseLevel = -1;
    int StapleOffset = 2;
    bool WordWrap = false;
    bool IncSearchBack = false;
    bool IncSearchIgnoreCase = true;
    bool FlatScrollBars = false;
    TColor CollapseBreakColor = clSilver;
    TCollapseStyle CollapseStyle = csRegionName;
    bool DefaultPopup = true;
    bool DisableFolding = false;
    TMonoFontMode MonoFontMode = mfVariable;
    bool DragTypeOLE = false;
    int LineSpacing = 1;
    int LineSpacingBefore = 0;
    int LineSpacingAfter = 0;
    TBorderStyle BorderStyle = bsSingle;
    TEditCharCase CharCase = ecNormal;
    bool DoubleBuffered = false;
    bool MultiLine = true;
    int Zoom = 100;
    TColor Color = clWindow;
    bool Ctl3D = true;
    bool ShowHint = false;
};
