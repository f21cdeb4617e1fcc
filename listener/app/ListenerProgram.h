#pragma once
// The listener program after its command line: the single-instance rule, COM start-up, the class
// object of CoHarwick, and the main loop, which listens as the settings say, accepts connections,
// tidies ended sessions and quits on SIGTERM/SIGINT or, in a COM-started process, when no client
// has held it for the shutdown delay (HARWICK_SHUTDOWN_DELAY_MS, in milliseconds, sets another
// delay: for the program's tests).

#include "CommandLine.h"

#include <QString>

namespace listener {

class CoHarwick;
class ServerModule;

// The fatal error box: through the prompts service (caption "PHP WQD Listener", error icon), and
// the same text on stderr. A non-zero `code` adds the system's text for it on a new line.
void ShowFatalError(const QString &text, int code = 0);

// Runs the listener; the result is the exit code.
int RunListener(const CommandLine &commandLine);

// The main loop: with a QApplication the window (ListenerWindow.h) drives it; otherwise the loop
// without the window: reads the settings, listens when `startListening`, accepts every
// 300 ms, every 2 s frees unused server libraries and removes an ended session, and at the end
// stops listening and ends every session.
int MainLoop(CoHarwick &listener, ServerModule &module, bool startListening);

} // namespace listener
