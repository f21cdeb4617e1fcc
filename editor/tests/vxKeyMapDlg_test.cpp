// The key mapping editor on a copy of the default mapping: the tree, the keystroke buttons, the
// hot-key field, finding commands, and Customize's OK and Cancel with the duplicate check.

#include "SyntMemoTestSupport.h"

#include "vxFInCmdTreeDlg.h"
#include "vxHotKeyEdit.h"
#include "vxKeyMap.h"
#include "vxKeyMapDlg.h"
#include "vxSysDialogs.h"
#include "vxToolDialogs.h"

#include "ScriptedPrompts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

TModalResult ResultOf(QDialog *Dialog)
{
    const int result = Dialog->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// The widgets of one key mapping editor, used as a user uses them.
struct EditorView {
    // Not owned. The widgets are looked up by object name on every call, so a view can be copied
    // freely and holds as long as the editor lives.
    TvxKeyMappingEditor *Editor;

    QTreeWidget *Tree() const { return Editor->findChild<QTreeWidget *>(QStringLiteral("TV")); }
    QListWidget *List() const { return Editor->findChild<QListWidget *>(QStringLiteral("LB")); }
    TvxHotKey *KeyEdit() const { return Editor->findChild<TvxHotKey *>(QStringLiteral("KeyEdit")); }
    QPushButton *Button(const char *Name) const { return Editor->findChild<QPushButton *>(QString::fromUtf8(Name)); }
    QStringList Categories() const
    {
        QStringList texts;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            texts << Tree()->topLevelItem(i)->text(0);
        return texts;
    }
    // Finds categories as well as commands, by their exact text, and returns the first match, or
    // null when there is none. Callers should pass texts that occur once in the tree.
    QTreeWidgetItem *Node(const QString &Text) const
    {
        const QList<QTreeWidgetItem *> found = Tree()->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Clicks the node, expanding its category first as a user would.
    void Pick(const QString &Text) const
    {
        // A failed ASSERT leaves only Pick, not the test that called it, so the caller goes on and
        // later checks may fail as a consequence.
        QTreeWidgetItem *node = Node(Text);
        ASSERT_TRUE(node) << Text.toStdString();
        if (node->parent())
            node->parent()->setExpanded(true);
        // The click goes to a point in the viewport, so a node scrolled out of sight would be
        // missed.
        Tree()->scrollToItem(node);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(node).center());
        // Proves that the click hit the intended node; without this, later checks would speak
        // about another command.
        ASSERT_EQ(Tree()->currentItem(), node) << Text.toStdString();
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i)
            rows << List()->item(i)->text();
        return rows;
    }
    QString Current() const { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : QString(); }
    void Press(int Key, Qt::KeyboardModifiers Modifiers = {}) const
    {
        KeyEdit()->setFocus();
        QTest::keyClick(KeyEdit(), Qt::Key(Key), Modifiers);
    }
    void Click(const char *Name) const { QTest::mouseClick(Button(Name), Qt::LeftButton); }
    // "111": Add, Extend, Delete enabled.
    QString Enabled() const
    {
        QString flags;
        for (const char *name : {"btnAdd", "btnExtend", "btnDelete"})
            flags += Button(name)->isEnabled() ? u'1' : u'0';
        return flags;
    }
};

// The declaration order matters: Guard refers to Prompts, View holds the address of Editor, and
// Editor is destroyed before the Mapping it was given.
class KeyMapDlg : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntKeyMapping Mapping;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    TvxKeyMappingEditor Editor;
    EditorView View{&Editor};

    void SetUp() override
    {
        InstallToolDialogs();
        // DefaultKeyMapping() is shared by the whole program, so the tests edit a copy. The editor
        // works directly on this copy, which lets them read the results from Mapping.
        Mapping.Assign(DefaultKeyMapping());
        Editor.SetKeyMapping(&Mapping);
        Editor.resize(600, 400);
        Editor.show();
        Editor.activateWindow();
        // Key clicks and shortcuts depend on focus, which a widget gets only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Editor));
    }
    void ExpectNoProblems() { EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString(); }
};

TEST_F(KeyMapDlg, TreeHoldsCustomizableCommandsByCategoryInTableOrder)
{
    // The expected categories are taken from the mapping itself: the first appearance in table
    // order counts, commands that cannot be customized are skipped, and names differing only in
    // case are one category.
    QStringList categories;
    const TvxCommandItems *items = Mapping.Items();
    for (int i = 0; i < items->Count(); ++i) {
        const TvxCommandItem *item = items->GetItem(i);
        if (item->Customizable() && !categories.contains(item->Category(), Qt::CaseInsensitive))
            categories << item->Category();
    }
    EXPECT_EQ(View.Categories(), categories);
    EXPECT_FALSE(categories.contains(QStringLiteral("[No Category]")));
    for (int command : {17, 117, 217, 341, 342}) {
        // The command must exist in the mapping; otherwise the loop below would compare the nodes
        // with null and say nothing about hidden commands.
        ASSERT_TRUE(Mapping.FindCommand(command));
        for (QTreeWidgetItemIterator it(View.Tree()); *it; ++it)
            EXPECT_NE(CommandItemOfNode(*it), Mapping.FindCommand(command)) << command;
    }
    // Command nodes carry image 1; categories do not.
    EXPECT_EQ(View.Node(QStringLiteral("Find Dialog"))->data(0, CmdImageRole).toInt(), 1);
    EXPECT_NE(View.Node(QStringLiteral("Markers"))->data(0, CmdImageRole).toInt(), 1);

    // Items without a category go under "[No Category]", last; the expanded categories and the
    // selection survive the rebuild.
    View.Pick(QStringLiteral("Find Dialog"));
    View.Node(QStringLiteral("Markers"))->setExpanded(true);
    // The empty category should put this command under "[No Category]", while the lower-case
    // "markers" of the next one should join the existing "Markers" instead of opening a second
    // node.
    TvxCommandItem *loose = Mapping.AddCommand(9001, QString(), QStringLiteral("Loose"), QStringLiteral("Loose one"), 0);
    Mapping.AddCommand(9002, QStringLiteral("markers"), QStringLiteral("More"), QStringLiteral("More markers"), 0);
    Editor.RebuildTree();
    // Only one category is new, although two commands were added.
    EXPECT_EQ(View.Categories(), categories + QStringList{QStringLiteral("[No Category]")});
    EXPECT_EQ(View.Node(QStringLiteral("Loose one"))->parent()->text(0), QStringLiteral("[No Category]"));
    EXPECT_EQ(View.Node(QStringLiteral("More markers"))->parent()->text(0), QStringLiteral("Markers"))
        << "categories compare without case";
    EXPECT_TRUE(View.Node(QStringLiteral("Markers"))->isExpanded());
    EXPECT_TRUE(View.Node(QStringLiteral("Search & Replace"))->isExpanded()) << "picked, so expanded";
    EXPECT_FALSE(View.Node(QStringLiteral("Bookmarks"))->isExpanded());
    EXPECT_EQ(View.Current(), QStringLiteral("Find Dialog"));
    // Given an item, RebuildTree selects that item; without one, as above, it restores the former
    // selection.
    Editor.RebuildTree(loose);
    EXPECT_EQ(View.Current(), QStringLiteral("Loose one"));
    EXPECT_EQ(Editor.CurrentItem(), loose);
    ExpectNoProblems();
}

TEST_F(KeyMapDlg, KeystrokesAreAddedExtendedAndDeleted)
{
    // A category: nothing current, the list and the field greyed and empty.
    View.Pick(QStringLiteral("Standard actions"));
    EXPECT_EQ(Editor.CurrentItem(), nullptr);
    EXPECT_FALSE(View.List()->isEnabled());
    EXPECT_FALSE(View.KeyEdit()->isEnabled());
    EXPECT_EQ(View.Enabled(), QStringLiteral("000"));

    View.Pick(QStringLiteral("Copy selection to clipboard"));
    EXPECT_EQ(View.Rows(), (QStringList{QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+Ins")}));
    EXPECT_EQ(View.List()->currentRow(), 0);
    EXPECT_TRUE(View.KeyEdit()->text().isEmpty());
    // Add and Extend need a key in the field, while Delete needs only a current row, which picking
    // the command has already provided.
    EXPECT_EQ(View.Enabled(), QStringLiteral("001")) << "no key pressed yet";

    View.Press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(View.KeyEdit()->text(), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(View.Enabled(), QStringLiteral("111"));
    View.Click("btnAdd");
    EXPECT_EQ(View.Rows().value(2), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(View.List()->currentRow(), 2);
    // Extend appends to the current keystroke and does not make a new one: row 2 grows from
    // "Ctrl+K" to a chord of two keys, and the number of rows stays at three.
    View.Press(Qt::Key_B);
    View.Click("btnExtend");
    EXPECT_EQ(View.Rows().value(2), QStringLiteral("Ctrl+K \u00B7 B"));
    EXPECT_EQ(View.List()->currentRow(), 2);
    // Read from the mapping and not from the list, to show that the buttons changed the data as
    // well as the display.
    const TvxCommandItem *copy = Mapping.FindCommand(301);
    ASSERT_EQ(copy->KeyStrokes()->Count(), 3);
    EXPECT_EQ(copy->KeyStrokes()->GetItem(2)->KeyDefs()->Count(), 2);

    // Deleting keeps the row index.
    View.List()->setCurrentRow(1);
    View.Click("btnDelete");
    EXPECT_EQ(View.Rows(), (QStringList{QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+K \u00B7 B")}));
    // Row 1 was "Ctrl+Ins"; after its removal the chord moves up from row 2 to row 1 and is now
    // the current row.
    EXPECT_EQ(View.List()->currentRow(), 1);
    EXPECT_EQ(copy->KeyStrokes()->Count(), 2);
    ExpectNoProblems();
}

TEST_F(KeyMapDlg, TheHotKeyFieldCapturesEveryKeyButAModifierAlone)
{
    // Hides the fixture's editor, so that the dialog below is the only window competing for
    // activation and focus.
    Editor.hide();
    // A real dialog with a default button is needed here, because there Tab normally moves the
    // focus, Esc rejects and Enter presses OK. The field must take these keys before the dialog
    // does.
    QDialog dialog;
    auto *editor = new TvxKeyMappingEditor(&dialog);
    editor->SetKeyMapping(&Mapping);
    // Shadows the fixture's View on purpose: from here on the helpers act on the editor inside the
    // dialog.
    const EditorView View{editor};
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    ok->move(0, 420);
    dialog.resize(700, 450);
    editor->resize(700, 400);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    View.Pick(QStringLiteral("Copy selection to clipboard"));
    View.KeyEdit()->setFocus();
    ASSERT_TRUE(memotest::WaitFor([&] { return View.KeyEdit()->hasFocus(); }, 5000));

    View.Press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(View.KeyEdit(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(View.KeyEdit()->text(), QStringLiteral("Ctrl+A")) << "Shift alone changes nothing";
    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char *Text;
    } cases[] = {
        {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Escape, Qt::NoModifier, "Esc"},
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_F3, Qt::NoModifier, "F3"}, // the tree's Search Again does not take it
    };
    // Qt delivers Shift+Tab as Key_Backtab, so the first case also checks that the field turns it
    // back into Tab with Shift.
    for (const TCase &c : cases) {
        QTest::keyClick(View.KeyEdit(), c.Key, c.Modifiers);
        EXPECT_EQ(View.KeyEdit()->text(), QString::fromUtf8(c.Text));
        EXPECT_TRUE(View.KeyEdit()->hasFocus()) << c.Text;
        EXPECT_TRUE(dialog.isVisible()) << c.Text;
        // A rejected dialog has result 0 as well, so this line only rules out OK; the visibility
        // check before it is what rules out Esc closing the dialog.
        EXPECT_EQ(dialog.result(), 0) << c.Text;
    }
    EXPECT_EQ(View.KeyEdit()->HotKey(), platform::TextToShortCut(QStringLiteral("F3")));
    ExpectNoProblems();
}

TEST_F(KeyMapDlg, CommandsAreFoundByCaptionShortcutAndNumber)
{
    // The find form as the tree's Ctrl+F opens it: Scope and text set, then OK.
    auto search = [this](int Scope, const QString &Text) {
        // Queued first, because the Ctrl+F below opens the form and the answer runs inside that
        // key click. When the lambda returns, the search is over and the tree can be examined.
        Prompts.Add(TScriptedAnswer::Act([Scope, Text](QObject *Object) {
            auto *form = static_cast<TFindTextInCmdTreeDlg *>(Object);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("FindTextInCmdTreeDlg"));
            form->show();
            EXPECT_FALSE(form->AllButton()->isVisible());
            EXPECT_FALSE(form->ScopeGroup()->isVisible());
            form->CommandScopeGroup()->SetItemIndex(Scope);
            // The selected text is replaced by the typing, so whatever an earlier search left in
            // the box does not mix with the new text.
            form->TextCombo()->lineEdit()->selectAll();
            QTest::keyClicks(form->TextCombo()->lineEdit(), Text);
            QTest::mouseClick(form->OKButton(), Qt::LeftButton);
            return ResultOf(form);
        }));
        View.Tree()->setFocus();
        QTest::keyClick(View.Tree(), Qt::Key_F, Qt::ControlModifier);
    };
    // Scope 0 searches captions, 1 shortcuts and 2 command numbers. The cases include a shortcut
    // in lower case and a number between spaces, and both must still be found.
    struct TCase {
        int Scope;
        const char *Text;
        const char *Found;
    } cases[] = {
        {0, "to clipboard", "Copy selection to clipboard"},
        {1, "Ctrl+F", "Find Dialog"},
        {1, "ctrl+ins", "Copy selection to clipboard"},
        {2, "433", "Jump to matching bracket (change range side)"},
        {2, " 600 ", "Find Dialog"},
    };
    for (const TCase &c : cases) {
        // Each search starts from the first category, so a hit does not depend on where the
        // previous case ended.
        View.Tree()->setCurrentItem(View.Tree()->topLevelItem(0));
        search(c.Scope, QString::fromUtf8(c.Text));
        EXPECT_EQ(View.Current(), QString::fromUtf8(c.Found)) << c.Text;
        EXPECT_EQ(Editor.FindDialog()->Scope(), c.Scope);
    }
    // An answer left over would mean that some Ctrl+F never opened the form, and it would then be
    // used up by the wrong dialog below.
    ASSERT_EQ(Prompts.Remaining(), 0u);
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    // Search Again (F3) repeats the caption search and moves on.
    View.Tree()->setCurrentItem(View.Tree()->topLevelItem(0));
    search(0, QStringLiteral("to clipboard"));
    // Both "Copy selection to clipboard" and "Cut selection to clipboard" contain the text; the
    // first search stops at Copy and the repeat goes on to Cut.
    QTest::keyClick(View.Tree(), Qt::Key_F3);
    EXPECT_EQ(View.Current(), QStringLiteral("Cut selection to clipboard"));

    // Texts that do not convert keep the form open with the reason.
    struct TRefusal {
        int Scope;
        const char *Text;
        const char *Message;
    } refusals[] = {
        {1, "Ctrl+Nothing", "Invalid shortcut."},
        {2, "4x", "'4x' is not a valid integer value"},
    };
    for (const TRefusal &r : refusals) {
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
            auto *form = static_cast<TFindTextInCmdTreeDlg *>(Object);
            form->show();
            form->CommandScopeGroup()->SetItemIndex(r.Scope);
            form->TextCombo()->lineEdit()->selectAll();
            QTest::keyClicks(form->TextCombo()->lineEdit(), QString::fromUtf8(r.Text));
            // The answer to the message box is queued while the form's own answer is still
            // running, because the OK click on the next line brings the message up at once.
            Prompts << mrOk;
            QTest::mouseClick(form->OKButton(), Qt::LeftButton);
            EXPECT_TRUE(form->isVisible()) << r.Text;
            EXPECT_EQ(Prompts.Messages().value(Prompts.Messages().size() - 1), QString::fromUtf8(r.Message));
            // A refused OK leaves the form open, so it has to be closed here before the answer can
            // return a result.
            form->reject();
            return ResultOf(form);
        }));
        const QString before = View.Current();
        View.Tree()->setFocus();
        QTest::keyClick(View.Tree(), Qt::Key_F, Qt::ControlModifier);
        // A refused search must not move the selection in the tree.
        EXPECT_EQ(View.Current(), before) << r.Text;
    }
    ExpectNoProblems();
}

TEST_F(KeyMapDlg, SearchAgainWithoutASearchOpensTheForm)
{
    bool opened = false;
    // Does not show the form: its object name is recorded to prove which dialog was asked for, and
    // the search is cancelled.
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        opened = Object->objectName() == QStringLiteral("FindTextInCmdTreeDlg");
        return mrCancel;
    }));
    View.Tree()->setFocus();
    QTest::keyClick(View.Tree(), Qt::Key_F3);
    EXPECT_TRUE(opened);
    // The popup holds the four commands and a separator.
    QStringList captions;
    // Each action becomes "text|shortcut" and a separator "-", so that one comparison covers
    // order, captions and keys.
    for (QAction *action : View.Tree()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text() + u'|' + action->shortcut().toString());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Expand All|Ctrl+Right"), QStringLiteral("&Collapse All|Ctrl+Left"),
                                     QStringLiteral("-"), QStringLiteral("Search ...|Ctrl+F"),
                                     QStringLiteral("Search Again|F3")}));
    QTest::keyClick(View.Tree(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(View.Node(QStringLiteral("Tools"))->isExpanded());
    QTest::keyClick(View.Tree(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(View.Node(QStringLiteral("Tools"))->isExpanded());
    ExpectNoProblems();
}

// ---- Customize ----------------------------------------------------------------------------------------

class Customize : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntKeyMapping Mapping;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    void SetUp() override
    {
        InstallToolDialogs();
        Mapping.Assign(DefaultKeyMapping());
    }
    void OnDialog(std::function<void(QDialog *, EditorView)> Action)
    {
        // Action is captured by value, because the answer runs only when Customize() opens the
        // dialog, after OnDialog has returned and its parameter is gone.
        Prompts.Add(TScriptedAnswer::Act([Action](QObject *Object) {
            auto *dialog = static_cast<QDialog *>(Object);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Customize Key Mapping"));
            dialog->show();
            // The editor is looked up inside the dialog, and the view holds null if there is none.
            // The view must not be kept after the dialog ends.
            Action(dialog, EditorView{dialog->findChild<TvxKeyMappingEditor *>()});
            return ResultOf(dialog);
        }));
    }
    // Changes only the copy that the dialog edits; the new keystroke becomes the last one of the
    // command.
    static void Add(const EditorView &View, const QString &Command, Qt::Key Key, Qt::KeyboardModifiers Modifiers)
    {
        View.Pick(Command);
        View.Press(Key, Modifiers);
        View.Click("btnAdd");
    }
    static void Click(QDialog *Dialog, const char *Name)
    {
        QTest::mouseClick(Dialog->findChild<QPushButton *>(QString::fromUtf8(Name)), Qt::LeftButton);
    }
};

TEST_F(Customize, ADuplicateRefusesOKAndCancelThrowsTheCopyAway)
{
    const QString before = Mapping.AsString();
    OnDialog([this, before](QDialog *Dialog, EditorView View) {
        ASSERT_TRUE(View.Editor);
        EXPECT_NE(View.Editor->KeyMapping(), &Mapping) << "a copy is edited";
        Add(View, QStringLiteral("Copy selection to clipboard"), Qt::Key_Q, Qt::ControlModifier);
        Add(View, QStringLiteral("Find Dialog"), Qt::Key_Q, Qt::ControlModifier);
        // Moves the selection away from "Find Dialog", so that finding it there after the refusal
        // is the work of the duplicate check.
        View.Pick(QStringLiteral("Copy selection to clipboard"));
        EXPECT_EQ(Mapping.AsString(), before) << "nothing changes before OK";

        // Answers the message about the duplicate, so it has to be queued before OK is clicked.
        Prompts << mrOk;
        Click(Dialog, "btnOK");
        EXPECT_TRUE(Dialog->isVisible()) << "OK is refused";
        EXPECT_EQ(Prompts.Messages().value(0), QStringLiteral("Command \"Find Dialog\" has duplicated keystroke \"Ctrl+Q\""));
        EXPECT_EQ(View.Current(), QStringLiteral("Find Dialog")) << "the later command";
        // "Find Dialog" already had Ctrl+F in row 0, so the added Ctrl+Q is row 1.
        EXPECT_EQ(View.List()->currentRow(), 1);
        EXPECT_EQ(View.List()->currentItem()->text(), QStringLiteral("Ctrl+Q"));
        Click(Dialog, "btnCancel");
        EXPECT_FALSE(Dialog->isVisible()) << "Cancel closes whatever the copy holds";
    });
    EXPECT_FALSE(Mapping.Customize());
    EXPECT_EQ(Mapping.AsString(), before);

    // The close box and Esc close as Cancel does.
    OnDialog([](QDialog *Dialog, EditorView View) {
        // Ctrl+F already belongs to "Find Dialog", so the copy holds a duplicate when the dialog
        // is closed. The message count below stays at 1, which shows that closing does not run the
        // check.
        Add(View, QStringLiteral("Copy selection to clipboard"), Qt::Key_F, Qt::ControlModifier);
        Dialog->close();
    });
    EXPECT_FALSE(Mapping.Customize());
    EXPECT_EQ(Mapping.AsString(), before);
    EXPECT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(Customize, OKWithoutDuplicatesAssignsTheCopyBack)
{
    TSyntKeyMapping expected;
    expected.Assign(&Mapping);
    // Makes by hand the change the user makes in the dialog: a third keystroke for command 301
    // with the single key Ctrl+Q.
    expected.FindCommand(301)->KeyStrokes()->Add()->KeyDefs()->Add()->SetShortCut(
        platform::TextToShortCut(QStringLiteral("Ctrl+Q")));
    OnDialog([](QDialog *Dialog, EditorView View) {
        Add(View, QStringLiteral("Copy selection to clipboard"), Qt::Key_Q, Qt::ControlModifier);
        Click(Dialog, "btnOK");
        EXPECT_FALSE(Dialog->isVisible());
    });
    EXPECT_TRUE(Mapping.Customize());
    EXPECT_EQ(Mapping.AsString(), expected.AsString());
    // Without this, the comparison above would also pass if neither side had changed.
    EXPECT_NE(Mapping.AsString(), DefaultKeyMapping()->AsString());
    EXPECT_TRUE(Prompts.Messages().isEmpty());
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST(FrameDialog, HostsTheFrameAndDetachesItOnRequest)
{
    memotest::App();
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    // Has no parent, so until a dialog takes it over the test is its owner.
    auto *frame = new QLineEdit;
    frame->setText(QStringLiteral("kept"));
    prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = static_cast<QDialog *>(Object);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Hosted"));
        // During the dialog the frame is its child, which is why the last argument matters: true
        // takes the frame out again before the dialog goes.
        EXPECT_TRUE(dialog->findChild<QLineEdit *>());
        dialog->show();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    EXPECT_EQ(ShowFrameDialog(frame, QStringLiteral("Hosted"), 0, true), mrOk);
    EXPECT_EQ(frame->parent(), nullptr) << "detached, the frame survives the dialog";
    EXPECT_EQ(frame->text(), QStringLiteral("kept"));

    // Disabling also empties the field and gives it the button colour as background; enabling
    // brings the normal background back.
    SetEditEnabled(frame, false);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(frame->text().isEmpty());
    EXPECT_EQ(frame->palette().color(QPalette::Base), QPalette().color(QPalette::Button));
    SetEditEnabled(frame, true);
    EXPECT_EQ(frame->palette().color(QPalette::Base), QPalette().color(QPalette::Base));

    // QPointer turns null when its object is deleted, so it can tell what became of the frame. The
    // plain pointer must not be used after the next dialog has closed.
    QPointer<QLineEdit> owned = frame;
    prompts.Add(TScriptedAnswer::Cancel());
    EXPECT_EQ(ShowFrameDialog(frame, QStringLiteral("Hosted"), 0, false), mrCancel);
    EXPECT_TRUE(owned.isNull()) << "not detached, the frame goes with the dialog";
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

} // namespace
