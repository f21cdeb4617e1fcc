#pragma once
// Keeps slow clients of the built-in server from holding it: every connection must deliver a
// whole request head within HeadTimeOut of starting it (the server library's own idle time-out
// starts again with every byte, so a client trickling a byte at a time is never ended by it),
// and once the connections fill all but the last place, the one that has waited longest for its
// head is closed to make room for the next.
//
// A connection is closed by shutting its socket down; the library's polling thread
// then sees the end and frees it. Times come from the injectable clock.

#include "Clock.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace platform::http {

class TConnectionWatch {
public:
    struct TEntry;

    // Limit: the most connections the server takes at once.
    TConnectionWatch(unsigned Limit, std::uint32_t HeadTimeOut);
    ~TConnectionWatch();
    TConnectionWatch(const TConnectionWatch &) = delete;
    TConnectionWatch &operator=(const TConnectionWatch &) = delete;

    // A connection on socket Fd was taken; waiting for its first head starts now.
    TEntry *Started(int Fd);
    // The head of the connection's current request is complete.
    void HeadReceived(TEntry *Entry);
    // Its request was answered: on keep-alive, waiting for the next head starts now.
    void RequestDone(TEntry *Entry);
    // The connection is gone (its socket is still open).
    void Closed(TEntry *Entry);

    // Connections closed so far for taking too long over their head or to make room.
    unsigned Closings() const;

private:
    void Run();
    // With the lock held.
    void CloseExpired(TTickCount Now);
    void Shut(TEntry &Entry);

    const unsigned FLimit;
    const std::uint32_t FHeadTimeOut;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::list<TEntry> FEntries;   // in the order they last started waiting for a head
    unsigned FClosings = 0;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace platform::http
