// The to-do page on the real main window: entries added, edited and deleted through the entry
// dialog, their files opened, the double-click options and views, and what survives a restart.
#include "SitesTestSupport.h"

#include "FileFilters.h"
#include "TodoDialog.h"
#include "TodoList.h"
#include "TodoView.h"

#include <QDateEdit>
#include <QListView>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>

namespace {

using sitestest::ProjectsShell;

struct TodoShell : ProjectsShell {
    TTodoList *Todo() const { return TodoListOf(*Main); }
    QTreeWidget *Rows() const { return Main->lvtodo; }

    // The page as a user reaches it: View > ToDo List, with a document open so that the list
    // takes clicks.
    void StartOnPage()
    {
        Start();
        Main->NewFrame();
        Trigger("oDoList1");
    }

    // The entry dialog answers: Fill types into it, then Button is clicked.
    void AnswerEntry(std::function<void(TForm3 &)> Fill, const char *Button)
    {
        // This only queues the answer; nothing is typed until a command opens the dialog. With an
        // empty Fill the fields stay untouched and the button is clicked straight away.
        AnswerWith<TForm3>(std::move(Fill), Button);
    }
    static void TypeIntoCombo(QComboBox *Box, const QString &Text)
    {
        TypeInto(Box->lineEdit(), Text);
    }
    // Adds an entry through the dialog from start to finish. Name and File are captured by value
    // because the queued answer holds its own copies. With the default File the field is cleared
    // and nothing typed, so the entry has no file.
    void NewEntry(const QString &Name, const QString &File = {})
    {
        AnswerEntry(
            [Name, File](TForm3 &Dialog) {
                TypeInto(Dialog.edName, Name);
                TypeInto(Dialog.edfile, File);
            },
            "btnOK");
        Todo()->TBXItem4->trigger();
        QApplication::processEvents();
    }

    QRect RowRect(int Row) const
    {
        // The rectangle is in viewport coordinates, which is why the clicks below go to the
        // viewport and not to the tree itself.
        return Rows()->visualItemRect(Rows()->topLevelItem(Row));
    }
    void ClickRow(int Row)
    {
        QTest::mouseClick(Rows()->viewport(), Qt::LeftButton, {}, RowRect(Row).center());
        QApplication::processEvents();
    }
    void DoubleClickRow(int Row)
    {
        // The first click selects the row, and its events are processed before the double click
        // follows; the row's place is then worked out again.
        ClickRow(Row);
        QTest::mouseDClick(Rows()->viewport(), Qt::LeftButton, {}, RowRect(Row).center());
        QApplication::processEvents();
    }
    QStringList RowTexts(int Row) const
    {
        QStringList texts;
        for (int column = 0; column < Rows()->columnCount(); ++column)
            texts << Rows()->topLevelItem(Row)->text(column);
        return texts;
    }
    QStringList RowNames() const
    {
        QStringList names;
        for (int i = 0; i < Rows()->topLevelItemCount(); ++i)
            names << Rows()->topLevelItem(i)->text(0);
        return names;
    }

    // todo.ini as it is on disk.
    std::vector<TFTPSiteInfo5> Stored() const
    {
        // A new ini object reads the file as it is now, so the result can't come from entries the
        // window merely holds in memory.
        TMemIniFile ini(ProfileFile(QStringLiteral("todo.ini")));
        TFTPSiteList<TFTPSiteInfo5> list;
        itemfiles::ReadTodoItems(ini, list, QDate::currentDate());
        std::vector<TFTPSiteInfo5> items;
        for (int i = 0; i < list.GetCount(); ++i)
            items.push_back(*list.GetItem(i));
        return items;
    }
    QStringList StoredNames() const
    {
        QStringList names;
        for (const TFTPSiteInfo5 &item : Stored())
            names << item.Name;
        return names;
    }
};

QString Short(QDate Date)
{
    // Builds the expected date text with the default locale, so the row checks do not depend on
    // one country's date format.
    return QLocale().toString(Date, QLocale::ShortFormat);
}

TEST(TodoEntries, NewEntryStartsEmptyAndOkStoresEveryField)
{
    TodoShell shell;
    shell.StartOnPage();
    const QDate today = QDate::currentDate();
    struct {
        QString Name, File, Project, Priority, Status, Notes;
        // Complete starts at -1 and DeleteEnabled at true, the opposite of what is expected, and
        // the dates start invalid. If the dialog never opened, those checks would fail even though
        // the empty strings would pass.
        int Complete = -1;
        QDate Start, End;
        bool DeleteEnabled = true;
    } seen;
    // The two dates differ in year part, month and day order, so a swap of start and end would be
    // noticed in the row and in the file.
    const QDate start(2026, 3, 4), end(2026, 5, 6);
    // Capturing the locals by reference works because the answer runs inside the trigger call
    // below, while they still exist.
    shell.AnswerEntry(
        [&](TForm3 &Dialog) {
            // The fields are read before any typing, so this records the dialog as a new entry
            // presents it.
            seen = {Dialog.edName->text(),    Dialog.edfile->text(),    Dialog.edproject->currentText(),
                    Dialog.edPrority->currentText(), Dialog.edStatus->currentText(), Dialog.edNotes->text(),
                    Dialog.edComplete->value(), Dialog.edStart->date(),  Dialog.edEnd->date(),
                    Dialog.btnDelete->isEnabled()};
            ProjectsShell::TypeInto(Dialog.edName, QStringLiteral("Fix login"));
            ProjectsShell::TypeInto(Dialog.edfile, QStringLiteral("/srv/site/login.php"));
            TodoShell::TypeIntoCombo(Dialog.edproject, QStringLiteral("Shop"));
            TodoShell::TypeIntoCombo(Dialog.edPrority, QStringLiteral("a.High"));
            TodoShell::TypeIntoCombo(Dialog.edStatus, QStringLiteral("Testing"));
            // The spin box is typed into like any other field; without the selection the digits
            // would be added to the 0 already there.
            Dialog.edComplete->selectAll();
            QTest::keyClicks(Dialog.edComplete, QStringLiteral("40"));
            Dialog.edStart->setDate(start);
            Dialog.edEnd->setDate(end);
            ProjectsShell::TypeInto(Dialog.edNotes, QStringLiteral("after the release"));
        },
        "btnOK");
    shell.Todo()->TBXItem4->trigger();
    QApplication::processEvents();

    EXPECT_TRUE(seen.Name.isEmpty() && seen.File.isEmpty() && seen.Project.isEmpty() && seen.Priority.isEmpty()
                && seen.Status.isEmpty() && seen.Notes.isEmpty());
    EXPECT_EQ(seen.Complete, 0);
    EXPECT_EQ(seen.Start, today);
    EXPECT_EQ(seen.End, today);
    EXPECT_FALSE(seen.DeleteEnabled);

    ASSERT_EQ(shell.Rows()->topLevelItemCount(), 1);
    // The row has seven columns: name, project, status, start, end, notes and file. Priority and
    // completion are not among them, so the stored entry below is where those two are checked.
    EXPECT_EQ(shell.RowTexts(0), (QStringList{"Fix login", "Shop", "Testing", Short(start), Short(end),
                                              "after the release", "/srv/site/login.php"}));
    const auto stored = shell.Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, "Fix login");
    EXPECT_EQ(stored[0].File, "/srv/site/login.php");
    EXPECT_EQ(stored[0].Project, "Shop");
    EXPECT_EQ(stored[0].Priority, "a.High");
    EXPECT_EQ(stored[0].Status, "Testing");
    EXPECT_EQ(stored[0].Complete, 40);
    EXPECT_EQ(stored[0].Start, start);
    EXPECT_EQ(stored[0].End, end);
    EXPECT_EQ(stored[0].Notes, "after the release");
}

TEST(TodoEntries, CancelOrCloseBoxLeavesListAndFileAsTheyWere)
{
    TodoShell shell;
    shell.StartOnPage();
    shell.NewEntry(QStringLiteral("first"));
    const QByteArray before = shelltest::ReadBytes(shell.ProfileFile(QStringLiteral("todo.ini")));
    // An empty file here would make the final comparison of bytes meaningless.
    ASSERT_FALSE(before.isEmpty());

    // A name is typed before Cancel, so that there is something to lose.
    shell.AnswerEntry([](TForm3 &Dialog) { ProjectsShell::TypeInto(Dialog.edName, QStringLiteral("dropped")); },
                      "btnCancel");
    shell.Todo()->TBXItem4->trigger();
    // The close box answers no button at all.
    shell.Prompts.Add(TScriptedAnswer::Act([](QObject *Dialog) -> TModalResult {
        qobject_cast<TForm3 *>(Dialog)->reject();
        return mrNone;
    }));
    shell.Todo()->TBXItem4->trigger();
    QApplication::processEvents();

    EXPECT_EQ(shell.RowNames(), QStringList{"first"});
    // The row, the list in memory and the file are checked separately, since a cancelled entry
    // could be left behind in any of them.
    EXPECT_EQ(shell.Main->FTodoItems.GetCount(), 1);
    EXPECT_EQ(shelltest::ReadBytes(shell.ProfileFile(QStringLiteral("todo.ini"))), before);
}

TEST(TodoEntries, EditChangesTheRowAndDeleteMovesTheNextRowsUp)
{
    TodoShell shell;
    shell.StartOnPage();
    for (const char *name : {"one", "two", "three"})
        shell.NewEntry(QLatin1String(name));

    // Editing works on the selected row, so the middle one is clicked to make a wrong row visible
    // on either side.
    shell.ClickRow(1);
    QString shownName;
    shell.AnswerEntry(
        [&shownName](TForm3 &Dialog) {
            // Read before the new name is typed: it shows that the dialog opened on the clicked
            // entry.
            shownName = Dialog.edName->text();
            EXPECT_TRUE(Dialog.btnDelete->isEnabled());
            ProjectsShell::TypeInto(Dialog.edName, QStringLiteral("two, renamed"));
        },
        "btnOK");
    shell.Todo()->medittodo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shownName, "two");
    EXPECT_EQ(shell.RowNames(), (QStringList{"one", "two, renamed", "three"}));
    EXPECT_EQ(shell.StoredNames(), (QStringList{"one", "two, renamed", "three"}));

    shell.ClickRow(0);
    // The null Fill skips the typing, and the answer goes straight to the Delete button.
    shell.AnswerEntry(nullptr, "btnDelete");
    shell.Todo()->medittodo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shell.RowNames(), (QStringList{"two, renamed", "three"}));
    // The file must follow the same order as the rows: after the first entry is deleted, "two,
    // renamed" stands at the top of both.
    EXPECT_EQ(shell.StoredNames(), (QStringList{"two, renamed", "three"}));
}

TEST(TodoEntries, EditAndOpenAreEnabledExactlyWhileARowIsSelected)
{
    TodoShell shell;
    shell.StartOnPage();
    TTodoList *todo = shell.Todo();
    // Reads both commands at once, so every step below checks that they change together.
    const auto enabled = [todo] { return std::pair{todo->medittodo->isEnabled(), todo->mfiletodo->isEnabled()}; };
    EXPECT_EQ(enabled(), std::pair(false, false));
    shell.NewEntry(QStringLiteral("one"));
    // Adding an entry does not select it, so both commands stay disabled until the row is clicked.
    EXPECT_EQ(enabled(), std::pair(false, false));
    shell.ClickRow(0);
    EXPECT_EQ(enabled(), std::pair(true, true));
    shell.Rows()->clearSelection();
    EXPECT_EQ(enabled(), std::pair(false, false));
    // New ToDo clears the selection, whatever the dialog answers.
    shell.ClickRow(0);
    shell.AnswerEntry(nullptr, "btnCancel");
    todo->TBXItem4->trigger();
    EXPECT_EQ(enabled(), std::pair(false, false));
}

TEST(TodoOpen, AnExistingFileOpensAMissingOneIsReported)
{
    TodoShell shell;
    const QString present = shell.WorkFile(QStringLiteral("present.php"));
    shelltest::WriteBytes(present, "<?php echo 1;");
    const QString missing = shell.WorkFile(QStringLiteral("gone.php"));
    shell.StartOnPage();
    shell.NewEntry(QStringLiteral("present"), present);
    shell.NewEntry(QStringLiteral("missing"), missing);
    // Counted after both entries are made, so that a document opened for the missing file would
    // change the number.
    const int frames = shell.Main->GetFrameCount();

    // Row 1 is the missing file, as it was added second. It goes first so that the later success
    // is checked with one message already recorded.
    shell.ClickRow(1);
    shell.Todo()->mfiletodo->trigger();
    EXPECT_EQ(shell.Prompts.Messages(),
              QStringList{QStringLiteral("File %1 was moved or renamed or doesn't exist").arg(missing)});
    EXPECT_EQ(shell.Main->GetFrameCount(), frames);

    shell.ClickRow(0);
    shell.Todo()->mfiletodo->trigger();
    ASSERT_NE(shell.Active(), nullptr);
    EXPECT_EQ(shell.Active()->FFileName, present);
    // Still the one message from the missing file: opening the present one asked nothing.
    EXPECT_EQ(shell.Prompts.Messages().size(), 1);
}

TEST(TodoOpen, DoubleClickFollowsTheChosenOption)
{
    TodoShell shell;
    const QString file = shell.WorkFile(QStringLiteral("page.php"));
    shelltest::WriteBytes(file, "<?php");
    shell.StartOnPage();
    TTodoList *todo = shell.Todo();
    // A fresh profile starts with opening the file on double click; the two options exclude each
    // other.
    EXPECT_TRUE(todo->mtodofiliopen->isChecked());
    EXPECT_FALSE(todo->mtododbclick->isChecked());
    shell.NewEntry(QStringLiteral("page"), file);

    // Open ToDo on Double Click: the dialog, though the entry has a file.
    todo->mtododbclick->trigger();
    EXPECT_TRUE(todo->mtododbclick->isChecked());
    EXPECT_FALSE(todo->mtodofiliopen->isChecked());
    // The dialog case below must open no document, so the count is taken just before it.
    const int frames = shell.Main->GetFrameCount();
    shell.AnswerEntry(nullptr, "btnCancel");
    shell.DoubleClickRow(0);
    // Nothing left in the queue means the Cancel answer was used, and so that the double click did
    // open a dialog.
    EXPECT_EQ(shell.Prompts.Remaining(), 0u);
    ASSERT_FALSE(shell.Prompts.Records().empty());
    EXPECT_EQ(shell.Prompts.Records().back().Text, "Form3");
    EXPECT_EQ(shell.Main->GetFrameCount(), frames);

    // Open file on Double Click: the file.
    todo->mtodofiliopen->trigger();
    EXPECT_TRUE(todo->mtodofiliopen->isChecked());
    EXPECT_FALSE(todo->mtododbclick->isChecked());
    // No answer is queued for the second double click. An unchanged count of records shows that
    // the file opened without a dialog.
    const size_t asked = shell.Prompts.Records().size();
    shell.DoubleClickRow(0);
    EXPECT_EQ(shell.Prompts.Records().size(), asked);
    ASSERT_NE(shell.Active(), nullptr);
    EXPECT_EQ(shell.Active()->FFileName, file);
}

TEST(TodoProjects, TheBoxListsProjectsIniOnDiskAndLeavesTheMainBoxAlone)
{
    TodoShell shell;
    shell.StartOnPage();
    // Opens the new entry dialog, reads its project names and cancels, so no entry is left behind.
    // Since the dialog is opened anew on each call, a second call can see projects added after the
    // first.
    const auto listed = [&shell] {
        QStringList names;
        shell.AnswerEntry(
            [&names](TForm3 &Dialog) {
                for (int i = 0; i < Dialog.edproject->count(); ++i)
                    names << Dialog.edproject->itemText(i);
            },
            "btnCancel");
        shell.Todo()->TBXItem4->trigger();
        return names;
    };
    // Without a projects.ini on disk the box must simply be empty.
    ASSERT_FALSE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("projects.ini"))));
    EXPECT_TRUE(listed().isEmpty());

    shell.NewProject(QStringLiteral("Shop"), shell.MakeFolder(QStringLiteral("shop")));
    shell.NewProject(QStringLiteral("Blog"), shell.MakeFolder(QStringLiteral("blog")));
    QComboBox *box = shell.Main->cbprojects;
    // Names, chosen index and project count of the main box are noted before the dialog opens, to
    // be compared with their state afterwards.
    QStringList mainNames;
    for (int i = 0; i < box->count(); ++i)
        mainNames << box->itemText(i);
    const int chosen = box->currentIndex();
    const int projects = shell.Main->FProjects.GetCount();

    // The expected names come from the file in its own order, so the comparison covers the order
    // as well as the names.
    QStringList expected;
    for (const TFTPSiteInfo2 &project : shell.StoredProjects())
        expected << project.Name;
    EXPECT_EQ(listed(), expected);
    // Makes sure the match above was not between two empty lists.
    EXPECT_TRUE(expected.contains("Shop") && expected.contains("Blog"));

    QStringList mainAfter;
    for (int i = 0; i < box->count(); ++i)
        mainAfter << box->itemText(i);
    EXPECT_EQ(mainAfter, mainNames);
    EXPECT_EQ(box->currentIndex(), chosen);
    EXPECT_EQ(shell.Main->FProjects.GetCount(), projects);
}

TEST(TodoProjects, BrowseOffersTheLocalFilters)
{
    TodoShell shell;
    shell.StartOnPage();
    const QString picked = shell.WorkFile(QStringLiteral("picked.php"));
    // Clicking the browse button opens a file prompt while the entry dialog is still up. The
    // entry's answer is therefore queued first and the file choice second, in the order in which
    // they are asked.
    shell.AnswerEntry([](TForm3 &Dialog) { QTest::mouseClick(Dialog.edfileButton, Qt::LeftButton); }, "btnOK");
    shell.Prompts.Add(TScriptedAnswer::Choose({picked}));
    shell.Todo()->TBXItem4->trigger();
    QApplication::processEvents();

    const TPromptRecord *browse = nullptr;
    // The entry dialog is recorded as well, so the file prompt is picked out by its kind.
    for (const TPromptRecord &record : shell.Prompts.Records())
        if (record.Kind == TPromptKind::OpenFile)
            browse = &record;
    ASSERT_NE(browse, nullptr);
    // The filter is one string of captions and patterns in turn, parted by bars. Choice i has its
    // caption at 2i and its pattern at 2i + 1, so choice 3 takes parts 6 and 7.
    const QStringList parts = browse->Request.Filter.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), int(LocalFileChoices().size()) * 2);
    for (size_t i = 0; i < LocalFileChoices().size(); ++i) {
        EXPECT_EQ(parts[int(i) * 2], QString::fromUtf8(LocalFileChoices()[i].Caption));
        EXPECT_EQ(parts[int(i) * 2 + 1], QLatin1String(LocalFileChoices()[i].Filter));
    }
    // Column 6 is the file column: the picked path went into the dialog's field and was stored
    // with OK.
    EXPECT_EQ(shell.RowTexts(0).at(6), picked);
}

TEST(TodoViews, TheClickedViewIsTheOnlyOneChecked)
{
    TodoShell shell;
    shell.StartOnPage();
    TTodoList *todo = shell.Todo();
    const auto checks = [todo] {
        return QList<bool>{todo->TBXItem6->isChecked(), todo->TBXItem7->isChecked(), todo->TBXItem8->isChecked()};
    };
    todo->TBXItem8->trigger();
    // Triggered a second time on purpose: a plain checkable action would switch itself off, but
    // the current view must stay checked.
    todo->TBXItem8->trigger();
    EXPECT_EQ(checks(), (QList<bool>{false, false, true}));
    EXPECT_EQ(todo->View->ViewStyle(), TTodoView::vsReport);
    EXPECT_EQ(todo->View->currentWidget(), shell.Rows());

    todo->TBXItem6->trigger();
    EXPECT_EQ(checks(), (QList<bool>{true, false, false}));
    EXPECT_EQ(todo->View->ViewStyle(), TTodoView::vsIcon);
    // The icon and list views share this one widget and differ by its view mode, while the report
    // view is the tree.
    EXPECT_EQ(todo->View->currentWidget(), todo->View->Items());
    EXPECT_EQ(todo->View->Items()->viewMode(), QListView::IconMode);

    todo->TBXItem7->trigger();
    EXPECT_EQ(checks(), (QList<bool>{false, true, false}));
    EXPECT_EQ(todo->View->ViewStyle(), TTodoView::vsList);
    EXPECT_EQ(todo->View->Items()->viewMode(), QListView::ListMode);
}

TEST(TodoViews, ToDoListShowsTheBottomPaneOnItsFirstPage)
{
    TodoShell shell;
    shell.Start();
    ASSERT_TRUE(shell.Main->syntpanel->isHidden());
    // Leaves another page in front, so that the command has to go back to the first one.
    shell.Main->pcTodo->setCurrentIndex(2);
    shell.Trigger("oDoList1");
    EXPECT_TRUE(shell.Main->syntpanel->isVisible());
    EXPECT_EQ(shell.Main->pcTodo->currentIndex(), 0);

    // Dragged shut, then hidden: the command brings it back at a usable height.
    auto *splitter = qobject_cast<QSplitter *>(shell.Main->syntpanel->parentWidget());
    ASSERT_NE(splitter, nullptr);
    QList<int> sizes = splitter->sizes();
    // The first pane takes over the height of the second and the total stays the same: 400 and 150
    // would become 550 and 0.
    sizes[0] += sizes[1];
    sizes[1] = 0;
    splitter->setSizes(sizes);
    shell.Main->syntpanel->hide();
    shell.Main->pcTodo->setCurrentIndex(1);
    shell.Trigger("oDoList1");
    EXPECT_TRUE(shell.Main->syntpanel->isVisible());
    // Showing the pane again is not enough, as it would come back with the height of 0 it was left
    // with.
    EXPECT_GT(splitter->sizes().at(1), 0);
    EXPECT_EQ(shell.Main->pcTodo->currentIndex(), 0);
}

TEST(TodoViews, ViewStyleAndDoubleClickOptionComeBackAfterARestart)
{
    // Declared before both shells so that it outlives them; the temporary folder is deleted when
    // this object goes.
    QTemporaryDir profile;
    {
        TodoShell shell;
        // The profile is set before the start, here and below, so both runs work on the same
        // folder.
        shell.Profile = profile.path();
        shell.StartOnPage();
        // Both settings are moved off their starting values, or the second run could pass without
        // anything having been saved.
        shell.Todo()->TBXItem7->trigger();
        shell.Todo()->mtododbclick->trigger();
        // The first window must have closed properly before the second reads the profile; the
        // inner block also destroys the first shell by then.
        ASSERT_TRUE(shell.Exit());
    }
    TodoShell shell;
    shell.Profile = profile.path();
    shell.Start();
    TTodoList *todo = shell.Todo();
    EXPECT_EQ(todo->View->ViewStyle(), TTodoView::vsList);
    EXPECT_EQ(todo->View->currentWidget(), todo->View->Items());
    EXPECT_TRUE(todo->TBXItem7->isChecked());
    EXPECT_FALSE(todo->TBXItem8->isChecked());
    EXPECT_TRUE(todo->mtododbclick->isChecked());
    EXPECT_FALSE(todo->mtodofiliopen->isChecked());
}

} // namespace
