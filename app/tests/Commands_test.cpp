// The editor's commands reached through the main window's menus, the options read at start-up
// and the splash window.
#include "ShellTestSupport.h"

#include "RunOptionsModel.h"
#include "Splash.h"

#include "CodePage.h"
#include "IniFile.h"

#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

using namespace shelltest;

// The actions are triggered by name on the main window, so each step covers the whole way from the
// menu entry to the editor that has the focus, not only the editor's own methods.
TEST(Commands, EditAndFormatMenusWorkOnTheFocusedEditor)
{
    Shell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("e.php")), "<?php echo 'Mixed';\n");
    shell.Start({shell.WorkFile(QStringLiteral("e.php"))});
    TEditorFrame *frame = shell.Active();
    shell.Type(frame, QStringLiteral("a"));
    EXPECT_EQ(shell.Text(frame), QStringLiteral("a<?php echo 'Mixed';\n"));
    shell.Trigger("vxUndo1");
    EXPECT_EQ(shell.Text(frame), QStringLiteral("<?php echo 'Mixed';\n"));
    shell.Trigger("vxCommandRedo");
    EXPECT_EQ(shell.Text(frame), QStringLiteral("a<?php echo 'Mixed';\n"));
    // Everything is selected first, so the upper-casing reaches the tag and the keyword as well as
    // the quoted text: "a<?php echo 'Mixed';" becomes "A<?PHP ECHO 'MIXED';".
    shell.Trigger("vxSelectAll1");
    shell.Trigger("vxUpperCase1");
    EXPECT_EQ(shell.Text(frame), QStringLiteral("A<?PHP ECHO 'MIXED';\n"));
    // The starting state is read, not assumed, so the test holds whichever way word wrap begins.
    // After one toggle the editor and the check mark of the action must both show the opposite.
    const bool wrapped = frame->EditorMaster->WordWrap();
    shell.Trigger("vxToggleWordWrap1");
    EXPECT_NE(frame->EditorMaster->WordWrap(), wrapped);
    EXPECT_TRUE(shell.Main->Action(QStringLiteral("vxToggleWordWrap1"))->isChecked() != wrapped);

    // A second document: the commands follow the focus.
    shell.Trigger("templTEXT");
    TEditorFrame *second = shell.Active();
    ASSERT_NE(second, frame);
    shell.Type(second, QStringLiteral("x"));
    // Only the "x" of the second document may go. If the command still reached the first editor,
    // its upper-casing would be undone and the comparison of its text would fail.
    shell.Trigger("vxUndo1");
    EXPECT_EQ(shell.Text(second), QString());
    EXPECT_EQ(shell.Text(frame), QStringLiteral("A<?PHP ECHO 'MIXED';\n"));
    // The shared tools are attached to the active editor.
    EXPECT_EQ(shell.Main->CurrentMemo(), second->EditorMaster);
    shell.Main->ActivateFrame(frame);
    EXPECT_EQ(shell.Main->CurrentMemo(), frame->EditorMaster);
    // Both documents still hold unsaved changes. Clearing the flags keeps the exit from asking a
    // question for which no answer is queued.
    frame->SetModified(false);
    second->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Commands, SaveAllSavesEveryModifiedDocumentInTabOrder)
{
    Shell shell;
    const QStringList files = {shell.WorkFile(QStringLiteral("1.php")), shell.WorkFile(QStringLiteral("2.php"))};
    for (const QString &file : files)
        WriteBytes(file, "<?php\n");
    shell.Start({files[0]});
    shell.Main->OpenFile(files[1]);
    // The new document takes index 2, which the typing loop leaves out. If it counted as modified,
    // saving it would need a name and the list of prompts would not stay empty.
    shell.Trigger("templPHP"); // unmodified: not asked for
    for (int i = 0; i < 2; ++i)
        shell.Type(shell.Main->GetFrame(i), QStringLiteral("s"));
    shell.Trigger("actSaveAll");
    for (const QString &file : files)
        EXPECT_EQ(ReadBytes(file), QByteArray("s<?php\n"));
    EXPECT_TRUE(shell.Prompts.Records().empty());
    // With the last modified document saved, the action has nothing left to do and must be
    // disabled.
    EXPECT_FALSE(shell.Main->Action(QStringLiteral("actSaveAll"))->isEnabled());
    EXPECT_TRUE(shell.Exit());
}

TEST(Commands, RunOptionsKeepBothDefaultsAndReadTheFile)
{
    QTemporaryDir dir;
    // The two sets of defaults differ on purpose in the values checked here: setimer is 1 in one
    // and 0 in the other, edHost is "localhost" in one and empty in the other. Merging them would
    // break one of the two.
    const TRunOptionsModel dialog = TRunOptionsModel::DialogDefaults(QStringLiteral("/p"));
    const TRunOptionsModel reader = TRunOptionsModel::ReaderDefaults(QStringLiteral("/p"));
    EXPECT_EQ(dialog.setimer, 1);
    EXPECT_EQ(reader.setimer, 0);
    EXPECT_EQ(dialog.edHost, QStringLiteral("localhost"));
    EXPECT_EQ(reader.edHost, QString());
    EXPECT_EQ(dialog.edphpmyadmin, QStringLiteral("http://"));
    // No php-cgi in the profile: the one on PATH.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
    // The expected path is found with the same lookup on the machine running the test, so the
    // check holds with or without php-cgi installed. The fallback is built from the "/p" passed in
    // above.
    EXPECT_EQ(dialog.edPathtoexe, onPath.isEmpty() ? QStringLiteral("/p/PHP/php-cgi") : onPath);
    EXPECT_EQ(dialog.edRootdirectory, QStringLiteral("/var/www/html"));
    // Browsers as found on PATH: firefox, else firefox-esr; no Internet Explorer.
    QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox"));
    if (firefox.isEmpty())
        firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    EXPECT_EQ(reader.edPathFF, firefox);
    EXPECT_EQ(reader.edPathIE, QString());
    EXPECT_EQ(dialog.StartOption, QStringLiteral("rbnewPHP"));
    EXPECT_EQ(dialog.NewLineBreakStyle(), lbWindows);

    // Nothing has been written to this file, so every value read must fall back to the defaults
    // handed to Read.
    TIniFile ini(dir.path() + QStringLiteral("/Pendrel.ini"));
    const TRunOptionsModel empty = TRunOptionsModel::Read(ini, dialog);
    EXPECT_EQ(empty.StartOption, QStringLiteral("rbnewPHP"));
    EXPECT_TRUE(empty.cbshowhints);

    struct Case {
        const char *Key;
        const char *Value;
        // A predicate, since the rows test strings, numbers, flags and derived values such as
        // NewTextFormat().
        std::function<bool(const TRunOptionsModel &)> Check;
    };
    // Each row sets a single key over the dialog defaults. The two cbuni rows mark the range:
    // index 3 is kept, while 9 is out of range and gives format 0.
    const Case cases[] = {
        {"rbunix.Checked", "True", [](const TRunOptionsModel &m) { return m.NewLineBreakStyle() == lbUnix; }},
        {"rbmac.Checked", "True", [](const TRunOptionsModel &m) { return m.NewLineBreakStyle() == lbMac; }},
        {"cbuni.ItemIndex", "3", [](const TRunOptionsModel &m) { return m.NewTextFormat() == 3; }},
        {"cbuni.ItemIndex", "9", [](const TRunOptionsModel &m) { return m.NewTextFormat() == 0; }},
        {"cbshowhints.Checked", "False", [](const TRunOptionsModel &m) { return !m.cbshowhints; }},
        {"setimer.Value", "5", [](const TRunOptionsModel &m) { return m.setimer == 5; }},
        {"edHost.Text", "example.test", [](const TRunOptionsModel &m) { return m.edHost == QStringLiteral("example.test"); }},
        {"cbfilestabposition.ItemIndex", "1", [](const TRunOptionsModel &m) { return m.cbfilestabposition == 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Key);
        // The file is named after the key, so the two cbuni.ItemIndex rows share one file and the
        // second row's 9 replaces the 3.
        TIniFile one(dir.path() + QStringLiteral("/%1.ini").arg(QLatin1String(c.Key)));
        one.WriteString(QStringLiteral("runoptions"), QLatin1String(c.Key), QLatin1String(c.Value));
        EXPECT_TRUE(c.Check(TRunOptionsModel::Read(one, dialog)));
    }
    // The start options are tested in order; the PHP-in-HTML one holds unless it is switched off.
    TIniFile start(dir.path() + QStringLiteral("/start.ini"));
    // rbnewPHP is absent from the file and so keeps its default of checked. It is tested before
    // rbnewCSS and wins although both are on.
    start.WriteString(QStringLiteral("runoptions"), QStringLiteral("rbnewCSS.Checked"), QStringLiteral("True"));
    EXPECT_EQ(TRunOptionsModel::Read(start, dialog).StartOption, QStringLiteral("rbnewPHP"));
    start.WriteString(QStringLiteral("runoptions"), QStringLiteral("rbnewPHP.Checked"), QStringLiteral("False"));
    EXPECT_EQ(TRunOptionsModel::Read(start, dialog).StartOption, QStringLiteral("rbnewCSS"));
}

TEST(Commands, StartOptionAndCodePagesComeFromTheSettingsFile)
{
    Shell shell;
    // The folder and the settings have to be in place before Start, because the options are read
    // while the program starts.
    QDir().mkpath(shell.Profile);
    {
        // The inner scope ends before Start, so this object is gone by the time the program opens
        // the same file.
        TIniFile ini(shell.ProfileFile(QStringLiteral("Pendrel.ini")));
        ini.WriteString(QStringLiteral("runoptions"), QStringLiteral("rbnewPHP.Checked"), QStringLiteral("False"));
        ini.WriteString(QStringLiteral("runoptions"), QStringLiteral("rbnewCSS.Checked"), QStringLiteral("True"));
        ini.WriteString(QStringLiteral("runoptions"), QStringLiteral("cbfilestabposition.ItemIndex"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("codepage"), QStringLiteral("Ansi"), QStringLiteral("1251"));
        ini.WriteString(QStringLiteral("codepage"), QStringLiteral("Oem"), QStringLiteral("866"));
        // Comes back after the start as the current page of AdvOfficePager1.
        ini.WriteString(QStringLiteral("box"), QStringLiteral("box"), QStringLiteral("1"));
    }
    shell.Start();
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    // Comparing with the template in the source tree proves that the CSS option chose the first
    // document, with its text unchanged.
    EXPECT_EQ(shell.Text(shell.Active()).toUtf8(), ReadBytes(SourceDir() + QStringLiteral("/data/templ/css.css")));
    EXPECT_EQ(shell.Main->PageControl1->tabPosition(), QTabWidget::South);
    EXPECT_EQ(shell.Main->AdvOfficePager1->currentIndex(), 1);
    EXPECT_EQ(platform::AnsiCodePage(), 1251);
    EXPECT_TRUE(shell.Exit());
    // The code pages are set through free functions and outlive the Shell. Without these two
    // calls, later tests in the same process would run with 1251 and 866.
    platform::SetAnsiCodePage(1252);
    platform::SetOemCodePage(437);
}

TEST(Commands, SplashFillsItsBarInFiveSteps)
{
    // No Shell is made in this test, and Qt needs its application object before the first widget
    // is created.
    memotest::App();
    Tsplashform splash(SourceDir() + QStringLiteral("/data/splash.jpg"));
    EXPECT_EQ(splash.size(), QSize(284, 93));
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
    // The picture is four pixels wider than the window, 288 against 284, so the window does not
    // take its size from the picture.
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(288, 93));
    EXPECT_EQ(splash.ProgressBar1->maximum(), 40);
    QList<int> values;
    for (int i = 0; i < 5; ++i) {
        splash.StepIt();
        values << splash.ProgressBar1->value();
    }
    // Each step adds 10. The fifth would reach 50 and is held at the maximum of 40.
    EXPECT_EQ(values, (QList<int>{10, 20, 30, 40, 40}));
}
