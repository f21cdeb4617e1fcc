#include "FtpDownloadFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ftp {

TFtpDownloadFile::TFtpDownloadFile(const QString &Target) : FTarget(Target) {}

TFtpDownloadFile::~TFtpDownloadFile()
{
    // The writer stops first, so that nothing is written or renamed behind the removal.
    FWriter.reset();
    if (!FTemp.isEmpty() && !*FInPlace)
        ::unlink(QFile::encodeName(FTemp).constData());
}

bool TFtpDownloadFile::Open()
{
    const QFileInfo target(FTarget);
    QByteArray name = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.part"));
    const int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    FTemp = QFile::decodeName(name);
    // Read here, on the caller's thread: the umask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    FNewMode = 0666 & ~mask;
    FWriter = std::make_unique<TFtpFileWriter>(fd);
    return true;
}

void TFtpDownloadFile::Commit(std::function<void(const QString &Error)> Done)
{
    if (!FWriter) {
        Done(QStringLiteral("The file was not opened"));
        return;
    }
    QObject::connect(FWriter.get(), &TFtpFileWriter::Finished, FWriter.get(), [this, Done](const QString &Error) {
        FError = Error;
        Done(Error);
    });
    // Runs on the writer's thread: it may read only what is copied into it.
    FWriter->Finish([target = QFile::encodeName(FTarget), temp = QFile::encodeName(FTemp), newMode = FNewMode,
                     inPlace = FInPlace]() -> QString {
        struct stat old {};
        const mode_t mode = ::stat(target.constData(), &old) == 0 ? mode_t(old.st_mode & 07777) : newMode;
        ::chmod(temp.constData(), mode);
        if (std::rename(temp.constData(), target.constData()) != 0)
            return qt_error_string(errno);
        *inPlace = true;
        return QString();
    });
}

} // namespace platform::ftp
