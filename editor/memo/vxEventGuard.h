#pragma once
// The editor's dialogs, frames and tools run their Qt event handlers through the control's guard
// (TCustomSyntaxMemo::Guarded), so that no exception crosses Qt's event loop: a failure is logged
// once and the widget goes on. This header reaches that guard without the control's header.
// The control and the sub-objects it holds call TCustomSyntaxMemo::Guarded themselves.

#include <functional>

// Runs an event handler; a failure ends the handling of this event.
void GuardedHandler(const char *Where, const std::function<void()> &Handler);

// Runs a handler that answers whether it took the event (event, eventFilter, viewportEvent). One
// that failed counts as taken, so that the event does not go on to its target half handled.
bool GuardedFilter(const char *Where, const std::function<bool()> &Handler);
