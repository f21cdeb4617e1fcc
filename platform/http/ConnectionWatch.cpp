/*
 * Keeps one list entry per connection and shuts down sockets whose request head is overdue or
 * whose place is needed. The server's calls and the watch's own thread share the list under one
 * lock. An entry goes from Started through HeadReceived and RequestDone, repeated on keep-alive,
 * to Closed, which alone removes it.
 */
#include "ConnectionWatch.h"

#include <chrono>
#include <sys/socket.h>

namespace platform::http {

struct TConnectionWatch::TEntry {
    int Fd = -1;
    bool InHead = true;
    bool Shut = false;
    TTickCount Since = 0;
    std::list<TEntry>::iterator Self;
};

// The thread starts in the initialiser list; FThread is declared last so that the lock, list and
// flags exist before Run uses them.
TConnectionWatch::TConnectionWatch(unsigned Limit, std::uint32_t HeadTimeOut)
    : FLimit(Limit), FHeadTimeOut(HeadTimeOut), FThread([this] { Run(); })
{
}

TConnectionWatch::~TConnectionWatch()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
}

TConnectionWatch::TEntry *TConnectionWatch::Started(int Fd)
{
    std::lock_guard lock(FLock);
    const TTickCount now = GetTickCount();
    CloseExpired(now);
    FEntries.push_back(TEntry{Fd, true, false, now, {}});
    TEntry &entry = FEntries.back();
    entry.Self = std::prev(FEntries.end());
    // Room for the next one: the longest wait for a head gives way.
    unsigned open = 0;
    for (const TEntry &e : FEntries)
        open += e.Shut ? 0 : 1;
    // With a limit of 8, the seventh open connection makes the longest waiting one give way, never
    // the new one itself.
    if (open + 1 >= FLimit) {
        for (TEntry &e : FEntries) {
            if (&e != &entry && e.InHead && !e.Shut) {
                Shut(e);
                break;
            }
        }
    }
    return &entry;
}

void TConnectionWatch::HeadReceived(TEntry *Entry)
{
    if (!Entry)
        return;
    std::lock_guard lock(FLock);
    Entry->InHead = false;
}

void TConnectionWatch::RequestDone(TEntry *Entry)
{
    if (!Entry)
        return;
    std::lock_guard lock(FLock);
    Entry->InHead = true;
    Entry->Since = GetTickCount();
    // Moving the entry to the end keeps the waiting entries sorted by Since, which CloseExpired
    // relies on; Self stays valid.
    FEntries.splice(FEntries.end(), FEntries, Entry->Self);
}

void TConnectionWatch::Closed(TEntry *Entry)
{
    if (!Entry)
        return;
    std::lock_guard lock(FLock);
    // Shut runs under the same lock, so once this returns the descriptor number is no longer
    // touched and may be reused.
    FEntries.erase(Entry->Self);
}

unsigned TConnectionWatch::Closings() const
{
    std::lock_guard lock(FLock);
    return FClosings;
}

void TConnectionWatch::Run()
{
    std::unique_lock lock(FLock);
    while (!FStopping) {
        CloseExpired(GetTickCount());
        FWake.wait_for(lock, std::chrono::milliseconds(250));
    }
}

void TConnectionWatch::CloseExpired(TTickCount Now)
{
    // Waiting connections sit in the order they began to wait: the first that is still within
    // its time ends the walk, except for those answered in the meantime.
    for (TEntry &e : FEntries) {
        if (!e.InHead || e.Shut)
            continue;
        // A wait of exactly FHeadTimeOut is still allowed.
        if (TicksBetween(e.Since, Now) <= FHeadTimeOut)
            break;
        Shut(e);
    }
}

void TConnectionWatch::Shut(TEntry &Entry)
{
    Entry.Shut = true;
    ++FClosings;
    ::shutdown(Entry.Fd, SHUT_RDWR);
}

} // namespace platform::http
