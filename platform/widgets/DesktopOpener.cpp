/*
 * Hands an address to the desktop or to a named program, refusing an invalid one before anything
 * is started.
 */
#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>

bool TDesktopOpener::OpenUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool TDesktopOpener::OpenWith(const QString &program, const QUrl &url)
{
    if (program.isEmpty() || !url.isValid())
        return false;
    // The encoded address travels as one argument, with no shell to split it.
    return QProcess::startDetached(program, {url.toString(QUrl::FullyEncoded)});
}
