/*
 * Turns a name prompt or the list's selection into single commands on the FTP client.
 */
#include "FtpListCommands.h"

#include "FtpListView.h"

#include "MFtp.h"
#include "Prompts.h"

#include <QStringList>

void NewRemoteFolder(TMFtp &Client)
{
    QString name;
    if (platform::Prompts().InputQuery(QStringLiteral("New folder"), QStringLiteral("Please enter new Directory Name"), name))
        Client.MakeDirectory(name);
}

void DeleteSelectedRemote(TMFtp *const &Client, const TMFtpListView &List, std::function<void()> &AfterChange)
{
    const QStringList files = List.SelectedFiles();
    const QStringList folders = List.SelectedFolders();
    if (!files.isEmpty())
        Client->DeleteFile(files.first());
    if (!folders.isEmpty()) {
        const QString folder = folders.first();
        // The stored callback reads the owner's pointer variable when it runs, so that variable
        // must outlive it. AfterChange stays untouched unless a file and a folder are both
        // selected.
        if (files.isEmpty())
            Client->RemoveDirectory(folder);
        else
            AfterChange = [&Client, folder] { Client->RemoveDirectory(folder); };
    }
}
