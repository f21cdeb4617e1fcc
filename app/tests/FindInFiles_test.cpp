// "Find in Files" and "Replace In Files" as a user meets them: the real program, the dialog
// driven with QTest, scripted prompts, real files in a temporary tree, and the main window's
// "Search results." list.
#include "ShellTestSupport.h"

#include "FileGrepDialog.h"
#include "HistoryCombo.h"
#include "Registry.h"
#include "SearchResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSplitter>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// A running program plus a script for its dialogs. Everything the command will bring up must be
// queued in Prompts before the command is triggered, because the dialog and its messages take
// their answers while Trigger is still running.
struct GrepShell : Shell {
    // Opens the dialog with the command Action; Drive works the dialog while it is shown, and
    // the messages it brings up get Answers in turn.
    void Run(const char *Action, std::function<void(TfrmTLMDFileGrep &Dialog)> Drive,
             const QList<TModalResult> &Answers = {})
    {
        // The dialog's own handler is queued ahead of Answers, since the dialog comes up first and
        // its messages appear while Drive is working it. Drive is captured by value because
        // Prompts keeps the handler beyond this statement.
        Prompts.Add(TScriptedAnswer::Act([Drive](QObject *Dialog) {
            auto *dialog = qobject_cast<TfrmTLMDFileGrep *>(Dialog);
            // If some other dialog comes up first, it is cancelled and Drive does not run, so a
            // test that relies on Drive has to notice that through the values Drive should have
            // set.
            if (!dialog)
                return mrCancel;
            Drive(*dialog);
            // Only a dialog that Drive left accepted, for instance by a double-click on a result
            // row, answers mrOk. Every other ending counts as a cancel.
            return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
        }));
        for (TModalResult answer : Answers)
            Prompts << answer;
        // Comes last: a command triggered before the queue is filled would meet its dialog without
        // an answer.
        Trigger(Action);
    }
    QTreeWidget *Results() const { return SearchResultList(*Main); }
    // Column 0 holds the bare file name, so files in different folders are told apart only by
    // their order in the list.
    QStringList ResultNames() const
    {
        QStringList names;
        for (int i = 0; i < Results()->topLevelItemCount(); ++i)
            names << Results()->topLevelItem(i)->text(0);
        return names;
    }
};

// Fills the find page and presses Start; returns when the walk has ended.
void FindOnPage(TfrmTLMDFileGrep &Dialog, const QString &Text, const QString &Folder, const QString &Masks = QStringLiteral("*.php"))
{
    // The page is chosen explicitly because the dialog opens on the page that belongs to the
    // command that brought it up.
    Dialog.PageControl1->setCurrentIndex(TfrmTLMDFileGrep::FindPage);
    Dialog.EditContent->setEditText(Text);
    Dialog.EditFileMasks->setEditText(Masks);
    Dialog.EditStartDir->setText(Folder);
    QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    // The search runs in a worker, so the click returns before it has ended. When a message
    // refuses the search, Searching() is already false and the wait ends at once.
    memotest::WaitFor([&Dialog] { return !Dialog.Searching(); });
}

// Does for the replace page what FindOnPage does for the find page, but leaves the file masks as
// the dialog offers them. Button3 first asks for confirmation, so the caller must have queued an
// answer for that question. If it is declined, no search starts and the wait ends at once.
void ReplaceOnPage(TfrmTLMDFileGrep &Dialog, const QString &Text, const QString &With, const QString &Folder)
{
    Dialog.PageControl1->setCurrentIndex(TfrmTLMDFileGrep::ReplacePage);
    Dialog.EditContent2->setEditText(Text);
    Dialog.replace2->setEditText(With);
    Dialog.EditStartDir2->setText(Folder);
    QTest::mouseClick(Dialog.Button3, Qt::LeftButton);
    memotest::WaitFor([&Dialog] { return !Dialog.Searching(); });
}

void DoubleClick(QTreeWidget *List, QTreeWidgetItem *Row)
{
    // Pending events are handled first so that the row has its place on the screen when its
    // rectangle is read.
    QApplication::processEvents();
    // A double-click is a click followed by the second press that the system reports as one.
    const QPoint at = List->visualItemRect(Row).center();
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, at);
    // Lets whatever the double-click has posted take effect before the caller looks at the editor
    // or the dialog.
    QApplication::processEvents();
}

} // namespace

TEST(FindInFiles, AFinishedSearchFillsTheMainListAndRemembersItsTexts)
{
    GrepShell shell;
    const QString tree = shell.WorkFile(QStringLiteral("site"));
    // These three files match both the mask and the text, which is where the count of 3 below
    // comes from.
    for (const char *name : {"index.php", "lib/a.php", "lib/b.php"})
        WriteBytes(tree + QLatin1Char('/') + QLatin1String(name), "<?php // needle\n");
    // The next two files each fail one condition: page.html holds the text but not the extension,
    // other.php has the extension but not the text.
    WriteBytes(tree + QStringLiteral("/page.html"), "needle");
    WriteBytes(tree + QStringLiteral("/other.php"), "<?php\n");
    shell.Start();
    // The results panel starts hidden, so its being visible further down can only be the work of
    // the search.
    EXPECT_TRUE(shell.Main->syntpanel->isHidden());

    QStringList during;
    shell.Run("Findinfiles1", [&](TfrmTLMDFileGrep &Dialog) {
        EXPECT_EQ(Dialog.PageControl1->currentIndex(), TfrmTLMDFileGrep::FindPage);
        EXPECT_EQ(Dialog.EditFileMasks->currentText(), QStringLiteral("*.php"));
        EXPECT_EQ(Dialog.LMDSimpleLabel1->text(), QStringLiteral("Found: 0"));
        FindOnPage(Dialog, QStringLiteral("needle"), tree);
        // The counter is read inside Drive, while the dialog still exists, and compared after Run
        // has returned.
        during << Dialog.LMDSimpleLabel1->text();
        // Once the search has ended, Start is available again and Stop is not, the reverse of the
        // state during a search.
        EXPECT_TRUE(Dialog.Button1->isEnabled());
        EXPECT_FALSE(Dialog.Button2->isEnabled());
        EXPECT_TRUE(Dialog.dirlabel->text().isEmpty());
    }, {mrOk});
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("3 item/s found.Finished!")});
    EXPECT_EQ(during, QStringList{QStringLiteral("Found: 3")});
    EXPECT_TRUE(shell.Main->syntpanel->isVisible());
    EXPECT_EQ(shell.Main->pcTodo->currentIndex(), 3);
    // A folder's own files come before those of its subfolders, and names are in order within a
    // folder: index.php, then lib/a.php and lib/b.php.
    EXPECT_EQ(shell.ResultNames(), (QStringList{"index.php", "a.php", "b.php"}));
    QTreeWidgetItem *row = shell.Results()->topLevelItem(1);
    // Row 1 is lib/a.php. The folder is compared in canonical form because the temporary tree may
    // be reached through a symbolic link, and the column ends with a slash.
    EXPECT_EQ(row->text(1), QFileInfo(tree).canonicalFilePath() + QStringLiteral("/lib/"));
    EXPECT_EQ(row->text(2), QStringLiteral("needle"));
    // The size in bytes: "<?php // needle" has 15 characters and the line break makes 16.
    EXPECT_EQ(row->text(3), QStringLiteral("16"));
    EXPECT_EQ(shell.Results()->headerItem()->text(6), QStringLiteral("Last Modified"));
    EXPECT_FALSE(row->text(6).isEmpty());

    // The next dialog offers the texts and the folder again, newest first.
    shell.Run("Findinfiles1", [&](TfrmTLMDFileGrep &Dialog) {
        // Two masks separated by a semicolon form one history entry. The text occurs in no file,
        // so this search ends with 0 rows.
        FindOnPage(Dialog, QStringLiteral("nothing-like-this"), tree, QStringLiteral("*.php; *.html"));
    }, {mrOk});
    EXPECT_EQ(shell.Prompts.Messages().last(), QStringLiteral("0 item/s found.Finished!"));
    EXPECT_EQ(shell.ResultNames().size(), 3) << "a search without rows leaves the main list";
    // Opened only to look at the remembered values. Nothing is started, so no message needs an
    // answer, and reject() closes the dialog.
    shell.Run("ReplaceInFiles", [&](TfrmTLMDFileGrep &Dialog) {
        EXPECT_EQ(Dialog.PageControl1->currentIndex(), TfrmTLMDFileGrep::ReplacePage);
        // The find page's histories are filled even though the dialog opened on the replace page.
        // The replace page keeps a history of its own, which is still empty because nothing has
        // been replaced.
        EXPECT_EQ(Dialog.EditContent->History(), (QStringList{"nothing-like-this", "needle"}));
        EXPECT_EQ(Dialog.EditFileMasks->History(), (QStringList{"*.php; *.html", "*.php"}));
        EXPECT_EQ(Dialog.EditStartDir->text(), tree);
        EXPECT_TRUE(Dialog.EditContent2->History().isEmpty());
        Dialog.reject();
    });
    TRegistry registry;
    // The texts to find are stored under the program's key in edit2, with the newest in Item0. The
    // assertion stops the test here because the read below needs an open key.
    ASSERT_TRUE(registry.OpenKeyReadOnly(ProgramRegistryKey() + QStringLiteral("\\edit2")));
    EXPECT_EQ(registry.ReadString(QStringLiteral("Item0")), QStringLiteral("nothing-like-this"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shell.Exit());
}

// Each case presses a start button under a condition that must end in one message and no work: no
// rows, no running search, no changed file and no results panel. All cases share one running
// program.
TEST(FindInFiles, MessagesStopBeforeAnythingIsDone)
{
    GrepShell shell;
    const QString file = shell.WorkFile(QStringLiteral("a.php"));
    WriteBytes(file, "foo");
    shell.Start();
    // Without entries in the project list there is no active project, which the last case depends
    // on.
    shell.Main->cbprojects->clear();

    struct Case {
        const char *What;
        std::function<void(TfrmTLMDFileGrep &)> Drive;
        QList<TModalResult> Answers; // to the messages after the dialog's
        QStringList Messages;
        TMsgDlgType Type;
    } cases[] = {
        {"empty text, find page",
         [](TfrmTLMDFileGrep &d) {
             d.EditContent->setEditText(QString());
             QTest::mouseClick(d.Button1, Qt::LeftButton);
         },
         {mrOk}, {"Please enter text to find"}, mtWarning},
        {"empty text, replace page",
         [](TfrmTLMDFileGrep &d) {
             // Nothing is typed here, so the case relies on the replace page opening with an empty
             // search text.
             d.PageControl1->setCurrentIndex(TfrmTLMDFileGrep::ReplacePage);
             QTest::mouseClick(d.Button3, Qt::LeftButton);
         },
         {mrOk}, {"Please enter Text to find"}, mtInformation},
        {"replace declined",
         [&](TfrmTLMDFileGrep &d) { ReplaceOnPage(d, QStringLiteral("foo"), QStringLiteral("bar"), shell.Work); },
         {mrCancel}, {"This operation cannot be undone.Continue?"}, mtConfirmation},
        {"active project without a project",
         [&](TfrmTLMDFileGrep &d) {
             // The folder given below exists and holds a matching file. The search is refused all
             // the same, because the project choice decides where to look.
             d.rbproject->setChecked(true);
             FindOnPage(d, QStringLiteral("foo"), shell.Work);
         },
         {mrOk}, {"No active projects.Please select project or directory"}, mtInformation},
    };
    for (const Case &c : cases) {
        // Records pile up over the cases, so each case looks only at those added after this count.
        const qsizetype before = shell.Prompts.Records().size();
        // Both start values would fail the checks below, so a Drive that was never called cannot
        // pass unnoticed.
        bool startEnabled = false;
        int rows = -1;
        shell.Run(
            "Findinfiles1",
            [&](TfrmTLMDFileGrep &Dialog) {
                c.Drive(Dialog);
                // A refused start must leave both pages ready for another try, not stuck in the
                // searching state.
                startEnabled = Dialog.Button1->isEnabled() && Dialog.Button3->isEnabled();
                rows = Dialog.fl->topLevelItemCount();
                EXPECT_FALSE(Dialog.Searching()) << c.What;
                Dialog.reject();
            },
            c.Answers);
        const std::vector<TPromptRecord> &records = shell.Prompts.Records();
        // One record for the dialog plus one for each message. The assertion guards the indexing
        // below, which would otherwise run past the end.
        ASSERT_EQ(records.size(), size_t(before) + 1 + c.Messages.size()) << c.What;
        for (qsizetype i = 0; i < c.Messages.size(); ++i) {
            // The messages fill the places from before onwards. The dialog's record follows them,
            // as it is answered only when Drive returns.
            EXPECT_EQ(records[size_t(before + i)].Text, c.Messages[i]) << c.What;
            EXPECT_EQ(records[size_t(before + i)].Type, c.Type) << c.What;
        }
        EXPECT_TRUE(startEnabled) << c.What;
        EXPECT_EQ(rows, 0) << c.What;
    }
    // A declined replace that went ahead regardless would have left "bar" here.
    EXPECT_EQ(ReadBytes(file), QByteArray("foo"));
    EXPECT_TRUE(shell.Main->syntpanel->isHidden());
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shell.Exit());
}

// Three files with the same content differ only in their state: open and unmodified, open with
// unsaved typing, and not open at all. Replacing changes all three on disk but must not throw away
// the unsaved typing.
TEST(FindInFiles, ReplacingReloadsUnmodifiedDocumentsAndNamesTheModifiedOnes)
{
    GrepShell shell;
    const QString clean = shell.WorkFile(QStringLiteral("clean.php"));
    const QString edited = shell.WorkFile(QStringLiteral("edited.php"));
    const QString closed = shell.WorkFile(QStringLiteral("sub/closed.php"));
    for (const QString &file : {clean, edited, closed})
        WriteBytes(file, "foo FOO food\n");
    shell.Start({clean, edited});
    // Both files are open already, so OpenFile serves to get hold of their frames, and the
    // assertion makes sure that they are two different ones.
    TEditorFrame *editedFrame = shell.Main->OpenFile(edited);
    TEditorFrame *cleanFrame = shell.Main->OpenFile(clean);
    ASSERT_NE(editedFrame, cleanFrame);
    shell.Type(editedFrame, QStringLiteral("mine "));
    ASSERT_TRUE(editedFrame->GetModified());

    QString counter;
    // The three answers belong, in order, to the confirmation, the message about modified
    // documents and the closing report.
    shell.Run(
        "ReplaceInFiles",
        [&](TfrmTLMDFileGrep &Dialog) {
            // With case matched, "foo FOO food" becomes "bar FOO bard": FOO stays, and the match
            // inside food shows that parts of words are replaced too.
            Dialog.cs2->setChecked(true);
            ReplaceOnPage(Dialog, QStringLiteral("foo"), QStringLiteral("bar"), shell.Work);
            counter = Dialog.LMDSimpleLabel1->text();
        },
        {mrOk, mrOk, mrOk});
    const QStringList messages = shell.Prompts.Messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("This operation cannot be undone.Continue?"));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("edited.php"))) << messages[1].toStdString();
    EXPECT_FALSE(messages[1].contains(QStringLiteral("clean.php"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("3 item/s replaced.Finished!"))) << messages[2].toStdString();
    EXPECT_TRUE(messages[2].contains(QStringLiteral("edited.php"))) << messages[2].toStdString();
    // The number counts files, not occurrences: each of the 3 files had two replacements.
    EXPECT_EQ(counter, QStringLiteral("Search string 'foo' replaced in 3 files"));
    for (const QString &file : {clean, edited, closed})
        EXPECT_EQ(ReadBytes(file), QByteArray("bar FOO bard\n")) << file.toStdString();
    // The unmodified document shows the new content without counting as modified, as it matches
    // the file again.
    EXPECT_EQ(shell.Text(cleanFrame), QStringLiteral("bar FOO bard\n"));
    EXPECT_FALSE(cleanFrame->GetModified());
    // The editor keeps its old text with the typing in front, although edited.php on disk already
    // has the new content.
    EXPECT_EQ(shell.Text(editedFrame), QStringLiteral("mine foo FOO food\n"));
    EXPECT_TRUE(editedFrame->GetModified());
    EXPECT_EQ(shell.ResultNames(), (QStringList{"clean.php", "edited.php", "closed.php"}));
    // Clears the mark so that leaving the program has no unsaved document to ask about.
    editedFrame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// In "Foo x foo y FOO" the words start at 0, 6 and 12. Ignoring case, the clicks step through all
// three and then stay at 12 instead of starting over. Matching case, only the one at 6 counts, so
// the second click stays there.
TEST(FindInFiles, DoubleClicksOnAResultSelectTheNextOccurrences)
{
    GrepShell shell;
    const QString file = shell.WorkFile(QStringLiteral("a.php"));
    WriteBytes(file, "Foo x foo y FOO\n");
    shell.Start();
    struct Case {
        bool MatchCase;
        QList<int> Starts; // of the selection after each double-click
    } cases[] = {
        {false, {0, 6, 12, 12}},
        {true, {6, 6}},
    };
    for (const Case &c : cases) {
        shell.Run(
            "Findinfiles1",
            [&](TfrmTLMDFileGrep &Dialog) {
                Dialog.cs->setChecked(c.MatchCase);
                FindOnPage(Dialog, QStringLiteral("foo"), shell.Work);
            },
            {mrOk});
        QTreeWidget *list = shell.Results();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem *row = list->topLevelItem(0);
        for (int i = 0; i < c.Starts.size(); ++i) {
            DoubleClick(list, row);
            TEditorFrame *frame = shell.Active();
            // The first click has to open the file, and later ones must find the same document
            // active.
            ASSERT_TRUE(frame && frame->IsSameFile(file));
            EXPECT_EQ(frame->EditorMaster->SelStart(), c.Starts[i]) << "case " << c.MatchCase << " click " << i;
            EXPECT_EQ(frame->EditorMaster->SelLength(), 3);
        }
        EXPECT_TRUE(shell.Active()->EditorMaster->hasFocus());
        // The next occurrence is looked for from the current selection. Left at 12, it would have
        // the only lower-case foo, at 6, behind it, and the second case would find nothing.
        shell.Active()->EditorMaster->SetSelection(0, 0);
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(FindInFiles, StopKeepsTheRowsFoundInTheDialogOnly)
{
    GrepShell shell;
    const QString tree = shell.WorkFile(QStringLiteral("big"));
    // Dividing by 100 spreads the files over folders d0 to d49 with 100 in each. So many matches
    // make it plain whether Stop really ended the search early.
    for (int i = 0; i < 5000; ++i)
        WriteBytes(tree + QStringLiteral("/d%1/f%2.php").arg(i / 100).arg(i), "needle");
    shell.Start();
    int rows = -1;
    bool startEnabled = false;
    shell.Run("Findinfiles1", [&](TfrmTLMDFileGrep &Dialog) {
        // The first file found holds the worker until Stop has been pressed.
        QSemaphore resume;
        // Read and written only in the directly connected handler below, hence in the worker's
        // thread, so it needs no lock.
        bool held = false;
        // The direct connection runs the handler in the thread that emits Found. Delivered through
        // the event loop instead, acquire() would block the main thread, which is the one that has
        // to press Stop.
        QObject::connect(
            Dialog.lf, &TFileGrep::Found, Dialog.lf,
            [&](const TGrepFoundFile &) {
                // Only the first file waits. There is a single release() below, so a second
                // acquire() would never return.
                if (!held) {
                    held = true;
                    resume.acquire();
                }
            },
            Qt::DirectConnection);
        Dialog.EditContent->setEditText(QStringLiteral("needle"));
        Dialog.EditStartDir->setText(tree);
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
        // With the worker held at its first file the list can reach one row and no more, which
        // gives a fixed state for checking the buttons.
        EXPECT_TRUE(memotest::WaitFor([&] { return Dialog.fl->topLevelItemCount() == 1; }));
        EXPECT_TRUE(Dialog.Button2->isEnabled());
        EXPECT_FALSE(Dialog.Button1->isEnabled());
        // Stop has to be pressed before the worker is released. In the other order the worker
        // could go on to further files, and FilesExamined() would no longer be 1.
        QTest::mouseClick(Dialog.Button2, Qt::LeftButton);
        resume.release();
        // Also keeps resume and held alive for as long as the worker may still use them.
        EXPECT_TRUE(memotest::WaitFor([&] { return !Dialog.Searching(); }));
        rows = Dialog.fl->topLevelItemCount();
        startEnabled = Dialog.Button1->isEnabled() && !Dialog.Button2->isEnabled();
        EXPECT_EQ(Dialog.lf->FilesExamined(), 1);
        // A double-click on the dialog's row opens the file and closes the dialog.
        Dialog.show();
        // The row needs a real place on the screen before it can be clicked.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        DoubleClick(Dialog.fl, Dialog.fl->topLevelItem(0));
        // The accepted result makes Run's handler answer mrOk, and the file of the row is then the
        // active document.
        EXPECT_EQ(Dialog.result(), QDialog::Accepted);
        Dialog.hide();
    });
    EXPECT_EQ(rows, 1);
    ASSERT_NE(shell.Active(), nullptr);
    EXPECT_TRUE(shell.Active()->FFileName.endsWith(QStringLiteral("/f0.php"))) << shell.Active()->FFileName.toStdString();
    EXPECT_TRUE(startEnabled);
    // A stopped search reports nothing, so Run was given no answers.
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty());
    EXPECT_EQ(shell.Results()->topLevelItemCount(), 0);
    EXPECT_TRUE(shell.Main->syntpanel->isHidden());
    EXPECT_TRUE(shell.Exit());
}

// Two folders hold the same text, and the one typed into the dialog is not the project's. Finding
// in.php alone shows that the project's folder wins over the typed one.
TEST(FindInFiles, TheActiveProjectSearchesTheProjectFolder)
{
    GrepShell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("project/in.php")), "needle");
    WriteBytes(shell.WorkFile(QStringLiteral("elsewhere/out.php")), "needle");
    shell.Start();
    shell.Main->cbprojects->addItem(QStringLiteral("My project"));
    // The entry just added is the last one, whatever the list held before.
    shell.Main->cbprojects->setCurrentIndex(shell.Main->cbprojects->count() - 1);
    shell.Main->findChild<QLineEdit *>(QStringLiteral("cbProjectpath"))->setText(shell.WorkFile(QStringLiteral("project")));
    shell.Run(
        "Findinfiles1",
        [&](TfrmTLMDFileGrep &Dialog) {
            Dialog.rbproject->setChecked(true);
            FindOnPage(Dialog, QStringLiteral("needle"), shell.WorkFile(QStringLiteral("elsewhere")));
        },
        {mrOk});
    EXPECT_EQ(shell.ResultNames(), QStringList{"in.php"});
    EXPECT_TRUE(shell.Exit());
}

TEST(FindInFiles, TheCommandsNeedAnOpenDocumentAndTheContextMenuOffersFind)
{
    GrepShell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The enabled states are brought up to date by this call, here and again after the documents
    // are gone.
    main.updateActions();
    EXPECT_TRUE(main.Action(QStringLiteral("Findinfiles1"))->isEnabled());
    EXPECT_TRUE(main.Action(QStringLiteral("ReplaceInFiles"))->isEnabled());
    // The menu holds the very same action object, so it is enabled and disabled together with the
    // command.
    EXPECT_TRUE(main.PopupMenu2->actions().contains(main.Action(QStringLiteral("Findinfiles1"))));
    // Index 0 is deleted again and again because the list shrinks with every frame. The loop ends
    // only because a deleted frame leaves the list.
    while (main.GetFrameCount() > 0)
        delete main.GetFrame(0);
    main.EnableDocumentActions();
    main.updateActions();
    EXPECT_FALSE(main.Action(QStringLiteral("Findinfiles1"))->isEnabled());
    EXPECT_FALSE(main.Action(QStringLiteral("ReplaceInFiles"))->isEnabled());
}

TEST(FindInFiles, AHistoryKeepsTheLastTenTextsNewestFirst)
{
    GrepShell shell;
    shell.Start();
    {
        // The block destroys the first combo before the second one is made, so what the second
        // shows comes from storage.
        THistoryCombo combo(QStringLiteral("edit3"));
        // Twelve texts go in and ten are kept, leaving text 12 down to text 3. Adding text 5 again
        // moves it to the front without pushing out another, so text 3 is still the last.
        for (int i = 1; i <= 12; ++i) {
            combo.setEditText(QStringLiteral("text %1").arg(i));
            combo.AddCurrentText();
        }
        combo.setEditText(QStringLiteral("text 5")); // again: moves to the top
        combo.AddCurrentText();
        combo.setEditText(QString());
        combo.AddCurrentText(); // an empty text is not kept
    }
    THistoryCombo again(QStringLiteral("edit3"));
    again.LoadHistory();
    EXPECT_EQ(again.History(), (QStringList{"text 5", "text 12", "text 11", "text 10", "text 9", "text 8", "text 7",
                                            "text 6", "text 4", "text 3"}));
    // Loading the history fills the list but puts nothing into the edit field.
    EXPECT_TRUE(again.currentText().isEmpty());
    EXPECT_TRUE(shell.Exit());
}
