// Multi-replace rules, groups and the tool on a real editor control: matching and replacing
// position by position, passes and sub-rules, when a group may run and what it changes, runs that
// never end, and the ".mrt" file.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"
#include "vxMultRepl.h"

#include "Clock.h"
#include "PublishedProperties.h"
#include "ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Flags = TvxReplaceItem::TvxReplaceFlags;
// Each constant is a complete flag set. Regex alone inserts its replacement text literally, so
// "\1" stays two characters, while Template, the class's own default set, matches an expression
// and also fills in the groups.
constexpr Flags Plain = Flags();
constexpr Flags Regex = Flags(TvxReplaceItem::rfRegularExpr);
constexpr Flags Template = TvxReplaceItem::DefaultFlags;
constexpr Flags Keep = Flags(TvxReplaceItem::rfKeepPosition);
constexpr Flags Case = Flags(TvxReplaceItem::rfCaseSensitive);
constexpr Flags Words = Flags(TvxReplaceItem::rfWordBreakBound);

// The new rule stays in the list it was added to. The returned pointer lets a test change its
// flags or hang further rules below it through SubItems. Rules land in pass 0 unless a test names
// another.
TvxReplaceItem *AddRule(TvxReplaceItems *Items, const QString &Find, const QString &Replace, Flags F, int Pass = 0)
{
    TvxReplaceItem *rule = Items->AddItem();
    rule->SetFindText(Find);
    rule->SetReplaceText(Replace);
    rule->SetFlags(F);
    rule->SetPassNumber(Pass);
    return rule;
}

struct Rule {
    const char *Find;
    const char *Replace;
    Flags F;
};

struct ApplyCase {
    const char *Name;
    std::vector<Rule> Rules;
    const char *Text;
    const char *Expected;
};

// Decoding as UTF-8 matters for the rows with ß, ẞ and the surrogate pair; a Latin-1 reading would
// split them into several characters.
QString S(const char *Text) { return QString::fromUtf8(Text); }

} // namespace

TEST(MultiReplaceRules, ApplyReplacesPositionByPosition)
{
    // Rows worth tracing: "aa" to "a" on "aaaa" moves behind each insertion and leaves "aa", but
    // with Keep it shrinks at position 1 through "aaa" and "aa" to "a". For "abab ba" the rules
    // are tried in list order at each position: "ab" gives 1 twice, then "b" gives 3 and "a" gives
    // 2. In "xx" only the first x becomes "-", because "^" still looks at the character before the
    // position.
    const std::vector<ApplyCase> cases = {
        {"plain ignores case", {{"Foo", "bar", Plain}}, "foo FOO fOo", "bar bar bar"},
        {"plain with case", {{"FOO", "bar", Case}}, "foo FOO", "foo bar"},
        {"plain folds case beyond ASCII", {{"straße", "x", Plain}}, "STRASSE Straße STRAẞE", "STRASSE x x"},
        {"regex ignores case", {{"abc", "X", Regex}}, "ABC abc", "X X"},
        {"regex with case", {{"abc", "X", Regex | Case}}, "ABC abc", "ABC X"},
        {"regex run", {{"a+", "X", Regex}}, "caaab a", "cXb X"},
        {"word bounds", {{"cat", "dog", Words}}, "cat concat cats cat", "dog concat cats dog"},
        {"word bounds far into the text", {{"colour", "color", Words}}, "$total = compute($a, $b); // the colour of it", "$total = compute($a, $b); // the color of it"},
        {"regex word bounds", {{"c\\w", "--", Regex | Words}}, "ca cab xca", "-- cab xca"},
        {"template", {{"(\\w+)=(\\w+)", "\\2=\\1", Template}}, "a=b, cd=ef", "b=a, ef=cd"},
        {"no template: taken literally", {{"(a)", "\\1", Regex}}, "bab", "b\\1b"},
        {"without keep position", {{"aa", "a", Plain}}, "aaaa", "aa"},
        {"keep position tries again", {{"aa", "a", Keep}}, "aaaa", "a"},
        {"match at the last character", {{"z", "Z", Plain}}, "abz", "abZ"},
        {"plain ending the text", {{"yz", "Y", Plain}}, "xyz", "xY"},
        {"find longer than the rest", {{"xyz", "-", Plain}}, "axy", "axy"},
        {"empty find never matches", {{"", "-", Plain}}, "abc", "abc"},
        {"first matching rule wins, then resumes behind it",
         {{"ab", "1", Plain}, {"a", "2", Plain}, {"b", "3", Plain}},
         "abab ba",
         "11 32"},
        {"line start seen from the middle", {{"^x", "-", Regex}}, "xx\r\nxx", "-x\r\n-x"},
        {"surrogate pairs move as one", {{"\\w", "w", Regex}}, "a" "\xF0\x9D\x90\x80" "b", "www"},
    };
    for (const ApplyCase &c : cases) {
        // A fresh list for each row keeps the rules of one case out of the next.
        TvxReplaceItems items;
        for (const Rule &r : c.Rules)
            AddRule(&items, S(r.Find), S(r.Replace), r.F);
        QString text = S(c.Text);
        // The rules sit in pass 0 and still run with -1 here, so -1 does not pick out the rules
        // whose pass number is -1.
        items.Apply(text, -1);
        EXPECT_EQ(text, S(c.Expected)) << c.Name;
    }
}

TEST(MultiReplaceRules, ApplyGivesWhatReplacingInPlaceGives)
{
    // Apply edits a buffer with a gap; the same rules applied with ReplaceAt on a plain string,
    // position by position, must give the same text.
    TvxReplaceItems items;
    AddRule(&items, QStringLiteral("\\$(\\w+)_old\\b"), QStringLiteral("$\\1_new"), Template);
    AddRule(&items, QStringLiteral("TODO"), QStringLiteral("DONE"), Case);
    AddRule(&items, QStringLiteral("\\d{4}-\\d\\d-\\d\\d"), QStringLiteral("DATE"), Template);
    AddRule(&items, QStringLiteral("colour"), QStringLiteral("color"), Words);
    AddRule(&items, QStringLiteral("\\t "), QStringLiteral("  "), Regex);
    AddRule(&items, QStringLiteral("ab"), QStringLiteral("b"), Keep);
    AddRule(&items, QStringLiteral("^x"), QStringLiteral("<long replacement>"), Regex);
    QString text;
    // One line exercises all six rules. The tab becomes two blanks and the blank after it stays,
    // hence three before "aab". In "aaab" the Keep rule fires once, at the third a, and leaves
    // "aab".
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("x$v_old = f(); // TODO: 2024-05-17, colour\t aaab colours\r\n");
    QString inPlace = text;
    // Positions count from 1, so the last valid one equals the size. The size is read again on
    // each turn because a replacement may lengthen or shorten the text.
    for (int pos = 1; pos <= inPlace.size();) {
        bool replaced = false;
        // The inner loop stops at the first rule that replaces, and the next turn starts again
        // with rule 0 at the position that rule left behind. Trying the remaining rules first
        // would break the rule order Apply is compared with.
        for (int r = 0; r < items.Count() && !replaced; ++r)
            replaced = items.Items(r)->ReplaceAt(inPlace, pos);
        // ReplaceAt has already set the position after a replacement. Stepping on in that case too
        // would skip a character, and would defeat the Keep rule.
        if (!replaced)
            ++pos;
    }
    items.Apply(text, -1);
    EXPECT_EQ(text, inPlace);
    // The blank of "\t " is ignored: expressions are read with extended syntax.
    EXPECT_EQ(text.count(QStringLiteral("color   aab")), 300) << text.left(80).toStdString();
    // The Words rule leaves "colours" alone, since the s behind the match is no word boundary.
    // "colour" before the tab does change.
    EXPECT_EQ(text.count(QStringLiteral("colours")), 300);
    EXPECT_EQ(text.count(QStringLiteral("<long replacement>$v_new")), 300);
    EXPECT_EQ(text.count(QStringLiteral("DATE")), 300);
}

TEST(MultiReplaceRules, ReplaceAtMovesThePosition)
{
    TvxReplaceItems items;
    TvxReplaceItem *rule = AddRule(&items, QStringLiteral("b+"), QStringLiteral("<\\0>"), Template);
    QString text = QStringLiteral("abbc");
    int pos = 1;
    // A match has to begin exactly at the position. "b+" would match from position 2, but at
    // position 1 stands an a, so text and position both stay as they were.
    EXPECT_FALSE(rule->ReplaceAt(text, pos));
    EXPECT_EQ(text, QStringLiteral("abbc"));
    EXPECT_EQ(pos, 1);
    pos = 2;
    EXPECT_TRUE(rule->ReplaceAt(text, pos));
    EXPECT_EQ(text, QStringLiteral("a<bb>c"));
    // The match "bb" at 2 became the four characters "<bb>", so the position is 2 + 4 = 6, which
    // is the c.
    EXPECT_EQ(pos, 6);

    rule->SetFlags(Template | Keep);
    text = QStringLiteral("abbc");
    pos = 2;
    EXPECT_TRUE(rule->ReplaceAt(text, pos));
    EXPECT_EQ(pos, 2) << "keep position stays at the start of the replacement";
}

TEST(MultiReplaceRules, SubRulesRewriteTheReplacement)
{
    TvxReplaceItems items;
    // For "foo" the template gives "<foo>", the first sub-rule makes it "<f00>", the second turns
    // "<" into "[", and the rule nested below that turns the "[" into "{". The outer rule then
    // goes on behind the ">", otherwise "f00" would match "\w+" again.
    TvxReplaceItem *rule = AddRule(&items, QStringLiteral("\\w+"), QStringLiteral("<\\0>"), Template);
    AddRule(rule->SubItems(), QStringLiteral("o"), QStringLiteral("0"), Plain, -1);
    TvxReplaceItem *nested = AddRule(rule->SubItems(), QStringLiteral("<"), QStringLiteral("["), Plain, 5);
    AddRule(nested->SubItems(), QStringLiteral("["), QStringLiteral("{"), Plain);
    QString text = QStringLiteral("foo bar");
    // This call asks for pass 0, the pass of the outer rule, while the sub-rules carry -1 and 5.
    items.Apply(text, 0);
    EXPECT_EQ(text, QStringLiteral("{f00> {bar>")) << "sub-rules run whatever their pass, nested ones too";
}

TEST(MultiReplaceRules, PassesRunInOrderAndNegativeOnesOnlyAsSubRules)
{
    memotest::App();
    TSyntaxMemo memo;
    TvxReplaceGroups groups;
    TvxReplaceGroup *group = groups.AddGroup();
    // List order differs from pass order on purpose: run in list order, the rule for b would come
    // before the one that produces b.
    AddRule(group->Items(), QStringLiteral("b"), QStringLiteral("c"), Plain, 2);
    AddRule(group->Items(), QStringLiteral("a"), QStringLiteral("b"), Plain, 0);
    AddRule(group->Items(), QStringLiteral("c"), QStringLiteral("never"), Plain, -1);
    AddRule(group->Items(), QStringLiteral("b"), QStringLiteral("pass 1"), Plain, 1);
    EXPECT_EQ(group->MaxPass(), 2);
    memo.GetLines()->SetTextStr(QStringLiteral("a"));
    ASSERT_TRUE(group->Execute(&memo));
    EXPECT_EQ(memo.GetText(), QStringLiteral("pass 1")) << "pass 0 makes b, pass 1 takes it, pass 2 finds none";

    // Index 3 is the rule of pass 1. Without it the b from pass 0 survives until pass 2 and
    // becomes c, and the rule of pass -1 leaves that c alone.
    group->Items()->Delete(3);
    EXPECT_EQ(group->MaxPass(), 2);
    memo.GetLines()->SetTextStr(QStringLiteral("a"));
    ASSERT_TRUE(group->Execute(&memo));
    EXPECT_EQ(memo.GetText(), QStringLiteral("c"));
    // This removes the rule of pass 2. Passes 0 and -1 remain, so the maximum drops to 0, which
    // shows that it is worked out from the rules present.
    group->Items()->Delete(0);
    EXPECT_EQ(group->MaxPass(), 0);
}

// ---- Groups on an editor ----------------------------------------------------------------------------

namespace {

// Declaration order matters. WithApp is a base and so is constructed before Memo. Members are
// destroyed in reverse, so Tool goes before the Memo it points to, and Guard before the Prompts it
// was given.
struct GroupFixture : memotest::WithApp, ::testing::Test {
    TSyntaxMemo Memo;
    TvxMultiReplace Tool;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    GroupFixture()
    {
        Tool.SetSyntMemo(&Memo);
        Memo.GetLines()->SetTextStr(QStringLiteral("one two\r\nthree four"));
    }

    // The group is added to Tool's list, so KeyDown can find it by its key. Tests that call
    // Execute directly can leave the key at 0.
    TvxReplaceGroup *Group(const QString &Name, TShortCut Key = 0)
    {
        TvxReplaceGroup *group = Tool.Items()->AddGroup();
        group->SetDisplayName(Name);
        group->SetShortCut(Key);
        return group;
    }
};

constexpr TShortCut CtrlQ = platform::ShortCutOf('Q', scCtrl);

} // namespace

TEST_F(GroupFixture, WithoutSelectionTheWholeTextChangesAsOneUndoStep)
{
    TvxReplaceGroup *group = Group(QStringLiteral("upper"), CtrlQ);
    AddRule(group->Items(), QStringLiteral("o"), QStringLiteral("0"), Plain);
    AddRule(group->Items(), QStringLiteral("e"), QStringLiteral("3"), Plain);
    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("0n3 tw0\r\nthr33 f0ur"));
    // A single Undo must bring back all the replacements of both rules, on both lines.
    Memo.Undo();
    EXPECT_EQ(Memo.GetText(), QStringLiteral("one two\r\nthree four"));
    // No group carries this key, so it is reported as not consumed.
    EXPECT_FALSE(Tool.KeyDown(platform::ShortCutOf('W', scCtrl)));
}

TEST_F(GroupFixture, WithASelectionOnlyItChanges)
{
    TvxReplaceGroup *group = Group(QStringLiteral("o"));
    AddRule(group->Items(), QStringLiteral("o"), QStringLiteral("0"), Plain);
    // The line break counts as two characters: offsets 4 to 10 cover t, w, o, CR, LF, t, h. The o
    // at offset 0 and the one in "four" lie outside and must stay.
    Memo.SetSelection(4, 7); // "two\r\nth"
    ASSERT_TRUE(group->Execute(&Memo));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("one tw0\r\nthree four"));
    EXPECT_EQ(Memo.SelStart(), 4);
    EXPECT_EQ(Memo.SelLength(), 7);
    Memo.Undo();
    EXPECT_EQ(Memo.GetText(), QStringLiteral("one two\r\nthree four"));
}

TEST_F(GroupFixture, WhenAGroupMayRun)
{
    TvxReplaceGroup *group = Group(QStringLiteral("sel"), CtrlQ);
    AddRule(group->Items(), QStringLiteral("o"), QStringLiteral("0"), Plain);
    group->SetOnlySelection(true);
    EXPECT_FALSE(group->CanExecute(nullptr));
    EXPECT_FALSE(group->CanExecute(&Memo)) << "no selection";
    EXPECT_FALSE(Tool.KeyDown(CtrlQ)) << "the key is not consumed";
    EXPECT_FALSE(group->Execute(&Memo));

    // Block selection is added to the options already set, and the mode is switched to columns
    // before the rectangle is selected.
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Memo.SetSelectionMode(msColumn);
    Memo.SetSelRect(QRect(QPoint(0, 0), QPoint(2, 1)));
    EXPECT_FALSE(group->CanExecute(&Memo)) << "a column block is no selection";
    group->SetOnlySelection(false);
    ASSERT_TRUE(group->Execute(&Memo));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("0ne tw0\r\nthree f0ur")) << "a column block: the whole text";

    Memo.SetSelectionMode(msNormal);
    Memo.SetSelection(0, 3);
    group->SetOnlySelection(true);
    EXPECT_TRUE(group->CanExecute(&Memo));
    Memo.SetReadOnly(true);
    EXPECT_FALSE(group->CanExecute(&Memo)) << "read-only";
    EXPECT_FALSE(Tool.KeyDown(CtrlQ));
    Memo.SetReadOnly(false);

    // The selection starts at offset 0, on the o of "one", so the condition "t" fails. Offset 4 is
    // the t of "two" and meets it.
    group->SetCheckStart(QStringLiteral("t"));
    EXPECT_FALSE(group->CanExecute(&Memo)) << "the condition is tested at the selection start";
    Memo.SetSelection(4, 3);
    EXPECT_TRUE(group->CanExecute(&Memo));
    group->SetCheckStart(QString());
    EXPECT_EQ(group->CheckStart(), QString());
    Memo.SetSelection(0, 3);
    EXPECT_TRUE(group->CanExecute(&Memo));
}

TEST_F(GroupFixture, OfTwoGroupsOnOneKeyTheFirstThatCanRuns)
{
    // The first group needs a selection and there is none, so the key passes to the second. The
    // third could run as well, and would turn "two" into "3" if one key press ran more than one
    // group.
    TvxReplaceGroup *first = Group(QStringLiteral("first"), CtrlQ);
    AddRule(first->Items(), QStringLiteral("one"), QStringLiteral("1"), Plain);
    first->SetOnlySelection(true);
    TvxReplaceGroup *second = Group(QStringLiteral("second"), CtrlQ);
    AddRule(second->Items(), QStringLiteral("one"), QStringLiteral("2"), Plain);
    TvxReplaceGroup *third = Group(QStringLiteral("third"), CtrlQ);
    AddRule(third->Items(), QStringLiteral("two"), QStringLiteral("3"), Plain);

    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("2 two\r\nthree four")) << "only the second ran";
    // Now the first group can run. It finds no "one" in the selected "2" and changes nothing, yet
    // the key counts as consumed and the later groups are not tried.
    Memo.SetSelection(0, 1);
    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("2 two\r\nthree four")) << "the first ran on \"2\"";
    Tool.SetSyntMemo(nullptr);
    EXPECT_FALSE(Tool.KeyDown(CtrlQ));
}

// ---- Runs that never end ----------------------------------------------------------------------------

namespace {

// Every look at the clock moves it on by one second.
class RunningClock : public platform::IClock {
public:
    // The interface method is const, so the counter has to be mutable. The first look returns
    // 1000, the next 2000.
    platform::TTickCount TickCount() const override { return FNow += 1000; }
    mutable platform::TTickCount FNow = 0;
};

} // namespace

TEST_F(GroupFixture, EmptyMatchesWithoutKeepPositionComplete)
{
    TvxReplaceGroup *group = Group(QStringLiteral("blanks"));
    // At a letter this expression matches zero characters. Without Keep the run must still move on
    // to the next character, or it would stay at the first o for good. Blanks and the line break
    // are removed on the way.
    AddRule(group->Items(), QStringLiteral("\\s*"), QString(), Regex);
    ASSERT_TRUE(group->Execute(&Memo));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("onetwothreefour"));

    // Deleting one character at a time at one position is progress, however long it goes on.
    QString text(5000, QLatin1Char('a'));
    TvxReplaceItems items;
    // Each replacement shortens the text by one, so 5000 of them at position 1 leave it empty.
    AddRule(&items, QStringLiteral("a"), QString(), Plain | Keep);
    items.Apply(text, -1);
    EXPECT_EQ(text, QString());
}

TEST_F(GroupFixture, LoopingAndGrowingRunsStopAtOnceWithTheTextUnchanged)
{
    // The first rule puts back what it matched, at the same position. In the second case "on"
    // becomes "no" and the added rule turns it back, a cycle of two steps that no single
    // replacement reveals. In the third, an o is always left at the position while the text grows.
    struct {
        const char *Name;
        const char *Find;
        const char *Replace;
        Flags F;
    } cases[] = {
        {"rematched by its own replacement", "o", "o", Plain | Keep},
        {"two rules undoing each other", "(o)(n)", "\\2\\1", Template | Keep},
        {"growing", "o", "oo", Plain | Keep},
        {"growing without keep", "(o+)", "\\1\\1o", Template},
    };
    for (const auto &c : cases) {
        // Every case uses the same key, so a group left over from the case before would be the
        // first to answer it.
        Tool.Items()->Clear();
        TvxReplaceGroup *group = Group(QString::fromLatin1(c.Name), CtrlQ);
        AddRule(group->Items(), S(c.Find), S(c.Replace), c.F);
        // The table holds one rule per case, so the counterpart is added here. QByteArray compares
        // the characters; comparing two const char pointers would compare addresses.
        if (QByteArray(c.Name) == "two rules undoing each other")
            AddRule(group->Items(), QStringLiteral("(n)(o)"), QStringLiteral("\\2\\1"), Template | Keep);
        if (QByteArray(c.Name) == "growing without keep") {
            // Each replacement moves past what it inserted, so this one only ends by size: a
            // rule that always matches an empty string at the position is needed for that.
            group->Items()->Items(0)->SetFindText(QStringLiteral("o*"));
            group->Items()->Items(0)->SetReplaceText(QStringLiteral("o"));
            group->Items()->Items(0)->SetFlags(Regex | Keep);
        }
        try {
            group->Execute(&Memo);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EvxMultiReplaceError &e) {
            EXPECT_EQ(e.Message(), LongExecutionMessage()) << c.Name;
        }
        EXPECT_EQ(Memo.GetText(), QStringLiteral("one two\r\nthree four")) << c.Name;

        // Through the key the message is shown.
        EXPECT_TRUE(Tool.KeyDown(CtrlQ)) << c.Name;
        // KeyDown lets no exception out: it consumes the key and shows the message. Comparing the
        // whole list also proves that it is shown once.
        EXPECT_EQ(Prompts.Messages(), QStringList{LongExecutionMessage()}) << c.Name;
        EXPECT_EQ(Memo.GetText(), QStringLiteral("one two\r\nthree four")) << c.Name;
        // Assigning a new value empties the message list but keeps the same object, the one Guard
        // was constructed with.
        Prompts = TScriptedPrompts();
    }
}

TEST_F(GroupFixture, ASlowRunStopsAfterAMinute)
{
    RunningClock clock;
    // Declared after the clock, the guard is destroyed before it.
    platform::TClockGuard guard(clock);
    TvxReplaceGroup *group = Group(QStringLiteral("slow"), CtrlQ);
    AddRule(group->Items(), QStringLiteral("never"), QStringLiteral("-"), Plain);
    // Turning x into y neither loops nor grows, so this run can be stopped by its duration alone.
    AddRule(group->Items(), QStringLiteral("x"), QStringLiteral("y"), Plain);
    Memo.GetLines()->SetTextStr(QString(20000, QLatin1Char('x')));
    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    EXPECT_EQ(Prompts.Messages(), QStringList{LongExecutionMessage()});
    EXPECT_EQ(Memo.GetText(), QString(20000, QLatin1Char('x')));

    // A short run within the minute completes.
    Memo.GetLines()->SetTextStr(QStringLiteral("xx"));
    // The clock has already passed a minute and keeps advancing, so the limit has to count from
    // the start of each run.
    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("yy"));
}

TEST_F(GroupFixture, AnExpressionThatDoesNotCompileIsShown)
{
    TvxReplaceGroup *group = Group(QStringLiteral("bad"), CtrlQ);
    // The unclosed bracket is accepted when the rule is set up; the error comes only when the
    // group runs. The key shows the same failure as a message, of which just the number is
    // checked.
    AddRule(group->Items(), QStringLiteral("(o"), QStringLiteral("0"), Regex);
    EXPECT_THROW(group->Execute(&Memo), EvxRegExprError);
    EXPECT_TRUE(Tool.KeyDown(CtrlQ));
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("one two\r\nthree four"));
}

// ---- The ".mrt" file ----------------------------------------------------------------------------------

namespace {

QByteArray GoldenFile()
{
    QFile file(QStringLiteral(PENDREL_TEST_SOURCE_DIR "/editor/tests/data/multireplace.mrt"));
    // ASSERT_TRUE returns without a value and cannot stand in a function that returns a
    // QByteArray. If the file does not open, the test is marked failed and goes on. Opening
    // without the Text flag keeps line ends as they are, which the byte comparison needs.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the golden file is missing";
    return file.readAll();
}

} // namespace

TEST(MultiReplaceFile, ClassesStreamAsDeclared)
{
    EXPECT_EQ(platform::CheckPublishedProperties(&TvxReplaceItem::staticMetaObject), QStringList());
    EXPECT_EQ(platform::CheckPublishedProperties(&TvxReplaceGroup::staticMetaObject), QStringList());
    EXPECT_EQ(platform::CheckPublishedProperties(&TvxMultiReplace::staticMetaObject), QStringList());
}

TEST(MultiReplaceFile, TheGoldenFileIsReadAndWrittenByteForByte)
{
    memotest::App();
    // This tool is built to hold just what the golden file holds: a group with rules three levels
    // deep, text beyond ASCII and a second pass, then a group with a single property changed. A
    // change to what is written must be matched in the file.
    TvxMultiReplace built;
    built.setObjectName(QStringLiteral("vxMultiReplace1"));
    TvxReplaceGroup *tags = built.Items()->AddGroup();
    tags->SetDisplayName(QStringLiteral("Tags to upper case"));
    tags->SetCategory(QStringLiteral("HTML"));
    tags->SetShortCut(platform::ShortCutOf('U', scCtrl | scShift));
    tags->SetGroupIndex(3);
    tags->SetCheckStart(QStringLiteral("<"));
    tags->Notes()->Add(QStringLiteral("Rewrites tag names."));
    tags->Notes()->Add(QString::fromUtf8("Überall, café"));
    TvxReplaceItem *tag = AddRule(tags->Items(), QStringLiteral("<(/?)(\\w+)"), QStringLiteral("<\\1\\2"), Template);
    TvxReplaceItem *sub = AddRule(tag->SubItems(), QStringLiteral("a"), QStringLiteral("A"), Plain | Case, -1);
    AddRule(sub->SubItems(), QStringLiteral("b"), QStringLiteral("B"), Plain | Words, 0);
    AddRule(tags->Items(), QString::fromUtf8("é"), QStringLiteral("&eacute;"), Plain | Keep, 1);
    TvxReplaceGroup *empty = built.Items()->AddGroup();
    empty->SetOnlySelection(true);

    const QByteArray golden = GoldenFile();
    EXPECT_EQ(built.SaveToText(), golden) << built.SaveToText().toStdString();

    // Reading is checked on its own, and writing the result again must give the same bytes, so
    // nothing is lost between the two.
    TvxMultiReplace read;
    read.LoadFromText(golden);
    EXPECT_TRUE(read.LastLoadComplete());
    EXPECT_EQ(read.objectName(), QStringLiteral("vxMultiReplace1"));
    ASSERT_EQ(read.Items()->Count(), 2);
    EXPECT_EQ(read.Items()->Items(0)->Notes()->Get(1), QString::fromUtf8("Überall, café"));
    EXPECT_EQ(read.Items()->Items(0)->Items()->Items(0)->SubItems()->Items(0)->SubItems()->Count(), 1);
    EXPECT_EQ(read.Items()->Items(0)->MaxPass(), 1);
    EXPECT_EQ(read.SaveToText(), golden);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("groups.mrt"));
    read.SaveToFile(path);
    TvxMultiReplace again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.SaveToText(), golden);
}

TEST(MultiReplaceFile, ABrokenFileKeepsTheGroupsReadBeforeTheError)
{
    memotest::App();
    QByteArray text = GoldenFile();
    // The second group has no rules, so the last "    item" in the text is its own opening line
    // and not that of a deeper rule.
    const qsizetype second = text.lastIndexOf("    item");
    ASSERT_GT(second, 0);
    // The offset of 10 skips the eight characters of "    item" and its CR LF, which puts the
    // unknown property first inside the second group.
    text.insert(second + 10, "      Bogus = 1\r\n");
    TvxMultiReplace tool;
    // Three groups are there beforehand, so a count of 2 after the failed load shows that the old
    // ones were dropped.
    tool.Items()->AddGroup();
    tool.Items()->AddGroup();
    tool.Items()->AddGroup();
    EXPECT_THROW(tool.LoadFromText(text), Exception);
    EXPECT_FALSE(tool.LastLoadComplete());
    ASSERT_EQ(tool.Items()->Count(), 2) << "the first group and the one being read";
    EXPECT_EQ(tool.Items()->Items(0)->DisplayName(), QStringLiteral("Tags to upper case"));

    QTemporaryDir dir;
    EXPECT_THROW(tool.LoadFromFile(dir.filePath(QStringLiteral("missing.mrt"))), Exception);
    EXPECT_FALSE(tool.LastLoadComplete());
    // A complete load sets the flag again, even after two failures on the same object.
    tool.LoadFromText(GoldenFile());
    EXPECT_TRUE(tool.LastLoadComplete());
}
