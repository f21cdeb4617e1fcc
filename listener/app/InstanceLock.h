#pragma once
// One listener per user: an exclusive lock (flock) on the file "harwickmutex" in the per-user
// socket folder, held for the whole run. The file records the holder's process id so that a
// COM-started newcomer can ask the holder to quit (SIGTERM) and take the lock over.

#include <QString>

#include <sys/types.h>

namespace listener {

class InstanceLock {
public:
    static constexpr int kTakeOverAttempts = 60;
    static constexpr int kTakeOverPauseMs = 100;

    explicit InstanceLock(QString fileName);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // The lock file of this user, in the socket folder (CoInitializeSecurity makes and checks it).
    static QString DefaultFileName();

    // Takes the lock when nobody holds it; false when another process does (or the file cannot
    // be opened: `Error` tells why).
    bool TryAcquire();
    // Asks the holder to quit when it is this user's listener, then retries 60 times, 100 ms
    // apart. True once the lock is held.
    bool TakeOver();
    void Release();
    bool Held() const { return FFd >= 0; }

    // The process id the lock file records; 0 when none.
    pid_t RecordedHolder() const;
    const QString &Error() const { return FError; }

private:
    QString FFileName;
    int FFd = -1;
    QString FError;
};

// Is `pid` a process of this user running the same program as this one?
bool IsOwnListenerProcess(pid_t pid);

} // namespace listener
