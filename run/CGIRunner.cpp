/*
 * Runs a CGI program for one HTTP request and fills the response from what it writes. Execute
 * checks the path, prepares environment and input, and starts the child. RunChild then moves bytes
 * between the child's pipes and the input feed, the output spool and the error log in one poll
 * loop, until the child is done or its time is up. Only after the child is reaped is the header
 * parsed and the rest handed on as the body. A time-out, a failed start or a crash becomes an
 * error page. The call blocks until the run is over.
 */
#include "CGIRunner.h"

#include "CGIEnvironment.h"
#include "CGIOutput.h"
#include "CGIScriptPath.h"
#include "Clock.h"
#include "DocumentPath.h"
#include "HttpServer.h"
#include "OutputSpool.h"
#include "RunPages.h"
#include "Spawn.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::http::THttpRequest;
using platform::http::THttpResponse;
using platform::http::THttpServer;

Q_LOGGING_CATEGORY(lcCGI, "yjb.run.cgi")

namespace {

constexpr size_t kReadChunk = 64 * 1024;
// Error output beyond this, per run, is counted but not logged.
constexpr size_t kErrorLogLimit = 64 * 1024;

// Failed means that poll itself failed; a program that crashes still counts as Finished and is
// told apart by its wait status.
enum class TRunEnd { Finished, TimedOut, Failed };

// Passes a program's error output to the log line by line.
class TErrorLog {
public:
    // A piece may end in the middle of a line: "ab\ncd" logs "ab" and keeps "cd" until its line
    // end arrives or the run is over.
    void Add(const char *data, size_t size)
    {
        FTotal += size;
        if (FLogged >= kErrorLogLimit)
            return;
        // The test above ensures FLogged is below the limit, so the subtraction cannot wrap. With
        // 65000 bytes logged and 1000 arriving, 536 are taken and 464 only counted.
        const size_t take = std::min(size, kErrorLogLimit - FLogged);
        FLogged += take;
        FPending.append(data, take);
        size_t nl;
        while ((nl = FPending.find('\n')) != std::string::npos) {
            Flush(std::string_view(FPending).substr(0, nl));
            FPending.erase(0, nl + 1);
        }
    }
    // Logs a last line that had no line end, then the number of bytes left out.
    ~TErrorLog()
    {
        if (!FPending.empty())
            Flush(FPending);
        if (FTotal > FLogged)
            qCWarning(lcCGI, "(%zu more bytes of error output not logged)", FTotal - FLogged);
    }

private:
    static void Flush(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The view is not ended by a zero byte, so its length is given as the precision.
        qCWarning(lcCGI, "%.*s", int(line.size()), line.data());
    }
    std::string FPending;
    size_t FLogged = 0;
    size_t FTotal = 0;
};

// The program's input: the request body (in memory or in the server's file) and then a tail,
// handed out a piece at a time, so that a large body is never copied whole.
class TInputFeed {
public:
    // Keeps a reference, so the request must outlive the feed. The total uses FTail, not the
    // moved-from Tail, which relies on FTail being declared before FTotal.
    TInputFeed(const platform::http::THttpRequest &Request, std::string Tail)
        : FRequest(Request), FTail(std::move(Tail)), FTotal(Request.BodySize() + FTail.size())
    {
    }
    bool Done() const { return FDone >= FTotal; }
    // The next bytes to write; empty when the body file cannot be read.
    std::string_view Next()
    {
        const uint64_t bodySize = FRequest.BodySize();
        // Past the body, the position counts on into the tail: with a 5-byte body, position 5 is
        // the tail's first byte.
        if (FDone >= bodySize)
            return std::string_view(FTail).substr(size_t(FDone - bodySize));
        // A body in memory is handed out as one view of all that is left, without copying.
        if (FRequest.BodyFile < 0)
            return std::string_view(FRequest.Body).substr(size_t(FDone));
        // Stops at the end of the body, so file bytes and tail never share a piece. After 65536
        // bytes of a 70000-byte body, at most 4464 are asked for.
        const size_t want = size_t(std::min<uint64_t>(sizeof FBuffer, bodySize - FDone));
        const ssize_t n = ::pread(FRequest.BodyFile, FBuffer, want, off_t(FDone));
        return n > 0 ? std::string_view(FBuffer, size_t(n)) : std::string_view();
    }
    // Next does not move on by itself. If only 10 of 100 bytes offered were written, Consumed(10)
    // makes the next piece begin at the eleventh byte.
    void Consumed(size_t Size) { FDone += Size; }

private:
    const platform::http::THttpRequest &FRequest;
    std::string FTail;
    uint64_t FTotal;
    uint64_t FDone = 0;
    char FBuffer[kReadChunk];
};

// The longest a run's wait sleeps before it reads the program's clock again, so that a clock a
// test moves by hand reaches the deadline without real time passing.
constexpr int kClockReadSlice = 100;

// The run's time-out on the program's clock (platform::GetTickCount), counted from its start.
struct TRunDeadline {
    platform::TTickCount Start;
    // In milliseconds; 0 means the time is already up at the first look.
    std::uint32_t Length;
    // Milliseconds left; 0 once the deadline is reached.
    std::uint32_t Left() const
    {
        const std::uint32_t spent = platform::TicksBetween(Start, platform::GetTickCount());
        // Compared before subtracting because both are unsigned: 5200 ms spent of 5000 must give
        // 0, not a huge number.
        return spent >= Length ? 0 : Length - spent;
    }
};

// Feeds the input, drains both outputs and watches for the end, all until one deadline.
TRunEnd RunChild(platform::TChildProcess &child, TInputFeed &input, platform::http::TOutputSpool &output,
                 const TRunDeadline &deadline)
{
    TErrorLog errors;
    bool ended = false;
    // With nothing to send, the input is closed at once; a program that reads to the end of its
    // input would otherwise wait until the time-out.
    if (input.Done())
        child.CloseInput();
    char buffer[kReadChunk];
    for (;;) {
        if (!ended && child.ExitFd() < 0 && child.HasEnded())
            ended = true;
        // The end of the program is not enough: what it wrote last may still be in the pipes, so
        // both must have been read to their end and closed as well.
        if (ended && child.OutputFd() < 0 && child.ErrorFd() < 0)
            return TRunEnd::Finished;
        // Looked at after the test for the end, so a run that has just finished is not reported as
        // timed out.
        const std::uint32_t left = deadline.Left();
        if (left == 0)
            return TRunEnd::TimedOut;
        int wait = int(std::min<std::uint32_t>(left, kClockReadSlice));
        // Room for input, output, error output and exit. Closed pipes are left out, so positions
        // shift from pass to pass; the Ix variables remember them, with -1 for not watched.
        pollfd fds[4];
        int n = 0;
        int inIx = -1, outIx = -1, errIx = -1, exitIx = -1;
        if (child.InputFd() >= 0) {
            fds[n] = {child.InputFd(), POLLOUT, 0};
            inIx = n++;
        }
        if (child.OutputFd() >= 0) {
            fds[n] = {child.OutputFd(), POLLIN, 0};
            outIx = n++;
        }
        if (child.ErrorFd() >= 0) {
            fds[n] = {child.ErrorFd(), POLLIN, 0};
            errIx = n++;
        }
        if (!ended && child.ExitFd() >= 0) {
            fds[n] = {child.ExitFd(), POLLIN, 0};
            exitIx = n++;
        } else if (!ended) {
            // Nothing wakes poll when the program ends without an exit descriptor, so the wait is
            // cut to 10 ms and HasEnded is asked again soon.
            wait = std::min(wait, 10);
        }
        const int rc = ::poll(fds, nfds_t(n), wait);
        if (rc < 0) {
            // A signal only interrupted the wait; the next pass works out the time left afresh.
            if (errno == EINTR)
                continue;
            return TRunEnd::Failed;
        }
        // Any event counts, not just POLLOUT: if the program has closed its end, poll reports an
        // error, the write fails and the input is closed here.
        if (inIx >= 0 && fds[inIx].revents) {
            const std::string_view piece = input.Next();
            // An empty piece means the body file could not be read. It is treated as a failed
            // write, and errno, which then says nothing about a write, is not consulted.
            const ssize_t w = piece.empty() ? -1 : platform::WriteNoSignal(child.InputFd(), piece.data(), piece.size());
            if (w > 0)
                input.Consumed(size_t(w));
            // A program that stops reading (or ends) simply gets no more input.
            if ((w < 0 && (piece.empty() || (errno != EAGAIN && errno != EINTR))) || input.Done())
                child.CloseInput();
        }
        if (outIx >= 0 && fds[outIx].revents) {
            // A read of 0 is the end of the pipe and closes it; EAGAIN and EINTR leave it open for
            // the next pass.
            const ssize_t r = ::read(child.OutputFd(), buffer, sizeof buffer);
            if (r > 0)
                output.Append(buffer, size_t(r));
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                child.CloseOutput();
        }
        if (errIx >= 0 && fds[errIx].revents) {
            const ssize_t r = ::read(child.ErrorFd(), buffer, sizeof buffer);
            if (r > 0)
                errors.Add(buffer, size_t(r));
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                child.CloseError();
        }
        if (exitIx >= 0 && fds[exitIx].revents)
            ended = true;
        // Repeated on each pass until both pipes are closed. Bytes already in a pipe survive the
        // kill and are still read.
        if (ended) {
            // What the program left running in its group would hold the pipes open.
            child.KillGroup(SIGKILL);
        }
    }
}

std::string Local8(const QString &s) { return QFile::encodeName(s).toStdString(); }

} // namespace

// The time-out page also answers a program that could not be started and a failed poll; the error
// page answers a fatal signal, a bad status and a file error.
TidCGIRunner::TidCGIRunner(QObject *AOwner)
    : TComponent(AOwner),
      FTimeOutMsg(QStringLiteral("<html><body><h1><center>Process was terminated.</body></html>")),
      FErrorMsg(QStringLiteral("<html><body><h1><center>Internal Server Error</body></html>")),
      FServerAdmin(QStringLiteral("webmaster@localhost"))
{
}

TidCGIRunner::~TidCGIRunner() = default;

// The runner does not own the server. It asks to be told when the server is destroyed, and drops
// that request for the old one before taking the new.
void TidCGIRunner::SetServer(THttpServer *Value)
{
    if (FServer == Value)
        return;
    if (FServer)
        RemoveFreeNotification(FServer);
    FServer = Value;
    if (FServer)
        FreeNotification(FServer);
}

void TidCGIRunner::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Other components are reported here too, so only the removal of this very server clears the
    // pointer.
    if (Operation == opRemove && AComponent == FServer)
        FServer = nullptr;
}

// Returns the length of the body placed in the response, also when that body is an error page.
int64_t TidCGIRunner::Execute(const QString &AProgram, const THttpRequest &ARequestInfo,
                              THttpResponse &AResponseInfo, const QString &ADocumentRoot,
                              const QString &APathInfo)
{
    // AfterExecute runs at the very end of every run, however it ends.
    struct TAfter {
        TidCGIRunner *Runner;
        ~TAfter()
        {
            // An exception leaving a destructor would end the whole process, so a failing handler
            // is only logged.
            try {
                Runner->FAfterExecute.Invoke<TNotifyProc>(Runner);
            } catch (const std::exception &e) {
                qCWarning(lcCGI, "AfterExecute failed: %s", e.what());
            }
        }
    };
    FBeforeExecute.Invoke<TNotifyProc>(this);
    // Made after BeforeExecute has returned: if that handler throws, no run has begun and
    // AfterExecute is not called.
    TAfter after{this};

    auto fail = [&](const QString &message) {
        AResponseInfo.StatusCode = 500;
        AResponseInfo.ContentType = "text/html";
        // Header lines already in the response must not go out with the error page.
        AResponseInfo.HeaderLines.clear();
        AResponseInfo.SetBody(message.toStdString());
        return int64_t(AResponseInfo.BodyLength());
    };

    const std::string root = Local8(ADocumentRoot);
    const std::string program = Local8(AProgram);
    const std::string pathTranslated = platform::http::ExpandRequestPath(root, ARequestInfo.Path);
    // Tested on the expanded path, before a script is looked for or a program started.
    if (!platform::http::LiesInsideRoot(pathTranslated, root)) {
        AResponseInfo.StatusCode = 403;
        AResponseInfo.ContentType = "text/html";
        AResponseInfo.SetBody(run::AccessDeniedPage);
        return int64_t(AResponseInfo.BodyLength());
    }

    run::TCGIEnvironmentInput envIn;
    envIn.Request = &ARequestInfo;
    envIn.Program = program;
    envIn.DocumentRoot = root;
    envIn.PathTranslated = pathTranslated;
    envIn.PathInfo = Local8(APathInfo);
    platform::TSpawnOptions options;
    options.Program = program;
    if (FPHPSupport) {
        // php-cgi would run the longest existing part of PATH_TRANSLATED, whatever its name
        // ("/notes.txt/x.php" ran notes.txt): the script is found here, and php-cgi is told to
        // run exactly that file.
        const std::optional<run::TCGIScriptPath> script = run::FindCGIScript(root, ARequestInfo.Path);
        // Without a script php-cgi is not started at all.
        if (!script) {
            AResponseInfo.StatusCode = 404;
            AResponseInfo.ContentType = "text/html";
            AResponseInfo.SetBody(run::ScriptNotFoundPage);
            return int64_t(AResponseInfo.BodyLength());
        }
        envIn.HasScript = true;
        envIn.ScriptName = script->ScriptName;
        envIn.ScriptPathInfo = script->PathInfo;
        // Replaces the expanded request path set above, which would still include what follows the
        // script's name.
        envIn.PathTranslated = script->ScriptFile;
        options.Arguments = {"-d", "cgi.fix_pathinfo=0"};
    }
    // Only the presence of a server counts here; the name comes from the class.
    if (FServer) {
        envIn.HasServer = true;
        envIn.ServerSoftware = THttpServer::SoftwareName().toStdString();
    }
    envIn.PHPSupport = FPHPSupport;
    envIn.PHPIniPath = Local8(FPHPIniPath);
    envIn.ServerAdmin = FServerAdmin.toStdString();

    options.Environment = run::BuildCGIEnvironment(envIn);

    // The raw body, then "&" and the query when a body has one; the query alone without a body.
    std::string tail;
    // A body "a=1" with the query "b=2" is sent as "a=1&b=2", while CONTENT_LENGTH counts the 3
    // bytes of the body alone.
    if (ARequestInfo.BodySize() == 0)
        tail = ARequestInfo.Query;
    else if (!ARequestInfo.Query.empty())
        tail = '&' + ARequestInfo.Query;
    // Kept on the heap because the feed holds a 64 KB buffer, and RunChild puts another one on the
    // stack.
    auto input = std::make_unique<TInputFeed>(ARequestInfo, std::move(tail));

    // A negative time-out becomes 0, which ends the run at once and does not mean "no limit". Cast
    // directly, -1 would become a wait of about 49 days.
    const TRunDeadline deadline{platform::GetTickCount(), std::uint32_t(std::max(FTimeOut, 0))};
    platform::http::TOutputSpool output(FOutputMemoryLimit);
    int waitStatus = 0;
    try {
        platform::TChildProcess child(options);
        const TRunEnd end = RunChild(child, *input, output, deadline);
        if (end != TRunEnd::Finished) {
            // Killed before it is reaped, so that reaping does not wait for a program still at
            // work.
            child.KillGroup(SIGKILL);
            child.Reap();
            if (end == TRunEnd::TimedOut)
                qCWarning(lcCGI, "%s ran longer than %d ms and was ended", program.c_str(), FTimeOut);
            return fail(FTimeOutMsg);
        }
        waitStatus = child.Reap();
    } catch (const platform::ESpawnError &e) {
        qCWarning(lcCGI, "%s", e.what());
        return fail(FTimeOutMsg);
    } catch (const EFileError &e) {
        qCWarning(lcCGI, "%s", e.what());
        return fail(FErrorMsg);
    }
    // Only death by a signal counts as failure. A program that exits with a non-zero code still
    // has its output delivered.
    if (WIFSIGNALED(waitStatus)) {
        qCWarning(lcCGI, "%s ended by signal %d", program.c_str(), WTERMSIG(waitStatus));
        return fail(FErrorMsg);
    }

    // BodyOffset counts from the start of the output, so it serves both ways of passing on the
    // body below.
    const run::TCGIHeader header = run::ParseCGIHeader(output.Head());
    if (header.BadStatus) {
        qCWarning(lcCGI, "%s answered status %d, which is no final answer", program.c_str(), header.StatusCode);
        return fail(FErrorMsg);
    }
    AResponseInfo.StatusCode = header.StatusCode;
    AResponseInfo.ContentType = header.ContentType;
    AResponseInfo.HeaderLines = header.Lines;
    if (output.Spooled()) {
        // The size is read before TakeFile gives the file away. The header stays in the file and
        // is skipped: for 100000 bytes with the body at 60, 99940 are sent from offset 60.
        const uint64_t total = output.Size();
        AResponseInfo.SetBodyFile(output.TakeFile(), off_t(header.BodyOffset), total - header.BodyOffset);
    } else {
        std::string all = output.TakeMemory();
        // Without a header the offset is 0, and the whole output stays as the body.
        all.erase(0, header.BodyOffset);
        AResponseInfo.SetBody(std::move(all));
    }
    return int64_t(AResponseInfo.BodyLength());
}
