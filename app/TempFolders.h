#pragma once
// Emptying the profile's temporary folders at exit.

#include <QString>
#include <QStringList>

namespace app {

// Removes every file and symbolic link directly in Folder; subfolders and what links point to
// are left alone (a link is unlinked, never followed). A missing folder is no error. Answers the
// number removed; each entry that could not be removed adds a message to Errors.
int RemoveFilesIn(const QString &Folder, QStringList *Errors = nullptr);

} // namespace app
