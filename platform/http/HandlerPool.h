#pragma once
// The threads that run the built-in server's request handlers, away from the thread that polls
// the connections: a handler may take seconds or minutes (a script run), and the other
// connections must be read and answered meanwhile.
//
// A job goes to an idle thread, or to a new one when every thread is busy, so one slow handler
// never keeps another request waiting. Threads left idle beyond KeepIdle end themselves; the
// rest wait for the next job, sparing the next request a thread start.

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace platform::http {

class THandlerPool {
public:
    explicit THandlerPool(unsigned KeepIdle = 4) : FKeepIdle(KeepIdle) {}
    // Stops the pool (see Stop).
    ~THandlerPool();
    THandlerPool(const THandlerPool &) = delete;
    THandlerPool &operator=(const THandlerPool &) = delete;

    // Runs Job on a pool thread; false (and Job not run) once Stop has begun.
    bool Post(std::function<void()> Job);
    // Takes no more jobs, lets the posted ones finish and joins every thread.
    void Stop();

    // Threads started so far, for a look at how much the pool reuses them.
    unsigned ThreadsStarted() const;
    // Threads waiting for a job.
    unsigned IdleThreads() const;

private:
    void Run(std::list<std::thread>::iterator Self);
    // Joins the threads that have ended themselves; without the lock held.
    void JoinEnded();

    const unsigned FKeepIdle;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::list<std::thread> FThreads;
    std::list<std::thread> FEnded;
    unsigned FIdle = 0;
    unsigned FStarted = 0;
    bool FStopping = false;
};

} // namespace platform::http
