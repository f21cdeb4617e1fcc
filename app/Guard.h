#pragma once
// The one guard around every handler of the shell: no exception crosses Qt's event loop.
// A file or input failure is shown to the user (its message names the file and the reason);
// anything else is written to the log once and the program goes on.

#include <QString>

#include <functional>

namespace app {

// Runs Step; answers false when it failed. Where names the handler in the log.
bool Guarded(const char *Where, const std::function<void()> &Step);

// Runs a handler that answers whether it took the event (eventFilter, event) through Guarded. One
// that failed counts as taken, so that the event does not go on to its target half handled.
bool GuardedFilter(const char *Where, const std::function<bool()> &Handler);

// For a catch (...) that keeps a failure from the user on purpose: logs the exception being handled,
// as Guarded does. Call it only inside a catch block.
void LogCaught(const char *Where);

// Where the log lines go (stderr unless a test collects them); null goes back to stderr.
using TLogSink = std::function<void(const QString &Line)>;
void SetLogSink(TLogSink Sink);
void Log(const QString &Line);

} // namespace app
