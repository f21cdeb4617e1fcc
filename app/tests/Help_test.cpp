// Help as a user meets it in the real main window: F1 on the word at the caret, the Help menu, the
// web search of the editor's context menu and the About box. What would be opened is read from
// the recording opener; the addresses come from the settings file as a user would set them.
#include "ShellTestSupport.h"

#include "AboutBox.h"
#include "EditorContextMenu.h"
#include "HelpActions.h"
#include "HelpAddresses.h"
#include "RunOptionsDialog.h"

#include "IniFile.h"
#include "ProgramFolders.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using namespace shelltest;

namespace {

// Three separate hosts, so an opened address tells which setting it was built from. None ends in a
// slash, and the expected strings below add their own, as in kManual + "/manual/en/".
const QString kManual = QStringLiteral("https://manual.example");
const QString kSearch = QStringLiteral("https://search.example");
const QString kProject = QStringLiteral("https://project.example");

// The shell with the addresses set in its settings file.
struct HelpShell : Shell {
    // Must stand in for Start: the addresses go into the settings file first, so the shell finds
    // them when it starts. An empty argument stores an empty address, which is how a test gets a
    // shell without a project page or support mail.
    void StartWith(const QString &ProjectPage = kProject, const QString &Support = QStringLiteral("help@project.example"))
    {
        TIniFile ini(ProfileFile(QStringLiteral("Pendrel.ini")));
        // The settings file cannot be created in a folder that does not exist, so the profile
        // folder is made before the first value is written.
        QDir().mkpath(Profile);
        ini.WriteString(QStringLiteral("addresses"), QStringLiteral("PhpManualAddress"), kManual);
        ini.WriteString(QStringLiteral("addresses"), QStringLiteral("WebSearchAddress"), kSearch);
        ini.WriteString(QStringLiteral("addresses"), QStringLiteral("ProjectPageAddress"), ProjectPage);
        ini.WriteString(QStringLiteral("addresses"), QStringLiteral("SupportAddress"), Support);
        Start();
    }
    // Goes through a real file on disk and the main window's own OpenFile. Pending events are
    // worked off before the caller moves the caret or triggers anything. The frame is returned
    // unchecked, so callers test it for null first.
    TEditorFrame *Open(const QByteArray &Bytes, const QString &Name)
    {
        const QString file = WorkFile(Name);
        WriteBytes(file, Bytes);
        TEditorFrame *frame = Main->OpenFile(file);
        QApplication::processEvents();
        return frame;
    }
    // Collects the addresses since the shell was created, oldest first. The list never shrinks, so
    // a test compares the part behind a remembered size, or just the last entry. The fully encoded
    // form keeps escapes such as %26 visible in the comparison.
    QStringList Opened() const
    {
        QStringList urls;
        for (const QUrl &url : Opener.Opened())
            urls << url.toString(QUrl::FullyEncoded);
        return urls;
    }
    // Picks the plain messages out of the prompt records; records of another kind, which tests
    // count through Prompts.Records(), are skipped.
    QStringList Messages() const
    {
        QStringList texts;
        for (const TPromptRecord &record : Prompts.Records())
            if (record.Kind == TPromptKind::Message)
                texts << record.Text;
        return texts;
    }
};

// Uses the same encoding as Opened(), so that a path with characters that need escaping still
// compares equal.
QString FileUrl(const QString &File)
{
    return QUrl::fromLocalFile(File).toString(QUrl::FullyEncoded);
}

} // namespace

TEST(HelpAddresses, NamesAndWordsAreEncodedIntoTheirPartOfTheAddress)
{
    // The addresses are built while the table is filled; the loop only compares them. The rows pin
    // down these rules: an underscore in a function name becomes a hyphen (str_replace gives
    // function.str-replace.php), one closing slash of the base is not doubled, and a search
    // address that already ends in its own "?q=" gets the word appended instead of "/search?q=".
    const struct {
        const char *Name;
        QUrl Url;
        const char *Expected;
    } cases[] = {
        {"function page", PhpManualFunctionUrl(kManual, QStringLiteral("str_replace")),
         "https://manual.example/manual/en/function.str-replace.php"},
        {"closing slash of the base", PhpManualFunctionUrl(kManual + QStringLiteral("/"), QStringLiteral("strlen")),
         "https://manual.example/manual/en/function.strlen.php"},
        {"a name cannot add a query", PhpManualFunctionUrl(kManual, QStringLiteral("a?b#c")),
         "https://manual.example/manual/en/function.a%3Fb%23c.php"},
        {"manual index", PhpManualIndexUrl(kManual), "https://manual.example/manual/en/"},
        {"search word", WebSearchUrl(kSearch, QStringLiteral("a&b c#\u00fc")),
         "https://search.example/search?q=a%26b%20c%23%C3%BC"},
        {"search prefix with its own query", WebSearchUrl(QStringLiteral("https://duckduckgo.com/?q="), QStringLiteral("x&y")),
         "https://duckduckgo.com/?q=x%26y"},
        {"project page", ProjectPageUrl(kProject), "https://project.example/yjb.php"},
        {"support mail", SupportMailUrl(QStringLiteral("help@project.example")),
         "mailto:help@project.example?subject=YJB%20PHP%20Editor"},
    };
    // Compared in encoded form because QUrl's default text form decodes some escapes: %20 would
    // come back as a blank and the check would no longer prove that it was escaped.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Url.toString(QUrl::FullyEncoded), QLatin1String(c.Expected));
    }
    // An empty address switches its command off.
    EXPECT_FALSE(PhpManualIndexUrl(QString()).isValid());
    // An address of nothing but blanks counts as empty too.
    EXPECT_FALSE(WebSearchUrl(QStringLiteral("  "), QStringLiteral("x")).isValid());
    EXPECT_FALSE(ProjectPageUrl(QString()).isValid());
    EXPECT_FALSE(SupportMailUrl(QString()).isValid());
    // Without the section the defaults hold.
    TIniFile empty(QStringLiteral("/nonexistent/settings.ini"));
    // Reading from a file that does not exist must yield the defaults. Manual and search have one;
    // project page and support mail have none, so their commands stay off until an address is set.
    const THelpAddresses read = THelpAddresses::Read(empty);
    EXPECT_EQ(read.PhpManual, QStringLiteral("https://www.php.net"));
    EXPECT_EQ(read.WebSearch, QStringLiteral("https://duckduckgo.com/?q="));
    EXPECT_TRUE(read.ProjectPage.isEmpty());
    EXPECT_TRUE(read.Support.isEmpty());
}

TEST(ContextHelp, F1OpensWhatTheWordAtTheCaretAndTheOptionsCallFor)
{
    HelpShell shell;
    shell.StartWith();
    // The local manual is a folder with one page per function. Only str_replace has a page here,
    // so a word like $count has to fall back to index.html.
    const QString manual = shell.WorkFile(QStringLiteral("manual"));
    WriteBytes(manual + QStringLiteral("/function.str-replace.html"), "<html></html>");
    WriteBytes(manual + QStringLiteral("/index.html"), "<html></html>");
    // Only the path is fixed here; the loop creates or removes the file for each case.
    const QString cssRef = shell.ProfileFile(QStringLiteral("CSSref.chm"));

    // NoManual and ManualFolder turn online help off, the other three leave it on. WithCssRef is
    // the only setup that creates the reference file.
    enum TSetup { Online, NoManual, ManualFolder, WithCssRef, WithoutCssRef };
    const struct {
        const char *Name;
        const char *Text;
        const char *FileName;
        // Column and line, both counted from zero. In "$count = 1;" column 6 is right behind the
        // word and still counts as on it. With two blanks after the word, column 7 lies between
        // them and finds nothing. The str_replace statement is 26 characters long, so column 29 is
        // the end of its three trailing blanks.
        QPoint Caret;
        TSetup Setup;
        // What this case alone should open; an empty list means that F1 opens nothing.
        QStringList Opened;
        // True where the user is told that the path is missing and is then taken to the options
        // dialog.
        bool Message;
    } cases[] = {
        {"PHP function online", "<?php\nstr_replace('a', 'b', $c);\n", "f.php", QPoint(4, 1), Online,
         {kManual + QStringLiteral("/manual/en/function.str-replace.php")}, false},
        {"just behind a word", "<?php\n$count = 1;\n", "f.php", QPoint(6, 1), Online,
         {kManual + QStringLiteral("/manual/en/")}, false},
        {"a blank away from the word", "<?php\n$count  = 1;\n", "f.php", QPoint(7, 1), Online, {}, false},
        {"not a function: the manual's start", "<?php\n$count = 1;\n", "f.php", QPoint(2, 1), Online,
         {kManual + QStringLiteral("/manual/en/")}, false},
        {"blanks after the line's last token", "<?php\nstr_replace('a', 'b', $c);   \n", "f.php", QPoint(29, 1), Online, {}, false},
        {"offline without a manual", "<?php\nstr_replace('a', 'b', $c);\n", "f.php", QPoint(4, 1), NoManual, {}, true},
        {"offline with the manual's folder", "<?php\nstr_replace('a', 'b', $c);\n", "f.php", QPoint(4, 1), ManualFolder,
         {FileUrl(manual + QStringLiteral("/function.str-replace.html"))}, false},
        {"offline, a word without a page", "<?php\n$count = 1;\n", "f.php", QPoint(2, 1), ManualFolder,
         {FileUrl(manual + QStringLiteral("/index.html"))}, false},
        {"CSS property with the reference", "body {\n  color: red;\n}\n", "s.css", QPoint(4, 1), WithCssRef,
         {FileUrl(cssRef)}, false},
        {"CSS property without the reference", "body {\n  color: red;\n}\n", "s.css", QPoint(4, 1), WithoutCssRef, {}, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++index;
        // Both options are set afresh for each case, so no case depends on what the one before it
        // left behind.
        frmRunOptions->cbOnlineHelp->setChecked(c.Setup != NoManual && c.Setup != ManualFolder);
        // Apart from ManualFolder, the path names a file this test never creates.
        frmRunOptions->edPathHelp->setText(c.Setup == ManualFolder ? manual : shell.WorkFile(QStringLiteral("none.chm")));
        // Without this, the reference written for the WithCssRef case would still be there for the
        // case that expects none.
        QFile::remove(cssRef);
        if (c.Setup == WithCssRef)
            WriteBytes(cssRef, "chm");
        // Stays at -1 if the options dialog never comes up, which the page check below then
        // reports.
        int shownPage = -1;
        if (c.Message) {
            // Answers are queued in the order the prompts appear: first the message, then the
            // options dialog. They have to be in place before the action is triggered.
            shell.Prompts.Add(TScriptedAnswer::Button(mrOk));
            // Runs while the dialog is up, notes which page it opened on and cancels, so the
            // options set above stay as they are.
            shell.Prompts.Add(TScriptedAnswer::Act([&shownPage](QObject *Dialog) {
                shownPage = qobject_cast<TfrmRunOptions *>(Dialog)->jvpagelist1->currentIndex();
                return mrCancel;
            }));
        }
        // Both recordings run on over all cases; the sizes taken here separate this case's entries
        // from the earlier ones.
        const size_t openedBefore = shell.Opener.Opened().size();
        const size_t promptsBefore = shell.Prompts.Records().size();
        // A file of its own each time: an open file would only be brought forward.
        TEditorFrame *frame = shell.Open(c.Text, QStringLiteral("%1-%2").arg(index).arg(QLatin1String(c.FileName)));
        ASSERT_NE(frame, nullptr);
        frame->EditorMaster->SetCaretPos(c.Caret);
        shell.Trigger("help");
        EXPECT_EQ(shell.Opened().mid(int(openedBefore)), c.Opened) << shell.Opened().join(u' ').toStdString();
        if (c.Message) {
            // Two records, the message and the dialog. The assertion also guards the index used on
            // the next line.
            ASSERT_EQ(shell.Prompts.Records().size(), promptsBefore + 2);
            EXPECT_EQ(shell.Prompts.Records()[promptsBefore].Text, QStringLiteral("Please specify path to PHP Help CHM file"));
            EXPECT_EQ(shownPage, int(TfrmRunOptions::pgHelpDocs));
        } else {
            // A case that opens nothing must also stay silent: a blank under the caret or a
            // missing CSS reference is no reason for a message.
            EXPECT_EQ(shell.Prompts.Records().size(), promptsBefore);
        }
        frame->SetModified(false);
    }
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
    // The last two setups left online help on already, but the test does not rely on the order of
    // its table for the state it leaves.
    frmRunOptions->cbOnlineHelp->setChecked(true);
    EXPECT_TRUE(shell.Exit());
}

TEST(HelpMenu, EachItemOpensItsAddressOrFile)
{
    HelpShell shell;
    shell.StartWith();
    // One reference file is present and the other is not, so the table covers both outcomes:
    // HTMLReference1 opens its file, while CSSReference1 opens nothing.
    WriteBytes(shell.ProfileFile(QStringLiteral("html40.chm")), "chm");
    QFile::remove(shell.ProfileFile(QStringLiteral("CSSref.chm")));
    const struct {
        const char *Action;
        QStringList Opened;
    } cases[] = {
        {"Contents1", {kManual + QStringLiteral("/manual/en/")}},
        {"yjbHelp", {FileUrl(platform::DataFile(QStringLiteral("help/index.html")))}},
        {"HTMLReference1", {FileUrl(shell.ProfileFile(QStringLiteral("html40.chm")))}},
        {"CSSReference1", {}},
        {"Order1", {kProject + QStringLiteral("/yjb.php")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Action);
        // The recording is cumulative, so only entries behind this size belong to the current
        // action.
        const size_t before = shell.Opener.Opened().size();
        shell.Trigger(c.Action);
        EXPECT_EQ(shell.Opened().mid(int(before)), c.Opened);
    }
    // The editor's own help is shipped, with a section for the options.
    const QByteArray help = ReadBytes(platform::DataFile(QStringLiteral("help/index.html")));
    // Searches for the literal attribute text, so the ids in the help page have to be written with
    // double quotes.
    EXPECT_TRUE(help.contains("id=\"options\""));
    EXPECT_TRUE(help.contains("id=\"codebrowser\""));

    // Offline "PHP help " opens the manual itself.
    const QString manual = shell.WorkFile(QStringLiteral("php_manual_en.chm"));
    WriteBytes(manual, "chm");
    frmRunOptions->cbOnlineHelp->setChecked(false);
    // Here the path is a single file, not a folder as in the F1 test, and it is opened directly
    // with no page looked up inside it.
    frmRunOptions->edPathHelp->setText(manual);
    shell.Trigger("Contents1");
    EXPECT_EQ(shell.Opened().last(), FileUrl(manual));

    // An address the desktop refuses is named.
    shell.Opener.SetAccept(false);
    // Queued before the trigger, because the message has to be answered while the action is still
    // running.
    shell.Prompts.Add(TScriptedAnswer::Button(mrOk));
    shell.Trigger("Order1");
    // Stops the test here if no message came, since last() on an empty list is not allowed.
    ASSERT_FALSE(shell.Messages().isEmpty());
    EXPECT_EQ(shell.Messages().last(), QStringLiteral("Cannot open \"https://project.example/yjb.php\"."));
    // Opener and option are put back before the shell exits.
    shell.Opener.SetAccept(true);
    frmRunOptions->cbOnlineHelp->setChecked(true);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

TEST(HelpMenu, EmptyAddressesSwitchTheirCommandsAndLinksOff)
{
    HelpShell shell;
    // Both addresses are stored as empty strings, while the manual and search addresses remain
    // set.
    shell.StartWith(QString(), QString());
    // Brings the enabled states up to date before they are read.
    shell.Main->updateActions();
    EXPECT_FALSE(shell.Main->Action(QStringLiteral("Order1"))->isEnabled());
    // The manual has its own address, so an empty project page must not disable it.
    EXPECT_TRUE(shell.Main->Action(QStringLiteral("Contents1"))->isEnabled());
    bool checked = false;
    // The checks run inside the scripted answer, while the About box exists. The flag proves that
    // they ran: if the box never appeared, the expectations in here would be skipped without a
    // failure.
    shell.Prompts.Add(TScriptedAnswer::Act([&checked](QObject *Dialog) {
        auto &about = *qobject_cast<TForm1 *>(Dialog);
        // isHidden() is true only for a widget that was itself hidden. Asking isVisible() would
        // prove nothing, as it is also false while the whole box is not on screen.
        EXPECT_TRUE(about.Label1->isHidden());
        EXPECT_TRUE(about.Label3->isHidden());
        EXPECT_TRUE(about.Button2->isHidden());
        checked = true;
        return mrOk;
    }));
    shell.Trigger("About1");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(shell.Exit());
}

TEST(WebSearch, TheContextMenuItemSearchesForTheWordEncoded)
{
    HelpShell shell;
    shell.StartWith();
    TEditorFrame *frame = shell.Open("<?php\nmysqli_query($link);\n", QStringLiteral("w.php"));
    ASSERT_NE(frame, nullptr);
    // Inside mysqli_query on the second line; the item must pick up the whole word, not just the
    // part behind the caret.
    frame->EditorMaster->SetCaretPos(QPoint(3, 1));
    // The event's position is the corner of the viewport, not the word. The search expected below
    // is still for mysqli_query, the word at the caret.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), frame->EditorMaster->viewport()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(frame->EditorMaster->viewport(), &event);
    QApplication::processEvents();
    auto *item = shell.Main->PopupMenu2->findChild<QAction *>(QStringLiteral("newitem"));
    // The item must be both present and shown; a hidden one could still be triggered from code.
    ASSERT_TRUE(item && item->isVisible());
    item->trigger();
    // Triggering an action from code does not close the menu it sits in, so that is done by hand.
    shell.Main->PopupMenu2->hide();
    ASSERT_FALSE(shell.Opened().isEmpty());
    EXPECT_EQ(shell.Opened().last(), kSearch + QStringLiteral("/search?q=mysqli_query"));

    // Characters that mean something in an address stay part of the word.
    newitemClick(*shell.Main, QStringLiteral("a&b c#\u00fc"));
    // The & and # are escaped, so neither ends the query; the blank becomes %20 and the umlaut its
    // two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(shell.Opened().last(), kSearch + QStringLiteral("/search?q=a%26b%20c%23%C3%BC"));
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(AboutBox, LinksAndButtonsDoWhatTheySay)
{
    HelpShell shell;
    shell.StartWith();
    QStringList texts;
    // The script plays the user inside the box. It captures texts by reference, so the strings can
    // be compared after Trigger has returned and the box is gone.
    shell.Prompts.Add(TScriptedAnswer::Act([&texts](QObject *Dialog) {
        auto &about = *qobject_cast<TForm1 *>(Dialog);
        // The box is put on screen and events are processed first, because the visibility checks
        // below need a window that is really shown.
        about.show();
        QApplication::processEvents();
        texts << about.windowTitle() << about.Title->text() << about.Version->text() << about.Label1->text()
              << about.Label3->text();
        QTest::mouseClick(about.Label1, Qt::LeftButton, {}, about.Label1->rect().center());
        QTest::mouseClick(about.Label3, Qt::LeftButton, {}, about.Label3->rect().center());
        QTest::mouseClick(about.Button2, Qt::LeftButton);
        EXPECT_TRUE(about.isVisible()) << "the links leave the box open";
        QTest::mouseClick(about.Button1, Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
        // Hands the box's own result back, so Button1 both closes it and decides how the prompt
        // ends.
        return TModalResult(about.result() == QDialog::Accepted ? mrOk : mrCancel);
    }));
    shell.Trigger("About1");
    EXPECT_EQ(texts, (QStringList{"About", "YJB PHP Editor", "Version 3.2.1", kProject, "help@project.example"}));
    // In click order: Label1, Label3, Button2. The project page comes twice because the label and
    // the button both lead to it, and the label shows the bare address while the click opens its
    // yjb.php page.
    EXPECT_EQ(shell.Opened(), (QStringList{kProject + QStringLiteral("/yjb.php"),
                                           QStringLiteral("mailto:help@project.example?subject=YJB%20PHP%20Editor"),
                                           kProject + QStringLiteral("/yjb.php")}));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}
