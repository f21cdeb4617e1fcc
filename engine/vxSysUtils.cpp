#include "vxSysUtils.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace {

int gWaitNesting = 0;
bool gTerminating = false;
unsigned gPumpCalls = 0;
// Objects inside a SafeProcessMessages call; one entry per call.
std::vector<const void *> gWatchList;

bool HasGuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

bool RemoveOne(const void *Obj)
{
    const auto it = std::find(gWatchList.begin(), gWatchList.end(), Obj);
    if (it == gWatchList.end())
        return false;
    gWatchList.erase(it);
    return true;
}

} // namespace

void BeginWaitCursor()
{
    if (gWaitNesting == 0 && HasGuiApplication())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++gWaitNesting;
}

void EndWaitCursor()
{
    if (gWaitNesting <= 0)
        return;
    if (--gWaitNesting == 0 && HasGuiApplication())
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursorNesting() { return gWaitNesting; }

bool ApplicationTerminating() { return gTerminating || QCoreApplication::closingDown(); }

void SetApplicationTerminating(bool Value) { gTerminating = Value; }

int SafeProcessMessages(const void *Obj)
{
    gWatchList.push_back(Obj);
    ++gPumpCalls;
    // No events are processed here (see the header); a freed object has been taken off the
    // list by its destructor.
    if (!RemoveOne(Obj))
        return 2;
    return ApplicationTerminating() ? 1 : 0;
}

void SafeProcessObjectFreed(const void *Obj) { RemoveOne(Obj); }

bool SliceExpired(const QElapsedTimer &slice, int budgetMs) { return !slice.isValid() || slice.elapsed() >= budgetMs; }
