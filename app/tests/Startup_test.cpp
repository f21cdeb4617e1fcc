// Start-up of the program: the fresh profile, the first document, the main window's commands,
// the lexer library's failures and the guard around handlers.
#include "ShellTestSupport.h"

#include "ActionCatalog.h"
#include "Guard.h"

#include "../../editor/tests/PaintTestSupport.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalStyles.h"

#include "Exception.h"
#include "Graphics.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <sys/stat.h>

using namespace shelltest;

namespace {

// The word function opens the second line, at offset 6 after the six characters of the first. The
// paint test below looks it up both by offset and by line and column, so an edit here has to keep
// that line's place.
const char kPhpFile[] = "<?php\nfunction greet($name)\n{\n    return 'Hello ' . $name;\n}\n";

} // namespace

// With nothing prepared in the profile, the start has to copy the shipped files, open one document
// from the PHP template and select the PHP lexer, all without asking anything.
TEST(Startup, FreshProfileStartsWithThePhpTemplateInItsLexer)
{
    Shell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;

    // The shipped files are in the new profile, which is the user's alone.
    for (const char *name : {"123.lxl", "splash.jpg", "templ/htmlphp.php", "templ/text", "templ/cfm.cfm"})
        EXPECT_TRUE(QFileInfo::exists(shell.ProfileFile(QLatin1String(name)))) << name;
    struct stat st {};
    // A failed stat would leave the zeroed structure and make the mode check below report a
    // misleading value, so the test stops here instead.
    ASSERT_EQ(::stat(QFile::encodeName(shell.Profile).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 is read, write and enter
    // for the owner and nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(main.GetFrameCount(), 1);
    EXPECT_EQ(shell.TabTexts(), QStringList{QStringLiteral("Untitled-1")});
    EXPECT_EQ(main.windowTitle(), QStringLiteral("YJB PHP editor [Untitled-1]"));
    // The text is compared as UTF-8 bytes with the template in the source tree, so a changed line
    // end or a lost character also fails.
    EXPECT_EQ(shell.Text(shell.Active()).toUtf8(), ReadBytes(SourceDir() + QStringLiteral("/data/templ/htmlphp.php")));
    // Filling the document from the template must not count as an edit. An unmodified document can
    // be replaced by the next open and lets the exit pass without a question.
    EXPECT_FALSE(shell.Active()->GetModified());
    ASSERT_NE(main.SyntaxManager1->CurrentLexer(), nullptr);
    EXPECT_EQ(main.SyntaxManager1->CurrentLexer()->objectName(), QStringLiteral("SyntAnal16"));
    // Both sides are pointers: the document uses the manager's own lexer object, not an equal one.
    EXPECT_EQ(shell.Active()->Lexer(), main.SyntaxManager1->CurrentLexer());
    // The lexer menu shows it checked.
    QStringList checked;
    // All checked items are gathered rather than the expected one tested, so a second checked
    // lexer fails as well as none.
    for (QAction *item : main.SelLexMenu1->actions())
        if (item->isChecked())
            checked << item->text();
    EXPECT_EQ(checked, QStringList{main.SyntaxManager1->CurrentLexer()->property("LexerName").toString()});
    EXPECT_EQ(main.AdvOfficePager1->currentIndex(), 3);
    EXPECT_EQ(main.AdvOfficePager1->tabText(3), QStringLiteral("Computer"));
    // No answer was scripted, and none may be needed: even a harmless warning during a clean start
    // is a failure, and its text is printed.
    EXPECT_TRUE(shell.Prompts.Records().empty()) << shell.Prompts.Messages().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

// Opens a file over the untouched template document, then follows one keyword from its offset in
// the text to its style and on to the pixels on the screen.
TEST(Startup, OpenReplacesTheUntouchedDocumentAndPaintsKeywordsInTheirColour)
{
    Shell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("greet.php")), kPhpFile);
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The answer is queued before the command runs, because the file dialog asks for it while the
    // trigger is still in progress.
    shell.Prompts.Add(TScriptedAnswer::Choose({shell.WorkFile(QStringLiteral("greet.php"))}));
    shell.Trigger("actOpen");

    // The count stays at 1: the new file took the place of the unmodified Untitled-1 and did not
    // open beside it.
    ASSERT_EQ(main.GetFrameCount(), 1);
    TEditorFrame *frame = shell.Active();
    EXPECT_EQ(frame->FFileName, QFileInfo(shell.WorkFile(QStringLiteral("greet.php"))).absoluteFilePath());
    EXPECT_EQ(shell.TabTexts(), QStringList{QStringLiteral("greet.php")});
    EXPECT_EQ(main.windowTitle(), QStringLiteral("YJB PHP editor [") + frame->FFileName + QStringLiteral("]"));
    EXPECT_EQ(main.SyntaxManager1->CurrentLexer()->objectName(), QStringLiteral("SyntAnal16"));

    // The word "function" is painted in its style's colour, in the program's font.
    TSyntaxMemo &memo = *frame->EditorMaster;
    EXPECT_EQ(memo.Font()->Name(), QStringLiteral("DejaVu Sans Mono"));
    // The window gets a fixed size and the events are run, so the layout is settled before the
    // memo is turned into a picture.
    main.resize(900, 600);
    QApplication::processEvents();
    // The offset is 6 here, and the lookup below uses 6 + 2 = 8, a place inside the word, so it
    // does not depend on which token owns the boundary.
    const int at = QString::fromLatin1(kPhpFile).indexOf(QLatin1String("function"));
    TSyntaxFormat *style = nullptr;
    // The style may not be there at once, so the lookup is repeated until it returns one. The
    // lambda stores the pointer in style, which the lines below dereference; the assertion keeps
    // them from running with null.
    ASSERT_TRUE(memotest::WaitFor([&] { return (style = memo.GetTokenStyleAt(at + 2)) != nullptr; }));
    const QColor keyword = platform::ColorToQColor(style->Font()->Color());
    ASSERT_TRUE(keyword.isValid());
    const QImage picture = painttest::Picture(memo);
    const QRect cells = painttest::Cells(memo, 1, 0, 8);
    // Only a lower bound is asked, since the exact number of coloured pixels depends on how the
    // font is drawn.
    EXPECT_GT(painttest::CountIn(picture, cells, keyword, 40), 10) << keyword.name().toStdString();
    // ... and not outside it, in the name that follows.
    const QColor plainName = platform::ColorToQColor(memo.Font()->Color());
    // If the keyword and plain text had the same colour, the pixel count above would pass without
    // any highlighting. This comparison gives it its meaning.
    EXPECT_NE(keyword.rgb(), plainName.rgb());
    EXPECT_TRUE(shell.Exit());
}

// Checks the catalogue against the real window in both directions of state: names must resolve to
// objects, and the enabled state must follow whether a document is open and whether the command
// has been built.
TEST(Startup, EveryCommandExistsAndOnlyBuiltOnesAreEnabledWithADocument)
{
    Shell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("a.php")), kPhpFile);
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The catalogue drives the loop, so a command added there is covered without touching this
    // test. Separators are passed over, as they are not commands to look up.
    for (const TActionEntry &entry : ActionCatalog()) {
        if (entry.Kind == TActionKind::Separator)
            continue;
        EXPECT_NE(main.findChild<QObject *>(QLatin1String(entry.Name)), nullptr) << entry.Name;
    }
    for (const char *name : DocumentActionNames())
        EXPECT_NE(main.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    // Components and named widgets other work fills.
    for (const char *name : {"SyntaxManager1", "SyntStyles1", "SharedStyles", "SyntKeyMapping2", "TemplatePopup1",
                             "vxSyntPrinter1", "SyntFindDialog1", "SyntReplaceDialog1", "SyntAutoReplace1",
                             "vxMacroRecorder1", "vxMultiReplace1", "Timer1", "maintolbar", "HTMLtoolbar", "PHPtoolbar",
                             "LMDSplitterPanel1", "AdvOfficePager1", "PageControl1", "syntpanel", "pcTodo", "SB",
                             "edRoot", "cbFTPAddress", "edftpurl", "cbProjectpath", "newfile", "PopupMenu1",
                             "PopupMenu2", "tsTodo", "tsSyntax", "reDebug", "tbsearch", "filtermemo"})
        EXPECT_NE(main.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(main.syntpanel->isVisible());
    EXPECT_EQ(main.edRoot->text(), shell.ProfileFile(QStringLiteral("tmp")));

    // A name is tried as an action, then as a menu, whose state sits on its menuAction, then as a
    // widget. The last step dereferences the result, so the name has to be one of the three.
    const auto enabled = [&](const char *name) {
        if (QAction *action = main.Action(QLatin1String(name)))
            return action->isEnabled();
        if (auto *menu = main.findChild<QMenu *>(QLatin1String(name)))
            return menu->menuAction()->isEnabled();
        return main.findChild<QWidget *>(QLatin1String(name))->isEnabled();
    };
    // Compares each document command with one expected state. A name without an action counts as
    // built, and a menu is expected to be disabled either way. With true passed in, a built action
    // must be enabled, while an unbuilt action and a menu must not be.
    const auto builtEnabled = [&](bool expected) {
        for (const char *name : DocumentActionNames()) {
            const bool built = main.IsBuilt(QLatin1String(name)) || !main.Action(QLatin1String(name));
            const bool isMenu = main.findChild<QMenu *>(QLatin1String(name)) != nullptr;
            EXPECT_EQ(enabled(name), expected && built && !isMenu) << name;
        }
    };
    builtEnabled(true);

    // Without a document the whole list is disabled; an open enables what is built.
    while (main.GetFrameCount() > 0)
        delete main.GetFrame(0);
    // The frames were deleted directly and not closed through a command, so the test asks for the
    // refresh itself.
    main.EnableDocumentActions();
    builtEnabled(false);
    // No refresh is requested after this call: opening a file has to enable the commands on its
    // own.
    main.OpenFile(shell.WorkFile(QStringLiteral("a.php")));
    builtEnabled(true);
    // An open document is not enough for Run, because nothing has bound a handler to it at this
    // point.
    EXPECT_FALSE(enabled("Run")) << "its handler comes later";
    EXPECT_TRUE(enabled("treesql"));

    // The editor's commands work on the document, through the menus.
    main.updateActions();
    EXPECT_TRUE(main.Action(QStringLiteral("vxSelectAll1"))->isEnabled());
    EXPECT_TRUE(main.Action(QStringLiteral("templPHPHTML"))->isEnabled());
    EXPECT_EQ(main.Action(QStringLiteral("templPHPHTML"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(shell.Exit());
}

// Requests for an update only mark it as due; the work happens when the event loop gets to it. The
// test counts timer firings to show that a burst of requests costs one pass.
TEST(Startup, IdleUpdatesAreCoalescedIntoOnePass)
{
    Shell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // Runs whatever pass the start left pending, so that it is not counted below.
    QApplication::processEvents();
    auto *timer = main.findChild<QTimer *>(QStringLiteral("UpdateTimer"));
    ASSERT_NE(timer, nullptr);
    // An interval of zero makes the timer fire as soon as the event loop has handled what is
    // already queued, with no delay the user could notice.
    EXPECT_EQ(timer->interval(), 0);
    int passes = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++passes; });
    // The five requests come without a return to the event loop in between, so one timeout has to
    // serve them all and passes ends at 1, not 5.
    for (int i = 0; i < 5; ++i)
        main.RequestUpdate();
    QApplication::processEvents();
    EXPECT_EQ(passes, 1);
    // A change of the document is seen by the next pass.
    EXPECT_FALSE(main.Action(QStringLiteral("actSave"))->isEnabled());
    // Nobody calls for an update after the typing: the edit itself must request the pass that
    // enables actSave.
    shell.Type(shell.Active(), QStringLiteral("x"));
    QApplication::processEvents();
    EXPECT_TRUE(main.Action(QStringLiteral("actSave"))->isEnabled());
    // Clears the flag again, since a modified document would make the exit ask about saving and no
    // answer is scripted.
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// The lexer library missing or unreadable: a warning, plain text, and the file left as it was.
TEST(Startup, LexerLibraryMissingOrBrokenGivesPlainTextAndIsNotWritten)
{
    struct Case {
        const char *Name;
        bool Present;
        // The bytes put in the profile before the start, and compared again after the exit. Not
        // used when Present is false.
        QByteArray Content;
    };
    // Of the two damaged files, one begins like a text form and fails further on, the other is no
    // form from its first byte, so both early and late read failures are covered.
    const Case cases[] = {
        {"missing", false, {}},
        {"broken", true, QByteArray("object SyntaxManager1: TSyntaxManager\n  this is no lexer library\n")},
        {"garbage", true, QByteArray("\x01\x02\xff not a stream at all", 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell shell;
        if (c.Present)
            WriteBytes(shell.ProfileFile(QStringLiteral("123.lxl")), c.Content);
        else
            WriteBytes(shell.ProfileFile(QStringLiteral("123.lxl.missing-marker")), "x");
        // A present file is the user's and is never replaced by the shipped one; a missing one is
        // taken away after the copy, as a user who deleted it would have it.
        for (int i = 0; i < 5; ++i)
            shell.Prompts << mrYes; // whatever the reader asks is answered
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!c.Present) {
            // Start once to get the shipped files, then remove the library and start again.
            shell.Start();
            // The first run must end without a question about saving, or its exit would use up an
            // answer meant for the second.
            shell.Active()->SetModified(false);
            ASSERT_TRUE(shell.Exit());
            QFile::remove(shell.ProfileFile(QStringLiteral("123.lxl")));
            // The first exit set this flag. It is cleared so that the second run's exit is judged
            // by its own Closed signal.
            shell.ClosedSignal = false;
            // A fresh copy would come back from the data folder: hide it from this run.
            shell.Block.reset();
        }
        // Marks where the records of the run under test begin, so prompts from the preparing run
        // of the missing case are not taken for its warnings.
        const int before = int(shell.Prompts.Records().size());
        if (!c.Present) {
            // Start against a data folder without the library.
            QProcessEnvironment env2 = QProcessEnvironment::systemEnvironment();
            // The second run keeps the same profile, but its source folder is a path this test
            // never creates, so there is no library to copy again.
            env2.insert(QStringLiteral("PENDREL_PROFILE"), shell.Profile);
            env2.insert(QStringLiteral("PENDREL_SOURCE_DIR"), shell.Dir.path() + QStringLiteral("/nosource"));
            shell.Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")},
                                                          shell.Dir.path() + QStringLiteral("/bin"), env2);
            // This run does not go through Shell::Start, so Main and the link to the Closed signal
            // are set by hand; the checks and the exit below use them.
            shell.Main = shell.Block->Start();
            QObject::connect(shell.Main, &TOrvishMain::Closed, [&shell] { shell.ClosedSignal = true; });
        } else {
            shell.Start();
        }
        QStringList warnings;
        // Only warnings are collected. Questions the reader asks on the way are answered from the
        // script and play no part in the result.
        for (size_t i = size_t(before); i < shell.Prompts.Records().size(); ++i)
            if (shell.Prompts.Records()[i].Type == mtWarning)
                warnings << shell.Prompts.Records()[i].Text;
        ASSERT_FALSE(warnings.isEmpty());
        EXPECT_TRUE(warnings.last().contains(QStringLiteral("123.lxl"))) << warnings.last().toStdString();
        // Without a library there is no current lexer, yet a document still opens, with a null
        // lexer of its own.
        EXPECT_EQ(shell.Main->SyntaxManager1->CurrentLexer(), nullptr);
        ASSERT_EQ(shell.Main->GetFrameCount(), 1);
        EXPECT_EQ(shell.Active()->Lexer(), nullptr);
        EXPECT_TRUE(shell.Exit());
        // The library was not changed in this run, so the exit must not save it: damaged bytes
        // stay exactly as they were, and a missing file is not created.
        if (c.Present)
            EXPECT_EQ(ReadBytes(shell.ProfileFile(QStringLiteral("123.lxl"))), c.Content);
        else
            EXPECT_FALSE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("123.lxl"))));
    }
}

// The counterpart of the test above: once the library counts as changed, the exit does write it,
// and the content that could not be read must survive under another name.
TEST(Startup, LexerLibraryNotReadWholeIsKeptAsBackupWhenTheUserChangedIt)
{
    Shell shell;
    const QByteArray broken("object SyntaxManager1: TSyntaxManager\n  this is no lexer library\n");
    WriteBytes(shell.ProfileFile(QStringLiteral("123.lxl")), broken);
    for (int i = 0; i < 5; ++i)
        shell.Prompts << mrOk;
    shell.Start();
    // Stands for an edit of the lexers by the user. Without it the exit would leave the file alone
    // and make no backup.
    shell.Main->SyntaxManager1->SetModified(true);
    EXPECT_TRUE(shell.Exit());
    EXPECT_EQ(ReadBytes(shell.ProfileFile(QStringLiteral("123.lxl.bak"))), broken);
    // The file now holds what the program saved, while the old bytes are found only in the backup.
    EXPECT_NE(ReadBytes(shell.ProfileFile(QStringLiteral("123.lxl"))), broken);
}

// Calls the guard directly, without a window: a file error goes to the user, another exception to
// the log, and the result tells whether the handler ran to its end.
TEST(Startup, TheGuardShowsFileErrorsAndLogsTheRest)
{
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    QStringList log;
    // The sink keeps a reference to the local list, so it has to be taken out before the list goes
    // out of scope.
    app::SetLogSink([&](const QString &line) { log << line; });
    // The user sees the exception's own text, without the command name in front, and the log stays
    // empty.
    EXPECT_FALSE(app::Guarded("actSave", [] { throw EFileError(QStringLiteral("Cannot write \"/x/a.php\": denied")); }));
    EXPECT_EQ(prompts.Messages(), QStringList{QStringLiteral("Cannot write \"/x/a.php\": denied")});
    EXPECT_TRUE(log.isEmpty());
    // Any other standard exception is logged as the command name, a colon and its text. The prompt
    // count stays at 1, so the user is not bothered with it.
    EXPECT_FALSE(app::Guarded("Run", [] { throw std::runtime_error("no runner"); }));
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("Run: no runner")});
    EXPECT_TRUE(app::Guarded("fine", [] {}));
    app::SetLogSink(nullptr);
}

// The same two kinds of failure, now thrown from commands bound in the real window, to show that
// the guard sits between a triggered action and its handler.
TEST(Startup, AHandlerThatThrowsLeavesTheProgramRunning)
{
    Shell shell;
    shell.Start();
    QStringList log;
    app::SetLogSink([&](const QString &line) { log << line; });
    shell.Main->BindAction(QStringLiteral("Run"), [] { throw std::logic_error("broken runner"); });
    shell.Main->BindAction(QStringLiteral("syntaxcheck"),
                           [] { throw EFileError(QStringLiteral("Cannot read \"/x/b.php\": gone")); });
    // One answer is enough: of the two failures only the file error opens a prompt.
    shell.Prompts << mrOk;
    shell.Trigger("Run");
    shell.Trigger("syntaxcheck");
    EXPECT_EQ(log, QStringList{QStringLiteral("Run: broken runner")});
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("Cannot read \"/x/b.php\": gone")});
    app::SetLogSink(nullptr);
    EXPECT_TRUE(shell.Main->isVisible());
    // An ordinary command still works after both failures and adds a second document to the one
    // from the start.
    shell.Trigger("templPHP");
    EXPECT_EQ(shell.Main->GetFrameCount(), 2);
    EXPECT_TRUE(shell.Exit());
}
