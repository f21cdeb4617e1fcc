// The publish dialog as a user meets it: offscreen, driven by clicks, publishing to a real FTP
// server (pyftpdlib) on loopback; its settings file; and the two ways the main window opens it.
#include "FtpPanelTestSupport.h"
#include "PublisherTestSupport.h"

#include "ItemCipher.h"
#include "TestApplication.h"
#include "PublishActions.h"
#include "PublishDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

namespace {

using publishtest::Read;
using publishtest::Write;

// Empty lines are dropped, so a closing line break does not count as an entry and positions taken
// from the end refer to real lines.
QStringList LogLines(const TfrmPublishDir &Dialog)
{
    return Dialog.LogText->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

// Returns false after two minutes. Waiting runs the event loop, which lets the transfer's events
// reach the dialog. Both conditions are needed: the upload button must be back and the transfer
// itself over. Calling it straight after a click works because the click disables the button
// before it returns.
bool WaitIdle(const TfrmPublishDir &Dialog)
{
    return QTest::qWaitFor([&] { return Dialog.doFtpUpFiles->isEnabled() && !Dialog.TransferRunning(); }, 120000);
}

QStringList KeysOf(const QString &Path)
{
    QStringList keys;
    // Lines without an equals sign, such as the section header, are skipped. The key is the part
    // before the first sign, so a value may contain further ones. The order of the file is kept,
    // because a test compares it.
    for (const QString &line : ftptest::ReadLines(Path))
        if (line.contains(u'='))
            keys << line.section(u'=', 0, 0);
    return keys;
}

// Keeps the source files and the server's target apart: Local() builds paths under src, Remote()
// under the server's site folder. App is declared first, so it is constructed before the other
// members and destroyed after them.
struct PublishDialogTest : ::testing::Test {
    TestApplication App;
    ftptest::TFtpServer Server;
    QTemporaryDir Dir;
    QString SettingsPath() const { return Dir.filePath(QStringLiteral("xferdemo3.ini")); }
    QString Local(const QString &Name = {}) const { return Server.Local(QStringLiteral("src/") + Name); }
    QString Remote(const QString &Name = {}) const { return Server.Root() + QStringLiteral("/site/") + Name; }

    void SetUp() override
    {
        FTP_REQUIRE_SERVER();
        ASSERT_TRUE(Server.Start());
        // This is the folder that Fill() names as /site, seen from the client's side. It exists
        // before the first run, so a publish has to create only what lies below it.
        QDir(Server.Root()).mkpath(QStringLiteral("site"));
    }

    // The host is set as edit text, which puts no item into the drop-down list. The upload test
    // can therefore tell that the host in the list came from the run and not from here.
    void Fill(TfrmPublishDir &Dialog) const
    {
        Dialog.FtpHost->setEditText(QStringLiteral("127.0.0.1"));
        Dialog.FtpUsername->setText(QLatin1String(ftptest::TFtpServer::User));
        Dialog.FtpPassword->setText(QLatin1String(ftptest::TFtpServer::Password));
        Dialog.FtpPort->setText(QString::number(Server.Port()));
        Dialog.FtpPath->setText(QStringLiteral("/site"));
        Dialog.FtpLocDir->setText(Local());
    }
};

TEST_F(PublishDialogTest, UploadAndCheckReportTheirResultAndReenableTheButtons)
{
    Write(Local(QStringLiteral("index.php")), "<?php");
    Write(Local(QStringLiteral("css/site.css")), "body{}");
    TfrmPublishDir dialog(SettingsPath(), QStringLiteral("phrase"));
    dialog.show();
    Fill(dialog);
    EXPECT_FALSE(dialog.doFtpAbort->isEnabled());
    EXPECT_EQ(dialog.LabelSslState, QStringLiteral("SSL Disabled, ASCII GUI"));

    // The check runs first, while the target folder is still empty, so index.php has to be
    // reported as a file to upload.
    QTest::mouseClick(dialog.doFtpUpCheck, Qt::LeftButton);
    // Read without waiting: the button must be off by the time the click returns, and WaitIdle
    // relies on that.
    EXPECT_FALSE(dialog.doFtpUpFiles->isEnabled());
    ASSERT_TRUE(WaitIdle(dialog));
    QStringList log = LogLines(dialog);
    // The size is that of the text written above, and "<?php" has 5 characters.
    EXPECT_TRUE(log.contains(QStringLiteral("Would upload index.php (5 bytes)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Task Result: Checked")));
    // A check must not change the server. A real upload would need both commands here, STOR for
    // the files and MKD for the css folder.
    EXPECT_EQ(Server.Count(QStringLiteral("STOR")) + Server.Count(QStringLiteral("MKD")), 0);
    EXPECT_TRUE(dialog.doFtpUpCheck->isEnabled());
    EXPECT_FALSE(dialog.doFtpAbort->isEnabled());

    // The log is emptied so that the positions checked below count only the lines of the upload.
    QTest::mouseClick(dialog.doClear, Qt::LeftButton);
    EXPECT_TRUE(dialog.LogText->toPlainText().isEmpty());
    QTest::mouseClick(dialog.doFtpUpFiles, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle(dialog));
    log = LogLines(dialog);
    ASSERT_GE(log.size(), 3);
    // The time comes first; the result, the server's last reply and the end close the log.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-[A-Z][a-z]{2}-\\d{4} \\d\\d:\\d\\d:\\d\\d$")).match(log.first()).hasMatch())
        << log.first().toStdString();
    const qsizetype result = log.indexOf(QStringLiteral("Task Result: Completed"));
    ASSERT_GE(result, 0) << log.join(u'\n').toStdString();
    // In a log of 10 lines the result is at index 7, the server's reply at 8 and the closing line
    // at 9.
    EXPECT_EQ(result, log.size() - 3);
    // 221 is the FTP reply with which a server closes the session after QUIT.
    EXPECT_TRUE(log[result + 1].startsWith(QStringLiteral("221")));
    EXPECT_EQ(log.last(), QStringLiteral("FTP Completed"));
    EXPECT_EQ(dialog.LabelProgress->text(), QStringLiteral("FTP Completed"));
    EXPECT_EQ(Read(Remote(QStringLiteral("css/site.css"))), "body{}");
    // 6 is the byte count of "body{}".
    EXPECT_TRUE(dialog.LogDelim->toPlainText().contains(QStringLiteral("\"css/site.css\",6,\"sent\"")));
    // The host joined the history.
    EXPECT_EQ(dialog.FtpHost->itemText(0), QStringLiteral("127.0.0.1"));

    // A failure is logged as such, and the buttons come back all the same.
    dialog.FtpPassword->setText(QStringLiteral("wrong"));
    // The earlier lines do not matter for this run, as the checks count from the end. The error
    // stands directly before the closing line, and 530 is the FTP reply for a refused login.
    QTest::mouseClick(dialog.doFtpUpFiles, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle(dialog));
    log = LogLines(dialog);
    EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("FTP Error - 530"))) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("FTP Completed"));
}

TEST_F(PublishDialogTest, ExitDuringATransferStopsItAndSavesTheSettings)
{
    // 5 MiB together with the bandwidth setting below keep the transfer going long enough for the
    // click on Exit to fall into the middle of it.
    Write(Local(QStringLiteral("big.bin")), QByteArray(5 * 1024 * 1024, 'x'));
    // Created on the heap because the dialog has to be destroyed before the remaining events are
    // processed, which a local variable would not allow.
    auto *dialog = new TfrmPublishDir(SettingsPath(), QStringLiteral("phrase"));
    dialog->show();
    Fill(*dialog);
    // Set on the dialog's own field, since Fill() leaves it alone. The same value is looked for in
    // the saved settings at the end.
    dialog->FtpBandWidth = QStringLiteral("16");
    QTest::mouseClick(dialog->doFtpUpFiles, Qt::LeftButton);
    // Waits for the first progress text, so that Exit meets a running transfer and not one that is
    // still connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->LabelProgress->text().startsWith(QStringLiteral("Progress: ")); }, 60000));
    EXPECT_TRUE(dialog->doFtpAbort->isEnabled());
    QTest::mouseClick(dialog->doExit, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Checked without waiting: when the click on Exit returns, the transfer must already have
    // ended.
    EXPECT_FALSE(dialog->TransferRunning());
    delete dialog;
    QApplication::processEvents();   // a late event of the run must find nothing to call
    // Neither the finished name nor the temporary one with the leading dot and .part may be left
    // on the server.
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("big.bin"))));
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral(".big.bin.part"))));
    EXPECT_EQ(Server.Count(QStringLiteral("ABOR")), 1);
    ASSERT_TRUE(QFileInfo::exists(SettingsPath()));
    TPublishSettings saved;
    // Loaded into a fresh structure with the same phrase the dialog was given, because the
    // password is stored in protected form.
    ASSERT_TRUE(LoadPublishSettings(SettingsPath(), QStringLiteral("phrase"), saved));
    EXPECT_EQ(saved.FtpBandWidth, QStringLiteral("16"));
    EXPECT_EQ(saved.FtpPassword, QLatin1String(ftptest::TFtpServer::Password));
}

TEST(PublishSettings, KeysInOrderPrivateFileAndTheLegacyPasswordMigrates)
{
    TestApplication app;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("xferdemo3.ini"));
    // Five entries in the old form, with the password in plain text. The value "yes" and the
    // absent keys are there to show what the reader falls back to.
    Write(path, "[demomain]\r\nFtpPassword_Text=old plain\r\nFtpHost_Text=ftp.example.org\r\nFtpReplace_Checked=yes\r\n"
                "FtpServerType_ItemIndex=3\r\nFtpHost_Items=a.org,b.org\r\n");
    {
        // The dialog is only built and destroyed, neither shown nor clicked. The rewritten file
        // examined below has to come from that alone.
        TfrmPublishDir dialog(path, QStringLiteral("phrase"));
        EXPECT_EQ(dialog.FtpPassword->text(), QStringLiteral("old plain"));
        EXPECT_EQ(dialog.FtpHost->currentText(), QStringLiteral("ftp.example.org"));
        // The two items come from FtpHost_Items. The current host is not among them and is not
        // added just by being loaded.
        EXPECT_EQ(dialog.FtpHost->count(), 2);
        EXPECT_FALSE(dialog.FtpReplace->isChecked());   // only "True" checks a box
        EXPECT_FALSE(dialog.FtpSubdirs->isChecked());   // and a missing key reads as unchecked
        EXPECT_EQ(dialog.FtpServerType, 3);
        EXPECT_EQ(TfrmPublishDir::ServerTypeNames().value(0), QStringLiteral("Auto-detect"));
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask strips the file type bits and leaves the permissions. 0600 lets only the owner read
    // and write the file that holds the password.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QStringList keys = KeysOf(path);
    // All 28 keys are written, although the input had five, and the comparison covers their order.
    // FtpPassword_Protected stands in for the old FtpPassword_Text, so a new setting has to be
    // added here at its place in the file.
    const QStringList expected{
        "FtpBandWidth_Text",      "FtpCopyAllDir_Checked", "FtpDelDone_Checked",    "FtpDelOldTar_Checked",
        "FtpHost_Text",           "FtpKeepAlive_Text",     "FtpLocDir_Text",        "FtpNoFeatCmd_Checked",
        "FtpNoMd5Crc_Checked",    "FtpNoTmpFile_Checked",  "FtpNoZlib_Checked",     "FtpPassive_Checked",
        "FtpPassword_Protected",  "FtpPath_Text",          "FtpPort_Text",          "FtpPortSsl_Text",
        "FtpReplace_Checked",     "FtpServerType_ItemIndex", "FtpSrcFile_Text",     "FtpSubdirs_Checked",
        "FtpUsername_Text",       "ShowDiagsHigh_Checked", "ShowDiagsLow_Checked",  "ShowDiagsSSL_Checked",
        "FtpNoUtf8_Checked",      "ftpNoHost_Checked",     "ftpIgnoreUtf8_Checked", "FtpHost_Items"};
    EXPECT_EQ(keys, expected);
    const QByteArray text = Read(path);
    // The old password must not occur anywhere in the file, under whatever key, while loading with
    // the phrase still returns it.
    EXPECT_FALSE(text.contains("old plain"));
    TPublishSettings again;
    ASSERT_TRUE(LoadPublishSettings(path, QStringLiteral("phrase"), again));
    EXPECT_EQ(again.FtpPassword, QStringLiteral("old plain"));
    EXPECT_EQ(again.FtpHostItems, (QStringList{QStringLiteral("a.org"), QStringLiteral("b.org")}));
}

TEST(PublishSettings, HostHistoryKeepsFiftyOneNewestFirst)
{
    struct Case {
        int Before;
        int After;
    };
    // With 51 hosts, h0 to h50, the new one goes to the front, h0 to h49 follow and h50 is
    // dropped, which leaves 51. With 50 nothing is dropped and the list just reaches 51. With 3 it
    // grows to 4.
    for (const Case c : {Case{51, 51}, Case{50, 51}, Case{3, 4}}) {
        QStringList hosts;
        for (int i = 0; i < c.Before; ++i)
            hosts << QStringLiteral("h%1.org").arg(i);
        const QStringList after = RememberHost(hosts, QStringLiteral("new.org"));
        EXPECT_EQ(after.size(), c.After) << c.Before;
        EXPECT_EQ(after.first(), QStringLiteral("new.org"));
        EXPECT_EQ(after.mid(1), hosts.mid(0, c.After - 1)) << "the oldest goes, the rest keep their order";
    }
    const QStringList known{QStringLiteral("a.org"), QStringLiteral("b.org")};
    // A host that is already known changes nothing: it is neither added twice nor moved to the
    // front.
    EXPECT_EQ(RememberHost(known, QStringLiteral("b.org")), known);
}

// The main window opens the dialog from a project or from the Tools menu.
struct PublishShell : ftppaneltest::FtpShell {
    // The next modal publish dialog is looked at by Look, then left with "Exit".
    void LookAtDialog(std::function<void(TfrmPublishDir &)> Look)
    {
        // Look is captured by value, because the answer runs long after this function has
        // returned. If another dialog turns up, a failure is recorded and the dialog cancelled, so
        // the test goes on without a null pointer.
        Prompts.Add(TScriptedAnswer::Act([Look](QObject *Dialog) -> TModalResult {
            auto *dialog = qobject_cast<TfrmPublishDir *>(Dialog);
            if (!dialog) {
                ADD_FAILURE() << "not the publish dialog";
                return mrCancel;
            }
            Look(*dialog);
            // Leaving through Exit matters, as that click saves the settings which the next
            // opening shows.
            QTest::mouseClick(dialog->doExit, Qt::LeftButton);
            return mrCancel;
        }));
    }
};

TEST(PublishFromMain, ProjectFillsTheDialogAndToolsShowsTheStoredValues)
{
    FTP_REQUIRE_SERVER();
    PublishShell shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.StartShown();
    // The last argument switches passive mode off, which the dialog must show as an unchecked box.
    // The returned index ties the project to this site.
    const int site = shell.AddSite(QStringLiteral("local"), shell.Server.Port(), QStringLiteral("/www"), false);
    shell.AddProject(QStringLiteral("web"), site, {QStringLiteral("index.php")});
    shell.ChooseProject(QStringLiteral("web"));

    // The checks in the lambda run only if the dialog opens. Without this flag a dialog that never
    // came up would let the test pass.
    bool looked = false;
    shell.LookAtDialog([&](TfrmPublishDir &Dialog) {
        looked = true;
        EXPECT_EQ(Dialog.FtpHost->currentText(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Dialog.FtpUsername->text(), QLatin1String(ftptest::TFtpServer::User));
        EXPECT_EQ(Dialog.FtpPassword->text(), QLatin1String(ftptest::TFtpServer::Password));
        EXPECT_EQ(Dialog.FtpPort->text(), QString::number(shell.Server.Port()));
        EXPECT_FALSE(Dialog.FtpPassive->isChecked());
        EXPECT_EQ(Dialog.FtpPath->text(), QStringLiteral("/www"));
        EXPECT_EQ(Dialog.FtpLocDir->text(), shell.WorkFile(QStringLiteral("web")));
        EXPECT_TRUE(Dialog.SpeedButton1->isEnabled());
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Publish Local Directory to FTP"));
    });
    shell.Trigger("prPublish");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("xferdemo3.ini"))));

    // The Tools menu shows what the last use left, and "Select" stays off.
    looked = false;
    shell.LookAtDialog([&](TfrmPublishDir &Dialog) {
        looked = true;
        EXPECT_EQ(Dialog.FtpPath->text(), QStringLiteral("/www"));
        EXPECT_EQ(Dialog.FtpLocDir->text(), shell.WorkFile(QStringLiteral("web")));
        EXPECT_FALSE(Dialog.SpeedButton1->isEnabled());
    });
    // The action is looked up by its object name and its label is compared letter by letter, so
    // both strings have to match the window exactly as they are spelled here.
    auto *tools = shell.Main->findChild<QAction *>(QStringLiteral("PublishLocalDirecoryroFTP1"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->text(), QStringLiteral("Publish Local Direcory ro FTP"));
    tools->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(looked);

    // A project without a site leads to the project dialog instead.
    shell.AddProject(QStringLiteral("nosite"), -1);
    shell.ChooseProject(QStringLiteral("nosite"));
    // The answers are queued in the order of the questions: first the message asking for a server,
    // then the project dialog, which is cancelled.
    shell.Prompts << mrOk;
    shell.AnswerDialog(nullptr, "btnCancel");
    shell.Trigger("prPublish");
    EXPECT_EQ(shell.Prompts.Messages().last(), QStringLiteral("Please select FTP server or add new"));
    // The last record being a dialog shows that the project dialog followed the message.
    EXPECT_EQ(shell.Prompts.Records().back().Kind, TPromptKind::Dialog);
    EXPECT_TRUE(shell.Exit());
}

} // namespace
