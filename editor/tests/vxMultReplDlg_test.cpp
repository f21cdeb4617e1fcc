// "Multi-Replace Tool" and "Multi-Replace Select" as a user meets them, offscreen: the tree and
// its pages, live edits, the toolbar, files, OK and Cancel; choosing and running a group.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"
#include "vxMultRepl.h"
#include "vxMultReplDlg.h"
#include "vxMultReplSelectDlg.h"
#include "vxToolDialogs.h"

#include "ScriptedPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Flags = TvxReplaceItem::TvxReplaceFlags;

// Turns the dialog's own result into the modal result that a scripted answer hands back.
// QDialog::Rejected is 0, so it is mapped to mrCancel and other codes pass through unchanged. Read
// it after the script has clicked: a dialog nobody closed still holds 0 and counts as cancelled.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// The list creates the rule, and the pointer goes back so that a caller can nest further rules
// through SubItems(). The flags stay at their defaults, which the page tests rely on when they
// expect the boxes for regular expression and template to start ticked.
TvxReplaceItem *AddRule(TvxReplaceItems *Items, const QString &Find, const QString &Replace)
{
    TvxReplaceItem *rule = Items->AddItem();
    rule->SetFindText(Find);
    rule->SetReplaceText(Replace);
    return rule;
}

// The widgets of one "Multi-Replace Tool" dialog, found as a user sees them.
struct ToolView {
    // Borrowed from the running prompt, so a view is good for the length of one script and must
    // not be kept after it.
    QDialog *Dialog;

    // Searches the whole child tree, actions included, for an object of type T with that object
    // name. It returns a value, so ASSERT_* cannot be used here; a wrong name is reported by
    // EXPECT_NE and the null pointer goes back to the caller.
    template <class T>
    T *Find(const char *Name) const
    {
        auto *widget = Dialog->findChild<T *>(QLatin1String(Name));
        EXPECT_NE(widget, nullptr) << Name;
        return widget;
    }
    QTreeWidget *Tree() const { return Find<QTreeWidget>("tvItems"); }
    QWidget *Page() const { return Find<QStackedWidget>("PageControl1")->currentWidget(); }
    // The name is read through the current page, so the stack needs one even when no node is
    // selected. That page has no object name, which gives the empty string the first test expects.
    QString PageName() const { return Page()->objectName(); }
    // Clicks the toolbar button instead of calling trigger(), so the action must be on the toolbar
    // and enabled, as it would have to be for a user. A failed ASSERT leaves this method only; the
    // calling script goes on.
    void Trigger(const char *Action) const
    {
        QAction *action = Find<QAction>(Action);
        QWidget *button = Find<QToolBar>("ToolBar1")->widgetForAction(action);
        ASSERT_NE(button, nullptr) << Action;
        ASSERT_TRUE(button->isEnabled()) << Action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // QAbstractButton covers push buttons and check boxes alike, so the same call presses OK or
    // toggles a flag.
    void Click(const char *Name) const { QTest::mouseClick(Find<QAbstractButton>(Name), Qt::LeftButton); }
    // visualItemRect() answers in viewport coordinates, so the click goes to the viewport and not
    // to the tree itself. The node has to be visible with its parents expanded, otherwise the
    // rectangle is empty and the current item check fails.
    void Select(QTreeWidgetItem *Node) const
    {
        const QRect rect = Tree()->visualItemRect(Node);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        EXPECT_EQ(Tree()->currentItem(), Node);
    }
    // Replaces the whole text: select all, delete, then one key at a time, so the dialog sees each
    // intermediate text as it would from a keyboard. An empty Text leaves the field cleared.
    void Type(const char *Field, const QString &Text) const
    {
        QLineEdit *edit = Find<QLineEdit>(Field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, Text);
    }
    // Unlike Type(), this appends to what the editor already holds: "\s*" typed into "</b>" gives
    // "</b>\s*". The text goes in at the caret in one call, not key by key.
    void TypeInEditor(const char *Field, const QString &Text) const
    {
        TSyntaxMemo *memo = Find<TSyntaxMemo>(Field);
        memo->SetCaretOffset(memo->GetTextLength());
        memo->InsertText(Text);
    }
    // The tree as "text" lines, indented two blanks per level.
    QStringList Lines() const
    {
        QStringList out;
        // A std::function because the lambda has to call itself, which it does through the
        // captured reference. Parents come before their children, so "strong", two levels down, is
        // listed right after "<b>" with four blanks in front.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *Node, int Depth) {
            out << QString(Depth * 2, u' ') + Node->text(0);
            for (int i = 0; i < Node->childCount(); ++i)
                walk(Node->child(i), Depth + 1);
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i), 0);
        return out;
    }
};

// Starts each test with two groups: "HTML" with the rules "<b>" (holding the sub-rule "strong")
// and "</b>", and "Empty" with none. That makes five tree lines, a number the tests count on when
// they look past the original nodes.
struct ToolDialogFixture : memotest::WithApp, ::testing::Test {
    TvxMultiReplace Tool;
    TScriptedPrompts Prompts;

    ToolDialogFixture()
    {
        InstallToolDialogs();
        Tool.setObjectName(QStringLiteral("vxMultiReplace1"));
        TvxReplaceGroup *html = Tool.Items()->AddGroup();
        html->SetDisplayName(QStringLiteral("HTML"));
        html->SetCategory(QStringLiteral("Web"));
        TvxReplaceItem *tag = AddRule(html->Items(), QStringLiteral("<b>"), QStringLiteral("<strong>"));
        AddRule(tag->SubItems(), QStringLiteral("strong"), QStringLiteral("STRONG"));
        AddRule(html->Items(), QStringLiteral("</b>"), QStringLiteral("</strong>"));
        Tool.Items()->AddGroup()->SetDisplayName(QStringLiteral("Empty"));
    }

    // Then: the answers to the questions the dialog asks while Act drives it.
    bool Run(const std::function<void(const ToolView &)> &Act, const std::vector<TScriptedAnswer> &Then = {})
    {
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
            auto *dialog = static_cast<QDialog *>(Dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Multi-Replace Tool"));
            // Shown before the script runs, because mouse clicks and item rectangles need widgets
            // that are visible and laid out.
            dialog->show();
            Act(ToolView{dialog});
            return ResultOf(Dialog);
        }));
        for (const TScriptedAnswer &answer : Then)
            Prompts.Add(answer);
        // Has to stand before Customize() and live through it, so that the dialog and the
        // questions it asks are answered from Prompts.
        platform::TPromptsGuard guard(Prompts);
        const bool ok = Tool.Customize();
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
        return ok;
    }
};

} // namespace

// Walks from no selection to a group and then to a sub-rule, checking that the page, its fields
// and the enabled actions follow the current node.
TEST_F(ToolDialogFixture, TheTreeAndThePageOfEachNode)
{
    Run([](const ToolView &View) {
        EXPECT_EQ(View.Lines(), (QStringList{"HTML", "  <b>", "    strong", "  </b>", "Empty"}));
        EXPECT_EQ(View.Tree()->currentItem(), nullptr);
        EXPECT_EQ(View.PageName(), QString()) << "no page without a node";
        // A new rule needs a group or a rule to go under, so without a current node there is
        // nowhere to add it.
        EXPECT_FALSE(View.Find<QAction>("actAddItem")->isEnabled());
        EXPECT_FALSE(View.Find<QAction>("actDeleteNode")->isEnabled());

        QTreeWidgetItem *group = View.Tree()->topLevelItem(0);
        EXPECT_EQ(group->data(0, Qt::UserRole + 1).toInt(), 0) << "the group image";
        EXPECT_EQ(group->child(0)->child(0)->data(0, Qt::UserRole + 1).toInt(), 1) << "the rule image";
        View.Select(group);
        EXPECT_EQ(View.PageName(), QStringLiteral("tsGroup"));
        EXPECT_EQ(View.Find<QLineEdit>("edDisplayName")->text(), QStringLiteral("HTML"));
        EXPECT_EQ(View.Find<QLineEdit>("edCategory")->text(), QStringLiteral("Web"));
        View.Select(group->child(0)->child(0));
        EXPECT_EQ(View.PageName(), QStringLiteral("tsItem"));
        EXPECT_EQ(View.Find<TSyntaxMemo>("edFindText")->GetText(), QStringLiteral("strong"));
        EXPECT_EQ(View.Find<TSyntaxMemo>("edReplaceText")->GetText(), QStringLiteral("STRONG"));
        EXPECT_TRUE(View.Find<QCheckBox>("cbRegularExpr")->isChecked());
        EXPECT_TRUE(View.Find<QCheckBox>("cbReplaceTemplate")->isChecked());
        EXPECT_TRUE(View.Find<QAction>("actAddItem")->isEnabled());
        // Each script ends with a button, so that ResultOf() has a definite result to read.
        View.Click("btnCancel");
    });
}

TEST_F(ToolDialogFixture, GroupFieldsAreEditedLive)
{
    // Set inside the script and compared by address afterwards. It points into the dialog's copy
    // of the tool, so it must not be dereferenced once the dialog is gone.
    TvxReplaceGroup *edited = nullptr;
    const bool ok = Run([&](const ToolView &View) {
        auto *dialog = static_cast<TMultiReplaceDlg *>(View.Dialog);
        edited = dialog->Tool()->Items()->Items(0);
        QTreeWidgetItem *node = View.Tree()->topLevelItem(0);
        View.Select(node);
        View.Type("edDisplayName", QStringLiteral("Bold"));
        EXPECT_EQ(edited->DisplayName(), QStringLiteral("Bold"));
        EXPECT_EQ(node->text(0), QStringLiteral("Bold"));
        // An emptied name makes the tree fall back to the default one; the name typed next is the
        // one expected after OK.
        View.Type("edDisplayName", QString());
        EXPECT_EQ(node->text(0), QStringLiteral("TvxReplaceGroup")) << "the default display name";
        View.Type("edDisplayName", QStringLiteral("Bold tags"));
        View.Type("edCategory", QStringLiteral("Markup"));
        // Typed key by key, the field passes through "1" and "12" on its way to "12x". The group
        // index must end at 0, not stay at the last text that was a number.
        View.Type("edGroupIndex", QStringLiteral("12x"));
        EXPECT_EQ(edited->GroupIndex(), 0) << "not a number";
        View.Type("edGroupIndex", QStringLiteral("7"));
        QTest::keyClick(View.Find<QKeySequenceEdit>("hkShortCut"), Qt::Key_U, Qt::ControlModifier);
        View.Click("cbOnlySelection");
        View.TypeInEditor("edCheckStart", QStringLiteral("<"));
        // The "\r\n" has to arrive as a line break: Notes() is expected to hold two lines, with no
        // carriage return left in either.
        View.TypeInEditor("edNotes", QStringLiteral("Line one\r\nLine two"));
        EXPECT_EQ(edited->Category(), QStringLiteral("Markup"));
        View.Click("btnOK");
    });
    ASSERT_TRUE(ok);
    TvxReplaceGroup *group = Tool.Items()->Items(0);
    EXPECT_NE(group, edited) << "the dialog worked on a copy";
    EXPECT_EQ(group->DisplayName(), QStringLiteral("Bold tags"));
    EXPECT_EQ(group->Category(), QStringLiteral("Markup"));
    EXPECT_EQ(group->GroupIndex(), 7);
    EXPECT_EQ(group->ShortCut(), platform::ShortCutOf('U', scCtrl));
    EXPECT_TRUE(group->OnlySelection());
    EXPECT_EQ(group->CheckStart(), QStringLiteral("<"));
    EXPECT_EQ(group->Notes()->ToStringList(), (QStringList{"Line one", "Line two"}));
    EXPECT_EQ(group->Items()->Count(), 2) << "the rules came back too";
}

// Follows how the two flags drive the editors' lexers. The find editor depends on the regular
// expression box, the replace editor on the template box, and the template box is usable only
// while regular expressions are on.
TEST_F(ToolDialogFixture, RuleFieldsFlagsAndLexers)
{
    const bool ok = Run([&](const ToolView &View) {
        auto *dialog = static_cast<TMultiReplaceDlg *>(View.Dialog);
        QTreeWidgetItem *node = View.Tree()->topLevelItem(0)->child(1);
        View.Select(node);
        auto *find = View.Find<TSyntaxMemo>("edFindText");
        auto *replace = View.Find<TSyntaxMemo>("edReplaceText");
        EXPECT_EQ(find->SyntaxAnalyzer(), dialog->RegExprLexer());
        EXPECT_EQ(replace->SyntaxAnalyzer(), dialog->TemplateLexer());

        View.TypeInEditor("edFindText", QStringLiteral("\\s*"));
        EXPECT_EQ(node->text(0), QStringLiteral("</b>\\s*"));
        View.TypeInEditor("edReplaceText", QStringLiteral("!"));
        // Text that is no number goes in first; the "-1" typed over it must still be taken, which
        // shows that negative passes are allowed.
        View.Type("edPassNumber", QStringLiteral("abc"));
        View.Type("edPassNumber", QStringLiteral("-1"));

        View.Click("cbReplaceTemplate");
        EXPECT_EQ(replace->SyntaxAnalyzer(), nullptr) << "no template: plain text";
        View.Click("cbRegularExpr");
        EXPECT_FALSE(View.Find<QCheckBox>("cbReplaceTemplate")->isEnabled());
        EXPECT_EQ(find->SyntaxAnalyzer(), nullptr);
        // The order matters: the template box is disabled while regular expressions are off and
        // would ignore a click, so the regular expression box is ticked again first.
        View.Click("cbRegularExpr");
        View.Click("cbReplaceTemplate");
        EXPECT_TRUE(View.Find<QCheckBox>("cbReplaceTemplate")->isEnabled());
        EXPECT_EQ(find->SyntaxAnalyzer(), dialog->RegExprLexer());
        EXPECT_EQ(replace->SyntaxAnalyzer(), dialog->TemplateLexer());
        View.Click("cbCaseSensitive");
        View.Click("cbKeepPosition");
        View.Click("cbWordBreakBound");
        // The third click on this box, which started ticked, so it ends off. The template box was
        // clicked twice and ends on.
        View.Click("cbRegularExpr");
        View.Click("btnOK");
    });
    ASSERT_TRUE(ok);
    TvxReplaceItem *rule = Tool.Items()->Items(0)->Items()->Items(1);
    EXPECT_EQ(rule->FindText(), QStringLiteral("</b>\\s*"));
    EXPECT_EQ(rule->ReplaceText(), QStringLiteral("</strong>!"));
    EXPECT_EQ(rule->PassNumber(), -1);
    // The template flag is expected to survive although regular expressions ended off: the dialog
    // disables the box but keeps its value.
    EXPECT_EQ(rule->Flags(), Flags(TvxReplaceItem::rfReplaceTemplate | TvxReplaceItem::rfCaseSensitive
                                   | TvxReplaceItem::rfKeepPosition | TvxReplaceItem::rfWordBreakBound));
}

TEST_F(ToolDialogFixture, AddAndDeleteNodes)
{
    const bool ok = Run([&](const ToolView &View) {
        View.Trigger("actAddGroup");
        EXPECT_EQ(View.Lines().last(), QStringLiteral("New group"));
        EXPECT_EQ(View.PageName(), QStringLiteral("tsGroup"));
        EXPECT_EQ(View.Tree()->currentItem()->text(0), QStringLiteral("New group"));
        // The new group is current, so the rule lands in it. The second actAddItem finds that rule
        // current and therefore makes a sub-rule.
        View.Trigger("actAddItem");
        EXPECT_EQ(View.PageName(), QStringLiteral("tsItem"));
        View.TypeInEditor("edFindText", QStringLiteral("a"));
        View.Trigger("actAddItem");
        View.TypeInEditor("edFindText", QStringLiteral("sub"));
        // The first five lines are the fixture's own nodes, so mid(5) leaves just the added ones.
        EXPECT_EQ(View.Lines().mid(5), (QStringList{"New group", "  a", "    sub"}));

        // Deleting "<b>" must take its sub-rule "strong" along, which is why "</b>" follows "HTML"
        // directly in the check below.
        View.Select(View.Tree()->topLevelItem(0)->child(0));
        View.Trigger("actDeleteNode");
        EXPECT_EQ(View.Lines().mid(0, 3), (QStringList{"HTML", "  </b>", "Empty"}));
        // The tree makes a neighbour current; the page follows it.
        EXPECT_EQ(View.PageName(), View.Tree()->currentItem()->parent() ? QStringLiteral("tsItem") : QStringLiteral("tsGroup"));
        // Still "Empty": a rule was deleted before, not a group, so the top-level indexes have not
        // moved. Removing it leaves "HTML" and "New group" for the count of 2 after OK.
        View.Select(View.Tree()->topLevelItem(1));
        View.Trigger("actDeleteNode");
        View.Click("btnOK");
    });
    ASSERT_TRUE(ok);
    ASSERT_EQ(Tool.Items()->Count(), 2);
    EXPECT_EQ(Tool.Items()->Items(0)->Items()->Count(), 1);
    TvxReplaceGroup *added = Tool.Items()->Items(1);
    EXPECT_EQ(added->DisplayName(), QStringLiteral("New group"));
    ASSERT_EQ(added->Items()->Count(), 1);
    EXPECT_EQ(added->Items()->Items(0)->FindText(), QStringLiteral("a"));
    ASSERT_EQ(added->Items()->Items(0)->SubItems()->Count(), 1);
    EXPECT_EQ(added->Items()->Items(0)->SubItems()->Items(0)->FindText(), QStringLiteral("sub"));
}

// Saves the untouched tree, changes it, loads the file back, changes it again and cancels. The two
// Choose answers serve the save and the open question in that order, both with the same path.
TEST_F(ToolDialogFixture, CancelDiscardsAndFilesGoThroughTheChoosers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.mrt"));
    const bool ok = Run([&](const ToolView &View) {
        View.Trigger("actSave");
        View.Select(View.Tree()->topLevelItem(1));
        View.Trigger("actDeleteNode");
        View.Trigger("actAddGroup");
        // Four lines of "HTML" plus "New group" make five, as many as at the start, so the check
        // after loading compares the texts and not the count.
        EXPECT_EQ(View.Lines().size(), 5);
        View.Trigger("actLoad");
        EXPECT_EQ(View.Lines(), (QStringList{"HTML", "  <b>", "    strong", "  </b>", "Empty"}));
        // Another change after loading, so that Cancel has something to discard.
        View.Trigger("actAddGroup");
        View.Click("btnCancel");
    }, {TScriptedAnswer::Choose({path}), TScriptedAnswer::Choose({path})});
    EXPECT_FALSE(ok);
    EXPECT_EQ(Tool.Items()->Count(), 2);
    // Two file questions and the dialog itself. The questions are asked while the dialog's script
    // is still running, so they are recorded first, at 0 and 1.
    ASSERT_EQ(Prompts.Records().size(), 3u);
    EXPECT_EQ(Prompts.Records()[0].Kind, TPromptKind::SaveFile);
    EXPECT_EQ(Prompts.Records()[0].Request.Filter, MultiReplaceFileFilter());
    EXPECT_EQ(Prompts.Records()[0].Request.DefaultExt, QStringLiteral("mrt"));
    EXPECT_EQ(Prompts.Records()[1].Kind, TPromptKind::OpenFile);
    TvxMultiReplace saved;
    saved.LoadFromFile(path);
    // One comparison for two results: the file holds the tree as it was before the edits, and the
    // cancelled dialog left Tool the same.
    EXPECT_EQ(saved.SaveToText(), Tool.SaveToText());
}

// ---- "Multi-Replace Select" ---------------------------------------------------------------------------

namespace {

// Five one-rule groups over the text "abc", each there for a case: two share a category, one needs
// a selection, one has notes, one has no category. Memo is declared before Tool, so it is
// destroyed after the tool that was pointed at it.
struct SelectFixture : memotest::WithApp, ::testing::Test {
    TSyntaxMemo Memo;
    TvxMultiReplace Tool;
    TScriptedPrompts Prompts;

    SelectFixture()
    {
        InstallToolDialogs();
        Tool.SetSyntMemo(&Memo);
        Memo.GetLines()->SetTextStr(QStringLiteral("abc"));
        Group(QStringLiteral("Upper b"), QStringLiteral("Text"), QStringLiteral("b"), QStringLiteral("B"));
        Group(QStringLiteral("Selection only"), QStringLiteral("Hidden"), QStringLiteral("a"), QStringLiteral("A"))
            ->SetOnlySelection(true);
        TvxReplaceGroup *upperA = Group(QStringLiteral("Upper a"), QStringLiteral("Text"), QStringLiteral("a"), QStringLiteral("A"));
        upperA->Notes()->SetText(QStringLiteral("Makes a an A.\r\nOnly that."));
        Group(QStringLiteral("Dashes"), QStringLiteral("Code"), QStringLiteral("c"), QStringLiteral("-"));
        // Its category is the blank entry of the list, which is expected to offer no groups, so
        // this group must not turn up in the dialog.
        Group(QStringLiteral("Uncategorised"), QString(), QStringLiteral("c"), QStringLiteral("C"));
    }

    TvxReplaceGroup *Group(const QString &Name, const QString &Category, const QString &Find, const QString &Replace)
    {
        TvxReplaceGroup *group = Tool.Items()->AddGroup();
        group->SetDisplayName(Name);
        group->SetCategory(Category);
        AddRule(group->Items(), Find, Replace);
        return group;
    }

    // Each call queues one script and opens the dialog once, so a test can run it several times in
    // a row. True means that a group was executed, false that the dialog was cancelled.
    bool Run(const std::function<void(QDialog *)> &Act)
    {
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
            auto *dialog = static_cast<QDialog *>(Dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Multi-Replace Select"));
            dialog->show();
            Act(dialog);
            return ResultOf(Dialog);
        }));
        platform::TPromptsGuard guard(Prompts);
        const bool ok = Tool.SelectAndExecute(&Memo);
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
        return ok;
    }
};

// Keeps the order of the box, so comparing the result checks the sorting as well as the contents.
QStringList Entries(const QComboBox *Box)
{
    QStringList out;
    for (int i = 0; i < Box->count(); ++i)
        out << Box->itemText(i);
    return out;
}

} // namespace

TEST_F(SelectFixture, CategoriesGroupsAndNotes)
{
    const bool ok = Run([](QDialog *Dialog) {
        auto *categories = Dialog->findChild<QComboBox *>(QStringLiteral("cbCategory"));
        auto *groups = Dialog->findChild<QComboBox *>(QStringLiteral("cbMultiReplace"));
        auto *notes = Dialog->findChild<QPlainTextEdit *>(QStringLiteral("mmNotes"));
        auto *execute = Dialog->findChild<QPushButton *>(QStringLiteral("btnExecute"));
        // A failure here leaves just the script. The dialog then still has its initial result,
        // which ResultOf() reports as a cancel.
        ASSERT_TRUE(categories && groups && notes && execute);
        EXPECT_EQ(Entries(categories), (QStringList{"", "Code", "Text"})) << "runnable groups only, sorted";
        EXPECT_EQ(categories->currentIndex(), 0);
        EXPECT_EQ(Entries(groups), QStringList()) << "an empty category lists nothing";
        EXPECT_FALSE(execute->isEnabled());
        EXPECT_EQ(notes->toPlainText(), QString());

        // Index 2 is "Text". Its groups were added as "Upper b", then "Upper a", so the list
        // expected below shows that they are sorted by name.
        categories->setCurrentIndex(2);
        EXPECT_EQ(Entries(groups), (QStringList{"Upper a", "Upper b"}));
        EXPECT_EQ(groups->currentIndex(), 0);
        EXPECT_TRUE(execute->isEnabled());
        EXPECT_EQ(notes->toPlainText(), QStringLiteral("Makes a an A.\nOnly that."));
        // "Upper b" has no notes, so the text of the group shown before has to be cleared, not
        // left standing.
        groups->setCurrentIndex(1);
        EXPECT_EQ(notes->toPlainText(), QString());
        groups->setCurrentIndex(0);
        QTest::mouseClick(execute, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    // "Upper a" alone ran: "a" became "A" while "b" stayed, although the other group of the
    // category would have changed it.
    EXPECT_EQ(Memo.GetText(), QStringLiteral("Abc"));

    EXPECT_FALSE(Run([](QDialog *Dialog) {
        QTest::mouseClick(Dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    }));
    EXPECT_EQ(Memo.GetText(), QStringLiteral("Abc"));

    // With a selection the selection-only group is listed too.
    Memo.SetSelection(0, 1);
    Run([](QDialog *Dialog) {
        auto *categories = Dialog->findChild<QComboBox *>(QStringLiteral("cbCategory"));
        EXPECT_EQ(Entries(categories), (QStringList{"", "Code", "Hidden", "Text"}));
        // Index 1 is "Code", whose single group "Dashes" is picked at once, so the execute button
        // can be clicked straight away.
        categories->setCurrentIndex(1);
        QTest::mouseClick(Dialog->findChild<QPushButton *>(QStringLiteral("btnExecute")), Qt::LeftButton);
    });
    // "Dashes" turns "c" into "-", but the selection covers just the first character, so the "c"
    // at offset 2 is out of reach and the text stays "Abc".
    EXPECT_EQ(Memo.GetText(), QStringLiteral("Abc")) << "\"Dashes\" ran on the selection \"A\" only";
}
