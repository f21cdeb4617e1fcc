// The keyboard side of the control: a key press becomes a shortcut value, goes through the key
// queue, the input hooks and the key mapping to a command; keys that map to nothing type their
// text one code point at a time through command 341. Also the wheel, the shortcut override of the
// Delete key, Tab and the focus.

#include "vxSyntMemoControl.h"

#include "vxCommands.h"
#include "vxKeyMap.h"

#include "Keys.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {

bool IsModifierKey(int Key)
{
    switch (Key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

// Ctrl or Alt alone means a shortcut, never a character; both together are how some layouts
// reach their third-level characters.
bool TypesText(Qt::KeyboardModifiers Modifiers)
{
    const bool ctrl = Modifiers.testFlag(Qt::ControlModifier);
    const bool alt = Modifiers.testFlag(Qt::AltModifier);
    return ctrl == alt && !Modifiers.testFlag(Qt::MetaModifier);
}

// The wheel moves one line for every 40 units of turn.
constexpr int WheelUnitsPerLine = 40;

} // namespace

// ---- Keys ------------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::event(QEvent *Event)
{
    // The window's shortcuts come first, except on Delete, which the editor always gets.
    if (Event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        Event->accept();
        return true;
    }
    return QAbstractScrollArea::event(Event);
}

bool TCustomSyntaxMemo::focusNextPrevChild(bool Next)
{
    // Tab is a key of the editor unless it is told to behave as in a dialog.
    if (FSettings.TabMode == tmDialog)
        return QAbstractScrollArea::focusNextPrevChild(Next);
    return false;
}

void TCustomSyntaxMemo::keyPressEvent(QKeyEvent *Event)
{
    Event->accept();
    Guarded("key down", [this, Event] { KeyDown(*Event); });
}

void TCustomSyntaxMemo::KeyDown(QKeyEvent &Event)
{
    const std::weak_ptr<bool> alive = FAlive;
    int key = Event.key();
    FOnKeyDown.Invoke<TKeyEvent>(this, key, Event.modifiers());
    // A handler clears the key to keep it from the control (an input method may send none).
    if (alive.expired() || (key == 0 && Event.key() != 0))
        return;
    if (IsModifierKey(key)) {
        ShowPointer(viewport()->mapFromGlobal(QCursor::pos()), Event.modifiers());
        return;
    }
    const TShortCut shortCut = platform::ShortCutFromKeyEvent(Event);
    if (FIncSearchActive) {
        // Keys feed the incremental search, not commands.
        if (!IncSearchKey(shortCut & 0xFF))
            KeyPress(Event.text(), Event.modifiers());
        return;
    }
    if (shortCut != 0) {
        FKeyQueue->Add(shortCut);
        bool consumed = false;
        if (!ForEachPlugin<IvxMemoInputHook>([&](IvxMemoInputHook *Hook) {
                consumed = Hook->KeyDown(shortCut);
                return consumed;
            }))
            return;
        if (consumed)
            return;
        const TSyntKeyMapping *mapping = FKeyMapping ? FKeyMapping.data() : DefaultKeyMapping();
        if (const int command = mapping->GetCommandByKeys(*FKeyQueue); command != 0) {
            ExecuteCommand(command);
            return;
        }
    }
    KeyPress(Event.text(), Event.modifiers());
}

void TCustomSyntaxMemo::KeyPress(const QString &Text, Qt::KeyboardModifiers Modifiers)
{
    if (Text.isEmpty() || !TypesText(Modifiers))
        return;
    const std::weak_ptr<bool> alive = FAlive;
    if (FIncSearchActive) {
        for (const QChar c : Text)
            if (c.unicode() >= 32 && c.unicode() != 127 && FIncSearchActive)
                IncSearch(FIncSearchText + c);
        return;
    }
    bool typed = false;
    // One command per code point: a pair of surrogates is one character.
    for (const char32_t code : Text.toUcs4()) {
        if (code < 32 || code == 127)
            continue;
        char32_t key = code;
        FOnKeyPress.Invoke<TKeyPressEvent>(this, key);
        if (alive.expired())
            return;
        if (key == 0)
            continue;
        ExecuteCommand(cmdChar, QVariant::fromValue(uint(key)));
        if (alive.expired())
            return;
        typed = true;
    }
    if (typed && FSettings.Options.testFlag(soHideCursorOnType))
        HidePointerWhileTyping();
}

void TCustomSyntaxMemo::keyReleaseEvent(QKeyEvent *Event)
{
    QAbstractScrollArea::keyReleaseEvent(Event);
    Guarded("key up", [this, Event] { KeyUp(*Event); });
}

void TCustomSyntaxMemo::KeyUp(QKeyEvent &Event)
{
    const std::weak_ptr<bool> alive = FAlive;
    CancelHint();
    if (IsModifierKey(Event.key()))
        ShowPointer(viewport()->mapFromGlobal(QCursor::pos()), Event.modifiers());
    int key = Event.key();
    FOnKeyUp.Invoke<TKeyEvent>(this, key, Event.modifiers());
    Q_UNUSED(alive);
}

// ---- The wheel ---------------------------------------------------------------------------------------

void TCustomSyntaxMemo::wheelEvent(QWheelEvent *Event)
{
    Event->accept();
    Guarded("mouse wheel", [this, Event] {
        const int delta = Event->angleDelta().y();
        const std::weak_ptr<bool> alive = FAlive;
        bool handled = false;
        FOnMouseWheel.Invoke<TMouseWheelEvent>(this, Event->modifiers(), delta, Event->position().toPoint(), handled);
        if (alive.expired() || handled || delta == 0)
            return;
        // Fine wheels and touch pads send small steps; they add up until a line is due. A turn
        // the other way starts afresh.
        if ((FWheelRest > 0 && delta < 0) || (FWheelRest < 0 && delta > 0))
            FWheelRest = 0;
        FWheelRest += delta;
        const int lines = FWheelRest / WheelUnitsPerLine;
        FWheelRest -= lines * WheelUnitsPerLine;
        CancelHint();
        if (lines != 0)
            SetTopLine(FTopLine - lines);
    });
}

// ---- Focus -------------------------------------------------------------------------------------------

void TCustomSyntaxMemo::FocusChanged(bool Gained)
{
    if (!Gained) {
        CancelHint();
        StopIncSearch();
    }
    if (FSettings.Options & (soHideSelection | soHideDynamic))
        viewport()->update();
    if (Gained && FSettings.Options.testFlag(soAutoSelect))
        SelectAll();
}
