/*
 * Connects the main form's project box, project actions and two local folder views with its
 * project list. New and edit both go through EditProject, which changes the list in place; the two
 * callers then save the list and load the box again by name. A choice in the box takes another
 * path: it enables the actions, shows the folder, re-roots Local disc and then runs the registered
 * callbacks. Where this code moves the box itself, a signal blocker keeps that second path from
 * starting. Restore looks at the box's current choice, so the projects must be in the box before
 * it runs.
 */
#include "Projects.h"

#include "FileFilters.h"
#include "ProjectDialog.h"
#include "ShellFolder.h"

#include "Guard.h"
#include "OrvishMain.h"

#include "IniFile.h"
#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Object names of the actions that need a chosen project. SetProjectActionsEnabled skips a name
// whose action is not found or not yet built.
constexpr const char *kProjectActions[] = {"prEdit", "prPublish", "prUploadSel"};

// The settings the property manager keeps for the main form, and the shell folders' roots.
const QString kPropsSection = QStringLiteral("SyntAutoReplace1");
const QString kRootSection = QStringLiteral("rootf");
const QString kComputerRootKey = QStringLiteral("LMDShelltree1.SelectedItem.Path");
const QString kLocalRootKey = QStringLiteral("LMDShellFolder1.Rootfolder");

} // namespace

// The box and the path field are looked up by object name, so the main form must have made them
// before this runs. A missing one stays null, and the methods below test for that before each use.
TProjects::TProjects(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    // ProjectsOf finds this object by that name, so the two strings must stay the same.
    setObjectName(QStringLiteral("Projects"));
    FBox = Main.findChild<QComboBox *>(QStringLiteral("cbprojects"));
    FProjectPath = Main.findChild<QLineEdit *>(QStringLiteral("cbProjectpath"));
    LMDShellFolder1 = new TShellFolder(QStringLiteral("LMDShellFolder1"), QStringLiteral("LMDShellTree2"),
                                       QStringLiteral("LMDShellList2"), this);
    shfold2 = new TShellFolder(QStringLiteral("shfold2"), QStringLiteral("LMDShellTree1"),
                               QStringLiteral("LMDShellList1"), this);
    // Both views hand an opened file to the same handler, which passes it on to the main form.
    for (TShellFolder *folder : {LMDShellFolder1, shfold2})
        folder->OnOpenFile = [this](const QString &Path) { OpenFile(Path); };
}

void TProjects::SetProjectActionsEnabled(bool Enabled)
{
    // Stored before the update request, because state callbacks such as the one bound to prPublish
    // read this flag and not the action.
    FActionsEnabled = Enabled;
    for (const char *name : kProjectActions)
        if (QAction *action = FMain.Action(QLatin1String(name)); action && FMain.IsBuilt(QLatin1String(name)))
            action->setEnabled(Enabled);
    FMain.RequestUpdate();
}

void TProjects::OpenFile(const QString &Path)
{
    FMain.OpenFile(Path);
}

// A folder that can't be shown leads to a message only. The callers get no result, so a project
// confirmed with a folder that is gone still counts as changed and is saved.
void TProjects::RootLocalDisc(const QString &Folder)
{
    if (!LMDShellFolder1->SetRoot(Folder))
        platform::Prompts().MessageDlg(QLatin1String(kMovedMessage), mtInformation, mbYes);
}

// Works on the list item itself, so the fields are written only after OK. A new project is
// appended first, which lets both cases share the code: with three projects, -1 becomes index 3
// and the count 4. Any answer but OK must then take that item out again.
bool TProjects::EditProject(int Index)
{
    TFTPSiteList<TFTPSiteInfo2> &list = FMain.FProjects;
    const bool isNew = Index < 0;
    if (isNew) {
        list.AddNew();
        Index = list.GetCount() - 1;
    }
    TFTPSiteInfo2 *project = list.GetItem(Index);
    if (!project)
        return false;

    // The dialog calls this function again whenever its server box gets the focus, so sites added
    // from within the dialog show up. The reference to the main form stays good for that long
    // because the dialog is local to this call.
    TOrvishMain *main = &FMain;
    Tfrmproject dialog(
        [main] {
            QStringList names;
            for (int i = 0; i < main->FFtpSites.GetCount(); ++i)
                names << main->FFtpSites.GetItem(i)->Name;
            return names;
        },
        FMain.findChild<QAction *>(QStringLiteral("vxnewconnection")), &FMain);
    dialog.edFolder->setText(project->Address);
    dialog.edName->setText(project->Name);
    // A stored site index past the end of the list selects nothing: Server 4 with three sites
    // gives -1. Without the test a project could point at a row that no longer exists.
    dialog.cbServer->setCurrentIndex(project->Server < dialog.cbServer->count() ? project->Server : -1);
    dialog.edRemote->setText(project->RemoteFolder);
    dialog.edURL->setText(project->RemoteUrl);
    dialog.btnDelete->setEnabled(!isNew);
    // Points at a local object, so it is set only around the modal call and cleared before the
    // dialog goes out of scope.
    FDialog = &dialog;
    const TModalResult result = platform::Prompts().ShowModal(&dialog);
    FDialog = nullptr;

    if (result == mrOk) {
        LastProjectName = dialog.edName->text();
        project->Address = dialog.edFolder->text();
        project->Name = dialog.edName->text();
        project->Server = dialog.cbServer->currentIndex();
        project->RemoteFolder = dialog.edRemote->text();
        project->RemoteUrl = dialog.edURL->text();
        // A new project has no row in the box yet; it gets one when prNew1Execute loads the
        // projects again.
        if (FBox && !isNew && Index < FBox->count()) {
            const QSignalBlocker blocker(FBox);
            FBox->setItemText(Index, project->Name);
            FBox->setCurrentIndex(Index);
        }
        // The project shown is the one just confirmed: its folder is the project path too.
        if (FProjectPath)
            FProjectPath->setText(project->Address);
        RootLocalDisc(project->Address);
        return true;
    }
    // After Delete the project pointer must not be used any more, so this branch works with the
    // index and the form's own fields only.
    if (result == mrNo && !isNew) {
        list.Delete(Index);
        SetProjectActionsEnabled(false);
        if (FProjectPath)
            FProjectPath->clear();
        LMDShellFolder1->SetDesktop();
        return true;
    }
    if (isNew) {
        // Takes back the item appended above and shows the earlier choice again. If the box had no
        // choice before, no project is in force and the actions go off.
        list.Delete(Index);
        if (FBox) {
            const QSignalBlocker blocker(FBox);
            FBox->setCurrentIndex(ProjectIndexBeforeNew < FBox->count() ? ProjectIndexBeforeNew : -1);
        }
        if (ProjectIndexBeforeNew < 0)
            SetProjectActionsEnabled(false);
    }
    return false;
}

void TProjects::prNew1Execute()
{
    // Must be read before the box is cleared, since EditProject needs it to put the choice back
    // when the dialog is cancelled.
    ProjectIndexBeforeNew = FBox ? FBox->currentIndex() : -1;
    if (FBox) {
        const QSignalBlocker blocker(FBox);
        FBox->setCurrentIndex(-1);
    }
    if (!EditProject(-1))
        return;
    FMain.SaveProjects();
    // LastProjectName was set by EditProject on OK, so the new project becomes the one asked for.
    FMain.LoadProjects(LastProjectName);
    SetProjectActionsEnabled(true);
}

void TProjects::prEditExecute()
{
    const int index = FBox ? FBox->currentIndex() : -1;
    if (index < 0)
        return;
    // EditProject answers true for an edit and for a deletion alike. The count tells them apart:
    // five before and four after means a deletion.
    const int before = FMain.FProjects.GetCount();
    if (!EditProject(index))
        return;
    FMain.SaveProjects();
    // After a deletion nothing is selected: the name last confirmed may belong to another
    // project, which would show as chosen while nothing followed it.
    const bool deleted = FMain.FProjects.GetCount() < before;
    FMain.LoadProjects(deleted ? QString() : LastProjectName);
}

// Without a project behind the index the path is cleared and nothing else follows: the view keeps
// its root and the callbacks don't run.
void TProjects::cbprojectsChange()
{
    const int index = FBox ? FBox->currentIndex() : -1;
    const TFTPSiteInfo2 *project = FMain.FProjects.GetItem(index);
    if (!project) {
        if (FProjectPath)
            FProjectPath->clear();
        return;
    }
    SetProjectActionsEnabled(true);
    if (FProjectPath)
        FProjectPath->setText(project->Address);
    // A project whose name shows as empty roots the view at the desktop instead of at its own
    // folder.
    RootLocalDisc(FBox->currentText().isEmpty() ? QLatin1String("sfDesktop") : project->Address);
    // Run last, when the path and the view already belong to the new project. A callback must not
    // add to or remove from this list, as that would break the loop.
    for (const auto &changed : OnProjectChanged)
        changed();
}

void TProjects::boxdesktopExecute()
{
    shfold2->SetDesktop();
}

void TProjects::Restore()
{
    TIniFile *ini = FMain.SettingsIni.get();
    if (!ini)
        return;
    // Ties each filter box to its view and to the key of that view's filter. The numbers in the
    // names don't match throughout: the second box belongs to LMDShellFolder1, whose key says
    // LMDShellList2.
    const struct {
        const char *Box;
        TShellFolder *Folder;
        const char *ListKey;
    } lists[] = {{"cbFilesfilter", shfold2, "LMDShellList1.FileFilter"},
                 {"cbFilesfilter2", LMDShellFolder1, "LMDShellList2.FileFilter"}};
    for (const auto &entry : lists) {
        const QString boxKey = QLatin1String(entry.Box) + QStringLiteral(".ItemIndex");
        if (auto *box = FMain.findChild<QComboBox *>(QLatin1String(entry.Box)); box && ini->ValueExists(kPropsSection, boxKey)) {
            const int index = ini->ReadInteger(kPropsSection, boxKey, kLocalStartChoice);
            const QSignalBlocker blocker(box);
            // An index outside the box's items selects nothing, for example 9 in a box of five.
            box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
        }
        // Read from its own key because the blocked box above can't pass its choice on to the
        // view.
        if (ini->ValueExists(kPropsSection, QLatin1String(entry.ListKey)))
            entry.Folder->SetFileFilter(ini->ReadString(kPropsSection, QLatin1String(entry.ListKey), {}));
    }
    // A stored folder that has gone leaves the view on the desktop.
    if (!shfold2->SetRoot(ini->ReadString(kRootSection, kComputerRootKey, QLatin1String(TShellFolder::kDesktop))))
        shfold2->SetDesktop();
    if (!LMDShellFolder1->SetRoot(ini->ReadString(kRootSection, kLocalRootKey, QLatin1String(TShellFolder::kDesktop))))
        LMDShellFolder1->SetDesktop();
    // Only the actions and the path follow the restored project. Going through cbprojectsChange
    // would replace the root just read from the settings and run the callbacks during start-up.
    if (const TFTPSiteInfo2 *project = FMain.FProjects.GetItem(FBox ? FBox->currentIndex() : -1)) {
        SetProjectActionsEnabled(true);
        if (FProjectPath)
            FProjectPath->setText(project->Address);
    }
}

void TProjects::Store()
{
    TIniFile *ini = FMain.SettingsIni.get();
    if (!ini)
        return;
    // Computer is stored by the folder it stands in, Local disc by its root. Restore uses both as
    // roots, so Computer opens next time where the user left it.
    ini->WriteString(kRootSection, kComputerRootKey, shfold2->CurrentFolder());
    ini->WriteString(kRootSection, kLocalRootKey, LMDShellFolder1->Root());
    for (const char *name : {"cbFilesfilter", "cbFilesfilter2"})
        if (auto *box = FMain.findChild<QComboBox *>(QLatin1String(name)))
            ini->WriteInteger(kPropsSection, QLatin1String(name) + QStringLiteral(".ItemIndex"), box->currentIndex());
    ini->WriteString(kPropsSection, QStringLiteral("LMDShellList1.FileFilter"), shfold2->FileFilter());
    ini->WriteString(kPropsSection, QStringLiteral("LMDShellList2.FileFilter"), LMDShellFolder1->FileFilter());
}

// Looks among direct children only, so an object of the same name deeper in the form is not picked
// up.
TProjects *ProjectsOf(const TOrvishMain &Main)
{
    return Main.findChild<TProjects *>(QStringLiteral("Projects"), Qt::FindDirectChildrenOnly);
}
