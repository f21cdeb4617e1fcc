// Snippets: "Save as Code template" and its dialog, the "Code templates" page, the Ctrl+J popup and
// the table's file snippets2.dat (missing, damaged, written at exit).
#include "ShellTestSupport.h"

#include "CodeTemplateActions.h"
#include "NewCodeTemplateDialog.h"
#include "SnippetDialog.h"
#include "SnippetStore.h"

#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace shelltest;

namespace {

// A row's text is the snippet's name and its Qt::UserRole data is the code, which the tests read
// from here.
QListWidget *CodeList(const Shell &shell)
{
    return shell.Main->findChild<QListWidget *>(QStringLiteral("AdvCodeList2"));
}

// The popup lists the templates of codetemplates.ini first and the snippets after them, so tests
// compare against a start list or cut the first part off.
QStringList PopupNames(const Shell &shell)
{
    QStringList names;
    TCodeTemplates *templates = shell.Main->TemplatePopup1->Templates();
    for (int i = 0; i < templates->Count(); ++i)
        names << templates->GetItems(i)->Name();
    return names;
}

// Reads the disk, not the table in memory, so the result is the last state written. A missing or
// unparsable file gives an empty array.
QJsonArray FileRecords(const Shell &shell)
{
    const QJsonDocument document = QJsonDocument::fromJson(ReadBytes(shell.ProfileFile(QStringLiteral("snippets2.dat"))));
    return document.object().value(QStringLiteral("records")).toArray();
}

// The names come from the store itself, so the tests keep working when the starter set changes.
QStringList StarterNames()
{
    QStringList names;
    for (const TSnippet &s : TSnippetStore::StarterSet())
        names << s.Name;
    return names;
}

// Selects Text in a new PHP document.
TEditorFrame *SelectInNewDocument(Shell &shell, const QString &Text)
{
    // The save command needs a selection, hence SelectAll. Callers clear the frame's modified flag
    // before Exit, or closing would ask about the document.
    shell.Trigger("templTEXT");
    TEditorFrame *frame = shell.Active();
    frame->EditorMaster->SetText(Text);
    frame->EditorMaster->SelectAll();
    return frame;
}

// Answers the "New code template" dialog with Drive, which returns the modal result.
void AnswerDialog(Shell &shell, std::function<void(Tfrmtempate &)> Drive)
{
    // The answer is queued before the command runs and is called when the dialog would be shown.
    // Drive is captured by value because this function has returned by then; what Drive itself
    // captures must live until the command is done.
    shell.Prompts.Add(TScriptedAnswer::Act([Drive](QObject *Object) {
        auto *dialog = qobject_cast<Tfrmtempate *>(Object);
        // ASSERT_NE can't be used in a lambda that returns a value, so the failure is recorded
        // here and the null case returns below.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return mrCancel;
        // The handler stands in for the modal loop, so it must show the dialog itself before
        // simulated clicks and visibility checks make sense.
        dialog->show();
        Drive(*dialog);
        dialog->hide();
        // The outcome comes from the dialog's own result, set by the button that Drive clicked. A
        // Drive that accepts nothing counts as Cancel.
        return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
    }));
}

} // namespace

TEST(Snippets, SaveAsSnippetAddsItToThePageThePopupAndTheFile)
{
    Shell shell;
    shell.Start();
    // Taken before the save, so the later comparison proves that one name was appended whatever
    // the popup held at the start.
    const QStringList startPopup = PopupNames(shell);
    TEditorFrame *frame = SelectInNewDocument(shell, QStringLiteral("echo 1;\necho 2;"));
    QString shownCode;
    AnswerDialog(shell, [&](Tfrmtempate &dialog) {
        // Copied out here and checked after the command, to show that the dialog opens with the
        // selected text as its code.
        shownCode = dialog.DBMemo1->toPlainText();
        QTest::keyClicks(dialog.DBEdit1, QStringLiteral("two echoes"));
        QTest::keyClicks(dialog.DBEdit2, QStringLiteral("prints"));
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    // The command as the editor's context menu offers it.
    QAction *item = nullptr;
    // The action is looked up in the context menu, not by name through Trigger, so the test fails
    // if the menu stops offering it.
    for (QAction *action : shell.Main->PopupMenu2->actions())
        if (action->text() == QStringLiteral("Save as Code template"))
            item = action;
    ASSERT_NE(item, nullptr);
    // The enabled state follows the selection and is brought up to date by this call. Trigger does
    // the same for the commands it runs.
    shell.Main->updateActions();
    EXPECT_TRUE(item->isEnabled()) << "a selection is there";
    item->trigger();
    EXPECT_EQ(shownCode, QStringLiteral("echo 1;\necho 2;"));
    QListWidget *list = CodeList(shell);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), int(TSnippetStore::StarterSet().size()) + 1);
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("two echoes"));
    // The dialog's text has bare line feeds, while the stored code has CR LF. The file must hold
    // the same form, as checked below.
    EXPECT_EQ(list->item(list->count() - 1)->data(Qt::UserRole).toString(), QStringLiteral("echo 1;\r\necho 2;"));
    EXPECT_EQ(PopupNames(shell), startPopup + QStringList{QStringLiteral("two echoes")});
    TCodeTemplates *templates = shell.Main->TemplatePopup1->Templates();
    EXPECT_EQ(templates->GetItems(templates->Count() - 1)->Description(), QStringLiteral("prints"));
    // The popup splits the code at its line break, so two statements become two lines.
    EXPECT_EQ(templates->GetItems(templates->Count() - 1)->Code()->Count(), 2);

    frame->SetModified(false);
    // The exit comes before the file is read, so the records are those of the finished session.
    EXPECT_TRUE(shell.Exit());
    const QJsonArray records = FileRecords(shell);
    ASSERT_EQ(records.size(), list->count());
    const QJsonObject last = records.last().toObject();
    EXPECT_EQ(last.value(QStringLiteral("Name")).toString(), QStringLiteral("two echoes"));
    EXPECT_EQ(last.value(QStringLiteral("Description")).toString(), QStringLiteral("prints"));
    EXPECT_EQ(last.value(QStringLiteral("Code")).toString(), QStringLiteral("echo 1;\r\necho 2;"));
    // With n starter snippets the new one gets id n + 1, which equals the record count as long as
    // nothing was deleted.
    EXPECT_EQ(last.value(QStringLiteral("id")).toInt(), records.size());
}

TEST(Snippets, TheDialogRefusesEmptyFieldsAndLongNamesAndCancelAddsNothing)
{
    Shell shell;
    shell.Start();
    TEditorFrame *frame = SelectInNewDocument(shell, QStringLiteral("x();"));
    AnswerDialog(shell, [&](Tfrmtempate &dialog) {
        // Empty name: the warning, and the dialog stays.
        shell.Prompts << mrOk;
        // The click opens a warning inside this handler, and that warning takes the mrOk queued
        // just before. The answer has to be queued here, because the dialog's own answer is used
        // first.
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Empty code with a name: the same.
        QTest::keyClicks(dialog.DBEdit1, QStringLiteral("abcdefghijklmnopqrstu"));
        // Twenty-one letters were typed and the field keeps 20, so the final "u" is missing.
        EXPECT_EQ(dialog.DBEdit1->text(), QStringLiteral("abcdefghijklmnopqrst"));
        QTest::keyClicks(dialog.DBEdit2, QStringLiteral("123456789012345678901"));
        EXPECT_EQ(dialog.DBEdit2->text().size(), 20);
        // The memo was filled from the selection, so at the first click only the name was missing.
        // Emptying it now leaves only the code missing, and the two conditions are tested apart.
        dialog.DBMemo1->clear();
        shell.Prompts << mrOk;
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // The name and description are still filled in, so the checks below show that Cancel
        // discards real input.
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    shell.Trigger("savesnippet");
    // Two equal messages show that both clicks warned, and that Cancel asked nothing.
    EXPECT_EQ(shell.Prompts.Messages(), (QStringList{QStringLiteral("Please enter Code Template name and Code"),
                                                     QStringLiteral("Please enter Code Template name and Code")}));
    EXPECT_EQ(CodeList(shell)->count(), int(TSnippetStore::StarterSet().size()));
    EXPECT_FALSE(PopupNames(shell).contains(QStringLiteral("abcdefghijklmnopqrst")));
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
    // Nothing of the cancelled record reaches the file either.
    QStringList names;
    for (const QJsonValue &record : FileRecords(shell))
        names << record.toObject().value(QStringLiteral("Name")).toString();
    // Comparing the whole list also catches an empty or half-made record, which a search for the
    // name would miss.
    EXPECT_EQ(names, StarterNames());
}

TEST(Snippets, AMissingOrDamagedFileGivesTheStarterSet)
{
    {
        // Each case has its own Shell and so its own temporary profile; nothing written by one can
        // reach the next.
        SCOPED_TRACE("missing");
        Shell shell;
        shell.Start();
        QStringList shown;
        for (int i = 0; i < CodeList(shell)->count(); ++i)
            shown << CodeList(shell)->item(i)->text();
        EXPECT_EQ(shown, StarterNames());
        // A missing file is no error: no answer is queued for a warning, and the starter set stays
        // in memory until the exit writes it.
        EXPECT_FALSE(QFile::exists(shell.ProfileFile(QStringLiteral("snippets2.dat"))));
        EXPECT_TRUE(shell.Exit());
        EXPECT_EQ(FileRecords(shell).size(), StarterNames().size());
    }
    // The three cases are JSON cut off in the middle, valid JSON that isn't an object, and a
    // correct outer object whose record has no name or code.
    for (const QByteArray &damage : {QByteArray("{\"format\":\"snippets2\",\"records\":["), QByteArray("[1,2]"),
                                     QByteArray("{\"format\":\"snippets2\",\"records\":[{\"id\":1}]}")}) {
        SCOPED_TRACE(damage.toStdString());
        Shell shell;
        const QString file = shell.ProfileFile(QStringLiteral("snippets2.dat"));
        WriteBytes(file, damage);
        // The warning appears during Start, so its answer must be waiting before that call.
        shell.Prompts << mrOk;
        shell.Start();
        ASSERT_EQ(shell.Prompts.Messages().size(), 1);
        EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("snippets2.dat.bad")));
        // The damaged bytes are kept unchanged under the new name, so the exit can write a good
        // file without losing what the user had.
        EXPECT_EQ(ReadBytes(file + QStringLiteral(".bad")), damage);
        EXPECT_EQ(CodeList(shell)->count(), StarterNames().size());
        EXPECT_TRUE(shell.Exit());
    }
}

TEST(Snippets, IdsAreNotReusedAfterADeletion)
{
    // A table whose second record was deleted: the next snippet gets a fresh id.
    Shell shell;
    // The record count plus one would give 4, which is taken, and filling the gap would give 2.
    // Only an id beyond those in use gives 5.
    WriteBytes(shell.ProfileFile(QStringLiteral("snippets2.dat")),
               R"({"format":"snippets2","version":1,"nextId":5,"nextId2":5,"records":[
                  {"id":1,"id2":1,"Name":"a","Code":"A","Description":""},
                  {"id":3,"id2":3,"Name":"c","Code":"C","Description":""},
                  {"id":4,"id2":4,"Name":"d","Code":"D","Description":""}]})");
    shell.Start();
    // No message means that a gap in the ids doesn't count as damage.
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty());
    const TSnippet &added = Snippets(*shell.Main).Append(QStringLiteral("e"), {}, QStringLiteral("E"));
    EXPECT_EQ(added.id, 5);
    EXPECT_TRUE(shell.Exit());
    QList<int> ids;
    for (const QJsonValue &record : FileRecords(shell))
        ids << record.toObject().value(QStringLiteral("id")).toInt();
    // The saved ids show that the gap stays open and the older records keep their numbers.
    EXPECT_EQ(ids, (QList<int>{1, 3, 4, 5}));
}

TEST(Snippets, ADoubleClickInsertsTheBlockAsOneUndoStep)
{
    Shell shell;
    shell.Start();
    shell.Trigger("templTEXT");
    TCustomSyntaxMemo *memo = shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("ab"));
    // Setting the text must leave no undo step behind, so that the single Undo below can concern
    // the insertion alone. The caret then goes between "a" and "b", which shows that the block
    // lands there and not at an end.
    memo->ClearUndo();
    memo->SetCaretOffset(1);
    QListWidget *list = CodeList(shell);
    QTabWidget *pager = shell.Main->AdvOfficePager1;
    // The list takes mouse events at real positions, so its page must be in front first. The page
    // is found by what it contains, not by a fixed index.
    for (int i = 0; i < pager->count(); ++i)
        if (pager->widget(i)->isAncestorOf(list))
            pager->setCurrentIndex(i);
    ASSERT_TRUE(list->isVisible());
    list->setCurrentRow(0);
    const QString code = list->item(0)->data(Qt::UserRole).toString();
    // The block must have several lines, or the test could not show that they are undone together.
    ASSERT_TRUE(code.contains(QStringLiteral("\r\n")));
    const QRect cell = list->visualItemRect(list->item(0));
    // This single click must insert nothing: the text checked below holds the block once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(memo->GetText(), QStringLiteral("a") + code + QStringLiteral("b"));
    // One Undo must remove the whole block. If lines were inserted as separate steps, part of the
    // code would remain.
    memo->Undo();
    EXPECT_EQ(memo->GetText(), QStringLiteral("ab"));
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Snippets, TheSnippetDialogMovesWholeSnippetsAndThePopupKeepsTheTemplateFile)
{
    // The second record was deleted once: ids 1, 3 and 4.
    Shell shell;
    WriteBytes(shell.ProfileFile(QStringLiteral("snippets2.dat")),
               R"({"format":"snippets2","version":1,"nextId":5,"nextId2":5,"records":[
                  {"id":1,"id2":1,"Name":"a","Code":"A","Description":"da"},
                  {"id":3,"id2":3,"Name":"c","Code":"C","Description":"dc"},
                  {"id":4,"id2":4,"Name":"d","Code":"D","Description":"dd"}]})");
    // A template from the ini file takes part in the popup but not in the snippet table, so moving
    // snippets must leave it in first place.
    WriteBytes(shell.ProfileFile(QStringLiteral("codetemplates.ini")),
               "[Templates]\nCount=1\nTemplate0.Name=fe\nTemplate0.Address=loop\nTemplate0.templcode1=foreach\n");
    shell.Start();
    ASSERT_EQ(PopupNames(shell), (QStringList{"fe", "a", "c", "d"}));
    shell.Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = qobject_cast<TfrmCodeT *>(Object);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return mrCancel;
        dialog->show();
        // Row 1 is the snippet "c" with id 3. That id equals the number of rows, so code that
        // judged the last row by id would disable the move down.
        dialog->DBGrid1->setCurrentCell(1, 0);
        EXPECT_EQ(dialog->DBEdit1->text(), QStringLiteral("c"));
        EXPECT_TRUE(dialog->Button1->isEnabled());
        EXPECT_TRUE(dialog->Button2->isEnabled()) << "the middle row moves down whatever its id";
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        // The selection follows the moved snippet. Now that it is at the top, Button1 has nowhere
        // to move it and is disabled.
        EXPECT_EQ(dialog->DBGrid1->currentRow(), 0);
        EXPECT_EQ(dialog->DBEdit2->text(), QStringLiteral("dc")) << "the description moves with its snippet";
        EXPECT_FALSE(dialog->Button1->isEnabled());
        // Row 2 is "d", the last row, so the move down is off.
        dialog->DBGrid1->setCurrentCell(2, 0);
        EXPECT_FALSE(dialog->Button2->isEnabled());
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        dialog->hide();
        return mrOk;
    }));
    shell.Trigger("CustomizeCodeTemplates1");
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty());
    EXPECT_EQ(PopupNames(shell), (QStringList{"fe", "c", "a", "d"}));
    EXPECT_EQ(CodeList(shell)->item(0)->data(Qt::UserRole).toString(), QStringLiteral("C"));
    QStringList stored;
    QList<int> ids;
    // The file is read while the program still runs, so the new order must have been saved by the
    // time the command returns.
    for (const QJsonValue &value : FileRecords(shell)) {
        const QJsonObject record = value.toObject();
        stored << record.value(QStringLiteral("Name")).toString() + QLatin1Char('/')
                      + record.value(QStringLiteral("Code")).toString() + QLatin1Char('/')
                      + record.value(QStringLiteral("Description")).toString();
        ids << record.value(QStringLiteral("id")).toInt();
    }
    EXPECT_EQ(stored, (QStringList{"c/C/dc", "a/A/da", "d/D/dd"}));
    // Ids stay with the position while name, code and description move: "c" had id 3 and is now
    // stored under id 1.
    EXPECT_EQ(ids, (QList<int>{1, 3, 4}));
    EXPECT_TRUE(shell.Exit());
}

TEST(Snippets, TheSnippetDialogDeletesSavesAndAddsSnippetsAsTheUserDoes)
{
    Shell shell;
    WriteBytes(shell.ProfileFile(QStringLiteral("snippets2.dat")),
               R"({"format":"snippets2","version":1,"nextId":4,"nextId2":4,"records":[
                  {"id":1,"id2":1,"Name":"a","Code":"A","Description":"da"},
                  {"id":2,"id2":2,"Name":"b","Code":"B","Description":"db"},
                  {"id":3,"id2":3,"Name":"c","Code":"C","Description":"dc"}]})");
    shell.Start();
    // The dialog is made at start-up, and both commands show that one.
    auto *made = shell.Main->findChild<TfrmCodeT *>(QStringLiteral("frmCodeT"));
    ASSERT_NE(made, nullptr);
    // The last three names are the snippets of the table above, so what is left is the ini part,
    // whatever its length.
    const QStringList iniTemplates = PopupNames(shell).mid(0, PopupNames(shell).size() - 3);
    QList<QObject *> shown;
    // The objects shown are collected so that their addresses can be compared with the dialog made
    // at start-up.
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        shown << Object;
        auto *dialog = qobject_cast<TfrmCodeT *>(Object);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return mrCancel;
        dialog->show();
        EXPECT_FALSE(dialog->SaveButton->isEnabled()) << "nothing edited yet";

        // Delete asks first: Cancel keeps the row, OK deletes it.
        dialog->DBGrid1->setCurrentCell(1, 0);
        shell.Prompts << mrCancel;
        // The question is answered within the click, so its answer is queued first. After Cancel
        // the row count must be unchanged.
        QTest::mouseClick(dialog->DeleteButton, Qt::LeftButton);
        EXPECT_EQ(dialog->DBGrid1->rowCount(), 3);
        shell.Prompts << mrOk;
        QTest::mouseClick(dialog->DeleteButton, Qt::LeftButton);
        // "b" is gone, which leaves "a" and "c". The current row stays at 1 and so now means "c".
        EXPECT_EQ(dialog->DBGrid1->rowCount(), 2);
        EXPECT_EQ(dialog->DBEdit1->text(), QStringLiteral("c")) << "the next row becomes current";

        // Editing a field enables Save, which stores the edit.
        dialog->DBEdit1->selectAll();
        // The typed text replaces the selected "c"; without selectAll it would be added to it.
        QTest::keyClicks(dialog->DBEdit1, QStringLiteral("renamed"));
        EXPECT_TRUE(dialog->SaveButton->isEnabled());
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        EXPECT_EQ(dialog->DBGrid1->item(1, 0)->text(), QStringLiteral("renamed"));
        EXPECT_FALSE(dialog->SaveButton->isEnabled());

        // New Snippet empties the fields; Save without code warns and adds nothing; with code
        // the snippet is added at the end and is current.
        QTest::mouseClick(dialog->NewButton, Qt::LeftButton);
        EXPECT_TRUE(dialog->DBEdit1->text().isEmpty());
        EXPECT_TRUE(dialog->DBMemo1->toPlainText().isEmpty());
        QTest::keyClicks(dialog->DBEdit1, QStringLiteral("fresh"));
        shell.Prompts << mrOk;
        // The name is filled and the code is empty, so this click warns and uses up the mrOk.
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        EXPECT_EQ(dialog->DBGrid1->rowCount(), 2);
        // The name isn't typed again: the refused save must have left "fresh" in its field, as the
        // check after the second save shows.
        QTest::keyClicks(dialog->DBEdit2, QStringLiteral("new one"));
        dialog->DBMemo1->setFocus();
        QTest::keyClicks(dialog->DBMemo1, QStringLiteral("x();"));
        // Return must add a line to the code and not press a button of the dialog. The break is
        // later expected as CR LF in both the list and the file.
        QTest::keyClick(dialog->DBMemo1, Qt::Key_Return);
        QTest::keyClicks(dialog->DBMemo1, QStringLiteral("y();"));
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        EXPECT_EQ(dialog->DBGrid1->rowCount(), 3);
        EXPECT_EQ(dialog->DBGrid1->currentRow(), 2);
        EXPECT_EQ(dialog->DBEdit1->text(), QStringLiteral("fresh"));
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        dialog->hide();
        return mrOk;
    }));
    shell.Trigger("CustomizeCodeTemplates1");
    // The order matches the clicks: the cancelled delete, the confirmed one, then the save without
    // code. The two good saves asked nothing.
    EXPECT_EQ(shell.Prompts.Messages(),
              (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?"),
                           QStringLiteral("Please enter Code Template name and Code")}));
    // Edits in the dialog rebuild the snippet part of the popup and leave the ini templates before
    // it as they were.
    EXPECT_EQ(PopupNames(shell), iniTemplates + QStringList({"a", "renamed", "fresh"}));
    EXPECT_EQ(CodeList(shell)->item(2)->data(Qt::UserRole).toString(), QStringLiteral("x();\r\ny();"));
    QStringList stored;
    QList<int> ids;
    for (const QJsonValue &value : FileRecords(shell)) {
        const QJsonObject record = value.toObject();
        stored << record.value(QStringLiteral("Name")).toString() + QLatin1Char('/')
                      + record.value(QStringLiteral("Code")).toString() + QLatin1Char('/')
                      + record.value(QStringLiteral("Description")).toString();
        ids << record.value(QStringLiteral("id")).toInt();
    }
    EXPECT_EQ(stored, (QStringList{"a/A/da", "renamed/C/dc", "fresh/x();\r\ny();/new one"}));
    // The new snippet took the table's nextId, 4. The deleted id 2 was not given out again, and
    // the renamed snippet kept 3.
    EXPECT_EQ(ids, (QList<int>{1, 3, 4}));

    // The page's button shows the same dialog again, with the table as it is now.
    auto *button = shell.Main->findChild<QToolButton *>(QStringLiteral("AdvToolBarButton4"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Customize Code Tempates"));
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        shown << Object;
        auto *dialog = qobject_cast<TfrmCodeT *>(Object);
        // An object of another type counts as 0 rows, so it fails here without a null pointer
        // being used.
        EXPECT_EQ(dialog ? dialog->DBGrid1->rowCount() : 0, 3);
        return mrOk;
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    // The menu command and the page's button must both show the dialog made at start-up, so two
    // equal addresses are expected, not two instances.
    EXPECT_EQ(shown, (QList<QObject *>{made, made}));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty());
    EXPECT_TRUE(shell.Exit());
}
