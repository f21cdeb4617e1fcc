// Undo and redo over whole editing sessions: random runs of commands (typing, deleting, line
// operations, case changes, clipboard, caret moves and selections of all three modes), then undo
// all and redo all. Each undo step must give back a text the user saw, in the reverse order, down
// to the first; redo must walk the same texts forwards up to the last.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"

#include "vxMemoStrings.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

struct TRandomCommand {
    int Command;
    QVariant Data;
};

// The commands a session draws from, with their data. Moves and selections are there to put the
// edits in ever other places; none of them opens a dialog.
std::vector<TRandomCommand> CommandPool()
{
    std::vector<TRandomCommand> pool;
    for (const char32_t c : {U'a', U'b', U' ', U'{', U'}', U'\u00e9'})
        pool.push_back({cmdChar, QVariant::fromValue(uint(c))});
    pool.push_back({cmdString, QStringLiteral("xy\r\nz")});
    pool.push_back({cmdString, QStringLiteral("if ($a) {")});
    for (const int command :
         {cmdLineBreak, cmdInsertLine, cmdDeleteLastChar, cmdDeleteChar, cmdDeleteWord, cmdDeleteLastWord,
          cmdDeleteToLineEnd, cmdDeleteLine, cmdTab, cmdTabChar, cmdIndent, cmdUnindent, cmdUpperCase, cmdLowerCase,
          cmdWordTitleCase, cmdToggleCase, cmdDuplicateLine, cmdMoveLinesUp, cmdMoveLinesDown, cmdDelete, cmdCut,
          cmdPaste, cmdToggleMode, cmdLeft, cmdRight, cmdUp, cmdDown, cmdWordRight, cmdLineEnd, cmdTextStart,
          cmdTextEnd, cmdSelRight, cmdSelDown, cmdSelWordLeft, cmdSelLineEnd, cmdColumnRight, cmdColumnDown,
          cmdResetSelection})
        pool.push_back({command, QVariant()});
    return pool;
}

struct TUndoWalkCase {
    const char *Name;
    unsigned Seed;
    TSyntaxMemoOptions Add;
    TSyntaxMemoOptions Remove;
    // With grouping a step may take back several commands: the texts undo shows are then some
    // of those the session went through, still in order.
    bool EveryText;
};

class UndoWalk : public memotest::WithApp, public ::testing::TestWithParam<TUndoWalkCase> {
protected:
    TSyntaxMemo Memo;
    QString Text() const { return Memo.GetLines()->GetTextStr(); }
};

TEST_P(UndoWalk, UndoAllAndRedoAllGiveBackTheTextsOfTheSession)
{
    const TUndoWalkCase &c = GetParam();
    Memo.SetOptions((Memo.Options() | c.Add) & ~c.Remove);
    Memo.GetLines()->SetTextStr(QStringLiteral("alpha beta\r\n  gamma(1, 2);\r\n\tdelta\r\n\r\nomega"));
    Memo.ClearUndo();
    Memo.SetCaretPos(QPoint(3, 1));

    const std::vector<TRandomCommand> pool = CommandPool();
    std::mt19937 random(c.Seed);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    QStringList seen{Text()};
    QStringList trail; // what was run, for the message of a failure
    std::vector<int> madeBy{-1}; // the index in trail of the command that made each text
    for (int i = 0; i < 300; ++i) {
        const TRandomCommand &command = pool[pick(random)];
        trail << QString::number(command.Command);
        Memo.ExecuteCommand(command.Command, command.Data);
        if (Text() != seen.last()) {
            seen << Text();
            madeBy.push_back(i);
        }
    }
    ASSERT_GT(seen.size(), 20) << "the session should edit the text many times";
    const std::string ran = trail.join(u' ').toStdString();

    // Undo all: each step lands on an earlier text of the session, walking backwards.
    qsizetype at = seen.size() - 1;
    QStringList undone{Text()};
    while (Memo.CanUndo()) {
        Memo.Undo();
        const QString text = Text();
        qsizetype found = at - 1;
        if (c.EveryText) {
            ASSERT_GE(found, 0) << "more undo steps than edits; commands " << ran;
            if (text != seen[found]) {
                const qsizetype landed = seen.lastIndexOf(text, found);
                const QStringList taken = trail.mid(madeBy[std::size_t(landed + 1)], madeBy[std::size_t(at)] - madeBy[std::size_t(landed + 1)] + 1);
                FAIL() << "undo step " << undone.size() << " of " << c.Name << " should take back command "
                       << madeBy[std::size_t(at)] << " alone; it took back the commands " << taken.join(u' ').toStdString()
                       << (landed < 0 ? " and landed on a text never seen" : "");
            }
        } else {
            while (found >= 0 && seen[found] != text)
                --found;
            ASSERT_GE(found, 0) << "undo gave a text the session never showed: " << text.toStdString() << "; commands "
                                << ran;
        }
        at = found;
        undone << text;
    }
    EXPECT_EQ(Text(), seen.first()) << "undo all gives back the text the session began with";
    if (c.EveryText) {
        EXPECT_EQ(at, 0);
    }

    // Redo all walks the same texts forwards.
    for (qsizetype k = undone.size() - 2; k >= 0; --k) {
        ASSERT_TRUE(Memo.CanRedo()) << "redo ended early; commands " << ran;
        Memo.Redo();
        ASSERT_EQ(Text(), undone[k]) << "redo step " << undone.size() - 1 - k << "; commands " << ran;
    }
    EXPECT_FALSE(Memo.CanRedo());
    EXPECT_EQ(Text(), seen.last());
}

std::string CaseName(const ::testing::TestParamInfo<TUndoWalkCase> &Info)
{
    return std::string(Info.param.EveryText ? "EachCommand" : "Grouped") + "Seed" + std::to_string(Info.param.Seed);
}

INSTANTIATE_TEST_SUITE_P(Sessions, UndoWalk,
                         ::testing::Values(TUndoWalkCase{"one step a command", 1, {}, soGroupUndo | soGroupRedo, true},
                                           TUndoWalkCase{"grouped runs", 3, soGroupUndo, {}, false},
                                           TUndoWalkCase{"grouped runs", 11, soGroupUndo | soGroupRedo, {}, false}),
                         CaseName);

// Sessions that met an undo step spent on a command that changed nothing (a blank typed over a
// selected blank was kept as a replacement of a text by itself).
INSTANTIATE_TEST_SUITE_P(SessionsWithAStepTooFar, UndoWalk,
                         ::testing::Values(TUndoWalkCase{"one step a command", 7, {}, soGroupUndo | soGroupRedo, true},
                                           TUndoWalkCase{"one step a command", 2026, {}, soGroupUndo | soGroupRedo, true}),
                         CaseName);

// Every path that changes the text is undone in one step and redone in one step, without the
// path writing any undo record itself: the primitives underneath record what they change.
TEST(UndoRecording, EveryEditPathIsOneStepBothWays)
{
    memotest::App();
    const QString start = QStringLiteral("alpha beta  \r\n  gamma\r\n\tdelta");
    struct TPath {
        const char *Name;
        std::function<void(TSyntaxMemo &)> Edit;
    } paths[] = {
        {"the primitives inside one bracket",
         [](TSyntaxMemo &M) {
             M.BeginUpdate();
             M.DoDeleteText(0, 6);
             M.DoInsertText(0, QStringLiteral("omega "));
             M.DoInsertText(M.GetTextLength(), QStringLiteral("\r\nend"));
             M.EndUpdate();
         }},
        {"an insertion asked for between CR and LF",
         [](TSyntaxMemo &M) { M.DoInsertText(13, QStringLiteral("x")); }},
        {"an insertion asked for past the end", [](TSyntaxMemo &M) { M.DoInsertText(500, QStringLiteral("!")); }},
        {"a deletion running past the end", [](TSyntaxMemo &M) { M.DoDeleteText(28, 50); }},
        {"a replacement", [](TSyntaxMemo &M) { M.ReplaceText(6, 4, QStringLiteral("BETA\r\n")); }},
        {"a replacement that only deletes", [](TSyntaxMemo &M) { M.ReplaceText(0, 6, QString()); }},
        {"typing over a selection",
         [](TSyntaxMemo &M) {
             M.SetOptions(M.Options() | soOverwriteBlocks);
             M.SetCaretPos(QPoint(0, 0));
             M.SetSelection(0, 5);
             M.InsertText(QStringLiteral("ALPHA"));
         }},
        {"a column block inserted", [](TSyntaxMemo &M) { M.InsertBlock(QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, QPoint(2, 1)); }},
        {"a selection moved",
         [](TSyntaxMemo &M) {
             M.SetCaretPos(QPoint(0, 0));
             M.SetSelection(0, 5);
             M.MoveSelection(QPoint(4, 1), false);
         }},
        {"trailing blanks trimmed", [](TSyntaxMemo &M) { M.TrimTrailingBlanks(true); }},
        {"a line moved up",
         [](TSyntaxMemo &M) {
             M.SetCaretPos(QPoint(1, 1));
             M.ExecuteCommand(cmdMoveLinesUp);
         }},
    };
    for (const TPath &path : paths) {
        SCOPED_TRACE(path.Name);
        TSyntaxMemo memo;
        memo.GetLines()->SetTextStr(start);
        memo.ClearUndo();
        path.Edit(memo);
        const QString edited = memo.GetLines()->GetTextStr();
        ASSERT_NE(edited, start);
        memo.Undo();
        EXPECT_EQ(memo.GetLines()->GetTextStr(), start);
        EXPECT_FALSE(memo.CanUndo());
        memo.Redo();
        EXPECT_EQ(memo.GetLines()->GetTextStr(), edited);
        EXPECT_FALSE(memo.CanRedo());
    }
}

// An edit that changes nothing leaves no undo step behind (undo would spend a step on nothing:
// random sessions met it as a character typed over the same character selected).
TEST(UndoRecording, EditsThatChangeNothingRecordNothing)
{
    memotest::App();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(QStringLiteral("abc"));
    memo.ClearUndo();
    memo.SetCaretPos(QPoint(1, 0));
    memo.InsertText(QString());
    memo.DoInsertText(1, QString());
    memo.DoDeleteText(3, 2);
    memo.DoDeleteText(1, 0);
    EXPECT_FALSE(memo.ReplaceText(0, 1, QStringLiteral("a")));
    // A character typed over the same character selected.
    memo.SetOptions(memo.Options() | soOverwriteBlocks);
    memo.SetCaretPos(QPoint(1, 0));
    memo.SetSelection(1, 1);
    memo.ExecuteCommand(cmdChar, QVariant::fromValue(uint(U'b')));
    EXPECT_EQ(memo.GetLines()->GetTextStr(), QStringLiteral("abc"));
    EXPECT_FALSE(memo.CanUndo());
    EXPECT_FALSE(memo.GetModified());
}

// Saved, one step undone, then a new edit: the history can never come back to the saved text,
// so neither that edit nor undoing it may look saved.
TEST(UndoRecording, AnEditAfterUndoingBehindTheSavePointStaysModified)
{
    memotest::App();
    TSyntaxMemo memo;
    memo.SetOptions(memo.Options() & ~TSyntaxMemoOptions(soGroupUndo));
    memo.SetCaretPos(QPoint(0, 0));
    memo.InsertText(QStringLiteral("a"));
    memo.InsertText(QStringLiteral("b"));
    memo.GetLines()->MarkSaved();
    ASSERT_FALSE(memo.GetModified());
    memo.Undo();
    EXPECT_TRUE(memo.GetModified());
    memo.InsertText(QStringLiteral("c"));
    EXPECT_EQ(memo.GetLines()->GetTextStr(), QStringLiteral("ac"));
    EXPECT_TRUE(memo.GetModified());
    memo.Undo();
    EXPECT_TRUE(memo.GetModified());
}

} // namespace
