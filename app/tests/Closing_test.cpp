// Closing documents: one, all of them, the tab's close button, the save prompts' texts, captions
// and the application title, and what OpenFile does with the documents already open.
#include "ShellTestSupport.h"

#include "vxMacroRec.h"
#include "vxMemoStrings.h"
#include "vxPrint.h"
#include "vxSyntDlg.h"

#include "IniFile.h"
#include "ProgramFolders.h"

#include <QLabel>
#include <QTabBar>

using namespace shelltest;

namespace {

// Writes the same one-line PHP text under each name and returns the full paths in the order of
// Names, so files[i] belongs to the i-th name. The tests compare against exactly these bytes to
// tell a saved file from an untouched one.
QStringList WriteFiles(Shell &shell, std::initializer_list<const char *> Names)
{
    QStringList files;
    for (const char *name : Names) {
        const QString file = shell.WorkFile(QLatin1String(name));
        WriteBytes(file, "<?php\n");
        files << file;
    }
    return files;
}

// Moves the caret behind the existing text first, so typing "x" into a file from WriteFiles gives
// "<?php\nx". The change goes through the editor as typing, which is what makes the document
// modified.
void TypeAtEnd(Shell &shell, TEditorFrame *Frame, const QString &Text)
{
    Frame->EditorMaster->SetCaretOffset(Frame->EditorMaster->GetTextLength());
    shell.Type(Frame, Text);
}

// Clicks the close button of tab Index as the user would.
void ClickCloseButton(Shell &shell, int Index)
{
    QTabBar *bar = shell.Main->PageControl1->tabBar();
    QWidget *button = bar->tabButton(Index, QTabBar::RightSide);
    // The widget style decides on which side of the tab the close button sits, so the other side
    // is tried as well.
    if (!button)
        button = bar->tabButton(Index, QTabBar::LeftSide);
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets work queued by the click run before the caller looks at the tabs.
    QApplication::processEvents();
}

} // namespace

// Each case runs in a fresh Shell: it modifies one document, queues the answers, triggers the
// close action and then compares the tab count, the document and the file on disk with the table.
TEST(Closing, TheAnswerToTheSavePromptDecidesWhatHappensToTheDocument)
{
    struct Case {
        const char *Name;
        std::vector<TScriptedAnswer> Answers;
        bool Untitled;
        bool Closed;
        bool Saved; // the file holds the typed text
    };
    // The last case needs two answers, because Yes on a document without a file leads on to Save
    // As. Cancelling there must count as not saved, so the document stays open.
    const Case cases[] = {
        {"Yes saves", {TScriptedAnswer::Button(mrYes)}, false, true, true},
        {"No discards", {TScriptedAnswer::Button(mrNo)}, false, true, false},
        {"Cancel keeps", {TScriptedAnswer::Button(mrCancel)}, false, false, false},
        {"Yes, Save As cancelled keeps", {TScriptedAnswer::Button(mrYes), TScriptedAnswer::Cancel()}, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell shell;
        const QStringList files = WriteFiles(shell, {"keep.php", "one.php"});
        // keep.php stays open throughout, so the count below is 1 after a close and 2 when the
        // document was kept. Without it, closing the last tab would bring up a fresh untitled
        // document and the count would not tell.
        shell.Start({files[0]});
        TEditorFrame *frame = nullptr;
        if (c.Untitled) {
            shell.Trigger("templPHP");
            frame = shell.Active();
        } else {
            frame = shell.Main->OpenFile(files[1]);
        }
        TypeAtEnd(shell, frame, QStringLiteral("x"));
        for (const TScriptedAnswer &answer : c.Answers)
            shell.Prompts.Add(answer);
        shell.Trigger("actClose");
        // No answer may be left over: in the last case this shows that Save As was really asked.
        EXPECT_EQ(shell.Prompts.Remaining(), 0u);
        EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
        EXPECT_EQ(shell.Main->GetFrameCount(), c.Closed ? 1 : 2);
        // The frame may be followed only if its document stayed open; after a close the pointer is
        // no longer valid.
        if (!c.Closed) {
            EXPECT_EQ(shell.Active(), frame);
            EXPECT_TRUE(frame->GetModified());
            EXPECT_TRUE(frame->EditorMaster->GetText().endsWith(u'x'));
        }
        // An untitled document has no file to compare.
        if (!c.Untitled) {
            EXPECT_EQ(ReadBytes(files[1]), c.Saved ? QByteArray("<?php\nx") : QByteArray("<?php\n"));
        }
        // A kept document is still modified, and no answers are left for a prompt at Exit.
        for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
            shell.Main->GetFrame(i)->SetModified(false);
        EXPECT_TRUE(shell.Exit());
    }
}

// Modifies the first of three tabs, goes back to the third and clicks the first tab's button. The
// prompt must name a.php, and with No as the answer the other two tabs stay and the file keeps its
// old bytes.
TEST(Closing, TheCloseButtonOfAnInactiveTabClosesThatTab)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"a.php", "b.php", "c.php"});
    shell.Start({files[0]});
    shell.Main->OpenFile(files[1]);
    shell.Main->OpenFile(files[2]);
    ASSERT_EQ(shell.Main->PageControl1->currentIndex(), 2);
    // Every tab offers the button.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(shell.Main->PageControl1->tabBar()->tabButton(i, QTabBar::RightSide), nullptr);
    TypeAtEnd(shell, shell.Main->GetFrame(0), QStringLiteral("x"));
    // Typing needs the first document, so the third tab is brought back to make sure the clicked
    // one is inactive.
    shell.Main->ActivateFrame(shell.Main->GetFrame(2));
    shell.Prompts << mrNo;
    ClickCloseButton(shell, 0);
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_TRUE(shell.Prompts.Records()[0].Text.startsWith(QStringLiteral("a.php\r\n")));
    EXPECT_EQ(shell.TabTexts(), (QStringList{QStringLiteral("b.php"), QStringLiteral("c.php")}));
    EXPECT_EQ(ReadBytes(files[0]), QByteArray("<?php\n"));
    EXPECT_TRUE(shell.Exit());
}

// Closes the only tab and checks that its replacement takes its settings from the options: the
// checked rbunix gives lbUnix, and cbuni.ItemIndex=3 gives text format 3.
TEST(Closing, ClosingTheLastDocumentLeavesAFreshUntitledOneWithTheOptionsLineBreaksAndEncoding)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"only.php"});
    // Written before Start, so that the options are there when the program reads them.
    WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")),
               "[runoptions]\nrbunix.Checked=True\nrbwind.Checked=False\ncbuni.ItemIndex=3\n");
    shell.Start({files[0]});
    ClickCloseButton(shell, 0);
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    TEditorFrame *fresh = shell.Active();
    EXPECT_TRUE(fresh->IsUntitled());
    EXPECT_FALSE(fresh->GetModified());
    EXPECT_EQ(fresh->EditorMaster->GetText(), QString());
    EXPECT_EQ(fresh->FUntitledName, QStringLiteral("Untitled-0")); // no new document was numbered yet
    EXPECT_EQ(fresh->EditorMaster->GetLines()->LineBreakStyle(), lbUnix);
    EXPECT_EQ(fresh->EditorMaster->GetLines()->TextFormat(), 3);
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [Untitled-0]"));
    EXPECT_TRUE(shell.Exit());
}

// With three modified documents, the number of prompts, their buttons and the bytes on disk
// together show how far the walk got and what each answer did.
TEST(Closing, CloseAllWalksFromTheLastTabAndStopsAtCancel)
{
    struct Case {
        const char *Name;
        std::vector<TModalResult> Answers;
        QStringList TabsLeft;  // empty: one fresh untitled document
        const char *Saved;     // per file: 'x' saved with the change, '-' unchanged
        std::vector<bool> AllOffered;
    };
    // Prompts come in the order three, two, one. In the second case No drops three.php and Cancel
    // stops at two.php, so two tabs remain and no file changes. In the third case the last prompt
    // has no All button, because only one document is left to ask about.
    const Case cases[] = {
        {"All at the first", {mrAll}, {}, "xxx", {true}},
        {"Cancel at the second", {mrNo, mrCancel}, {QStringLiteral("one.php"), QStringLiteral("two.php")}, "---", {true, true}},
        {"Yes each", {mrYes, mrYes, mrYes}, {}, "xxx", {true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell shell;
        const QStringList files = WriteFiles(shell, {"one.php", "two.php", "three.php"});
        WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")),
                   "[runoptions]\nrbmac.Checked=True\nrbwind.Checked=False\ncbuni.ItemIndex=1\n");
        shell.Start({files[0]});
        shell.Main->OpenFile(files[1]);
        shell.Main->OpenFile(files[2]);
        // Every document needs a change, or it would close without a prompt and shift the answers.
        for (int i = 0; i < 3; ++i)
            TypeAtEnd(shell, shell.Main->GetFrame(i), QStringLiteral("x"));
        for (TModalResult answer : c.Answers)
            shell.Prompts << answer;
        shell.Trigger("actCloseAll");
        // Has to hold before the loop below indexes the records by the table's size.
        ASSERT_EQ(shell.Prompts.Records().size(), c.AllOffered.size());
        for (size_t i = 0; i < c.AllOffered.size(); ++i)
            EXPECT_EQ(shell.Prompts.Records()[i].Buttons.testFlag(mbAll), c.AllOffered[i]) << i;
        EXPECT_TRUE(shell.Prompts.Records()[0].Text.startsWith(QStringLiteral("three.php\r\n")));
        // The letters in Saved follow the order of the files, not the order of the prompts.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(files[i]), c.Saved[i] == 'x' ? QByteArray("<?php\nx") : QByteArray("<?php\n")) << i;
        // The fresh document must show the options written above: rbmac gives lbMac and
        // cbuni.ItemIndex=1 gives text format 1.
        if (c.TabsLeft.isEmpty()) {
            ASSERT_EQ(shell.Main->GetFrameCount(), 1);
            EXPECT_TRUE(shell.Active()->IsUntitled());
            EXPECT_EQ(shell.Active()->EditorMaster->GetLines()->LineBreakStyle(), lbMac);
            EXPECT_EQ(shell.Active()->EditorMaster->GetLines()->TextFormat(), 1);
        } else {
            EXPECT_EQ(shell.TabTexts(), c.TabsLeft);
        }
        for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
            shell.Main->GetFrame(i)->SetModified(false);
        EXPECT_TRUE(shell.Exit());
    }
}

// The untitled document is the last tab, so the walk reaches it first. Its Save As is cancelled,
// which must end the walk before one.php is asked about or closed.
TEST(Closing, CloseAllStopsWhenASaveDidNotHappen)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"one.php"});
    shell.Start({files[0]});
    TypeAtEnd(shell, shell.Active(), QStringLiteral("x"));
    shell.Trigger("templPHP");
    TEditorFrame *untitled = shell.Active();
    TypeAtEnd(shell, untitled, QStringLiteral("y"));
    shell.Prompts << mrYes;
    shell.Prompts.Add(TScriptedAnswer::Cancel()); // the Save As of the untitled document
    // False tells the caller that documents are still open.
    EXPECT_FALSE(shell.Main->CloseAll(true));
    EXPECT_EQ(shell.Main->GetFrameCount(), 2);
    EXPECT_TRUE(untitled->GetModified());
    EXPECT_EQ(shell.Prompts.Records().size(), 2u); // the first document was not asked about
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// Calls the four prompt methods directly for an untitled document, a copy from an FTP site and a
// plain file. Each of the twelve cases runs with and without several documents, which makes 24
// prompts.
TEST(Closing, PromptTextsNameTheDocumentAsItsOriginSays)
{
    Shell shell;
    const QString tmpCopy = shell.ProfileFile(QStringLiteral("tmp/index.php"));
    const QStringList files = WriteFiles(shell, {"page.php"});
    shell.Start({files[0]});
    WriteBytes(tmpCopy, "<?php\n");
    TEditorFrame *other = shell.Active();
    TEditorFrame *ftp = shell.Main->OpenFile(tmpCopy);
    // Filling in these fields is enough to make the document count as an FTP one; no connection is
    // needed.
    ftp->FFtpSiteName = QStringLiteral("site");
    ftp->FFtpRemoteDir = QStringLiteral("/www");
    ftp->FFtpRemoteFile = QStringLiteral("remote.php");
    shell.Trigger("templPHP");
    TEditorFrame *untitled = shell.Active();

    using Ask = TModalResult (TOrvishMain::*)(TEditorFrame *, bool);
    const QString unsaved = QStringLiteral("The file contains changes that have not been saved.");
    struct Case {
        const char *Name;
        // A pointer to a member, called on shell.Main, so one loop can run all four methods.
        Ask Prompt;
        TEditorFrame *Frame;
        QString Text;
        TMsgDlgButtons Buttons; // with Several false
    };
    const TMsgDlgButtons ync = mbYesNoCancel;
    // Before preview, debugging and upload the prompt joins the remote folder with the local file
    // name, index.php. The prompt before closing uses the remote name, remote.php, instead. The
    // two names differ here so that a mix-up shows.
    const QString ftpLocal = QStringLiteral("[site]/www/index.php\r\n");
    const Case cases[] = {
        {"close untitled", &TOrvishMain::AskSaveBeforeClose, untitled,
         QStringLiteral("Untitled-1\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes?"), ync},
        {"close ftp", &TOrvishMain::AskSaveBeforeClose, ftp,
         QStringLiteral("[site]/www/remote.php\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes?"), ync},
        {"close other", &TOrvishMain::AskSaveBeforeClose, other,
         QStringLiteral("page.php\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes?"), ync},
        {"preview untitled", &TOrvishMain::AskSaveBeforePreview, untitled,
         QStringLiteral("Untitled-1\r\nDo you want to save file before viewing it on Server?"), ync},
        {"preview ftp", &TOrvishMain::AskSaveBeforePreview, ftp,
         ftpLocal + unsaved + QStringLiteral("\r\nDo you want to save the changes before viewing it on Server?"), ync},
        {"preview other", &TOrvishMain::AskSaveBeforePreview, other,
         QStringLiteral("page.php\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes before viewing it on Server?"), ync},
        {"debug untitled", &TOrvishMain::AskSaveBeforeDebug, untitled,
         QStringLiteral("Untitled-1\r\nPlease save file before dedugging."), ync},
        {"debug ftp", &TOrvishMain::AskSaveBeforeDebug, ftp,
         ftpLocal + unsaved + QStringLiteral("\r\nDo you want to save the changes before debugging?"), ync},
        {"debug other", &TOrvishMain::AskSaveBeforeDebug, other,
         QStringLiteral("page.php\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes before debugging?"), ync},
        {"upload untitled", &TOrvishMain::AskSaveBeforeUpload, untitled,
         QStringLiteral("Untitled-1\r\nPlease save file before uploading to FTP"), TMsgDlgButtons(mbYes | mbCancel)},
        {"upload ftp", &TOrvishMain::AskSaveBeforeUpload, ftp,
         ftpLocal + unsaved + QStringLiteral("\r\nDo you want to save the changes before uploading to FTP?"), ync},
        {"upload other", &TOrvishMain::AskSaveBeforeUpload, other,
         QStringLiteral("page.php\r\n") + unsaved + QStringLiteral("\r\nDo you want to save the changes before uploading to FTP?"), ync},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool several : {false, true}) {
            // Each call uses up one answer. Cancel saves nothing, so the three documents stay as
            // they are for the next case.
            shell.Prompts << mrCancel;
            EXPECT_EQ((shell.Main->*c.Prompt)(c.Frame, several), mrCancel);
            const TPromptRecord &record = shell.Prompts.Records().back();
            EXPECT_EQ(record.Text, c.Text);
            EXPECT_EQ(record.Type, mtConfirmation);
            // All is added only where No is offered too. The upload prompt for an untitled
            // document has just Yes and Cancel, so it keeps those two even when several documents
            // are concerned.
            const bool allOffered = several && c.Buttons.testFlag(mbNo);
            EXPECT_EQ(record.Buttons, allOffered ? c.Buttons | mbAll : c.Buttons) << several;
        }
    }
    EXPECT_TRUE(shell.Exit());
}

// Goes through the forms a caption takes: the full path for a file, the document's own name when
// untitled, and the FTP title with the remote file name for a copy from a site.
TEST(Closing, CaptionsAndTitlesFollowTheActiveDocument)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"named.php"});
    shell.Start({files[0]});
    // The window shows the whole path, while the application title has only the file name.
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [") + files[0] + QStringLiteral("]"));
    EXPECT_EQ(TOrvishMain::ApplicationTitle(), QStringLiteral("named.php"));

    // Two untitled documents each keep their own name.
    shell.Trigger("templPHP");
    TEditorFrame *first = shell.Active();
    shell.Trigger("templPHP");
    TEditorFrame *second = shell.Active();
    // Activates each document in turn and cancels its close, so both stay open and the prompt can
    // be checked against the same name as the caption.
    for (TEditorFrame *frame : {first, second}) {
        shell.Main->ActivateFrame(frame);
        SCOPED_TRACE(frame->FUntitledName.toStdString());
        EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [") + frame->FUntitledName + QStringLiteral("]"));
        EXPECT_EQ(TOrvishMain::ApplicationTitle(), frame->FUntitledName);
        TypeAtEnd(shell, frame, QStringLiteral("x"));
        shell.Prompts << mrCancel;
        shell.Trigger("actClose");
        EXPECT_TRUE(shell.Prompts.Records().back().Text.startsWith(frame->FUntitledName + QStringLiteral("\r\n")));
    }
    EXPECT_NE(first->FUntitledName, second->FUntitledName);

    // A copy in the profile's tmp/ from an FTP site.
    const QString copy = shell.ProfileFile(QStringLiteral("tmp/x1.php"));
    WriteBytes(copy, "<?php\n");
    TEditorFrame *ftp = shell.Main->OpenFile(copy);
    ftp->FFtpSiteName = QStringLiteral("site");
    // This title brings its own brackets, so the caption adds none: "[ site ]/dir" and
    // "remote.php" become "[ site ]/dir/remote.php".
    ftp->FFtpTitle = QStringLiteral("[ site ]/dir");
    ftp->FFtpRemoteDir = QStringLiteral("/dir");
    ftp->FFtpRemoteFile = QStringLiteral("remote.php");
    // The fields were set after the tab became active, so switching away and back is needed to
    // have the caption made from them.
    shell.Main->ActivateFrame(shell.Main->GetFrame(0));
    shell.Main->ActivateFrame(ftp);
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [ site ]/dir/remote.php"));
    EXPECT_EQ(shell.Main->PageControl1->tabText(shell.Main->PageControl1->currentIndex()), QStringLiteral("remote.php"));

    // Closing refreshes the caption for the document active afterwards.
    shell.Trigger("actClose");
    // The copy was not edited, so it closed without a prompt, and an untitled document is active
    // again.
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [") + shell.Active()->FUntitledName + QStringLiteral("]"));
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// Compares frame pointers and the tab count to tell the three outcomes of OpenFile apart: the
// document is reused, its tab is only activated, or a new tab is added.
TEST(Closing, OpenFileReusesOnlyWhatNothingIsLostIn)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"a.php", "b.php", "c.php"});
    shell.Start(); // one untouched untitled document
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    TEditorFrame *untitled = shell.Active();

    // The single untouched untitled document is replaced.
    TEditorFrame *a = shell.Main->OpenFile(files[0]);
    // The same pointer means the file was loaded into the existing document.
    EXPECT_EQ(a, untitled);
    EXPECT_EQ(shell.Main->GetFrameCount(), 1);

    // An open path only activates its tab; modified text is not reloaded.
    TypeAtEnd(shell, a, QStringLiteral("x"));
    shell.Main->OpenFile(files[1]);
    EXPECT_EQ(shell.Main->OpenFile(files[0].toUpper() == files[0] ? files[0] : files[0]), a);
    EXPECT_EQ(shell.Active(), a);
    EXPECT_EQ(shell.Main->GetFrameCount(), 2);
    // The typed text is still there and still unsaved, which a reload from disk would have wiped
    // out.
    EXPECT_TRUE(a->GetModified());
    EXPECT_EQ(a->EditorMaster->GetText(), QStringLiteral("<?php\nx"));

    // A modified untitled document gets a new tab beside it.
    shell.Main->CloseAll(false);
    shell.Prompts << mrNo;
    shell.Main->CloseAll(false);
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    // The change is what matters: an untouched untitled document would have been replaced, as at
    // the start.
    TypeAtEnd(shell, shell.Active(), QStringLiteral("y"));
    TEditorFrame *c = shell.Main->OpenFile(files[2]);
    EXPECT_EQ(shell.Main->GetFrameCount(), 2);
    // The new document comes after the untitled one, which keeps the first place.
    EXPECT_NE(c, shell.Main->GetFrame(0));
    EXPECT_TRUE(shell.Main->GetFrame(0)->IsUntitled());
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// The find dialog, the macro recorder and the printer exist once for the whole window, so each tab
// switch has to point them at the new document. Going to a.php and back to b.php checks both
// directions.
TEST(Closing, SharedToolsFollowTheTabSwitch)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, {"a.php", "b.php"});
    shell.Start({files[0]});
    TEditorFrame *b = shell.Main->OpenFile(files[1]);
    TEditorFrame *a = shell.Main->GetFrame(0);
    // Opening b.php made its tab active, so this is a real change of tab.
    shell.Main->PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(shell.Main->CurrentMemo(), a->EditorMaster);
    EXPECT_EQ(shell.Main->SyntFindDialog1->Control(), a->EditorMaster);
    EXPECT_EQ(shell.Main->vxMacroRecorder1->SyntMemo(), a->EditorMaster);
    EXPECT_EQ(shell.Main->vxSyntPrinter1->Title(), QStringLiteral("a.php"));
    shell.Main->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(shell.Main->SyntFindDialog1->Control(), b->EditorMaster);
    EXPECT_EQ(shell.Main->vxMacroRecorder1->SyntMemo(), b->EditorMaster);
    EXPECT_EQ(shell.Main->vxSyntPrinter1->Title(), QStringLiteral("b.php"));
    EXPECT_TRUE(shell.Exit());
}

// Triggers the action with a scripted answer that gets the dialog itself, so the test can see
// which class was made without a user closing it.
TEST(Closing, PrintSetupOpensThePrintersSetUp)
{
    Shell shell;
    shell.Start();
    QString shown;
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
        // Only the class name is kept, since the dialog need not outlive the answer.
        shown = Dialog->metaObject()->className();
        return mrCancel;
    }));
    shell.Trigger("PrintSetupAction");
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_EQ(shell.Prompts.Records()[0].Kind, TPromptKind::Dialog);
    // The record carries the dialog's name in the program, while the class seen above is Qt's page
    // setup dialog.
    EXPECT_EQ(shell.Prompts.Records()[0].Text, QStringLiteral("PrinterSetupDialog1"));
    EXPECT_EQ(shown, QStringLiteral("QPageSetupDialog"));
    EXPECT_TRUE(shell.Exit());
}
