#pragma once
// The vocabulary of the editor control: its option sets, the enumerations of its published
// properties, and the signatures of its events.
//
// The names, their order and the bit of every set member are a file format (forms, the property
// manager, the options dialog store them): member index = bit number.

#include "TColor.h"

#include <QFlags>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

namespace syntmemo {
Q_NAMESPACE

enum TSyntaxMemoOption : quint32 {
    soOverwriteBlocks = 1u << 0,
    soPersistentBlocks = 1u << 1,
    soEnableBlockSel = 1u << 2,
    soDoubleClickLine = 1u << 3,
    soKeepCaretInText = 1u << 4,
    soCopyAsRTF = 1u << 5,
    soHideSelection = 1u << 6,
    soHideDynamic = 1u << 7,
    soAutoIndentMode = 1u << 8,
    soBackUnindent = 1u << 9,
    soGroupUndo = 1u << 10,
    soGroupRedo = 1u << 11,
    soFixedLineHeight = 1u << 12,
    soDragText = 1u << 13,
    soCallapseEmptyLines = 1u << 14,
    soAutoSelect = 1u << 15,
    soKeepTrailingBlanks = 1u << 16,
    soFloatMarkers = 1u << 17,
    soUndoAfterSave = 1u << 18,
    soDisableSelection = 1u << 19,
    soAlwaysShowCaret = 1u << 20,
    soDrawCurLineFocus = 1u << 21,
    soHideCursorOnType = 1u << 22,
    soScrollLastLine = 1u << 23,
    soGreedySelect = 1u << 24,
    soKeepSelMode = 1u << 25,
    soSmartCaret = 1u << 26,
    soBreakOnRightMargin = 1u << 27,
    soOptimalFill = 1u << 28,
    soFixedColumnMove = 1u << 29,
    soVariableHorzScrollBar = 1u << 30,
    soUnindentKeepAlign = 1u << 31,
};
Q_DECLARE_FLAGS(TSyntaxMemoOptions, TSyntaxMemoOption)
Q_FLAG_NS(TSyntaxMemoOptions)

enum TSyntaxMemoOptionEx : quint32 {
    soSmartPaste = 1u << 0,
    soUseCaseFormat = 1u << 1,
    soAutoFormat = 1u << 2,
    soKeepSearchMarks = 1u << 3,
    soExtractAnsiParts = 1u << 4,
    soCorrectNonPrinted = 1u << 5,
    soVirtualCaretPos = 1u << 6,
    soUnlimitedCaretPos = 1u << 7,
    soNormalSelToLineEnd = 1u << 8,
    soRightClickMoveCaret = 1u << 9,
    soDisableAutoClose = 1u << 10,
};
Q_DECLARE_FLAGS(TSyntaxMemoOptionsEx, TSyntaxMemoOptionEx)
Q_FLAG_NS(TSyntaxMemoOptionsEx)

enum TSaveStateOption : quint32 {
    ssoAutoSave = 1u << 0,
    ssoAutoLoad = 1u << 1,
    ssoCaretPos = 1u << 2,
    ssoSelection = 1u << 3,
    ssoUserRanges = 1u << 4,
    ssoWordWrap = 1u << 5,
    ssoNonPrinted = 1u << 6,
    ssoDisableFolding = 1u << 7,
    ssoScrollPos = 1u << 8,
    ssoMarkers = 1u << 9,
    ssoBookmarks = 1u << 10,
};
Q_DECLARE_FLAGS(TSaveStateOptions, TSaveStateOption)
Q_FLAG_NS(TSaveStateOptions)

enum TTabMode { tmTabChar, tmSpaces, tmDialog, tmSmartTab };
Q_ENUM_NS(TTabMode)
enum TCollapseStyle { csLineSeparator, csRegionName, csNameWhenDefined, csEndEllipsis };
Q_ENUM_NS(TCollapseStyle)
enum TMonoFontMode { mfAuto, mfFixed, mfVariable };
Q_ENUM_NS(TMonoFontMode)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
enum TSyntSelectionMode { msNone, msNormal, msColumn, msLine };
Q_ENUM_NS(TSyntSelectionMode)
enum TIncSearchState { isStop, isStart, isStrChange };
Q_ENUM_NS(TIncSearchState)
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)
enum TVerticalAlignment { vaTop, vaBottom, vaCenter };
Q_ENUM_NS(TVerticalAlignment)

} // namespace syntmemo

Q_DECLARE_OPERATORS_FOR_FLAGS(syntmemo::TSyntaxMemoOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(syntmemo::TSyntaxMemoOptionsEx)
Q_DECLARE_OPERATORS_FOR_FLAGS(syntmemo::TSaveStateOptions)

using syntmemo::TSyntaxMemoOption;
using syntmemo::TSyntaxMemoOptions;
using syntmemo::TSyntaxMemoOptionEx;
using syntmemo::TSyntaxMemoOptionsEx;
using syntmemo::TSaveStateOption;
using syntmemo::TSaveStateOptions;
using syntmemo::TTabMode;
using syntmemo::TCollapseStyle;
using syntmemo::TMonoFontMode;
using syntmemo::TScrollStyle;
using syntmemo::TBorderStyle;
using syntmemo::TEditCharCase;
using syntmemo::TSyntSelectionMode;
using syntmemo::TIncSearchState;
using syntmemo::TAlignment;
using syntmemo::TVerticalAlignment;
using enum syntmemo::TSyntaxMemoOption;
using enum syntmemo::TSyntaxMemoOptionEx;
using enum syntmemo::TSaveStateOption;
using enum syntmemo::TTabMode;
using enum syntmemo::TCollapseStyle;
using enum syntmemo::TMonoFontMode;
using enum syntmemo::TScrollStyle;
using enum syntmemo::TBorderStyle;
using enum syntmemo::TEditCharCase;
using enum syntmemo::TSyntSelectionMode;
using enum syntmemo::TIncSearchState;
using enum syntmemo::TAlignment;
using enum syntmemo::TVerticalAlignment;

// The sets as a new control has them.
inline constexpr quint32 DefaultMemoOptions = 0x8027C5;  // 8398789
inline constexpr quint32 DefaultMemoOptionsEx = 0x221;   // 545

// ---- Event signatures -----------------------------------------------------------------------------
// Events are TMethod properties (Methods.h); a handler is a std::function of one of these.
// Sender is always the control. Command data is a QVariant: a QPoint for the commands that take a
// caret position, one code point (uint) for a typed character, a QString for inserted text.

class TCustomSyntaxMemo;
class TBookmark;
class TStyleEntries;
class TSyntaxFormat;
class TRangeList;
class TBlockStaple;
class TCanvas;
class QMimeData;
class TGutterObjectList;

using TMemoNotifyEvent = void(TCustomSyntaxMemo *Sender);
using TGetGutterImageEvent = void(TCustomSyntaxMemo *Sender, int Line, TGutterObjectList &List);
using TGetLineHighlightEvent = void(TCustomSyntaxMemo *Sender, int Line, bool &Selected, TColor &bgColor, TColor &frColor);
using TGutterClickEvent = void(TCustomSyntaxMemo *Sender, int Line, Qt::MouseButton Buton, Qt::KeyboardModifiers Shift, QPoint XY);
using TGetTokenHintEvent = void(TCustomSyntaxMemo *Sender, int TokenIndex, QString &HintText);
// C is one code point (a character outside the Basic Multilingual Plane is one call).
using TAfterInsertChar = void(TCustomSyntaxMemo *Sender, char32_t C, int APos);
using TGetLineNumberStringEvent = void(TCustomSyntaxMemo *Sender, int Line, QString &NumberStr);
using TDrawTokenEvent = void(TCustomSyntaxMemo *Sender, QRect Rect, QPoint TextPos, int CharCount);
using TLineDrawEvent = void(TCustomSyntaxMemo *Sender, QRect Rect, int Line);
using TSetBookmarkEvent = void(TCustomSyntaxMemo *Snder, TBookmark *Bookmark, bool &Accept);
using TAnimateEvent = void(TCustomSyntaxMemo *Sender, QPoint Pt, int Size);
using TIncSearchChangeEvent = void(TCustomSyntaxMemo *Sender, TIncSearchState State);
// The control's text-change event (the text storage's own callback type is TTextChangedEvent).
using TMemoTextChangedEvent = void(TCustomSyntaxMemo *Sender, int Pos, int Count, int LineChange);
using TGetStyleEntryEvent = void(TCustomSyntaxMemo *Sender, int CurPos, TStyleEntries *StyleList, int &NextPos);
using TGetMouseSelMode = void(TCustomSyntaxMemo *Sender, Qt::KeyboardModifiers Shift, TSyntSelectionMode &SelMode);
using TCanSyncEditEvent = void(TCustomSyntaxMemo *Sender, TRangeList *SyncList, bool &CanSynchronize);
using TExecuteCommandEvent = void(TCustomSyntaxMemo *Sender, int Command, const QVariant &Data, bool &Handled);
using TBookmarkDeleteEvent = void(TCustomSyntaxMemo *Sender, TBookmark *Bookmark, bool &AllowDelete);
using TvxOleDragEvent = void(TCustomSyntaxMemo *Sender, const QMimeData *DataObject, Qt::KeyboardModifiers Modifiers,
                             QPoint Pt, Qt::DropAction &Effect, bool &Handled);
using TvxOleGiveFeedback = void(TCustomSyntaxMemo *Sender, Qt::DropAction Effect, bool &Handled);
using TvxOleBeginDragText = void(TCustomSyntaxMemo *Sender, QString &DragText, bool &OnlyCopy);
// OnCheckChar takes the utilities' TCheckCharEvent (vxStrUtils.h): void(QObject *, char16_t, bool &).
using TGetLineStyleEvent = void(TCustomSyntaxMemo *Sender, int Line, TSyntaxFormat *&Style);
using TBeforeInsertEvent = void(TCustomSyntaxMemo *Sender, int &Pos, QString &S, bool &Accept);
using TBeforeDeleteEvent = void(TCustomSyntaxMemo *Sender, int &Pos, int &Count, bool &Accept);
// The widget's key and mouse events: Key is Qt's key (cleared to 0: the control skips it), a
// typed character one code point (cleared to 0: nothing is typed), X and Y client pixels.
using TKeyEvent = void(TCustomSyntaxMemo *Sender, int &Key, Qt::KeyboardModifiers Shift);
using TKeyPressEvent = void(TCustomSyntaxMemo *Sender, char32_t &Key);
using TMouseEvent = void(TCustomSyntaxMemo *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
using TMouseMoveEvent = void(TCustomSyntaxMemo *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
using TMouseWheelEvent = void(TCustomSyntaxMemo *Sender, Qt::KeyboardModifiers Shift, int WheelDelta, QPoint MousePos, bool &Handled);
using TBeforeDrawStaple = void(TCustomSyntaxMemo *Sender, TCanvas *Canvas, TBlockStaple *Staple, int Level);
