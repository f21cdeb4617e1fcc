/*
 * Runs a child program through QProcess and turns what it writes into events. FProcess stands for
 * the current run: Start sets it once the program has started, and ReleaseProcess clears it.
 * Queued calls carry QProcess's signals to readers that take one slice, decode it and hand the
 * text to the handlers. A handler may free the component, or run an event loop in which the run
 * ends, so methods that go on after an event check for this first. ProcessEnded empties both
 * channels before it reports the end.
 */
#include "ConsoleIO.h"

#include "CodePage.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <csignal>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcConsole, "yjb.run.console")

namespace {

// How long freeing the component waits for a killed child to be reaped.
constexpr int kReapWait = 5000;
// Output handled per turn of the event loop, so that a flood never holds the GUI thread long.
constexpr qint64 kSlice = 64 * 1024;

} // namespace

TConsoleIO::TConsoleIO(QObject *AOwner) : TComponent(AOwner), FKillTimer(this)
{
    // The timer may fire after its run has ended. FKillTarget is null once that QProcess is
    // deleted and differs from FProcess once it is released, so a later run is not killed by it.
    connect(&FKillTimer, &platform::TClockTimer::Timeout, this, [this] {
        if (FKillTarget && FKillTarget == FProcess)
            KillGroup();
    });
}

TConsoleIO::~TConsoleIO()
{
    if (!FProcess)
        return;
    // No event of this run may arrive any more.
    QProcess *p = FProcess;
    FProcess = nullptr;
    p->disconnect(this);
    const qint64 pid = FPid;
    if (FStopProcessOnFree) {
        if (!FTerminateCommand.isEmpty() && p->state() == QProcess::Running) {
            QString line = FTerminateCommand;
            // SendLine cannot do this here: FProcess is already null, so it would throw out of the
            // destructor.
            if (FSplitSend)
                line += FSplitMode == sm0D0A ? QStringLiteral("\r\n") : FSplitMode == smSplitchar ? QString(FSplitChar) : QString();
            p->write(platform::EncodeUtf8Lossless(line));
        }
        // The channel closes only after pending bytes are written, so the command still gets
        // through. A wait of -1 has no limit here, while Stop treats it as 0.
        p->closeWriteChannel();
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(FWaitTimeout) && pid > 0)
            ::kill(pid_t(-pid), SIGKILL);
    } else if (pid > 0 && p->state() != QProcess::NotRunning) {
        ::kill(pid_t(-pid), SIGKILL);
    }
    // After SIGKILL this wait only collects the dead child, and the limit keeps it from blocking
    // for good.
    if (p->state() != QProcess::NotRunning)
        p->waitForFinished(kReapWait);
    delete p;
}

qint64 TConsoleIO::ProcessId() const { return FProcess ? FPid : 0; }

void TConsoleIO::Start(const QString &Program, const QStringList &Arguments, const QString &CurrentDir, bool Visible,
                       const std::optional<QProcessEnvironment> &Environment)
{
    Q_UNUSED(Visible);
    if (FProcess)
        throw EConsoleIOError(QStringLiteral("A program is already running"));
    auto *p = new QProcess(this);
    p->setProgram(Program);
    p->setArguments(Arguments);
    if (!CurrentDir.isEmpty())
        p->setWorkingDirectory(CurrentDir);
    if (Environment)
        p->setProcessEnvironment(*Environment);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // Its own group, so that a kill also ends whatever the program started.
    p->setChildProcessModifier([] { ::setpgid(0, 0); });
    p->start(QIODevice::ReadWrite);
    // p stays local until the program has started, so a failed start leaves FProcess null and
    // Start can be called again. No signal is connected yet, so the exception is the only report.
    if (!p->waitForStarted(30000)) {
        const QString reason = p->errorString();
        delete p;
        throw EConsoleIOError(QStringLiteral("Cannot start %1: %2").arg(Program, reason));
    }
    FProcess = p;
    FPid = p->processId();
    FLastExitCode = 0;
    FReceiveBuffer.clear();
    // New decoders, so that half a character left from the last run cannot join this run's output.
    FOutputDecoder = run::TUtf8StreamDecoder();
    FErrorDecoder = run::TUtf8StreamDecoder();

    // Queued: handlers never run inside QProcess's own signal, so one may even free this.
    const QPointer<QProcess> guard(p);
    // A queued call can arrive after its run has ended. The guard turns null when the QProcess is
    // deleted, and the comparison rejects one that is released but still waiting for deletion.
    connect(p, &QProcess::readyReadStandardOutput, this, [this, guard] {
        if (guard && guard == FProcess)
            OutputReady();
    }, Qt::QueuedConnection);
    connect(p, &QProcess::readyReadStandardError, this, [this, guard] {
        if (guard && guard == FProcess)
            ErrorReady();
    }, Qt::QueuedConnection);
    connect(p, &QProcess::finished, this, [this, guard] {
        if (guard && guard == FProcess)
            ProcessEnded();
    }, Qt::QueuedConnection);
    connect(p, &QProcess::errorOccurred, this, [this, guard](QProcess::ProcessError error) {
        if (guard && guard == FProcess)
            ProcessError(error);
    }, Qt::QueuedConnection);

    // FProcess is set by now, so the handler can already call SendLine. It may also free the
    // component, and then no member may be touched.
    if (!RaiseStatus(true))
        return;
    // Output that came before the connections were made.
    ContinueLater(&TConsoleIO::OutputReady);
    ContinueLater(&TConsoleIO::ErrorReady);
}

void TConsoleIO::SendLine(const QString &Text)
{
    if (!FProcess)
        throw EConsoleIOError(QStringLiteral("Cannot write to the program: it is not running"));
    QString line = Text;
    if (FSplitSend) {
        if (FSplitMode == sm0D0A)
            line += QStringLiteral("\r\n");
        else if (FSplitMode == smSplitchar)
            line += FSplitChar;
    }
    const QByteArray bytes = platform::EncodeUtf8Lossless(line);
    // write only puts the bytes into QProcess's buffer, so success does not mean that the program
    // has read them.
    if (FProcess->state() != QProcess::Running || FProcess->write(bytes) != bytes.size())
        throw EConsoleIOError(QStringLiteral("Cannot write to the program: %1").arg(FProcess->errorString()));
}

void TConsoleIO::Stop()
{
    if (!FProcess)
        return;
    bool sent = false;
    if (!FTerminateCommand.isEmpty()) {
        try {
            SendLine(FTerminateCommand);
            sent = true;
        } catch (const Exception &e) {
            qCWarning(lcConsole, "%s", e.what());
        }
    }
    // A program that reads its input to the end quits only when the input ends.
    FProcess->closeWriteChannel();
    if (!FEnableKill)
        return;
    // The command was empty or could not be written, so there is nothing to wait for.
    if (!sent) {
        KillGroup();
        return;
    }
    FKillTarget = FProcess;
    // Without the max, the cast would turn -1 into a delay of 4294967295 ms.
    FKillTimer.Start(std::uint32_t(std::max(FWaitTimeout, 0)));
}

// A negative pid addresses a process group, and the group's id is the child's pid because the
// child called setpgid(0, 0). FPid must be above 0, since kill with 0 would hit the editor's own
// group.
void TConsoleIO::KillGroup()
{
    // While QProcess has not reaped the child, its pid (and so its group id) stays reserved.
    if (FProcess && FPid > 0 && FProcess->state() != QProcess::NotRunning)
        ::kill(pid_t(-FPid), SIGKILL);
}

bool TConsoleIO::ReadOutput()
{
    // read and bytesAvailable work on the selected channel, and ReadError selects the other one,
    // so it is set on each call.
    FProcess->setReadChannel(QProcess::StandardOutput);
    const QByteArray bytes = FProcess->read(kSlice);
    // Taken before the text is reported, because a handler may end the run and FProcess may then
    // be null.
    const bool more = FProcess->bytesAvailable() > 0;
    if (bytes.isEmpty())
        return more;
    // Empty when the bytes only begin a character; it is reported with the rest of it.
    const QString text = FOutputDecoder.Decode(bytes);
    if (!text.isEmpty())
        ReceiveOutput(text);
    return more;
}

bool TConsoleIO::ReadError()
{
    FProcess->setReadChannel(QProcess::StandardError);
    const QByteArray bytes = FProcess->read(kSlice);
    const bool more = FProcess->bytesAvailable() > 0;
    if (!bytes.isEmpty())
        ReceiveError(FErrorDecoder.Decode(bytes));
    return more;
}

void TConsoleIO::ContinueLater(void (TConsoleIO::*Step)())
{
    // The guard ties the step to this run. With this as the context object, Qt drops the call when
    // the component is destroyed.
    const QPointer<QProcess> guard(FProcess);
    QMetaObject::invokeMethod(this, [this, guard, Step] {
        if (guard && guard == FProcess)
            (this->*Step)();
    }, Qt::QueuedConnection);
}

void TConsoleIO::OutputReady()
{
    const QPointer<TConsoleIO> self(this);
    const QProcess *run = FProcess;
    // QProcess does not signal again for bytes it has already buffered, so the rest must be
    // scheduled here. With 150 KB waiting, three turns read 64, 64 and 22 KB. run is only
    // compared, not dereferenced.
    if (ReadOutput() && self && FProcess == run)
        ContinueLater(&TConsoleIO::OutputReady);
}

void TConsoleIO::ErrorReady()
{
    const QPointer<TConsoleIO> self(this);
    const QProcess *run = FProcess;
    if (ReadError() && self && FProcess == run)
        ContinueLater(&TConsoleIO::ErrorReady);
}

void TConsoleIO::ReceiveOutput(const QString &Chunk)
{
    FReceiveBuffer += Chunk;
    // Without a handler the text stays in the buffer, and a handler assigned later in the run gets
    // it with the next chunk or at the end.
    if (!FOnReceiveOutput.Assigned())
        return;
    QString separator;
    if (FSplitReceive && FSplitMode == sm0D0A)
        separator = QStringLiteral("\r\n");
    else if (FSplitReceive && FSplitMode == smSplitchar)
        separator = FSplitChar;
    if (separator.isEmpty()) {
        const QString all = std::exchange(FReceiveBuffer, QString());
        RaiseReceive(FOnReceiveOutput, all);
        return;
    }
    // Work on the taken buffer; whatever a handler lets arrive meanwhile goes after the rest.
    const QString work = std::exchange(FReceiveBuffer, QString());
    const QProcess *run = FProcess;
    qsizetype pos = 0;
    for (qsizetype at; (at = work.indexOf(separator, pos)) >= 0;) {
        const QString piece = work.mid(pos, at - pos);
        pos = at + separator.size();
        if (!RaiseReceive(FOnReceiveOutput, piece))
            return;
        if (FProcess != run)
            return;   // the run ended inside the handler
    }
    // An unfinished piece waits for the next chunk. With CR LF, "a\r\nb\r" reports "a" and keeps
    // "b\r"; when "\nc" arrives, "b" is reported and "c" is kept.
    FReceiveBuffer.prepend(QStringView(work).mid(pos));
}

void TConsoleIO::ReceiveError(const QString &Chunk)
{
    if (!Chunk.isEmpty() && FOnReceiveError.Assigned())
        RaiseReceive(FOnReceiveError, Chunk);
}

void TConsoleIO::ProcessEnded()
{
    const QPointer<TConsoleIO> self(this);
    const QProcess *run = FProcess;
    // Everything still in the channels comes before the end, a slice per turn of the loop.
    const bool moreOutput = ReadOutput();
    if (!self || FProcess != run)
        return;
    const bool moreErrors = ReadError();
    if (!self || FProcess != run)
        return;
    // The process stays registered while slices remain, so the guard in ContinueLater lets this
    // method run again until both channels are empty.
    if (moreOutput || moreErrors) {
        ContinueLater(&TConsoleIO::ProcessEnded);
        return;
    }
    if (FOutputDecoder.HasPending()) {
        ReceiveOutput(FOutputDecoder.Flush());
        if (!self || FProcess != run)
            return;
    }
    if (FErrorDecoder.HasPending()) {
        ReceiveError(FErrorDecoder.Flush());
        if (!self || FProcess != run)
            return;
    }
    FProcess->disconnect(this);
    const QString rest = std::exchange(FReceiveBuffer, QString());
    if (FOnReceiveOutput.Assigned() && !RaiseReceive(FOnReceiveOutput, rest))
        return;
    if (FProcess != run)
        return;
    // The exit code must be read before ReleaseProcess clears FProcess.
    FLastExitCode = FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
    // Released before the event, so that the handler sees IsRunning false and can start the next
    // program. The event comes last because the handler may free the component.
    ReleaseProcess();
    RaiseStatus(false);
}

void TConsoleIO::ProcessError(QProcess::ProcessError Error)
{
    // A crash is an end like any other (finished follows); starting is reported by Start.
    if (Error == QProcess::Crashed || Error == QProcess::FailedToStart || Error == QProcess::Timedout)
        return;
    // What is left, such as a write error, is reported without ending the run.
    if (FOnError.Assigned())
        RaiseReceive(FOnError, FProcess->errorString());
}

void TConsoleIO::ReleaseProcess()
{
    QProcess *p = FProcess;
    // Once this is null, calls of this run that are still queued fail their guard, even before the
    // object is deleted.
    FProcess = nullptr;
    FPid = 0;
    FReceiveBuffer.clear();
    if (p) {
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(kReapWait);
        p->deleteLater();
    }
}

bool TConsoleIO::RaiseReceive(const TMethod &Event, const QString &Text)
{
    // The pointer lives on the stack, so it can still be asked after the handler has freed the
    // component.
    const QPointer<TConsoleIO> self(this);
    try {
        Event.Invoke<TReceiveEvent>(this, Text);
    } catch (const std::exception &e) {
        qCWarning(lcConsole, "%s failed: %s", qPrintable(Event.Name()), e.what());
    } catch (...) {
        qCWarning(lcConsole, "%s failed", qPrintable(Event.Name()));
    }
    return !self.isNull();
}

bool TConsoleIO::RaiseStatus(bool Running)
{
    const QPointer<TConsoleIO> self(this);
    try {
        FOnProcessStatusChange.Invoke<TProcessStatusChangeEvent>(this, Running);
    } catch (const std::exception &e) {
        qCWarning(lcConsole, "%s failed: %s", qPrintable(FOnProcessStatusChange.Name()), e.what());
    } catch (...) {
        qCWarning(lcConsole, "%s failed", qPrintable(FOnProcessStatusChange.Name()));
    }
    return !self.isNull();
}
