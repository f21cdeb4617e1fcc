#pragma once
// How tools attach to one editor control.
//
// A tool is any QObject added with TCustomSyntaxMemo::AddPlugin. Whenever the control needs a
// service it walks its plug-ins in the order they were added and asks each for the interface
// below with dynamic_cast; a plug-in that does not implement it is skipped. The walks run over a
// snapshot of guarded pointers, so a hook may free any plug-in (itself included) or the control:
// a freed plug-in is not called again and the walk stops when the control goes.
//
// Besides these, a plug-in may implement the engine's IvxSyntClient (FormatChanged, Finished) and
// IvxTextClient (TextChanged), which the control forwards. Tools that attach to one editor through
// a property derive from TSyntMemoPlugin (vxSyntMemoPluginBase.h).

#include <QVariant>

#include <Qt>

class TCustomSyntaxMemo;
class TStyleEntries;

// Offered every command before and after the control runs it, and asked whether it is enabled.
class IvxCommandHook {
public:
    virtual ~IvxCommandHook() = default;
    // Setting Handled ends the command: later hooks, the control and the after-hooks are skipped.
    virtual void BeforeCommand(int Command, const QVariant &Data, bool &Handled) = 0;
    // Setting Handled stops the walk of the after-hooks.
    virtual void AfterCommand(int Command, const QVariant &Data, bool &Handled) = 0;
    // Every hook is asked and may change the answer.
    virtual void CommandEnabled(int Command, const QVariant &Data, bool &Enabled) = 0;
};

// Offered keys and mouse presses before the control handles them.
class IvxMemoInputHook {
public:
    virtual ~IvxMemoInputHook() = default;
    // ShortCut: the key code plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt. True consumes the key.
    virtual bool KeyDown(int ShortCut) = 0;
    // True consumes the press.
    virtual bool MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) = 0;
    // May change the mouse pointer shown at (X, Y).
    virtual void GetCursor(int X, int Y, Qt::KeyboardModifiers Shift, Qt::CursorShape &Cursor) = 0;
};

// Told of every caret move; True stops the later listeners (OnCaretPosChanged still fires).
class IvxCaretListener {
public:
    virtual ~IvxCaretListener() = default;
    virtual bool CaretPosChanged() = 0;
};

// Adds styles to the painted text.
class IvxStyleProvider {
public:
    virtual ~IvxStyleProvider() = default;
    // Adds entries at CurPos and answers the next offset at which its styles change.
    virtual int GetStyleEntries(int CurPos, TStyleEntries &StyleList) = 0;
    // Text up to Pos is about to be laid out or painted.
    virtual void PrepareTo(int Pos) = 0;
};

// Told after the control scrolled.
class IvxScrollListener {
public:
    virtual ~IvxScrollListener() = default;
    virtual void ScrollChanged() = 0;
};
