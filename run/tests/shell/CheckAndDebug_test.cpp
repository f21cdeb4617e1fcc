// The syntax check and the debug run as a user meets them: the real main window offscreen with
// the run module installed, the real php-cgi, documents in a temporary folder, scripted prompts.
#include "ShellTestSupport.h"

#include "DebugRun.h"
#include "MessageList.h"
#include "RunInstall.h"
#include "SyntaxCheck.h"

#include "ConsoleIO.h"
#include "RequirePackage.h"
#include "RunTestSupport.h"

#include "vxGutter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>
#include <QTreeView>

#include <csignal>
#include <sys/stat.h>

namespace {

using shelltest::WriteBytes;

// A copy of a message row's texts. Tests hold on to it while a later run fills the lists again.
struct Row {
    QString Caption, Type, Description, File;
};

QString DataFile(const char *Name)
{
    return QStringLiteral(RUN_TEST_DATA "/") + QLatin1String(Name);
}

// Open puts a script on disk and into the editor, RunCheck or RunDebug triggers the command and
// waits for its process to end, and Rows then copies the list for comparison. Tests that need the
// real PHP start with REQUIRE_PACKAGE; some others put a program of their own into edPathtoexe.
class CheckAndDebug : public ::testing::Test, public shelltest::Shell {
protected:
    void SetUp() override
    {
        // The private folders of the runs go below the test's own folder, where the test sees them.
        QDir().mkpath(Temp);
        // The environment belongs to the whole test program, so the old value is kept for TearDown
        // to put back.
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Temp.toLocal8Bit());
        Installs = {RunInstall()};
        Start();
        Php = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
        Main->RunOptions.edPathtoexe = Php;
    }
    void TearDown() override { qputenv("TMPDIR", FOldTmp); }

    bool HavePhp() const { return !Php.isEmpty(); }
    // findChild gives null when the window has no such object, so this and Debug() may be called
    // only after Start() has run with the run module installed.
    TSyntaxCheck &Check() const { return *Main->findChild<TSyntaxCheck *>(); }
    TDebugRun &Debug() const { return *Main->findChild<TDebugRun *>(); }

    TEditorFrame *Open(const QString &Name, const QByteArray &Text)
    {
        WriteBytes(WorkFile(Name), Text);
        return Main->OpenFile(WorkFile(Name));
    }
    static std::vector<Row> Rows(const TMessageListModel &Model)
    {
        std::vector<Row> rows;
        for (int i = 0; i < Model.Count(); ++i) {
            const TMessageRow &r = Model.Row(i);
            rows.push_back({r.Caption, r.ErrorType, r.Description, r.File});
        }
        return rows;
    }
    static bool Ended(TConsoleIO *Io)
    {
        return memotest::WaitFor([Io] { return !Io->GetIsRunning(); });
    }
    void RunCheck()
    {
        Trigger("syntaxcheck");
        // A failed ASSERT leaves RunCheck alone; the calling test goes on with its next line.
        // RunDebug works the same way.
        ASSERT_TRUE(Ended(Main->checksyntax));
    }
    void RunDebug()
    {
        Trigger("Debug");
        ASSERT_TRUE(Ended(Main->dbg));
    }
    static int ErrorLine(TEditorFrame *Frame) { return Frame->EditorMaster->Gutter()->Objects()->Items(1)->Line(); }
    static int CaretLine(TEditorFrame *Frame) { return Frame->EditorMaster->CaretPos().y(); }
    QStringList LeftOvers() const { return QDir(Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // Dir is a member of a base class and therefore exists before this initializer uses it.
    QString Temp = Dir.path() + QStringLiteral("/tmp");
    QString Php;
    QByteArray FOldTmp;
};

// The twelfth line holds the parse error.
const QByteArray kParseError12 = "<?php\n\n\n\n\n\n\n\n\n\n$a = 1;\n$b = ;\n";

TEST_F(CheckAndDebug, CheckListsTheParseErrorAndMarksItsLine)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    TEditorFrame *frame = Open(QStringLiteral("a.php"), kParseError12);
    ASSERT_NE(frame, nullptr);
    frame->EditorMaster->SetCaretPos(QPoint(0, 1));
    Type(frame, QStringLiteral(" "));
    ASSERT_TRUE(frame->GetModified());

    RunCheck();
    const auto rows = Rows(*Check().Model());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Caption, QStringLiteral("12"));
    EXPECT_EQ(rows[0].Type, QStringLiteral("PHP Parse error: "));
    EXPECT_EQ(ErrorLine(frame), 11);
    EXPECT_EQ(CaretLine(frame), 11);
    EXPECT_TRUE(frame->GetModified());
    EXPECT_TRUE(Main->syntpanel->isVisible());
    EXPECT_EQ(Main->pcTodo->currentWidget()->objectName(), QStringLiteral("tsSyntax"));
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(u' ').toStdString();
    // The file on disk was not touched.
    EXPECT_EQ(shelltest::ReadBytes(WorkFile(QStringLiteral("a.php"))), kParseError12);
}

TEST_F(CheckAndDebug, CheckResultsOfCleanAndRedeclaringFiles)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    // Declaring a function twice in one file is an error of compilation, so PHP reports it without
    // running the script. The clean file must give no row at all.
    struct Case {
        const char *Text;
        int Rows;
        const char *Contains;
    } cases[] = {
        {"<?php\necho 1;\n", 0, ""},
        {"<?php\nfunction f(){} function f(){}\n", 1, "Cannot redeclare"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_NE(Open(QStringLiteral("c%1.php").arg(n++), c.Text), nullptr);
        RunCheck();
        const auto rows = Rows(*Check().Model());
        ASSERT_EQ(int(rows.size()), c.Rows);
        if (c.Rows) {
            EXPECT_TRUE(rows[0].Description.contains(QLatin1String(c.Contains)));
        }
    }
}

// Sets traps around both runs: a php.ini in the current folder, a second one in the profile that
// sends errors to a log file, and CGI variables in the environment. The messages must still reach
// the lists, and the marker file must not appear.
TEST_F(CheckAndDebug, CgiVariablesAndPlantedIniFilesChangeNothing)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    // A php.ini in the current folder that would run a script before every other.
    const QString planted = Dir.path() + QStringLiteral("/planted");
    const QString marker = planted + QStringLiteral("/ran");
    WriteBytes(planted + QStringLiteral("/prepend.php"), "<?php touch('" + marker.toUtf8() + "');\n");
    WriteBytes(planted + QStringLiteral("/php.ini"), "auto_prepend_file=" + planted.toUtf8() + "/prepend.php\n");
    // A PHP folder php.ini that logs to a file.
    WriteBytes(ProfileFile(QStringLiteral("PHP/php.ini")),
               "log_errors=On\nerror_log=" + Dir.path().toUtf8() + "/php-errors.log\n");
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(planted);
    // php-cgi takes such variables as a sign that a web server started it and then treats its
    // command line differently. A child process inherits them unless they are removed for it.
    qputenv("REQUEST_METHOD", "GET");
    qputenv("GATEWAY_INTERFACE", "CGI/1.1");

    ASSERT_NE(Open(QStringLiteral("a.php"), kParseError12), nullptr);
    RunCheck();
    const auto checked = Rows(*Check().Model());
    ASSERT_NE(Open(QStringLiteral("b.php"), "<?php\necho $nothing;\n"), nullptr);
    RunDebug();
    const auto debugged = Rows(*Debug().Model());

    // Put back before the size assertions below, which may leave the test, because the variables
    // and the current folder are shared by the whole test program.
    qunsetenv("REQUEST_METHOD");
    qunsetenv("GATEWAY_INTERFACE");
    QDir::setCurrent(oldDir);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].Caption, QStringLiteral("12"));
    ASSERT_EQ(debugged.size(), 1u);
    EXPECT_EQ(debugged[0].Type, QStringLiteral("PHP Warning: "));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(CheckAndDebug, ACheckThatCannotRunSaysWhy)
{
    const QString program = WorkFile(QStringLiteral("not-a-program"));
    WriteBytes(program, "plain text\n");
    ::chmod(program.toLocal8Bit().constData(), 0644);
    // The file exists but has no execute permission, so it passes a test for existence and fails
    // at the start of the process.
    Main->RunOptions.edPathtoexe = program;
    ASSERT_NE(Open(QStringLiteral("a.php"), "<?php\n"), nullptr);
    RunCheck();
    const auto rows = Rows(*Check().Model());
    ASSERT_EQ(rows.size(), 1u);
    // The reason has to name the program, and the failed start must still clear its temporary
    // files.
    EXPECT_TRUE(rows[0].Description.contains(program)) << rows[0].Description.toStdString();
    EXPECT_TRUE(LeftOvers().isEmpty());
}

// The path leads to no file here, so the user is asked before any process starts. Two answers are
// queued: OK for the message, then Cancel for the options dialog that follows it.
TEST_F(CheckAndDebug, AMissingProgramAsksForItsPathAndStartsNothing)
{
    Main->RunOptions.edPathtoexe = WorkFile(QStringLiteral("no-php-cgi"));
    ASSERT_NE(Open(QStringLiteral("a.php"), "<?php\n"), nullptr);
    for (const char *action : {"syntaxcheck", "Debug"}) {
        SCOPED_TRACE(action);
        Prompts << mrOk;
        // Stays -1 if the dialog does not open, which the check for page 0 would then show.
        int page = -1;
        Prompts.Add(TScriptedAnswer::Act([&page](QObject *Dialog) {
            page = Dialog->findChild<QTabWidget *>(QStringLiteral("jvpagelist1"))->currentIndex();
            return mrCancel;
        }));
        // The records keep growing through both rounds, so each round looks at the entries from
        // this index on.
        const size_t asked = Prompts.Records().size();
        Trigger(action);
        ASSERT_EQ(Prompts.Records().size(), asked + 2);
        EXPECT_EQ(Prompts.Records()[asked].Text, QStringLiteral("Please specify path to PHP executable(php-cgi.exe)"));
        EXPECT_EQ(Prompts.Records()[asked + 1].Kind, TPromptKind::Dialog);
        EXPECT_EQ(page, 0);
        EXPECT_FALSE(Main->checksyntax->GetIsRunning());
        EXPECT_FALSE(Main->dbg->GetIsRunning());
    }
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(CheckAndDebug, DebugListsWarningsAndNoticesOfTheScript)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    TEditorFrame *frame = Open(QStringLiteral("w.php"), "<?php\necho $main;\n$a = [];\necho $a['k'];\n"
                                                        "trigger_error('note', E_USER_NOTICE);\n");
    ASSERT_NE(frame, nullptr);
    RunDebug();
    const auto rows = Rows(*Debug().Model());
    ASSERT_EQ(rows.size(), 3u);
    // PHP reports the resolved path, which differs from WorkFile's when a folder above it is a
    // symbolic link.
    const QString file = QFileInfo(WorkFile(QStringLiteral("w.php"))).canonicalFilePath();
    const std::pair<const char *, const char *> expected[] = {{"2", "PHP Warning: "}, {"4", "PHP Warning: "}, {"5", "PHP Notice: "}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Caption, QLatin1String(expected[i].first));
        EXPECT_EQ(rows[i].Type, QLatin1String(expected[i].second));
        EXPECT_EQ(rows[i].File, file);
    }
    EXPECT_TRUE(rows[0].Description.contains(QLatin1String("$main")));
    EXPECT_EQ(Main->pcTodo->currentWidget()->objectName(), QStringLiteral("reDebug"));
    EXPECT_EQ(ErrorLine(frame), -1); // warnings and notices leave the caret alone
    EXPECT_TRUE(LeftOvers().isEmpty());
}

TEST_F(CheckAndDebug, AnUncaughtErrorIsOneFatalRowWithTheCaretOnIt)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    // Opened through a symbolic link: PHP names the resolved file, which is the same document.
    WriteBytes(WorkFile(QStringLiteral("real/u.php")), "<?php\n\n\nfoo();\n");
    ASSERT_TRUE(QFile::link(WorkFile(QStringLiteral("real/u.php")), WorkFile(QStringLiteral("u.php"))));
    TEditorFrame *frame = Main->OpenFile(WorkFile(QStringLiteral("u.php")));
    ASSERT_NE(frame, nullptr);
    // A changed count after the run would mean that the resolved path was opened as a second
    // document.
    const int documents = Main->GetFrameCount();
    RunDebug();
    const auto rows = Rows(*Debug().Model());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Caption, QStringLiteral("4"));
    EXPECT_EQ(rows[0].Type, QStringLiteral("PHP Fatal error: "));
    EXPECT_TRUE(rows[0].Description.contains(QLatin1String("Uncaught Error")));
    EXPECT_EQ(Main->GetFrameCount(), documents);
    EXPECT_EQ(Main->GetActiveFrame(), frame);
    EXPECT_EQ(CaretLine(frame), 3);
    EXPECT_EQ(ErrorLine(frame), 3);
}

TEST_F(CheckAndDebug, AFatalErrorInAnIncludedFileOpensIt)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    WriteBytes(WorkFile(QStringLiteral("inc.php")), "<?php\n\nundefined_call();\n");
    // The error is in a file that is not open yet; the run has to open it, make it active and put
    // the caret on its third line, with a selection.
    ASSERT_NE(Open(QStringLiteral("main.php"), "<?php\ninclude __DIR__ . '/inc.php';\n"), nullptr);
    RunDebug();
    TEditorFrame *active = Main->GetActiveFrame();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->IsSameFile(WorkFile(QStringLiteral("inc.php"))));
    EXPECT_EQ(CaretLine(active), 2);
    EXPECT_GT(active->EditorMaster->SelLength(), 0);
    EXPECT_EQ(Rows(*Debug().Model()).size(), 1u);
}

TEST_F(CheckAndDebug, MessagesSplitAcrossPiecesAreReadWhole)
{
    // Scripts take the place of php-cgi, so PHP is not needed. One row per expected type shows
    // that a message was neither cut in two nor joined with its neighbour.
    struct Case {
        const char *Program;
        std::vector<const char *> Types;
    } cases[] = {
        {"split-warning.sh", {"PHP Warning: "}},
        {"two-messages.sh", {"PHP Warning: ", "PHP Notice: "}},
    };
    ASSERT_NE(Open(QStringLiteral("p.php"), "<?php\n"), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Program);
        Main->RunOptions.edPathtoexe = DataFile(c.Program);
        RunDebug();
        const auto rows = Rows(*Debug().Model());
        ASSERT_EQ(rows.size(), c.Types.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Type, QLatin1String(c.Types[i]));
    }
}

TEST_F(CheckAndDebug, ADebugRunStillRunningIsReplacedOnlyWhenTheUserSaysSo)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    // The sleep keeps the first run going while the second is asked for. RunDebug cannot be used
    // here, as it waits for the end.
    ASSERT_NE(Open(QStringLiteral("s.php"), "<?php\nsleep(60);\n"), nullptr);
    Trigger("Debug");
    ASSERT_TRUE(Main->dbg->GetIsRunning());
    const qint64 old = Main->dbg->ProcessId();

    Prompts << mrNo;
    Trigger("Debug");
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_EQ(Prompts.Messages()[0], QStringLiteral("The previous debug run has not ended yet. Stop it and start a new one?"));
    EXPECT_EQ(Main->dbg->ProcessId(), old);
    // The process id serves as the group id, so children of the run are counted too.
    EXPECT_GT(runtest::LiveProcessesInGroup(pid_t(old)), 0);

    // The file on disk is what runs: the next run warns at once.
    WriteBytes(WorkFile(QStringLiteral("s.php")), "<?php\necho $x;\n");
    Prompts << mrYes;
    Trigger("Debug");
    EXPECT_TRUE(memotest::WaitFor([&] { return runtest::LiveProcessesInGroup(pid_t(old)) == 0; }));
    // The row can arrive before the process ends, so both are awaited.
    EXPECT_TRUE(memotest::WaitFor([&] { return Debug().Model()->Count() == 1 && !Main->dbg->GetIsRunning(); }));
    EXPECT_NE(Main->dbg->ProcessId(), old);
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(CheckAndDebug, AHangingCheckIsReplacedWithoutAQuestion)
{
    Main->RunOptions.edPathtoexe = DataFile("hang.sh");
    ASSERT_NE(Open(QStringLiteral("h.php"), "<?php\n"), nullptr);
    Trigger("syntaxcheck");
    ASSERT_TRUE(Main->checksyntax->GetIsRunning());
    // The program is still running in both rounds, so a new process id is the proof of a
    // replacement. Unlike a debug run, a check is dropped without a prompt.
    const qint64 old = Main->checksyntax->ProcessId();
    Trigger("syntaxcheck");
    EXPECT_TRUE(Prompts.Records().empty());
    EXPECT_TRUE(memotest::WaitFor([&] { return runtest::LiveProcessesInGroup(pid_t(old)) == 0; }));
    ASSERT_TRUE(Main->checksyntax->GetIsRunning());
    EXPECT_NE(Main->checksyntax->ProcessId(), old);
    // Only the running check's copy is left.
    EXPECT_EQ(LeftOvers().size(), 1);
}

TEST_F(CheckAndDebug, TheToolbarButtonTakesPhpDocumentsOnlyTheMenuItemAny)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    // A PHP block in a file named .css: the toolbar button refuses the document, while the menu
    // command runs it and lists the undefined variable.
    ASSERT_NE(Open(QStringLiteral("style.css"), "body { }\n<?php echo $nothing; ?>\n"), nullptr);
    Main->updateActions();
    QAction *button = Main->findChild<QAction *>(QStringLiteral("debubt"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Main->maintolbar->actions().contains(button));
    EXPECT_FALSE(Main->maintolbar->actions().contains(Main->Action(QStringLiteral("Debug"))));
    Prompts << mrOk;
    button->trigger();
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("You can debug only PHP files currently.")});
    EXPECT_FALSE(Main->dbg->GetIsRunning());

    RunDebug();
    EXPECT_EQ(Rows(*Debug().Model()).size(), 1u);

    // Run Script on an untitled document runs nothing and empties the list.
    Main->NewFrame();
    ASSERT_TRUE(Active()->IsUntitled());
    // A row added by hand, so that an empty list afterwards proves the clearing.
    Debug().Model()->Append({{QStringLiteral("1"), {}, {}, {}, -1}});
    Main->DebugExecute(TDebugRun::StartedByRun);
    EXPECT_FALSE(Main->dbg->GetIsRunning());
    EXPECT_EQ(Debug().Model()->Count(), 0);
}

TEST_F(CheckAndDebug, DoubleClickGoesBackToTheRowsLine)
{
    REQUIRE_PACKAGE(HavePhp(), "php-cgi (php8.2-cgi)");
    QTreeView *list = Debug().lvDebug;
    WriteBytes(WorkFile(QStringLiteral("inc2.php")), "<?php\n\necho $inside;\n");
    TEditorFrame *main = Open(QStringLiteral("m.php"), "<?php\ninclude __DIR__ . '/inc2.php';\n\necho $here;\n");
    ASSERT_NE(main, nullptr);
    main->EditorMaster->SetCaretPos(QPoint(0, 0));

    // Nothing listed: nothing happens.
    list->setCurrentIndex({});
    Debug().lvDebugDblClick();
    EXPECT_EQ(CaretLine(main), 0);

    RunDebug();
    ASSERT_EQ(Debug().Model()->Count(), 2);
    const auto doubleClick = [&](int Row) {
        const QModelIndex index = Debug().Model()->index(Row, 0);
        const QPoint at = list->visualRect(index).center();
        // The view accepts a double click only on the item pressed just before, so a plain click
        // goes first. visualRect counts in viewport coordinates, hence the viewport as target.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    doubleClick(1); // $here, line 4 of the active document
    EXPECT_EQ(Main->GetActiveFrame(), main);
    EXPECT_EQ(CaretLine(main), 3);
    EXPECT_GT(main->EditorMaster->SelLength(), 0);
    EXPECT_EQ(Main->focusWidget(), main->EditorMaster);

    doubleClick(0); // $inside, line 3 of the included file
    TEditorFrame *opened = Main->GetActiveFrame();
    // A warning does not open its file during the run, so it is this double click that opens the
    // included file.
    ASSERT_NE(opened, main);
    EXPECT_TRUE(opened->IsSameFile(WorkFile(QStringLiteral("inc2.php"))));
    EXPECT_EQ(CaretLine(opened), 2);
}

TEST_F(CheckAndDebug, DebuggerHelpOpensItsPageWhenThere)
{
    QAction *help = Main->findChild<QAction *>(QStringLiteral("debughelp"));
    ASSERT_NE(help, nullptr);
    help->trigger();
    EXPECT_TRUE(Opener.Opened().empty());
    // The page is written after the first trigger, so its presence has to be looked up at the time
    // of the trigger.
    WriteBytes(ProfileFile(QStringLiteral("PHP/debugger.html")), "<html></html>");
    help->trigger();
    ASSERT_EQ(Opener.Opened().size(), 1u);
    EXPECT_EQ(Opener.Opened()[0], QUrl::fromLocalFile(ProfileFile(QStringLiteral("PHP/debugger.html"))));
}

} // namespace
