// The macro recorder on a real editor control: what it records of the commands run through
// ExecuteCommand, how it plays them back, its states, and the macro file and stream format.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxMacroRec.h"
#include "vxMemoStrings.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "ScriptedPrompts.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A tool after the recorder that sees the commands the control runs, as a user's command would:
// 17 moves the caret to its point; Throws makes one command raise.
class Seen : public QObject, public IvxCommandHook {
    Q_OBJECT
public:
    // Keeps a reference, so Memo has to outlive this object.
    explicit Seen(TCustomSyntaxMemo &Memo) : FMemo(Memo) {}

    QList<QPair<int, QVariant>> Commands;
    // Empty means that no command raises. When set, it applies to each run of that command until
    // it is reset.
    std::optional<int> Throws;

    void BeforeCommand(int Command, const QVariant &Data, bool &) override
    {
        // Noted before the throw below, so a command that raises still appears as the last entry
        // of the list.
        Commands.append({Command, Data});
        if (Throws && *Throws == Command)
            throw Exception(QStringLiteral("command failed"));
        // Moving the caret here makes later relative points depend on earlier ones, as they do in
        // real use. Data without a point converts to (0, 0), so a bare 17 sends the caret to the
        // origin.
        if (Command == 17)
            FMemo.SetCaretPos(Data.toPoint());
    }
    void AfterCommand(int, const QVariant &, bool &) override {}
    void CommandEnabled(int, const QVariant &, bool &) override {}

    QList<int> Numbers() const
    {
        QList<int> numbers;
        for (const auto &command : Commands)
            numbers.append(command.first);
        return numbers;
    }

private:
    TCustomSyntaxMemo &FMemo;
};

using Events = QList<QPair<int, QString>>;

// Copies the events into plain pairs, so that a whole macro can be compared in one EXPECT_EQ and
// printed on failure.
Events EventsOf(const TMacroRecord &Macro)
{
    Events events;
    for (int i = 0; i < Macro.Count(); ++i)
        events.append({Macro.Events(i).Command, Macro.Events(i).Data});
    return events;
}

// Every macro as "name: command=data, ...".
QStringList Dump(const TvxMacroRecorder &Recorder)
{
    QStringList out;
    for (int m = 0; m < Recorder.Count(); ++m) {
        QStringList events;
        for (const auto &event : EventsOf(*Recorder.Items(m)))
            events << QStringLiteral("%1=%2").arg(event.first).arg(event.second);
        out << Recorder.Items(m)->Name + QStringLiteral(": ") + events.join(QStringLiteral(", "));
    }
    return out;
}

std::unique_ptr<TMacroRecord> Macro(const QString &Name, const Events &List)
{
    auto macro = std::make_unique<TMacroRecord>();
    macro->Name = Name;
    for (const auto &event : List)
        macro->AddEvent(event.first, event.second);
    return macro;
}

QByteArray Hex(const char *Text)
{
    // The spaces in the test data just group the fields and are removed here. An empty text gives
    // an empty array, which stands for an empty stream.
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

class MacroRecorder : public memotest::WithApp, public ::testing::Test {
protected:
    MacroRecorder()
    {
        Memo.GetLines()->SetTextStr(QStringLiteral("0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n"));
        // The recorder is attached before Tool, so it sees each command first. What it handles
        // itself, such as 570 to 573 while active, does not reach Tool.
        Recorder.SetSyntMemo(&Memo);
        Memo.AddPlugin(&Tool);
    }

    // Declared first because the other two are tied to it. Members are destroyed in reverse order,
    // so the control outlives both the recorder and Tool.
    TSyntaxMemo Memo;
    TvxMacroRecorder Recorder;
    Seen Tool{Memo};
};

TEST_F(MacroRecorder, RecordsCommandDataAsTextAndPlaysItRelativeToTheCaret)
{
    Memo.SetCaretPos(QPoint(2, 1));
    Memo.ExecuteCommand(cmdStartMacro);
    Memo.ExecuteCommand(cmdGotoXY, QPoint(5, 2)); // three columns right, one line down
    // Measured from (5, 2), where the previous command has just put the caret, and not from the
    // starting point: (4, 2) becomes "-1;0".
    Memo.ExecuteCommand(cmdDropMarker, QPoint(4, 2));
    Memo.ExecuteCommand(cmdDropMarker);
    Memo.ExecuteCommand(cmdChar, QVariant::fromValue(uint('x')));
    // The data is one code point, but its recorded text is a surrogate pair of two QChars. Playing
    // has to join the pair again.
    Memo.ExecuteCommand(cmdChar, QVariant::fromValue(uint(0x1F600)));
    Memo.ExecuteCommand(cmdString, QStringLiteral("ab"));
    Memo.ExecuteCommand(cmdLeft);
    Memo.ExecuteCommand(cmdGotoXY); // no point: nothing to measure
    Memo.ExecuteCommand(cmdStopMacro);
    ASSERT_EQ(Recorder.Count(), 1);
    EXPECT_EQ(Recorder.Items(0)->Name, QString());
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(EventsOf(*Recorder.Items(0)),
              (Events{{17, "3;1"}, {430, "-1;0"}, {430, ""}, {341, "x"}, {341, smiley}, {342, "ab"}, {1, ""}, {17, ""}}));
    // The start and stop commands are in neither list: the recorder consumes them, and they are
    // not part of the macro.
    EXPECT_EQ(Tool.Numbers(), (QList<int>{17, 430, 430, 341, 341, 342, 1, 17})) << "the commands still ran";

    // Played from elsewhere, every point is relative to the caret of the moment.
    Tool.Commands.clear();
    Memo.SetCaretPos(QPoint(0, 0));
    EXPECT_TRUE(Recorder.Play(0));
    // From (3, 1), "x" adds one column, the pair two and "ab" two, which gives column 8; command 1
    // then steps back to 7. The closing 17 has empty data and so stays at the caret.
    EXPECT_EQ(Memo.CaretPos(), QPoint(7, 1)) << "moved to (3, 1), typed \"x\", a pair and \"ab\", then one left by command 1";
    ASSERT_EQ(Tool.Commands.size(), 8);
    EXPECT_EQ(Tool.Commands[0].second, QVariant(QPoint(3, 1)));
    EXPECT_EQ(Tool.Commands[1].second, QVariant(QPoint(2, 1)));
    EXPECT_EQ(Tool.Commands[2].second, QVariant(QPoint(3, 1))) << "empty data is the caret itself";
    EXPECT_EQ(Tool.Commands[3].second, QVariant::fromValue(uint('x')));
    EXPECT_EQ(Tool.Commands[4].second, QVariant::fromValue(uint(0x1F600))) << "one code point, not half a pair";
    EXPECT_EQ(Tool.Commands[5].second, QVariant(QStringLiteral("ab")));
    EXPECT_FALSE(Tool.Commands[6].second.isValid());
    EXPECT_EQ(Tool.Commands[7].second, QVariant(QPoint(7, 1)));
    EXPECT_FALSE(Recorder.IsPlaying());
}

TEST_F(MacroRecorder, PlayMacroCommandPlaysByNameAndNestedPlayingStopsAtTheSecondAttempt)
{
    // The two macros call each other. Playing A enters B, B's call of A is refused because A is
    // still playing, B goes on with 3, and A finishes with 2.
    Recorder.Add(Macro("A", {{573, "B"}, {2, ""}}));
    Recorder.Add(Macro("B", {{573, "A"}, {3, ""}}));

    EXPECT_TRUE(Recorder.Play(0));
    EXPECT_EQ(Tool.Numbers(), (QList<int>{3, 2})) << "A plays B, B's attempt to play A is refused";

    Tool.Commands.clear();
    EXPECT_TRUE(Recorder.PlayByName(QString())) << "the last macro";
    // B is the last macro, so the roles are swapped: A's command 2 comes first, then B's 3.
    // Command 573 itself does not show up.
    EXPECT_EQ(Tool.Numbers(), (QList<int>{2, 3}));
    EXPECT_FALSE(Recorder.PlayByName(QStringLiteral("C")));
    EXPECT_FALSE(Recorder.PlayByName(QStringLiteral("a"))) << "names compare case-sensitively";

    // The command: data is the name, none plays the last macro; the command itself goes no further.
    Tool.Commands.clear();
    Memo.ExecuteCommand(cmdPlayMacro, QStringLiteral("A"));
    Memo.ExecuteCommand(cmdPlayMacro);
    // Playing A by name gives 3 and 2; without data the last macro, B, plays and gives 2 and 3.
    EXPECT_EQ(Tool.Numbers(), (QList<int>{3, 2, 2, 3}));

    // While recording, 573 is recorded with its name; what it plays is not.
    Tool.Commands.clear();
    Memo.ExecuteCommand(cmdStartMacro);
    Memo.ExecuteCommand(cmdPlayMacro, QStringLiteral("A"));
    EXPECT_EQ(Tool.Numbers(), (QList<int>{3, 2}));
    // The recording holds the call and not the commands 3 and 2 that it ran, so playing it later
    // uses whatever macro is then called "A".
    EXPECT_EQ(EventsOf(*Recorder.Recording()), (Events{{573, "A"}}));
    EXPECT_TRUE(Recorder.Play(1)) << "a direct Play while recording";
    EXPECT_EQ(EventsOf(*Recorder.Recording()), (Events{{573, "A"}})) << "nothing recorded while playing";
    Memo.ExecuteCommand(cmdStopMacro);
    ASSERT_EQ(Recorder.Count(), 3);
    EXPECT_EQ(EventsOf(*Recorder.Items(2)), (Events{{573, "A"}}));
}

TEST_F(MacroRecorder, GoToLineIsSkippedAndARaisingCommandEndsThePlaying)
{
    Recorder.Add(Macro("m", {{564, ""}, {5, ""}, {99, ""}, {6, ""}}));
    Recorder.Add(Macro("outer", {{573, "m"}, {7, ""}}));
    EXPECT_TRUE(Recorder.Play(0));
    // Command 564 is left out of the playing, and the events after it still run.
    EXPECT_EQ(Tool.Numbers(), (QList<int>{5, 99, 6}));

    Tool.Commands.clear();
    Tool.Throws = 99;
    // The exception passes out through both macros. Commands 6 of "m" and 7 of "outer" are not
    // reached, and both playing marks must be cleared on the way, or the second Play would be
    // refused.
    EXPECT_THROW(Recorder.Play(1), Exception);
    EXPECT_EQ(Tool.Numbers(), (QList<int>{5, 99}));
    EXPECT_FALSE(Recorder.IsPlaying());
    Tool.Throws.reset();
    Tool.Commands.clear();
    EXPECT_TRUE(Recorder.Play(1)) << "neither macro is left marked as playing";
    EXPECT_EQ(Tool.Numbers(), (QList<int>{5, 99, 6, 7}));
}

TEST_F(MacroRecorder, NothingPlaysWithoutEventsOrControl)
{
    Recorder.Add(Macro("empty", {}));
    Recorder.Add(Macro("one", {{5, ""}}));
    EXPECT_FALSE(Recorder.Play(0));
    // Valid indexes are 0 and 1. One past the end and a negative index answer false instead of
    // raising, the same as an empty macro.
    EXPECT_FALSE(Recorder.Play(2));
    EXPECT_FALSE(Recorder.Play(-1));
    Recorder.SetSyntMemo(nullptr);
    EXPECT_FALSE(Recorder.Play(1));
    EXPECT_TRUE(Tool.Commands.isEmpty());
}

TEST_F(MacroRecorder, MacroCommandsAreEnabledByState)
{
    struct Row {
        const char *State;
        std::function<void()> Enter;
        bool Start, Stop, Cancel, Play;
    };
    // The rows build on each other: each Enter starts from the state the row before left, so their
    // order matters. Stop needs at least one recorded command, while Cancel just needs a
    // recording. Disallowing recording also drops the one in progress, which lets Play come back
    // on. In the last row the recorder no longer answers, so the control's own state shows.
    const std::vector<Row> rows = {
        {"idle, no macros", [] {}, true, false, false, false},
        {"recording, nothing yet", [&] { Recorder.StartRecord(); }, false, false, true, false},
        {"recording one command", [&] { Memo.ExecuteCommand(cmdWordLeft); }, false, true, true, false},
        {"idle with a macro", [&] { Recorder.StopRecord(); }, true, false, false, true},
        {"recording with a macro", [&] { Recorder.StartRecord(); }, false, false, true, false},
        {"record not allowed", [&] { Recorder.SetAllowRecord(false); }, false, false, false, true},
        {"inactive: left as they are", [&] { Recorder.SetActive(false); }, true, true, true, true},
    };
    for (const Row &row : rows) {
        row.Enter();
        EXPECT_EQ(Memo.CommandEnabled(570), row.Start) << row.State;
        EXPECT_EQ(Memo.CommandEnabled(571), row.Stop) << row.State;
        EXPECT_EQ(Memo.CommandEnabled(572), row.Cancel) << row.State;
        EXPECT_EQ(Memo.CommandEnabled(573), row.Play) << row.State;
    }
}

TEST_F(MacroRecorder, StatesChangesAndTheModifiedFlag)
{
    QStringList changes;
    Recorder.SetOnChange(TMethod(QStringLiteral("Changed"), std::function<void(QObject *)>([&](QObject *Sender) {
        changes << (Sender == &Recorder ? QStringLiteral("change") : QStringLiteral("other"));
    })));

    // An empty recording: the command does not keep it, StopRecord does.
    Memo.ExecuteCommand(cmdStartMacro);
    EXPECT_TRUE(Recorder.IsRecording());
    // With nothing recorded the stop command is ignored and the recording goes on, which matches
    // its disabled state for an empty recording.
    Memo.ExecuteCommand(cmdStopMacro);
    EXPECT_TRUE(Recorder.IsRecording());
    EXPECT_FALSE(Recorder.Modified());
    Recorder.StopRecord();
    EXPECT_FALSE(Recorder.IsRecording());
    EXPECT_EQ(Recorder.Count(), 1);
    EXPECT_TRUE(Recorder.Modified());
    // The ignored stop command does not count as a change.
    EXPECT_EQ(changes.size(), 2) << "start and stop";

    // Empty bytes are a valid stream of no macros, so this also drops the empty macro kept above.
    // That is why the count further down is 1: just "x" is left.
    Recorder.LoadFromBytes(QByteArray());
    EXPECT_FALSE(Recorder.Modified()) << "a load clears it";
    Recorder.Add(Macro("x", {}));
    EXPECT_TRUE(Recorder.Modified());

    // Cancelling: the command, a new Active, any setting of AllowRecord.
    changes.clear();
    Memo.ExecuteCommand(cmdStartMacro);
    Memo.ExecuteCommand(cmdWordLeft);
    Memo.ExecuteCommand(cmdCancelMacro);
    EXPECT_FALSE(Recorder.IsRecording());
    Recorder.StartRecord();
    Recorder.SetActive(true);
    // Setting Active to the value it already has does nothing, whereas AllowRecord cancels even
    // when its value stays the same.
    EXPECT_TRUE(Recorder.IsRecording()) << "the same Active keeps it";
    Recorder.SetActive(false);
    EXPECT_FALSE(Recorder.IsRecording());
    Recorder.SetActive(true);
    Recorder.StartRecord();
    Recorder.SetAllowRecord(true);
    EXPECT_FALSE(Recorder.IsRecording()) << "setting AllowRecord always cancels";
    Recorder.SetAllowRecord(false);
    Recorder.StartRecord();
    EXPECT_FALSE(Recorder.IsRecording());
    // Three recordings were started and three cancelled, which makes six. The repeated Active and
    // the refused StartRecord report nothing.
    EXPECT_EQ(changes, (QStringList{"change", "change", "change", "change", "change", "change"}));
    EXPECT_EQ(Recorder.Count(), 1) << "cancelled recordings are dropped";

    // Inactive, the macro commands are not the recorder's and nothing is recorded.
    Recorder.SetAllowRecord(true);
    Recorder.SetActive(false);
    Tool.Commands.clear();
    Memo.ExecuteCommand(cmdStartMacro);
    EXPECT_FALSE(Recorder.IsRecording());
    // The recorder leaves 570 alone while it is inactive, so the command travels on to Tool like
    // an ordinary one.
    EXPECT_EQ(Tool.Numbers(), (QList<int>{570}));
}

TEST_F(MacroRecorder, DestroyingCancelsTheRecordingSilently)
{
    int changes = 0;
    TSyntaxMemo memo;
    // Held by pointer so that the recorder can be destroyed in the middle of the test while the
    // control lives on.
    auto recorder = std::make_unique<TvxMacroRecorder>();
    recorder->SetSyntMemo(&memo);
    recorder->SetOnChange(TMethod(QStringLiteral("Changed"), std::function<void(QObject *)>([&](QObject *) { ++changes; })));
    memo.ExecuteCommand(cmdStartMacro);
    EXPECT_TRUE(recorder->IsRecording());
    EXPECT_EQ(changes, 1);
    recorder.reset();
    EXPECT_EQ(changes, 1);
    // The recorder was the one plugin of this control, so 0 shows that it took itself out.
    // Otherwise the command below would reach a destroyed object.
    EXPECT_EQ(memo.PluginCount(), 0);
    memo.ExecuteCommand(cmdWordLeft); // nobody left to record it
}

// ---- The format ------------------------------------------------------------------------------------

TEST_F(MacroRecorder, GoldenBytes)
{
    Recorder.Add(Macro("m", {{342, "ab"}}));
    // All numbers are 32-bit little-endian, and text is UTF-16 with its length in units in front:
    // one macro, a name of length 1, "m", one event, command 342 (0x156), data of length 2, "ab".
    const QByteArray golden = Hex("01000000 01000000 6D00 01000000 56010000 02000000 6100 6200");
    // Compared as spaced hex so that a failure shows which field differs.
    EXPECT_EQ(Recorder.SaveToBytes().toHex(' '), golden.toHex(' '));

    TvxMacroRecorder other;
    other.LoadFromBytes(golden);
    EXPECT_EQ(Dump(other), (QStringList{"m: 342=ab"}));
}

TEST_F(MacroRecorder, FilesRoundTripEveryText)
{
    // A high surrogate without its low half and the reverse, kept apart by "x" so that they do not
    // form a pair. Passing through UTF-8 would replace both, so this checks that the 16-bit units
    // are stored as they are.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
    Recorder.Add(Macro("", {}));
    Recorder.Add(Macro("", {{1, ""}, {342, ""}}));
    Recorder.Add(Macro(QString::fromUtf8("Größe ✓"), {{341, QString::fromUtf8("\xF0\x9F\x98\x80")}, {342, QString::fromUtf8("naïve\r\nzwei")}}));
    Recorder.Add(Macro(lone, {{17, "-3;12"}, {342, lone}}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("macros.mcs"));
    Recorder.SaveToFile(file);
    TvxMacroRecorder other;
    // Must be gone after the load, since loading replaces the list instead of appending to it.
    other.Add(Macro("old", {}));
    other.LoadFromFile(file);
    EXPECT_EQ(Dump(other), Dump(Recorder));
    EXPECT_TRUE(other.LastLoadComplete());
    EXPECT_FALSE(other.Modified());
    EXPECT_EQ(other.Items(3)->Name, lone) << "lone surrogates are kept";

    // A stream is read from its position on.
    QByteArray bytes = QByteArray("head") + Recorder.SaveToBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Skips the four bytes of "head". Reading them as a macro count would make the load fail.
    buffer.seek(4);
    TvxMacroRecorder streamed;
    streamed.LoadFromStream(buffer);
    EXPECT_EQ(Dump(streamed), Dump(Recorder));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Recorder.SaveToStream(out);
    EXPECT_EQ(out.data(), Recorder.SaveToBytes());

    EXPECT_THROW(other.LoadFromFile(dir.filePath(QStringLiteral("missing.mcs"))), EFileError);
    // The folder does not exist and is not created; the failed write is raised to the caller.
    EXPECT_THROW(Recorder.SaveToFile(dir.filePath(QStringLiteral("no/such/folder.mcs"))), EFileError);
}

TEST_F(MacroRecorder, MalformedStreamsKeepWhatWasRead)
{
    struct Case {
        const char *What;
        const char *Bytes;
        QStringList Kept; // nullopt-like: empty list; Error false only for the empty stream
        bool Error;
    };
    // A macro joins the list before its name is read, so a bad name leaves an unnamed, empty
    // entry, while an event counts once its data is complete. In the two-macro case "a" is whole,
    // "b" announces two events, 6 with "x" is read, and 7 breaks off before its data length. A
    // length is rejected when it is negative or exceeds the bytes left, such as 0x7FFFFFFF with
    // two bytes to go.
    const std::vector<Case> cases = {
        {"empty stream", "", {}, false},
        {"one byte", "01", {}, true},
        {"three bytes", "010000", {}, true},
        {"negative macro count", "FFFFFFFF", {}, true},
        {"name count beyond the bytes left", "01000000 FFFFFF7F 6100", {": "}, true},
        {"negative name count", "01000000 FEFFFFFF", {": "}, true},
        {"cut name", "01000000 03000000 6100 6200", {": "}, true},
        {"second macro cut in its events",
         "02000000 01000000 6100 01000000 05000000 00000000 01000000 6200 02000000 06000000 01000000 7800 07000000",
         {"a: 5=", "b: 6=x"}, true},
        {"cut event data", "01000000 01000000 6100 01000000 56010000 02000000 6100 62", {"a: "}, true},
        {"event count cut", "01000000 01000000 6100 0100", {"a: "}, true},
    };
    for (const Case &c : cases) {
        TvxMacroRecorder recorder;
        // Shows that the old macros are dropped even when the load fails at the first field.
        recorder.Add(Macro("old", {}));
        if (c.Error) {
            // Written out instead of EXPECT_THROW because the message is checked as well as the
            // type.
            try {
                recorder.LoadFromBytes(Hex(c.Bytes));
                ADD_FAILURE() << c.What << ": no error";
            } catch (const EMacroError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format")) << c.What;
            }
        } else {
            recorder.LoadFromBytes(Hex(c.Bytes));
        }
        EXPECT_EQ(Dump(recorder), c.Kept) << c.What;
        EXPECT_EQ(recorder.LastLoadComplete(), !c.Error) << c.What;
        // Add had set the flag, so this proves that a load clears it even when it ends in an
        // error.
        EXPECT_FALSE(recorder.Modified()) << c.What;
    }
}

TEST_F(MacroRecorder, AssignCopiesTheMacrosAndActive)
{
    TvxMacroRecorder source;
    source.Add(Macro("a", {{342, "text"}}));
    source.SetActive(false);
    // A recording in progress is dropped by Assign, along with the macros that were there before.
    Recorder.StartRecord();
    Recorder.Assign(&source);
    EXPECT_FALSE(Recorder.IsRecording());
    EXPECT_EQ(Dump(Recorder), Dump(source));
    EXPECT_FALSE(Recorder.Active());
    source.Items(0)->Name = QStringLiteral("changed");
    EXPECT_EQ(Recorder.Items(0)->Name, QStringLiteral("a")) << "a copy, not shared records";
    // The key queue is not a macro recorder, so there is nothing to copy and Assign raises a
    // conversion error.
    EXPECT_THROW(Recorder.Assign(Memo.KeyQueue()), EConvertError);
}

TEST_F(MacroRecorder, MalformedPointDataPlaysNothingAndIsReported)
{
    QByteArray bytes;
    {
        TvxMacroRecorder writer;
        // The bad point stands between two good commands. The writer stores it unchecked, because
        // data is judged when a macro is played.
        writer.Add(Macro("bad", {{2, ""}, {17, "1;x"}, {3, ""}}));
        writer.Add(Macro("fine", {{430, "7"}, {17, "-1;-1"}}));
        bytes = writer.SaveToBytes();
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bad.mcs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Recorder.LoadFromFile(file.fileName());

    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    Memo.SetCaretPos(QPoint(2, 2));
    EXPECT_FALSE(Recorder.Play(0));
    // Command 2 comes before the bad event and still did not run, so the data of the whole macro
    // is converted before the first command is executed.
    EXPECT_TRUE(Tool.Commands.isEmpty()) << "no command at all";
    EXPECT_EQ(prompts.Messages(), (QStringList{"Invalid data format. Must be:\r\n0;0"}));
    EXPECT_FALSE(Recorder.IsPlaying());

    EXPECT_TRUE(Recorder.Play(1)) << "data without ';' is the caret itself";
    ASSERT_EQ(Tool.Commands.size(), 2);
    // "7" has no separator and is taken as no offset, which gives the caret (2, 2). The "-1;-1"
    // that follows gives (1, 1). The edit dialog is stricter and refuses such text.
    EXPECT_EQ(Tool.Commands[0].second, QVariant(QPoint(2, 2)));
    EXPECT_EQ(Tool.Commands[1].second, QVariant(QPoint(1, 1)));
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

TEST_F(MacroRecorder, ComponentStreamCarriesMarcosDataOnlyWithMacros)
{
    Recorder.setObjectName(QStringLiteral("MacroRecorder1"));
    const QByteArray empty = platform::WriteComponentText(&Recorder);
    EXPECT_FALSE(empty.contains("MarcosData")) << empty.constData();

    Recorder.Add(Macro("first", {{342, QString::fromUtf8("long text ü to fill more than one line of hex")}}));
    Recorder.Add(Macro("", {{17, "3;1"}}));
    Recorder.SetAllowRecord(false);
    const QByteArray text = platform::WriteComponentText(&Recorder);
    EXPECT_TRUE(text.contains("  MarcosData = {\r\n    02000000")) << text.constData();
    // 32 bytes make 64 hex digits, written in upper case. The long text in the first macro is
    // there to fill more than one such line.
    const QByteArray firstLine = Recorder.SaveToBytes().left(32).toHex().toUpper();
    EXPECT_TRUE(text.contains("    " + firstLine + "\r\n")) << "32 bytes a line";

    TvxMacroRecorder read;
    platform::ReadComponentText(&read, text);
    EXPECT_EQ(Dump(read), Dump(Recorder));
    // AllowRecord travels in the component text as its own property, next to the macro data.
    EXPECT_FALSE(read.AllowRecord());

    // A value that is not in the format is a read error of that value.
    TvxMacroRecorder bad;
    QStringList errors;
    platform::TReadOptions options;
    options.OnError = [&](const QString &Message) {
        errors << Message;
        // Answering Yes lets the reading go on after the error, so the message can be collected
        // here instead of ending the test with an exception.
        return platform::TReadErrorAnswer::Yes;
    };
    // Three bytes are too few for the 32-bit macro count, so the value fails in its first field.
    platform::ReadComponentText(&bad, "object R: TvxMacroRecorder\r\n  MarcosData = {010000}\r\nend\r\n", options);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Invalid stream format")) << errors.first().toStdString();
}

} // namespace

#include "vxMacroRec_test.moc"
