#pragma once
// TConsoleIO: runs one console program at a time with its input, output and error output on
// pipes, and reports its output as events on the GUI thread.
//
// The program runs under a QProcess of the GUI thread, so output arrives through the event loop
// and the GUI thread never waits on a pipe. Standard output is decoded as UTF-8 (a character cut
// between two reads stays whole, bytes that are not UTF-8 are kept losslessly) and, as SplitMode
// says, cut into pieces at CR LF or at SplitChar; error output is reported as it comes.
//
// Order of events for one run: OnProcessStatusChange(true) from Start; output and error pieces;
// when the program has ended and everything it wrote has been read, OnReceiveOutput once with
// the rest of the receive buffer (also when empty); then OnProcessStatusChange(false); nothing
// after that. An exception thrown by a handler is logged and the component goes on.
//
// The child leads its own process group, so a kill also ends what it started. Freeing the
// component never leaves a child running or unreaped.

#include "ClockTimer.h"
#include "Components.h"
#include "Exception.h"
#include "Methods.h"
#include "Utf8StreamDecoder.h"

#include <QChar>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// Start while running, or a failure to start, to write or to make pipes; the message says why.
class EConsoleIOError : public Exception {
public:
    using Exception::Exception;
};

class TConsoleIO : public TComponent {
    Q_OBJECT
public:
    enum TSplitMode { smNone, sm0D0A, smSplitchar };
    Q_ENUM(TSplitMode)

private:
    Q_PROPERTY(QString TerminateCommand READ TerminateCommand WRITE SetTerminateCommand)
    Q_PROPERTY(bool StopProcessOnFree READ StopProcessOnFree WRITE SetStopProcessOnFree)
    Q_PROPERTY(bool EnableKill READ EnableKill WRITE SetEnableKill)
    Q_PROPERTY(int WaitTimeout READ WaitTimeout WRITE SetWaitTimeout)
    Q_PROPERTY(TSplitMode SplitMode READ SplitMode WRITE SetSplitMode)
    Q_PROPERTY(QChar SplitChar READ SplitChar WRITE SetSplitChar)
    Q_PROPERTY(bool SplitReceive READ SplitReceive WRITE SetSplitReceive)
    Q_PROPERTY(bool SplitSend READ SplitSend WRITE SetSplitSend)
    Q_PROPERTY(bool IsRunning READ GetIsRunning STORED false)
    Q_PROPERTY(TMethod OnReceiveOutput READ OnReceiveOutput WRITE SetOnReceiveOutput)
    Q_PROPERTY(TMethod OnReceiveError READ OnReceiveError WRITE SetOnReceiveError)
    Q_PROPERTY(TMethod OnError READ OnError WRITE SetOnError)
    Q_PROPERTY(TMethod OnProcessStatusChange READ OnProcessStatusChange WRITE SetOnProcessStatusChange)
    Q_CLASSINFO("default:TerminateCommand", "'quit'")
    Q_CLASSINFO("default:StopProcessOnFree", "True")
    Q_CLASSINFO("default:EnableKill", "False")
    Q_CLASSINFO("default:WaitTimeout", "1000")
    Q_CLASSINFO("default:SplitMode", "sm0D0A")
    Q_CLASSINFO("default:SplitChar", "#10")
    Q_CLASSINFO("default:SplitReceive", "True")
    Q_CLASSINFO("default:SplitSend", "True")

public:
    // Signatures of the events.
    using TReceiveEvent = void(QObject *Sender, const QString &Cmd);
    using TProcessStatusChangeEvent = void(QObject *Sender, bool IsRunning);

    explicit TConsoleIO(QObject *AOwner = nullptr);
    ~TConsoleIO() override;

    // Starts Program with Arguments (no shell: blanks and quotes in them are plain characters)
    // in CurrentDir (empty: the caller's current folder), with Environment (none: the caller's).
    // Visible has no effect: there are no console windows here. Raises EConsoleIOError while a
    // program runs (that program is left alone) and when the program cannot be started.
    void Start(const QString &Program, const QStringList &Arguments, const QString &CurrentDir = QString(),
               bool Visible = false, const std::optional<QProcessEnvironment> &Environment = std::nullopt);
    // Writes Text and, with SplitSend, the separator (CR LF in sm0D0A, SplitChar in smSplitchar)
    // in one write. Raises EConsoleIOError when no program runs or its input is closed.
    void SendLine(const QString &Text);
    // Sends TerminateCommand (when not empty) and closes the program's input; with EnableKill
    // the group is killed WaitTimeout ms later (on the installed clock of Clock.h) if the program
    // has not ended by then (at once without a terminate command). Returns at once; does nothing when idle.
    void Stop();
    bool GetIsRunning() const { return FProcess != nullptr; }
    // The running child's process id, or 0.
    qint64 ProcessId() const;
    // The exit code of the last program that ended; -1 when a signal ended it (a crash or a kill).
    int LastExitCode() const { return FLastExitCode; }

    QString TerminateCommand() const { return FTerminateCommand; }
    void SetTerminateCommand(const QString &Value) { FTerminateCommand = Value; }
    bool StopProcessOnFree() const { return FStopProcessOnFree; }
    void SetStopProcessOnFree(bool Value) { FStopProcessOnFree = Value; }
    bool EnableKill() const { return FEnableKill; }
    void SetEnableKill(bool Value) { FEnableKill = Value; }
    int WaitTimeout() const { return FWaitTimeout; }
    void SetWaitTimeout(int Value) { FWaitTimeout = Value; }
    TSplitMode SplitMode() const { return FSplitMode; }
    void SetSplitMode(TSplitMode Value) { FSplitMode = Value; }
    QChar SplitChar() const { return FSplitChar; }
    void SetSplitChar(QChar Value) { FSplitChar = Value; }
    bool SplitReceive() const { return FSplitReceive; }
    void SetSplitReceive(bool Value) { FSplitReceive = Value; }
    bool SplitSend() const { return FSplitSend; }
    void SetSplitSend(bool Value) { FSplitSend = Value; }

    TMethod OnReceiveOutput() const { return FOnReceiveOutput; }
    void SetOnReceiveOutput(const TMethod &Value) { FOnReceiveOutput = Value; }
    TMethod OnReceiveError() const { return FOnReceiveError; }
    void SetOnReceiveError(const TMethod &Value) { FOnReceiveError = Value; }
    TMethod OnError() const { return FOnError; }
    void SetOnError(const TMethod &Value) { FOnError = Value; }
    TMethod OnProcessStatusChange() const { return FOnProcessStatusChange; }
    void SetOnProcessStatusChange(const TMethod &Value) { FOnProcessStatusChange = Value; }

private:
    // Handle one slice of a channel; true when more is waiting.
    bool ReadOutput();
    bool ReadError();
    void OutputReady();
    void ErrorReady();
    // Runs Step on a later turn of the event loop, if this run still goes on.
    void ContinueLater(void (TConsoleIO::*Step)());
    void ReceiveOutput(const QString &Chunk);
    void ReceiveError(const QString &Chunk);
    void ProcessEnded();
    void ProcessError(QProcess::ProcessError Error);
    void KillGroup();
    void ReleaseProcess();
    // Raises an event inside the guard; false when the component was freed by the handler.
    bool RaiseReceive(const TMethod &Event, const QString &Text);
    bool RaiseStatus(bool Running);

    QString FTerminateCommand = QStringLiteral("quit");
    bool FStopProcessOnFree = true;
    bool FEnableKill = false;
    int FWaitTimeout = 1000;
    // Stop's delay before the kill, and the run it was started for.
    platform::TClockTimer FKillTimer;
    QPointer<QProcess> FKillTarget;
    TSplitMode FSplitMode = sm0D0A;
    QChar FSplitChar = QChar(10);
    bool FSplitReceive = true;
    bool FSplitSend = true;
    TMethod FOnReceiveOutput;
    TMethod FOnReceiveError;
    TMethod FOnError;
    TMethod FOnProcessStatusChange;

    QProcess *FProcess = nullptr;     // non-null while a program is registered
    qint64 FPid = 0;
    int FLastExitCode = 0;
    QString FReceiveBuffer;           // output received but not reported yet
    run::TUtf8StreamDecoder FOutputDecoder;
    run::TUtf8StreamDecoder FErrorDecoder;
};
