// Projects on the real main window: New Project, Edit or delete Project, choosing a project, and
// what comes back after a restart. projects.ini is read back from disk.
#include "SitesTestSupport.h"

using namespace sitestest;

namespace {

// The constructor has already called Start(), so a test body can use the main window from its
// first statement. The restart test declares the plain ProjectsShell instead, because it starts
// the same shell three times itself.
struct StartedShell : ProjectsShell {
    StartedShell() { Start(); }
};

} // namespace

TEST(ProjectsNew, OkSelectsTheProjectEnablesItsActionsAndStoresIt)
{
    StartedShell shell;
    const QString folder = shell.MakeFolder(QStringLiteral("site"), {QStringLiteral("index.php")});
    // The action has to be off before the project exists, otherwise finding it on afterwards would
    // prove nothing.
    ASSERT_FALSE(shell.ActionEnabled("prEdit"));
    shell.NewProject(QStringLiteral("My site"), folder);

    EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("My site"));
    EXPECT_TRUE(shell.ActionEnabled("prEdit"));
    // The same state is read twice, from the action in the window and from the object behind
    // Projects(), so the two cannot drift apart unnoticed.
    EXPECT_TRUE(shell.Projects()->ProjectActionsEnabled());
    EXPECT_EQ(shell.Projects()->LastProjectName, QStringLiteral("My site"));
    EXPECT_EQ(shell.LocalDisc()->Root(), folder);
    EXPECT_EQ(shell.Main->findChild<QLineEdit *>(QStringLiteral("cbProjectpath"))->text(), folder);
    const auto stored = shell.StoredProjects();
    // Stops the test before stored[0] is read from an empty list, and also shows that one OK
    // writes one entry and no duplicate.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("My site"));
    EXPECT_EQ(stored[0].Address, folder);
    // No server was chosen for the project, and -1 says so. Index 0 would bind it to the first
    // site.
    EXPECT_EQ(stored[0].Server, -1);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'\n').toStdString();
}

TEST(ProjectsNew, CancelRestoresTheChoiceBefore)
{
    // With nothing chosen before: nothing chosen after, the actions off, nothing stored.
    {
        // Each half has its own block, so the first shell is destroyed before the second one
        // starts and the two cases share no projects.
        StartedShell shell;
        // A name is typed before Cancel so that there is input to discard. The answer is set up
        // before the action is triggered, because Trigger runs the dialog and the checks after it
        // already read the outcome.
        shell.AnswerDialog([](Tfrmproject &Dialog) { ProjectsShell::TypeInto(Dialog.edName, QStringLiteral("x")); },
                           "btnCancel");
        shell.Trigger("prNew1");
        EXPECT_EQ(shell.Main->cbprojects->currentIndex(), -1);
        EXPECT_FALSE(shell.ActionEnabled("prEdit"));
        EXPECT_FALSE(shell.Projects()->ProjectActionsEnabled());
        // The list in memory and the file on disk are checked separately, as a cancelled project
        // could be left behind in either one.
        EXPECT_EQ(shell.Main->FProjects.GetCount(), 0);
        EXPECT_TRUE(shell.StoredProjects().empty());
    }
    // With a project chosen before: it is chosen again and its actions stay on.
    {
        StartedShell shell;
        shell.NewProject(QStringLiteral("first"), shell.MakeFolder(QStringLiteral("one")));
        shell.NewProject(QStringLiteral("second"), shell.MakeFolder(QStringLiteral("two")));
        // Creating "second" made it the current project, so "first" at index 0 is chosen again.
        // Cancel must then return to the earlier choice, and going back to the project created
        // last would be noticed.
        shell.Choose(shell.Main->cbprojects, 0);
        // With nullptr no step runs on the dialog and only the named button is pressed.
        shell.AnswerDialog(nullptr, "btnCancel");
        shell.Trigger("prNew1");
        EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("first"));
        EXPECT_TRUE(shell.ActionEnabled("prEdit"));
        EXPECT_EQ(shell.Main->FProjects.GetCount(), 2);
        EXPECT_EQ(shell.StoredProjects().size(), 2u);
    }
}

TEST(ProjectsNew, OkNeedsANameAndAFolder)
{
    StartedShell shell;
    const QString folder = shell.MakeFolder(QStringLiteral("site"));
    // Both start values differ from the expected 0 and true, so the checks also fail if the script
    // is never run.
    int resultAfterFirstClick = -1;
    bool visibleAfterFirstClick = false;
    // AnswerDialog presses one button at its end, but this case needs two clicks on OK with a look
    // at the dialog in between. The dialog is therefore driven by hand.
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) -> TModalResult {
        auto *dialog = qobject_cast<Tfrmproject *>(Object);
        // Shown explicitly because isVisible() is read below. A dialog that was never shown would
        // count as hidden whether or not OK had closed it.
        dialog->show();
        ProjectsShell::TypeInto(dialog->edFolder, folder);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton); // no name yet
        // A result of 0 is also what a rejected QDialog reports, so visibility is read as well to
        // tell a refused click from a closed dialog.
        resultAfterFirstClick = dialog->result();
        visibleAfterFirstClick = dialog->isVisible();
        ProjectsShell::TypeInto(dialog->edName, QStringLiteral("named"));
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        return dialog->result();
    }));
    // The warning comes up while the dialog's script is still running, so its answer is queued
    // behind the dialog's: the dialog takes the first entry, the warning the second.
    shell.Prompts << mrOk; // the warning
    shell.Trigger("prNew1");

    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("Please enter Project name and Project folder")});
    EXPECT_EQ(resultAfterFirstClick, 0);
    EXPECT_TRUE(visibleAfterFirstClick);
    EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("named"));
    // One entry, not two: the refused first click stored nothing.
    ASSERT_EQ(shell.StoredProjects().size(), 1u);
}

TEST(ProjectsEdit, NewFolderRerootsLocalDiscAndIsStored)
{
    StartedShell shell;
    const QString one = shell.MakeFolder(QStringLiteral("one"), {QStringLiteral("a.php")});
    const QString two = shell.MakeFolder(QStringLiteral("two"), {QStringLiteral("b.php")});
    shell.NewProject(QStringLiteral("site"), one);
    // Only the folder is typed. The name must come through from the stored project, which the last
    // check of this test confirms.
    shell.AnswerDialog([two](Tfrmproject &Dialog) { ProjectsShell::TypeInto(Dialog.edFolder, two); }, "btnOK");
    shell.Trigger("prEdit");

    EXPECT_EQ(shell.LocalDisc()->Root(), two);
    // The new root is reported at once, but the names are compared only after the listing has
    // loaded, so that a half-filled or old list is not read.
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.LocalDisc(), two));
    // The list must hold b.php alone. A leftover a.php would mean the old folder's entries were
    // kept.
    EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), QStringList{QStringLiteral("b.php")});
    const auto stored = shell.StoredProjects();
    // Still one entry, so the edit replaced the stored project and did not append a second.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Address, two);
    EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("site"));
}

TEST(ProjectsEdit, RenameKeepsTheProjectChosen)
{
    StartedShell shell;
    shell.NewProject(QStringLiteral("alpha"), shell.MakeFolder(QStringLiteral("a")));
    shell.NewProject(QStringLiteral("beta"), shell.MakeFolder(QStringLiteral("b")));
    // The position found in FProjects is used directly as the index in the box, which holds only
    // while both keep the same order. "beta" was current until here, because it was created last.
    shell.Choose(shell.Main->cbprojects, shell.Main->FProjects.FindByName(QStringLiteral("alpha")));
    shell.AnswerDialog([](Tfrmproject &Dialog) { ProjectsShell::TypeInto(Dialog.edName, QStringLiteral("gamma")); },
                       "btnOK");
    shell.Trigger("prEdit");

    EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("gamma"));
    // The remembered name has to move along with the rename, since "alpha" no longer names any
    // project.
    EXPECT_EQ(shell.Projects()->LastProjectName, QStringLiteral("gamma"));
    QStringList names;
    for (const TFTPSiteInfo2 &project : shell.StoredProjects())
        names << project.Name;
    // The renamed project keeps its place. Sorting by name, or removing and appending it, would
    // give beta before gamma.
    EXPECT_EQ(names, (QStringList{QStringLiteral("gamma"), QStringLiteral("beta")}));
}

TEST(ProjectsEdit, DeleteGoesBackToTheDesktop)
{
    StartedShell shell;
    const QString folder = shell.MakeFolder(QStringLiteral("site"));
    // A second project stays in the list, so the test can see that only the chosen one is removed
    // and that the other is not chosen in its place.
    shell.NewProject(QStringLiteral("keep"), shell.MakeFolder(QStringLiteral("kept")));
    shell.NewProject(QStringLiteral("site"), folder);
    // Local disc must really be on the project's folder first, or its being on the desktop later
    // would not show a change.
    ASSERT_EQ(shell.LocalDisc()->Root(), folder);
    bool deleteEnabled = false;
    // The button's state is copied while the dialog is open, just before btnDelete is pressed. The
    // variable starts as false, so a script that did not run cannot pass.
    shell.AnswerDialog([&deleteEnabled](Tfrmproject &Dialog) { deleteEnabled = Dialog.btnDelete->isEnabled(); },
                       "btnDelete");
    shell.Trigger("prEdit");

    EXPECT_TRUE(deleteEnabled);
    EXPECT_TRUE(shell.LocalDisc()->AtDesktop());
    // On the desktop the current folder is the user's home. Both sides are cleaned path strings,
    // so a trailing slash in the environment's value cannot make them differ.
    EXPECT_EQ(shell.LocalDisc()->CurrentFolder(), QDir::cleanPath(QDir::homePath()));
    auto *tree = shell.LocalDisc()->Tree();
    // The tree's current row must point to the home folder too, not just the path the view
    // remembers. The cast relies on the tree's model being a TFolderTreeModel.
    EXPECT_EQ(static_cast<TFolderTreeModel *>(tree->model())->FilePath(tree->currentIndex()),
              QDir::cleanPath(QDir::homePath()));
    EXPECT_FALSE(shell.ActionEnabled("prEdit"));
    EXPECT_FALSE(shell.Projects()->ProjectActionsEnabled());
    // Nothing is chosen although "keep" is still there to choose.
    EXPECT_EQ(shell.Main->cbprojects->currentIndex(), -1);
    const auto stored = shell.StoredProjects();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("keep"));
}

TEST(ProjectsDialog, NewProjectOffersNoDeleteBrowsesAndFollowsTheSites)
{
    StartedShell shell;
    // Starts as true, the opposite of what is expected for a project that does not exist yet.
    bool deleteEnabled = true;
    QStringList servers;
    QString browsed;
    const QString folder = shell.MakeFolder(QStringLiteral("picked"));
    shell.AnswerDialog(
        [&](Tfrmproject &Dialog) {
            deleteEnabled = Dialog.btnDelete->isEnabled();
            // Queued inside the running step, directly before the click that asks for it, because
            // the folder question is nested in the project dialog.
            shell.Prompts.Add(TScriptedAnswer::Enter(folder));
            QTest::mouseClick(Dialog.btnFolder, Qt::LeftButton);
            browsed = Dialog.edFolder->text();
            // Sites added while the dialog is open show up when the box gets the focus.
            shell.Main->FFtpSites.AddNew()->Name = QStringLiteral("late site");
            // The list is refreshed on focus, and Qt gives a widget the focus only in an active
            // window. Showing, activating and setting the focus are followed by processEvents() so
            // that the event arrives before the items are read.
            Dialog.show();
            Dialog.activateWindow();
            Dialog.cbServer->setFocus();
            QApplication::processEvents();
            for (int i = 0; i < Dialog.cbServer->count(); ++i)
                servers << Dialog.cbServer->itemText(i);
        },
        "btnCancel");
    shell.Trigger("prNew1");
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(browsed, folder);
    ASSERT_FALSE(shell.Prompts.Records().empty());
    // The nested folder question is expected at the front of the records, even though the project
    // dialog was opened before it.
    EXPECT_EQ(shell.Prompts.Records()[0].Kind, TPromptKind::SelectFolder); // asked from inside the dialog
    EXPECT_EQ(shell.Prompts.Records()[0].Caption, QStringLiteral("Select Directory"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty());
    // The shell started without sites, so exactly one item also shows that refreshing the box adds
    // no duplicates.
    EXPECT_EQ(servers, QStringList{QStringLiteral("late site")});
}

TEST(ProjectsChoice, AFolderThatHasGoneIsReportedAndTheViewStaysUsable)
{
    StartedShell shell;
    const QString kept = shell.MakeFolder(QStringLiteral("kept"), {QStringLiteral("k.php")});
    const QString gone = shell.MakeFolder(QStringLiteral("gone"));
    shell.NewProject(QStringLiteral("gone"), gone);
    shell.NewProject(QStringLiteral("kept"), kept);
    // The folder is deleted only after both projects exist and "kept" is current. Choosing "gone"
    // is then a real change to a folder that was valid when it was stored.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    shell.Prompts << mrYes;
    shell.Choose(shell.Main->cbprojects, shell.Main->FProjects.FindByName(QStringLiteral("gone")));

    // Comparing the whole list guarantees at least one record before back() is read from it.
    ASSERT_EQ(shell.Prompts.Messages(), QStringList{QLatin1String(TProjects::kMovedMessage)});
    const TPromptRecord &message = shell.Prompts.Records().back();
    EXPECT_EQ(message.Text, QLatin1String(TProjects::kMovedMessage));
    EXPECT_EQ(message.Type, mtInformation);
    EXPECT_EQ(message.Buttons, TMsgDlgButtons(mbYes));
    // The view still shows the last folder and goes where the user goes.
    EXPECT_EQ(shell.LocalDisc()->Root(), kept);
    // The subfolder is created while the view already stands on its parent, then entered like any
    // other folder.
    const QString sub = shell.MakeFolder(QStringLiteral("kept/sub"), {QStringLiteral("s.php")});
    ASSERT_TRUE(shell.LocalDisc()->EnterFolder(sub));
    ASSERT_TRUE(ProjectsShell::WaitLoaded(shell.LocalDisc(), sub));
    EXPECT_EQ(ProjectsShell::ListedNames(shell.LocalDisc()), QStringList{QStringLiteral("s.php")});
    // Choosing a sound project afterwards works as ever.
    shell.Choose(shell.Main->cbprojects, shell.Main->FProjects.FindByName(QStringLiteral("kept")));
    EXPECT_EQ(shell.LocalDisc()->Root(), kept);
}

TEST(ProjectsRestart, FiltersProjectAndRootsComeBack)
{
    // One shell object serves all three runs, so what a run has stored is there for the next one.
    ProjectsShell shell;
    shell.Start();
    const QString folder = shell.MakeFolder(QStringLiteral("site"), {QStringLiteral("a.js")});
    const QString elsewhere = shell.MakeFolder(QStringLiteral("elsewhere"));
    shell.NewProject(QStringLiteral("site"), folder);
    // The two boxes get different positions, 3 and 5, so mixing them up would show: after the
    // restart 3 must give *.js in Local disc and 5 must give *.css in Computer.
    shell.Choose(shell.Box("cbFilesfilter2"), 3);
    shell.Choose(shell.Box("cbFilesfilter"), 5);
    // Computer is moved away from the project's folder, so each view has to come back with its own
    // place.
    ASSERT_TRUE(shell.Computer()->SetRoot(elsewhere));
    ASSERT_TRUE(shell.Exit());

    // The finished run is taken down before the next Start(): Main no longer names the old window,
    // Block lets go of its contents, and ClosedSignal is cleared so that the first exit is not
    // taken for the second.
    shell.Main = nullptr;
    shell.Block.reset();
    shell.ClosedSignal = false;
    shell.Start();
    EXPECT_EQ(shell.Main->cbprojects->currentText(), QStringLiteral("site"));
    EXPECT_TRUE(shell.ActionEnabled("prEdit"));
    EXPECT_EQ(shell.Box("cbFilesfilter2")->currentIndex(), 3);
    EXPECT_EQ(shell.Box("cbFilesfilter")->currentIndex(), 5);
    EXPECT_EQ(shell.LocalDisc()->FileFilter(), QStringLiteral("*.js"));
    EXPECT_EQ(shell.Computer()->FileFilter(), QStringLiteral("*.css"));
    EXPECT_EQ(shell.LocalDisc()->Root(), folder);
    EXPECT_EQ(shell.Computer()->CurrentFolder(), elsewhere);

    // The project's folder has gone by the next start: no project is chosen, Local disc is on
    // the desktop.
    ASSERT_TRUE(shell.Exit());
    // Deleted between two runs, so the next start meets a stored project whose folder is no longer
    // there. Unlike choosing such a project in a running window, there is no earlier folder to
    // stay on.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    shell.Main = nullptr;
    shell.Block.reset();
    shell.ClosedSignal = false;
    shell.Start();
    EXPECT_EQ(shell.Main->cbprojects->currentIndex(), -1);
    EXPECT_FALSE(shell.ActionEnabled("prEdit"));
    EXPECT_TRUE(shell.LocalDisc()->AtDesktop());
}
