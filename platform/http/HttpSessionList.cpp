/*
 * Keeps the live sessions in a map for lookup by id and in a list ordered by last access, both
 * changed together under FMutex. SessionFor reads the cookie, then refreshes the session it names
 * or creates one, making room from the front of the order. Removed sessions are gathered in a
 * local vector and reach RunEnd only after FMutex is released, so an end hook can call back into
 * the list without deadlocking on it. The optional sweeper thread repeats Sweep and has its own
 * mutex for the stop flag.
 */
#include "HttpSessionList.h"


#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace platform::http {

// ---- THttpSession ---------------------------------------------------------------------------------

std::string THttpSession::TData::Value(const std::string &Name) const
{
    for (const auto &line : FSession->FLines)
        if (line.first == Name)
            return line.second;
    return {};
}

void THttpSession::TData::SetValue(const std::string &Name, const std::string &Value)
{
    for (auto &line : FSession->FLines)
        if (line.first == Name) {
            line.second = Value;
            return;
        }
    FSession->FLines.emplace_back(Name, Value);
}

// ---- THttpSessionList -----------------------------------------------------------------------------

THttpSessionList::THttpSessionList() = default;

THttpSessionList::~THttpSessionList()
{
    // The sweeper is joined first, so no other thread of the list is running while the remaining
    // sessions end and the members are destroyed.
    StopSweeper();
    Clear();
}

std::uint32_t THttpSessionList::TimeOut() const
{
    std::lock_guard lock(FMutex);
    return FTimeOut;
}

void THttpSessionList::SetTimeOut(std::uint32_t Milliseconds)
{
    std::lock_guard lock(FMutex);
    FTimeOut = Milliseconds;
}

std::size_t THttpSessionList::Limit() const
{
    std::lock_guard lock(FMutex);
    return FLimit;
}

void THttpSessionList::SetLimit(std::size_t Value)
{
    std::lock_guard lock(FMutex);
    // Zero is raised to 1, the session a request has just been given.
    FLimit = Value > 0 ? Value : 1;
}

std::string THttpSessionList::NewId()
{
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on until all
    // 16 are filled.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("no random numbers for a session id");
        got += size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3f becomes "3f", so 16 bytes give 32 digits.
        id += digits[b >> 4];
        id += digits[b & 15];
    }
    return id;
}

std::string THttpSessionList::CookieId(const THttpRequest &Request)
{
    const std::string_view name = CookieName;
    for (const auto &header : Request.Headers) {
        if (!SameTextAscii(header.first, "Cookie"))
            continue;
        std::string_view rest = header.second;
        // Walks the pairs between semicolons: "a=1; yjbsession=ab" yields "a=1", then "
        // yjbsession=ab", whose leading blank is dropped before the name is compared. Requiring
        // '=' right after the name keeps a longer name such as "yjbsession2" from matching.
        while (!rest.empty()) {
            const size_t semi = rest.find(';');
            std::string_view pair = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t'))
                pair.remove_prefix(1);
            if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
                return std::string(pair.substr(name.size() + 1));
        }
    }
    return {};
}

void THttpSessionList::CollectIdle(TTickCount Now, std::vector<THttpSessionPtr> &Ended)
{
    // The order is by last access, so the first session still within its time ends the search. The
    // comparison is strict: a session idle for exactly FTimeOut stays.
    while (!FOrder.empty() && TicksBetween(FOrder.front()->FLastAccess, Now) > FTimeOut)
        Ended.push_back(Forget(FSessions.find(FOrder.front()->Id())));
    FLastSweep = Now;
}

// It must point at an entry, not at end(). The pointer is moved out before the erase, so the
// session outlives its removal and can still be passed to the end hook.
THttpSessionPtr THttpSessionList::Forget(std::unordered_map<std::string, THttpSessionPtr>::iterator It)
{
    THttpSessionPtr session = std::move(It->second);
    FOrder.erase(session->FPlace);
    FSessions.erase(It);
    return session;
}

void THttpSessionList::RunEnd(std::vector<THttpSessionPtr> &Ended)
{
    if (FOnEnd)
        for (const auto &session : Ended)
            FOnEnd(*session);
    // SessionFor uses the same vector for two rounds; without this the first round's sessions
    // would get their end hook twice.
    Ended.clear();
}

THttpSessionPtr THttpSessionList::SessionFor(const THttpRequest &Request, THttpResponse &Response)
{
    const std::string wanted = CookieId(Request);
    std::vector<THttpSessionPtr> ended;
    THttpSessionPtr session;
    {
        std::lock_guard lock(FMutex);
        const TTickCount now = GetTickCount();
        // A full sweep at most once a second keeps a busy server from scanning on every request.
        if (TicksBetween(FLastSweep, now) >= 1000)
            CollectIdle(now, ended);
        if (!wanted.empty()) {
            const auto it = FSessions.find(wanted);
            if (it != FSessions.end()) {
                // The sweep above may have been skipped within the last second, so the session
                // found can already be overdue and is checked by itself.
                if (TicksBetween(it->second->FLastAccess, now) > FTimeOut) {
                    ended.push_back(Forget(it));
                } else {
                    it->second->FLastAccess = now;
                    // Moves the node to the back without invalidating FPlace, which keeps the
                    // order sorted by FLastAccess.
                    FOrder.splice(FOrder.end(), FOrder, it->second->FPlace);
                    session = it->second;
                }
            }
        }
    }
    RunEnd(ended);
    if (session)
        return session;

    // Created and passed to the start hook outside the lock; no other request can find the session
    // until it is inserted below.
    session = std::make_shared<THttpSession>(NewId());
    if (FOnStart)
        FOnStart(*session);
    {
        std::lock_guard lock(FMutex);
        // The clock is read again under the lock, since the start hook may have taken long and
        // other requests may have been stamped meanwhile.
        const TTickCount now = GetTickCount();
        while (!FOrder.empty() && FSessions.size() >= FLimit)
            ended.push_back(Forget(FSessions.find(FOrder.front()->Id())));
        session->FLastAccess = now;
        session->FPlace = FOrder.insert(FOrder.end(), session.get());
        FSessions.emplace(session->Id(), session);
    }
    RunEnd(ended);
    Response.AddHeader("Set-Cookie", std::string(CookieName) + "=" + session->Id() + "; Path=/; HttpOnly; SameSite=Lax");
    return session;
}

THttpSessionPtr THttpSessionList::Find(const std::string &Id)
{
    std::lock_guard lock(FMutex);
    const auto it = FSessions.find(Id);
    return it == FSessions.end() ? nullptr : it->second;
}

bool THttpSessionList::End(const std::string &Id)
{
    std::vector<THttpSessionPtr> ended;
    {
        std::lock_guard lock(FMutex);
        const auto it = FSessions.find(Id);
        if (it == FSessions.end())
            return false;
        ended.push_back(Forget(it));
    }
    RunEnd(ended);
    return true;
}

void THttpSessionList::Sweep()
{
    std::vector<THttpSessionPtr> ended;
    {
        std::lock_guard lock(FMutex);
        CollectIdle(GetTickCount(), ended);
    }
    RunEnd(ended);
}

void THttpSessionList::Clear()
{
    std::vector<THttpSessionPtr> ended;
    {
        std::lock_guard lock(FMutex);
        // The map and the order are emptied together, so each FPlace becomes invalid, but Forget
        // only reaches sessions that are still in the map.
        for (auto &entry : FSessions)
            ended.push_back(std::move(entry.second));
        FSessions.clear();
        FOrder.clear();
    }
    RunEnd(ended);
}

std::size_t THttpSessionList::Count() const
{
    std::lock_guard lock(FMutex);
    return FSessions.size();
}

void THttpSessionList::StartSweeper(unsigned Interval)
{
    // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
    // sweeper is joined first.
    StopSweeper();
    {
        std::lock_guard lock(FSweeperMutex);
        FSweeperStop = false;
    }
    FSweeper = std::thread([this, Interval] {
        std::unique_lock lock(FSweeperMutex);
        while (!FSweeperWake.wait_for(lock, std::chrono::milliseconds(Interval), [this] { return FSweeperStop; })) {
            // Released during the sweep so that StopSweeper can set the flag meanwhile; the wait
            // then sees it at once.
            lock.unlock();
            Sweep();
            lock.lock();
        }
    });
}

void THttpSessionList::StopSweeper()
{
    {
        std::lock_guard lock(FSweeperMutex);
        // Set under the mutex, so the change cannot fall between the sweeper's check and its wait
        // and be missed.
        FSweeperStop = true;
    }
    FSweeperWake.notify_all();
    if (FSweeper.joinable())
        FSweeper.join();
}

} // namespace platform::http
