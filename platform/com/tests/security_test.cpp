// The owner-only rules of the channel: the socket folder must be this user's own, and a peer of
// another user is refused at both ends.

#include "ChannelFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>

#include <functional>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

// These tests try the owner rule of the socket folder and of the two ends of a connection. The
// folder tests spoil or move the folder and then go through CoInitializeSecurity, CreatePeer and
// class registration, while the peer tests fork a child that drops to kOtherUser and plays the
// foreign server or client. The helpers ask ComSocketFolder() at each call, so their paths follow
// the environment variables a test has changed. The peer tests skip themselves unless run as root,
// since changing to another user needs that. Modes and variables belong to the whole process or
// disk, so each test puts back what it changes.
constexpr uid_t kOtherUser = 65534; // "nobody"

QByteArray Folder() { return QFile::encodeName(ComSocketFolder()); }
QByteArray ClassSocket() { return QFile::encodeName(ComSocketFolder() + QLatin1Char('/') + GuidToString(CLSID_TestPeer)); }

// The copy brings no terminating zero of its own: it comes from the zeroed structure, so the path
// has to be shorter than sun_path.
sockaddr_un AddressOf(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

TEST_F(ChannelTest, SocketFolderOfAnotherModeOwnerOrALinkIsRefused)
{
    ASSERT_EQ(CoInitializeSecurity(), S_OK);
    struct stat st {};
    // lstat does not follow links, so a link in place of the folder would show its own mode here.
    // The mask 07777 also covers the set-id and sticky bits, which must be clear too.
    ASSERT_EQ(::lstat(Folder().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "created private";

    // Spoil tells whether the bad state was reached. Mend must also cope with a Spoil that stopped
    // halfway, since it runs in both cases.
    struct TCase {
        const char *What;
        std::function<bool()> Spoil;
        std::function<void()> Mend;
    };
    // The lambdas below capture these two paths by reference, so both must outlive the table.
    const QByteArray folder = Folder();
    const QByteArray moved = folder + "-real";
    // Each case breaks one rule only. The link leads to a folder that still has mode 0700 and the
    // right owner, so nothing but the link itself can be the reason for a refusal. A group of
    // gid_t(-1) leaves the group as it is.
    const TCase cases[] = {
        {"mode 0755", [&] { return ::chmod(folder.constData(), 0755) == 0; },
         [&] { ::chmod(folder.constData(), 0700); }},
        {"mode 0770", [&] { return ::chmod(folder.constData(), 0770) == 0; },
         [&] { ::chmod(folder.constData(), 0700); }},
        {"mode 0701", [&] { return ::chmod(folder.constData(), 0701) == 0; },
         [&] { ::chmod(folder.constData(), 0700); }},
        {"a link to a private folder",
         [&] { return ::rename(folder.constData(), moved.constData()) == 0 && ::symlink(moved.constData(), folder.constData()) == 0; },
         [&] {
             ::unlink(folder.constData());
             ::rename(moved.constData(), folder.constData());
         }},
        {"another owner", [&] { return ::getuid() == 0 && ::chown(folder.constData(), kOtherUser, gid_t(-1)) == 0; },
         [&] { [[maybe_unused]] int ignored = ::chown(folder.constData(), ::getuid(), gid_t(-1)); }},
    };
    for (const TCase &c : cases) {
        if (!c.Spoil()) {
            // If the rename worked but the symlink did not, the folder is still under its "-real"
            // name. Mend then moves it back, and its unlink of the absent link does no harm.
            c.Mend();
            if (std::strcmp(c.What, "another owner") == 0 && ::getuid() != 0)
                continue; // only root can give a folder away
            ADD_FAILURE() << "could not set up: " << c.What;
            continue;
        }
        // The same call succeeded before the folder was spoilt, so this passes only if the folder
        // is examined again on a later call.
        EXPECT_EQ(CoInitializeSecurity(), E_ACCESSDENIED) << c.What;
        // Starting from S_OK makes sure that the error compared below was written by CreatePeer.
        HRESULT hr = S_OK;
        EXPECT_FALSE(CreatePeer(&hr)) << c.What;
        EXPECT_EQ(hr, E_ACCESSDENIED) << c.What;
        ComPtr<IUnknown> factory;
        CreateComObject<TClassFactory>(IUnknown::Iid, factory.OutVoid(), &CreateTestAll);
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(CLSID_TestPeer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  E_ACCESSDENIED)
            << c.What;
        c.Mend();
        // This shows that a refusal does not stick once the folder is good again, and that the
        // next case starts from a sound folder.
        EXPECT_EQ(CoInitializeSecurity(), S_OK) << "after " << c.What;
    }
}

// Without a runtime folder the sockets go to the user's own cache folder, made private there: a
// folder of a fixed name in /tmp, which another user could make first, is not looked at.
TEST_F(ChannelTest, WithoutARuntimeFolderTheCacheFolderServes)
{
    // The variables are process-wide, so the old values are kept to be set again after the loop.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ::unsetenv("XDG_RUNTIME_DIR");
    struct TCase {
        const char *What;
        QByteArray Cache;
        QString Expected;
    };
    // Neither cache folder exists in the fresh temporary home, so the code under test has to make
    // the parent as well as yjb-com in it.
    const TCase cases[] = {
        {"the cache folder named", QFile::encodeName(home.path() + QStringLiteral("/named-cache")),
         home.path() + QStringLiteral("/named-cache/yjb-com")},
        {"none named: ~/.cache", QByteArray(), home.path() + QStringLiteral("/.cache/yjb-com")},
    };
    // HOME has to point into the temporary folder as well, or the second case would resolve
    // ~/.cache to the real user's cache.
    const QByteArray homeBefore = qgetenv("HOME");
    ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    for (const TCase &c : cases) {
        if (c.Cache.isEmpty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", c.Cache.constData(), 1);
        EXPECT_EQ(ComSocketFolder(), c.Expected) << c.What;
        EXPECT_EQ(CoInitializeSecurity(), S_OK) << c.What;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.Expected).constData(), &st), 0) << c.What;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.What;
        // A server and its client meet there.
        ComPtr<ITestAll> peer = CreatePeer();
        EXPECT_TRUE(peer) << c.What;
        // The peer is let go while its server still runs. The servers are then killed and
        // forgotten, so that none from this round's folder is left for the next round.
        peer.Reset();
        for (pid_t pid : FServers)
            ::kill(pid, SIGKILL);
        FServers.clear();
    }
    ::setenv("HOME", homeBefore.constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    // qgetenv gives an empty array for a variable that is not set, so empty is restored by
    // unsetting.
    if (cache.isEmpty())
        ::unsetenv("XDG_CACHE_HOME");
    else
        ::setenv("XDG_CACHE_HOME", cache.constData(), 1);
}

// A server of another user listening on the class's socket is not talked to.
TEST_F(ChannelTest, ServerOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    // This comes before the fork so that the private folder exists when the child binds its socket
    // in it.
    ASSERT_EQ(CoInitializeSecurity(), S_OK);
    const QByteArray path = ClassSocket();
    const sockaddr_un address = AddressOf(path);
    // The child writes one byte to this pipe once it listens. Without that wait the parent could
    // look for the server before there is one.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bound by root in the private folder, but listening (and so answering) as another user.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(address.sun_path);
        // The order matters. Binding needs root, as the folder is closed to others; the group is
        // dropped before the user, because afterwards the right to change it is gone; and listen
        // comes last, because Linux reports to a connecting client the credentials the server had
        // when it called listen.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(1);
        [[maybe_unused]] ssize_t ignored = ::write(ready[1], "r", 1);
        const int client = ::accept(fd, nullptr, nullptr);
        ::_exit(client >= 0 ? 0 : 1);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    HRESULT hr = S_OK;
    EXPECT_FALSE(CreatePeer(&hr));
    EXPECT_EQ(hr, E_ACCESSDENIED);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ::unlink(path.constData());
}

// A client of another user that reaches the class's socket gets no greeting: the connection is closed.
TEST_F(ChannelTest, ClientOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    ComPtr<IUnknown> factory;
    ASSERT_EQ(CreateComObject<TClassFactory>(IUnknown::Iid, factory.OutVoid(), &CreateTestAll), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestPeer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // Open the way for the other user for a moment, so that only the peer check stands.
    const QByteArray path = ClassSocket();
    // This is the parent of the socket folder. The other user needs search permission on it too,
    // so its mode is saved and opened along with the rest.
    const QByteArray runtime = QFile::encodeName(QFileInfo(ComSocketFolder()).path());
    struct stat runtimeStat {};
    ASSERT_EQ(::stat(runtime.constData(), &runtimeStat), 0);
    ASSERT_EQ(::chmod(runtime.constData(), 0711), 0);
    // The folder can be opened only after the registration above, which is refused for a folder
    // that is not 0700. Mode 0711 lets others pass through without listing, and connecting also
    // needs write permission on the socket, hence 0666 below.
    ASSERT_EQ(::chmod(Folder().constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    const sockaddr_un address = AddressOf(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit codes tell the failures apart: 10 for a user change that failed, 11 for a
        // connection that failed, 12 for a byte received or a read error.
        if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        char byte;
        // The end of the stream, without a greeting.
        ::_exit(::read(fd, &byte, 1) == 0 ? 0 : 12);
    }
    int status = -1;
    // The server side lives in this very process, so a blocking waitpid would keep it from
    // handling the child's connection. WNOHANG lets dispatching go on between the looks at the
    // child.
    EXPECT_TRUE(DispatchUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ::chmod(Folder().constData(), 0700);
    ::chmod(runtime.constData(), runtimeStat.st_mode & 07777);
    // If the child was never reaped, status is still -1, which does not count as a normal exit on
    // Linux, so the test stops here. The modes are restored before this because a failed assertion
    // leaves the function.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused client must not have caused an object to be made in this process.
    EXPECT_EQ(LiveTestObjects(), 0);
    CoRevokeClassObject(cookie);
}

} // namespace
