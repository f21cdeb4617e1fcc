#pragma once
// The real main window with sites joined and a real FTP server (pyftpdlib) on loopback: helpers
// that add sites and projects, connect through the connect button and drive the remote list.
#include "SitesTestSupport.h"

#include "../../platform/ftp/tests/FtpTestSupport.h"

#include "FtpDocumentUploads.h"
#include "FtpListView.h"
#include "FtpMessenger.h"
#include "FtpPanel.h"

#include <QTreeView>

namespace ftppaneltest {

struct FtpShell : sitestest::ProjectsShell {
    ftptest::TFtpServer Server;

    TFtpPanel *Panel() const { return FtpPanelOf(*Main); }
    TMFtp &Client() const { return *Panel()->MFtp1; }
    TMFtpListView &List() const { return *Panel()->MFtpListView1; }
    QTabWidget *Pager2() const { return Main->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2")); }

    // Starts the program with the Projects page in front.
    void StartShown()
    {
        Start();
        Main->AdvOfficePager1->setCurrentWidget(Main->findChild<QWidget *>(QStringLiteral("AdvOfficePager11")));
        QApplication::processEvents();
    }

    int AddSite(const QString &Name, quint16 Port, const QString &RootDir, bool Passive = true)
    {
        TFTPSiteInfo *site = Main->FFtpSites.AddNew();
        site->Name = Name;
        site->Address = QStringLiteral("127.0.0.1");
        site->UserName = QLatin1String(ftptest::TFtpServer::User);
        site->Password = QLatin1String(ftptest::TFtpServer::Password);
        site->Port = QString::number(Port);
        site->RootDir = RootDir;
        site->Passive = Passive;
        Main->SaveFtpSites();
        Main->LoadFtpSites();
        return Main->FFtpSites.GetCount() - 1;
    }
    void AddProject(const QString &Name, int Site, const QStringList &Files = {})
    {
        TFTPSiteInfo2 *project = Main->FProjects.AddNew();
        project->Name = Name;
        project->Address = MakeFolder(Name, Files);
        project->Server = Site;
        project->RemoteUrl = QStringLiteral("http://127.0.0.1/") + Name;
        Main->SaveProjects();
        Main->LoadProjects(QString());
    }
    void ChooseProject(const QString &Name) { Choose(Main->cbprojects, Main->cbprojects->findText(Name)); }

    // Waits until the client is logged in and idle, with no document waiting to go up.
    bool WaitIdle()
    {
        return ftptest::WaitFor(
            [this] { return Client().LoggedIn() && !Client().Busy() && Panel()->Uploads->PendingUploads() == 0; },
            "an idle client");
    }
    bool Connect(const QString &Project)
    {
        ChooseProject(Project);
        // A connection the project change closed says goodbye first.
        ftptest::WaitFor([this] { return !Client().Busy(); }, "the client to close");
        Trigger("actConnectDisconnect");
        return WaitIdle();
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < List().Count(); ++i)
            captions << List().Caption(i);
        return captions;
    }
    // Selects the rows of these captions as a click and Ctrl+clicks would.
    void Select(const QStringList &Names)
    {
        QList<int> rows;
        for (const QString &name : Names) {
            const int row = int(Captions().indexOf(name));
            EXPECT_GE(row, 0) << name.toStdString();
            rows << row;
        }
        List().SelectItems(rows);
    }
    // A double click on the row of that caption.
    void DoubleClick(const QString &Name)
    {
        const int row = int(Captions().indexOf(Name));
        EXPECT_GE(row, 0) << Name.toStdString();
        List().Selection()->clear();
        QTreeView *view = List().ReportView();
        EXPECT_TRUE(view->isVisible());
        const QRect rect = view->visualRect(List().Model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    int CountSince(int From, const QString &Verb) const
    {
        int n = 0;
        const QStringList commands = Server.Commands();
        for (int i = From; i < commands.size(); ++i)
            if (commands[i].section(u' ', 0, 0).compare(Verb, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    }
    int Listings(int From) const { return CountSince(From, QStringLiteral("LIST")) + CountSince(From, QStringLiteral("MLSD")); }
};

} // namespace ftppaneltest
