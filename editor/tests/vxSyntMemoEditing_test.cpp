// Typing, deleting, replacing and moving text through the control's editing operations, the
// read-only checks and the OnBefore... events, and undo and redo of what they recorded.

#include "AnalysisTestSupport.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Edits a TSyntaxMemo by direct calls, and in one test by key events, then compares the text,
// caret, selection and undo records. Two levels of undo are told apart: the line store counts
// single records, while the control's Undo and Redo walk steps that may join several records.
// Tests on the fixture load a text, often clear the records, edit, and walk back and forth. A
// randomized test mixes the operations and demands an exact way back. The last test builds its own
// controls and measures undo by the tokens the analyzer reads again.
class SyntMemoEditing : public memotest::WithApp, public ::testing::Test {
private:
    TSyntaxFormat FReadOnly; // outlives the control that asks for it

protected:
    TSyntaxMemo Memo;

    // Adds column selection to the options already set; the block tests and the random edits
    // select rectangles.
    void SetUp() override { Memo.SetOptions(Memo.Options() | soEnableBlockSel); }

    // Read as UTF-8 and put in place of the whole text, past the control's editing operations.
    void Text(const char *Value) { Memo.GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    QString Text() const { return Memo.GetText(); }
    TSyntMemoStrings *Lines() const { return Memo.GetLines(); }
    // The records still applied: undone ones are taken off the total, so five records with two
    // undone count as 3.
    int Records() const { return Lines()->UndoCount() - Lines()->RedoCount(); }

    // The characters in [From, To) carry a read-only style (through the application's style event).
    void ReadOnlyRun(int From, int To) { memotest::ReadOnlyRun(Memo, FReadOnly, From, To); }

    // Counts the undo steps back to the start.
    int UndoSteps()
    {
        // Leaves the text fully undone and the redo side filled, which several tests go on to use.
        int steps = 0;
        while (Memo.CanUndo()) {
            Memo.Undo();
            ++steps;
        }
        return steps;
    }

    // One InsertText per QChar, so whether the characters undo together is up to grouping. A
    // surrogate pair would arrive as two halves, so Chars should hold none.
    void Type(const QString &Chars)
    {
        for (QChar c : Chars)
            Memo.InsertText(QString(c));
    }
};

TEST_F(SyntMemoEditing, ReadOnlyStylesRefuseOnlyWhatTheyCover)
{
    Text("abcdefgh");
    // The run covers offsets 3 to 5; 6 is the first writable character again.
    ReadOnlyRun(3, 6); // "def"
    struct Case {
        int Pos;
        bool CanInsert;
    } inserts[] = {{0, true}, {3, true} /* in front of the run */, {4, false}, {5, false}, {6, true} /* behind it */, {8, true}};
    for (const Case &c : inserts)
        EXPECT_EQ(Memo.CanInsertText(c.Pos), c.CanInsert) << c.Pos;

    // A range that runs from writable into read-only text may go; one wholly inside may not.
    EXPECT_TRUE(Memo.CanDeleteText(1, 4));
    // Exactly the run, then one character within it: neither holds anything writable.
    EXPECT_FALSE(Memo.CanDeleteText(3, 3));
    EXPECT_FALSE(Memo.CanDeleteText(4, 1));
    // Takes "f" and "g", so the range begins read-only and ends writable, the reverse of the first
    // case.
    EXPECT_TRUE(Memo.CanDeleteText(5, 2));

    // Between "d" and "e", inside the run: the refused insertion leaves the text alone, while the
    // one at 6, right behind the run, goes through.
    Memo.SetCaretPos(QPoint(4, 0));
    Memo.InsertText(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("abcdefgh"));
    Memo.SetCaretPos(QPoint(6, 0));
    Memo.InsertText(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("abcdefxgh"));

    // The control's own flag counts everywhere, even at offset 0, which took insertions a moment
    // ago.
    Memo.SetReadOnly(true);
    EXPECT_FALSE(Memo.CanInsertText(0));
    EXPECT_FALSE(Memo.CanDeleteText(0, 1));
    Memo.SetCaretPos(QPoint(0, 0));
    Memo.InsertText(QStringLiteral("y"));
    Memo.DeleteText(1);
    EXPECT_EQ(Text(), QStringLiteral("abcdefxgh"));
}

TEST_F(SyntMemoEditing, BackspaceAndDeleteNeverSplitLineBreaksOrPairs)
{
    Text("ab\r\ncd");
    Memo.SetCaretPos(QPoint(0, 0));
    Memo.DeleteText(-1); // at offset 0
    EXPECT_EQ(Text(), QStringLiteral("ab\r\ncd"));
    Memo.SetCaretPos(QPoint(0, 1));
    Memo.DeleteText(-1); // behind CR LF: both go
    EXPECT_EQ(Text(), QStringLiteral("abcd"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
    Text("ab\r\ncd");
    Memo.SetCaretPos(QPoint(2, 0));
    Memo.DeleteText(1); // in front of CR LF: both go
    EXPECT_EQ(Text(), QStringLiteral("abcd"));

    // Every offset of a text with a pair and a line break, one character either way.
    const QString original = QString::fromUtf8("a😀b\r\nc");
    // Offsets 0 to 7, among them 2, between the halves of the emoji, and 5, between CR and LF.
    for (int offset = 0; offset <= original.size(); ++offset) {
        for (int count : {-1, 1}) {
            // Loaded afresh each time, as the deletion before has changed the text.
            Memo.GetLines()->SetTextStr(original);
            Memo.SetCaretOffset(offset);
            Memo.DeleteText(count);
            const QString t = Text();
            for (int i = 0; i < t.size(); ++i) {
                // Four checks per character: a high half without its low one, a low half without
                // its high one, CR without LF, and LF without CR. The index tests come first so
                // that no neighbour is read past either end.
                EXPECT_FALSE(t[i].isHighSurrogate() && (i + 1 >= t.size() || !t[i + 1].isLowSurrogate()))
                    << "offset " << offset << " count " << count;
                EXPECT_FALSE(t[i].isLowSurrogate() && (i == 0 || !t[i - 1].isHighSurrogate()))
                    << "offset " << offset << " count " << count;
                EXPECT_FALSE(t[i] == QLatin1Char('\r') && (i + 1 >= t.size() || t[i + 1] != QLatin1Char('\n')))
                    << "offset " << offset << " count " << count;
                EXPECT_FALSE(t[i] == QLatin1Char('\n') && (i == 0 || t[i - 1] != QLatin1Char('\r')))
                    << "offset " << offset << " count " << count;
            }
            // The caret never stands inside a pair either.
            EXPECT_NE(Memo.GetLines()->GetDBCSCharKind(Memo.GetCaretOffset() + 1), 2);
        }
    }
}

TEST_F(SyntMemoEditing, TypingPastTheLineEndInsertsTheFillerAsOneRecord)
{
    Text("abc");
    // Two columns behind the end of "abc", so two blanks have to fill the gap.
    Memo.SetCaretPos(QPoint(5, 0));
    Memo.InsertText(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("abc  x"));
    ASSERT_EQ(Records(), 1);
    // Filler and typed character share one record, so a single undo can take back both.
    EXPECT_EQ(Lines()->UndoItem(0).InsertedText, QStringLiteral("  x"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(6, 0));

    // A handler that refuses the typing refuses the filler with it.
    Text("abc");
    QString offered;
    Memo.SetOnBeforeInsert(TMethod(QStringLiteral("Refuse"), std::function<TBeforeInsertEvent>(
                                                               [&](TCustomSyntaxMemo *, int &, QString &S, bool &Accept) {
                                                                   // Keeps the offered text, which shows that the
                                                                   // handler is asked once about the filler and the
                                                                   // character together.
                                                                   offered = S;
                                                                   Accept = false;
                                                               })));
    Memo.SetCaretPos(QPoint(5, 0));
    Memo.InsertText(QStringLiteral("x"));
    EXPECT_EQ(offered, QStringLiteral("  x"));
    EXPECT_EQ(Text(), QStringLiteral("abc"));
    // Detached before the typing below, which must be accepted.
    Memo.SetOnBeforeInsert(TMethod());

    // Enter below the last line with a virtual caret only moves the caret.
    Memo.SetOptionsEx(Memo.OptionsEx() | soVirtualCaretPos);
    Memo.SetCaretPos(QPoint(2, 3));
    Memo.InsertText(QStringLiteral("\r\n"));
    EXPECT_EQ(Text(), QStringLiteral("abc"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 4));
    // Typing there makes the lines real.
    Memo.InsertText(QStringLiteral("z"));
    EXPECT_EQ(Text(), QStringLiteral("abc\r\n\r\n\r\n\r\nz"));

    // A single-line control turns line breaks into blanks.
    Memo.SetMultiLine(false);
    Text("");
    Memo.SetCaretPos(QPoint(0, 0));
    Memo.InsertText(QStringLiteral("a\r\nb"));
    // CR and LF each become a blank of their own, hence two.
    EXPECT_EQ(Text(), QStringLiteral("a  b"));
}

TEST_F(SyntMemoEditing, ReplaceTextChangesAllOrNothing)
{
    Text("foo bar");
    // From here an UndoCount of 0 proves that a refused replacement left no record.
    Lines()->ClearUndo();
    const auto refuseDelete = TMethod(QStringLiteral("NoDelete"), std::function<TBeforeDeleteEvent>(
                                                                      [](TCustomSyntaxMemo *, int &, int &, bool &Accept) { Accept = false; }));
    const auto refuseInsert = TMethod(QStringLiteral("NoInsert"), std::function<TBeforeInsertEvent>(
                                                                      [](TCustomSyntaxMemo *, int &, QString &, bool &Accept) { Accept = false; }));
    Memo.SetOnBeforeDelete(refuseDelete);
    EXPECT_FALSE(Memo.ReplaceText(0, 3, QStringLiteral("bar")));
    EXPECT_EQ(Text(), QStringLiteral("foo bar"));
    EXPECT_EQ(Lines()->UndoCount(), 0);
    Memo.SetOnBeforeDelete(TMethod());
    // Now the deletion is allowed and only the insertion refused; "foo" must still be there, so
    // the deletion may not stand alone.
    Memo.SetOnBeforeInsert(refuseInsert);
    EXPECT_FALSE(Memo.ReplaceText(0, 3, QStringLiteral("bar")));
    EXPECT_EQ(Text(), QStringLiteral("foo bar"));
    EXPECT_EQ(Lines()->UndoCount(), 0);
    Memo.SetOnBeforeInsert(TMethod());

    // Replacing text by itself counts as no change and returns false.
    EXPECT_FALSE(Memo.ReplaceText(0, 3, QStringLiteral("foo"))) << "nothing changed";
    EXPECT_TRUE(Memo.ReplaceText(0, 3, QStringLiteral("qux")));
    EXPECT_EQ(Text(), QStringLiteral("qux bar"));
    ASSERT_EQ(Lines()->UndoCount(), 1);
    // One record holds both halves of the replacement, and one Undo brings "foo" back.
    EXPECT_EQ(Lines()->UndoItem(0).DeletedText, QStringLiteral("foo"));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("foo bar"));
}

TEST_F(SyntMemoEditing, ColumnBlocksAreDeletedInsertedAndMoved)
{
    Text("abcdef\r\nghijkl\r\nmn");
    // Columns 1 and 2 of rows 0 to 2: the right column is exclusive, the bottom row inclusive. The
    // short last row loses only its "n".
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 2)));
    Memo.DeleteSelection();
    EXPECT_EQ(Text(), QStringLiteral("adef\r\ngjkl\r\nm"));
    EXPECT_FALSE(Memo.HasSelection());

    // Moving a block three columns right on its own lines.
    Text("abcdef\r\nghijkl");
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 1)));
    // The target column 6 counts with the block still in place. Taking two columns out in front of
    // it puts the block at 4 to 6.
    Memo.MoveSelection(QPoint(6, 0), false);
    EXPECT_EQ(Text(), QStringLiteral("adefbc\r\ngjklhi"));
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect().left(), 4);
    EXPECT_EQ(Memo.SelRect().right(), 6);
    // A column block's text ends every row with a line break, the last one too.
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("bc\r\nhi\r\n"));

    // Below the text: the filler, and a line break behind an unterminated last line.
    Text("ab");
    const int end = Memo.InsertBlock(QStringList{QStringLiteral("X"), QStringLiteral("Y")}, QPoint(2, 1));
    EXPECT_EQ(Text(), QStringLiteral("ab\r\n  X\r\n  Y"));
    EXPECT_EQ(end, Memo.GetTextLength());
}

TEST_F(SyntMemoEditing, StreamMovesAndCopiesSelectTheMovedText)
{
    Text("one two three");
    Memo.SetSelection(4, 3); // "two"
    // Offset 13 is the end of the text. Once the three characters are taken out the end is at 10,
    // where the moved text then starts.
    Memo.MoveSelection(QPoint(13, 0), false);
    EXPECT_EQ(Text(), QStringLiteral("one  threetwo"));
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("two"));
    EXPECT_EQ(Memo.SelStart(), 10);
    // True copies instead of moving, so the "two" at the end stays.
    Memo.MoveSelection(QPoint(0, 0), true);
    EXPECT_EQ(Text(), QStringLiteral("twoone  threetwo"));
    EXPECT_EQ(Memo.SelStart(), 0);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("two"));
    // The copy and the move are one step each, though the move both deletes and inserts.
    Memo.Undo();
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("one two three"));
}

TEST_F(SyntMemoEditing, UndoStepsFollowGroupsAndAdjacency)
{
    Text("");
    Memo.SetCaretPos(QPoint(0, 0));
    Type(QStringLiteral("hello"));
    EXPECT_EQ(UndoSteps(), 1) << "grouped typing";
    EXPECT_EQ(Text(), QString());

    // Without grouping each of the five insertions is its own step; the records of the first part
    // are cleared so that they do not count.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soGroupUndo));
    Lines()->ClearUndo();
    Type(QStringLiteral("hello"));
    EXPECT_EQ(UndoSteps(), 5);

    Memo.SetOptions(Memo.Options() | soGroupUndo);
    Lines()->ClearUndo();
    Type(QStringLiteral("word"));
    // Backspaces do not join the typing before them: the first undo brings back only "rd", the
    // second takes away the whole word.
    Memo.DeleteText(-1);
    Memo.DeleteText(-1);
    EXPECT_EQ(Text(), QStringLiteral("wo"));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("word"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 0)) << "behind the re-inserted text";
    Memo.Undo();
    EXPECT_EQ(Text(), QString());
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));

    // Redo walks the steps undo took: the typed run, then the Backspaces.
    int redoSteps = 0;
    while (Memo.CanRedo()) {
        Memo.Redo();
        ++redoSteps;
    }
    EXPECT_EQ(redoSteps, 2);
    EXPECT_EQ(Text(), QStringLiteral("wo"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));

    // Without soGroupUndo each record is a step both ways; soGroupRedo joins the runs on redo.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soGroupUndo));
    // Four typed characters and two Backspaces make six records, undone one by one.
    EXPECT_EQ(UndoSteps(), 6);
    // Grouping on undo is still off, so the joined redo steps come from this option alone.
    Memo.SetOptions(Memo.Options() | soGroupRedo);
    redoSteps = 0;
    while (Memo.CanRedo()) {
        Memo.Redo();
        ++redoSteps;
    }
    EXPECT_EQ(redoSteps, 2);
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
}

// A session of typing as a user types it (keys through the control's key handler): every redo
// step brings back exactly the text one undo step took away, in reverse order.
TEST_F(SyntMemoEditing, RedoWalksTheStepsOfUndo)
{
    // The empty line between the tags is where the session is typed.
    Text("<?php\r\n\r\n?>");
    Memo.SetCaretPos(QPoint(0, 1));
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack.
    const auto key = [this](Qt::Key Key, const QString &Chars = QString()) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Chars);
        QCoreApplication::sendEvent(&Memo, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Chars);
        QCoreApplication::sendEvent(&Memo, &release);
    };
    const QString typed = QStringLiteral("function f($a) {\nreturn $a + 1;\n}\n$b = f(2);");
    // Characters other than the line break are sent as Key_A with the real character in the
    // event's text; the break goes as Return.
    for (const QChar c : typed) {
        if (c == QLatin1Char('\n'))
            key(Qt::Key_Return, QStringLiteral("\r"));
        else
            key(Qt::Key_A, QString(c));
    }
    // Backspace, typing, a caret move and Delete follow, so the history holds more than one
    // unbroken run.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_A, QStringLiteral("3"));
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    // Makes sure that the keys arrived as text. Only a fragment is compared, so indentation in
    // front of it does not matter.
    ASSERT_TRUE(Text().contains(QLatin1String("return $a + 1;")));

    // The first entry is the final text and each later one is a step older, so the last is the
    // text before any typing.
    QStringList texts{Text()};
    while (Memo.CanUndo()) {
        Memo.Undo();
        texts << Text();
    }
    ASSERT_GT(texts.size(), 2);
    // The last entry is already on screen, so the first redo must give the one before it. With
    // three entries the redo steps give entry 1, then entry 0.
    for (int i = int(texts.size()) - 2; i >= 0; --i) {
        ASSERT_TRUE(Memo.CanRedo()) << "step " << i;
        Memo.Redo();
        EXPECT_EQ(Text(), texts[i]) << "step " << i;
    }
    EXPECT_FALSE(Memo.CanRedo());
}

TEST_F(SyntMemoEditing, OneBracketUndoesInOneStepBeyondTheLimit)
{
    Text("x");
    // 1500 replacements exceed this limit, yet the bracket must still undo as a whole.
    Memo.SetUndoLimit(1000);
    Memo.BeginUpdate();
    // The letters alternate between "a" and "b", so each replacement really changes the text; the
    // last index, 1499, is odd and leaves "b".
    for (int i = 0; i < 1500; ++i)
        Memo.ReplaceText(0, 1, QString(QChar(u'a' + i % 2)));
    Memo.EndUpdate();
    EXPECT_EQ(Text(), QStringLiteral("b"));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("x"));
    EXPECT_FALSE(Memo.CanUndo());
}

TEST_F(SyntMemoEditing, RandomEditsUndoAndRedoExactly)
{
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 random(21);
    // The pieces cover a tab, a bare line break, a surrogate pair and text across two lines, the
    // cases where an offset can be split wrongly.
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("\t"), QStringLiteral("\r\n"),
                              QString::fromUtf8("😀"), QStringLiteral("xyz\r\nq"), QStringLiteral(" ")};
    for (int round = 0; round < 20; ++round) {
        const QString original = QString::fromUtf8("int a;\r\n\tb = \"😀\";\r\n\r\nend");
        Memo.GetLines()->SetTextStr(original);
        Lines()->ClearUndo();
        // Undoing all edits must lead back to this unmodified state, which is checked below.
        Lines()->SetModified(false);
        for (int step = 0; step < 25; ++step) {
            const int length = Memo.GetTextLength();
            // The + 1 lets the caret also land behind the last character.
            Memo.SetCaretOffset(int(random() % unsigned(length + 1)));
            switch (random() % 7) {
            case 0:
                Memo.InsertText(pieces[random() % 6]);
                break;
            case 1:
                // Counts from -2 to 2: both directions, and 0, which asks for nothing.
                Memo.DeleteText(int(random() % 5) - 2);
                break;
            case 2: {
                const int pos = int(random() % unsigned(length + 1));
                // Replaces up to two characters; at the end of the text the range reaches past it.
                Memo.ReplaceText(pos, int(random() % 3), pieces[random() % 6]);
                break;
            }
            case 3:
                // Zero to five characters, so the selection may be empty or run beyond the end.
                Memo.SetSelection(int(random() % unsigned(length + 1)), int(random() % 6));
                Memo.DeleteSelection();
                break;
            case 4: {
                // The lower bound of 1 keeps the modulo from dividing by zero should there be no
                // lines.
                const int top = int(random() % unsigned(std::max(Memo.LineCount(), 1)));
                const int left = int(random() % 6);
                // One to four columns wide and one or two rows high, so a block may reach behind
                // short lines or below the last one.
                Memo.SetSelRect(QRect(QPoint(left, top), QPoint(left + 1 + int(random() % 4), top + int(random() % 2))));
                Memo.DeleteSelection();
                break;
            }
            case 5:
                Memo.SetSelection(int(random() % unsigned(length + 1)), int(random() % 4));
                // Moves or copies with equal chance, also to a target inside the selection itself.
                Memo.MoveSelection(Memo.PosToCaret(int(random() % unsigned(length + 1))), random() % 2 == 0);
                break;
            default:
                Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 1)));
                // A copied block of two columns, from the first two rows, to a column that may lie
                // behind the line's end.
                Memo.MoveSelection(QPoint(int(random() % 8), int(random() % unsigned(std::max(Memo.LineCount(), 1)))), true);
                break;
            }
            // The next operation must not find a selection left by this one.
            Memo.ResetSelection();
        }
        // Kept before undoing, as the goal for the redo loop.
        const QString edited = Text();
        while (Memo.CanUndo())
            Memo.Undo();
        ASSERT_EQ(Text(), original) << "round " << round;
        EXPECT_EQ(Memo.GetModified(), false);
        while (Memo.CanRedo())
            Memo.Redo();
        ASSERT_EQ(Text(), edited) << "round " << round;
        // Modified again only if the round left records, since its edits could all have come to
        // nothing.
        EXPECT_EQ(Memo.GetModified(), Lines()->UndoCount() > 0);
    }
}

// An undo step costs what its edit cost: undoing and redoing one character typed in the middle of
// a long PHP text re-reads about as many tokens as typing it did, and the records hold only that
// character, however long the text.
TEST(UndoWork, AnUndoStepCostsWhatItsEditCost)
{
    // This test has no fixture to provide the application that a control needs.
    memotest::App();
    // Declared outside the lambda, so the lexers outlive each control that uses them.
    synttest::ShippedLibrary library;
    const auto work = [&](int Functions) {
        TSyntaxMemo memo;
        QString text = QStringLiteral("<?php\n");
        // Both %1 take the same number, so function 7 is named f7 and returns $a + 7.
        for (int i = 0; i < Functions; ++i)
            text += QStringLiteral("function f%1($a) {\n    return $a + %1; // note\n}\n").arg(i);
        memo.GetLines()->SetTextStr(text);
        memo.SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
        // The first full analysis must be over, or its tokens would mix with those of the edit.
        // EXPECT is used since ASSERT cannot return from a lambda with a result.
        EXPECT_TRUE(memotest::Analyzed(memo));
        TClientSyntAnalyzer *client = memo.GetClientAnalyzer();
        // Runs one edit, waits until the text is analyzed again, and returns the tokens that this
        // restart read.
        const auto tokensAfter = [&](const std::function<void()> &Edit) {
            Edit();
            EXPECT_TRUE(memotest::Analyzed(memo));
            return client->RestartWork().TokensRead;
        };
        memo.SetCaretPos(QPoint(11, 1 + 3 * (Functions / 2) + 1)); // inside "return"
        const int typed = tokensAfter([&] { memo.InsertText(QStringLiteral("q")); });
        // The newest record, read before the undo: inserted and deleted text together must be the
        // one typed character.
        const TUndoRec &record = memo.GetLines()->UndoItem(memo.GetLines()->UndoCount() - 1);
        EXPECT_EQ(record.InsertedText.size() + record.DeletedText.size(), 1);
        const int undone = tokensAfter([&] { memo.Undo(); });
        EXPECT_EQ(memo.GetLines()->GetTextStr(), text);
        const int redone = tokensAfter([&] { memo.Redo(); });
        // Twice the typing's work plus a few tokens, so that small counts do not fail on a slight
        // difference.
        EXPECT_LE(undone, 2 * typed + 8);
        EXPECT_LE(redone, 2 * typed + 8);
        return undone + redone;
    };
    // The second text has fifty times the functions; work that grew with the text would far exceed
    // the bound below.
    const int small = work(100);
    const int large = work(5000);
    EXPECT_LE(large, 2 * small + 16) << "the work of a step follows the edit, not the text";
}

} // namespace
