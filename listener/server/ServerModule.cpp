/*
 * Counts the locks that keep the process alive and signals when a COM-started one is no longer
 * needed. Lock and Unlock change an atomic count on any thread, while the timer is touched only on
 * the module's own thread, through queued calls if necessary.
 */
#include "ServerModule.h"

#include <QThread>

namespace listener {

namespace {
std::atomic<ServerModule *> gCurrent{nullptr};
}

ServerModule::ServerModule(QObject *parent) : QObject(parent), FShutdownTimer(this)
{
    connect(&FShutdownTimer, &platform::TClockTimer::Timeout, this, &ServerModule::OnShutdownTimer);
    gCurrent = this;
}

ServerModule::~ServerModule()
{
    ServerModule *self = this;
    // Clears the pointer only if it still names this module, so one created later stays
    // registered.
    gCurrent.compare_exchange_strong(self, nullptr);
}

ServerModule *ServerModule::Current()
{
    return gCurrent.load();
}

void ServerModule::Lock()
{
    ++FLockCount;
    FActive = true;
    KillShutdownTimer();
}

void ServerModule::Unlock()
{
    if (--FLockCount == 0 && FComActivated)
        ArmShutdownTimer();
}

void ServerModule::ArmShutdownTimer()
{
    if (QThread::currentThread() == thread()) {
        FShutdownTimer.Start(ShutdownDelayMs());
        return;
    }
    QMetaObject::invokeMethod(this, [this] {
        // A Lock may have come in while this call was queued.
        if (FLockCount.load() == 0)
            FShutdownTimer.Start(ShutdownDelayMs());
    }, Qt::QueuedConnection);
}

void ServerModule::KillShutdownTimer()
{
    if (QThread::currentThread() == thread()) {
        FShutdownTimer.Stop();
        return;
    }
    // The timer checks the count when it fires, so a late stop does no harm.
    QMetaObject::invokeMethod(this, [this] {
        // If the last lock went meanwhile, stopping now would cancel the timer that Unlock needs.
        if (FLockCount.load() > 0)
            FShutdownTimer.Stop();
    }, Qt::QueuedConnection);
}

void ServerModule::OnShutdownTimer()
{
    if (FLockCount.load() == 0)
        emit ShutdownWanted();
}

} // namespace listener
