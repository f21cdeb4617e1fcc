#include "DesktopOpener.h"

#include <QDesktopServices>

bool TDesktopOpener::OpenUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
