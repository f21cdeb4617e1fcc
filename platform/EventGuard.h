#pragma once
// Exceptions must not cross Qt's event loop. Widgets of the libraries that stand apart from the
// shell (the query builder add-in, the listener program) run their event handling, and with it the
// owner's callbacks, through RunGuarded: a failure is written to the log (stderr) once and
// discarded, and the widget goes on.

#include <QEvent>
#include <QtGlobal>

#include <exception>

// Returns false when the body failed.
template <typename F>
bool RunGuarded(const char *where, F &&body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown failure", where);
    }
    return false;
}

// Runs an event handler; an event whose handling failed counts as handled, so that it does not
// go on to the parent widget half done.
template <typename F>
bool GuardedEvent(const char *where, QEvent *event, F &&handler) noexcept
{
    bool handled = false;
    if (RunGuarded(where, [&] { handled = handler(); }))
        return handled;
    event->accept();
    return true;
}
