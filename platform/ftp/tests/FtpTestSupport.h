/*
 * Puts an FTP client between servers it can talk to and a recorder that can be questioned
 * afterwards. A test starts a helper process or a scripted server, points the client at its
 * loopback port, attaches the recorder and calls WaitFor, which turns the event loop until the
 * recorder or a command log shows the awaited state. The helper servers run outside this process
 * and are watched through their log files, while the scripted server shares the event loop and
 * answers only while that loop turns. A gateway is started after its server, because it is given
 * that server's port.
 */
#pragma once
// What the client's tests share: the real FTP server (pyftpdlib) and the recording proxy gateway,
// each started on a free loopback port with a private folder and a command log; a scripted server
// for replies no real server gives; a recorder of the client's events; and waiting on events.
// Waits end when what they wait for happens; the limit only keeps a broken run from hanging.

#include "RequirePackage.h"
#include "Clock.h"
#include "MFtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ftptest {

// Returns the application that exists already, or makes one on the first call. It is not deleted,
// so it stays valid for objects that go away late in the run.
inline QCoreApplication &App()
{
    // QCoreApplication keeps a reference to argc and uses argv as long as it lives, so these must
    // be static and not locals of the first call.
    static int argc = 1;
    static char name[] = "ftp-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// The limit in milliseconds, two minutes unless the environment gives another. Text that is not a
// number counts as 0, which ends a wait almost at once.
inline qint64 WaitLimitMs()
{
    const char *limit = std::getenv("FTP_TEST_WAIT_MS");
    return limit ? std::atoll(limit) : 120000;
}

// Runs the event loop until Done() holds; false (and a test failure) when it never does.
inline bool WaitFor(const std::function<bool()> &Done, const char *What = "the event")
{
    App();
    QElapsedTimer guard;
    guard.start();
    // Done is asked before the time is checked, so an event that arrives in the last pass still
    // counts. It is called again on each pass and should therefore have no side effects.
    while (!Done()) {
        if (guard.elapsed() > WaitLimitMs()) {
            ADD_FAILURE() << "gave up waiting for " << What;
            return false;
        }
        // The 20 ms bound one pass, so Done and the limit are looked at again even while events
        // keep coming.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// PENDREL_TEST_SOURCE_DIR must expand to a string literal, because it is joined to the path by
// literal concatenation.
inline QString ScriptPath(const char *Name)
{
    return QStringLiteral(PENDREL_TEST_SOURCE_DIR "/platform/ftp/tests/") + QLatin1String(Name);
}

// The python that has the test packages (python3-pyftpdlib), not one of a user's own.
inline QString Python() { return QStringLiteral("/usr/bin/python3"); }

// Runs the import once per test process and keeps the answer. A python that cannot be started
// gives a negative result, not 0, and so counts as lacking the package.
inline bool HavePyftpdlib()
{
    static const bool have = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}) == 0;
    return have;
}

// Skips the test without pyftpdlib, but fails it under CI, where the package must be installed.
#define FTP_REQUIRE_SERVER() REQUIRE_PACKAGE(ftptest::HavePyftpdlib(), "python3-pyftpdlib (scripts/deps/tests.txt)")

// A helper process that prints "PORT n" when it listens.
class TPeerProcess {
public:
    ~TPeerProcess() { Stop(); }
    // Starts the script and blocks until its first output line is there, so the port is known and
    // the helper is listening when this returns true. It uses the process's own waits and needs no
    // event loop.
    bool Start(const QString &Script, const QStringList &Arguments)
    {
        FProcess = std::make_unique<QProcess>();
        // Error output stays out of the "PORT n" line and can be quoted when the start fails.
        FProcess->setProcessChannelMode(QProcess::SeparateChannels);
        FProcess->start(Python(), QStringList{Script} + Arguments);
        QByteArray out;
        QElapsedTimer guard;
        guard.start();
        // The line may arrive in pieces, so output is gathered until a line end is seen.
        while (!out.contains('\n')) {
            // A second without output is no failure while the process still runs; python may be
            // slow to load. Once the process has ended, nothing more can come.
            if (!FProcess->waitForReadyRead(1000) && FProcess->state() != QProcess::Running)
                break;
            out += FProcess->readAllStandardOutput();
            if (guard.elapsed() > 60000)
                break;
        }
        if (!out.startsWith("PORT ")) {
            ADD_FAILURE() << "the helper did not start: " << FProcess->readAllStandardError().toStdString();
            return false;
        }
        // For "PORT 40213" and a line end, mid(5) leaves the number with the line end, and
        // trimmed() takes that off before the conversion.
        FPort = quint16(out.mid(5).trimmed().toUInt());
        return true;
    }
    // Does nothing when no process was started or it has ended already, so the destructor can
    // follow an explicit Kill. It waits for the end, so the helper no longer serves when the
    // caller goes on.
    void Kill()
    {
        if (FProcess && FProcess->state() != QProcess::NotRunning) {
            FProcess->kill();
            FProcess->waitForFinished(30000);
        }
    }
    void Stop() { Kill(); }
    // Stays 0 until Start has read a port, and keeps its value after Kill.
    quint16 Port() const { return FPort; }

private:
    std::unique_ptr<QProcess> FProcess;
    quint16 FPort = 0;
};

// Gives the lines of a log that another process may still be writing. A file that cannot be
// opened, such as a log not yet made, gives an empty list.
inline QStringList ReadLines(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Splitting text that ends in a line end leaves an empty last item: "A", "B" and "" for two
    // lines. Dropping it keeps the size equal to the number of lines, and makes an empty file give
    // no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// pyftpdlib with a private root, user "tester" and a command log.
class TFtpServer {
public:
    // These are also the defaults of ftptest::SetUp, so a client set up without names matches this
    // server.
    static constexpr const char *User = "tester";
    static constexpr const char *Password = "s3cret-Pw";

    // Extra is appended after the usual arguments; fixtures use it for an address or a folder with
    // limits.
    bool Start(const QStringList &Extra = {})
    {
        // The root must exist before the server is told to serve it.
        QDir(FDir.path()).mkpath(QStringLiteral("root"));
        return FProcess.Start(ScriptPath("ftp_server.py"),
                              QStringList{QStringLiteral("--root"), Root(), QStringLiteral("--user"), QLatin1String(User),
                                          QStringLiteral("--password"), QLatin1String(Password), QStringLiteral("--log"),
                                          LogPath()} + Extra);
    }
    QString Root() const { return FDir.filePath(QStringLiteral("root")); }
    QString LogPath() const { return FDir.filePath(QStringLiteral("commands.log")); }
    // Reads the file anew on each call, so two calls around an action show what that action added.
    QStringList Commands() const { return ReadLines(LogPath()); }
    // Counts log lines whose first word is Verb, whatever the case: "USER tester" counts for
    // "user" but not for "US".
    int Count(const QString &Verb) const
    {
        int n = 0;
        for (const QString &line : Commands())
            if (line.section(u' ', 0, 0).compare(Verb, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    }
    quint16 Port() const { return FProcess.Port(); }
    // Ends the server without any farewell to the client. The root and the log stay readable,
    // since the folder belongs to this object and not to the process.
    void Kill() { FProcess.Kill(); }
    // A folder for local files of the test, beside the server's root.
    QString Local(const QString &Name) const
    {
        // Made on demand and apart from the root, so local files do not turn up in the server's
        // listings. The named file itself is not created.
        QDir(FDir.path()).mkpath(QStringLiteral("local"));
        return FDir.filePath(QStringLiteral("local/") + Name);
    }

private:
    // Members are destroyed in reverse order, so the process is stopped before its folder is
    // removed. Keep the folder declared first.
    QTemporaryDir FDir;
    TPeerProcess FProcess;
};

// The gateway logs the lines it is sent to a file of its own, so a test can tell traffic through
// the proxy from traffic straight to the server.
class TGateway {
public:
    bool Start(quint16 UpstreamPort)
    {
        return FProcess.Start(ScriptPath("ftp_gateway.py"),
                              {QStringLiteral("--upstream-port"), QString::number(UpstreamPort), QStringLiteral("--log"), LogPath()});
    }
    QString LogPath() const { return FDir.filePath(QStringLiteral("gateway.log")); }
    QStringList Lines() const { return ReadLines(LogPath()); }
    quint16 Port() const { return FProcess.Port(); }

private:
    // Declared before the process for the same reason as in TFtpServer: the folder must outlast
    // the process that writes to it.
    QTemporaryDir FDir;
    TPeerProcess FProcess;
};

// Records the client's events by name, its errors, info and log lines.
struct TRecorder {
    // Names in order of arrival, repeats included. Tests clear this between sessions, because
    // Has() would otherwise be true at once from an earlier one.
    std::vector<std::string> Events;
    // Reply code and message. Clearing Events leaves this list alone, so front() is the first
    // error since Attach.
    std::vector<std::pair<int, QString>> Errors;
    QStringList Log;
    QStringList FileSizes;
    int Traces = 0;
    // The client's byte count as it stood inside the latest trace event.
    qint64 LastTraceBytes = 0;
    // Keyed by the event name, or by "Trace" for data traces, which are counted but not put into
    // Events.
    std::map<std::string, std::function<void()>> Then;   // runs after an event was recorded

    // The handlers keep the addresses of this recorder and of the client, so the recorder must not
    // be copied or moved after this call.
    void Attach(TMFtp &Client)
    {
        // Name is kept as a bare pointer, so it has to be a string literal. The event is recorded
        // before Then runs; events caused by that handler therefore stand after it in the list.
        const auto notify = [this](const char *Name) {
            return TMethod(QString::fromLatin1(Name), std::function<TMFtp::TNotifyEvent>([this, Name](QObject *) {
                               Events.emplace_back(Name);
                               const auto it = Then.find(Name);
                               if (it != Then.end() && it->second)
                                   it->second();
                           }));
        };
        Client.SetOnLoggedIn(notify("OnLoggedIn"));
        Client.SetOnDirectoryChanged(notify("OnDirectoryChanged"));
        Client.SetOnDirectoryCreated(notify("OnDirectoryCreated"));
        Client.SetOnDirectoryDeleted(notify("OnDirectoryDeleted"));
        Client.SetOnFileDeleted(notify("OnFileDeleted"));
        Client.SetOnFileRenamed(notify("OnFileRenamed"));
        Client.SetOnAborted(notify("OnAborted"));
        Client.SetOnFileReceived(notify("OnFileReceived"));
        Client.SetOnFileStored(notify("OnFileStored"));
        Client.SetOnFtpQuit(notify("OnFtpQuit"));
        Client.SetOnFtpBusy(notify("OnFtpBusy"));
        Client.SetOnFtpReady(notify("OnFtpReady"));
        TMFtp *client = &Client;
        // Both lists are filled before Then runs, so a handler can already read the code and the
        // message.
        Client.SetOnFtpError(TMethod(QStringLiteral("OnFtpError"), std::function<TMFtp::TFtpErrorEvent>(
                                                                          [this](QObject *, int Code, const QString &Message) {
                                                                              Events.emplace_back("OnFtpError");
                                                                              Errors.emplace_back(Code, Message);
                                                                              const auto it = Then.find("OnFtpError");
                                                                              if (it != Then.end() && it->second)
                                                                                  it->second();
                                                                          })));
        Client.SetOnFtpInfo(TMethod(QStringLiteral("OnFtpInfo"), std::function<TMFtp::TFtpInfoEvent>(
                                                                        [this, client](QObject *, TMFtp::TFtpInfo Info, const QString &Message) {
                                                                            if (Info == TMFtp::ftpFileSize)
                                                                                FileSizes << Message;
                                                                            if (Info == TMFtp::ftpDataTrace) {
                                                                                ++Traces;
                                                                                LastTraceBytes = client->BytesTransferred();
                                                                                const auto it = Then.find("Trace");
                                                                                if (it != Then.end() && it->second)
                                                                                    it->second();
                                                                            }
                                                                        })));
        // No context object is given, so this runs directly in the thread that emits the line.
        // Setting FTP_TEST_TRACE to anything also copies the lines to stderr.
        QObject::connect(&Client, &TMFtp::LogLine, [this](const QString &Line) {
            Log << Line;
            if (std::getenv("FTP_TEST_TRACE"))
                fprintf(stderr, "ftp| %s\n", qPrintable(Line));
        });
    }
    int Count(const std::string &Name) const { return int(std::count(Events.begin(), Events.end(), Name)); }
    bool Has(const std::string &Name) const { return Count(Name) > 0; }
    // Events without the busy/ready pairs, for checking the order of completions.
    std::vector<std::string> Completions() const
    {
        std::vector<std::string> out;
        for (const auto &e : Events)
            if (e != "OnFtpBusy" && e != "OnFtpReady")
                out.push_back(e);
        return out;
    }
};

// A server that answers each command line with what Answer returns (empty: silence). It greets
// with Greeting and records every line it was sent.
class TScriptedServer : public QObject {
public:
    // Unset means Standard. What it returns is written as it stands, so a reply needs its own CR
    // LF and may hold several lines.
    std::function<QByteArray(const QByteArray &Line)> Answer;
    // Sent when a client connects, so a test must change it before the log-in.
    QByteArray Greeting = "220 Scripted server\r\n";
    QList<QByteArray> Received;
    // The latest connection. The socket belongs to FServer; tests use it to send a late reply or
    // to hang up.
    QTcpSocket *Peer = nullptr;

    TScriptedServer()
    {
        // A fixture builds its members before SetUp runs, so the application is made here, ahead
        // of any socket traffic.
        App();
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            Peer = FServer.nextPendingConnection();
            Peer->write(Greeting);
            QObject::connect(Peer, &QTcpSocket::readyRead, this, [this] {
                // TCP keeps no line borders. After "USER a", CR LF and "PA", the loop takes "USER
                // a" and leaves "PA" for the next read.
                FBuffer += Peer->readAll();
                qsizetype end;
                while ((end = FBuffer.indexOf("\r\n")) >= 0) {
                    const QByteArray line = FBuffer.left(end);
                    FBuffer.remove(0, end + 2);
                    // Recorded before the answer is made, so Answer and the tests see the line
                    // that is being replied to.
                    Received << line;
                    const QByteArray reply = Answer ? Answer(line) : Standard(line);
                    if (Peer && !reply.isEmpty())
                        Peer->write(reply);
                }
            });
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    // The replies of a plain Unix server, without UTF8 or MLST.
    static QByteArray Standard(const QByteArray &Line)
    {
        // The verb is the first word in upper case, so "cwd sub" is answered as CWD.
        const QByteArray verb = Line.split(' ').value(0).toUpper();
        if (verb == "USER")
            return "331 Password please\r\n";
        if (verb == "PASS")
            return "230 Logged in\r\n";
        if (verb == "SYST")
            return "215 UNIX Type: L8\r\n";
        if (verb == "FEAT")
            return "211-Features:\r\n SIZE\r\n MDTM\r\n211 End\r\n";
        if (verb == "TYPE")
            return "200 Type set\r\n";
        if (verb == "PWD")
            return "257 \"/\" is the current directory\r\n";
        if (verb == "NOOP")
            return "200 NOOP ok\r\n";
        if (verb == "CWD" || verb == "DELE" || verb == "RMD")
            return "250 OK\r\n";
        if (verb == "QUIT")
            return "221 Bye\r\n";
        // EPSV, PASV, LIST, STOR and the rename commands end here; a test that needs them answers
        // them itself and passes the rest on to Standard.
        return "502 Not implemented\r\n";
    }
    // Verb must be given in upper case, because only the received word is converted.
    bool Got(const QByteArray &Verb) const
    {
        for (const QByteArray &line : Received)
            if (line.split(' ').value(0).toUpper() == Verb)
                return true;
        return false;
    }

private:
    QTcpServer FServer;
    QByteArray FBuffer;
};

// A client set up for a server on loopback, its events recorded.
inline void SetUp(TMFtp &Client, quint16 Port, const char *User = TFtpServer::User, const char *Password = TFtpServer::Password)
{
    Client.SetServer(QStringLiteral("127.0.0.1"));
    Client.SetPort(Port);
    Client.SetUsername(QLatin1String(User));
    Client.SetPassword(QLatin1String(Password));
    Client.SetProxyType(TMFtp::proxyNone);
    // Keep-alives would add lines to the logs being compared; the test of NOOP sets an interval of
    // its own.
    Client.SetNoopInterval(0);
}

// A xorshift generator: the same seed gives the same bytes on each run, so a failure can be
// repeated.
inline QByteArray RandomBytes(qsizetype Size, quint32 Seed)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    // A state of zero would stay zero for ever, so the lowest bit is set. Seeds 6 and 7 therefore
    // give the same bytes.
    quint32 x = Seed | 1;
    for (qsizetype i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Replaces an existing file. The file is closed on return, so another process can read all of the
// bytes. A failed ASSERT leaves this function but not the calling test.
inline void WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

// A missing file gives empty bytes, so comparing with expected content fails for it as well.
inline QByteArray ReadFile(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ftptest
