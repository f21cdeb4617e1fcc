#pragma once
// The apartment of a thread (entered with CoInitialize, left with CoUninitialize) and the
// connections of the channel it serves.
//
// Each apartment has an epoll descriptor over its connections, its listening sockets and a wake
// event. A connection is read only by the apartment that owns it; every frame read is routed to
// the apartment it is for: a call to the apartment of the object called, a reply to the apartment
// of the thread waiting for it. Frames for another apartment are queued there and its wake event
// set. A thread waiting for a reply serves calls for its own apartment and nothing else.

#include "Marshal.h"
#include "Unknown.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace com {

class TApartment;
class TProxyManager;

using TBytes = std::vector<unsigned char>;

struct TPendingCall {
    TApartment *Waiter = nullptr;
    bool Done = false;
    HRESULT Result = S_OK;
    TBytes Reply;
};

// One end of a stream socket to another process (or, for a thread hand-over, to another thread).
class TConnection final : public IMarshalContext, public std::enable_shared_from_this<TConnection> {
public:
    TConnection(int fd, TApartment *owner);
    ~TConnection();

    int Fd() const { return FFd; }
    TApartment *Owner() const { return FOwner; }
    bool Broken() const { return FBroken.load(); }

    // Sends one frame (its first 4 bytes are filled with the length), together with the frames held
    // before it, in one write. False when the peer is gone.
    bool Send(TBytes &frame);
    // Holds a frame for the next write (of Send or Flush): frames that need no prompt answer go out
    // together. Only the owner's thread holds frames, and only while it does not wait.
    void Hold(TBytes &frame);
    // Writes the frames held. False when the peer is gone.
    bool Flush();
    // While the owner serves the frames of one read, the answers it gives are held (on its thread).
    bool HoldsReplies() const { return FHoldingReplies.load() > 0; }
    // Reads what is there; false at the end of the stream or on an error.
    bool ReadAvailable();
    // Takes the next complete frame out of what was read (without its length).
    bool PopFrame(TBytes &frame);
    // Blocks until one frame arrived (at most `timeoutMs`); for the greeting of a new connection.
    bool ReadFrameBlocking(TBytes &frame, int timeoutMs);

    void WriteInterface(TWireWriter &writer, REFIID iid, IUnknown *object) override;
    HRESULT ReadInterface(TWireReader &reader, REFIID iid, void **object) override;

    std::uint64_t NextCallId() { return ++FNextCallId; }

    // Under the channel lock.
    std::unordered_map<std::uint64_t, TPendingCall *> Pending;
    std::unordered_map<std::uint64_t, TProxyManager *> Imports;

    // Marks the connection broken: waiting calls fail, references held for the peer are released.
    // Runs on the owner's thread.
    void Break();
    // From any thread: makes the owner see the end of the stream.
    void Shutdown();

    // The owner's span of serving the frames of one read (spans nest).
    void BeginServing() { ++FHoldingReplies; }
    void EndServing()
    {
        --FHoldingReplies;
        Flush();
    }

private:
    bool WriteAll(const unsigned char *bytes, std::size_t size); // under FSendMutex

    int FFd;
    TApartment *FOwner;
    std::atomic<bool> FBroken{false};
    std::atomic<int> FHoldingReplies{0};
    std::mutex FSendMutex;
    TBytes FHeld; // frames waiting for the next write, under FSendMutex
    // Bytes read: FRead[FReadPos, FReadEnd) are not taken yet; the rest is room for the next read
    // (never cleared, so a read costs no more than the bytes it brings).
    TBytes FRead;
    std::size_t FReadPos = 0;
    std::size_t FReadEnd = 0;
    std::atomic<std::uint64_t> FNextCallId{0};
};

class TApartment {
public:
    static HRESULT Enter();
    static void Leave();
    // The calling thread's apartment, or null.
    static TApartment *Current();
    // True while the calling thread's next Leave is its last.
    static bool LeavingLast();
    // The apartment of a thread id, or null (under the channel lock).
    static TApartment *OfThread(pid_t threadId);

    pid_t ThreadId() const { return FThreadId; }
    int Descriptor() const { return FEpoll; }

    // Serves what arrived, waiting at most `timeoutMs` (-1: until something arrives).
    void DispatchOnce(int timeoutMs);
    // Waits for `call` (serving calls into this apartment meanwhile).
    HRESULT Wait(TPendingCall &call, TConnection &connection, std::uint64_t callId);
    // Cancels the calls the thread waits in; false when it waits in none.
    bool Cancel();

    // Another thread hands over work for this apartment.
    void Post(std::function<void()> work);
    void Wake();

    void AddConnection(const std::shared_ptr<TConnection> &connection);
    void RemoveConnection(TConnection *connection);
    void AddListener(int fd, std::function<void()> onReady);
    void RemoveListener(int fd);

private:
    TApartment();
    ~TApartment();
    void ServeConnection(const std::shared_ptr<TConnection> &connection);
    void RunPosted();

    int FEntries = 0;
    pid_t FThreadId = 0;
    int FEpoll = -1;
    int FWake = -1;
    std::atomic<int> FWaitDepth{0};
    std::atomic<bool> FCancel{false};
    std::mutex FPostMutex;
    std::deque<std::function<void()>> FPosted;
    std::map<int, std::shared_ptr<TConnection>> FConnections;
    std::map<int, std::function<void()>> FListeners;
    QSocketNotifier *FNotifier = nullptr;
};

// The lock of the channel's tables (exports, connections' pending calls and imports, apartments).
std::mutex &ChannelMutex();

// Routes one frame read from `connection` (on its owner's thread).
void RouteFrame(const std::shared_ptr<TConnection> &connection, TBytes &frame);
// Disconnects every object the apartment exported (on leaving it).
void DisconnectApartmentObjects(TApartment *apartment);

} // namespace com
