#include "AtomicFile.h"

#include "Exception.h"
#include "MemoryHints.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

} // namespace

void WriteFileAtomically(const QString &fileName, const QByteArray &bytes, mode_t newFileMode)
{
    const QByteArray target = QFile::encodeName(fileName);
    mode_t mode = newFileMode;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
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
