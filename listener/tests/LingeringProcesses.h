#pragma once
// Ending the servers a test had COM start, once the test is done with them. A COM-started listener
// outlives its last client by its shutdown delay and the fake IDE by a few idle seconds; left
// alone they would keep the test run's output open that long. The listeners are found by the
// profile folder in their environment.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>
#include <chrono>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace listener::testsupport {

// Is Pid gone (or only a zombie)?
inline bool ProcessEnded(pid_t Pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(Pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
}

// Ends the process Pid with SIGTERM and waits at most BoundMs for it to be gone; true when it is.
inline bool EndProcess(pid_t Pid, int BoundMs)
{
    ::kill(Pid, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (!ProcessEnded(Pid)) {
        if (waited.elapsed() > BoundMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The running listeners whose HARWICK_PROFILE is Profile. A zombie counts as gone.
inline std::vector<pid_t> HarwickProcessesOf(const QString &Profile)
{
    std::vector<pid_t> pids;
    const QByteArray wanted = "HARWICK_PROFILE=" + Profile.toLocal8Bit();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        if (QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName() !=
            QLatin1String("Harwick"))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted)) {
            if (!ProcessEnded(pid))
                pids.push_back(pid);
        }
    }
    return pids;
}

// Asks every listener of Profile to end as SIGTERM does (sessions ended, sockets released) and
// waits at most BoundMs for them to be gone; true when none is left.
inline bool EndHarwickProcessesOf(const QString &Profile, int BoundMs)
{
    for (pid_t pid : HarwickProcessesOf(Profile))
        ::kill(pid, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (!HarwickProcessesOf(Profile).empty()) {
        if (waited.elapsed() > BoundMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace listener::testsupport
