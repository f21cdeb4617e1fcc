#pragma once
// The application object of a test program, for the tests that need an event loop, timers, the
// cursor or the clipboard: made on first use (a GUI one, offscreen as the test's main sets it) and
// kept for the rest of the program.

#include <QCoreApplication>
#include <QGuiApplication>

namespace synttest {

inline QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    return *QCoreApplication::instance();
}

} // namespace synttest
