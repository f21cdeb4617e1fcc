#pragma once
// The local side of a download: bytes go to a temporary file beside the target, which replaces
// the target only when the whole file has arrived. Until then, and after a failure, the target
// stays as it was; a download that is given up leaves no file behind.
//
// The file is written on a thread of its own (TFtpFileWriter), so a disk the kernel throttles
// never stalls the client's thread; for the same reason the rename into place runs there too,
// after the last byte, and Commit reports back when it is done. No flush to disk on completion:
// a download can be fetched again, and forcing a large file out would only wait longer.

#include "FtpFileWriter.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform::ftp {

class TFtpDownloadFile {
public:
    explicit TFtpDownloadFile(const QString &Target);
    // Removes the temporary file unless it was put in place.
    ~TFtpDownloadFile();
    // False when the temporary file cannot be made; ErrorString tells why.
    bool Open();
    // Where the bytes go, in order; they are written on the writer's thread.
    QIODevice *Device() { return FWriter.get(); }
    // Once every byte is written, puts the file in place: an existing target keeps its permission
    // bits, a new one gets the usual ones (0666 less the umask). Done gets an empty text on
    // success, else the reason, on the calling thread; never after this object is gone.
    void Commit(std::function<void(const QString &Error)> Done);
    QString ErrorString() const { return FError; }
    QString FileName() const { return FTarget; }

private:
    QString FTarget;
    QString FTemp;
    QString FError;
    mode_t FNewMode = 0644;
    std::shared_ptr<std::atomic<bool>> FInPlace = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<TFtpFileWriter> FWriter;
};

} // namespace platform::ftp
