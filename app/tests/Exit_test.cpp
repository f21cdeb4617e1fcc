// Exit: the save prompts, what is written, and the temporary folders emptied.
#include "ShellTestSupport.h"

#include "TempFolders.h"

#include "IniFile.h"

#include <unistd.h>

using namespace shelltest;

namespace {

// Three documents from files, each with one typed character.
QStringList OpenThreeModified(Shell &shell)
{
    QStringList files;
    for (const char *name : {"one.php", "two.php", "three.php"}) {
        const QString file = shell.WorkFile(QLatin1String(name));
        WriteBytes(file, "<?php\n");
        files << file;
    }
    // The first file comes from the command line and the others are opened after it, so the frames
    // 0 to 2 stand in the same order as the returned names. The tests compare them by index.
    shell.Start({files[0]});
    shell.Main->OpenFile(files[1]);
    shell.Main->OpenFile(files[2]);
    for (int i = 0; i < 3; ++i) {
        TEditorFrame *frame = shell.Main->GetFrame(i);
        // The caret goes to the end, so the "x" lands after the line break: "<?php\n" becomes
        // "<?php\nx". The checks of the saved files rely on exactly that.
        frame->EditorMaster->SetCaretOffset(frame->EditorMaster->GetTextLength());
        shell.Type(frame, QStringLiteral("x"));
        EXPECT_TRUE(frame->GetModified());
    }
    return files;
}

} // namespace

TEST(Exit, SavePromptsDecideWhatIsSavedAndWhetherTheProgramEnds)
{
    struct Case {
        const char *Name;
        std::vector<TModalResult> Answers;
        int Prompts;        // questions asked
        bool Closed;
        const char *Saved;  // per document: 'x' saved with the change, '-' unchanged
    };
    // Each answer takes effect before the next question is asked. In the Cancel row the first file
    // is therefore already saved and stays so, giving "x--". In the last row All covers the
    // document asked about and those after it, but not the one refused before, giving "-xx".
    const Case cases[] = {
        {"All first", {mrAll}, 1, true, "xxx"},
        {"Yes each", {mrYes, mrYes, mrYes}, 3, true, "xxx"},
        {"Cancel at the second", {mrYes, mrCancel}, 2, false, "x--"},
        {"No to all", {mrNo, mrNo, mrNo}, 3, true, "---"},
        {"No then All", {mrNo, mrAll}, 2, true, "-xx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell shell;
        const QStringList files = OpenThreeModified(shell);
        for (TModalResult answer : c.Answers)
            shell.Prompts << answer;
        EXPECT_EQ(shell.Exit(), c.Closed);
        // An ASSERT, since the checks below index into the records and would read past the end if
        // too few questions had been asked.
        ASSERT_EQ(int(shell.Prompts.Records().size()), c.Prompts) << shell.Prompts.Messages().join(u'|').toStdString();
        // The All button is offered while more than one modified document remains.
        EXPECT_TRUE(shell.Prompts.Records()[0].Buttons.testFlag(mbAll));
        EXPECT_EQ(shell.Prompts.Records()[0].Text,
                  QStringLiteral("one.php\r\nThe file contains changes that have not been saved.\r\n"
                                 "Do you want to save the changes?"));
        // Three questions are asked only if All was not chosen. By the third a single modified
        // document remains, so the button must be gone.
        if (c.Prompts == 3) {
            EXPECT_FALSE(shell.Prompts.Records()[2].Buttons.testFlag(mbAll));
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(files[i]), c.Saved[i] == 'x' ? QByteArray("<?php\nx") : QByteArray("<?php\n")) << i;
        EXPECT_TRUE(shell.Prompts.Problems().isEmpty());
        // A cancelled exit leaves the main window open and in use.
        EXPECT_EQ(shell.Main->isVisible(), !c.Closed);
    }
}

TEST(Exit, ACancelledSaveAsOfAnUntitledDocumentStopsTheExit)
{
    Shell shell;
    shell.Start();
    shell.Type(shell.Active(), QStringLiteral("x"));
    // Yes to saving leads to the Save As dialog, because the document has no file yet. The second
    // answer cancels that dialog, which has to count as cancelling the whole exit; otherwise the
    // typed text would be lost.
    shell.Prompts << mrYes;
    shell.Prompts.Add(TScriptedAnswer::Cancel());
    EXPECT_FALSE(shell.Exit());
    ASSERT_EQ(shell.Prompts.Records().size(), 2u);
    EXPECT_TRUE(shell.Prompts.Records()[0].Text.startsWith(QStringLiteral("Untitled-1\r\n")));
    EXPECT_EQ(shell.Prompts.Records()[1].Kind, TPromptKind::SaveFile);
    EXPECT_TRUE(shell.Main->isVisible());
    EXPECT_TRUE(shell.Active()->GetModified());
    // Nothing of the exit ran.
    EXPECT_FALSE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("state.ini"))));
}

TEST(Exit, WritesStateSettingsAndToolFiles)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("kept.php"));
    WriteBytes(file, "<?php\n// one\n// two\n");
    shell.Start({file});
    // Read after the start and before the exit, so the comparison below covers just what the exit
    // writes.
    const QByteArray library = ReadBytes(shell.ProfileFile(QStringLiteral("123.lxl")));
    ASSERT_TRUE(shell.Exit());
    EXPECT_TRUE(shell.Prompts.Records().empty()) << shell.Prompts.Messages().join(u'|').toStdString();

    TIniFile state(shell.ProfileFile(QStringLiteral("state.ini")));
    EXPECT_EQ(state.ReadString(QStringLiteral("File"), QStringLiteral("Name"), QString()), file);
    for (const char *name : {"Pendrel.vxs", "Pendrel.mcs", "Pendrel.mrt", "Pendrel.ini"})
        EXPECT_TRUE(QFileInfo::exists(shell.ProfileFile(QLatin1String(name)))) << name;
    const QByteArray ari = ReadBytes(shell.ProfileFile(QStringLiteral("Pendrel.ari")));
    // The first entry is pinned to the start of the file, while the other two may stand anywhere
    // in it. Each pair has the mistyped word on the left and its replacement on the right.
    EXPECT_TRUE(ari.startsWith("ad=add")) << ari.constData();
    EXPECT_TRUE(ari.contains("thsi=this"));
    EXPECT_TRUE(ari.contains("gte=get"));
    // The library read whole is written back as it was.
    EXPECT_EQ(ReadBytes(shell.ProfileFile(QStringLiteral("123.lxl"))), library);
    TIniFile settings(shell.ProfileFile(QStringLiteral("Pendrel.ini")));
    // This test sets no box value itself; the exit must write one all the same.
    EXPECT_EQ(settings.ReadString(QStringLiteral("box"), QStringLiteral("box"), QString()), QStringLiteral("3"));
}

TEST(Exit, EmptiesTheTemporaryFoldersWithoutFollowingLinks)
{
    Shell shell;
    shell.Start();
    const QString tmp = shell.ProfileFile(QStringLiteral("tmp"));
    const QString edtmp = shell.ProfileFile(QStringLiteral("edtmp"));
    // The two folders together hold a plain file, a hidden one, a file in a subfolder and three
    // kinds of link, so each case shows separately in the listing after the exit.
    WriteBytes(tmp + QStringLiteral("/download.php"), "a");
    WriteBytes(tmp + QStringLiteral("/.hidden"), "b");
    WriteBytes(tmp + QStringLiteral("/sub/inner.txt"), "c");
    WriteBytes(edtmp + QStringLiteral("/check.php"), "d");
    const QString outside = shell.WorkFile(QStringLiteral("outside.txt"));
    WriteBytes(outside, "keep me");
    QDir().mkpath(shell.WorkFile(QStringLiteral("outdir")));
    WriteBytes(shell.WorkFile(QStringLiteral("outdir/precious.txt")), "keep");
    // A link to a file, then one to a folder, then one whose target does not exist. In each case
    // the link itself has to go and whatever it points to must stay.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tmp + QStringLiteral("/link")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(shell.WorkFile(QStringLiteral("outdir"))).constData(),
                        QFile::encodeName(edtmp + QStringLiteral("/dirlink")).constData()),
              0);
    // A test for existence follows the link and reports false here, so cleaning up by that test
    // would leave this entry behind.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(tmp + QStringLiteral("/dangling")).constData()), 0);

    ASSERT_TRUE(shell.Exit());
    // The System flag makes the listing include broken links, which would otherwise be left out
    // and pass unnoticed. Only the subfolder may remain, since the cleaning does not go down into
    // folders.
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("sub")});
    // The link to a folder is gone too: it is removed as an entry and not treated as a subfolder
    // to be kept.
    EXPECT_EQ(QDir(edtmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(ReadBytes(tmp + QStringLiteral("/sub/inner.txt")), QByteArray("c"));
    EXPECT_EQ(ReadBytes(outside), QByteArray("keep me"));
    EXPECT_EQ(ReadBytes(shell.WorkFile(QStringLiteral("outdir/precious.txt"))), QByteArray("keep"));
}

TEST(Exit, TemporaryFolderThatIsALinkIsLeftAlone)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    WriteBytes(target + QStringLiteral("/file"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.path() + QStringLiteral("/tmp")).constData()), 0);
    // When the folder to be emptied is itself a link, nothing behind it is removed and the result
    // is 0. Following it would delete files in whatever place the link names.
    EXPECT_EQ(app::RemoveFilesIn(dir.path() + QStringLiteral("/tmp")), 0);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/file")));
    // A folder that does not exist gives 0 as well, so a caller need not create or check it first.
    EXPECT_EQ(app::RemoveFilesIn(dir.path() + QStringLiteral("/missing")), 0);
}
