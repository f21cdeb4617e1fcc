// Run Script as a user meets it: the real main window offscreen with the run and project modules,
// the real server on free loopback ports running the real php-cgi, scripted prompts and a
// recording opener in place of the browser.
#include "ShellTestSupport.h"

#include "DebugRun.h"
#include "MessageList.h"
#include "RunInstall.h"
#include "RunScript.h"

#include "ProjectDialog.h"
#include "RunOptionsDialog.h"
#include "SitesInstall.h"

#include "ConsoleIO.h"
#include "RequirePackage.h"
#include "RunTestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using shelltest::ReadBytes;
using shelltest::WriteBytes;

// A port nobody listens on right now.
uint16_t FreePort()
{
    // The address is left with port 0, so bind() lets the system pick a free one, and
    // getsockname() tells which. Closing the socket frees the port for the server under test.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Sends the Run commands through a window whose built-in server uses ports picked in SetUp.
// RunCommand triggers a command and waits for the debug run behind it; LastOpened then gives the
// address handed to the opener, and Fetch asks the server for it as a browser would.
class RunScriptTest : public ::testing::Test, public shelltest::Shell {
protected:
    void SetUp() override
    {
        Installs = {SitesInstall(), RunInstall()};
        Start();
        Php = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
        Main->RunOptions.edPathtoexe = Php;
        Main->RunOptions.cbUseExternal = false;
        Ports[0] = FreePort();
        Ports[1] = FreePort();
        // The port option is an index, not a port number: 0 gives Ports[0], anything else
        // Ports[1]. Setting cbPort to 1 therefore moves the server to the second port.
        Script().PortFor = [this](int Index) { return Ports[Index == 0 ? 0 : 1]; };
    }
    void TearDown() override
    {
        // Clears the marks of unsaved documents so that closing the window has nothing to ask
        // about. Main may be null, or a test may have closed the window through Exit().
        if (Main && Main->isVisible()) {
            for (int i = 0; i < Main->GetFrameCount(); ++i)
                Main->GetFrame(i)->SetModified(false);
        }
    }

    bool HavePhp() const { return !Php.isEmpty(); }
    TRunScript &Script() const { return *Main->findChild<TRunScript *>(); }
    TDebugRun &Debug() const { return *Main->findChild<TDebugRun *>(); }
    TEditorFrame *Open(const QString &Path, const QByteArray &Text)
    {
        WriteBytes(Path, Text);
        return Main->OpenFile(Path);
    }
    // Empty while nothing was opened. The encoded form keeps a space as %20 and a '#' in a file
    // name as %23, so addresses can be compared as text.
    QString LastOpened() const { return Opener.Opened().empty() ? QString() : Opener.Opened().back().toString(QUrl::FullyEncoded); }
    runtest::TClientResponse Fetch(const QString &Address, const std::string &Extra = {})
    {
        const QUrl url(Address);
        const uint16_t port = uint16_t(url.port(80));
        return runtest::SendRaw(port, runtest::Request("GET", url.path(QUrl::FullyEncoded).toStdString(), port, Extra));
    }
    // Answers the options dialog, noting the page it opened on.
    TScriptedAnswer OptionsPage(int &Page)
    {
        // Page is held by reference and must outlive the dialog. Callers set it to -1 first, so
        // that a page of 0 proves the dialog was shown.
        return TScriptedAnswer::Act([&Page](QObject *Dialog) {
            Page = static_cast<TfrmRunOptions *>(Dialog)->jvpagelist1->currentIndex();
            return mrCancel;
        });
    }
    // Runs the command and waits for the debug run it may start, so the next one need not ask.
    void RunCommand(const char *Name)
    {
        Trigger(Name);
        // Holds at once when the command started no debug run. One still running would make the
        // next command ask whether to stop it.
        EXPECT_TRUE(memotest::WaitFor([this] { return !Main->dbg->GetIsRunning(); }));
    }
    void WaitForDebugRows()
    {
        // Rows can arrive before the process ends, so both conditions are awaited.
        EXPECT_TRUE(memotest::WaitFor([this] { return Debug().Model()->Count() > 0 && !Main->dbg->GetIsRunning(); }));
    }

    QString Php;
    uint16_t Ports[2] = {};
};

} // namespace

// ---- Built-in road -----------------------------------------------------------------------------

TEST_F(RunScriptTest, AnUntitledModifiedDocumentRunsFromItsCopyInTmp)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    TEditorFrame *frame = Active();
    ASSERT_TRUE(frame->IsUntitled());
    // The word "running" does not occur in the source, so finding it in the answer proves that PHP
    // ran the script. No query is sent, so $_GET['a'] is missing and the body ends with the space.
    frame->EditorMaster->SetText(QStringLiteral("<?php echo 'run' . 'ning', ' ', $_GET['a'] ?? '';"));
    frame->SetModified(true);
    RunCommand("Run");

    const QString copy = ProfileFile(QStringLiteral("tmp/123temp.php"));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(copy)), Text(frame));
    EXPECT_EQ(LastOpened(), QStringLiteral("http://localhost:%1/123temp.php").arg(Ports[0]));
    const runtest::TClientResponse r = Fetch(LastOpened());
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "running ");
    EXPECT_TRUE(frame->GetModified());
    // The debug run was started by Run: an untitled document has no file to debug, which its
    // page says.
    EXPECT_TRUE(Main->syntpanel->isVisible());
    EXPECT_EQ(Main->pcTodo->currentWidget()->objectName(), QStringLiteral("reDebug"));
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(RunScriptTest, ASavedDocumentOpensItsOwnNameAndAModifiedOneItsCopyUntilTheEnd)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    TEditorFrame *frame = Open(WorkFile(QStringLiteral("page.php")), "<?php echo 'saved', $undefined;\n");
    ASSERT_NE(frame, nullptr);
    RunCommand("Run");
    EXPECT_EQ(LastOpened(), QStringLiteral("http://localhost:%1/page.php").arg(Ports[0]));
    // Just the start is compared, since a message about $undefined may follow it, depending on
    // PHP's settings.
    EXPECT_EQ(Fetch(LastOpened()).Body.substr(0, 5), "saved");
    EXPECT_FALSE(QFileInfo::exists(WorkFile(QStringLiteral("123temp.php"))));
    WaitForDebugRows(); // the debug run of the file lists the undefined variable

    // Unsaved changes: the copy beside it holds them, the file and the mark stay as they were.
    frame->EditorMaster->SetText(QStringLiteral("<?php echo 'edited';\n"));
    frame->SetModified(true);
    RunCommand("Run");
    const QString copy = WorkFile(QStringLiteral("123temp.php"));
    EXPECT_EQ(LastOpened(), QStringLiteral("http://localhost:%1/123temp.php").arg(Ports[0]));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(copy)), QStringLiteral("<?php echo 'edited';\n"));
    EXPECT_EQ(ReadBytes(WorkFile(QStringLiteral("page.php"))), QByteArray("<?php echo 'saved', $undefined;\n"));
    EXPECT_EQ(Fetch(LastOpened()).Body, "edited");
    EXPECT_TRUE(frame->GetModified());
    // The one copy made is on record. Exit() below has to remove it and leave page.php alone.
    EXPECT_EQ(Script().Copies(), QStringList{copy});

    frame->SetModified(false);
    ASSERT_TRUE(Exit());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(WorkFile(QStringLiteral("page.php"))));
}

TEST_F(RunScriptTest, TheRootFollowsTheActiveDocument)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    TEditorFrame *a = Open(WorkFile(QStringLiteral("a/who.php")), "<?php echo 'a';");
    // Opened last, so b is the active document for the run.
    TEditorFrame *b = Open(WorkFile(QStringLiteral("b/who.php")), "<?php echo 'b';");
    ASSERT_TRUE(a && b);
    RunCommand("Run");
    const QString address = LastOpened();
    EXPECT_EQ(Fetch(address).Body, "b");
    // The address stays the same and Run is not repeated, yet the answer changes: the server's
    // root moves with the active document.
    Main->ActivateFrame(a);
    QApplication::processEvents();
    EXPECT_EQ(Fetch(address).Body, "a");
    EXPECT_EQ(Main->edRoot->text(), WorkFile(QStringLiteral("a/")));
    // An untitled document: tmp/.
    Main->NewFrame();
    QApplication::processEvents();
    EXPECT_EQ(Main->edRoot->text(), ProfileFile(QStringLiteral("tmp/")));
}

TEST_F(RunScriptTest, ASecondRunKeepsTheServerAndAChangedPortRestartsIt)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    ASSERT_NE(Open(WorkFile(QStringLiteral("index.php")), "<?php echo 'x';"), nullptr);
    RunCommand("Run");
    ASSERT_TRUE(Main->BuiltInServerActive());
    const runtest::TClientResponse first = Fetch(QStringLiteral("http://localhost:%1/sessions").arg(Ports[0]));
    // The cookie's name and value end at the first ';', and the attributes after it are not sent
    // back: "id=1; path=/" becomes "id=1".
    const std::string setCookie = first.Header("Set-Cookie");
    const std::string cookie = "Cookie: " + setCookie.substr(0, setCookie.find(';')) + "\r\n";
    RunCommand("Run");
    // Same server: the session is still known, so no new cookie.
    EXPECT_TRUE(Fetch(QStringLiteral("http://localhost:%1/sessions").arg(Ports[0]), cookie).Header("Set-Cookie").empty());

    Main->RunOptions.cbPort = 1;
    RunCommand("Run");
    EXPECT_EQ(LastOpened(), QStringLiteral("http://localhost:%1/index.php").arg(Ports[1]));
    EXPECT_EQ(Fetch(LastOpened()).Body, "x");
    // A refused connection shows that the server left its old port when it took the new one.
    EXPECT_LT(runtest::Connect("127.0.0.1", Ports[0], 2000), 0);
}

TEST_F(RunScriptTest, ATakenPortOrAMissingProgramShowTheirMessageAndTheOptions)
{
    ASSERT_NE(Open(WorkFile(QStringLiteral("t.php")), "<?php echo 'x';"), nullptr);
    // A listening socket of the test itself holds the server's port until the command is over.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(Ports[0]);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    // The server fails before it needs PHP, so a program that merely exists is enough and the
    // package is not required.
    Main->RunOptions.edPathtoexe = HavePhp() ? Php : QStringLiteral("/bin/true");
    int page = -1;
    Prompts << mrOk;
    Prompts.Add(OptionsPage(page));
    RunCommand("Run");
    ::close(blocker);
    ASSERT_EQ(Prompts.Messages().size(), 1);
    // The first line is fixed; the second gives a reason whose wording may vary, so it is checked
    // just for being there.
    const QStringList lines = Prompts.Messages().first().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Server port already in use.Please choose another port"));
    EXPECT_FALSE(lines[1].trimmed().isEmpty());
    EXPECT_EQ(page, 0);
    EXPECT_TRUE(Opener.Opened().empty());
    EXPECT_FALSE(Main->BuiltInServerActive());

    Main->RunOptions.edPathtoexe = WorkFile(QStringLiteral("no-php-cgi"));
    // Back to -1, or the 0 from the first dialog would satisfy the check below.
    page = -1;
    Prompts << mrOk;
    Prompts.Add(OptionsPage(page));
    RunCommand("Run");
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("Please specify path to PHP executable(php-cgi.exe)"));
    EXPECT_EQ(page, 0);
    EXPECT_TRUE(Opener.Opened().empty());
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

// ---- External server ---------------------------------------------------------------------------

TEST_F(RunScriptTest, TheExternalServerSeesTheNameBelowItsRoot)
{
    // The external server is not contacted: the address goes to the recording opener, so devhost
    // need not exist and PHP is not required.
    Main->RunOptions.cbUseExternal = true;
    Main->RunOptions.edHost = QStringLiteral("devhost");
    Main->RunOptions.edRootdirectory = WorkFile(QStringLiteral("www"));
    struct Case {
        QString File;
        QString Want;
    };
    // The root is cut off at the front alone, so a second www inside the path stays. '%' and '#'
    // in a file name are encoded; a bare '#' would start the fragment of the URL.
    const Case cases[] = {
        {QStringLiteral("www/a/b.php"), QStringLiteral("http://devhost/a/b.php")},
        {QStringLiteral("www/a/www/b.php"), QStringLiteral("http://devhost/a/www/b.php")},
        {QStringLiteral("www/my page.php"), QStringLiteral("http://devhost/my%20page.php")},
        {QStringLiteral("www/x%y#z.php"), QStringLiteral("http://devhost/x%25y%23z.php")},
    };
    for (const Case &c : cases) {
        ASSERT_NE(Open(WorkFile(c.File), "<?php"), nullptr) << c.File.toStdString();
        RunCommand("Run");
        EXPECT_EQ(LastOpened(), c.Want) << c.File.toStdString();
    }
    // A root given with its "/" works the same; a sibling whose name continues the root's is
    // outside it.
    Main->RunOptions.edRootdirectory = WorkFile(QStringLiteral("www/"));
    ASSERT_NE(Open(WorkFile(QStringLiteral("www/a/b.php")), "<?php"), nullptr);
    RunCommand("Run");
    EXPECT_EQ(LastOpened(), QStringLiteral("http://devhost/a/b.php"));
    const size_t opened = Opener.Opened().size();
    // The first lies above the root, the second merely shares its first letters, and the third
    // differs in case, which matters for paths here. Each gives the message and the options
    // dialog, and no address is opened.
    for (const char *outside : {"outside.php", "www2/b.php", "WWW/b.php"}) {
        int page = -1;
        Prompts << mrOk;
        Prompts.Add(OptionsPage(page));
        ASSERT_NE(Open(WorkFile(QLatin1String(outside)), "<?php"), nullptr);
        RunCommand("Run");
        EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("Please specify external host and root folder")) << outside;
        EXPECT_EQ(page, 0) << outside;
    }
    EXPECT_EQ(Opener.Opened().size(), opened);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

// Works on the two static functions without a window, and the paths are plain text that need not
// exist on disk.
TEST(RunScriptAddresses, ExternalAndProjectAddressesTable)
{
    struct Ext {
        const char *Root, *File, *Want;
    };
    // An empty last column means that the file lies outside the root and the function gives an
    // empty address. "/srv/wwwx" is outside "/srv/www" although it begins with the same text.
    const Ext ext[] = {
        {"/srv/www", "/srv/www/a/b.php", "http://h/a/b.php"},
        {"/srv/www", "/srv/www/a/www/b.php", "http://h/a/www/b.php"},
        {"/www", "/www/a/www/b.php", "http://h/a/www/b.php"},
        {"/srv/www", "/srv/www/my page.php", "http://h/my%20page.php"},
        {"/srv/www/", "/srv/www/x.php", "http://h/x.php"},
        {"/srv/www", "/srv/other/x.php", ""},
        {"/srv/www", "/srv/wwwx/x.php", ""},
        {"/srv/www", "/SRV/WWW/x.php", ""},
    };
    for (const Ext &c : ext)
        EXPECT_EQ(TRunScript::ExternalAddress(QStringLiteral("h"), QLatin1String(c.Root), QLatin1String(c.File))
                      .toString(QUrl::FullyEncoded),
                  QLatin1String(c.Want))
            << c.File;
    struct Proj {
        const char *Base, *Remote, *Want;
    };
    // Base and remote name are joined by a single '/', whether or not the base ends with one or
    // the remote name starts with one, and a backslash becomes '/': "/a\b.php" below "/app/" gives
    // "/app/a/b.php".
    const Proj proj[] = {
        {"http://site.test", "a/b.php", "http://site.test/a/b.php"},
        {"http://site.test/", "a/b.php", "http://site.test/a/b.php"},
        {"http://site.test/app/", "/a\\b.php", "http://site.test/app/a/b.php"},
        {"http://site.test/app", "my page.php", "http://site.test/app/my%20page.php"},
    };
    for (const Proj &c : proj)
        EXPECT_EQ(TRunScript::ProjectAddress(QLatin1String(c.Base), QLatin1String(c.Remote)).toString(QUrl::FullyEncoded),
                  QLatin1String(c.Want))
            << c.Base << " " << c.Remote;
}

// ---- Projects ----------------------------------------------------------------------------------

TEST_F(RunScriptTest, AProjectDocumentOpensAtTheProjectsAddress)
{
    // Stores a project and makes it the selected one in the window. A failed ASSERT leaves just
    // this lambda, not the test.
    const auto addProject = [this](const QString &Name, const QString &Url) {
        TFTPSiteInfo2 *p = Main->FProjects.AddNew();
        p->Name = Name;
        p->Address = Work;
        p->RemoteUrl = Url;
        ASSERT_TRUE(Main->SaveProjects());
        Main->LoadProjects(Name);
    };
    // Gives an open document the fields that tie it to a project's remote file. Index is the
    // project's place in FProjects, in the order of adding. The address must come from the remote
    // name pages/p.php, not from local.php.
    const auto fromProject = [this](const QString &Name, int Index) {
        TEditorFrame *frame = Open(WorkFile(QStringLiteral("local.php")), "<?php");
        frame->FFromProject = 1;
        frame->FProjectIndex = Index;
        frame->FProjectName = Name;
        frame->FFtpRemoteFile = QStringLiteral("pages/p.php");
        return frame;
    };
    addProject(QStringLiteral("withslash"), QStringLiteral("http://site.test/"));
    fromProject(QStringLiteral("withslash"), 0);
    RunCommand("Run");
    EXPECT_EQ(LastOpened(), QStringLiteral("http://site.test/pages/p.php"));

    addProject(QStringLiteral("nourl"), QString());
    ASSERT_EQ(Main->cbprojects->currentText(), QStringLiteral("nourl"));
    fromProject(QStringLiteral("nourl"), 1);
    const size_t opened = Opener.Opened().size();
    // Cancel ends the command: no dialog answer is queued here, and the count of opened addresses
    // must stay.
    Prompts << mrCancel;
    RunCommand("Run");
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("You need to set Project URL to preview files opened from FTP."));
    EXPECT_EQ(Opener.Opened().size(), opened);

    // OK: the project dialog; the address entered there is kept and used.
    Prompts << mrOk;
    Prompts.Add(TScriptedAnswer::Act([](QObject *Dialog) {
        static_cast<Tfrmproject *>(Dialog)->edURL->setText(QStringLiteral("http://site.test/nourl"));
        return mrOk;
    }));
    RunCommand("Run");
    EXPECT_EQ(LastOpened(), QStringLiteral("http://site.test/nourl/pages/p.php"));
    EXPECT_EQ(Main->FProjects.GetItem(1)->RemoteUrl, QStringLiteral("http://site.test/nourl"));
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

// ---- Browsers ----------------------------------------------------------------------------------

TEST_F(RunScriptTest, BrowsersStartWithTheAddressOrAskForTheirPath)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    ASSERT_NE(Open(WorkFile(QStringLiteral("b.php")), "<?php echo 1;"), nullptr);
    Main->RunOptions.edPathFF = WorkFile(QStringLiteral("no/firefox"));
    int page = -1;
    Prompts << mrOk;
    Prompts.Add(OptionsPage(page));
    RunCommand("RunFF");
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("File firefox.exe not found.Please specify path to Firefox"));
    EXPECT_EQ(page, 6);
    Main->RunOptions.edPathOP = WorkFile(QStringLiteral("no/opera"));
    // Cancel instead of OK, so no options dialog follows and none is queued.
    Prompts << mrCancel;
    RunCommand("RunOP");
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("File opera.exe not found.Please specify path to Opera"));
    EXPECT_TRUE(Opener.OpenedWith().empty());

    // The space in the name would show up if the path were split like a command line.
    const QString browser = WorkFile(QStringLiteral("bin/my browser"));
    WriteBytes(browser, "#!/bin/sh\n");
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Main->RunOptions.edPathFF = browser;
    RunCommand("RunFF");
    ASSERT_EQ(Opener.OpenedWith().size(), 1u);
    EXPECT_EQ(Opener.OpenedWith()[0].first, browser);
    EXPECT_EQ(Opener.OpenedWith()[0].second.toString(QUrl::FullyEncoded), QStringLiteral("http://localhost:%1/b.php").arg(Ports[0]));
    // The address goes to the chosen browser alone and not to the default opener too.
    EXPECT_TRUE(Opener.Opened().empty());

    page = -1;
    // This command opens the dialog directly, so no answer for a message comes first.
    Prompts.Add(OptionsPage(page));
    QAction *configure = Main->findChild<QAction *>(QStringLiteral("configurebrowsers"));
    ASSERT_NE(configure, nullptr);
    configure->trigger();
    EXPECT_EQ(page, 6);
}

// ---- The handler's snapshot --------------------------------------------------------------------

TEST_F(RunScriptTest, OptionsConfirmedWithOkReachTheNextRequest)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    ASSERT_NE(Open(WorkFile(QStringLiteral("o.php")), "<?php echo 'ran';"), nullptr);
    RunCommand("Run");
    const QString address = LastOpened();
    ASSERT_EQ(Fetch(address).Body, "ran");
    const QString missing = WorkFile(QStringLiteral("gone/php-cgi"));
    Prompts.Add(TScriptedAnswer::Act([missing](QObject *Dialog) {
        auto *options = static_cast<TfrmRunOptions *>(Dialog);
        options->edPathtoexe->setText(missing);
        options->Button11Click();
        return mrOk;
    }));
    // Through the shell's own Options command: only the dialog's OK tells the server.
    Trigger("RunOptions1");
    ASSERT_EQ(Main->RunOptions.edPathtoexe, missing);
    // Run is not repeated, so the server can have learned of the new path just from the dialog.
    // o.php still exists; the 404 comes from the missing program.
    const runtest::TClientResponse r = Fetch(address);
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Body, "<H1><center>Script not found</center></H1>");
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}
