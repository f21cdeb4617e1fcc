#pragma once
// Projects on the main window: the project actions (New Project, Edit or delete Project), the
// project box's change, the two local folder views (Local disc, Computer) and their filter boxes.
//
// One TProjects lives beside the main form (its child, found with ProjectsOf); it holds the
// state of this feature for the run: the name last confirmed in the project dialog and the
// project box's choice before New Project cleared it.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class TOrvishMain;
class TShellFolder;
class Tfrmproject;

class TProjects : public QObject {
    Q_OBJECT
public:
    explicit TProjects(TOrvishMain &Main);

    // The name last confirmed with OK in the project dialog during this run.
    QString LastProjectName;
    // The project box's index before New Project cleared it.
    int ProjectIndexBeforeNew = -1;

    // Local disc (LMDShellFolder1) and Computer (shfold2).
    TShellFolder *LMDShellFolder1 = nullptr;
    TShellFolder *shfold2 = nullptr;

    // Whether a project is in force: prEdit follows it, and so must the other project actions
    // (publishing, uploading) that bind to the main form.
    bool ProjectActionsEnabled() const { return FActionsEnabled; }
    void SetProjectActionsEnabled(bool Enabled);

    // Edits project Index of the main form's project list in a new project dialog; -1 adds a new
    // project first. True when the list changed.
    bool EditProject(int Index);
    void prNew1Execute();
    void prEditExecute();
    // The user chose a project in the project box.
    void cbprojectsChange();
    void boxdesktopExecute();

    // Run after a project change has re-rooted Local disc (the FTP panel closes its connection).
    std::vector<std::function<void()>> OnProjectChanged;
    // The dialog in use while EditProject runs (tests drive it).
    Tfrmproject *Dialog() const { return FDialog; }

    // Start-up: roots and filters from the settings, the restored project's actions.
    void Restore();
    // Exit: roots and filters into the settings.
    void Store();

    static constexpr const char *kMovedMessage = "Project folder was moved or deleted.Please select another folder";

private:
    void RootLocalDisc(const QString &Folder);
    void OpenFile(const QString &Path);

    TOrvishMain &FMain;
    QComboBox *FBox = nullptr;
    QLineEdit *FProjectPath = nullptr;
    Tfrmproject *FDialog = nullptr;
    bool FActionsEnabled = false;
};

// The projects of the main form, or null before the feature joined it.
TProjects *ProjectsOf(const TOrvishMain &Main);
