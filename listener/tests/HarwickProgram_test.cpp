// The program Harwick as users and IDEs meet it: started with a temporary profile, class registry
// and socket folder (the test run's), by hand or by COM activation. Every process a test starts
// carries the test's own profile folder in its environment and is killed at the end.

#include "Com.h"
#include "ComRegistry.h"
#include "CoreTestSupport.h"
#include "Harwick.h"
#include "HarwickIdentity.h"
#include "InstanceLock.h"
#include "LingeringProcesses.h"
#include "LoopbackPorts.h"
#include "Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace listener {
namespace {

using coretest::Application;
using coretest::WaitUntil;

// How long a test waits at most for what a program it started does; only reached when something is
// broken. (The program's shutdown delay runs on its own real clock, so the bound is well above it.)
constexpr int kBoundMs = 60000;

// The shutdown delay of the listeners these tests start, instead of the usual 6 s: an unused or
// released listener still ends by itself, without the test waiting that long, and an activation
// on a loaded machine still reaches a new process well before its delay is up.
constexpr char kShutdownDelayVariable[] = "HARWICK_SHUTDOWN_DELAY_MS";
constexpr char kTestShutdownDelayMs[] = "1000";
// For a listener that must still run when the test looks at it; the test's end kills it.
constexpr char kNoShutdownDelayMs[] = "3600000";

const QString kProgram = QStringLiteral(HARWICK_BINARY_DIR "/Harwick");
const QString kClient = QStringLiteral(HARWICK_BINARY_DIR "/HarwickTestClient");
const QString kTessivo = QStringLiteral(HARWICK_BINARY_DIR "/libTessivo.so");

bool Listening(std::uint16_t port)
{
    const int fd = testsupport::ConnectTo(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool ClosedByPeer(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

bool ProcessGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A client of the listener in a process of its own (HarwickTestClient), driven line by line.
class ClientProcess {
public:
    ClientProcess()
    {
        FProcess.setProgram(kClient);
        FProcess.start();
        FProcess.waitForStarted();
    }
    ~ClientProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    QString Run(const QString &command, int timeoutMs = kBoundMs)
    {
        FProcess.write((command + QLatin1Char('\n')).toUtf8());
        FProcess.waitForBytesWritten();
        QElapsedTimer timer;
        timer.start();
        while (!FProcess.canReadLine() && timer.elapsed() < timeoutMs)
            FProcess.waitForReadyRead(50);
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    bool Exit()
    {
        FProcess.write("exit\n");
        return FProcess.waitForFinished(kBoundMs);
    }

private:
    QProcess FProcess;
};

class HarwickProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        ASSERT_TRUE(Profile.isValid());
        // COM-started listeners find their profile here too.
        qputenv("HARWICK_PROFILE", Profile.path().toLocal8Bit());
        qputenv(kShutdownDelayVariable, kTestShutdownDelayMs);
        Port = testsupport::FreeLoopbackPort();
        ASSERT_NE(Port, 0);
        QFile ini(Profile.filePath(QStringLiteral("Harwick.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[init]\nport=%1\naddress=127.0.0.1\n").arg(Port).toUtf8());
        ini.close();
        QFile::remove(TRegistry::ClassesFileName());
        ASSERT_EQ(CoInitialize(), S_OK);
    }
    void TearDown() override
    {
        for (pid_t pid : OurListeners()) {
            ::kill(pid, SIGKILL);
            ::kill(pid, SIGCONT);
        }
        for (auto &process : FStarted) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        WaitUntil([&] { return OurListeners().empty(); }, kBoundMs);
        CoUninitialize();
        qunsetenv(kShutdownDelayVariable);
    }

    // The listeners running with this test's profile.
    std::vector<pid_t> OurListeners() const { return listener::testsupport::HarwickProcessesOf(Profile.path()); }

    // Runs the program to its end; the exit code, or -1 when it did not end in time.
    int Run(const QStringList &arguments, QString *errors = nullptr, int timeoutMs = kBoundMs)
    {
        QProcess process;
        process.start(kProgram, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess &Start(const QStringList &arguments = {})
    {
        FStarted.push_back(std::make_unique<QProcess>());
        QProcess &process = *FStarted.back();
        process.start(kProgram, arguments);
        process.waitForStarted();
        return process;
    }

    // The program's log file in the test's profile.
    QString LogLines() const
    {
        QFile log(Profile.filePath(QStringLiteral("Harwick.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    static pid_t LockHolder() { return InstanceLock(InstanceLock::DefaultFileName()).RecordedHolder(); }
    static QString ClassSocket() { return ComSocketFolder() + QLatin1Char('/') + GuidToString(CLSID_CoHarwick); }

    void Register()
    {
        ASSERT_EQ(Run({QStringLiteral("-RegServer")}), 0);
    }

    QTemporaryDir Profile;
    std::uint16_t Port = 0;

private:
    std::vector<std::unique_ptr<QProcess>> FStarted;
};

TEST_F(HarwickProgramTest, RegistrationSwitchesInAnySpelling)
{
    for (const QString &spelling : {QStringLiteral("-regserver"), QStringLiteral("/RegServer"),
                                    QStringLiteral("--REGSERVER"), QStringLiteral("-RegServerNoService")}) {
        SCOPED_TRACE(spelling.toStdString());
        QFile::remove(TRegistry::ClassesFileName());
        // What an older installation's service mode left behind.
        QDir().mkpath(QFileInfo(TRegistry::ClassesFileName()).path());
        ::chmod(QFile::encodeName(QFileInfo(TRegistry::ClassesFileName()).path()).constData(), 0700);
        {
            TRegistry registry(TRegistry::ClassesFileName());
            registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
            registry.OpenKey(QStringLiteral("\\AppID\\") + GuidToString(APPID_Harwick), true);
            registry.WriteString(QStringLiteral("LocalService"), QStringLiteral("PHP WQD listener"));
        }
        EXPECT_EQ(Run({spelling}), 0);
        EXPECT_EQ(com::LocalServerOf(CLSID_CoHarwick), kProgram);
        CLSID byProgId;
        EXPECT_TRUE(com::ClsidFromProgId(QLatin1String(kProgId), byProgId));
        EXPECT_EQ(byProgId, CLSID_CoHarwick);
        EXPECT_TRUE(com::ClsidFromProgId(QLatin1String(kVersionIndependentProgId), byProgId));
        EXPECT_EQ(com::InprocServerOf(CLSID_TessivoProxyStub), kTessivo);
        for (const IID &iid : {IHarwick::Iid, IHarwick2::Iid, IPhpWqdSite::Iid, IPhpWqdRequestor3::Iid})
            EXPECT_EQ(com::ProxyStubOf(iid), CLSID_TessivoProxyStub);
        TRegistry registry(TRegistry::ClassesFileName());
        registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
        // Only the variant without a service removes the service's entry.
        EXPECT_EQ(registry.KeyExists(QStringLiteral("\\AppID\\") + GuidToString(APPID_Harwick)),
                  !spelling.endsWith(QLatin1String("NoService")));
    }

    EXPECT_EQ(Run({QStringLiteral("-UnregServer")}), 0);
    EXPECT_EQ(com::LocalServerOf(CLSID_CoHarwick), QString());
    CLSID byProgId;
    EXPECT_FALSE(com::ClsidFromProgId(QLatin1String(kProgId), byProgId));
    EXPECT_EQ(com::ProxyStubOf(IHarwick::Iid), GUID_NULL);
    EXPECT_EQ(com::InprocServerOf(CLSID_TessivoProxyStub), QString());
    TRegistry registry(TRegistry::ClassesFileName());
    registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\AppID\\") + GuidToString(APPID_Harwick)));
    EXPECT_TRUE(OurListeners().empty());
}

TEST_F(HarwickProgramTest, UnknownSwitchShowsTheUsage)
{
    for (const QString &spelling : {QStringLiteral("-Service"), QStringLiteral("-x"), QStringLiteral("/?")}) {
        QString errors;
        EXPECT_EQ(Run({spelling}, &errors), 0) << spelling.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String("Usage:\nHarwick [-RegServer][-RegServerNoService][-UnregServer]\n"
                                                  "\t-RegServer\t\tregisters this automation server in the registry\n")))
            << errors.toStdString();
        EXPECT_FALSE(Listening(Port));
    }
}

TEST_F(HarwickProgramTest, UnwritableClassRegistryFailsRegistration)
{
    // A file where the registry's folder belongs: no one can write there, not even root.
    const QString folder = QFileInfo(TRegistry::ClassesFileName()).path();
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString errors;
    const int code = Run({QStringLiteral("-RegServer")}, &errors);
    QFile::remove(folder);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(errors.contains(TRegistry::ClassesFileName())) << errors.toStdString();
}

TEST_F(HarwickProgramTest, SocketFolderOthersCanReachStopsTheStart)
{
    const QByteArray folder = QFile::encodeName(ComSocketFolder());
    ASSERT_EQ(CoInitializeSecurity(), S_OK);
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    QString errors;
    const int code = Run({}, &errors);
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(code, 1);
    // The channel says first why it refused the folder; the user is told the start failed.
    EXPECT_TRUE(errors.contains(QLatin1String("Security initialization failed.\n"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("0755"))) << errors.toStdString();
    EXPECT_FALSE(Listening(Port));
    EXPECT_FALSE(QFile::exists(ComSocketFolder() + QStringLiteral("/harwickmutex")));
}

// Started as COM starts it and never called: listens, then quits by itself once the shutdown
// delay has passed (the delay itself: HarwickServer_test), by either switch. Its log tells of the
// start and then of the stop, and it leaves neither its class socket nor the instance lock behind.
TEST_F(HarwickProgramTest, UnusedComStartedListenerQuits)
{
    const auto endsWith = [](const char *text) {
        return [text](const QString &line) { return line.endsWith(QLatin1String(text)); };
    };
    for (const QString &spelling : {QStringLiteral("-Embedding"), QStringLiteral("/automation")}) {
        SCOPED_TRACE(spelling.toStdString());
        QFile::remove(Profile.filePath(QStringLiteral("Harwick.log")));
        QProcess &listener = Start({spelling});
        ASSERT_TRUE(listener.waitForFinished(kBoundMs));
        EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(listener.exitCode(), 0);
        const QStringList log = LogLines().split(QLatin1Char('\n'));
        EXPECT_EQ(std::count_if(log.begin(), log.end(), endsWith(" Listener is started")), 1)
            << LogLines().toStdString();
        const auto started = std::find_if(log.begin(), log.end(), endsWith(" Listener is started"));
        EXPECT_NE(std::find_if(started, log.end(), endsWith(" Listener is stopped")), log.end())
            << "stopped after it started\n" << LogLines().toStdString();
        EXPECT_FALSE(QFile::exists(ClassSocket()));
        EXPECT_EQ(LockHolder(), 0);
        EXPECT_FALSE(Listening(Port));
    }
}

TEST_F(HarwickProgramTest, SecondInstanceByHandIsRefusedAndComNewcomerTakesOver)
{
    QProcess &first = Start();
    ASSERT_TRUE(WaitUntil([&] { return Listening(Port); }, kBoundMs));
    const int extension = testsupport::ConnectTo(Port);
    ASSERT_GE(extension, 0);

    QString errors;
    EXPECT_EQ(Run({}, &errors), 1);
    EXPECT_TRUE(errors.contains(QLatin1String("WQD Listener is already running."))) << errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(Listening(Port));

    qputenv(kShutdownDelayVariable, kNoShutdownDelayMs);
    QProcess &newcomer = Start({QStringLiteral("-Embedding")});
    ASSERT_TRUE(first.waitForFinished(kBoundMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(ClosedByPeer(extension, kBoundMs));
    ::close(extension);
    ASSERT_TRUE(WaitUntil([&] { return LockHolder() == pid_t(newcomer.processId()); }, kBoundMs));
    EXPECT_TRUE(WaitUntil([&] { return Listening(Port); }, kBoundMs));
}

TEST_F(HarwickProgramTest, NewcomerBesideAFrozenHolderServesWithoutListening)
{
    Register();
    QProcess &holder = Start();
    ASSERT_TRUE(WaitUntil([&] { return Listening(Port) && QFile::exists(ClassSocket()); }, kBoundMs));
    ASSERT_EQ(::kill(pid_t(holder.processId()), SIGSTOP), 0);
    // The frozen holder would take every activation and never answer; a client's activation goes
    // to a new listener only once its class socket is gone.
    QFile::remove(ClassSocket());

    ComPtr<IHarwick> listener;
    ASSERT_EQ(CoCreateInstance(CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid, listener.OutVoid()), S_OK);
    HarwickStatus status{};
    ASSERT_EQ(listener->GetStatus(&status), S_OK);
    EXPECT_EQ(status, HarwickNotInitialised);
    std::vector<pid_t> running = OurListeners();
    ASSERT_EQ(running.size(), 2u);
    const pid_t newcomer = running[0] == pid_t(holder.processId()) ? running[1] : running[0];

    // A client's reference keeps it (that the short delay is not armed meanwhile:
    // HarwickServer_test); the release ends it.
    ASSERT_EQ(listener->GetStatus(&status), S_OK);
    EXPECT_FALSE(ProcessGone(newcomer));
    listener = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(newcomer) || OurListeners().size() == 1; }, kBoundMs));
    EXPECT_FALSE(ProcessGone(pid_t(holder.processId()))) << "the frozen holder is left alone";
}

TEST_F(HarwickProgramTest, ActivationStartsTheListenerAndClientsShareIt)
{
    Register();
    ClientProcess other;
    ComPtr<IHarwick> listener;
    ASSERT_EQ(CoCreateInstance(CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid, listener.OutVoid()), S_OK);
    const std::vector<pid_t> started = OurListeners();
    ASSERT_EQ(started.size(), 1u);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(started[0]));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    EXPECT_TRUE(commandLine.readAll().split('\0').contains("-Embedding"));

    ASSERT_EQ(other.Run(QStringLiteral("create")), QStringLiteral("ok 0"));
    EXPECT_EQ(OurListeners(), started);
    ASSERT_EQ(listener->Stop(0), S_OK);
    EXPECT_EQ(other.Run(QStringLiteral("status")), QStringLiteral("ok 2"));
    HarwickStatus status{};
    const std::uint16_t port = testsupport::FreeLoopbackPort();
    EXPECT_EQ(other.Run(QStringLiteral("start %1").arg(port)), QStringLiteral("ok 0"));
    ASSERT_EQ(listener->GetStatus(&status), S_OK);
    EXPECT_EQ(status, HarwickRunning);
    EXPECT_TRUE(Listening(port));

    // Held by either client: after this one lets go the other still reaches it.
    listener = nullptr;
    EXPECT_TRUE(other.Run(QStringLiteral("status")).startsWith(QLatin1String("ok "))) << "the other client still holds it";
    EXPECT_FALSE(ProcessGone(started[0]));
    // A client that dies releases its references too.
    other.Kill();
    ASSERT_TRUE(WaitUntil([&] { return OurListeners().empty(); }, kBoundMs));
}

TEST_F(HarwickProgramTest, LastReleaseEndsTheListener)
{
    Register();
    ComPtr<IHarwick> listener;
    ASSERT_EQ(CoCreateInstance(CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid, listener.OutVoid()), S_OK);
    LONG version = 0;
    TBstr text;
    ASSERT_EQ(listener->GetVersion(&version, text.Out()), S_OK);
    EXPECT_EQ(version, 0x215);
    ASSERT_EQ(OurListeners().size(), 1u);
    listener = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return OurListeners().empty(); }, kBoundMs));
}

TEST_F(HarwickProgramTest, SigtermEndsSessionsAndReleasesEverything)
{
    QProcess &listener = Start();
    ASSERT_TRUE(WaitUntil([&] { return Listening(Port) && QFile::exists(ClassSocket()); }, kBoundMs));
    const int extension = testsupport::ConnectTo(Port);
    ASSERT_GE(extension, 0);
    ASSERT_TRUE(WaitUntil([&] { return LogLines().contains(QLatin1String("client connected")); }, kBoundMs))
        << "taken by the regular accept";
    ASSERT_EQ(::kill(pid_t(listener.processId()), SIGTERM), 0);
    ASSERT_TRUE(listener.waitForFinished(kBoundMs));
    EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(listener.exitCode(), 0);
    EXPECT_TRUE(ClosedByPeer(extension, kBoundMs));
    ::close(extension);
    EXPECT_FALSE(QFile::exists(ClassSocket()));
    InstanceLock lock(InstanceLock::DefaultFileName());
    EXPECT_TRUE(lock.TryAcquire());
    // Every way out of the program stops the listener; its log tells of the stop once, before the
    // session's end.
    const QStringList log = LogLines().split(QLatin1Char('\n'));
    const auto stopped = [](const QString &line) { return line.endsWith(QLatin1String(" Listener is stopped")); };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), stopped), 1) << LogLines().toStdString();
    // (The probes of Listening connect and leave before.)
    const auto stop = std::find_if(log.begin(), log.end(), stopped);
    const auto disconnected = std::find_if(stop, log.end(),
        [](const QString &line) { return line.endsWith(QLatin1String(" client disconnected")); });
    EXPECT_NE(disconnected, log.end()) << "the session ended after the stop\n" << LogLines().toStdString();
}

} // namespace
} // namespace listener
