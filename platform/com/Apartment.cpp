/*
 * Moves length-prefixed frames over stream sockets and runs the per-thread loop that serves them.
 * ReadAvailable fills a buffer, PopFrame cuts whole frames out of it, and ServeConnection or
 * DispatchOnce passes them to RouteFrame; outgoing frames are written at once by Send or gathered
 * by Hold until the next Send or Flush. Once a thread has entered its apartment, the Qt event loop
 * or Wait drives DispatchOnce. ChannelMutex guards the apartment table and the pending calls,
 * while posted work and outgoing bytes have locks of their own.
 */
#include "Apartment.h"

#include "ChannelStatistics.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace com {
namespace {

thread_local TApartment *ThreadApartment = nullptr;
std::map<pid_t, TApartment *> Apartments; // under ChannelMutex

constexpr std::size_t kMaxFrame = 256u << 20;
std::atomic<std::uint64_t> SentFrames{0};

pid_t ThisThreadId() { return pid_t(::syscall(SYS_gettid)); }

} // namespace

std::mutex &ChannelMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::uint64_t FramesSent() { return SentFrames.load(); }

// --- connections ---

TConnection::TConnection(int fd, TApartment *owner) : FFd(fd), FOwner(owner) {}

TConnection::~TConnection()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TConnection::Send(TBytes &frame)
{
    // The caller leaves the first 4 bytes of the frame free; the length written there does not
    // count them, so a 20-byte frame stores 16.
    const std::uint32_t length = std::uint32_t(frame.size() - 4);
    std::memcpy(frame.data(), &length, 4);
    std::lock_guard lock(FSendMutex);
    if (FBroken)
        return false;
    ++SentFrames;
    if (FHeld.empty())
        return WriteAll(frame.data(), frame.size());
    // Joined behind the held frames, so the peer reads them in the order they were given.
    FHeld.insert(FHeld.end(), frame.begin(), frame.end());
    const bool sent = WriteAll(FHeld.data(), FHeld.size());
    FHeld.clear();
    return sent;
}

void TConnection::Hold(TBytes &frame)
{
    const std::uint32_t length = std::uint32_t(frame.size() - 4);
    std::memcpy(frame.data(), &length, 4);
    std::lock_guard lock(FSendMutex);
    if (FBroken)
        return;
    ++SentFrames;
    FHeld.insert(FHeld.end(), frame.begin(), frame.end());
}

bool TConnection::Flush()
{
    std::lock_guard lock(FSendMutex);
    if (FBroken)
        return false;
    if (FHeld.empty())
        return true;
    const bool sent = WriteAll(FHeld.data(), FHeld.size());
    FHeld.clear();
    return sent;
}

bool TConnection::WriteAll(const unsigned char *bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
        // default ends the process. The shutdown on error lets the owner's next read see the end
        // of the stream.
        const ssize_t n = ::send(FFd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::shutdown(FFd, SHUT_RDWR);
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool TConnection::ReadAvailable()
{
    constexpr std::size_t kFirstRoom = 64 * 1024;
    for (;;) {
        if (FReadPos == FReadEnd) {
            FReadPos = FReadEnd = 0;
        } else if (FReadPos > 0 && FReadPos * 2 >= FReadEnd) {
            // The unread rest moves to the front only once at least half was taken, which keeps
            // copying rare: with FReadPos 60000 and FReadEnd 100000, 40000 bytes move.
            std::memmove(FRead.data(), FRead.data() + FReadPos, FReadEnd - FReadPos);
            FReadEnd -= FReadPos;
            FReadPos = 0;
        }
        // The first call makes 64 KiB; later, with 50000 of 65536 bytes filled, the 15536 left are
        // below 16384 and the buffer doubles.
        if (FRead.size() - FReadEnd < kFirstRoom / 4)
            FRead.resize(std::max(kFirstRoom, FRead.size() * 2));
        const std::size_t room = FRead.size() - FReadEnd;
        const ssize_t n = ::recv(FFd, FRead.data() + FReadEnd, room, MSG_DONTWAIT);
        if (n > 0) {
            FReadEnd += std::size_t(n);
            // A read that left room took everything there was; more arriving wakes the owner again.
            if (std::size_t(n) < room)
                return true;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool TConnection::PopFrame(TBytes &frame)
{
    const std::size_t available = FReadEnd - FReadPos;
    if (available < 4)
        return false;
    std::uint32_t length;
    std::memcpy(&length, FRead.data() + FReadPos, 4);
    if (length > kMaxFrame || length == 0) {
        // Nothing sane sends this: the stream is out of step.
        Shutdown();
        FReadPos = FReadEnd = 0;
        return false;
    }
    // An incomplete frame stays in the buffer, length included, until a later read completes it.
    if (available - 4 < length)
        return false;
    const auto begin = FRead.begin() + std::ptrdiff_t(FReadPos + 4);
    frame.assign(begin, begin + length);
    FReadPos += 4 + length;
    return true;
}

bool TConnection::ReadFrameBlocking(TBytes &frame, int timeoutMs)
{
    for (;;) {
        if (PopFrame(frame))
            return true;
        pollfd p{FFd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n <= 0)
            return false;
        // A peer may send its frame and close at once, so the end of the stream still lets that
        // frame be taken. The test after this one relies on `frame` being empty on entry.
        if (!ReadAvailable() && !PopFrame(frame))
            return false;
        if (!frame.empty())
            return true;
    }
}

void TConnection::Shutdown() { ::shutdown(FFd, SHUT_RDWR); }

// --- apartments ---

TApartment::TApartment()
{
    FThreadId = ThisThreadId();
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = FWake;
    ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, FWake, &event);
    // The GUI thread's apartment is served by the Qt event loop.
    if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
        // An epoll descriptor is itself readable while one of its members is ready, so one
        // notifier covers the wake event, listeners and connections.
        FNotifier = new QSocketNotifier(FEpoll, QSocketNotifier::Read);
        QObject::connect(FNotifier, &QSocketNotifier::activated, FNotifier, [this] { DispatchOnce(0); });
    }
}

TApartment::~TApartment()
{
    delete FNotifier;
    ::close(FWake);
    ::close(FEpoll);
}

HRESULT TApartment::Enter()
{
    if (ThreadApartment) {
        // An Enter answered with S_FALSE needs its own Leave too; the apartment is torn down when
        // the count reaches 0.
        ++ThreadApartment->FEntries;
        return S_FALSE;
    }
    auto *apartment = new TApartment;
    apartment->FEntries = 1;
    ThreadApartment = apartment;
    std::lock_guard lock(ChannelMutex());
    Apartments[apartment->FThreadId] = apartment;
    return S_OK;
}

bool TApartment::LeavingLast()
{
    return ThreadApartment && ThreadApartment->FEntries == 1;
}

void TApartment::Leave()
{
    TApartment *apartment = ThreadApartment;
    if (!apartment || --apartment->FEntries > 0)
        return;
    DisconnectApartmentObjects(apartment);
    const auto connections = apartment->FConnections;
    for (const auto &[fd, connection] : connections)
        connection->Break();
    apartment->RunPosted();
    {
        std::lock_guard lock(ChannelMutex());
        Apartments.erase(apartment->FThreadId);
    }
    // Runs what was queued before the erase made the apartment impossible to look up.
    // ThreadApartment is still set, so this work still sees Current().
    apartment->RunPosted();
    ThreadApartment = nullptr;
    delete apartment;
}

TApartment *TApartment::Current() { return ThreadApartment; }

TApartment *TApartment::OfThread(pid_t threadId)
{
    // The caller holds ChannelMutex; it is not recursive, so locking it here would deadlock.
    const auto found = Apartments.find(threadId);
    return found == Apartments.end() ? nullptr : found->second;
}

void TApartment::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(FPostMutex);
        FPosted.push_back(std::move(work));
    }
    Wake();
}

void TApartment::Wake()
{
    const std::uint64_t one = 1;
    // A full counter may refuse the write, but then it is readable anyway and the thread wakes.
    [[maybe_unused]] const ssize_t ignored = ::write(FWake, &one, sizeof one);
}

bool TApartment::Cancel()
{
    if (FWaitDepth.load() == 0)
        return false;
    FCancel = true;
    Wake();
    return true;
}

void TApartment::RunPosted()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(FPostMutex);
            if (FPosted.empty())
                return;
            work = std::move(FPosted.front());
            FPosted.pop_front();
        }
        // Runs without the lock and already off the queue, so the work may post more or dispatch
        // in a nested wait without being run twice.
        work();
    }
}

void TApartment::AddConnection(const std::shared_ptr<TConnection> &connection)
{
    FConnections[connection->Fd()] = connection;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = connection->Fd();
    ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, connection->Fd(), &event);
}

void TApartment::RemoveConnection(TConnection *connection)
{
    ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, connection->Fd(), nullptr);
    // Comes after the epoll removal, since dropping the last reference closes the descriptor.
    FConnections.erase(connection->Fd());
}

void TApartment::AddListener(int fd, std::function<void()> onReady)
{
    FListeners[fd] = std::move(onReady);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &event);
}

void TApartment::RemoveListener(int fd)
{
    ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, fd, nullptr);
    FListeners.erase(fd);
}

void TApartment::ServeConnection(const std::shared_ptr<TConnection> &connection)
{
    // The result is kept for later: frames that came before the end of the stream are still
    // routed, and Break follows them.
    const bool open = connection->ReadAvailable();
    TBytes frame;
    connection->BeginServing();
    while (!connection->Broken() && connection->PopFrame(frame))
        RouteFrame(connection, frame);
    connection->EndServing();
    if (!open)
        connection->Break();
}

void TApartment::DispatchOnce(int timeoutMs)
{
    // Set when something was served before polling: it may have been the reply a Wait is looking
    // for, so epoll_wait must not block then.
    bool worked = false;
    // Frames already read but left when a nested wait returned between two of them; and answers
    // held by a serving span this dispatch is nested in, which must not wait for its end.
    const auto connections = FConnections;
    for (const auto &[fd, connection] : connections) {
        TBytes frame;
        while (!connection->Broken() && connection->PopFrame(frame)) {
            RouteFrame(connection, frame);
            worked = true;
        }
        connection->Flush();
    }
    {
        std::lock_guard lock(FPostMutex);
        worked = worked || !FPosted.empty();
    }
    RunPosted();

    epoll_event events[16];
    const int n = ::epoll_wait(FEpoll, events, 16, worked ? 0 : timeoutMs);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == FWake) {
            std::uint64_t count;
            // Resets the counter before the queue is run; in the other order a Post in between
            // would lose its wake.
            [[maybe_unused]] const ssize_t ignored = ::read(FWake, &count, sizeof count);
            RunPosted();
        } else if (const auto listener = FListeners.find(fd); listener != FListeners.end()) {
            // Copied, so the callback stays valid if it removes its own listener.
            const auto onReady = listener->second;
            onReady();
        } else if (const auto connection = FConnections.find(fd); connection != FConnections.end()) {
            const std::shared_ptr<TConnection> held = connection->second;
            ServeConnection(held);
        }
    }
}

HRESULT TApartment::Wait(TPendingCall &call, TConnection &connection, std::uint64_t callId)
{
    ++FWaitDepth;
    HRESULT result = S_OK;
    for (;;) {
        {
            std::lock_guard lock(ChannelMutex());
            if (call.Done) {
                result = call.Result;
                break;
            }
            if (FCancel || connection.Broken()) {
                // Drops the pointer to `call`, so a late reply finds no entry leading to it after
                // this wait has returned.
                connection.Pending.erase(callId);
                result = FCancel ? RPC_E_CALL_CANCELED : RPC_E_SERVER_UNAVAILABLE;
                break;
            }
        }
        DispatchOnce(-1);
    }
    // The flag is cleared by the outermost wait, so one Cancel also ends the waits it is nested
    // with.
    if (--FWaitDepth == 0)
        FCancel = false;
    return result;
}

} // namespace com
