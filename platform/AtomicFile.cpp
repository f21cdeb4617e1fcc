#include "AtomicFile.h"

#include "Exception.h"
#include "MemoryHints.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void Fail(const QString &fileName, const char *step, int err)
{
    throw EFileError(QStringLiteral("Cannot %1 file \"%2\": %3")
                         .arg(QString::fromLatin1(step), fileName, QString::fromLocal8Bit(std::strerror(err))));
}

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}


// The file that Path finally names, following symbolic links (also one that dangles: the save
// then creates the file the link points to). Relative links count from the link's own folder.
QByteArray ResolveLinks(QByteArray Path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(Path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return Path;
        QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(Path.constData(), link.data(), std::size_t(link.size()));
        if (n < 0 || n >= link.size())
            return Path; // let the save report what the system says about this path
        link.truncate(qsizetype(n));
        if (!link.startsWith('/')) {
            const qsizetype slash = Path.lastIndexOf('/');
            link.prepend(slash < 0 ? QByteArray() : Path.left(slash + 1));
        }
        Path = link;
    }
    return Path; // a loop: the system refuses it with ELOOP
}

// The new file takes the old one's owner and group, as far as this process may give them away.
void KeepOwner(int fd, const struct stat &Old)
{
    if (::fchown(fd, Old.st_uid, Old.st_gid) == 0)
        return;
    // Not allowed to give the file away: the group alone may still be ours to set.
    (void)::fchown(fd, uid_t(-1), Old.st_gid);
}

bool SyncFolderOf(const QByteArray &Path)
{
    const qsizetype slash = Path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : Path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES; // a folder we may write to but not read: nothing to flush with
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

} // namespace

void WriteFileAtomically(const QString &fileName, const QByteArray &bytes, mode_t newFileMode)
{
    // Through a symbolic link the file it names is replaced, so the link stays a link.
    const QByteArray target = ResolveLinks(QFile::encodeName(fileName));
    mode_t mode = newFileMode;
    struct stat st {};
    const bool existed = ::stat(target.constData(), &st) == 0;
    if (existed)
        mode = st.st_mode & 07777;

    QByteArray temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Fail(fileName, "create a temporary file for", errno);
    auto failAndClean = [&](const char *step) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        Fail(fileName, step, err);
    };
    if (existed)
        KeepOwner(fd, st);
    // After the owner: a change of owner may clear the set-id bits.
    if (::fchmod(fd, mode) != 0)
        failAndClean("set permissions of");
    if (!WriteAll(fd, bytes.constData(), bytes.size()))
        failAndClean("write");
    if (::fsync(fd) != 0)
        failAndClean("flush");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.constData());
        Fail(fileName, "close", err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        int err = errno;
        ::unlink(temp.constData());
        Fail(fileName, "replace", err);
    }
    // The rename itself lives in the folder: without this a crash may bring the old file back.
    if (!SyncFolderOf(target))
        Fail(fileName, "flush the folder of", errno);
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    auto fail = [&] {
        throw EFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()));
    };
    if (file.isSequential())
        return ReadRemaining(file);
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    PrefaultBuffer(bytes.data(), std::size_t(bytes.size()));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0)
            fail();
        if (n == 0)
            break; // the file shrank meanwhile
        done += qsizetype(n);
    }
    bytes.truncate(done);
    // A file that grew meanwhile: take the rest too.
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail();
    bytes += rest;
    return bytes;
}

QByteArray ReadRemaining(QIODevice &stream)
{
    QByteArray bytes;
    const qint64 left = stream.isSequential() ? -1 : stream.size() - stream.pos();
    if (left > 0)
        bytes.reserve(qsizetype(left));
    char buffer[65536];
    for (;;) {
        const qint64 n = stream.read(buffer, sizeof buffer);
        if (n < 0)
            throw EFileError(QStringLiteral("Cannot read: %1").arg(stream.errorString()));
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

} // namespace platform
