/*
 * Keeps one listener per user by holding a flock on an open descriptor; the lock decides, and the
 * process id in the file only tells a newcomer whom to signal. TakeOver reads that id, checks it
 * with IsOwnListenerProcess, sends SIGTERM and tries TryAcquire again. FFd is set only once the
 * lock is won, so a value of 0 or more means held.
 */
#include "InstanceLock.h"

#include "Com.h"
#include "HarwickIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listener {

namespace {

QString ExecutableName(const QString &procLink)
{
    QString target = QFile::symLinkTarget(procLink);
    // A program rebuilt while it runs shows its old file as deleted.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}

} // namespace

// A recorded id can be stale and its number reused, so both the user and the executable's file
// name must match before TakeOver signals it.
bool IsOwnListenerProcess(pid_t pid)
{
    if (pid <= 0 || pid == ::getpid())
        return false;
    struct stat st {};
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    if (::stat(proc.constData(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    const QString theirs = ExecutableName(QString::fromLatin1(proc + "/exe"));
    return !theirs.isEmpty() && theirs == ExecutableName(QStringLiteral("/proc/self/exe"));
}

InstanceLock::InstanceLock(QString fileName) : FFileName(std::move(fileName)) {}

InstanceLock::~InstanceLock()
{
    Release();
}

QString InstanceLock::DefaultFileName()
{
    return ComSocketFolder() + QLatin1Char('/') + QLatin1String(kInstanceLockName);
}

bool InstanceLock::TryAcquire()
{
    if (FFd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(FFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The text is taken before close, which may change errno.
        FError = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    FFd = fd;
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    // Failing to record the id only sets FError: the lock is held all the same, so the result
    // stays true.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        FError = QString::fromLocal8Bit(std::strerror(errno));
    return true;
}

bool InstanceLock::TakeOver()
{
    for (int attempt = 0; attempt < kTakeOverAttempts; ++attempt) {
        if (TryAcquire())
            return true;
        const pid_t holder = RecordedHolder();
        if (IsOwnListenerProcess(holder))
            ::kill(holder, SIGTERM);
        QThread::msleep(kTakeOverPauseMs);
    }
    // The 60 pauses of 100 ms give the holder about 6 s to end; this last try covers the final
    // pause.
    return TryAcquire();
}

// The id is cleared while the lock is still held; after unlocking, the truncation could wipe the
// id of the next holder.
void InstanceLock::Release()
{
    if (FFd < 0)
        return;
    // The file stays: removing it would let a newcomer lock a new file while a late one still
    // holds the old.
    if (::ftruncate(FFd, 0) != 0) {
        // the next holder overwrites the recorded id anyway
    }
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

pid_t InstanceLock::RecordedHolder() const
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const long pid = file.readLine(32).trimmed().toLong(&ok);
    // An empty or unreadable record gives 0, which IsOwnListenerProcess rejects, so it never
    // reaches kill, where 0 would mean the whole process group.
    return ok && pid > 0 ? pid_t(pid) : 0;
}

} // namespace listener
