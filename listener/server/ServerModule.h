#pragma once
// The listener process as a COM server: one lock per outside reference (the class factory's
// LockServer, the listener object's AddRef) and per live session or enumerator. A process that
// COM started quits once nothing holds it: when the count falls to 0 a shutdown timer is armed
// (6 s, or 100 ms beside another instance, on the installed clock of Clock.h; the program's own
// tests set a shorter delay), and if the count is still 0 when it fires, ShutdownWanted is emitted. A process started by hand never quits this way.
//
// Lock and Unlock may be called from any thread (sessions and enumerators live on session
// threads); the timer always runs on the thread the module lives on (the GUI thread), so a last
// Unlock on a session thread still ends an unused process.

#include "ClockTimer.h"

#include <QObject>

#include <algorithm>
#include <atomic>

namespace listener {

class ServerModule : public QObject {
    Q_OBJECT
public:
    static constexpr int kShutdownDelayMs = 6000;
    static constexpr int kShutdownDelayBesideOtherMs = 100;

    explicit ServerModule(QObject *parent = nullptr);
    ~ServerModule() override;

    // The module of this process while one exists.
    static ServerModule *Current();

    void Lock();
    void Unlock();
    long LockCount() const { return FLockCount.load(); }
    // Set by every Lock; never cleared.
    bool WasActive() const { return FActive.load(); }

    bool ComActivated() const { return FComActivated; }
    void SetComActivated(bool activated) { FComActivated = activated; }
    bool AnotherInstance() const { return FAnotherInstance; }
    void SetAnotherInstance(bool found) { FAnotherInstance = found; }
    // The delay of a process alone; the delay beside another instance is never longer.
    void SetShutdownDelayMs(int delayMs) { FShutdownDelayMs = delayMs; }
    int ShutdownDelayMs() const
    {
        return FAnotherInstance ? std::min(kShutdownDelayBesideOtherMs, FShutdownDelayMs) : FShutdownDelayMs;
    }

    // Is the shutdown timer pending? (On the module's thread.)
    bool ShutdownTimerActive() const { return FShutdownTimer.IsActive(); }

signals:
    // The shutdown timer fired with no lock held: the main loop should end.
    void ShutdownWanted();

private:
    void ArmShutdownTimer();
    void KillShutdownTimer();
    void OnShutdownTimer();

    std::atomic<long> FLockCount{0};
    std::atomic<bool> FActive{false};
    bool FComActivated = false;
    bool FAnotherInstance = false;
    int FShutdownDelayMs = kShutdownDelayMs;
    platform::TClockTimer FShutdownTimer;
};

} // namespace listener
