#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

namespace {

int gDepth = 0;

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void BeginWaitCursor()
{
    // The override cursor stack keeps the cursor shown before, and restoring pops back to it.
    if (gDepth == 0 && HasGuiApplication())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++gDepth;
}

void EndWaitCursor()
{
    if (gDepth <= 0)
        return;
    if (--gDepth == 0 && HasGuiApplication())
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursorDepth()
{
    return gDepth;
}

} // namespace platform
