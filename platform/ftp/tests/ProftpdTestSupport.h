#pragma once
// proftpd for the tests that need what pyftpdlib lacks (MODE Z, HOST, digests, a server process
// per session that can be killed): started in the foreground on a free loopback port with a
// configuration of its own (proftpd_server.py), user "tester", and a command log.
#include "FtpTestSupport.h"

#include <QDirIterator>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

namespace ftptest {

inline bool HaveProftpd()
{
    return QFileInfo::exists(QStringLiteral("/usr/sbin/proftpd")) && QFileInfo::exists(QStringLiteral("/usr/lib/proftpd/mod_deflate.so"));
}

// Skips the test without proftpd, but fails it under CI, where the package must be installed.
#define FTP_REQUIRE_PROFTPD() REQUIRE_PACKAGE(ftptest::HaveProftpd(), "proftpd-core (scripts/deps/tests.txt)")

class TProftpdServer {
public:
    static constexpr const char *User = "tester";
    static constexpr const char *Password = "s3cret-Pw";

    // Port 0 picks a free one; a restart may ask for the port of the last run.
    bool Start(quint16 Port = 0)
    {
        QDir(FDir.path()).mkpath(QStringLiteral("root"));
        QDir(FDir.path()).mkpath(QStringLiteral("run"));
        return FProcess.Start(ScriptPath("proftpd_server.py"),
                              {QStringLiteral("--root"), Root(), QStringLiteral("--dir"), FDir.filePath(QStringLiteral("run")),
                               QStringLiteral("--user"), QLatin1String(User), QStringLiteral("--password"),
                               QLatin1String(Password), QStringLiteral("--log"), LogPath(), QStringLiteral("--port"),
                               QString::number(Port)});
    }
    void Stop()
    {
        const pid_t master = MasterPid();
        if (master > 0)
            ::kill(master, SIGTERM);
        FProcess.Kill();
    }
    QString Root() const { return FDir.filePath(QStringLiteral("root")); }
    QString LogPath() const { return FDir.filePath(QStringLiteral("commands.log")); }
    QStringList Commands() const { return ReadLines(LogPath()); }
    quint16 Port() const { return FProcess.Port(); }
    QString Local(const QString &Name) const
    {
        QDir(FDir.path()).mkpath(QStringLiteral("local"));
        return FDir.filePath(QStringLiteral("local/") + Name);
    }

    pid_t MasterPid() const
    {
        const QStringList lines = ReadLines(FDir.filePath(QStringLiteral("run/proftpd.pid")));
        return lines.isEmpty() ? 0 : pid_t(lines.first().trimmed().toInt());
    }
    // Kills the processes serving the open sessions, as a crash of the server would.
    int KillSessions() const
    {
        const pid_t master = MasterPid();
        int killed = 0;
        QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString dir = it.next();
            bool numeric = false;
            const int pid = QFileInfo(dir).fileName().toInt(&numeric);
            if (!numeric)
                continue;
            QFile stat(dir + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == master && master > 0) {
                ::kill(pid, SIGKILL);
                ++killed;
            }
        }
        return killed;
    }

private:
    QTemporaryDir FDir;
    TPeerProcess FProcess;
};

} // namespace ftptest
