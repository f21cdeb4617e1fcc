#pragma once
// The HTTP sessions of the built-in server: one per browser, found again through a cookie.
//
// A request without a cookie naming a live session gets a new session and the cookie
// "yjbsession" (never PHP's own name, so a script's sessions never collide with ours), with
// Path=/, HttpOnly and SameSite=Lax. Ids are 128 bits from the system's random source, so one
// cannot be guessed from another. A session ends when it was idle for TimeOut milliseconds of the
// injectable clock (checked on access and by a sweeper thread), when it is ended by name, when
// the list is full and it is the longest idle one, or when the list is cleared; each end runs the
// end hook once, outside the list's lock.
//
// Each session holds an ordered name=value list, read and written only through TData, which holds
// the session's own lock while it lives.

#include "Clock.h"
#include "HttpMessages.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::http {

class THttpSession {
public:
    using TLines = std::vector<std::pair<std::string, std::string>>;

    // The session's data while its lock is held.
    class TData {
    public:
        // The value of the entry Name, or empty.
        std::string Value(const std::string &Name) const;
        // Replaces the entry's value, or appends the entry.
        void SetValue(const std::string &Name, const std::string &Value);
        const TLines &Lines() const { return FSession->FLines; }

    private:
        friend class THttpSession;
        explicit TData(THttpSession &Session) : FGuard(Session.FMutex), FSession(&Session) {}
        std::unique_lock<std::mutex> FGuard;
        THttpSession *FSession;
    };

    explicit THttpSession(std::string Id) : FId(std::move(Id)) {}
    const std::string &Id() const { return FId; }
    TData Lock() { return TData(*this); }

private:
    friend class THttpSessionList;
    const std::string FId;
    std::mutex FMutex;
    TLines FLines;
    TTickCount FLastAccess = 0; // guarded by the list's lock
    // Its place in the list's order of last access; guarded by the list's lock.
    std::list<THttpSession *>::iterator FPlace;
};

using THttpSessionPtr = std::shared_ptr<THttpSession>;

class THttpSessionList {
public:
    static constexpr const char *CookieName = "yjbsession";
    using THook = std::function<void(THttpSession &Session)>;

    THttpSessionList();
    // Ends every session that is left (end hook included).
    ~THttpSessionList();
    THttpSessionList(const THttpSessionList &) = delete;
    THttpSessionList &operator=(const THttpSessionList &) = delete;

    // Set before the first request: runs for every new session before any request sees it, and
    // for every ended one.
    void SetOnStart(THook Hook) { FOnStart = std::move(Hook); }
    void SetOnEnd(THook Hook) { FOnEnd = std::move(Hook); }

    // Idle time before a session ends, in milliseconds (20 minutes unless changed).
    std::uint32_t TimeOut() const;
    void SetTimeOut(std::uint32_t Milliseconds);
    // The most sessions at once (10,000 unless changed).
    std::size_t Limit() const;
    void SetLimit(std::size_t Value);

    // The session of the request's cookie, or a new one whose cookie is added to Response.
    THttpSessionPtr SessionFor(const THttpRequest &Request, THttpResponse &Response);
    // The live session of that id, or null.
    THttpSessionPtr Find(const std::string &Id);
    // Ends the session and removes it from the list; false when it was not there.
    bool End(const std::string &Id);
    // Ends the sessions idle for longer than TimeOut.
    void Sweep();
    // Ends every session.
    void Clear();
    std::size_t Count() const;

    // Runs Sweep every Interval milliseconds of real time on a thread of the list until
    // StopSweeper or the list's end.
    void StartSweeper(unsigned Interval);
    void StopSweeper();

    // The session id the request's cookie names, or empty.
    static std::string CookieId(const THttpRequest &Request);
    // A new random id: 32 lower-case hex digits.
    static std::string NewId();

private:
    // Removes what Sweep would end into Ended; the list's lock is held.
    void CollectIdle(TTickCount Now, std::vector<THttpSessionPtr> &Ended);
    void RunEnd(std::vector<THttpSessionPtr> &Ended);

    mutable std::mutex FMutex;
    // Removes the session at It from both the map and the order; the list's lock is held.
    THttpSessionPtr Forget(std::unordered_map<std::string, THttpSessionPtr>::iterator It);

    std::unordered_map<std::string, THttpSessionPtr> FSessions;
    // The sessions of FSessions, the longest idle first: the idle ones and the one that makes room
    // are found at the front instead of by a walk over every session.
    std::list<THttpSession *> FOrder;
    std::uint32_t FTimeOut = 20 * 60 * 1000;
    std::size_t FLimit = 10000;
    TTickCount FLastSweep = 0;
    THook FOnStart;
    THook FOnEnd;

    std::mutex FSweeperMutex;
    std::condition_variable FSweeperWake;
    bool FSweeperStop = false;
    std::thread FSweeper;
};

} // namespace platform::http
