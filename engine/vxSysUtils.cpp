#include "vxSysUtils.h"

#include "WaitCursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

bool gTerminating = false;
unsigned gPumpCalls = 0;
// Objects inside a SafeProcessMessages call; one entry per call.
std::vector<const void *> gWatchList;

bool RemoveOne(const void *Obj)
{
    const auto it = std::find(gWatchList.begin(), gWatchList.end(), Obj);
    if (it == gWatchList.end())
        return false;
    gWatchList.erase(it);
    return true;
}

} // namespace

void BeginWaitCursor() { platform::BeginWaitCursor(); }

void EndWaitCursor() { platform::EndWaitCursor(); }

int WaitCursorNesting() { return platform::WaitCursorDepth(); }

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
