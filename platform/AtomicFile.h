#pragma once
// Replaces a file so that a failed write never destroys the previous content:
// the bytes go to a temporary file beside the target, which is flushed and then renamed
// over it, and the folder is flushed so that the rename survives a crash. An existing target
// keeps its permission bits, and its owner and group where the process may set them; a new one
// gets `newFileMode`. A name that is a symbolic link saves to the file the link points to, so
// the link stays as it is.

#include <QByteArray>
#include <QString>

class QIODevice;
#include <sys/types.h>

namespace platform {

// Throws EFileError (with the file name and the system's reason) when any step fails;
// the target is then unchanged and the temporary file is removed.
void WriteFileAtomically(const QString &fileName, const QByteArray &bytes, mode_t newFileMode = 0644);

// Reads a whole file into one buffer of its size; throws EFileError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString &fileName);
// Reads what is left of a stream from its position; throws EFileError when reading fails.
QByteArray ReadRemaining(QIODevice &stream);

} // namespace platform
