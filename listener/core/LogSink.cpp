#include "LogSink.h"

#include "SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace listener {

void ReportToEventLog(int eventId, const QString &text)
{
    (void)eventId; // syslog has no event numbers; the ident and the severity say what it is
    // openlog keeps the ident's address, so it must outlive every report: a constant does.
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog(kSystemLogIdent, LOG_PID, LOG_USER); });
    ::syslog(LOG_USER | LOG_ERR, "%s", text.toUtf8().constData());
}

void SyslogSystemLog::Report(int eventId, const QString &text)
{
    ReportToEventLog(eventId, text);
}

LogSink::LogSink(const QString &logFile, std::unique_ptr<SystemLog> systemLog, QObject *parent)
    : QObject(parent), FFileName(logFile), FSystemLog(std::move(systemLog))
{
    if (FFileName.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(FFileName);
    if (QFileInfo(FFileName).size() > kKeepLimit)
        ::rename(path.constData(), (path + ".1").constData());
    FFile = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (FFile < 0)
        FFileError = QString::fromLocal8Bit(std::strerror(errno));
}

LogSink::~LogSink()
{
    if (FFile >= 0)
        ::close(FFile);
}

std::unique_ptr<LogSink> LogSink::CreateDefault()
{
    return std::make_unique<LogSink>(SettingsFilePath(QStringLiteral(".log")), std::make_unique<SyslogSystemLog>());
}

QString LogSink::LevelName(int level)
{
    switch (level) {
    case kLogInfo:
        return QStringLiteral("info");
    case kLogWarning:
        return QStringLiteral("warning");
    case kLogError:
        return QStringLiteral("error");
    case kLogNotice:
        return QStringLiteral("notice");
    default:
        return QString::number(level);
    }
}

QByteArray LogSink::FileLine(const QDateTime &when, int level, const QString &text)
{
    return (when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ')
            + LevelName(level).leftJustified(7) + QLatin1Char(' ') + text)
        .toUtf8();
}

void LogSink::Write(int level, const QString &text)
{
    const std::lock_guard<std::mutex> hold(FLock);
    const QDateTime when = QDateTime::currentDateTime();
    if (FFile >= 0) {
        // One write per line: the line lands whole even beside another writer of the file.
        const QByteArray line = FileLine(when, level, text) + '\n';
        qsizetype written = 0;
        while (written < line.size()) {
            const ssize_t put = ::write(FFile, line.constData() + written, std::size_t(line.size() - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break; // a full disk must not stop the listener; the other outlets still see it
            written += put;
        }
    }
    if (level > kLogInfo && FSystemLog)
        FSystemLog->Report(kLogEventId, text);
    // Posted while the lock is held, so the GUI thread sees the messages in the file's order.
    QMetaObject::invokeMethod(
        this, [this, level, when, text] { emit Logged(level, when, text); }, Qt::QueuedConnection);
}

} // namespace listener
