#pragma once
// What the listener core's tests share: a Qt application for queued log delivery, a log sink
// that writes to a temporary folder and records the system log, a session of the tests' own
// that records what it is given and what its first packet was, and a listener that makes such
// sessions.

#include "FirstPacket.h"
#include "ListenerCore.h"
#include "LogSink.h"
#include "PacketSocket.h"
#include "WireCodes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace listener::coretest {

constexpr int kPatientMs = 5000; // only reached when something is broken

inline QCoreApplication &Application()
{
    static int argc = 1;
    static char name[] = "listener_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return application ? *application : *QCoreApplication::instance();
}

// Serves the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs = kPatientMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Report {
    int EventId;
    QString Text;
};

// Stands in for syslog.
class RecordingSystemLog : public SystemLog {
public:
    struct Shared {
        std::mutex Lock;
        std::vector<coretest::Report> Reports;
    };
    explicit RecordingSystemLog(std::shared_ptr<Shared> shared) : FShared(std::move(shared)) {}
    void Report(int eventId, const QString &text) override
    {
        const std::lock_guard<std::mutex> hold(FShared->Lock);
        FShared->Reports.push_back({eventId, text});
    }

private:
    std::shared_ptr<Shared> FShared;
};

struct Message {
    int Level;
    QString Text;
    bool operator==(const Message &) const = default;
};

inline void PrintTo(const Message &message, std::ostream *out)
{
    *out << message.Level << " \"" << message.Text.toStdString() << '"';
}

// A log sink over a file in a temporary folder, recording what reaches the system log and what
// reaches the GUI thread.
class TestLog {
public:
    TestLog() : FSystem(std::make_shared<RecordingSystemLog::Shared>())
    {
        Application();
        Sink = std::make_unique<LogSink>(Folder.filePath("Harwick.log"), std::make_unique<RecordingSystemLog>(FSystem));
        QObject::connect(Sink.get(), &LogSink::Logged, [this](int level, const QDateTime &, const QString &text) {
            FDelivered.push_back({level, text});
        });
    }

    // Everything delivered to the GUI thread so far (the event loop is served first).
    const std::vector<Message> &Delivered()
    {
        QCoreApplication::processEvents();
        return FDelivered;
    }
    bool Contains(const Message &message)
    {
        return WaitUntil([&] {
            const auto &all = Delivered();
            return std::find(all.begin(), all.end(), message) != all.end();
        }, 1000);
    }
    std::vector<Report> SystemReports() const
    {
        const std::lock_guard<std::mutex> hold(FSystem->Lock);
        return FSystem->Reports;
    }
    std::vector<QString> SystemTexts() const
    {
        std::vector<QString> texts;
        for (const Report &report : SystemReports())
            texts.push_back(report.Text);
        return texts;
    }
    QString FileName() const { return Sink->FileName(); }

    QTemporaryDir Folder;
    std::unique_ptr<LogSink> Sink;

private:
    std::shared_ptr<RecordingSystemLog::Shared> FSystem;
    std::vector<Message> FDelivered;
};

// What a test session saw; kept by the test after the session is gone.
struct SessionRecord {
    int Number = 0;
    std::atomic<bool> Started{false};
    std::atomic<bool> Released{false};
    std::uint32_t Flags = 0;
    int Timeout = 0;
    SiteProxy *Site = nullptr;
    CgiProcess *Launch = nullptr;
    // Filled by the session's thread before FirstRead is set.
    bool WasSessionIdPacket = false;
    std::optional<std::string> SessionId;
    std::int64_t DispatchResult = 0;     // the read of the first packet to dispatch
    std::uint32_t DispatchCommand = 0;   // its command
    std::atomic<bool> FirstRead{false};
};

// Release order of all test sessions of a listener.
struct SessionJournal {
    std::mutex Lock;
    std::vector<int> Released;
    std::vector<std::shared_ptr<SessionRecord>> Records;
};

// A session that reads the first packet the way a debug session does, then reads and drops
// whatever comes until the connection ends or it is stopped.
class TestSession : public ListenerSession {
public:
    TestSession(std::shared_ptr<SessionJournal> journal, bool startFails)
        : FJournal(std::move(journal)), FStartFails(startFails), FRecord(std::make_shared<SessionRecord>())
    {
        const std::lock_guard<std::mutex> hold(FJournal->Lock);
        FRecord->Number = int(FJournal->Records.size());
        FJournal->Records.push_back(FRecord);
    }

    bool StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t flags, int timeoutMs,
                      SiteProxy *siteProxy, CgiProcess *launch) override
    {
        if (FStartFails || FSocket != kNoSocket)
            return false;
        FSocket = socket;
        FPeer = peer;
        FRecord->Flags = flags;
        FRecord->Timeout = timeoutMs;
        FRecord->Site = siteProxy;
        FRecord->Launch = launch;
        FRecord->Started = true;
        FThread = std::thread([this, timeoutMs] { Run(timeoutMs); });
        return true;
    }

    void StopThread(bool wait) override
    {
        FStop = true;
        if (FSocket != kNoSocket)
            ::shutdown(FSocket, SHUT_RDWR);
        if (wait && FThread.joinable())
            FThread.join();
    }

    void ReleaseFromList() override
    {
        StopThread(true);
        {
            const std::lock_guard<std::mutex> hold(FJournal->Lock);
            FJournal->Released.push_back(FRecord->Number);
        }
        FRecord->Released = true;
        delete this;
    }

    bool HasEnded() const override { return FEnded; }
    sockaddr_in PeerAddress() const override { return FPeer; }

private:
    ~TestSession() override
    {
        if (FSocket != kNoSocket)
            ::close(FSocket);
    }

    void Run(int timeoutMs)
    {
        PacketBuffer buffer;
        FirstPacket first = ReadFirstPacket(FSocket, buffer, timeoutMs);
        FRecord->WasSessionIdPacket = first.WasSessionIdPacket;
        FRecord->SessionId = first.SessionId;
        if (first.WasSessionIdPacket) {
            PacketHeader header;
            first.Result = ReceivePacket(header, buffer, FSocket, timeoutMs);
            first.Header = header;
        }
        FRecord->DispatchResult = first.Result;
        FRecord->DispatchCommand = first.Header.Command;
        FRecord->FirstRead = true;
        char sink[4096];
        while (!FStop && first.Result >= 0) {
            if (WaitAndReceive(sink, sizeof sink, FSocket, 100) < 0)
                break;
        }
        FEnded = true;
    }

    std::shared_ptr<SessionJournal> FJournal;
    bool FStartFails;
    std::shared_ptr<SessionRecord> FRecord;
    Socket FSocket = kNoSocket;
    sockaddr_in FPeer{};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FEnded{false};
    std::thread FThread;
};

// The listener with test sessions.
class TestListener : public ListenerCore {
public:
    TestListener(LogSink *log, const QString &settingsFile)
        : ListenerCore(log, settingsFile), Journal(std::make_shared<SessionJournal>())
    {
    }
    ~TestListener() override { StopAll(true); }

    ListenerSession *CreateSession() override
    {
        if (CreationFails)
            return nullptr;
        return new TestSession(Journal, StartFails);
    }

    std::shared_ptr<SessionRecord> Record(int number)
    {
        const std::lock_guard<std::mutex> hold(Journal->Lock);
        return number < int(Journal->Records.size()) ? Journal->Records[std::size_t(number)] : nullptr;
    }
    int Created()
    {
        const std::lock_guard<std::mutex> hold(Journal->Lock);
        return int(Journal->Records.size());
    }

    std::shared_ptr<SessionJournal> Journal;
    bool CreationFails = false;
    bool StartFails = false;
};

} // namespace listener::coretest
