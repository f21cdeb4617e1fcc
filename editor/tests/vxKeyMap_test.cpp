/*
 * Checks a key mapping from its table of commands to the command that pressed keys select. The
 * table tests fix the rows, categories and keystrokes of the shared default mapping, and the
 * AsString tests cover the hexadecimal text that saves and restores keystrokes. For matching,
 * shortcuts go through a queue on a test clock, and the mapping compares the newest keys with its
 * keystrokes. The rest covers lookup by number, copying, streaming and key events in a real
 * widget. DefaultKeyMapping() is one object for all, so a test that changes a mapping fills or
 * assigns its own.
 */
#include "vxKeyMap.h"

#include "Clock.h"
#include "Keys.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "PublishedProperties.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using platform::TClockGuard;
using platform::TTestClock;

namespace {

// A shortcut is a key code with modifier bits added: Ctrl is 0x4000 and 'K' is 0x4B, so this is
// 0x404B.
constexpr TShortCut CtrlK = scCtrl | 'K';
constexpr TShortCut CtrlB = scCtrl | 'B';
constexpr TShortCut CtrlO = scCtrl | 'O';
constexpr TShortCut KeyB = 'B';
constexpr TShortCut KeyK = 'K';

// A chord value of two keys.
constexpr int Chord(TShortCut First, TShortCut Second) { return int(First | (std::uint32_t(Second) << 16)); }

// Gives one text for each keystroke, in their order; a chord is a single entry with its keys
// joined by a middle dot.
std::vector<QString> KeyStrokeTexts(const TvxCommandItem *Item)
{
    std::vector<QString> texts;
    for (int i = 0; i < Item->KeyStrokes()->Count(); ++i)
        texts.push_back(Item->KeyStrokes()->GetItem(i)->DisplayName());
    return texts;
}

// Decodes as UTF-8, because the expected chord texts contain the middle dot, which is not ASCII.
std::vector<QString> Texts(std::initializer_list<const char *> List)
{
    std::vector<QString> texts;
    for (const char *text : List)
        texts.push_back(QString::fromUtf8(text));
    return texts;
}

// Presses keys one after the other into a queue, Gap milliseconds apart, on a test clock.
struct Keyboard {
    // Guard puts Clock in force as the program's clock for the life of this object, so Clock has
    // to be declared first.
    TTestClock Clock{50000};
    TClockGuard Guard{Clock};
    TKeyQueue Queue;

    void Press(TShortCut Key, std::uint32_t Gap = 100)
    {
        // The clock moves before the key is added, so Gap is the time since the previous key; the
        // queue decides by it whether the older keys still count.
        Clock.Advance(Gap);
        Queue.Add(Key);
    }
    int Command(const TSyntKeyMapping &Mapping) const { return Mapping.GetCommandByKeys(Queue); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The default table

TEST(DefaultTable, RowsCategoriesAndKeystrokes)
{
    const TvxCommandItems *items = DefaultKeyMapping()->Items();
    ASSERT_EQ(items->Count(), 199);

    QStringList categories;
    int withKeys = 0, keystrokes = 0;
    std::map<int, const TvxCommandItem *> byNumber;
    for (int i = 0; i < items->Count(); ++i) {
        const TvxCommandItem *item = items->GetItem(i);
        // Compares with the last category only, so a category whose rows were split into two
        // blocks would be listed twice and fail the comparison below.
        if (categories.isEmpty() || categories.last() != item->Category())
            categories << item->Category();
        withKeys += item->KeyStrokes()->Count() > 0;
        keystrokes += item->KeyStrokes()->Count();
        // emplace refuses a number already present, which makes a repeated command number a
        // failure. The map also serves the lookups further down.
        EXPECT_TRUE(byNumber.emplace(item->Command(), item).second) << "twice: " << item->Command();
        EXPECT_FALSE(item->DisplayName().isEmpty()) << item->Command();
    }
    EXPECT_EQ(categories, QStringList({"Navigation, no select", "Navigation, normal select",
                                       "Navigation, columnar select", "Scrolling", "Standard actions",
                                       "Deleting text", "Inserting text", "Indents and Tabs", "Selection modes",
                                       "Change case", "Text folding", "Bookmarks", "Markers", "Macros",
                                       "Miscellaneous", "Search & Replace", "Block operations", "Tools"}))
        << "18 categories, each in one block";
    EXPECT_EQ(withKeys, 107);
    EXPECT_EQ(keystrokes, 111);

    // These four explain the totals above: 103 commands with one keystroke and four with two make
    // 107 commands and 103 + 8 = 111 keystrokes.
    for (int command : {301, 302, 303, 304})
        EXPECT_EQ(byNumber[command]->KeyStrokes()->Count(), 2) << command;
    QSet<int> chords;
    for (const auto &[command, item] : byNumber) {
        for (int k = 0; k < item->KeyStrokes()->Count(); ++k) {
            // A keystroke with more than one key is a chord; the commands that have one are
            // compared as a set, without regard to row order.
            if (item->KeyStrokes()->GetItem(k)->KeyDefs()->Count() > 1)
                chords << command;
        }
    }
    EXPECT_EQ(chords, QSet<int>({365, 366, 374, 375, 376, 377, 378}));
    QSet<int> fixed;
    for (const auto &[command, item] : byNumber) {
        // The commands the user cannot customize are also the ones that must come without any
        // keystroke.
        if (!item->Customizable()) {
            fixed << command;
            EXPECT_EQ(item->KeyStrokes()->Count(), 0) << command;
        }
    }
    EXPECT_EQ(fixed, QSet<int>({17, 117, 217, 341, 342}));
    EXPECT_NO_THROW(DefaultKeyMapping()->CheckDuplicates());
}

TEST(DefaultTable, RowOrderIsTheTableOrder)
{
    const TvxCommandItems *items = DefaultKeyMapping()->Items();
    // Assumes that the command exists, since the result of FindCommand is used without a check.
    auto indexOf = [&](int command) { return items->FindCommand(command)->Index(); };
    // Rows do not follow the command numbers: 17 stands after 20, at the end of its group and just
    // before 101. The same holds for 117 and 217.
    EXPECT_EQ(indexOf(17), indexOf(20) + 1);
    EXPECT_EQ(indexOf(117), indexOf(120) + 1);
    EXPECT_EQ(indexOf(217), indexOf(220) + 1);
    EXPECT_EQ(indexOf(17) + 1, indexOf(101));
    // Collects the numbers in row order, so the vectors below check both which commands a category
    // has and how they are arranged.
    auto commandsOf = [&](const QString &category) {
        std::vector<int> commands;
        for (int i = 0; i < items->Count(); ++i) {
            if (items->GetItem(i)->Category() == category)
                commands.push_back(items->GetItem(i)->Command());
        }
        return commands;
    };
    // 573 leads although its number is the highest of the four; sorting the table by number would
    // break this.
    EXPECT_EQ(commandsOf("Macros"), std::vector<int>({573, 570, 571, 572}));
    EXPECT_EQ(commandsOf("Miscellaneous"),
              std::vector<int>({530, 531, 533, 560, 561, 562, 563, 564, 565, 566, 567, 568, 630, 631, 632, 633}));
    EXPECT_EQ(commandsOf("Search & Replace"), std::vector<int>({600, 601, 602, 603, 604, 605, 606, 607, 608, 550,
                                                                640, 641, 642, 610, 611, 612, 613, 614, 615, 616}));
    EXPECT_EQ(commandsOf("Change case"), std::vector<int>({360, 361, 362, 363, 365, 366, 367, 368}));
    EXPECT_EQ(commandsOf("Text folding"), std::vector<int>({520, 521, 522, 523, 524, 525, 526, 527, 528, 532}));
}

TEST(DefaultTable, SpotValuesAndTexts)
{
    const TSyntKeyMapping *mapping = DefaultKeyMapping();
    // Description is compared with DisplayName(), and an empty KeyStrokes list means that the
    // command has no key by default.
    struct Row {
        int Command;
        const char *Caption;
        const char *Description;
        std::initializer_list<const char *> KeyStrokes;
    };
    const Row rows[] = {
        {1, "&Left", "Move cursor left one char", {"Left"}},
        {11, "Page Left", "Move cursor right one page", {}},
        {17, "", "Move cursor to specified position", {}},
        {101, "", "Move cursor and select left one char", {"Shift+Left"}},
        {213, "", "Move cursor and column select to top of page", {"Shift+Ctrl+Alt+PgUp"}},
        {301, "&Copy", "Copy selection to clipboard", {"Ctrl+C", "Ctrl+Ins"}},
        {302, "Cu&t", "Cut selection to clipboard", {"Ctrl+X", "Shift+Del"}},
        {304, "&Undo", "Perform undo if available", {"Ctrl+Z", "Alt+BkSp"}},
        {331, "Back Delete Char", "Delete last char (i.e. backspace key)", {"BkSp"}},
        {341, "", "Insert a character at current position (Data = PChar)", {}},
        {351, "&Unindent", "Unindent selection", {"Shift+Tab"}},
        {377, "Mark Selection Start", "Marks the beginning of a block", {"Ctrl+K \u00B7 B"}},
        {374, "Normal Selection", "Normal selection mode", {"Ctrl+O \u00B7 K"}},
        {412, "Toggle Bookmark 1", "Toggle Bookmark 1", {"Shift+Ctrl+1"}},
        {526, "Toggle Collapse Nearest", "Collapse/expand nearest block", {"Ctrl+="}},
        {433, "Jump to matching bracket", "Jump to matching bracket (change range side)", {"Ctrl+["}},
        {620, "", "Block Copy & Paste end of file", {}},
        {633, "Page Setup...", "Page Setup dialog", {}},
        {702, "Code parameters", "Code parameters tool tip", {"Shift+Ctrl+Space"}},
        {703, "Select character", "Select character popup", {"Ctrl+."}},
    };
    for (const Row &row : rows) {
        const TvxCommandItem *item = mapping->FindCommand(row.Command);
        ASSERT_NE(item, nullptr) << row.Command;
        EXPECT_EQ(item->Caption(), QString::fromUtf8(row.Caption)) << row.Command;
        EXPECT_EQ(item->DisplayName(), QString::fromUtf8(row.Description)) << row.Command;
        EXPECT_EQ(KeyStrokeTexts(item), Texts(row.KeyStrokes)) << row.Command;
    }

    const TKeyStrokes *copy = mapping->FindCommand(301)->KeyStrokes();
    // Ctrl (0x4000) plus 'C' (0x43) gives 0x4043; the second keystroke is Ctrl plus Insert (0x2D).
    EXPECT_EQ(copy->GetItem(0)->KeyDefs()->GetItem(0)->ShortCut(), 0x4043);
    EXPECT_EQ(copy->GetItem(1)->KeyDefs()->GetItem(0)->ShortCut(), 0x402D);
    // Punctuation keys are stored by key code and not by character, so "=" is 0xBB here and not
    // its ASCII code 0x3D.
    EXPECT_EQ(mapping->FindCommand(526)->GetShortCut(), 0x40BB);
    EXPECT_EQ(mapping->FindCommand(433)->GetShortCut(), 0x40DB);
    EXPECT_EQ(mapping->FindCommand(703)->GetShortCut(), 0x40BE);
    const TKeyDefs *markStart = mapping->FindCommand(377)->KeyStrokes()->GetItem(0)->KeyDefs();
    ASSERT_EQ(markStart->Count(), 2);
    // The first key goes into the low 16 bits and the second into the high ones: 0x404B and 0x42
    // become 0x0042404B, the same packing that Chord() uses.
    EXPECT_EQ(markStart->GetItem(0)->ShortCut() | (std::uint32_t(markStart->GetItem(1)->ShortCut()) << 16),
              0x0042404Bu);
    // A command without keystrokes answers 0 as its shortcut.
    EXPECT_EQ(mapping->FindCommand(17)->GetShortCut(), 0);
    EXPECT_EQ(ChordToText(0x0042404B), QString::fromUtf8("Ctrl+K \u00B7 B"));
    // The high half is zero here, so the value is read as a single key and no separator appears.
    EXPECT_EQ(ChordToText(0x402D), "Ctrl+Ins");
    EXPECT_EQ(ChordToText(0), "");
}

// The whole default mapping as the settings file keeps it, reviewed once: any later edit of the
// table's keys or order shows here.
TEST(DefaultTable, GoldenBindingText)
{
    QFile file(QStringLiteral(PENDREL_TEST_SOURCE_DIR "/editor/tests/data/default-keymap.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // trimmed() drops a line end after the text in the file, which would otherwise count as a
    // difference.
    const QString golden = QString::fromLatin1(file.readAll()).trimmed();
    EXPECT_EQ(DefaultKeyMapping()->AsString().toStdString(), golden.toStdString());
}

TEST(DefaultTable, FillAppendsAndTheDefaultIsOneObject)
{
    TSyntKeyMapping mapping;
    // Added before the table is filled, so that an existing item is there to be kept or lost.
    mapping.AddCommand(9999, "Mine", "Mine", "My command", 0);
    FillDefaultKeyMapping(&mapping);
    ASSERT_EQ(mapping.Items()->Count(), 200);
    EXPECT_EQ(mapping.Items()->GetItem(0)->Command(), 9999);
    EXPECT_EQ(mapping.Items()->GetItem(1)->Command(), 1);
    // The item in front adds exactly one record: 9999 is 0x270F, written low byte first as
    // 0F270000, followed by a keystroke count of 0.
    EXPECT_EQ(mapping.AsString(), DefaultKeyMapping()->AsString().prepend("0F27000000000000"));
    EXPECT_EQ(DefaultKeyMapping(), DefaultKeyMapping());
}

// ---------------------------------------------------------------------------------------------
// AsString

TEST(AsString, OneCommandExactly)
{
    TSyntKeyMapping mapping;
    mapping.AddCommand(301, "Standard actions", "&Copy", "Copy selection to clipboard", 0x4043, 0x402D);
    // Every number takes eight digits, low byte first. 301 is 0x12D and gives 2D010000; then come
    // the count of keystrokes, 2, and for each keystroke its count of keys, 1, and the key:
    // 43400000 for 0x4043 and 2D400000 for 0x402D.
    EXPECT_EQ(mapping.AsString(), "2D010000020000000100000043400000010000002D400000");

    mapping.AddCommand(377, "", "", "", Chord(CtrlK, KeyB), 0);
    // Number 0 means no command, so this item is left out although it has a key. Command 1 below
    // is written although it has none, with a count of 0.
    mapping.AddCommand(0, "", "", "Not a command", 0x41, 0);
    mapping.AddCommand(1, "", "", "", 0, 0);
    // The chord of 377 (0x179) is one keystroke with two keys: 4B400000 for Ctrl+K and 42000000
    // for B. The last two words are command 1 and its empty list.
    EXPECT_EQ(mapping.AsString(), "2D010000020000000100000043400000010000002D400000"
                                  "79010000" "01000000" "02000000" "4B400000" "42000000"
                                  "01000000" "00000000");
}

TEST(AsString, EmptyWhenNoItemHasACommand)
{
    TSyntKeyMapping mapping;
    EXPECT_EQ(mapping.AsString(), "");
    // Items are present and one even has two keys, but without a command number nothing is
    // written.
    mapping.AddCommand(0, "", "", "", 0x41, 0x42);
    mapping.AddCommand(0, "", "", "", 0, 0);
    EXPECT_EQ(mapping.AsString(), "");
}

TEST(AsString, RoundTripRestoresKeystrokesOnly)
{
    TSyntKeyMapping source;
    FillDefaultKeyMapping(&source);
    // The user's own bindings: a key changed, one removed, a three-key chord, optional modifiers.
    TvxCommandItem *find = source.FindCommand(600);
    find->KeyStrokes()->Clear();
    // Alt+F replaces the default keystroke, as the list was cleared just before.
    find->KeyStrokes()->AddChord(scAlt | 'F');
    source.FindCommand(301)->KeyStrokes()->Delete(1);
    // Built key by key, since Chord() has room for only two keys in its 32 bits.
    TKeyStroke *three = source.FindCommand(573)->KeyStrokes()->Add();
    for (TShortCut key : {CtrlK, CtrlO, KeyB})
        three->KeyDefs()->Add()->SetShortCut(key);
    // Set only to show at the end that the text has no place for this option.
    source.FindCommand(1)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->SetOptionalControlKeys(true);
    const QString text = source.AsString();

    // Starts from the full default table, so the text has to replace and remove keystrokes, not
    // merely add them to an empty mapping.
    TSyntKeyMapping target;
    FillDefaultKeyMapping(&target);
    TvxCommandItem *copy = target.FindCommand(301);
    // The next four changes give the target texts and a flag of its own, which reading must leave
    // alone because the text holds keystrokes only.
    copy->SetCaption("Kopieren");
    copy->SetCategory("Mine");
    copy->SetDisplayName("Copy it");
    copy->SetCustomizable(false);
    target.SetAsString(text);

    EXPECT_EQ(target.AsString(), text);
    for (int i = 0; i < source.Items()->Count(); ++i)
        EXPECT_EQ(KeyStrokeTexts(target.Items()->GetItem(i)), KeyStrokeTexts(source.Items()->GetItem(i)));
    EXPECT_EQ(KeyStrokeTexts(target.FindCommand(573)), Texts({"Ctrl+K \u00B7 Ctrl+O \u00B7 B"}));
    EXPECT_EQ(copy->Caption(), "Kopieren");
    EXPECT_EQ(copy->Category(), "Mine");
    EXPECT_EQ(copy->DisplayName(), "Copy it");
    EXPECT_FALSE(copy->Customizable());
    EXPECT_FALSE(target.FindCommand(1)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->OptionalControlKeys())
        << "OptionalControlKeys is not carried";
}

TEST(AsString, NamesOnlyWhatItHolds)
{
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    // 301 with no keystroke, then a command nobody knows (with one key), then 600 with Alt+F.
    mapping.SetAsString("2D01000000000000"
                        "3F420F00" "01000000" "01000000" "41000000"
                        "58020000" "01000000" "01000000" "46800000");
    EXPECT_EQ(mapping.FindCommand(301)->KeyStrokes()->Count(), 0);
    EXPECT_EQ(KeyStrokeTexts(mapping.FindCommand(600)), Texts({"Alt+F"}));
    EXPECT_EQ(KeyStrokeTexts(mapping.FindCommand(302)), Texts({"Ctrl+X", "Shift+Del"})) << "not named: kept";
    // The unknown command was skipped; reading does not add an item for it.
    EXPECT_EQ(mapping.Items()->Count(), 199);
    // Lower-case digits are hexadecimal digits too; the high half of a stored value is dropped.
    mapping.SetAsString("2d010000010000000100000043401200");
    EXPECT_EQ(KeyStrokeTexts(mapping.FindCommand(301)), Texts({"Ctrl+C"}));
}

// A text handed to the user with a huge number of keystrokes for one command reads, writes back
// the same, and is replaced and freed again, each in one pass over the keystrokes (taking them
// out one by one once walked all the others).
TEST(AsString, AHugeNumberOfKeystrokesReadsAndIsReplaced)
{
    constexpr int count = 150000;
    // Writes a number as the mapping does, low byte first with two upper-case digits each: 301
    // becomes "2D010000".
    auto hexWord = [](std::uint32_t value) {
        QString text;
        for (int shift = 0; shift < 32; shift += 8)
            text += QStringLiteral("%1").arg((value >> shift) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        return text;
    };
    QString text = hexWord(301) + hexWord(count);
    // Each keystroke is a count of one key and then that key, which runs from Ctrl+A (0x4041) to
    // Ctrl+Z and starts over.
    for (int i = 0; i < count; ++i)
        text += hexWord(1) + hexWord(0x4041 + std::uint32_t(i % 26));
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    mapping.SetAsString(text);
    ASSERT_EQ(mapping.FindCommand(301)->KeyStrokes()->Count(), count);
    // Checks the far end of the list: 149999 % 26 is 5, so the last key is 0x4046, Ctrl+F.
    EXPECT_EQ(mapping.FindCommand(301)->KeyStrokes()->GetItem(count - 1)->DisplayName(),
              platform::ShortCutToText(TShortCut(0x4041 + (count - 1) % 26)));
    // Uses contains and not equality, because the text also has records for the other commands of
    // the default table.
    EXPECT_TRUE(mapping.AsString().contains(text));
    // Replaces the whole long list with one keystroke in a single step; nothing of the old list
    // may remain.
    mapping.SetAsString(hexWord(301) + hexWord(1) + hexWord(1) + hexWord(0x4043));
    EXPECT_EQ(KeyStrokeTexts(mapping.FindCommand(301)), Texts({"Ctrl+C"}));
}

TEST(AsString, DamagedTextsChangeNothing)
{
    // Whole records to cut and spoil: 301 with its two default keystrokes, and 600 with Alt+F,
    // which is not its default. The damaged cases with an error put 600 first, so a reader that
    // applied records as it went would show itself by a changed 600.
    const QString record301 = "2D010000020000000100000043400000010000002D400000";
    const QString record600 = "58020000" "01000000" "01000000" "46800000";
    struct Case {
        const char *What;
        QString Text;
        bool RaisesError;
    };
    // K is the number of keystrokes and N the number of keys in one. FFFFFF00 reads as 16777215
    // keystrokes with two words left, FFFFFF7F as 0x7FFFFFFF, and FEFFFFFF as -2. A single odd
    // digit after complete records is ignored, but an odd length that cuts a record is an error.
    const Case cases[] = {
        {"one character", "2", false},
        {"empty", "", false},
        {"odd last digit after whole records", record600 + "5", false},
        {"odd length inside a record", record600 + record301.left(47), true},
        {"not a hexadecimal digit", record600 + record301.left(10) + "G" + record301.mid(11), true},
        {"a space", record600 + " " + record301.mid(1), true},
        {"a non-ASCII digit", record600 + QString(QChar(0x0663)) + record301.mid(1), true},
        {"cut in the command number", record600 + "2D01", true},
        {"cut after the command number", record600 + "2D010000", true},
        {"cut inside the keys", record600 + record301.left(40), true},
        {"K larger than what is left", record600 + "2D010000" "FFFFFF00" "01000000" "43400000", true},
        {"N larger than what is left", record600 + "2D010000" "01000000" "05000000" "43400000", true},
        {"huge N", record600 + "2D010000" "01000000" "FFFFFF7F", true},
        {"negative K", record600 + "2D010000" "FFFFFFFF", true},
        {"negative N", record600 + "2D010000" "01000000" "FEFFFFFF", true},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh mapping, so a change made by one cannot hide or cause a failure
        // in the next.
        TSyntKeyMapping mapping;
        FillDefaultKeyMapping(&mapping);
        TSyntKeyMapping before;
        before.Assign(&mapping);
        bool raised = false;
        try {
            mapping.SetAsString(c.Text);
        } catch (const platform::EReadError &e) {
            raised = true;
            EXPECT_TRUE(e.Message().startsWith("Invalid key mapping text: ")) << e.what();
        }
        EXPECT_EQ(raised, c.RaisesError) << c.What;
        // Covers the refused texts and the two that are too short to hold anything. Only the case
        // with the odd last digit reaches the other branch, where its record for 600 must have
        // been applied.
        if (c.RaisesError || c.Text.size() < 2) {
            EXPECT_EQ(mapping.AsString(), before.AsString()) << c.What << ": the whole text is refused";
        } else {
            EXPECT_EQ(KeyStrokeTexts(mapping.FindCommand(600)), Texts({"Alt+F"})) << c.What;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The key queue and chords in time

TEST(KeyQueue, ChordWithinTheInterval)
{
    Keyboard keyboard;
    const TSyntKeyMapping &mapping = *DefaultKeyMapping();
    keyboard.Press(CtrlK);
    // Ctrl+K alone belongs to no command; it is only the start of chords.
    EXPECT_EQ(keyboard.Command(mapping), 0);
    keyboard.Press(KeyB, 1000);
    EXPECT_EQ(keyboard.Command(mapping), 377) << "1000 ms is still in time";
    EXPECT_EQ(keyboard.Queue.Count(), 2) << "finding a command leaves the queue";

    // The long pause removes the keys of the first half, so this Ctrl+K begins a new attempt.
    keyboard.Press(CtrlK, 2000);
    // One millisecond over the limit is enough: Ctrl+K is dropped, B stands alone in the queue,
    // and B alone has no command.
    keyboard.Press(KeyB, 1001);
    EXPECT_EQ(keyboard.Command(mapping), 0);
    EXPECT_EQ(keyboard.Queue.Count(), 1) << "the queue was emptied before B";
}

TEST(KeyQueue, ChordAcrossTheWrapOfTheTickCount)
{
    Keyboard keyboard;
    // Close to the end of the 32-bit count: 0xFFFFFE00 + 0x300 wraps to 0x100. The unsigned
    // difference is still 0x300, or 768 ms, which is within the limit; comparing the two times
    // directly would go wrong here.
    keyboard.Clock.Set(0xFFFFFE00u);
    keyboard.Press(CtrlK, 0);
    keyboard.Press(KeyB, 0x300); // the count wrapped to 0x100
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 377);
}

TEST(KeyQueue, NoTimeOutWithIntervalZero)
{
    Keyboard keyboard;
    // Zero switches the time limit off; the gap below is more than a day.
    keyboard.Queue.SetMaxInterval(0);
    keyboard.Press(CtrlK);
    keyboard.Press(KeyB, 100000000);
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 377);
}

TEST(KeyQueue, SizeOneKeepsSingleKeysOnly)
{
    Keyboard keyboard;
    // With room for one key, B pushes Ctrl+K out and no chord can be completed, while single keys
    // such as Ctrl+C still work.
    keyboard.Queue.SetMaxQueueSize(1);
    keyboard.Press(CtrlK);
    keyboard.Press(KeyB);
    EXPECT_EQ(keyboard.Queue.Count(), 1);
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 0);
    keyboard.Press(scCtrl | 'C');
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 301);
}

TEST(KeyQueue, SizeBelowOneIsRefused)
{
    TKeyQueue queue;
    // Zero and a negative size must both raise, and the size in force has to remain the default of
    // 3 afterwards.
    for (int bad : {0, -1}) {
        try {
            queue.SetMaxQueueSize(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "MaxQueueSize should be greater 1");
        }
        EXPECT_EQ(queue.MaxQueueSize(), 3);
    }
    queue.SetMaxQueueSize(1);
    EXPECT_EQ(queue.MaxQueueSize(), 1);
}

TEST(KeyQueue, KeepsTheNewestKeys)
{
    Keyboard keyboard;
    // Four keys for a queue that holds three, so A, the oldest, falls out.
    for (TShortCut key : {TShortCut('A'), TShortCut('B'), TShortCut('C'), TShortCut('D')})
        keyboard.Press(key);
    ASSERT_EQ(keyboard.Queue.Count(), 3);
    // Index 0 is the newest key and higher indexes go back in time; an index equal to Count is an
    // error.
    EXPECT_EQ(keyboard.Queue.Keys(0), 'D');
    EXPECT_EQ(keyboard.Queue.Keys(2), 'B');
    EXPECT_THROW(keyboard.Queue.Keys(3), EListError);
    keyboard.Queue.Clear();
    EXPECT_EQ(keyboard.Queue.Count(), 0);

    TKeyQueue copy;
    keyboard.Queue.SetMaxInterval(250);
    // Puts a key into the source queue, so that the empty copy below means something.
    keyboard.Press('E');
    copy.Assign(&keyboard.Queue);
    EXPECT_EQ(copy.MaxInterval(), 250);
    EXPECT_EQ(copy.Count(), 0) << "the keys are not copied";
}

TEST(KeyQueue, ChordNoLongerMatchesAfterAnotherKey)
{
    Keyboard keyboard;
    keyboard.Press(CtrlK);
    keyboard.Press(KeyB);
    // A chord must end with the newest key. The last two keys are now B and B, so the Ctrl+K
    // before them no longer helps.
    keyboard.Press(KeyB);
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 0);
    keyboard.Press(CtrlK);
    // The queue holds B, Ctrl+K and K; the chord of 378 matches the two newest, and the B in front
    // is not looked at.
    keyboard.Press(KeyK);
    EXPECT_EQ(keyboard.Command(*DefaultKeyMapping()), 378) << "older keys beyond the chord do not matter";
}

// ---------------------------------------------------------------------------------------------
// Matching

TEST(Matching, UseFirstControlKeys)
{
    TSyntKeyMapping mapping;
    // A copy, because the option set below would otherwise change the shared default mapping for
    // other tests.
    mapping.Assign(DefaultKeyMapping());
    Keyboard keyboard;
    keyboard.Press(CtrlK);
    keyboard.Press(CtrlB);
    EXPECT_EQ(keyboard.Command(mapping), 335) << "Ctrl+B alone deletes to the line begin";
    // With this option the modifiers of every key after the first are ignored, so Ctrl+B counts as
    // the B of the chord. The chord then wins over the single Ctrl+B because it is longer. The
    // queue is the same as before.
    mapping.SetUseFirstControlKeys(true);
    EXPECT_EQ(keyboard.Command(mapping), 377);
    keyboard.Press(CtrlO, 10);
    keyboard.Press(scShift | scCtrl | 'C', 10);
    EXPECT_EQ(keyboard.Command(mapping), 375);
    keyboard.Press(scCtrl | 'K', 10);
    // Alt on the second key is ignored in the same way as Ctrl.
    keyboard.Press(scAlt | 'B', 10);
    EXPECT_EQ(keyboard.Command(mapping), 377);
    // Shift+K is not Ctrl+K, and the option does not relax the first key, so no chord begins.
    keyboard.Press(scShift | 'K', 10);
    keyboard.Press(KeyB, 10);
    EXPECT_EQ(keyboard.Command(mapping), 0) << "the first key keeps its modifiers";
}

TEST(Matching, OptionalControlKeys)
{
    TSyntKeyMapping mapping;
    // The option belongs to a single key: command 10 has it on its only key, and command 20 on the
    // first key of its chord but not on the second.
    TvxCommandItem *any = mapping.AddCommand(10, "", "", "Any F5", 0x74, 0);
    any->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->SetOptionalControlKeys(true);
    TvxCommandItem *chord = mapping.AddCommand(20, "", "", "Any Q then W", Chord('Q', 'W'), 0);
    chord->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->SetOptionalControlKeys(true);

    Keyboard keyboard;
    // No modifier, each one alone, and all three together.
    for (TShortCut modifiers : {TShortCut(0), scShift, scCtrl, scAlt, TShortCut(scShift | scCtrl | scAlt)}) {
        keyboard.Press(modifiers | 0x74);
        EXPECT_EQ(keyboard.Command(mapping), 10) << std::hex << modifiers;
        keyboard.Press(modifiers | 'Q');
        keyboard.Press('W');
        EXPECT_EQ(keyboard.Command(mapping), 20) << std::hex << modifiers;
        keyboard.Press('Q');
        keyboard.Press(modifiers | 'W');
        // The modifier is now on W, whose option is not set, so the chord is found only in the
        // round without modifiers.
        EXPECT_EQ(keyboard.Command(mapping), modifiers == 0 ? 20 : 0) << "only the first key is optional";
    }
}

TEST(Matching, LongestMatchWinsThenTheEarlierItem)
{
    TSyntKeyMapping mapping;
    // Commands 1 and 3 share the key B, and the chord of command 2 ends in B, so one press can
    // match all three.
    mapping.AddCommand(1, "", "", "B alone", KeyB, 0);
    mapping.AddCommand(2, "", "", "Ctrl+K then B", Chord(CtrlK, KeyB), 0);
    mapping.AddCommand(3, "", "", "Also B", KeyB, 0);
    Keyboard keyboard;
    keyboard.Press(CtrlK);
    keyboard.Press(KeyB);
    // The chord matches two keys and the others one, so it wins although command 1 stands before
    // it.
    EXPECT_EQ(keyboard.Command(mapping), 2);
    EXPECT_EQ(mapping.FindItemByKeys(keyboard.Queue), mapping.FindCommand(2));
    // After this B the newest keys are B and B: the chord is out, and commands 1 and 3 remain with
    // one key each.
    keyboard.Press(KeyB);
    EXPECT_EQ(keyboard.Command(mapping), 1) << "equal lengths: the earlier item";
    keyboard.Queue.Clear();
    // An empty queue matches nothing; the item lookup answers null and the command lookup 0.
    EXPECT_EQ(mapping.FindItemByKeys(keyboard.Queue), nullptr);
    EXPECT_EQ(keyboard.Command(mapping), 0);
}

TEST(Matching, Duplicates)
{
    struct Case {
        const char *What;
        std::function<void(TSyntKeyMapping &)> Build;
        int Command;          // of the item named, 0 when there is no duplicate
        int KeyStrokeIndex;
        const char *Message;
    };
    // Sets the option on the first key of the command's first keystroke; the command must already
    // have been added.
    auto optional = [](TSyntKeyMapping &m, int command) {
        m.FindCommand(command)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->SetOptionalControlKeys(true);
    };
    const Case cases[] = {
        {"two items on one key",
         [](TSyntKeyMapping &m) {
             // Second has A at index 0 and Ctrl+A at index 1. The error names the later item and
             // the index of its repeated keystroke, which is 1.
             m.AddCommand(1, "", "", "First", 0x4041, 0);
             m.AddCommand(2, "", "", "Second", 0x41, 0x4041);
             m.AddCommand(3, "", "", "Third", 0x42, 0);
         },
         2, 1, "Command \"Second\" has duplicated keystroke \"Ctrl+A\""},
        {"the same chord twice",
         [](TSyntKeyMapping &m) {
             m.AddCommand(1, "", "", "First", Chord(CtrlK, KeyB), 0);
             m.AddCommand(2, "", "", "Second", Chord(CtrlK, KeyB), 0);
         },
         2, 0, "Command \"Second\" has duplicated keystroke \"Ctrl+K \u00B7 B\""},
        {"one item with the key twice",
         [](TSyntKeyMapping &m) { m.AddCommand(1, "", "", "Only", 0x41, 0x41); },
         1, 0, "Command \"Only\" has duplicated keystroke \"A\""},
        {"the later pair is named first",
         [](TSyntKeyMapping &m) {
             // There are two duplicates here, A in First and Second and B in Second and Third;
             // only one is reported, and it is the one nearer the end of the table.
             m.AddCommand(1, "", "", "First", 0x41, 0);
             m.AddCommand(2, "", "", "Second", 0x41, 0x42);
             m.AddCommand(3, "", "", "Third", 0x42, 0);
         },
         3, 0, "Command \"Third\" has duplicated keystroke \"B\""},
        {"differing only in OptionalControlKeys",
         [optional](TSyntKeyMapping &m) {
             // Both items use A, but keys that differ in this option are not equal for the check.
             m.AddCommand(1, "", "", "First", 0x41, 0);
             m.AddCommand(2, "", "", "Second", 0x41, 0);
             optional(m, 2);
         },
         0, 0, ""},
        {"a prefix of a chord",
         [](TSyntKeyMapping &m) {
             // Ctrl+K is how the chord begins, yet only whole keystrokes of the same length can be
             // duplicates.
             m.AddCommand(1, "", "", "First", CtrlK, 0);
             m.AddCommand(2, "", "", "Second", Chord(CtrlK, KeyB), 0);
         },
         0, 0, ""},
        {"the same keys in another order",
         [](TSyntKeyMapping &m) {
             m.AddCommand(1, "", "", "First", Chord(CtrlK, KeyB), 0);
             m.AddCommand(2, "", "", "Second", Chord(KeyB, CtrlK), 0);
         },
         0, 0, ""},
    };
    for (const Case &c : cases) {
        TSyntKeyMapping mapping;
        c.Build(mapping);
        if (c.Command == 0) {
            EXPECT_NO_THROW(mapping.CheckDuplicates()) << c.What;
            continue;
        }
        try {
            mapping.CheckDuplicates();
            // Reached only if CheckDuplicates returned normally, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE() << c.What << ": no duplicate found";
        } catch (const EDuplicateKeyStroke &e) {
            // The exception carries the item itself and the index of the keystroke, so a caller
            // can lead the user to it without taking the message apart.
            EXPECT_EQ(e.Item, mapping.FindCommand(c.Command)) << c.What;
            EXPECT_EQ(e.KeyStrokeIndex, c.KeyStrokeIndex) << c.What;
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << c.What;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup, events, copies

TEST(Lookup, FindCommandFollowsEveryChange)
{
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    TvxCommandItems *items = mapping.Items();
    EXPECT_EQ(mapping.FindCommand(301)->Caption(), "&Copy");
    EXPECT_EQ(mapping.FindCommand(12345), nullptr);

    // The item joins the collection without its number and gets it in a second step; the lookup
    // has to follow that later change too.
    TvxCommandItem *added = items->Add();
    added->SetCommand(12345);
    EXPECT_EQ(mapping.FindCommand(12345), added);

    // After the change the old number must give null and not the item that once had it.
    mapping.FindCommand(301)->SetCommand(3010); // renamed
    EXPECT_EQ(mapping.FindCommand(301), nullptr);
    EXPECT_EQ(mapping.FindCommand(3010)->Caption(), "&Copy");

    items->Delete(mapping.FindCommand(3010)->Index());
    EXPECT_EQ(mapping.FindCommand(3010), nullptr);
    // Deletes the item directly and not through the collection; it has to take itself out of the
    // list and out of the lookup.
    delete mapping.FindCommand(12345);
    EXPECT_EQ(mapping.FindCommand(12345), nullptr);
    // 199 rows, plus the one added, less the two deleted.
    EXPECT_EQ(items->Count(), 198);

    // Inside an update block the changes are not reported, the answers still follow them.
    items->BeginUpdate();
    mapping.FindCommand(302)->SetCommand(3020);
    EXPECT_EQ(mapping.FindCommand(3020)->Caption(), "Cu&t");
    // A second change after a lookup within the same block: an answer remembered from the lookup
    // of 3020 would be out of date here.
    mapping.FindCommand(303)->SetCommand(3030);
    EXPECT_EQ(mapping.FindCommand(3030)->Caption(), "&Paste");
    items->EndUpdate();
    EXPECT_EQ(mapping.FindCommand(3030)->Caption(), "&Paste");
    EXPECT_EQ(mapping.FindCommand(303), nullptr);

    // Two items with one number: the first in table order answers, also after a move.
    TvxCommandItem *twin = mapping.AddCommand(304, "", "Twin", "", 0);
    // The twin was appended at the end, so the original Undo command comes first and answers.
    EXPECT_EQ(mapping.FindCommand(304)->Caption(), "&Undo");
    // Moving an item changes no number, but it changes which of the two is first, so the lookup
    // must notice it as well.
    twin->SetIndex(0);
    EXPECT_EQ(mapping.FindCommand(304), twin);
    items->Clear();
    EXPECT_EQ(mapping.FindCommand(304), nullptr);
}

TEST(Lookup, DoExecuteCommandAnswersTheHandler)
{
    TSyntKeyMapping mapping;
    QObject sender;
    EXPECT_FALSE(mapping.DoExecuteCommand(&sender, 301)) << "without a handler nothing is handled";

    std::vector<std::tuple<QObject *, int, QVariant>> calls;
    // The lambda is wrapped in std::function explicitly, because std::any gives a value back only
    // under the exact type it was stored with.
    mapping.SetOnExecuteCommand(TMethod(
        "KeyMapExecute", std::any(std::function<TExecuteCommandProc>(
                             [&](QObject *Sender, int Command, const QVariant &Data, bool &Handled) {
                                 EXPECT_FALSE(Handled) << "Handled starts False";
                                 calls.emplace_back(Sender, Command, Data);
                                 // Only 341 is marked as handled. For 301 the handler is called
                                 // all the same, but DoExecuteCommand returns false.
                                 Handled = Command == 341;
                             }))));
    EXPECT_FALSE(mapping.DoExecuteCommand(&sender, 301));
    EXPECT_TRUE(mapping.DoExecuteCommand(&sender, 341, QVariant(QChar('x'))));
    // Counts the two calls made with a handler; the first attempt, made before one was set, must
    // have left no trace.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::get<0>(calls[1]), &sender);
    EXPECT_EQ(std::get<1>(calls[1]), 341);
    EXPECT_EQ(std::get<2>(calls[1]).value<QChar>(), QChar('x'));
}

TEST(Lookup, AssignCopiesItemsDeeply)
{
    TSyntKeyMapping source;
    FillDefaultKeyMapping(&source);
    source.SetUseFirstControlKeys(true);
    // Gives the source a handler, so that its absence in the copy is a result and not the starting
    // state.
    source.SetOnExecuteCommand(TMethod("Handler", std::any(std::function<TExecuteCommandProc>(
                                                      [](QObject *, int, const QVariant &, bool &Handled) {
                                                          Handled = true;
                                                      }))));
    source.FindCommand(1)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->SetOptionalControlKeys(true);

    TSyntKeyMapping copy;
    copy.Assign(&source);
    EXPECT_TRUE(copy.UseFirstControlKeys());
    EXPECT_FALSE(copy.OnExecuteCommand().Assigned()) << "the handler is not copied";
    EXPECT_EQ(copy.AsString(), source.AsString());
    EXPECT_TRUE(copy.FindCommand(1)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(0)->OptionalControlKeys());
    EXPECT_FALSE(copy.FindCommand(17)->Customizable());
    EXPECT_EQ(copy.FindCommand(377)->Caption(), "Mark Selection Start");
    EXPECT_EQ(copy.FindCommand(377)->Category(), "Selection modes");

    // Changing the source after the copy would show in both if they shared keystroke objects.
    source.FindCommand(301)->KeyStrokes()->Clear(); // the copy holds its own keystrokes
    EXPECT_EQ(copy.FindCommand(301)->KeyStrokes()->Count(), 2);
    EXPECT_NE(copy.FindCommand(301), source.FindCommand(301));
}

TEST(Lookup, PublishedAsDeclared)
{
    // CheckPublishedProperties returns a list of complaints, so an empty list means that the class
    // is in order.
    for (const QMetaObject *meta : {&TSyntKeyMapping::staticMetaObject, &TvxCommandItem::staticMetaObject,
                                    &TKeyStroke::staticMetaObject, &TKeyDef::staticMetaObject,
                                    &TKeyQueue::staticMetaObject})
        EXPECT_EQ(platform::CheckPublishedProperties(meta), QStringList()) << meta->className();
    QStringList names;
    const QMetaObject &item = TvxCommandItem::staticMetaObject;
    // Starts at the first published property and skips the inherited ones before it. The order is
    // compared as well, not only the names.
    for (int i = platform::PublishedBegin(); i < item.propertyCount(); ++i)
        names << item.property(i).name();
    EXPECT_EQ(names, QStringList({"Command", "KeyStrokes", "Customizable", "Caption", "Category", "DisplayName"}));
    const QMetaObject &mapping = TSyntKeyMapping::staticMetaObject;
    const QMetaProperty asString = mapping.property(mapping.indexOfProperty("AsString"));
    EXPECT_FALSE(asString.isStored()) << "AsString is not stored in form streams";
}

// ---------------------------------------------------------------------------------------------
// Keys pressed in a real widget

namespace {

// A widget that runs what its keys map to, as an editor control does.
class TKeyTarget : public QWidget {
public:
    // Keeps a reference and not a copy, so the mapping must outlive the widget.
    explicit TKeyTarget(const TSyntKeyMapping &Mapping) : FMapping(Mapping) {}
    std::vector<int> Commands;

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        const TShortCut key = platform::ShortCutFromKeyEvent(*Event);
        // A modifier pressed alone gives 0 and must not enter the queue. Otherwise Shift pressed
        // between Ctrl+K and B would stand between the two keys of the chord.
        if (key == 0)
            return;
        FQueue.Add(key);
        // 0 means that the keys so far make no command, such as after the first key of a chord.
        if (const int command = FMapping.GetCommandByKeys(FQueue))
            Commands.push_back(command);
    }

private:
    const TSyntKeyMapping &FMapping;
    TKeyQueue FQueue;
};

struct WidgetKeys : ::testing::Test {
    // QApplication keeps references to argc and argv, so they are members declared before app and
    // live longer than it does. The null at the end of argv is the usual terminator.
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    // Stands still unless a test advances it, so a slow run cannot break a chord by taking too
    // long.
    TTestClock clock{1000};
    TClockGuard guard{clock};
};

} // namespace

TEST_F(WidgetKeys, KeysTypedIntoAWidgetRunTheirCommands)
{
    TKeyTarget target(*DefaultKeyMapping());
    target.show();
    QTest::keyClick(&target, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift with the 1 key arrives from Qt as an exclamation mark; it must still be read as
    // Shift+Ctrl+1, the key of command 412.
    QTest::keyClick(&target, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_F3);
    QTest::keyClick(&target, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&target, Qt::Key_Shift, Qt::ShiftModifier); // a modifier alone does not count
    QTest::keyClick(&target, Qt::Key_B);
    // With Meta held the key selects nothing, so the list below ends with the 377 of the chord.
    QTest::keyClick(&target, Qt::Key_A, Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_EQ(target.Commands, std::vector<int>({301, 301, 351, 412, 526, 700, 606, 377}));

    target.Commands.clear();
    QTest::keyClick(&target, Qt::Key_K, Qt::ControlModifier);
    // One millisecond more than the queue allows between two keys, so B arrives alone and runs
    // nothing.
    clock.Advance(1001);
    QTest::keyClick(&target, Qt::Key_B);
    EXPECT_EQ(target.Commands, std::vector<int>()) << "too late for the chord";
}

// The shell's mapping may also stand in a form stream: items, keystrokes and their options are
// written and read back; AsString is not written.
TEST(Lookup, StreamsAsAComponent)
{
    TSyntKeyMapping source;
    source.setObjectName("KeyMapping1");
    source.AddCommand(301, "Standard actions", "&Copy", "Copy selection to clipboard", 0x4043, 0x402D);
    source.AddCommand(377, "Selection modes", "Mark Selection Start", "Marks the beginning of a block",
                      Chord(CtrlK, KeyB), 0);
    // The -1 in place of a shortcut makes a command that the user cannot customize, as the check
    // on the target shows.
    source.AddCommand(17, "Navigation, no select", "", "Move cursor to specified position", -1);
    // Set on the second key of the chord, so the stream has to keep the option for each key
    // separately.
    source.FindCommand(377)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(1)->SetOptionalControlKeys(true);
    source.SetUseFirstControlKeys(true);
    const QByteArray text = platform::WriteComponentText(&source);
    EXPECT_FALSE(text.contains("AsString")) << text.toStdString();
    // 16451 is 0x4043, Ctrl+C; the stream writes shortcuts as decimal numbers.
    EXPECT_TRUE(text.contains("ShortCut = 16451")) << text.toStdString();

    // Starts empty, so all that the checks below find was created from the stream.
    TSyntKeyMapping target;
    platform::ReadComponentText(&target, text);
    EXPECT_EQ(target.AsString(), source.AsString());
    EXPECT_TRUE(target.UseFirstControlKeys());
    EXPECT_TRUE(target.FindCommand(377)->KeyStrokes()->GetItem(0)->KeyDefs()->GetItem(1)->OptionalControlKeys());
    EXPECT_FALSE(target.FindCommand(17)->Customizable());
    EXPECT_EQ(target.FindCommand(301)->Caption(), "&Copy");
    EXPECT_EQ(target.FindCommand(17)->DisplayName(), "Move cursor to specified position");
    // Writing the target again must give the same text, which also covers what is not checked one
    // by one, such as the object name that was set only on the source.
    EXPECT_EQ(platform::WriteComponentText(&target), text);
}
