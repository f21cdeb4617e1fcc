#pragma once
// The real main window with projects joined, offscreen, on a temporary profile; helpers that
// drive the project box, the project dialog and the local folder views as a user does.
#include "../../app/tests/ShellTestSupport.h"

#include "ItemFiles.h"
#include "ProjectDialog.h"
#include "Projects.h"
#include "ShellFolder.h"
#include "SitesInstall.h"

#include "IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace sitestest {

struct ProjectsShell : shelltest::Shell {
    ProjectsShell() { Installs.push_back(SitesInstall()); }

    TProjects *Projects() const { return ProjectsOf(*Main); }
    TShellFolder *LocalDisc() const { return Projects()->LMDShellFolder1; }
    TShellFolder *Computer() const { return Projects()->shfold2; }
    QComboBox *Box(const char *Name) const { return Main->findChild<QComboBox *>(QLatin1String(Name)); }

    // A folder of the user's files, made with the given files in it.
    QString MakeFolder(const QString &Name, const QStringList &Files = {}) const
    {
        const QString folder = WorkFile(Name);
        QDir().mkpath(folder);
        for (const QString &file : Files)
            shelltest::WriteBytes(folder + QLatin1Char('/') + file, file.toUtf8());
        return folder;
    }

    // The user picks item Index of a box.
    void Choose(QComboBox *Box, int Index)
    {
        Box->setCurrentIndex(Index);
        emit Box->activated(Index);
        QApplication::processEvents();
    }

    // The next modal dialog of that class answers: the test's Fill types into it, then Button is
    // clicked.
    template <class TDialog>
    void AnswerWith(std::function<void(TDialog &)> Fill, const char *Button)
    {
        Prompts.Add(TScriptedAnswer::Act([Fill, Button](QObject *Dialog) -> TModalResult {
            auto *dialog = qobject_cast<TDialog *>(Dialog);
            if (!dialog)
                return mrCancel;
            if (Fill)
                Fill(*dialog);
            QTest::mouseClick(dialog->template findChild<QPushButton *>(QLatin1String(Button)), Qt::LeftButton);
            return dialog->result() == 0 ? mrCancel : dialog->result();
        }));
    }
    void AnswerDialog(std::function<void(Tfrmproject &)> Fill, const char *Button)
    {
        AnswerWith<Tfrmproject>(std::move(Fill), Button);
    }
    static void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }
    // New Project confirmed with a name and a folder.
    void NewProject(const QString &Name, const QString &Folder)
    {
        AnswerDialog(
            [Name, Folder](Tfrmproject &Dialog) {
                TypeInto(Dialog.edName, Name);
                TypeInto(Dialog.edFolder, Folder);
            },
            "btnOK");
        Trigger("prNew1");
    }

    bool ActionEnabled(const char *Name) const
    {
        Main->updateActions();
        return Main->Action(QLatin1String(Name))->isEnabled();
    }

    // projects.ini as it is on disk.
    std::vector<TFTPSiteInfo2> StoredProjects() const
    {
        TMemIniFile ini(ProfileFile(QStringLiteral("projects.ini")));
        TFTPSiteList<TFTPSiteInfo2> list;
        itemfiles::ReadProjects(ini, list);
        std::vector<TFTPSiteInfo2> projects;
        for (int i = 0; i < list.GetCount(); ++i)
            projects.push_back(*list.GetItem(i));
        return projects;
    }

    // Waits until the view shows Folder read whole.
    static bool WaitLoaded(TShellFolder *View, const QString &Folder)
    {
        return QTest::qWaitFor([&] { return View->CurrentFolder() == Folder && View->Loaded(); }, 10000);
    }
    static QStringList ListedNames(TShellFolder *View)
    {
        QStringList names;
        for (const QString &path : View->ListedPaths())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }
};

} // namespace sitestest
