// Recent files: the File > Reopen list in the registry, and the two start options that reopen
// recent files.
#include "ShellTestSupport.h"

#include "RecentFiles.h"

#include "IniFile.h"
#include "Registry.h"

#include <QMenu>

using namespace shelltest;

namespace {

// The test reads this key directly, so it checks what is stored apart from what the menu shows.
const QString kMruKey = QStringLiteral("\\Software\\Harnlow\\YJB PHP editor 3\\OrvishMain.lmdmrulist");

// The names are returned in the order f0, f1 and so on, so an index into the result is also the
// number in the file name.
QStringList WriteFiles(Shell &shell, int Count)
{
    QStringList files;
    for (int i = 0; i < Count; ++i) {
        const QString file = shell.WorkFile(QStringLiteral("f%1.php").arg(i));
        WriteBytes(file, QByteArray("<?php echo ") + QByteArray::number(i) + ";\n");
        files << file;
    }
    return files;
}

// The file names the Reopen submenu lists, top to bottom.
QStringList ReopenEntries(TOrvishMain *Main)
{
    QStringList entries;
    auto *menu = Main->findChild<QMenu *>(QStringLiteral("Reopen1"));
    // Entries carry their file name as action data. Actions without data are not files and are
    // passed over.
    for (QAction *action : menu->actions())
        if (action->data().isValid())
            entries << action->data().toString();
    return entries;
}

// Ends the running window and starts another on the same profile, so the registry and state file
// carry over. Settings replaces the whole of Pendrel.ini; an empty text leaves no options set
// there.
void Restart(Shell &shell, const QByteArray &Settings)
{
    // A modified document would make the exit ask a question for which no answer is scripted.
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    ASSERT_TRUE(shell.Exit());
    // Shell sets this flag but doesn't clear it, so a stale true would make the next Exit() report
    // a close that did not happen.
    shell.ClosedSignal = false;
    // The old block goes before the settings are written, so nothing it saves on its way out can
    // overwrite them. It also keeps two blocks from being alive at once, since Start builds the
    // new one before it replaces the pointer.
    shell.Block.reset();
    WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")), Settings);
    shell.Start();
}

// Both texts turn rbnewPHP off as well as turning their own option on, so the choices don't
// compete.
const QByteArray kOpenLast = "[runoptions]\nrbnewPHP.Checked=False\nrbopenlast.Checked=True\n";
const QByteArray kReopenAll = "[runoptions]\nrbnewPHP.Checked=False\nrbReopenall.Checked=True\n";

} // namespace

TEST(RecentFiles, KeepsTheEightNewestForTheNextWindowAndClearListEmptiesIt)
{
    Shell shell;
    // Nine files are one more than the list holds, so f0, opened first, must drop out.
    const QStringList files = WriteFiles(shell, 9);
    shell.Start();
    for (const QString &file : files)
        shell.Main->OpenFile(file);
    shell.Main->OpenFile(files[3]); // open already: nothing moves
    QStringList newest;
    for (int i = 8; i >= 1; --i)
        newest << files[i];
    EXPECT_EQ(shell.Main->LMDMRUList1->Items(), newest);
    EXPECT_EQ(ReopenEntries(shell.Main), newest);

    TRegistry registry;
    // Item0 is the newest, f8, and Item7 the eighth, f1. The absent Item8 shows that the limit
    // holds in storage too.
    ASSERT_TRUE(registry.OpenKeyReadOnly(kMruKey));
    EXPECT_EQ(registry.ReadString(QStringLiteral("Item0")), files[8]);
    EXPECT_EQ(registry.ReadString(QStringLiteral("Item7")), files[1]);
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("Item8")));

    Restart(shell, "");
    EXPECT_EQ(ReopenEntries(shell.Main), newest);

    // A click on an entry opens that file; a file opened again moves to the top.
    shell.Main->findChild<QMenu *>(QStringLiteral("Reopen1"))->actions().at(2)->trigger();
    // The entries were f8, f7, f6 and so on, so index 2 is f6.
    QApplication::processEvents();
    EXPECT_EQ(shell.Active()->FFileName, files[6]);
    EXPECT_EQ(shell.Main->LMDMRUList1->Items().first(), files[6]);

    shell.Trigger("Clearlist1");
    EXPECT_TRUE(ReopenEntries(shell.Main).isEmpty());
    // The restart shows that clearing reached the stored list and not just the open menu.
    Restart(shell, "");
    EXPECT_TRUE(shell.Main->LMDMRUList1->Items().isEmpty());
    EXPECT_TRUE(shell.Exit());
}

TEST(RecentFiles, OpenLastRestoresTheStateOnlyOfTheFileItWasSavedFor)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, 2);
    WriteBytes(files[0], "<?php\necho 'hello world';\n");
    shell.Start({files[0]});
    // In "<?php\necho 'hello world';" offset 12 is the h after the quote, so 5 characters select
    // "hello".
    shell.Active()->EditorMaster->SetSelection(12, 5);
    Restart(shell, kOpenLast);
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    EXPECT_EQ(shell.Active()->FFileName, files[0]);
    EXPECT_EQ(shell.Active()->EditorMaster->SelStart(), 12);
    EXPECT_EQ(shell.Active()->EditorMaster->SelLength(), 5);

    // A state file written for another file leaves the caret at the start.
    shell.Active()->EditorMaster->SetSelection(12, 5);
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    ASSERT_TRUE(shell.Exit());
    // This must come after Exit and before Start, which is why Restart isn't used. Only the name
    // changes, so a start that ignored it would still restore the old selection.
    TIniFile(shell.ProfileFile(QStringLiteral("state.ini"))).WriteString(QStringLiteral("File"), QStringLiteral("Name"), files[1]);
    shell.ClosedSignal = false;
    shell.Block.reset();
    shell.Start();
    // The file to open comes from the recent list, not from the name in the state file.
    EXPECT_EQ(shell.Active()->FFileName, files[0]);
    EXPECT_EQ(shell.Active()->EditorMaster->SelLength(), 0);
    EXPECT_EQ(shell.Active()->EditorMaster->GetCaretOffset(), 0);
    EXPECT_TRUE(shell.Exit());
}

TEST(RecentFiles, OpenLastWithTheFileGoneGivesANewPhpInHtmlDocument)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, 2);
    shell.Start({files[1]});
    shell.Main->OpenFile(files[0]);
    // files[1] still exists, yet the start does not fall back to it.
    QFile::remove(files[0]); // the first entry
    Restart(shell, kOpenLast);
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    EXPECT_TRUE(shell.Active()->IsUntitled());
    EXPECT_TRUE(shell.Active()->EditorMaster->GetText().startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_NE(shell.Active()->Lexer(), nullptr);
    EXPECT_TRUE(shell.Exit());
}

TEST(RecentFiles, ReopenAllOpensTheFilesThatExistInListOrder)
{
    Shell shell;
    const QStringList files = WriteFiles(shell, 4);
    shell.Start({files[0]});
    for (int i = 1; i < 4; ++i)
        shell.Main->OpenFile(files[i]);
    // The list is f3, f2, f1, f0; with f2 gone the tabs keep the order of the other three.
    QFile::remove(files[2]);
    Restart(shell, kReopenAll);
    EXPECT_EQ(shell.TabTexts(), (QStringList{QStringLiteral("f3.php"), QStringLiteral("f1.php"), QStringLiteral("f0.php")}));

    // Every entry gone: no document at all.
    for (const QString &file : files)
        QFile::remove(file);
    Restart(shell, kReopenAll);
    // Unlike the option that opens the last file, this one makes no new document in place of
    // missing files.
    EXPECT_EQ(shell.Main->GetFrameCount(), 0);
    EXPECT_TRUE(shell.Exit());
}
