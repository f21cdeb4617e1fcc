// The code-template frame as a user meets it, offscreen: the sorted check list, the name and
// description dialog, the name rules, deleting, and the code editor's text reaching its template.

#include "SyntMemoTestSupport.h"

#include "vxCodeTemplDlg.h"
#include "vxSyntAnalTemplates.h"
#include "vxsnCodeTempl.h"

#include "ScriptedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Turns a dialog's result into the value a modal call returns: a rejected dialog counts as
// mrCancel, and any other result is passed on as it is. The object must really be a QDialog, as
// the cast does not check it.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// Answers the name and description dialog by typing into it and pressing OK (or Cancel).
TScriptedAnswer FillIn(const QString &Name, const QString &Description, QString *Title = nullptr, bool Ok = true)
{
    // The lambda runs later, when the frame opens the dialog, so it copies the names. Title is
    // copied as a pointer only, and the string behind it has to live until then.
    return TScriptedAnswer::Act([=](QObject *Dialog) {
        auto *dialog = static_cast<TAddTemplateDlg *>(Dialog);
        dialog->show();
        // Read before a button is pressed, while the dialog is still open.
        if (Title)
            *Title = dialog->windowTitle();
        for (auto [edit, text] : {std::pair{dialog->NameEdit(), Name}, std::pair{dialog->DescriptionEdit(), Description}}) {
            // Clears what the dialog was filled with, which matters when editing. An empty text
            // then types nothing and leaves the field empty.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            if (text.contains(u'\t'))
                edit->insert(text); // pasted: the tab key would move the focus
            else
                QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(Ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel")),
                          Qt::LeftButton);
        // Read after the button press, which has set the dialog's result.
        return ResultOf(Dialog);
    });
}

// Fixture with the frame shown over three templates, and with scripted prompts in place of real
// dialogs. The helpers act through widgets found by their object names, so the tests go through
// the same clicks and keys as a user.
class CodeTemplFrame : public memotest::WithApp, public ::testing::Test {
protected:
    CodeTemplFrame()
    {
        // The templates are added out of alphabetical order and in mixed case, so that the sorted
        // rows differ from the collection's order.
        Add("while", "while loop", {"while (|) {", "}"}, true);
        Add("For", "for loop", {"for (;;)"}, false);
        Add("echo", "", {"echo '|';"}, true);
        Frame.SetTemplates(&Templates);
        Frame.resize(400, 300);
        Frame.show();
    }

    TCodeTemplate *Add(const QString &Name, const QString &Description, const QStringList &Code, bool Advanced)
    {
        TCodeTemplate *added = Templates.Add();
        added->SetName(Name);
        added->SetDescription(Description);
        added->Code()->AddStrings(Code);
        added->SetAdvanced(Advanced);
        return added;
    }
    TCodeTemplate *Named(const QString &Name) const { return Templates.TemplateByName(Name); }

    QTreeWidget *List() const { return Frame.findChild<QTreeWidget *>(QStringLiteral("lvTemplates")); }
    QPushButton *Button(const char *Name) const { return Frame.findChild<QPushButton *>(QLatin1String(Name)); }
    // A disabled button would ignore the click without a sign, so that is checked first. The
    // ASSERT leaves only this helper; the test itself goes on.
    void Click(const char *Name) const
    {
        ASSERT_TRUE(Button(Name)->isEnabled()) << Name;
        QTest::mouseClick(Button(Name), Qt::LeftButton);
    }
    void ClickRow(int Row) const
    {
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the tree widget. The row has to exist.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->topLevelItem(Row)).center());
    }
    // "name|description|x" per row, x when the box is checked.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = List()->topLevelItem(i);
            rows << row->text(0) + u'|' + row->text(1) + (row->checkState(0) == Qt::Checked ? QStringLiteral("|x") : QStringLiteral("|"));
        }
        return rows;
    }
    // Gives -1 when nothing is selected and also when more than one row is.
    int SelectedRow() const
    {
        const auto selected = List()->selectedItems();
        return selected.size() == 1 ? List()->indexOfTopLevelItem(selected.first()) : -1;
    }
    // Lists "name=description" in the collection's order, whereas Rows() gives the order on
    // screen. Comparing both shows that sorting the list does not reorder the templates.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Templates.Count(); ++i)
            names << Templates.GetItems(i)->Name() + u'=' + Templates.GetItems(i)->Description();
        return names;
    }
    QString EditorText() const { return Frame.CodeEditor()->GetText(); }
    void ExpectNoProblems() const { EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString(); }

    TScriptedPrompts Prompts;
    // Holds a reference to Prompts, so it is declared after it and destroyed before it.
    platform::TPromptsGuard Guard{Prompts};
    TCodeTemplates Templates;
    // Declared after Templates, whose address it is given, so the frame is destroyed while the
    // collection still exists.
    TSyntCodeTemplFrame Frame;
};

TEST_F(CodeTemplFrame, RowsSortedByNameWithAdvancedInTheBoxes)
{
    EXPECT_EQ(List()->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(List()->headerItem()->text(1), QStringLiteral("Description"));
    // Ordering by character code would put "For" before "echo", since capitals come before small
    // letters.
    EXPECT_EQ(Rows(), (QStringList{"echo||x", "For|for loop|", "while|while loop|x"})) << "sorted ignoring case";
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_TRUE(Button("btnAdd")->isEnabled());
    EXPECT_FALSE(Button("btnEdit")->isEnabled()) << "Edit and Delete want a row";
    EXPECT_FALSE(Button("btnDelete")->isEnabled());
    EXPECT_EQ(EditorText(), QString());

    // Choosing a row shows its code, unmodified.
    ClickRow(2);
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_TRUE(Button("btnEdit")->isEnabled());
    EXPECT_TRUE(Button("btnDelete")->isEnabled());
    // The code lines are joined with CR LF, with no break after the last one.
    EXPECT_EQ(EditorText(), QStringLiteral("while (|) {\r\n}"));
    EXPECT_FALSE(Frame.CodeEditor()->GetModified());

    // The space bar toggles the box of the current row, as a click on it does.
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_FALSE(Named("while")->Advanced()) << "unchecking clears Advanced";
    EXPECT_EQ(Rows().at(2), QStringLiteral("while|while loop|"));
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_TRUE(Named("while")->Advanced());
    EXPECT_EQ(Named("For")->Advanced(), false) << "only the row's own template";

    // Without a collection there is nothing to add to.
    Frame.SetTemplates(nullptr);
    // The templates still exist. The frame has only let go of them, and so it shows no rows and an
    // empty editor.
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(Button("btnAdd")->isEnabled());
    EXPECT_FALSE(Button("btnEdit")->isEnabled());
    EXPECT_EQ(EditorText(), QString());
    ExpectNoProblems();
}

TEST_F(CodeTemplFrame, AddThroughTheDialog)
{
    QString title;
    // The answer is queued before the click because the dialog opens and closes within it.
    Prompts.Add(FillIn(QStringLiteral("Foreach"), QStringLiteral("foreach loop"), &title));
    Click("btnAdd");
    EXPECT_EQ(title, QStringLiteral("Add Code Template"));
    // The new template is appended to the collection, while in the sorted list it lands third,
    // between "For" and "while".
    EXPECT_EQ(Names(), (QStringList{"while=while loop", "For=for loop", "echo=", "Foreach=foreach loop"}));
    EXPECT_EQ(Rows(), (QStringList{"echo||x", "For|for loop|", "Foreach|foreach loop|", "while|while loop|x"}));
    EXPECT_EQ(SelectedRow(), 2) << "the new row is selected";
    EXPECT_FALSE(Named("Foreach")->Advanced());

    // Cancel adds nothing.
    Prompts.Add(FillIn(QStringLiteral("switch"), QString(), nullptr, false));
    Click("btnAdd");
    EXPECT_EQ(Templates.Count(), 4);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
    ExpectNoProblems();
}

TEST_F(CodeTemplFrame, NamesThatAreRefused)
{
    // Besides the empty name and the two with white space, "WHILE" is refused because of the
    // existing "while": names are compared ignoring case.
    const struct {
        const char *Name;
        const char *Message;
    } cases[] = {
        {"", "Shortcut name can not be empty"},
        {"do while", "Shortcut name can not contain Space charecters"},
        {"do\twhile", "Shortcut name can not contain Space charecters"},
        {"WHILE", "Shortcut name \"WHILE\" is already used"},
    };
    const QStringList before = Names();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Prompts.Add(FillIn(QString::fromUtf8(c.Name), QStringLiteral("refused")));
        // Each refusal takes two answers in this order, one for the name dialog and one for the
        // error box. The dialog does not come back after the error.
        Prompts << mrOk; // the error box
        Click("btnAdd");
        // The next line takes the last record, which is allowed only if there is one.
        ASSERT_FALSE(Prompts.Records().empty());
        const TPromptRecord &error = Prompts.Records().back();
        EXPECT_EQ(error.Kind, TPromptKind::Message);
        EXPECT_EQ(error.Type, mtError);
        EXPECT_EQ(error.Text, QString::fromUtf8(c.Message));
        EXPECT_EQ(Names(), before) << "a failed add leaves the collection as it was";
        EXPECT_EQ(Rows().size(), 3);
    }

    // A failed edit keeps name and description; the same template edited without renaming, or
    // renamed only in case, is accepted.
    ClickRow(0); // echo
    QString title;
    // The template being edited is "echo", so "for" clashes with another template's name. The
    // description typed along with it must be dropped too.
    Prompts.Add(FillIn(QStringLiteral("for"), QStringLiteral("changed"), &title));
    Prompts << mrOk;
    Click("btnEdit");
    EXPECT_EQ(title, QStringLiteral("Edit Code Template"));
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("Shortcut name \"for\" is already used"));
    EXPECT_EQ(Names(), before);

    ClickRow(1); // For
    // The name is found in the collection, but on the edited template itself, so it is no clash.
    Prompts.Add(FillIn(QStringLiteral("For"), QStringLiteral("counted loop")));
    Click("btnEdit");
    // No second click on the row is needed, as the selection survives the first edit. The new name
    // differs from the old one only in case.
    Prompts.Add(FillIn(QStringLiteral("FOR"), QStringLiteral("counted loop")));
    Click("btnEdit");
    EXPECT_EQ(Names(), (QStringList{"while=while loop", "FOR=counted loop", "echo="}));
    EXPECT_EQ(Rows().at(1), QStringLiteral("FOR|counted loop|"));
    EXPECT_EQ(SelectedRow(), 1);
    // Four refused adds and one refused edit; the two accepted edits showed no message.
    EXPECT_EQ(Prompts.Messages().size(), 5) << "no further error";
    ExpectNoProblems();
}

TEST_F(CodeTemplFrame, EditShowsTheTemplateInTheDialog)
{
    ClickRow(2);
    QString name, description;
    // Captures by reference, which works because the lambda runs inside the Click() below, while
    // name and description still exist. It returns mrCancel directly instead of pressing a button.
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
        auto *dialog = static_cast<TAddTemplateDlg *>(Dialog);
        name = dialog->NameEdit()->text();
        description = dialog->DescriptionEdit()->text();
        return mrCancel;
    }));
    Click("btnEdit");
    EXPECT_EQ(name, QStringLiteral("while"));
    EXPECT_EQ(description, QStringLiteral("while loop"));
    EXPECT_EQ(Named("while")->Description(), QStringLiteral("while loop")) << "Cancel keeps it";
    ExpectNoProblems();
}

TEST_F(CodeTemplFrame, DeleteAsksFirst)
{
    ClickRow(1);
    // Answering No has to keep the template and also the selection, since the second Click()
    // relies on the button still being enabled.
    Prompts << mrNo;
    Click("btnDelete");
    ASSERT_EQ(Prompts.Records().size(), 1u);
    const TPromptRecord &question = Prompts.Records().front();
    EXPECT_EQ(question.Text, QStringLiteral("Do you want to Delete this Code Template?"));
    EXPECT_EQ(question.Caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(question.Type, mtWarning);
    EXPECT_EQ(question.Buttons, mbYesNo);
    EXPECT_EQ(Templates.Count(), 3);

    Prompts << mrYes;
    Click("btnDelete");
    EXPECT_EQ(Names(), (QStringList{"while=while loop", "echo="}));
    EXPECT_EQ(Rows(), (QStringList{"echo||x", "while|while loop|x"}));
    // No neighbouring row takes over the selection, so the buttons that need a row are disabled
    // and the editor is emptied.
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_FALSE(Button("btnDelete")->isEnabled());
    EXPECT_EQ(EditorText(), QString());
    ExpectNoProblems();
}

TEST_F(CodeTemplFrame, TheEditedCodeReachesItsTemplate)
{
    Frame.activateWindow();
    // Focus moves between widgets only in an active window, and this test depends on the editor
    // losing the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame));
    TSyntaxMemo *code = Frame.CodeEditor();

    // Typed, then the focus goes back to the list: the text is the template's code.
    ClickRow(0); // echo
    code->setFocus();
    // Typing goes in at the caret, so it is moved behind the existing code first.
    code->SetCaretOffset(code->GetTextLength());
    QTest::keyClicks(code, QStringLiteral(" // out"));
    EXPECT_TRUE(code->GetModified());
    // Losing the focus is what stores the text. The modified flag is cleared along with it, so the
    // same text does not count as a pending change.
    List()->setFocus();
    EXPECT_EQ(Named("echo")->Code()->ToStringList(), QStringList{"echo '|'; // out"});
    EXPECT_FALSE(code->GetModified());

    // Typed, then another row clicked: the first template keeps the text.
    code->setFocus();
    // The caret is still at the end of the code, so Return starts a second line there.
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClicks(code, QStringLiteral("exit;"));
    // The order matters here: the typed text has to be stored in "echo" before the editor is
    // loaded with the code of "For", or it would be lost or end up in the wrong template.
    ClickRow(1); // For
    EXPECT_EQ(Named("echo")->Code()->ToStringList(), (QStringList{"echo '|'; // out", "exit;"}));
    EXPECT_EQ(Named("For")->Code()->ToStringList(), QStringList{"for (;;)"});
    EXPECT_EQ(EditorText(), QStringLiteral("for (;;)"));

    // Typed, then another row chosen while the editor keeps the focus.
    code->setFocus();
    code->SetCaretOffset(0);
    QTest::keyClicks(code, QStringLiteral("// "));
    // Changes the row without moving the focus, so leaving the editor cannot be what stores the
    // text this time. The change of row has to do it.
    List()->setCurrentItem(List()->topLevelItem(2));
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(Named("For")->Code()->ToStringList(), QStringList{"// for (;;)"});
    EXPECT_EQ(EditorText(), QStringLiteral("while (|) {\r\n}"));
    EXPECT_EQ(Named("while")->Code()->ToStringList(), (QStringList{"while (|) {", "}"})) << "showing changes nothing";
    ExpectNoProblems();
}

} // namespace
