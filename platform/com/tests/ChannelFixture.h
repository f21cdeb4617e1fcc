#pragma once
// What the channel tests share: a class registry with the test proxy/stub library and the peer
// program registered, an apartment for the test's thread, and peer processes started and stopped.

#include "CallBatch.h"
#include "ChannelStatistics.h"
#include "Com.h"
#include "ComRegistry.h"
#include "Registry.h"
#include "TestPeerClass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

inline QString TestServerDir() { return QStringLiteral(COM_TEST_SERVER_DIR); }
inline QString PeerProgram() { return TestServerDir() + QStringLiteral("/ComTestPeer"); }

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(TRegistry::ClassesFileName());
        ASSERT_EQ(CoInitialize(), S_OK);
        ASSERT_EQ(RegisterServerLibrary(TestServerDir() + QStringLiteral("/libComTestPS.so")), S_OK);
        RegisterPeer(PeerProgram());
    }
    void TearDown() override
    {
        for (pid_t pid : FServers)
            ::kill(pid, SIGKILL);
        EndPeerServersOfThisRun();
        CoUninitialize();
    }

    // A server waits a few seconds for work after its last object went, and one that a scripted
    // client's activation started is known to no test: ended here, so that the next test of the
    // run starts from no server at all.
    static void EndPeerServersOfThisRun()
    {
        const std::vector<pid_t> servers = PeerServersOfThisRun();
        for (pid_t pid : servers)
            ::kill(pid, SIGKILL);
        QElapsedTimer timer;
        timer.start();
        for (pid_t pid : servers) {
            while (Alive(pid) && timer.elapsed() < 10000) // only reached when something is broken
                QThread::msleep(2);
        }
    }

    // The peer servers whose runtime folder (and so whose class sockets) are this run's: started
    // by this process's activations or by those of its clients.
    static std::vector<pid_t> PeerServersOfThisRun()
    {
        std::vector<pid_t> servers;
        const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
        const QString program = QFileInfo(PeerProgram()).canonicalFilePath();
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            const QString folder = QStringLiteral("/proc/") + entry;
            if (!number || pid == ::getpid() || QFileInfo(folder + QStringLiteral("/exe")).canonicalFilePath() != program)
                continue;
            if (ProcFile(folder + QStringLiteral("/cmdline")).split('\0').value(1) != "-Embedding")
                continue;
            if (ProcFile(folder + QStringLiteral("/environ")).split('\0').contains(runtime))
                servers.push_back(pid);
        }
        return servers;
    }

    static QByteArray ProcFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Running, not yet a zombie waiting for its parent.
    static bool Alive(pid_t pid)
    {
        const QByteArray stat = ProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype end = stat.lastIndexOf(')');
        return end >= 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
    }

    static void RegisterPeer(const QString &program)
    {
        com::TClassRegistration r;
        r.Clsid = CLSID_TestPeer;
        r.Description = QStringLiteral("Channel test peer");
        r.LocalServer = program;
        com::RegisterComClass(r);
    }

    // An object of the peer program, started on demand; the server is killed after the test.
    ComPtr<ITestAll> CreatePeer(HRESULT *result = nullptr)
    {
        ComPtr<ITestAll> object;
        const HRESULT hr =
            CoCreateInstance(CLSID_TestPeer, nullptr, CLSCTX_LOCAL_SERVER, ITestAll::Iid, object.OutVoid());
        if (result)
            *result = hr;
        if (object) {
            LONG pid = 0;
            if (SUCCEEDED(object->ProcessId(&pid)))
                FServers.push_back(pid_t(pid));
        }
        return object;
    }

    // Serves this thread's apartment for a while (or until `done` holds).
    template <class Done>
    static bool DispatchUntil(Done done, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            pollfd p{CoApartmentDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 10);
            CoDispatchApartment();
        }
        return true;
    }

    std::vector<pid_t> FServers;
};

// A peer program in client mode, driven line by line; this thread's apartment is served while
// it waits for an answer.
class TScriptedClient {
public:
    TScriptedClient()
    {
        FProcess.setProgram(PeerProgram());
        FProcess.setArguments({QStringLiteral("client")});
        FProcess.start();
        FProcess.waitForStarted();
    }
    ~TScriptedClient()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // The answer to one command: "ok <frames>" or "fail <code>".
    QString Run(const QString &command)
    {
        Send(command);
        return Answer();
    }
    // Sends a command without waiting for its answer.
    void Send(const QString &command)
    {
        FProcess.write((command + QLatin1Char('\n')).toUtf8());
        FProcess.waitForBytesWritten();
    }
    // The answer to the command sent last.
    QString Answer()
    {
        QElapsedTimer timer;
        timer.start();
        while (!FProcess.canReadLine() && timer.elapsed() < 60000) { // only reached when something is broken
            pollfd p{CoApartmentDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 2);
            CoDispatchApartment();
            FProcess.waitForReadyRead(1);
        }
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }
    qint64 Pid() const { return FProcess.processId(); }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    bool Exit()
    {
        FProcess.write("exit\n");
        return FProcess.waitForFinished(60000); // only reached when something is broken
    }

private:
    QProcess FProcess;
};
