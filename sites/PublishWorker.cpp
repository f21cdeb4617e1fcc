/*
 * Runs one folder publisher on its own thread and passes its events and outcome to a receiver
 * object through Qt's event queue. Owner and thread share a small reference-counted block with the
 * abort flag, the finished flag and the receiver pointer, which lets the thread outlive its owner.
 */
#include "PublishWorker.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

TPublishWorker::~TPublishWorker()
{
    Abort();
    if (FShared) {
        // Taking the lock waits out a post in progress; later posts find no receiver and do
        // nothing.
        const std::lock_guard<std::mutex> lock(FShared->Lock);
        FShared->Receiver = nullptr;
    }
    // The run holds only its own shared state: when it will not end in time it is left to end
    // alone rather than hold up its owner.
    if (!Wait(5000) && FThread.joinable())
        FThread.detach();
}

void TPublishWorker::Start(const TPublishJob &Job, QObject *Receiver, TEventSink Events, TDoneSink Done)
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous run is
    // joined first. This blocks if that run is still going.
    if (FThread.joinable())
        FThread.join();
    FShared = std::make_shared<TShared>();
    FShared->Receiver = Receiver;
    FThread = std::thread([shared = FShared, Job, Events = std::move(Events), Done = std::move(Done)] {
        const auto post = [&shared](std::function<void()> Call) {
            const std::lock_guard<std::mutex> lock(shared->Lock);
            if (shared->Receiver)
                QMetaObject::invokeMethod(shared->Receiver, std::move(Call), Qt::QueuedConnection);
        };
        TOutcome outcome;
        {
            TFolderPublisher publisher(Job, shared->Abort, [&post, &Events](int Kind, const QString &Text) {
                // Captured by value, because the queued call runs after this callback has
                // returned.
                post([Events, Kind, Text] { Events(Kind, Text); });
            });
            try {
                outcome.Result = publisher.Run();
            } catch (const platform::ftp::EFtpBulk &error) {
                // An abort is reported as a result of its own, without an error text.
                outcome.Result = error.Aborted() ? TPublishResult::Aborted : TPublishResult::Failed;
                if (!error.Aborted())
                    outcome.Error = error.Message();
            } catch (const std::exception &error) {
                outcome.Result = TPublishResult::Failed;
                outcome.Error = QString::fromLocal8Bit(error.what());
            }
            outcome.FilesSent = publisher.FilesSent();
            outcome.LastReply = publisher.LastReply();
        }
        // Queued before Finished is set, so when Wait answers true the outcome is already on its
        // way.
        post([Done, outcome] { Done(outcome); });
        shared->Finished = true;
    });
}

bool TPublishWorker::Running() const
{
    return FShared && !FShared->Finished.load();
}

void TPublishWorker::Abort()
{
    if (FShared)
        FShared->Abort = true;
}

bool TPublishWorker::Wait(int TimeOutMs)
{
    if (!FShared)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOutMs);
    while (!FShared->Finished.load()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (FThread.joinable())
        FThread.join();
    return true;
}
