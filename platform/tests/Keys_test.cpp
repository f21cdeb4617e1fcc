/*
 * Checks the shortcut value, a number with the key in the low byte and Shift, Ctrl and Alt as
 * 0x2000, 0x4000 and 0x8000 above it; 0x6031 is Shift+Ctrl with key 0x31, the digit 1. Values are
 * made from key presses and from text, and turned back into text or a Qt key sequence. The tests
 * run these conversions both ways where they can, so the key tables behind them must agree. Zero
 * stands for no shortcut, and it is also the answer for input that is not understood.
 */
#include "Keys.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Meta = Qt::MetaModifier;
constexpr auto Keypad = Qt::KeypadModifier;
constexpr auto None = Qt::NoModifier;

// One key press and its result. The same row is tried as plain arguments and as a Qt event, so a
// case added here covers both ways in.
struct TKeyCase {
    // A Qt key, or the code of a letter outside Latin such as 0x0421. Qt reports the shifted
    // symbol, so Shift+7 arrives as Key_Ampersand and still has to give the key of 7, 0x37.
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char16_t *Text;
    // The X11 code of the physical key, which is the same in every layout. It settles what a
    // foreign letter means: 0x0421 with code 54 gives C, but with code 0 gives no shortcut.
    std::uint32_t NativeKeyCode;
    // Zero for a modifier pressed alone, for presses with Meta and for a key without a value.
    TShortCut Expected;
};

// What X11 delivers for each press (key, modifiers, text, key code) and the value it must give.
const TKeyCase KeyCases[] = {
    {Qt::Key_A, None, u"a", 38, 0x0041},
    {Qt::Key_A, Shift, u"A", 38, 0x2041},
    {Qt::Key_A, Ctrl, u"\x01", 38, 0x4041},
    {Qt::Key_A, Alt, u"a", 38, 0x8041},
    {Qt::Key_Z, Shift | Ctrl | Alt, u"", 52, 0xE05A},
    {Qt::Key_7, None, u"7", 16, 0x0037},
    {Qt::Key_7, Ctrl, u"7", 16, 0x4037},
    {Qt::Key_7, Alt, u"7", 16, 0x8037},
    {Qt::Key_Ampersand, Shift, u"&", 16, 0x2037},
    {Qt::Key_Exclam, Shift | Ctrl, u"!", 10, 0x6031},   // toggles bookmark 1
    {Qt::Key_ParenRight, Shift | Ctrl, u")", 19, 0x6030},
    {Qt::Key_Equal, Ctrl, u"=", 21, 0x40BB},
    {Qt::Key_Plus, Shift | Ctrl, u"+", 21, 0x60BB},
    {Qt::Key_BracketLeft, Ctrl, u"\x1b", 34, 0x40DB},
    {Qt::Key_BraceLeft, Shift | Ctrl, u"{", 34, 0x60DB},
    {Qt::Key_Period, Ctrl, u".", 60, 0x40BE},
    {Qt::Key_Greater, Shift, u">", 60, 0x20BE},
    {Qt::Key_Question, Shift, u"?", 61, 0x20BF},
    {Qt::Key_Backtab, Shift, u"", 23, 0x2009},
    {Qt::Key_Backtab, None, u"", 23, 0x2009},
    {Qt::Key_Tab, Ctrl, u"\t", 23, 0x4009},
    {Qt::Key_Return, None, u"\r", 36, 0x000D},
    {Qt::Key_Enter, Keypad, u"\r", 104, 0x000D},
    {Qt::Key_1, Keypad, u"1", 87, 0x0061},
    {Qt::Key_1, Keypad | Ctrl, u"1", 87, 0x4061},
    {Qt::Key_End, Keypad, u"", 87, 0x0023},              // keypad 1 without Num Lock
    {Qt::Key_Asterisk, Keypad, u"*", 63, 0x006A},
    {Qt::Key_Plus, Keypad, u"+", 86, 0x006B},
    {Qt::Key_Minus, Keypad, u"-", 82, 0x006D},
    {Qt::Key_Slash, Keypad, u"/", 106, 0x006F},
    {Qt::Key_Period, Keypad, u".", 91, 0x006E},
    {Qt::Key_Space, Ctrl, u" ", 65, 0x4020},
    {Qt::Key_Space, Shift | Ctrl, u" ", 65, 0x6020},
    {Qt::Key_F3, None, u"", 69, 0x0072},
    {Qt::Key_F24, Shift, u"", 202, 0x2087},
    {Qt::Key_PageDown, Shift | Ctrl | Alt, u"", 117, 0xE022},
    {Qt::Key_Backspace, Alt, u"\b", 22, 0x8008},
    {Qt::Key_Delete, Shift, u"", 119, 0x202E},
    {Qt::Key_Insert, Ctrl, u"", 118, 0x402D},
    {Qt::Key_Escape, None, u"\x1b", 9, 0x001B},
    {Qt::Key_Control, Ctrl, u"", 37, 0},                 // a modifier alone
    {Qt::Key_Shift, Shift, u"", 50, 0},
    {Qt::Key_Alt, Alt, u"", 64, 0},
    {Qt::Key_Meta, Meta, u"", 133, 0},
    {Qt::Key_A, Meta, u"a", 38, 0},                      // Meta held: no shortcut
    {Qt::Key_A, Meta | Ctrl, u"a", 38, 0},
    {0x0421, Ctrl, u"\x03", 54, 0x4043},                 // Cyrillic layout: the key of C
    {0x0441, None, u"\x0441", 54, 0x0043},
    {0x0416, Shift | Ctrl, u"", 47, 0x60BA},             // Cyrillic letter on the ";" key
    {0x0431, Ctrl, u"", 59, 0x40BC},                     // Cyrillic letter on the "," key
    {Qt::Key_Odiaeresis, Ctrl, u"\x00f6", 47, 0x40BA},   // a German letter on the ";" key
    {0x0421, Ctrl, u"", 0, 0},                           // no key code to go by
    {Qt::Key_Print, None, u"", 107, 0},                  // a key the table does not know
};

} // namespace

TEST(Keys, FromQtKeyPresses)
{
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    for (const TKeyCase &c : KeyCases) {
        // Reads up to the terminating zero, so control characters such as \x01 arrive as text and
        // an empty literal gives an empty string.
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(ShortCutFromKey(c.Key, c.Modifiers, text, c.NativeKeyCode), c.Expected)
            << "key 0x" << std::hex << c.Key << " modifiers 0x" << int(c.Modifiers) << " code " << std::dec
            << c.NativeKeyCode;
        // The key code travels in the event's scan code argument. The native virtual key and
        // modifiers are 0, so the result cannot depend on them.
        const QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers, c.NativeKeyCode, 0, 0, text, false, 1, &keyboard);
        EXPECT_EQ(ShortCutFromKeyEvent(event), c.Expected) << "the same from an event, key 0x" << std::hex << c.Key;
    }
}

TEST(Keys, TextRoundTripsForEveryKeyAndModifier)
{
    int keys = 0;
    for (int vk = 1; vk < 256; ++vk) {
        // The name without modifiers, which is empty for a value that has none. Unnamed values are
        // skipped, and the total at the end shows that none dropped out by mistake.
        const QString name = ShortCutToText(TShortCut(vk));
        if (name.isEmpty())
            continue;
        ++keys;
        // Shift is the lowest of the three bits, so steps of 0x2000 from 0 to 0xE000 pass through
        // all eight combinations.
        for (int modifiers = 0; modifiers <= (scShift | scCtrl | scAlt); modifiers += scShift) {
            const TShortCut value = TShortCut(vk | modifiers);
            const QString text = ShortCutToText(value);
            // Modifiers come before the key name, so the full text must end with the bare name
            // found above.
            EXPECT_TRUE(text.endsWith(name)) << text.toStdString();
            EXPECT_EQ(TextToShortCut(text), value) << text.toStdString();
            EXPECT_EQ(TextToShortCut(text.toLower()), value) << "ignoring case: " << text.toStdString();
        }
    }
    // 26 letters, 10 digits, 10 keypad digits, 24 function keys and the named keys.
    EXPECT_EQ(keys, 26 + 10 + 10 + 24 + 31);
}

TEST(Keys, TextsOfTheCommandTable)
{
    // Texts are written with the modifiers in the order Shift, Ctrl, Alt. "Ctrl+Num +" has a plus
    // inside the key name, so cutting the text at every "+" would lose the key.
    const std::pair<const char *, TShortCut> texts[] = {
        {"Left", 0x0025}, {"Ctrl+Right", 0x4027}, {"Shift+Ctrl+Alt+PgUp", 0xE021},
        {"Shift+Alt+PgDn", 0xA022}, {"Ctrl+Home", 0x4024}, {"Shift+End", 0x2023},
        {"Ctrl+C", 0x4043}, {"Ctrl+Ins", 0x402D}, {"Shift+Del", 0x202E}, {"Alt+BkSp", 0x8008},
        {"Shift+Ctrl+Z", 0x605A}, {"BkSp", 0x0008}, {"Enter", 0x000D}, {"Ctrl+Tab", 0x4009},
        {"Shift+Tab", 0x2009}, {"Ins", 0x002D}, {"Esc", 0x001B}, {"Ctrl+=", 0x40BB},
        {"Ctrl+0", 0x4030}, {"Shift+Ctrl+9", 0x6039}, {"Alt+Home", 0x8024}, {"Ctrl+[", 0x40DB},
        {"Alt+G", 0x8047}, {"F3", 0x0072}, {"Shift+Ctrl+Up", 0x6026}, {"Ctrl+Space", 0x4020},
        {"Shift+Ctrl+Space", 0x6020}, {"Ctrl+.", 0x40BE}, {"Num 5", 0x0065}, {"Ctrl+Num +", 0x406B},
        {"  Ctrl+K  ", 0x404B},
    };
    for (const auto &[text, value] : texts) {
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(text)), value) << text;
        // Blanks around the text are accepted when reading but not produced, hence the trimmed
        // comparison.
        EXPECT_EQ(ShortCutToText(value), QString::fromLatin1(text).trimmed()) << text;
    }
}

TEST(Keys, TextsNotUnderstood)
{
    // A value holds a single key, so two-key texts such as "Ctrl+K, B" give 0 and not just their
    // first half.
    for (const char *text : {"", "Ctrl+", "Ctrl", "Foo", "Ctrl+Foo", "Ctrl+K+B", "Meta+A", "Ctrl+K, B", "+", "AB"})
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(text)), 0) << text;
    // A modifier without a key has no text, nor has a value with a bit outside the key byte and
    // the three modifiers, such as 0x0100 beside the "A".
    for (TShortCut value : {TShortCut(0), TShortCut(scCtrl), TShortCut(0x0100 | 'A'), TShortCut(0x00FF), TShortCut(0x2C)})
        EXPECT_EQ(ShortCutToText(value), QString()) << std::hex << value;
}

TEST(Keys, KeySequencesForActions)
{
    EXPECT_EQ(ShortCutToKeySequence(0x4043), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(ShortCutToKeySequence(0x6031), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(ShortCutToKeySequence(0x8008), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    EXPECT_EQ(ShortCutToKeySequence(0x40BB), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_EQ(ShortCutToKeySequence(0x0072), QKeySequence(Qt::Key_F3));
    // The keypad 5 needs the keypad modifier, or it would be the same sequence as the digit 5,
    // whose value is 0x35.
    EXPECT_EQ(ShortCutToKeySequence(0x0065), QKeySequence(Qt::KeypadModifier | Qt::Key_5));
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortCutToKeySequence(scCtrl | 0xFF).isEmpty());
    // What an action's sequence stands for comes back as the same value.
    for (TShortCut value : {TShortCut(0x4043), TShortCut(0xE022), TShortCut(0x0061), TShortCut(0x20DE)}) {
        const QKeyCombination key = ShortCutToKeySequence(value)[0];
        // No text or key code is passed this time, so the Qt key and its modifiers alone must lead
        // back to the value.
        EXPECT_EQ(ShortCutFromKey(key.key(), key.keyboardModifiers()), value) << std::hex << value;
    }
}
