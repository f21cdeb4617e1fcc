#pragma once
// The local side of a download: bytes go to a temporary file beside the target, which replaces
// the target only when the whole file has arrived. Until then, and after a failure, the target
// stays as it was; a download that is given up leaves no file behind.
//
// No flush to disk on completion: a download can be fetched again, and forcing a large file out
// would stall the client's thread for seconds.

#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace platform::ftp {

class TFtpDownloadFile {
public:
    explicit TFtpDownloadFile(const QString &Target);
    // False when the temporary file cannot be made; ErrorString tells why.
    bool Open();
    QIODevice *Device() { return FTemp.get(); }
    // Puts the file in place: an existing target keeps its permission bits, a new one gets the
    // usual ones (0666 less the umask). False when it cannot be renamed.
    bool Commit();
    QString ErrorString() const { return FError; }
    QString FileName() const { return FTarget; }

private:
    QString FTarget;
    QString FError;
    std::unique_ptr<QTemporaryFile> FTemp;
};

} // namespace platform::ftp
