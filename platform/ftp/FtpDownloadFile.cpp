#include "FtpDownloadFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace platform::ftp {

TFtpDownloadFile::TFtpDownloadFile(const QString &Target) : FTarget(Target) {}

bool TFtpDownloadFile::Open()
{
    const QFileInfo target(FTarget);
    FTemp = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!FTemp->open()) {
        FError = FTemp->errorString();
        FTemp.reset();
        return false;
    }
    return true;
}

bool TFtpDownloadFile::Commit()
{
    if (!FTemp)
        return false;
    FTemp->close();
    if (FTemp->error() != QFileDevice::NoError) {
        FError = FTemp->errorString();
        return false;
    }
    const QByteArray target = QFile::encodeName(FTarget);
    const QByteArray temp = QFile::encodeName(FTemp->fileName());
    struct stat old {};
    mode_t mode;
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(temp.constData(), mode);
    if (std::rename(temp.constData(), target.constData()) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    FTemp->setAutoRemove(false);
    FTemp.reset();
    return true;
}

} // namespace platform::ftp
