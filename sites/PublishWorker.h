#pragma once
// TPublishWorker: one publishing run on a thread of its own. The copy events and the end of the
// run reach the receiver as queued calls on its thread; once the receiver is gone they are dropped.
//
// Abort asks the run to stop; the run checks the flag at least every 64 KB or 100 ms of a
// transfer and between commands.

#include "FolderPublisher.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TPublishWorker {
public:
    // How the run ended: its result, the count of files sent, the server's last reply and,
    // when it failed, the error.
    struct TOutcome {
        TPublishResult Result = TPublishResult::Failed;
        int FilesSent = 0;
        QString LastReply;
        QString Error;   // empty unless the run ended with an error
    };
    using TEventSink = std::function<void(int Kind, const QString &Text)>;
    using TDoneSink = std::function<void(const TOutcome &)>;

    TPublishWorker() = default;
    ~TPublishWorker();
    TPublishWorker(const TPublishWorker &) = delete;
    TPublishWorker &operator=(const TPublishWorker &) = delete;

    // Starts Job; Events and Done run on Receiver's thread.
    void Start(const TPublishJob &Job, QObject *Receiver, TEventSink Events, TDoneSink Done);
    bool Running() const;
    void Abort();
    // Waits for the run to end, at most TimeOutMs; true when it ended.
    bool Wait(int TimeOutMs);

private:
    struct TShared {
        std::atomic<bool> Abort{false};
        std::atomic<bool> Finished{false};
        std::mutex Lock;             // guards Receiver
        QObject *Receiver = nullptr; // cleared when the owner goes
    };
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
