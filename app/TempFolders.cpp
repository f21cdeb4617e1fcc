/*
 * Empties one folder through a descriptor of it rather than by path, so that each look-up and each
 * removal acts on the folder that was opened, even if its path is renamed or replaced meanwhile.
 */
#include "TempFolders.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

int RemoveFilesIn(const QString &Folder, QStringList *Errors)
{
    const QByteArray path = QFile::encodeName(Folder);
    // The folder itself is opened without following a link in its place.
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    // From here the stream owns dirFd and closedir closes both; closing by hand is right only when
    // fdopendir has failed.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        // An entry that cannot be examined is passed over like a subfolder, without a message.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        else if (Errors)
            *Errors << QStringLiteral("Cannot remove \"%1/%2\": %3")
                           .arg(Folder, QFile::decodeName(entry->d_name), QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::closedir(dir);
    return removed;
}

} // namespace app
