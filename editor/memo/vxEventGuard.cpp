/*
 * Forwards both wrappers to TCustomSyntaxMemo::Guarded; the filter brings its answer out through a
 * captured local.
 */
#include "vxEventGuard.h"

#include "vxSyntMemoControl.h"

void GuardedHandler(const char *Where, const std::function<void()> &Handler)
{
    TCustomSyntaxMemo::Guarded(Where, Handler);
}

bool GuardedFilter(const char *Where, const std::function<bool()> &Handler)
{
    // Starts as true, so a Handler that throws before the assignment leaves the event taken.
    bool taken = true;
    TCustomSyntaxMemo::Guarded(Where, [&] { taken = Handler(); });
    return taken;
}
