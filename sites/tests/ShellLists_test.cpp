// The local folder views of Local disc and Computer driven as a user drives them: filters, double
// clicks, renaming in place, the desktop button and the order of selected files.
#include "SitesTestSupport.h"

#include "FileFilters.h"

#include <QHeaderView>
#include <QMimeData>

using namespace sitestest;

namespace {

// Builds a folder of six small files, starts the real main window on it as a project, and checks
// how the Local disc and Computer views list, open, rename and hand out those files. Each test
// makes its own Lists, so nothing carries over from one test to the next. The helpers find an
// entry by name, turn it into a model index and send mouse or key events to the list. Listings
// follow the disk with a delay, so tests wait for an entry before they act on one that was just
// created or renamed.
struct Lists : ProjectsShell {
    QString Folder;
    Lists()
    {
        // MakeFolder writes each file's own name into it as content, which later lets a test tell
        // which file was opened or overwritten. index.php and INDEX.PHP differ by case alone, so
        // the folder needs a case-sensitive file system: elsewhere the second write would land in
        // the first file and five entries would remain.
        Folder = MakeFolder(QStringLiteral("site"), {QStringLiteral("index.php"), QStringLiteral("INDEX.PHP"),
                                                     QStringLiteral("a.js"), QStringLiteral("style.css"),
                                                     QStringLiteral("notes"), QStringLiteral("README")});
        Start();
        Main->ShowToolPage(0);
        NewProject(QStringLiteral("site"), Folder);
        QApplication::processEvents();
    }
    TShellList *List() const { return LocalDisc()->List(); }
    // Rows are counted under the list's root index, so the index has to be built with that parent.
    // An unlisted name gives an invalid index, which callers must check.
    QModelIndex Row(const QString &Name) const
    {
        const int row = LocalDisc()->RowOf(Name);
        return row < 0 ? QModelIndex() : List()->model()->index(row, 0, List()->rootIndex());
    }
    // RowOf is asked again and again while events run, for up to ten seconds; false means the
    // entry never showed up.
    bool WaitListed(const QString &Name) const
    {
        return QTest::qWaitFor([&] { return LocalDisc()->RowOf(Name) >= 0; }, 10000);
    }
    void DoubleClick(const QString &Name)
    {
        const QModelIndex index = Row(Name);
        // A fatal assertion leaves this helper alone, and the calling test runs on to its own
        // checks.
        ASSERT_TRUE(index.isValid()) << Name.toStdString();
        // visualRect is in viewport coordinates, so the entry has to be scrolled into view before
        // its centre can be clicked.
        List()->scrollTo(index);
        const QPoint at = List()->visualRect(index).center();
        // A user's double click: a click, then the second press arriving as a double click.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // Renames in place: F2 on the entry, the new name typed, Enter.
    void RenameInPlace(const QString &Name, const QString &NewName)
    {
        const QModelIndex index = Row(Name);
        ASSERT_TRUE(index.isValid()) << Name.toStdString();
        List()->setFocus();
        List()->setCurrentIndex(index);
        QTest::keyClick(List(), Qt::Key_F2);
        // F2 moves the focus into the in-place editor. If editing did not start, the focused
        // widget is no line edit and the cast gives null, which the next check catches.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selecting everything makes the typed name replace the old one whole, extension included,
        // whatever the editor had preselected.
        editor->selectAll();
        QTest::keyClicks(editor, NewName);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
};

} // namespace

TEST(LocalLists, EachFilterChoiceShowsItsFiles)
{
    Lists shell;
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.LocalDisc(), shell.Folder));
    const QStringList none;
    // ListedNames sorts by character code, so capitals come before small letters: INDEX.PHP,
    // README, then a.js.
    const QStringList php{"INDEX.PHP", "index.php"};
    const QStringList supported{"INDEX.PHP", "a.js", "index.php", "style.css"};
    const QStringList all{"INDEX.PHP", "README", "a.js", "index.php", "notes", "style.css"};
    // Indexed by the position of the choice in the filter box: 0 is the supported files, 1 the PHP
    // files, 3 a.js, 5 style.css and 12 everything. The choices marked none match no file in this
    // folder.
    const QStringList expected[] = {supported, php, none, {"a.js"}, none, {"style.css"}, none,
                                    none,      none, none, none,      none, all};
    // The loop below uses one index for both the box and this table, so a choice added to or taken
    // from LocalFileChoices must stop the test here.
    ASSERT_EQ(std::size(expected), LocalFileChoices().size());
    // The start choice is "All supported files".
    EXPECT_EQ(shell.Box("cbFilesfilter2")->currentIndex(), 0);
    EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), supported);
    for (int choice = 0; choice < int(std::size(expected)); ++choice) {
        shell.Choose(shell.Box("cbFilesfilter2"), choice);
        EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), expected[choice])
            << shell.Box("cbFilesfilter2")->itemText(choice).toStdString();
    }
    // Folders show whatever the filter.
    shell.Choose(shell.Box("cbFilesfilter2"), 4);
    // Choice 4 matches none of the six files, so the new folder is the single entry left. It is
    // made after the view was loaded, hence the wait.
    const QString sub = shell.MakeFolder(QStringLiteral("site/sub"));
    ASSERT_TRUE(shell.WaitListed(QStringLiteral("sub")));
    EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), QStringList{QStringLiteral("sub")});
    // The Computer page filters the same way, on its own box.
    shell.Choose(shell.Box("cbFilesfilter"), 12);
    ASSERT_TRUE(shell.Computer()->SetRoot(shell.Folder));
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.Computer(), shell.Folder));
    // Appending keeps the list sorted, because "sub" comes after "style.css".
    EXPECT_EQ(ProjectsShell::ListedNames(shell.Computer()), all + QStringList{QStringLiteral("sub")});
}

TEST(LocalLists, ReportColumns)
{
    Lists shell;
    QStringList shown;
    const QHeaderView *header = shell.List()->header();
    // Walks the columns by their place on screen and maps each to its logical index, so the order
    // a user sees is what gets compared.
    for (int visual = 0; visual < header->count(); ++visual)
        shown << shell.List()->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    EXPECT_EQ(shown, (QStringList{"Name", "Type", "Size", "Attr", "Date Modified"}));
}

TEST(LocalLists, DoubleClickOpensFilesAndEntersFolders)
{
    Lists shell;
    const QString sub = shell.MakeFolder(QStringLiteral("site/sub"), {QStringLiteral("inner.php")});
    ASSERT_TRUE(shell.WaitListed(QStringLiteral("index.php")));
    shell.DoubleClick(QStringLiteral("index.php"));
    ASSERT_NE(shell.Active(), nullptr);
    EXPECT_EQ(shell.Active()->FFileName, shell.Folder + QStringLiteral("/index.php"));
    // The content is the file's name in its own case, so opening INDEX.PHP by mistake would fail
    // here.
    EXPECT_EQ(shell.Text(shell.Active()), QStringLiteral("index.php"));

    ASSERT_TRUE(shell.WaitListed(QStringLiteral("sub")));
    shell.DoubleClick(QStringLiteral("sub"));
    EXPECT_EQ(shell.LocalDisc()->CurrentFolder(), sub);
    // The current folder has already changed at this point, but its entries may still be loading;
    // ListedNames needs them complete.
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.LocalDisc(), sub));
    EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), QStringList{QStringLiteral("inner.php")});
    const auto *treeModel = static_cast<TFolderTreeModel *>(shell.LocalDisc()->Tree()->model());
    EXPECT_EQ(treeModel->FilePath(shell.LocalDisc()->Tree()->currentIndex()), sub);
}

TEST(LocalLists, RenameInPlace)
{
    Lists shell;
    ASSERT_TRUE(shell.WaitListed(QStringLiteral("a.js")));
    shell.RenameInPlace(QStringLiteral("a.js"), QStringLiteral("b.js"));
    EXPECT_TRUE(QFileInfo::exists(shell.Folder + QStringLiteral("/b.js")));
    EXPECT_FALSE(QFileInfo::exists(shell.Folder + QStringLiteral("/a.js")));
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty());

    // A name that is taken is refused with the system's reason; both files stay as they were.
    shell.Prompts << mrOk;
    ASSERT_TRUE(shell.WaitListed(QStringLiteral("b.js")));
    shell.RenameInPlace(QStringLiteral("b.js"), QStringLiteral("style.css"));
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    // The reason is taken from strerror, so the comparison holds in whatever language the system
    // reports errors.
    EXPECT_EQ(shell.Prompts.Messages().first(),
              QStringLiteral("Cannot rename b.js: ") + QString::fromLocal8Bit(std::strerror(EEXIST)));
    EXPECT_EQ(shelltest::ReadBytes(shell.Folder + QStringLiteral("/style.css")), QByteArray("style.css"));
    // b.js still holds "a.js", the name it was created under; with the check above, this shows
    // that neither file replaced the other.
    EXPECT_EQ(shelltest::ReadBytes(shell.Folder + QStringLiteral("/b.js")), QByteArray("a.js"));
}

TEST(LocalLists, DesktopButtonGoesBackToTheRoot)
{
    Lists shell;
    // Moves the root away from the desktop first, so that the button has something to change.
    ASSERT_TRUE(shell.Computer()->SetRoot(shell.Folder));
    ASSERT_FALSE(shell.Computer()->AtDesktop());
    auto *desktop = shell.Main->findChild<QAction *>(QStringLiteral("boxdesktop"));
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->toolTip(), QStringLiteral("Desktop"));
    desktop->trigger();
    EXPECT_TRUE(shell.Computer()->AtDesktop());
    // At the desktop Root gives this fixed word and not a path; the folder actually shown comes
    // from CurrentFolder.
    EXPECT_EQ(shell.Computer()->Root(), QStringLiteral("rfdesktop"));
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_EQ(shell.Computer()->CurrentFolder(), home);
    auto *tree = shell.Computer()->Tree();
    auto *treeModel = static_cast<TFolderTreeModel *>(tree->model());
    // The tree still starts at the file system root, with the home folder selected and expanded
    // inside it.
    EXPECT_EQ(treeModel->FilePath(tree->rootIndex()), QDir::rootPath());
    EXPECT_EQ(treeModel->FilePath(tree->currentIndex()), home);
    EXPECT_TRUE(tree->isExpanded(tree->currentIndex()));
}

TEST(LocalLists, SelectedFilesComeInListOrder)
{
    Lists shell;
    shell.Choose(shell.Box("cbFilesfilter2"), 12);
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.LocalDisc(), shell.Folder));
    // Rows up to 4 are clicked below, so all six files must be listed first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.LocalDisc()->ListedPaths().size() == 6; }, 10000));
    const QStringList listed = shell.LocalDisc()->ListedPaths();
    // Picked from the bottom up with Ctrl.
    for (int row : {4, 1, 2}) {
        const QModelIndex index = shell.List()->model()->index(row, 0, shell.List()->rootIndex());
        QTest::mouseClick(shell.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          shell.List()->visualRect(index).center());
    }
    EXPECT_EQ(shell.LocalDisc()->SelectedPaths(), (QStringList{listed[1], listed[2], listed[4]}));

    // Dragged out, they travel as file URLs.
    QModelIndexList rows = shell.List()->selectionModel()->selectedRows();
    // mimeData hands the object over to the caller, so the unique_ptr frees it.
    std::unique_ptr<QMimeData> dragged(shell.List()->model()->mimeData(rows));
    ASSERT_NE(dragged, nullptr);
    QStringList urls;
    for (const QUrl &url : dragged->urls())
        urls << url.toLocalFile();
    // Both sides are sorted because selectedRows promises no list order; here the set of files
    // counts.
    urls.sort();
    QStringList expected{listed[1], listed[2], listed[4]};
    expected.sort();
    EXPECT_EQ(urls, expected);
    EXPECT_TRUE(shell.List()->model()->flags(rows.first()) & Qt::ItemIsDragEnabled);
}
