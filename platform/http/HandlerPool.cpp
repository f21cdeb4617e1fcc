#include "HandlerPool.h"

namespace platform::http {

THandlerPool::~THandlerPool() { Stop(); }

bool THandlerPool::Post(std::function<void()> Job)
{
    JoinEnded();
    std::lock_guard lock(FLock);
    if (FStopping)
        return false;
    FJobs.push_back(std::move(Job));
    // Jobs not yet taken outnumber the idle threads (a woken thread counts as idle until it
    // takes its job): one more thread, so that this job waits for no running one.
    if (FJobs.size() > FIdle) {
        FThreads.emplace_back();
        const auto self = std::prev(FThreads.end());
        *self = std::thread([this, self] { Run(self); });
        ++FStarted;
    } else {
        FWake.notify_one();
    }
    return true;
}

void THandlerPool::Stop()
{
    std::list<std::thread> threads;
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        threads.swap(FThreads);
        threads.splice(threads.end(), FEnded);
    }
    FWake.notify_all();
    for (std::thread &t : threads)
        t.join();
}

unsigned THandlerPool::ThreadsStarted() const
{
    std::lock_guard lock(FLock);
    return FStarted;
}

unsigned THandlerPool::IdleThreads() const
{
    std::lock_guard lock(FLock);
    return FIdle;
}

void THandlerPool::Run(std::list<std::thread>::iterator Self)
{
    std::unique_lock lock(FLock);
    for (;;) {
        while (FJobs.empty()) {
            if (FStopping)
                return;
            if (FIdle >= FKeepIdle) {
                // Enough others wait already; whoever posts next joins this thread.
                FEnded.splice(FEnded.end(), FThreads, Self);
                return;
            }
            ++FIdle;
            FWake.wait(lock);
            --FIdle;
        }
        std::function<void()> job = std::move(FJobs.front());
        FJobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

void THandlerPool::JoinEnded()
{
    std::list<std::thread> ended;
    {
        std::lock_guard lock(FLock);
        ended.swap(FEnded);
    }
    for (std::thread &t : ended)
        t.join();
}

} // namespace platform::http
