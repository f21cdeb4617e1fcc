#include "vxSysUtils.h"

#include "WaitCursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

bool gTerminating = false;

} // namespace

void BeginWaitCursor() { platform::BeginWaitCursor(); }

void EndWaitCursor() { platform::EndWaitCursor(); }

int WaitCursorNesting() { return platform::WaitCursorDepth(); }

bool ApplicationTerminating() { return gTerminating || QCoreApplication::closingDown(); }

void SetApplicationTerminating(bool Value) { gTerminating = Value; }

int SafeProcessMessages(const void *)
{
    // No events are processed here (see the header), so nothing can free the caller meanwhile:
    // the only news a loop can get is that the application is closing.
    return ApplicationTerminating() ? 1 : 0;
}

void SafeProcessObjectFreed(const void *) {}

bool SliceExpired(const QElapsedTimer &slice, int budgetMs) { return !slice.isValid() || slice.elapsed() >= budgetMs; }
