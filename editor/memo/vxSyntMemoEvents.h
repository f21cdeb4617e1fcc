/*
 * Builds the event half of the editor control out of one macro. Each use of the macro adds a
 * handler slot with a read accessor and a setter, and the class is little more than the list of
 * those uses. Setting an event only stores the TMethod; nothing here invokes it or checks it. The
 * macro is undefined at the end, so it cannot leak into files that include this header.
 */
#pragma once
// The event handlers of the editor control (TCustomSyntaxMemo derives from this record). Each is a
// TMethod that the control invokes with the handler type of vxSyntMemoTypes.h; the published
// properties of TSyntaxMemo read and write them. Kept as plain members so that hot paths read
// them directly.

#include "Methods.h"

// Switches to public for the accessor pair and back to protected for the field, so each use leaves
// the class in protected access whatever came before it. The semicolon after the field is part of
// the macro, which is why the uses carry none. VX_MEMO_EVENT(OnZoom), for example, yields
// OnZoom(), SetOnZoom() and the field FOnZoom.
#define VX_MEMO_EVENT(Name)                                                                         \
public:                                                                                             \
    const TMethod &Name() const { return F##Name; }                                                 \
    void Set##Name(const TMethod &Value) { F##Name = Value; }                                       \
                                                                                                    \
protected:                                                                                          \
    TMethod F##Name;

class TSyntMemoEvents {
    VX_MEMO_EVENT(OnCaretPosChanged)
    VX_MEMO_EVENT(OnGetGutterImage)
    VX_MEMO_EVENT(OnLineHighLight)
    VX_MEMO_EVENT(OnGutterClick)
    VX_MEMO_EVENT(OnGetTokenHint)
    VX_MEMO_EVENT(OnInsertChar)
    VX_MEMO_EVENT(OnChange)
    VX_MEMO_EVENT(OnGetLineNumberStr)
    VX_MEMO_EVENT(OnDrawToken)
    VX_MEMO_EVENT(OnBeforeLineDraw)
    VX_MEMO_EVENT(OnAfterLineDraw)
    VX_MEMO_EVENT(OnSetBookmark)
    VX_MEMO_EVENT(OnAnimate)
    VX_MEMO_EVENT(OnIncSearchChange)
    VX_MEMO_EVENT(OnTextChanged)
    VX_MEMO_EVENT(OnGetStyleEntry)
    VX_MEMO_EVENT(OnMouseEnter)
    VX_MEMO_EVENT(OnMouseLeave)
    VX_MEMO_EVENT(OnFinishAnalysis)
    VX_MEMO_EVENT(OnGetMouseSelMode)
    VX_MEMO_EVENT(OnCanSyncEdit)
    VX_MEMO_EVENT(OnExecuteCommand)
    VX_MEMO_EVENT(OnSelectionChanged)
    VX_MEMO_EVENT(OnDeleteBookmark)
    VX_MEMO_EVENT(OnScroll)
    VX_MEMO_EVENT(OnOleDragEnter)
    VX_MEMO_EVENT(OnOleDragOver)
    VX_MEMO_EVENT(OnOleDrop)
    VX_MEMO_EVENT(OnOleGiveFeedback)
    VX_MEMO_EVENT(OnOleBeginDrag)
    VX_MEMO_EVENT(OnCheckChar)
    VX_MEMO_EVENT(OnGetLineStyle)
    VX_MEMO_EVENT(OnZoom)
    VX_MEMO_EVENT(OnBeforeInsert)
    VX_MEMO_EVENT(OnBeforeDelete)
    VX_MEMO_EVENT(OnEnableCommand)
    VX_MEMO_EVENT(OnBeforeDrawStaple)
    // Events of the widget.
    VX_MEMO_EVENT(OnClick)
    VX_MEMO_EVENT(OnContextPopup)
    VX_MEMO_EVENT(OnDblClick)
    VX_MEMO_EVENT(OnDragDrop)
    VX_MEMO_EVENT(OnDragOver)
    VX_MEMO_EVENT(OnEndDrag)
    VX_MEMO_EVENT(OnEnter)
    VX_MEMO_EVENT(OnExit)
    VX_MEMO_EVENT(OnKeyDown)
    VX_MEMO_EVENT(OnKeyPress)
    VX_MEMO_EVENT(OnKeyUp)
    VX_MEMO_EVENT(OnMouseDown)
    VX_MEMO_EVENT(OnMouseMove)
    VX_MEMO_EVENT(OnMouseUp)
    VX_MEMO_EVENT(OnMouseWheel)
    VX_MEMO_EVENT(OnMouseWheelDown)
    VX_MEMO_EVENT(OnMouseWheelUp)
    VX_MEMO_EVENT(OnResize)
    VX_MEMO_EVENT(OnStartDrag)

protected:
    // Protected and not virtual: the record serves only as a base, and code outside the hierarchy
    // cannot destroy a control through a pointer to it.
    ~TSyntMemoEvents() = default;
};

#undef VX_MEMO_EVENT
