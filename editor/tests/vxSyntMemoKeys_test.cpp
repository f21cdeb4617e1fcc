// Keys on the shown editor: typing and undoing it, the default key mapping's commands, chords,
// characters outside the Basic Multilingual Plane, the window's shortcuts against the editor's
// keys, Tab in each tab mode, the wheel and the focus.

#include "InputTestSupport.h"

#include "vxMemoStrings.h"

#include <QAction>
#include <QKeyEvent>
#include <QWheelEvent>

using inputtest::ShownMemo;

namespace {

// Sends key, text and wheel events to a memo in a window, then checks which commands the recorder
// saw and what became of the text, the caret, the scroll position or the focus. Tests that look at
// commands call Record first and clear Recorder.Records between steps, so that each comparison
// covers one key only. SendText serves characters that have no key of their own, and Wheel sends
// turns to the view instead of the memo.
class SyntMemoKeys : public ShownMemo {
protected:
    // Builds the press and release by hand, so the text can be any string. Key stays 0 where no
    // key code fits, as for an emoji.
    void SendText(const QString &Typed, int Key = 0)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Typed);
        QApplication::sendEvent(Memo, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Typed);
        QApplication::sendEvent(Memo, &release);
    }
    void Wheel(int Delta)
    {
        // Takes a point on the top visible line, so that the event falls inside the view however
        // far it is scrolled.
        const QPoint pos = At(1, Memo->TopLine());
        QWheelEvent event(pos, View()->mapToGlobal(pos), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(View(), &event);
    }
};

// Three separate key presses are joined into one undo step, so one Ctrl+Z empties the text.
TEST_F(SyntMemoKeys, TypedTextIsOneUndoStep)
{
    QTest::keyClicks(Memo, QStringLiteral("abc"));
    EXPECT_EQ(Text(), QStringLiteral("abc"));
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 0));
    QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), QString());
}

TEST_F(SyntMemoKeys, MappedKeysRunTheirCommandAndNeverType)
{
    Text("one two\r\nthree");
    Record(true);
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Command;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, 301},
        {Qt::Key_Delete, Qt::ShiftModifier, 302},
        {Qt::Key_Backspace, Qt::AltModifier, 304},
        {Qt::Key_Y, Qt::ControlModifier, 337},
        {Qt::Key_Home, Qt::NoModifier, 18},
        {Qt::Key_End, Qt::ShiftModifier, 119},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier, 204},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 412},
        {Qt::Key_BracketLeft, Qt::ControlModifier, 433},
        {Qt::Key_Space, Qt::ControlModifier, 700},
        {Qt::Key_Backtab, Qt::ShiftModifier, 351},
        {Qt::Key_Tab, Qt::NoModifier, 352},
        {Qt::Key_Return, Qt::NoModifier, 339},
        {Qt::Key_N, Qt::ControlModifier, 340},
        {Qt::Key_Insert, Qt::NoModifier, 373},
        {Qt::Key_Escape, Qt::NoModifier, 379},
    };
    // Each key must give exactly one command and leave the text as it was. A control character
    // typed along with the command, or a second command, would fail the case.
    for (const Case &c : cases) {
        Recorder.Records.clear();
        QTest::qWait(0);
        QTest::keyClick(Memo, c.Key, c.Modifiers);
        EXPECT_EQ(Recorder.Commands(), std::vector<int>{c.Command}) << "key " << c.Key;
        EXPECT_EQ(Text(), QStringLiteral("one two\r\nthree")) << "key " << c.Key;
        // Keys of a chord are forgotten after a second.
        Memo->KeyQueue()->Clear();
    }
}

// Ctrl+K alone records nothing; only B completes the chord and gives 377. The B is used up by the
// chord, so it does not reach the text.
TEST_F(SyntMemoKeys, ChordRunsItsCommandAndItsSecondKeyDoesNotType)
{
    Text("abc");
    Record(false);
    QTest::keyClick(Memo, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(Memo, Qt::Key_B);
    EXPECT_EQ(Recorder.Commands(), std::vector<int>{377});
    EXPECT_EQ(Text(), QStringLiteral("abc"));
    EXPECT_EQ(Memo->BlockStartMark(), 0);
    // An unbound Ctrl+Q gives a control character, which types nothing.
    Recorder.Records.clear();
    QTest::keyClick(Memo, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(Recorder.Records.empty());
    EXPECT_EQ(Text(), QStringLiteral("abc"));
}

TEST_F(SyntMemoKeys, EveryCodePointIsOneCharacterCommand)
{
    Record(false);
    std::vector<std::pair<char32_t, int>> inserted;
    Memo->SetOnInsertChar(TMethod(QStringLiteral("Ins"), std::function<TAfterInsertChar>([&](TCustomSyntaxMemo *, char32_t C, int Pos) {
                                      inserted.emplace_back(C, Pos);
                                  })));
    SendText(QStringLiteral("é"), Qt::Key_Eacute);
    // The emoji takes two UTF-16 units in the string but must arrive as one command carrying the
    // whole code point 0x1F600. It is inserted at 1, right after the é.
    SendText(QString::fromUtf8("😀"));
    ASSERT_EQ(Recorder.Records.size(), 2u);
    EXPECT_EQ(Recorder.Records[0].Command, 341);
    EXPECT_EQ(Recorder.Records[0].Data.toUInt(), 0xE9u);
    EXPECT_EQ(Recorder.Records[1].Command, 341);
    EXPECT_EQ(Recorder.Records[1].Data.toUInt(), 0x1F600u);
    EXPECT_EQ(Text(), QString::fromUtf8("é😀"));
    const std::vector<std::pair<char32_t, int>> expected{{0xE9, 0}, {0x1F600, 1}};
    EXPECT_EQ(inserted, expected);
}

TEST_F(SyntMemoKeys, DeleteReachesTheEditorWhileTheWindowsShortcutsComeFirst)
{
    Text("abc");
    Record(false);
    int deleteActions = 0;
    int findActions = 0;
    // The actions are locals and go before the fixture's window, so the window, though their
    // parent, does not delete them.
    QAction deleteAction(&Window);
    deleteAction.setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(&deleteAction, &QAction::triggered, [&] { ++deleteActions; });
    Window.addAction(&deleteAction);
    QAction findAction(&Window);
    findAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QObject::connect(&findAction, &QAction::triggered, [&] { ++findActions; });
    Window.addAction(&findAction);

    // Delete is both a shortcut of the window and an editor key. The editor takes it, so the
    // action does not fire and the a at the caret goes.
    QTest::keyClick(Memo, Qt::Key_Delete);
    EXPECT_EQ(deleteActions, 0);
    EXPECT_EQ(Recorder.Commands(), std::vector<int>{332});
    EXPECT_EQ(Text(), QStringLiteral("bc"));

    Recorder.Records.clear();
    // Ctrl+F goes the other way: the window's action fires once and the editor records no command.
    QTest::keyClick(Memo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(findActions, 1);
    EXPECT_TRUE(Recorder.Records.empty());
}

TEST_F(SyntMemoKeys, TabFollowsTheTabMode)
{
    Memo->SetTabMode(tmSpaces);
    Text("ab");
    Memo->SetCaretPos(QPoint(2, 0));
    // From column 2 blanks run up to the next tab stop at 4, so two are added.
    QTest::keyClick(Memo, Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("ab  "));

    Memo->SetTabMode(tmTabChar);
    Text("ab");
    Memo->SetCaretPos(QPoint(2, 0));
    QTest::keyClick(Memo, Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("ab\t"));

    Memo->SetTabMode(tmDialog);
    Text("ab");
    Memo->SetCaretPos(QPoint(2, 0));
    // In this mode Tab leaves the editor: the text stays and the focus goes to the next control.
    QTest::keyClick(Memo, Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("ab"));
    EXPECT_TRUE(Next->hasFocus());
}

// In the first row foo starts at column 4 and the caret is at 1, so three blanks are added. In the
// second the caret at 5 is past foo and goes on to bar at 8. In the fourth neither line above has
// a word start right of 6, so the next stop, 8, is used.
TEST_F(SyntMemoKeys, SmartTabGoesToTheNextWordStartOfTheLinesAbove)
{
    Memo->SetTabMode(tmSmartTab);
    struct Case {
        const char *Before; // the last line holds the caret at its end
        const char *After;
    } cases[] = {
        {"    foo bar\r\n ", "    foo bar\r\n    "},
        {"    foo bar\r\n12345", "    foo bar\r\n12345   "},
        {"      x\r\n\r\nab", "      x\r\n\r\nab    "}, // an empty line says nothing
        {"a  bc\r\nxyzw  v\r\nxyzwvu", "a  bc\r\nxyzw  v\r\nxyzwvu  "}, // no word start right of it above: next stop
        {"\r\nxy", "\r\nxy  "},
    };
    for (const Case &c : cases) {
        Text(c.Before);
        const int last = Memo->LineCount() - 1;
        // The caret goes behind the last character of the last line, so the blanks are added at
        // the end of the text.
        Memo->SetCaretPos(QPoint(Memo->LineLength(last), last));
        QTest::keyClick(Memo, Qt::Key_Tab);
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
    }
}

TEST_F(SyntMemoKeys, WheelScrollsByTurnAndKeepsTheCaret)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    Memo->GetLines()->SetTextStr(text);
    Memo->SetCaretPos(QPoint(2, 1));
    // A turn of 120 is one notch and scrolls three lines.
    Wheel(-120);
    EXPECT_EQ(Memo->TopLine(), 3);
    // Eight turns of -15 add up to one notch of -120, so small turns must be summed, not dropped.
    // The top line goes from 3 to 6.
    for (int i = 0; i < 8; ++i)
        Wheel(-15);
    EXPECT_EQ(Memo->TopLine(), 6);
    Wheel(120);
    EXPECT_EQ(Memo->TopLine(), 3);
    EXPECT_EQ(Memo->CaretPos(), QPoint(2, 1));
}

TEST_F(SyntMemoKeys, FocusSelectsAllWithAutoSelect)
{
    Text("some text");
    // The focus has to leave the memo first, since only gaining it anew can select the text.
    Next->setFocus();
    ASSERT_TRUE(memotest::WaitFor([this] { return Next->hasFocus(); }, 5000));
    EXPECT_FALSE(Memo->HasSelection());
    Memo->SetOptions(Memo->Options() | soAutoSelect);
    Memo->setFocus();
    ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    EXPECT_EQ(Memo->SelLength(), 9);
}

} // namespace
