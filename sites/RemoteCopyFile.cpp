/*
 * Reserves a fresh local file for a download. The remote name is checked first, then the folder is
 * prepared, then random prefixes are tried until the system creates a file that did not exist.
 */
#include "RemoteCopyFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The name becomes part of a local path, so something like "../x" must not lead out of the folder.
bool IsPlainRemoteName(const QString &Name)
{
    return !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") && !Name.contains(u'/')
        && !Name.contains(QChar(0));
}

QString CreateLocalCopy(const QString &Folder, const QString &Name, QString *Error)
{
    const auto fail = [Error](const QString &Message) {
        if (Error)
            *Error = Message;
        return QString();
    };
    if (!IsPlainRemoteName(Name))
        return fail(QStringLiteral("Refused to download \"%1\": not a plain file name").arg(Name));
    const QString clean = QDir::cleanPath(Folder);
    if (clean.isEmpty() || !QDir().mkpath(clean))
        return fail(QStringLiteral("Cannot make the folder %1").arg(Folder));
    const QByteArray folder = QFile::encodeName(clean);
    ::chmod(folder.constData(), 0700);
    // Bounded only so that a folder full of every number ends in an error instead of a hang.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const QString path = clean + QLatin1Char('/') + QString::number(QRandomGenerator::global()->bounded(5000))
            + QLatin1Char('_') + Name;
        // O_EXCL tests and creates in one step, so two callers cannot both get the same name; an
        // existing symbolic link counts as taken too.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another draw; other errors end the search at once.
        if (errno != EEXIST)
            return fail(QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return fail(QStringLiteral("No free name for %1 in %2").arg(Name, Folder));
}
