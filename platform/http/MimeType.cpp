#include "MimeType.h"

#include <QMimeDatabase>
#include <QString>

namespace platform::http {

std::string GetMimeType(const std::string &FileName)
{
    // By name only: a request must not make the server read a file's head to guess its type.
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QString::fromStdString(FileName), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return "application/octet-stream";
    return type.name().toStdString();
}

} // namespace platform::http
