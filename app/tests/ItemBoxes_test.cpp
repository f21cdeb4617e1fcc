// The item lists in the main window: the boxes filled at start-up, the project chosen at start,
// the savers' writes and reselection, the files' privacy, and the code templates of Ctrl+J.
#include "ShellTestSupport.h"

#include "SnippetStore.h"

#include "ItemCipher.h"

#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include "IniFile.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTreeWidget>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// Read from the source tree, so the tests work on the fixtures as they are kept there.
QByteArray Fixture(const char *Name)
{
    return ReadBytes(SourceDir() + QStringLiteral("/app/tests/items/") + QLatin1String(Name));
}

// Both %1 marks stand for the work folder, and a single arg() call fills them in. The server
// numbers pair the projects with the fixture's sites by position: Blog with site 0, Shop with site
// 1.
const QByteArray kTwoProjects = "[Projects]\n"
                                "Project0.Name=Blog\nProject0.Address=%1/blog\nProject0.server=0\n"
                                "Project0.remotefolder=/www/blog\nProject0.remoteurl=http://example.org/blog/\n"
                                "Project1.Name=Shop\nProject1.Address=%1/shop\nProject1.server=1\n"
                                "Project1.remotefolder=/shop\nProject1.remoteurl=http://127.0.0.1:8080/shop/\n"
                                "Count=2\n";

// Keeps only the nine permission bits. A file that cannot be queried gives 0, which never equals
// the 0600 the tests expect, so a missing file fails the check.
mode_t ModeOf(const QString &FileName)
{
    struct stat st {};
    return ::stat(QFile::encodeName(FileName).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A shell whose profile holds the item files of the fixtures and two projects in the work folder.
struct ItemShell : Shell {
    // To be called before Start, which fills the boxes from these files. With empty settings no
    // settings file is written here.
    void WriteItems(const QByteArray &Settings = {})
    {
        WriteBytes(ProfileFile(QStringLiteral("ftp.ini")), Fixture("ftp.ini"));
        WriteBytes(ProfileFile(QStringLiteral("mysql.ini")), Fixture("mysql.ini"));
        WriteBytes(ProfileFile(QStringLiteral("todo.ini")), Fixture("todo.ini"));
        WriteBytes(ProfileFile(QStringLiteral("codetemplates.ini")), Fixture("codetemplates.ini"));
        WriteBytes(ProfileFile(QStringLiteral("projects.ini")), QString::fromLatin1(kTwoProjects).arg(Work).toUtf8());
        if (!Settings.isEmpty())
            WriteBytes(ProfileFile(QStringLiteral("Pendrel.ini")), Settings);
    }
    QStringList Texts(QComboBox *Box) const
    {
        QStringList texts;
        for (int i = 0; i < Box->count(); ++i)
            texts << Box->itemText(i);
        return texts;
    }
};

} // namespace

TEST(ItemBoxes, StartUpFillsTheBoxesAndTheToDoList)
{
    ItemShell shell;
    shell.WriteItems();
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // Reading these files at start-up must not bring up a single prompt; the messages are printed
    // if it does.
    EXPECT_TRUE(shell.Prompts.Records().empty()) << shell.Prompts.Messages().join(u'|').toStdString();

    EXPECT_EQ(shell.Texts(main.cbFTPAddress), (QStringList{QStringLiteral("Home"), QStringLiteral("Shop")}));
    EXPECT_EQ(shell.Texts(main.cbprojects), (QStringList{QStringLiteral("Blog"), QStringLiteral("Shop")}));
    EXPECT_EQ(shell.Texts(main.cbsql), (QStringList{QStringLiteral("Local"), QStringLiteral("Spare")}));
    // Each item holds its record; passwords are plain in memory.
    auto *site = main.cbFTPAddress->itemData(0).value<TFTPSiteInfo *>();
    // The pointers are compared: the box item refers to the very record in the list, not to a
    // copy, so a change to the record is seen through both.
    ASSERT_EQ(site, main.FFtpSites.GetItem(0));
    EXPECT_EQ(site->Password, QStringLiteral("secret"));
    auto *connection = main.cbsql->itemData(0).value<TFTPSiteInfo7 *>();
    ASSERT_EQ(connection, main.FMysqlConnections.GetItem(0));
    EXPECT_EQ(connection->Password, QStringLiteral("password123"));
    EXPECT_EQ(main.cbprojects->itemData(1).value<TFTPSiteInfo2 *>(), main.FProjects.GetItem(1));
    // Without a stored index the box has its items but no selection.
    EXPECT_EQ(main.cbprojects->currentIndex(), -1) << "no project stored";
    EXPECT_EQ(main.cbsql->currentIndex(), -1);

    // The to-do list: seven columns, one row per item with its picture and dates as the user's
    // locale writes them.
    QTreeWidget &todo = *main.lvtodo;
    QStringList headers;
    for (int i = 0; i < todo.columnCount(); ++i)
        headers << todo.headerItem()->text(i);
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Name"), QStringLiteral("Project"), QStringLiteral("Status"),
                                    QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Notes"),
                                    QStringLiteral("File")}));
    ASSERT_EQ(todo.topLevelItemCount(), 1);
    QTreeWidgetItem *row = todo.topLevelItem(0);
    QStringList cells;
    for (int i = 0; i < 7; ++i)
        cells << row->text(i);
    // The expected dates go through the same locale call as the user's own format, so the test
    // holds under any locale.
    EXPECT_EQ(cells, (QStringList{QStringLiteral("Fix login"), QStringLiteral("Blog"), QStringLiteral("Open"),
                                  QLocale().toString(QDate(2024, 12, 16), QLocale::ShortFormat),
                                  QLocale().toString(QDate(2025, 1, 31), QLocale::ShortFormat),
                                  QStringLiteral("after the release"), QStringLiteral("/home/joe/blog/login.php")}));
    EXPECT_FALSE(row->icon(0).isNull());
    // The row carries its record in the first column, again as a pointer into the list.
    EXPECT_EQ(row->data(0, Qt::UserRole).value<TFTPSiteInfo5 *>(), main.FTodoItems.GetItem(0));
    EXPECT_TRUE(shell.Exit());
}

TEST(ItemBoxes, StartUpSelectsTheStoredProjectUnlessItsFolderViewIsGone)
{
    // The stored index is 1 in each case and only the stored root folder differs. The work folder
    // and the word rfdesktop keep the project selected, while a folder that does not exist leaves
    // the box at -1.
    const struct {
        const char *Root; // %1: the work folder
        int Selected;
    } cases[] = {
        {"%1", 1},
        {"rfdesktop", 1},
        {"%1/gone", -1},
    };
    for (const auto &c : cases) {
        ItemShell shell;
        // The inner arg() puts the work folder into the case's root, the outer one puts that root
        // into the settings text. The inner call has no effect on rfdesktop, which has no mark.
        shell.WriteItems(QStringLiteral("[projind]\nprojind=1\n[rootf]\nLMDShellFolder1.Rootfolder=%1\n")
                             .arg(QString::fromLatin1(c.Root).arg(shell.Work))
                             .toUtf8());
        shell.Start();
        TOrvishMain &main = *shell.Main;
        EXPECT_EQ(main.cbprojects->currentIndex(), c.Selected) << c.Root;
        // The project's site and address come with it.
        EXPECT_EQ(main.cbFTPAddress->currentIndex(), 1) << c.Root;
        // Shop's record names server 1 and this address. Both are filled in even where the project
        // itself is not selected.
        EXPECT_EQ(main.edftpurl->text(), QStringLiteral("http://127.0.0.1:8080/shop/")) << c.Root;
        // Exit has to come first, as the stored index is read back from the settings file
        // afterwards.
        ASSERT_TRUE(shell.Exit());
        // The fallback 7 is neither 1 nor -1, so a key that was not written fails the check
        // instead of passing by chance.
        EXPECT_EQ(TIniFile(shell.ProfileFile(QStringLiteral("Pendrel.ini")))
                      .ReadInteger(QStringLiteral("projind"), QStringLiteral("projind"), 7),
                  c.Selected)
            << c.Root;
    }
}

TEST(ItemBoxes, SaversWriteAtOnceAndReselectByNameOrAddressWithoutAChangeSignal)
{
    ItemShell shell;
    shell.WriteItems();
    shell.Start();
    TOrvishMain &main = *shell.Main;

    // Each box shows the second record's address in its first item, as a dialog leaves it after
    // the user typed a folder or host: the saver selects the record of that address.
    const struct {
        const char *Name;
        QComboBox *Box;
        std::function<bool()> Save;
        // Names and addresses are references into the live records. The second connection is
        // deleted further down, only after the loop has used them for the last time.
        const QString &SecondName;
        const QString &SecondAddress;
    } boxes[] = {
        {"projects", main.cbprojects, [&] { return main.SaveProjects(); }, main.FProjects.GetItem(1)->Name,
         main.FProjects.GetItem(1)->Address},
        {"sites", main.cbFTPAddress, [&] { return main.SaveFtpSites(); }, main.FFtpSites.GetItem(1)->Name,
         main.FFtpSites.GetItem(1)->Address},
        {"connections", main.cbsql, [&] { return main.SaveMysqlConnections(); }, main.FMysqlConnections.GetItem(1)->Name,
         main.FMysqlConnections.GetItem(1)->Address},
    };
    for (const auto &b : boxes) {
        // The first item is current but shows the second record's address. A saver that merely
        // kept the index would leave 0; the right answer is 1.
        b.Box->setCurrentIndex(0);
        b.Box->setItemText(0, b.SecondAddress);
        // Both spies are created after the box was prepared, since the setup can itself raise
        // these signals; what they count comes from the saver.
        QSignalSpy changes(b.Box, &QComboBox::currentIndexChanged);
        QSignalSpy texts(b.Box, &QComboBox::currentTextChanged);
        EXPECT_TRUE(b.Save()) << b.Name;
        EXPECT_EQ(b.Box->currentIndex(), 1) << b.Name;
        EXPECT_EQ(changes.count(), 0) << b.Name;
        EXPECT_EQ(texts.count(), 0) << b.Name;
        // The box must signal again after the save, or later selections by the user would go
        // unnoticed.
        EXPECT_FALSE(b.Box->signalsBlocked()) << b.Name;
        // A name, in any case, comes first.
        b.Box->setCurrentIndex(0);
        // Upper case makes sure that the name is matched without regard to case.
        b.Box->setItemText(0, b.SecondName.toUpper());
        EXPECT_TRUE(b.Save()) << b.Name;
        EXPECT_EQ(b.Box->currentIndex(), 1) << b.Name;
    }

    // Every saver wrote its file at once: a crash now loses nothing.
    main.FProjects.GetItem(0)->Name = QStringLiteral("Renamed");
    // Three kinds of change, each to be found in its file afterwards: a renamed record, an added
    // one and a deleted one.
    main.FTodoItems.AddNew()->Name = QStringLiteral("Second item");
    main.FMysqlConnections.Delete(1);
    EXPECT_TRUE(main.SaveProjects());
    EXPECT_TRUE(main.SaveTodoList());
    EXPECT_TRUE(main.SaveMysqlConnections());
    // Read back from the file while the shell is still running, so nothing that happens at exit
    // can have written it.
    EXPECT_EQ(TIniFile(shell.ProfileFile(QStringLiteral("projects.ini")))
                  .ReadString(QStringLiteral("Projects"), QStringLiteral("Project0.Name"), {}),
              QStringLiteral("Renamed"));
    EXPECT_EQ(TIniFile(shell.ProfileFile(QStringLiteral("todo.ini")))
                  .ReadString(QStringLiteral("todo"), QStringLiteral("todo1.name"), {}),
              QStringLiteral("Second item"));
    const QByteArray mysql = ReadBytes(shell.ProfileFile(QStringLiteral("mysql.ini")));
    EXPECT_TRUE(mysql.contains("Count=1\n"));
    // Lowering the count is not enough: the deleted connection's keys must be gone from the file
    // as well.
    EXPECT_FALSE(mysql.contains("Connection1.")) << mysql.constData();
    EXPECT_TRUE(shell.Prompts.Records().empty()) << shell.Prompts.Messages().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

TEST(ItemBoxes, FilesWithPasswordsBecomePrivateAndTheLogColoursStay)
{
    ItemShell shell;
    shell.WriteItems("[LOGCOLORS]\nError=255\nNotice=32768\n");
    // The files start out readable by others, so the 0600 found at the end must be the program's
    // doing.
    for (const char *name : {"ftp.ini", "mysql.ini", "Pendrel.ini"})
        ASSERT_EQ(::chmod(QFile::encodeName(shell.ProfileFile(QLatin1String(name))).constData(), 0644), 0);
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The file says Error and the lookup says error: the name is found regardless of case.
    EXPECT_EQ(main.FAppConfig.LogColors.GetColor(QStringLiteral("error")), 255);
    main.FFtpSites.GetItem(1)->Password = QStringLiteral("new one");
    EXPECT_TRUE(main.SaveFtpSites());
    EXPECT_TRUE(main.SaveMysqlConnections());
    ASSERT_TRUE(shell.Exit());
    // The settings file belongs here too, although no saver called above is its own: it has to be
    // private by the time the shell has exited.
    for (const char *name : {"ftp.ini", "mysql.ini", "Pendrel.ini"})
        EXPECT_EQ(ModeOf(shell.ProfileFile(QLatin1String(name))), 0600u) << name;
    const TIniFile settings(shell.ProfileFile(QStringLiteral("Pendrel.ini")));
    // Both colour lines must come through a full start and exit with the same spelling and in the
    // same order.
    EXPECT_EQ(settings.ReadSectionValues(QStringLiteral("LOGCOLORS")),
              (QStringList{QStringLiteral("Error=255"), QStringLiteral("Notice=32768")}));
    const TIniFile ftp(shell.ProfileFile(QStringLiteral("ftp.ini")));
    // With no phrase in the settings, the stored text is the password enciphered under the default
    // phrase.
    EXPECT_EQ(ftp.ReadString(QStringLiteral("SITES"), QStringLiteral("Site1.Password"), {}),
              itemcipher::EncipherPassword(QStringLiteral("new one"), QLatin1String(itemcipher::kDefaultPassPhrase)));
}

TEST(ItemBoxes, PassPhraseComesFromTheSettings)
{
    ItemShell shell;
    // The phrase has to be in the settings before Start, which already reads the stored passwords
    // with it.
    shell.WriteItems("[security]\nItemPassPhrase=my own phrase\n");
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The fixture's passwords were stored under the default phrase: they do not read as written.
    EXPECT_NE(main.FFtpSites.GetItem(0)->Password, QStringLiteral("secret"));
    // The record is given a known password, so the stored text can be compared with one enciphered
    // under the phrase from the settings.
    main.FFtpSites.GetItem(0)->Password = QStringLiteral("secret");
    EXPECT_TRUE(main.SaveFtpSites());
    EXPECT_EQ(TIniFile(shell.ProfileFile(QStringLiteral("ftp.ini")))
                  .ReadString(QStringLiteral("SITES"), QStringLiteral("Site0.Password"), {}),
              itemcipher::EncipherPassword(QStringLiteral("secret"), QStringLiteral("my own phrase")));
    EXPECT_TRUE(shell.Exit());
}

TEST(ItemBoxes, FailedSaveIsShownAndLeavesThePreviousFileWhole)
{
    ItemShell shell;
    shell.WriteItems();
    shell.Start();
    TOrvishMain &main = *shell.Main;
    const QByteArray before = ReadBytes(shell.ProfileFile(QStringLiteral("ftp.ini")));
    // The list now differs from the file, so a save that did get through would show up as changed
    // bytes below.
    main.FFtpSites.Delete(0);

    // A read-only profile; root writes there anyway, so it is also given no room for a byte.
    ASSERT_EQ(::chmod(QFile::encodeName(shell.Profile).constData(), 0500), 0);
    // The current limit is kept so that it can be restored; it applies to the whole process, not
    // just to this save.
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write merely fails and the saver can report it.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, which allows the soft one to
    // be raised again.
    tiny.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // The result is only stored here. Limit, signal handler and permissions are put back before
    // anything is checked, so a failing check cannot leave them in place.
    const bool saved1 = main.SaveFtpSites();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    ::chmod(QFile::encodeName(shell.Profile).constData(), 0700);

    EXPECT_FALSE(saved1);
    // Exactly one message, and the assertion guards the index used below.
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_EQ(shell.Prompts.Records()[0].Type, mtError);
    EXPECT_TRUE(shell.Prompts.Records()[0].Text.contains(QStringLiteral("ftp.ini")))
        << shell.Prompts.Records()[0].Text.toStdString();
    // Byte for byte the old file, still with the site that was deleted in memory.
    EXPECT_EQ(ReadBytes(shell.ProfileFile(QStringLiteral("ftp.ini"))), before);
    // Hidden files are listed too, so a leftover whose name starts with a dot would also be found.
    EXPECT_EQ(QDir(shell.Profile).entryList({QStringLiteral("*ftp*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ftp.ini")})
        << "no temporary file is left";
    EXPECT_TRUE(shell.Exit());
}

TEST(ItemBoxes, CtrlJOffersTheTemplatesOfTheTemplateFile)
{
    ItemShell shell;
    shell.WriteItems();
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // The file's templates come first, the snippets after them.
    const std::vector<TSnippet> snippets = TSnippetStore::StarterSet();
    // Two templates from the fixture file plus one for each starter snippet.
    ASSERT_EQ(main.TemplatePopup1->Templates()->Count(), 2 + int(snippets.size()));
    // Index 1 is the file's last template and index 2 the first snippet, which pins down the order
    // at the point where the two groups meet.
    EXPECT_EQ(main.TemplatePopup1->Templates()->GetItems(1)->Name(), QStringLiteral("sw"));
    EXPECT_EQ(main.TemplatePopup1->Templates()->GetItems(2)->Name(), snippets.front().Name);
    TCodeTemplate *fe = main.TemplatePopup1->Templates()->GetItems(0);
    EXPECT_EQ(fe->Name(), QStringLiteral("fe"));
    EXPECT_EQ(fe->Description(), QStringLiteral("foreach loop"));
    ASSERT_EQ(fe->Code()->Count(), 3);
    EXPECT_EQ(fe->Code()->Strings(1), QStringLiteral("|"));

    TEditorFrame *frame = shell.Active();
    ASSERT_NE(frame, nullptr);
    TSyntaxMemo *memo = frame->EditorMaster;
    // A word that names a template expands it.
    memo->SetText(QStringLiteral("<?php\nsw\n"));
    // Directly behind "sw", where the caret stands after typing the word.
    memo->SetCaretPos(QPoint(2, 1));
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_J, Qt::ControlModifier);
    QApplication::processEvents();
    // Line ends are brought to one form, so the comparison does not depend on which kind the
    // editor returns.
    EXPECT_EQ(memo->GetText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              QStringLiteral("<?php\nswitch ($value) {\n}\n"));

    // No word: the list offers the file's templates.
    memo->SetText(QStringLiteral("<?php\n\n"));
    // The second line is empty, so there is no word to expand and the list has to open instead.
    memo->SetCaretPos(QPoint(0, 1));
    QTest::keyClick(memo, Qt::Key_J, Qt::ControlModifier);
    QApplication::processEvents();
    // The entries are read only if the list is really open.
    ASSERT_TRUE(main.TemplatePopup1->IsShowing());
    QStringList offered;
    for (int i = 0; i < main.TemplatePopup1->GetListBox()->Count(); ++i)
        offered << main.TemplatePopup1->EntryTemplate(i)->Name();
    EXPECT_TRUE(offered.contains(QStringLiteral("fe"))) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("sw"))) << offered.join(u',').toStdString();
    // Closes the list before the document is marked unmodified and the shell exits.
    QTest::keyClick(memo, Qt::Key_Escape);
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
