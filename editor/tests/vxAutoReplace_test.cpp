// Auto-replace on a real editor control: words corrected as whitespace is typed behind them,
// the two correction commands, the item list and its options, and what the other tools of the
// control hear of a correction.

#include "SyntMemoTestSupport.h"

#include "vxAutoReplace.h"
#include "vxCommands.h"
#include "vxMemoStrings.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "PublishedProperties.h"

#include <gtest/gtest.h>

namespace {

// A tool added after auto-replace: the text changes it hears, each with the text as it stood
// then, and the commands that reach it.
class Listener : public QObject, public IvxTextClient, public IvxCommandHook {
public:
    // The memo is kept by reference and read at every text change, so it has to be alive whenever
    // a change is reported.
    explicit Listener(TCustomSyntaxMemo &Memo) : FMemo(Memo) {}

    // Count is positive for inserted characters and negative for removed ones. After is a copy of
    // the whole text at that moment, since the memo itself moves on with the next change.
    struct Change {
        int Pos;
        int Count;
        QString After;
    };
    std::vector<Change> Changes;
    QList<int> Commands;

    void TextChanged(TSyntMemoStrings *, int Pos, int Count, int) override
    {
        Changes.push_back({Pos, Count, FMemo.GetText()});
    }
    // The handled flag is left alone, so listening does not change what becomes of a command.
    // Commands that an earlier tool has handled do not get here, and the command test relies on
    // that.
    void BeforeCommand(int Command, const QVariant &, bool &) override { Commands << Command; }
    void AfterCommand(int, const QVariant &, bool &) override {}
    void CommandEnabled(int, const QVariant &, bool &) override {}

private:
    TCustomSyntaxMemo &FMemo;
};

// Memo is declared before Tool, so the tool is destroyed first, while the control it is attached
// to still exists.
struct AutoReplaceFixture : memotest::WithApp, ::testing::Test {
    TSyntaxMemo Memo;
    TSyntAutoReplace Tool;

    AutoReplaceFixture()
    {
        Tool.SetSyntMemo(&Memo);
        // The second item has blanks around its key and its replacement, so the tests that type
        // "teh" also cover trimming.
        Tool.Items()->SetText(QStringLiteral("thsi=this\r\n  teh = the  \r\n"));
    }

    // Types each piece at the caret, as the editor does for a key or a paste.
    void Type(const QStringList &Pieces)
    {
        // Each piece is an edit of its own. {"thsi", " "} therefore puts the word in place first
        // and then offers the blank as the possible trigger.
        for (const QString &piece : Pieces)
            Memo.InsertText(piece);
    }
    void SetText(const QString &Text)
    {
        // The caret ends up behind the text, so a following Type appends to it.
        Memo.GetLines()->SetTextStr(Text);
        Memo.SetCaretOffset(int(Text.size()));
    }
};

} // namespace

TEST_F(AutoReplaceFixture, ATypedBlankCorrectsTheWordBeforeIt)
{
    // What triggers is the inserted piece as a whole. One blank, a tab or a line break with
    // indentation corrects the word, while " a b" or two blanks at once do not. In "thsi." the dot
    // stands between word and blank, so there is no word to look up. Caret counts the typed blank
    // too: "  this" is 6 characters and the line break with two blanks adds 4, giving 10.
    struct {
        const char *Name;
        QStringList Typed;
        const char *Expected;
        int Caret;
    } cases[] = {
        {"blank", {"thsi", " "}, "this ", 5},
        {"capital first letter", {"Thsi", " "}, "This ", 5},
        {"tab", {"a teh", "\t"}, "a the\t", 6},
        {"trimmed key and replacement", {"teh", " "}, "the ", 4},
        {"enter with indentation", {"  thsi", "\r\n  "}, "  this\r\n  ", 10},
        {"pasted words", {"thsi", " a b"}, "thsi a b", 8},
        {"two blanks pasted", {"thsi", "  "}, "thsi  ", 6},
        {"a second blank", {"thsi", " ", " "}, "this  ", 6},
        {"no word before", {"thsi.", " "}, "thsi. ", 6},
        {"unknown word", {"this", " "}, "this ", 5},
        {"word inside a longer one", {"athsi", " "}, "athsi ", 6},
    };
    for (const auto &c : cases) {
        SetText(QString());
        Type(c.Typed);
        EXPECT_EQ(Memo.GetText(), QString::fromLatin1(c.Expected)) << c.Name;
        EXPECT_EQ(Memo.GetCaretOffset(), c.Caret) << c.Name;
    }
}

TEST_F(AutoReplaceFixture, OneUndoTakesBackTheBlankAndTheCorrection)
{
    // Without joining adjacent typing into one step, so that the typed word keeps a step of its own.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soGroupUndo));
    Type({QStringLiteral("thsi")});
    Type({QStringLiteral(" ")});
    ASSERT_EQ(Memo.GetText(), QStringLiteral("this "));
    // A correction recorded as a step of its own would leave "thsi " here, with the blank still in
    // place.
    Memo.Undo();
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi"));
}

TEST_F(AutoReplaceFixture, CaseOptions)
{
    // An item without a separator has no replacement. It fixes the spelling instead: with
    // CaseConsistancy on, "php" and "pHp" both become "PHP".
    Tool.Items()->Add(QStringLiteral("PHP"));
    Tool.Items()->Add(QStringLiteral("usa=USA"));
    // With MaintainCase the replacement is lowered and its first letter then follows the typed
    // word: "usa" finds USA and gives "usa", "Usa" gives "Usa", and "THSI" gives "This".
    // Consistency items are exempt, or "php" could never become "PHP". "1thsi" stays as typed
    // because no item has that key.
    struct {
        const char *Name;
        bool IgnoreCase, MaintainCase, CaseConsistancy;
        const char *Typed;
        const char *Expected;
    } cases[] = {
        {"ignoring case", true, true, true, "THSI", "This"},
        {"with case", false, true, true, "THSI", "THSI"},
        {"with case, same case", false, true, true, "thsi", "this"},
        {"maintain case lowers A-Z", true, true, true, "usa", "usa"},
        {"maintain case, capital", true, true, true, "Usa", "Usa"},
        {"without maintain case", true, false, true, "usa", "USA"},
        {"a digit first counts as capital", true, true, true, "1thsi", "1thsi"},
        {"consistency item", true, true, true, "php", "PHP"},
        {"consistency item, mixed", true, true, true, "pHp", "PHP"},
        {"consistency off", true, true, false, "php", "php"},
    };
    for (const auto &c : cases) {
        Tool.SetIgnoreCase(c.IgnoreCase);
        Tool.SetMaintainCase(c.MaintainCase);
        Tool.SetCaseConsistancy(c.CaseConsistancy);
        SetText(QString());
        Type({QString::fromLatin1(c.Typed), QStringLiteral(" ")});
        EXPECT_EQ(Memo.GetText(), QString::fromLatin1(c.Expected) + u' ') << c.Name;
    }
    QString replacement;
    Tool.SetIgnoreCase(true);
    Tool.SetMaintainCase(true);
    // The lookup is asked directly here. "1A" matches the key 1a because case is ignored, and its
    // leading digit counts as a capital, so "xY" is lowered to "xy" and then raised to "Xy".
    Tool.Items()->SetText(QStringLiteral("1a=xY"));
    EXPECT_TRUE(Tool.FindReplacement(QStringLiteral("1A"), replacement));
    EXPECT_EQ(replacement, QStringLiteral("Xy"));
}

TEST_F(AutoReplaceFixture, ItemsAndOptions)
{
    // A word ending the text, with the caret inside it.
    SetText(QStringLiteral("a thsi"));
    // Offset 3 lies between the "t" and the "h" of the word that spans 2 to 6. The command must
    // find both ends of the word itself, with no blank behind it.
    Memo.SetCaretOffset(3);
    EXPECT_TRUE(Tool.CorrectCurrentWord());
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a this"));
    EXPECT_FALSE(Tool.CorrectCurrentWord()) << "nothing more to replace";

    // SmartReplace replaces the longest listed ending of the word.
    Tool.Items()->SetText(QStringLiteral("bar=baz\r\nobar=OBAR"));
    Tool.SetMaintainCase(false);
    SetText(QString());
    Type({QStringLiteral("foobar"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("foobar ")) << "without SmartReplace the whole word counts";
    Tool.SetSmartReplace(true);
    // With only "bar" listed, "foobar" keeps its "foo" and has the ending replaced, giving
    // "foobaz". The caret is at 7, behind the typed blank.
    Tool.Items()->SetText(QStringLiteral("bar=baz"));
    SetText(QString());
    Type({QStringLiteral("foobar"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("foobaz "));
    EXPECT_EQ(Memo.GetCaretOffset(), 7);
    Tool.SetSmartReplace(false);

    // An empty replacement deletes the word; of two items with one key the first counts.
    Tool.Items()->SetText(QStringLiteral("xx=\r\nthsi=this\r\nTHSI=that"));
    // Both blanks around the deleted "xx" remain, so the text is "a" and two blanks with the caret
    // at 3. IgnoreCase is on, which makes thsi and THSI the same key, and "this" wins as the
    // earlier item.
    SetText(QString());
    Type({QStringLiteral("a xx"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a  "));
    EXPECT_EQ(Memo.GetCaretOffset(), 3);
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a  this "));

    // A new separator goes into every item, and lookups use it at once.
    Tool.Items()->SetText(QStringLiteral("thsi=this\r\nPHP\r\na=b=c"));
    // Only the first '=' of an item is its separator: "a=b=c" becomes "a:b=c" and its replacement
    // keeps the second one. "PHP" has none and stays as it is.
    Tool.SetSeparator(QLatin1Char(':'));
    EXPECT_EQ(Tool.Items()->ToStringList(), (QStringList{"thsi:this", "PHP", "a:b=c"}));
    QString replacement;
    EXPECT_TRUE(Tool.FindReplacement(QStringLiteral("thsi"), replacement));
    EXPECT_EQ(replacement, QStringLiteral("this"));
    EXPECT_TRUE(Tool.FindReplacement(QStringLiteral("a"), replacement));
    EXPECT_EQ(replacement, QStringLiteral("b=c"));
    // An index still split at '=' would take this whole line for an item without a replacement and
    // find it.
    EXPECT_FALSE(Tool.FindReplacement(QStringLiteral("thsi:this"), replacement));
}

TEST_F(AutoReplaceFixture, TheHandlerMayRefuseOrChange)
{
    QStringList asked;
    QString answer;
    bool accept = true;
    // The handler captures answer and accept by reference, so the test changes its behaviour
    // between two words without installing it again.
    Tool.SetOnAutoReplace(TMethod(QStringLiteral("Check"), std::function<TOnAutoReplaceEvent>(
                                                              [&](int Pos, const QString &Word, QString &Replace, bool &Accept) {
                                                                  // Recorded before Replace is overwritten, so the log
                                                                  // shows what the tool proposed. Word and Replace go
                                                                  // in with one arg call, which keeps a percent sign
                                                                  // in either from being taken for a place marker.
                                                                  asked << QStringLiteral("%1:%2:%3").arg(Pos).arg(Word, Replace);
                                                                  if (!answer.isEmpty())
                                                                      Replace = answer;
                                                                  Accept = accept;
                                                              })));
    SetText(QStringLiteral("a "));
    accept = false;
    // Refusing keeps the word but not at the cost of the typed blank: the text is "a thsi " and
    // the caret stands at 7, where the next word starts.
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a thsi "));
    EXPECT_EQ(Memo.GetCaretOffset(), 7);
    accept = true;
    answer = QStringLiteral("THIS!");
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a thsi THIS! "));
    // The word began at 7, "THIS!" has five characters and the blank one, so the caret must be at
    // 13. It follows the handler's text and not the length of the listed replacement.
    EXPECT_EQ(Memo.GetCaretOffset(), 13);
    EXPECT_EQ(asked, (QStringList{"2:thsi:this", "7:thsi:this"}));
}

TEST_F(AutoReplaceFixture, CorrectingEverythingIsOneUndoStep)
{
    const QString text = QStringLiteral("thsi is teh text; thsi\r\nends");
    SetText(text);
    // The result counts replaced words: "thsi" twice and "teh" once. The last "thsi" ends at a
    // line break, not at a blank.
    EXPECT_EQ(Tool.CorrectAll(), 3);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("this is the text; this\r\nends"));
    Memo.Undo();
    EXPECT_EQ(Memo.GetText(), text);

    Tool.Items()->SetText(QStringLiteral("thsi=this"));
    SetText(QStringLiteral("thsi thsi"));
    EXPECT_EQ(Tool.CorrectAll(), 2);
    // Without a control both corrections must report that nothing was done: zero words and false.
    Tool.SetSyntMemo(nullptr);
    EXPECT_EQ(Tool.CorrectAll(), 0);
    EXPECT_FALSE(Tool.CorrectCurrentWord());
}

TEST_F(AutoReplaceFixture, TheCommandsAreHandledOnlyWhenSomethingWasReplaced)
{
    // Added after the tool, so it sees a command only when the tool has let it pass.
    Listener after(Memo);
    Memo.AddPlugin(&after);
    EXPECT_TRUE(Memo.CommandEnabled(704));
    EXPECT_TRUE(Memo.CommandEnabled(705));

    SetText(QStringLiteral("thsi"));
    Memo.ExecuteCommand(cmdAutoCorrectWord);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("this"));
    EXPECT_TRUE(after.Commands.isEmpty()) << "handled";
    // The word is already "this", so nothing is replaced and the command goes on to the listener
    // as 704.
    Memo.ExecuteCommand(cmdAutoCorrectWord);
    EXPECT_EQ(after.Commands, QList<int>{704}) << "nothing replaced: not handled";

    SetText(QStringLiteral("teh thsi"));
    after.Commands.clear();
    Memo.ExecuteCommand(cmdAutoCorrectAll);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("the this"));
    EXPECT_TRUE(after.Commands.isEmpty());
    Memo.ExecuteCommand(cmdAutoCorrectAll);
    EXPECT_EQ(after.Commands, QList<int>{705});

    // Once the word command is moved to 900, 704 means nothing to the tool and reaches the
    // listener. 900 corrects "teh" and is handled, so it is not recorded.
    Tool.SetCorrCurCmd(900);
    Tool.SetEnabled(false);
    SetText(QStringLiteral("teh"));
    after.Commands.clear();
    Memo.ExecuteCommand(cmdAutoCorrectWord);
    Memo.ExecuteCommand(900);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("the")) << "the commands work while typing is off";
    EXPECT_EQ(after.Commands, QList<int>{704});
    // Enabled governs only the correction while typing, and here it is still off, so the listed
    // word stays as typed.
    Type({QStringLiteral(" thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("the thsi "));
}

TEST_F(AutoReplaceFixture, AnActivationExpressionReplacesTheBlankTrigger)
{
    Tool.SetActivateExpression(QStringLiteral("[.,;]"));
    EXPECT_EQ(Tool.ActivateExpression(), QStringLiteral("[.,;]"));
    SetText(QString());
    // A set expression takes the place of the built-in blank rule instead of adding to it, so the
    // blank no longer corrects.
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi "));
    Type({QStringLiteral("thsi"), QStringLiteral(",")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi this,"));
    EXPECT_EQ(Memo.GetCaretOffset(), 10);
    // The inserted piece starts with a blank and the dot comes second, so the pattern does not
    // match at its beginning and the word stays.
    Type({QStringLiteral("thsi"), QStringLiteral(" .")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi this,thsi .")) << "anchored at the inserted text";
    // Here the piece starts with ";", which is enough: the "x" behind it does not prevent the
    // correction of "teh".
    Type({QStringLiteral(" teh"), QStringLiteral(";x")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi this,thsi . the;x"));

    // A pattern that does not compile is refused by the setter; the blank triggers again.
    EXPECT_THROW(Tool.SetActivateExpression(QStringLiteral("[a")), EvxRegExprError);
    // The failed call leaves the expression empty. The earlier "[.,;]" is not kept, which is why a
    // blank corrects again below.
    EXPECT_EQ(Tool.ActivateExpression(), QString());
    SetText(QString());
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("this "));
    // Clearing a valid expression must also bring the blank trigger back, with nothing left over
    // from "x".
    Tool.SetActivateExpression(QStringLiteral("x"));
    Tool.SetActivateExpression(QString());
    Type({QStringLiteral("teh"), QStringLiteral(" ")});
    EXPECT_EQ(Memo.GetText(), QStringLiteral("this the "));
}

TEST_F(AutoReplaceFixture, ALaterToolHearsBothChangesInOrder)
{
    Listener after(Memo);
    Memo.AddPlugin(&after);
    SetText(QStringLiteral("a "));
    // Drops what SetText reported, so the first entry is the typed word.
    after.Changes.clear();
    Type({QStringLiteral("thsi"), QStringLiteral(" ")});
    ASSERT_EQ(Memo.GetText(), QStringLiteral("a this "));
    // The first two entries are the typed word, 4 characters at 2, and the blank, 1 character at
    // 6. At least one more has to follow for the correction, and how it is divided into removals
    // and insertions is left open.
    ASSERT_GE(after.Changes.size(), 3u);
    EXPECT_EQ(after.Changes[0].Pos, 2);
    EXPECT_EQ(after.Changes[0].Count, 4);
    EXPECT_EQ(after.Changes[1].Pos, 6);
    EXPECT_EQ(after.Changes[1].Count, 1);
    // Every change is told with positions that fit the text as it stood: undoing them one by one,
    // from the last, must lead back to the text before each.
    QString before = QStringLiteral("a ");
    // An insertion is checked by taking it out again: "a thsi" without 4 characters at 2 is "a ".
    // A removal is checked forwards, by cutting the same range from the text before it. If the
    // correction were reported ahead of the blank that caused it, the positions would not fit.
    for (const Listener::Change &change : after.Changes) {
        QString undone = change.After;
        if (change.Count > 0) {
            undone.remove(change.Pos, change.Count);
            EXPECT_EQ(undone, before) << change.Pos << " " << change.Count;
        } else {
            ASSERT_LE(change.Pos, before.size());
            QString expected = before;
            expected.remove(change.Pos, -change.Count);
            EXPECT_EQ(change.After, expected) << change.Pos << " " << change.Count;
        }
        before = change.After;
    }
}

TEST(AutoReplaceStream, PropertiesStreamAsDeclared)
{
    // These tests do not use the fixture, so they set up the application themselves before
    // creating the tool.
    memotest::App();
    EXPECT_EQ(platform::CheckPublishedProperties(&TSyntAutoReplace::staticMetaObject), QStringList());
    TSyntAutoReplace tool;
    // The defaults matter beyond streaming: the tests above start from them, and properties that
    // still hold them are left out when the component is written.
    EXPECT_EQ(tool.Separator(), QLatin1Char('='));
    EXPECT_TRUE(tool.Enabled());
    EXPECT_TRUE(tool.IgnoreCase());
    EXPECT_TRUE(tool.MaintainCase());
    EXPECT_TRUE(tool.CaseConsistancy());
    EXPECT_EQ(tool.CorrCurCmd(), 704);
    EXPECT_EQ(tool.CorrAllCmd(), 705);
    EXPECT_FALSE(tool.SmartReplace());
}

TEST(AutoReplaceStream, OldKeyPropertiesAreReadAndDropped)
{
    memotest::App();
    TSyntAutoReplace tool;
    tool.setObjectName(QStringLiteral("AutoReplace1"));
    // CorrCurKey and CorrAllKey are accepted on reading without an error, so older forms still
    // load, but they are missing from the text written back below.
    platform::ReadComponentText(&tool, "object AutoReplace1: TSyntAutoReplace\r\n"
                                       "  Separator = ':'\r\n"
                                       "  Items.Strings = (\r\n"
                                       "    'thsi:this')\r\n"
                                       "  CorrCurKey = 16468\r\n"
                                       "  CorrAllKey = 24660\r\n"
                                       "  SmartReplace = True\r\n"
                                       "end\r\n");
    EXPECT_EQ(tool.Separator(), QLatin1Char(':'));
    EXPECT_EQ(tool.Items()->ToStringList(), QStringList{QStringLiteral("thsi:this")}) << "read as stored";
    QString replacement;
    EXPECT_TRUE(tool.FindReplacement(QStringLiteral("thsi"), replacement));
    EXPECT_EQ(replacement, QStringLiteral("this"));
    // Only what differs from the defaults is written: the separator, the items and SmartReplace.
    // Enabled, the case options and the two command numbers do not appear.
    EXPECT_EQ(platform::WriteComponentText(&tool),
              QByteArray("object AutoReplace1: TSyntAutoReplace\r\n"
                         "  Separator = ':'\r\n"
                         "  Items.Strings = (\r\n"
                         "    'thsi:this')\r\n"
                         "  SmartReplace = True\r\n"
                         "end\r\n"));
}

TEST_F(AutoReplaceFixture, AWaitingCorrectionDoesNotOutliveItsEdit)
{
    // A blank put behind the word away from the caret, outside any command: the edit never
    // reaches its end at the caret, and a later move of the caret there is the user's own.
    SetText(QStringLiteral("thsi"));
    // The blank goes in at 4 while the caret stays at 0. Moving the caret to 5 puts it where
    // typing the blank would have left it, and a correction still waiting would fire then.
    Memo.SetCaretOffset(0);
    Memo.ReplaceText(4, 0, QStringLiteral(" "));
    Memo.SetCaretOffset(5);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("thsi "));

    // Through a command the correction runs once the command is over.
    SetText(QStringLiteral("teh"));
    Memo.SetCaretOffset(0);
    // The handler makes the same kind of edit from inside a command. 999 is not one of the tool's
    // own commands, so the correction can only come from the inserted blank, even though the caret
    // was set to 0.
    Memo.SetOnExecuteCommand(TMethod(QStringLiteral("Blank"), std::function<TExecuteCommandEvent>(
                                                               [&](TCustomSyntaxMemo *, int Command, const QVariant &, bool &) {
                                                                   if (Command == 999)
                                                                       Memo.ReplaceText(3, 0, QStringLiteral(" "));
                                                               })));
    Memo.ExecuteCommand(999);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("the "));
}
