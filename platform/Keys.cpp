/*
 * Translates between key presses, 16-bit shortcut values, their text and key sequences, all
 * through one lookup table. The table is built on first use: a per-code array gives the name and
 * Qt key of a virtual-key code, and hashes lead back from names, Qt keys and X11 key codes. A key
 * press is looked up by its Qt key and then, for character keys, by the code of the physical key;
 * modifiers are added as bits at the end. Zero means "no key" in these lookups, and the functions
 * answer it with 0, empty text or an empty sequence.
 */
#include "Keys.h"

#include <QHash>
#include <QKeyEvent>

#include <array>

namespace platform {

namespace {

struct TKeyRow {
    std::uint8_t VirtualKey;
    const char *Name;
    int QtKey;
    bool Keypad; // the key sits on the numeric keypad (Qt reports KeypadModifier)
};

// Every key with a name. Letters, digits and function keys are added by TKeyTable.
constexpr TKeyRow NamedKeys[] = {
    {VK_BACK, "BkSp", Qt::Key_Backspace, false},
    {VK_TAB, "Tab", Qt::Key_Tab, false},
    {VK_RETURN, "Enter", Qt::Key_Return, false},
    {VK_ESCAPE, "Esc", Qt::Key_Escape, false},
    {VK_SPACE, "Space", Qt::Key_Space, false},
    {VK_PRIOR, "PgUp", Qt::Key_PageUp, false},
    {VK_NEXT, "PgDn", Qt::Key_PageDown, false},
    {VK_END, "End", Qt::Key_End, false},
    {VK_HOME, "Home", Qt::Key_Home, false},
    {VK_LEFT, "Left", Qt::Key_Left, false},
    {VK_UP, "Up", Qt::Key_Up, false},
    {VK_RIGHT, "Right", Qt::Key_Right, false},
    {VK_DOWN, "Down", Qt::Key_Down, false},
    {VK_INSERT, "Ins", Qt::Key_Insert, false},
    {VK_DELETE, "Del", Qt::Key_Delete, false},
    {VK_MULTIPLY, "Num *", Qt::Key_Asterisk, true},
    {VK_ADD, "Num +", Qt::Key_Plus, true},
    {VK_SUBTRACT, "Num -", Qt::Key_Minus, true},
    {VK_DECIMAL, "Num .", Qt::Key_Period, true},
    {VK_DIVIDE, "Num /", Qt::Key_Slash, true},
    {VK_OEM_1, ";", Qt::Key_Semicolon, false},
    {VK_OEM_PLUS, "=", Qt::Key_Equal, false},
    {VK_OEM_COMMA, ",", Qt::Key_Comma, false},
    {VK_OEM_MINUS, "-", Qt::Key_Minus, false},
    {VK_OEM_PERIOD, ".", Qt::Key_Period, false},
    {VK_OEM_2, "/", Qt::Key_Slash, false},
    {VK_OEM_3, "`", Qt::Key_QuoteLeft, false},
    {VK_OEM_4, "[", Qt::Key_BracketLeft, false},
    {VK_OEM_5, "\\", Qt::Key_Backslash, false},
    {VK_OEM_6, "]", Qt::Key_BracketRight, false},
    {VK_OEM_7, "'", Qt::Key_Apostrophe, false},
};

// A shifted US symbol and the key it sits on.
constexpr std::pair<int, int> ShiftedSymbols[] = {
    {Qt::Key_Exclam, Qt::Key_1},        {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},       {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},     {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},     {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},   {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period},  {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
};

// The X11 key codes of the US layout's letter, digit and punctuation keys.
constexpr std::pair<std::uint32_t, std::uint8_t> UsKeyCodes[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'},
    {18, '9'}, {19, '0'}, {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS},
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'},
    {32, 'O'}, {33, 'P'}, {34, VK_OEM_4}, {35, VK_OEM_6},
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'},
    {46, 'L'}, {47, VK_OEM_1}, {48, VK_OEM_7}, {49, VK_OEM_3}, {51, VK_OEM_5},
    {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
    {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2},
};

// One entry per virtual-key code; an empty Name and a QtKey of 0 mark a code without a key, and
// callers test for them.
struct TKeyInfo {
    QString Name;
    int QtKey = 0;
    bool Keypad = false;
};

class TKeyTable {
public:
    TKeyTable()
    {
        for (const TKeyRow &row : NamedKeys)
            AddKey(row.VirtualKey, QString::fromLatin1(row.Name), row.QtKey, row.Keypad);
        // 5 and Num 5 share Qt::Key_5, so only the keypad flag tells 0x35 from 0x65.
        for (int i = 0; i < 10; ++i) {
            AddKey(std::uint8_t(VK_0 + i), QString(QChar('0' + i)), Qt::Key_0 + i, false);
            AddKey(std::uint8_t(VK_NUMPAD0 + i), QStringLiteral("Num %1").arg(i), Qt::Key_0 + i, true);
        }
        for (int i = 0; i < 26; ++i)
            AddKey(std::uint8_t(VK_A + i), QString(QChar('A' + i)), Qt::Key_A + i, false);
        for (int i = 0; i < 24; ++i)
            AddKey(std::uint8_t(VK_F1 + i), QStringLiteral("F%1").arg(i + 1), Qt::Key_F1 + i, false);
        // These aliases go straight into the hashes, not through AddKey, which would overwrite the
        // entry of VK_RETURN or VK_TAB: converting back still gives Key_Return and Key_Tab.
        FByQtKey.insert(Qt::Key_Enter, VK_RETURN);
        FByQtKey.insert(Qt::Key_Backtab, VK_TAB);
        FByKeypadQtKey.insert(Qt::Key_Enter, VK_RETURN);
        FByKeypadQtKey.insert(Qt::Key_Comma, VK_DECIMAL); // the decimal key of comma locales
        // Must follow the AddKey calls, since the base key is looked up in the hash they fill: "!"
        // finds Key_1 and becomes 0x31. The main "*" becomes 8 in this way, while the keypad's is
        // found as VK_MULTIPLY in its own hash.
        for (const auto &[shifted, base] : ShiftedSymbols)
            if (!FByQtKey.contains(shifted))
                FByQtKey.insert(shifted, FByQtKey.value(base));
        for (const auto &[code, key] : UsKeyCodes)
            FByKeyCode.insert(code, key);
    }

    const TKeyInfo &Info(std::uint8_t VirtualKey) const { return FKeys[VirtualKey]; }
    std::uint8_t ByName(const QString &Name) const { return FByName.value(Name.toUpper(), 0); }
    std::uint8_t ByQtKey(int Key, bool Keypad) const
    {
        // Keypad keys without an entry there fall through to the main hash: with Num Lock off,
        // Home on the keypad gives VK_HOME.
        if (Keypad) {
            if (std::uint8_t key = FByKeypadQtKey.value(Key, 0))
                return key;
        }
        return FByQtKey.value(Key, 0);
    }
    std::uint8_t ByKeyCode(std::uint32_t Code) const { return FByKeyCode.value(Code, 0); }

private:
    void AddKey(std::uint8_t VirtualKey, const QString &Name, int QtKey, bool Keypad)
    {
        // Rows must not repeat a name, or a Qt key within one hash, because a later insert
        // replaces the earlier one. Names are stored in upper case to match ByName.
        FKeys[VirtualKey] = {Name, QtKey, Keypad};
        FByName.insert(Name.toUpper(), VirtualKey);
        (Keypad ? FByKeypadQtKey : FByQtKey).insert(QtKey, VirtualKey);
    }

    std::array<TKeyInfo, 256> FKeys;
    QHash<QString, std::uint8_t> FByName;
    QHash<int, std::uint8_t> FByQtKey;
    QHash<int, std::uint8_t> FByKeypadQtKey;
    QHash<std::uint32_t, std::uint8_t> FByKeyCode;
};

const TKeyTable &Table()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const TKeyTable table;
    return table;
}

// Qt's keys of printable characters lie below its function-key range.
bool IsCharacterKey(int Key) { return Key > 0 && Key < Qt::Key_Escape; }

} // namespace

TShortCut ShortCutFromKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text,
                          std::uint32_t NativeKeyCode)
{
    if (Modifiers.testFlag(Qt::MetaModifier))
        return 0;
    const TKeyTable &table = Table();
    int key = Key;
    // Some input methods deliver a character without a key.
    if ((key == 0 || key == Qt::Key_unknown) && Text.size() == 1 && Text.at(0).isPrint())
        key = int(Text.at(0).toUpper().unicode());
    // Qt numbers letter keys by their upper-case code, so "c" (0x63) becomes 0x43, which is Key_C.
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    std::uint8_t virtualKey = table.ByQtKey(key, Modifiers.testFlag(Qt::KeypadModifier));
    // A Cyrillic letter has no entry, so its physical key decides: code 54 gives "C". Keys in Qt's
    // function range do not come here: Ctrl pressed alone stays 0 and is not looked up by its
    // physical key.
    if (virtualKey == 0 && (IsCharacterKey(key) || key == 0 || key == Qt::Key_unknown))
        virtualKey = table.ByKeyCode(NativeKeyCode);
    if (virtualKey == 0)
        return 0;
    TShortCut modifiers = 0;
    // Backtab implies Shift even when the modifiers lack it: the result is 0x2000 | 0x09 = 0x2009.
    if (Modifiers.testFlag(Qt::ShiftModifier) || Key == Qt::Key_Backtab)
        modifiers |= scShift;
    if (Modifiers.testFlag(Qt::ControlModifier))
        modifiers |= scCtrl;
    if (Modifiers.testFlag(Qt::AltModifier))
        modifiers |= scAlt;
    return ShortCutOf(virtualKey, modifiers);
}

TShortCut ShortCutFromKeyEvent(const QKeyEvent &Event)
{
    return ShortCutFromKey(Event.key(), Event.modifiers(), Event.text(), Event.nativeScanCode());
}

QString ShortCutToText(TShortCut ShortCut)
{
    // The key mask includes spare bits above the low byte. Cutting them off would turn 0x0141 into
    // "A", so such values get no text.
    if ((ShortCut & scKeyMask) > 0xFF)
        return QString();
    const TKeyInfo &info = Table().Info(std::uint8_t(ShortCut & 0xFF));
    if (info.Name.isEmpty())
        return QString();
    QString text;
    // 0x6031 has the Shift and Ctrl bits and key 0x31, so it becomes "Shift+Ctrl+1".
    if (ShortCut & scShift)
        text += QLatin1String("Shift+");
    if (ShortCut & scCtrl)
        text += QLatin1String("Ctrl+");
    if (ShortCut & scAlt)
        text += QLatin1String("Alt+");
    return text + info.Name;
}

TShortCut TextToShortCut(const QString &Text)
{
    static const std::pair<QLatin1String, TShortCut> prefixes[] = {
        {QLatin1String("Shift+"), scShift}, {QLatin1String("Ctrl+"), scCtrl}, {QLatin1String("Alt+"), scAlt}};
    QStringView rest = QStringView(Text).trimmed();
    TShortCut modifiers = 0;
    // Passes repeat until one strips nothing, so the modifiers may come in any order:
    // "Alt+Shift+F1" loses "Alt+" in the first pass and "Shift+" in the second, giving 0xA070.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, bit] : prefixes) {
            // "Ctrl+" alone is no key; a key name may itself hold a "+" ("Num +").
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    // The whole rest must be a key name; inner blanks are not trimmed, so "Ctrl+ A" gives 0.
    const std::uint8_t key = Table().ByName(rest.toString());
    return key == 0 ? TShortCut(0) : ShortCutOf(key, modifiers);
}

QKeySequence ShortCutToKeySequence(TShortCut ShortCut)
{
    if ((ShortCut & scKeyMask) > 0xFF)
        return QKeySequence();
    const TKeyInfo &info = Table().Info(std::uint8_t(ShortCut & 0xFF));
    if (info.QtKey == 0)
        return QKeySequence();
    Qt::KeyboardModifiers modifiers;
    if (ShortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (ShortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (ShortCut & scAlt)
        modifiers |= Qt::AltModifier;
    // Without this flag Num 5 and 5 would give the same sequence, as both carry Key_5.
    if (info.Keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(info.QtKey)));
}

} // namespace platform
