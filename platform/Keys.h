#pragma once
// Keys as the editor stores them: 16-bit shortcut values (the low byte a virtual-key code,
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 no key), made from Qt key events and written as text.
//
// One table of keys serves every direction: a Qt key press to a shortcut value, a value to its
// text ("Shift+Ctrl+1", "Ctrl+PgDn", "Num 5") and back, and a value to a QKeySequence for actions.
// Modifiers are written in the order Shift+, Ctrl+, Alt+ and keys by their short names (PgUp,
// Ins, BkSp, Esc ...); US punctuation keys by their unshifted character ("=", "[", ".").
//
// From Qt: letters and digits by their Latin key; keypad digits and operators to the keypad
// codes; Backtab is Tab with Shift; Return and Enter are one key; a shifted US symbol is the key
// it sits on ("!" is 1, so Shift+Ctrl with "!" is Shift+Ctrl+1, as an X11 keyboard delivers it).
// When the layout gives a character the table does not know (a Cyrillic letter), the X11 key code
// of the physical key decides as it would on a US layout, so Ctrl+C copies whatever the layout.
// A modifier pressed alone, a key the table does not know and any key with Meta give 0.

#include <QKeySequence>
#include <QString>
#include <Qt>

#include <cstdint>

class QKeyEvent;

using TShortCut = std::uint16_t;

inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
// Everything but the modifiers: the key itself (with the spare bits 0x0F00).
inline constexpr TShortCut scKeyMask = 0x0FFF;

// Virtual-key codes of the keys the table knows. Letters and digits are their upper-case ASCII code.
enum TVirtualKey : std::uint8_t {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_0 = 0x30, VK_9 = 0x39, VK_A = 0x41, VK_Z = 0x5A,
    VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F24 = 0x87,
    VK_OEM_1 = 0xBA,      // ;
    VK_OEM_PLUS = 0xBB,   // =
    VK_OEM_COMMA = 0xBC,  // ,
    VK_OEM_MINUS = 0xBD,  // -
    VK_OEM_PERIOD = 0xBE, // .
    VK_OEM_2 = 0xBF,      // /
    VK_OEM_3 = 0xC0,      // `
    VK_OEM_4 = 0xDB,      // [
    VK_OEM_5 = 0xDC,      // backslash
    VK_OEM_6 = 0xDD,      // ]
    VK_OEM_7 = 0xDE,      // '
};

namespace platform {

// The value of a key with modifiers, e.g. ShortCutOf(VK_A, scShift | scCtrl).
constexpr TShortCut ShortCutOf(std::uint8_t VirtualKey, TShortCut Modifiers = 0)
{
    return TShortCut(VirtualKey | (Modifiers & (scShift | scCtrl | scAlt)));
}

// The shortcut value of a key press.
TShortCut ShortCutFromKeyEvent(const QKeyEvent &Event);
// The same from the parts of a key press: Qt's key, its modifiers, the text it types and the
// native (X11) key code of the physical key, 0 when unknown.
TShortCut ShortCutFromKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text = QString(),
                          std::uint32_t NativeKeyCode = 0);

// "Shift+Ctrl+Alt+Name"; the empty text for 0 and for a key the table does not know.
QString ShortCutToText(TShortCut ShortCut);
// The value of such a text (modifier and key names ignore case); 0 when it is not understood.
TShortCut TextToShortCut(const QString &Text);
// The same key as Qt's actions take it; the empty sequence for 0 or an unknown key.
QKeySequence ShortCutToKeySequence(TShortCut ShortCut);

} // namespace platform
