#pragma once
// Where every message of the listener goes. Each message is written whole, as one line with its
// date, time and level, to the log file ("Harwick.log" in the profile; a file over 1 MB at
// start-up is kept as "Harwick.log.1" and a new one begun); warnings and errors (levels 1 to 3)
// also go to the system log; and every message is handed, in the order written, to the thread
// the sink lives on (the GUI thread), where Logged is emitted for the log window.
// Write may be called from any thread.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace listener {

// Message levels.
enum LogLevel : int {
    kLogInfo = 0,
    kLogWarning = 1,
    kLogError = 2,
    kLogNotice = 3, // the fourth level, shown in blue
};

// The identity under which the listener reports to the system log.
inline const char kSystemLogIdent[] = "PHP WQD Listener";
// The event number of every report.
inline constexpr int kLogEventId = 2000;

// The system's log, which sees warnings and errors. Tests put a recorder in its place.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void Report(int eventId, const QString &text) = 0;
};

// syslog, ident "PHP WQD Listener", every report an error.
class SyslogSystemLog : public SystemLog {
public:
    void Report(int eventId, const QString &text) override;
};

// Reports one error event to the system log.
void ReportToEventLog(int eventId, const QString &text);

class LogSink : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kKeepLimit = 1024 * 1024;

    // Opens (creating) `logFile` for appending, after moving a file over 1 MB aside to
    // `logFile` + ".1". Without a file name, or when it cannot be opened, messages still reach
    // the system log and the GUI thread.
    LogSink(const QString &logFile, std::unique_ptr<SystemLog> systemLog, QObject *parent = nullptr);
    ~LogSink() override;

    // The log file of the listener's profile and the system log.
    static std::unique_ptr<LogSink> CreateDefault();

    void Write(int level, const QString &text);

    const QString &FileName() const { return FFileName; }
    // Why the file could not be opened; empty when it was.
    const QString &FileError() const { return FFileError; }

    // "info", "warning", "error", "notice".
    static QString LevelName(int level);
    // The line written to the file for a message, without its line break.
    static QByteArray FileLine(const QDateTime &when, int level, const QString &text);

signals:
    // On the sink's thread, in the order the messages were written.
    void Logged(int level, const QDateTime &when, const QString &text);

private:
    QString FFileName;
    QString FFileError;
    int FFile = -1;
    std::unique_ptr<SystemLog> FSystemLog;
    std::mutex FLock; // one message at a time: file, system log and hand-over keep one order
};

} // namespace listener
