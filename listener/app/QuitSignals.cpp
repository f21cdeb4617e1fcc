/*
 * Carries SIGTERM and SIGINT out of the signal handler through a non-blocking pipe, so that
 * QuitRequested is emitted from the Qt event loop and not from inside the handler.
 */
#include "QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace listener {

namespace {

int gPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int signal)
{
    // write may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (::write(gPipe[1], &byte, 1) < 0) {
        // the pipe is full: a quit is already pending
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    // Without a pipe no handler is installed, so both signals keep the disposition they had.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // The read end does not block, so the loop ends once the pipe is empty.
        while (::read(gPipe[0], &byte, 1) == 1)
            emit QuitRequested(int(byte));
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

} // namespace listener
