#include "LocalActivation.h"

#include "Apartment.h"
#include "Channel.h"
#include "Clock.h"
#include "ComPtr.h"
#include "ComRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace com {
namespace {

struct TPublished {
    DWORD Cookie = 0;
    CLSID Clsid;
    ComPtr<IUnknown> Factory;
    DWORD Flags = 0;
    int Fd = -1;
    QByteArray Path;
    dev_t Device = 0;
    ino_t Inode = 0;
    TApartment *Owner = nullptr;
};

std::mutex PublishedMutex;
std::vector<TPublished> Published;
std::atomic<int> StartTimeoutMs{30000};

bool SameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

bool Address(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

QByteArray SocketPath(REFCLSID clsid)
{
    return QFile::encodeName(ComSocketFolder() + QLatin1Char('/') + GuidToString(clsid));
}

void Withdraw(TPublished &entry)
{
    if (entry.Owner)
        entry.Owner->RemoveListener(entry.Fd);
    ::close(entry.Fd);
    // Only our own socket goes: a later server may have taken the name over.
    struct stat st {};
    if (::lstat(entry.Path.constData(), &st) == 0 && st.st_dev == entry.Device && st.st_ino == entry.Inode)
        ::unlink(entry.Path.constData());
}

// How long a new connection may take to send its activation request.
constexpr int kRequestWaitMs = 2000;

// Answers an activation request with the class object or a new instance of it.
void ServeActivation(TConnection &connection, IUnknown *classObject, const TBytes &frame)
{
    TWireReader request(frame.data() + 1, frame.size() - 1);
    const ULONG kind = request.ULong();
    const IID iid = request.Guid();
    ComPtr<IUnknown> object;
    HRESULT hr = E_INVALIDARG; // a cut request or an unknown kind
    if (!request.Bad() && kind == actClassObject) {
        hr = classObject->QueryInterface(iid, object.OutVoid());
    } else if (!request.Bad() && kind == actInstance) {
        ComPtr<IClassFactory> factory;
        hr = classObject->QueryInterface(IClassFactory::Iid, factory.OutVoid());
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, iid, object.OutVoid());
    }
    if (SUCCEEDED(hr) && !object)
        hr = E_NOINTERFACE;
    TWireWriter hello(&connection);
    hello.Bytes().assign(5, 0);
    hello.Bytes()[4] = msgHello;
    hello.ULong(ULONG(hr));
    if (SUCCEEDED(hr))
        hello.Interface(iid, object.Get());
    connection.Send(hello.Bytes());
}

// A new connection whose activation request has not arrived yet. It waits beside the
// apartment's other work and is served when the request comes in, so a client that connects
// and says nothing never holds up another's call; one silent for kRequestWaitMs is dropped.
struct TGreeting {
    std::shared_ptr<TConnection> Connection;
    ComPtr<IUnknown> Factory;
    TApartment *Apartment = nullptr;
    platform::TTickCount Since = 0;
};

// The greetings of this thread's apartment, by descriptor.
thread_local std::map<int, TGreeting> Greetings;

void DropGreeting(std::map<int, TGreeting>::iterator at)
{
    if (at->second.Apartment == TApartment::Current())
        at->second.Apartment->RemoveListener(at->first);
    at->second.Connection->Shutdown();
    Greetings.erase(at);
}

void DropSilentGreetings()
{
    const platform::TTickCount now = platform::GetTickCount();
    for (auto it = Greetings.begin(); it != Greetings.end();) {
        const auto next = std::next(it);
        if (it->second.Apartment != TApartment::Current() ||
            platform::TicksBetween(it->second.Since, now) > std::uint32_t(kRequestWaitMs))
            DropGreeting(it);
        it = next;
    }
}

void ServeGreeting(int fd)
{
    const auto at = Greetings.find(fd);
    if (at == Greetings.end())
        return;
    TGreeting &greeting = at->second;
    const bool open = greeting.Connection->ReadAvailable();
    TBytes request;
    if (greeting.Connection->PopFrame(request)) {
        // From now on the connection is the apartment's like any other.
        TGreeting served = std::move(greeting);
        served.Apartment->RemoveListener(fd);
        Greetings.erase(at);
        served.Apartment->AddConnection(served.Connection);
        if (!request.empty() && request[0] == msgActivate)
            ServeActivation(*served.Connection, served.Factory.Get(), request);
        else
            served.Connection->Break();
    } else if (!open) {
        DropGreeting(at);
    }
    DropSilentGreetings();
}

void Accept(DWORD cookie)
{
    ComPtr<IUnknown> factory;
    int listener = -1;
    bool singleUse = false;
    {
        std::lock_guard lock(PublishedMutex);
        for (const TPublished &entry : Published) {
            if (entry.Cookie == cookie) {
                factory = entry.Factory;
                listener = entry.Fd;
                singleUse = entry.Flags == REGCLS_SINGLEUSE;
            }
        }
    }
    if (listener < 0)
        return;
    DropSilentGreetings();
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (!SameUser(fd)) {
        ::close(fd);
        return;
    }
    TApartment *apartment = TApartment::Current();
    TGreeting greeting;
    greeting.Connection = std::make_shared<TConnection>(fd, apartment);
    greeting.Factory = factory;
    greeting.Apartment = apartment;
    greeting.Since = platform::GetTickCount();
    Greetings[fd] = std::move(greeting);
    apartment->AddListener(fd, [fd] { ServeGreeting(fd); });
    // The request is usually there already.
    ServeGreeting(fd);
    // A single-use class serves the connection it took and no other.
    if (singleUse)
        WithdrawClassObject(cookie);
}

enum class TConnect { Connected, None, Refused };

// Connects to the class's socket. A socket nobody listens on any more (its server died) counts as
// none; it is left for the next server to replace, never removed by name here: between this
// refusal and a removal a new server may have put its own socket under the name.
TConnect Connect(const QByteArray &path, int &fd)
{
    sockaddr_un address;
    if (!Address(path, address))
        return TConnect::None;
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TConnect::None;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        if (SameUser(fd))
            return TConnect::Connected;
        ::close(fd);
        fd = -1;
        return TConnect::Refused;
    }
    ::close(fd);
    fd = -1;
    return TConnect::None;
}

// Asks a new connection for the class object (or a new instance of the class) and takes it from
// the server's greeting.
HRESULT Greet(int fd, TActivation kind, REFIID iid, void **object)
{
    TApartment *apartment = TApartment::Current();
    auto connection = std::make_shared<TConnection>(fd, apartment);
    apartment->AddConnection(connection);
    TWireWriter request(connection.get());
    request.Bytes().assign(5, 0);
    request.Bytes()[4] = msgActivate;
    request.ULong(kind);
    request.Guid(iid);
    TBytes frame;
    HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
    if (connection->Send(request.Bytes()) && connection->ReadFrameBlocking(frame, 10000) && !frame.empty() &&
        frame[0] == msgHello) {
        TWireReader reader(frame.data() + 1, frame.size() - 1, connection.get());
        hr = HRESULT(reader.ULong());
        if (reader.Bad())
            hr = CO_E_SERVER_EXEC_FAILURE;
        else if (SUCCEEDED(hr))
            hr = connection->ReadInterface(reader, iid, object);
        if (SUCCEEDED(hr) && !*object)
            hr = CO_E_SERVER_EXEC_FAILURE;
    }
    if (FAILED(hr) && connection->Imports.empty())
        connection->Break();
    return hr;
}

// Starts the program without a shell as {path, "-Embedding"}, detached from this process (so that
// it leaves no zombie behind). False when it could not be started.
bool Start(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    const char *argv[] = {path.constData(), "-Embedding", nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execv(argv[0], const_cast<char *const *>(argv));
            const int error = errno;
            [[maybe_unused]] const ssize_t ignored = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == 0;
}

} // namespace

HRESULT PublishClassObject(DWORD cookie, REFCLSID clsid, IUnknown *factory, DWORD flags)
{
    TApartment *apartment = TApartment::Current();
    if (!apartment)
        return CO_E_NOTINITIALIZED;
    const HRESULT secure = CoInitializeSecurity();
    if (FAILED(secure))
        return secure;
    TPublished entry;
    entry.Cookie = cookie;
    entry.Clsid = clsid;
    entry.Factory = factory;
    entry.Flags = flags;
    entry.Path = SocketPath(clsid);
    entry.Owner = apartment;
    // The socket is made under a name of this process and renamed into place once it listens, so
    // the class's name never stands for a socket that is bound but refuses connections.
    const QByteArray staging = entry.Path + '.' + QByteArray::number(::getpid());
    sockaddr_un address;
    if (!Address(staging, address))
        return E_INVALIDARG;
    // Never blocks its accept: a wait nested in a call may take the connection first, and the
    // outer dispatch then still holds the readiness it saw before.
    entry.Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (entry.Fd < 0)
        return E_OUTOFMEMORY;
    // A live server of the class keeps its clients; new activations come here.
    ::unlink(staging.constData());
    struct stat st {};
    if (::bind(entry.Fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(entry.Fd, 64) != 0 || ::chmod(staging.constData(), 0600) != 0 ||
        ::rename(staging.constData(), entry.Path.constData()) != 0 || ::lstat(entry.Path.constData(), &st) != 0) {
        ::close(entry.Fd);
        ::unlink(staging.constData());
        return E_ACCESSDENIED;
    }
    entry.Device = st.st_dev;
    entry.Inode = st.st_ino;
    apartment->AddListener(entry.Fd, [cookie] { Accept(cookie); });
    std::lock_guard lock(PublishedMutex);
    Published.push_back(entry);
    return S_OK;
}

void WithdrawClassObject(DWORD cookie)
{
    TPublished entry;
    {
        std::lock_guard lock(PublishedMutex);
        for (auto it = Published.begin(); it != Published.end(); ++it) {
            if (it->Cookie == cookie) {
                entry = *it;
                Published.erase(it);
                break;
            }
        }
    }
    if (entry.Fd >= 0)
        Withdraw(entry);
}

void WithdrawApartmentClassObjects(TApartment *apartment)
{
    std::vector<TPublished> leaving;
    {
        std::lock_guard lock(PublishedMutex);
        for (auto it = Published.begin(); it != Published.end();) {
            if (it->Owner == apartment) {
                leaving.push_back(*it);
                it = Published.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TPublished &entry : leaving)
        Withdraw(entry);
}

namespace {

// The class object or an instance from a running local server, or from one started for it.
HRESULT LocalActivate(REFCLSID clsid, TActivation kind, REFIID iid, void **object)
{
    const HRESULT secure = CoInitializeSecurity();
    if (FAILED(secure))
        return secure;
    const QByteArray path = SocketPath(clsid);
    int fd = -1;
    switch (Connect(path, fd)) {
    case TConnect::Connected: {
        // A server that dies before it greets counts as none.
        const HRESULT hr = Greet(fd, kind, iid, object);
        if (hr != CO_E_SERVER_EXEC_FAILURE)
            return hr;
        break;
    }
    case TConnect::Refused:
        return E_ACCESSDENIED;
    case TConnect::None:
        break;
    }
    const QString program = LocalServerOf(clsid);
    if (program.isEmpty())
        return REGDB_E_CLASSNOTREG;
    if (!QDir::isAbsolutePath(program) || !Start(program))
        return CO_E_SERVER_EXEC_FAILURE;
    // The bound runs on the installed clock, so a test steps through it.
    const platform::TTickCount started = platform::GetTickCount();
    int pause = 2;
    while (platform::TicksBetween(started, platform::GetTickCount()) < std::uint32_t(StartTimeoutMs.load())) {
        switch (Connect(path, fd)) {
        case TConnect::Connected:
            return Greet(fd, kind, iid, object);
        case TConnect::Refused:
            return E_ACCESSDENIED;
        case TConnect::None:
            break;
        }
        QThread::msleep(ulong(pause));
        pause = std::min(pause * 2, 50);
    }
    return CO_E_SERVER_EXEC_FAILURE;
}

} // namespace

HRESULT LocalGetClassObject(REFCLSID clsid, REFIID iid, void **object)
{
    return LocalActivate(clsid, actClassObject, iid, object);
}

HRESULT LocalCreateInstance(REFCLSID clsid, REFIID iid, void **object)
{
    return LocalActivate(clsid, actInstance, iid, object);
}

} // namespace com

QString ComSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/yjb-com");
    // Without a runtime folder: the user's own cache folder. A fixed name in /tmp could be made
    // first by another user, who would then keep the channel from starting.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
            const passwd *user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
        }
        cache = home + QStringLiteral("/.cache");
    }
    return cache + QStringLiteral("/yjb-com");
}

namespace {

// Why the socket folder may not be used; empty when it may. Creates it (and the folders above
// it, private) when missing.
QString SocketFolderProblem()
{
    const QString name = ComSocketFolder();
    const QByteArray folder = QFile::encodeName(name);
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0) {
        if (errno != ENOENT)
            return QString::fromLocal8Bit(std::strerror(errno));
        const QByteArray parent = QFile::encodeName(QFileInfo(name).path());
        if (::mkdir(parent.constData(), 0700) != 0 && errno == ENOENT)
            QDir().mkpath(QFileInfo(name).path());
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("it cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(folder.constData(), &st) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("it belongs to user id %1").arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("its mode is %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

HRESULT CoInitializeSecurity()
{
    const QString problem = SocketFolderProblem();
    if (problem.isEmpty())
        return S_OK;
    // Said once per reason: activation asks on every call.
    static std::mutex lock;
    static QString said;
    const QString text = QStringLiteral("The channel's socket folder %1 is not used: %2").arg(ComSocketFolder(), problem);
    std::lock_guard guard(lock);
    if (text != said) {
        said = text;
        qWarning("%s", qPrintable(text));
    }
    return E_ACCESSDENIED;
}

void SetLocalServerStartTimeout(int milliseconds) { com::StartTimeoutMs = milliseconds; }
