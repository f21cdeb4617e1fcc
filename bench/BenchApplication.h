// The application object that widget benchmarks need; no window is ever shown.
#pragma once

#include <QApplication>

// Made on first use, offscreen unless the environment chooses a platform. Never destroyed: Qt's
// own statics may go first at exit.
inline void EnsureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static auto *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

// A base for fixtures that hold widgets as members: the application exists before they are made.
struct TApplicationFirst {
    TApplicationFirst() { EnsureApplication(); }
};
