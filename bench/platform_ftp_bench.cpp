// The FTP client's speed: 1 GB RETR and STOR in passive mode against pyftpdlib on loopback, each
// beside the curl command-line client on the same server (ratio = curl's time / ours, so 1.0 is
// as fast as curl), with the largest gap of a 10 ms timer on the client's thread and the growth of
// the resident set, and the CPU time each client and the server spent on the fastest run
// (pyftpdlib runs one Python thread: a client that leaves it more work is slower with it); and
// parsing 100,000 listing lines of MLSD and Unix LIST.
//
// The 1 GB file is made at run time in a temporary folder and removed afterwards.
#include "BenchSupport.h"
#include "FtpListing.h"
#include "MFtp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 FileBytes = qint64(1) << 30;
const char *const User = "bench";
const char *const Password = "bench-pw";

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static auto *app = new QCoreApplication(argc, argv);
    return *app;
}

// pyftpdlib with a temporary root holding the 1 GB file, for the whole run.
struct TServer {
    QTemporaryDir Dir;
    QProcess Process;
    quint16 Port = 0;
    QString Error;

    TServer()
    {
        App();
        QDir(Dir.path()).mkpath(QStringLiteral("root"));
        QDir(Dir.path()).mkpath(QStringLiteral("local"));
        // One random megabyte, repeated: fast to make, and no run of zeros a link could squeeze.
        QFile big(Root() + QStringLiteral("/big.bin"));
        if (!big.open(QIODevice::WriteOnly)) {
            Error = QStringLiteral("cannot write the test file");
            return;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 12345;
        for (char &c : block) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        for (qint64 done = 0; done < FileBytes; done += block.size())
            big.write(block);
        big.close();
        Process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(FTP_SERVER_SCRIPT), QStringLiteral("--root"), Root(), QStringLiteral("--user"),
                       QLatin1String(User), QStringLiteral("--password"), QLatin1String(Password), QStringLiteral("--log"),
                       Dir.filePath(QStringLiteral("commands.log"))});
        QByteArray out;
        while (!out.contains('\n') && Process.waitForReadyRead(30000))
            out += Process.readAllStandardOutput();
        if (!out.startsWith("PORT ")) {
            Error = QStringLiteral("pyftpdlib did not start (package python3-pyftpdlib)");
            return;
        }
        Port = quint16(out.mid(5).trimmed().toUInt());
        QFile netrc(NetrcPath());
        netrc.open(QIODevice::WriteOnly);
        netrc.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n").arg(QLatin1String(User), QLatin1String(Password)).toLatin1());
        netrc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ~TServer()
    {
        Process.kill();
        Process.waitForFinished();
    }
    QString Root() const { return Dir.filePath(QStringLiteral("root")); }
    QString Local(const char *Name) const { return Dir.filePath(QStringLiteral("local/") + QLatin1String(Name)); }
    QString NetrcPath() const { return Dir.filePath(QStringLiteral("netrc")); }
    QString Url(const char *Name) const { return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(Port).arg(QLatin1String(Name)); }
};

TServer &Server()
{
    static TServer server;
    return server;
}

// CPU seconds (user + system) the server's process has used so far: pyftpdlib is one Python
// thread, so a transfer that keeps it near its wall time is limited by the server, not the client.
double ServerCpuSeconds()
{
    std::ifstream stat("/proc/" + std::to_string(Server().Process.processId()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// CPU seconds of this process, or of its finished children (the curl runs).
double CpuSeconds(int Who)
{
    rusage usage{};
    ::getrusage(Who, &usage);
    const auto seconds = [](const timeval &T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TRun {
    double Seconds = 0;
    double MaxGapMs = 0;
    double RssGrowthMb = 0;
    double ClientCpu = 0;
    double ServerCpu = 0;
    bool Ok = false;
};

// One transfer by our client, with a 10 ms timer on its thread recording the largest gap.
TRun OurTransfer(bool Upload)
{
    TServer &server = Server();
    TMFtp client;
    client.SetServer(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Port);
    client.SetUsername(QLatin1String(User));
    client.SetPassword(QLatin1String(Password));
    client.SetProxyType(TMFtp::proxyNone);
    client.SetPassive(true);
    client.SetNoopInterval(0);
    client.SetTimeOut(120);
    bool done = false, failed = false;
    // A real event loop: it sleeps in poll until something happens, as the program's does.
    QEventLoop loop;
    const auto finished = TMethod(QStringLiteral("done"), std::function<TMFtp::TNotifyEvent>([&](QObject *) {
        done = true;
        loop.quit();
    }));
    client.SetOnLoggedIn(finished);
    client.SetOnFileReceived(finished);
    client.SetOnFileStored(finished);
    client.SetOnFtpError(TMethod(QStringLiteral("error"), std::function<TMFtp::TFtpErrorEvent>([&](QObject *, int, const QString &) {
                                     failed = true;
                                     loop.quit();
                                 })));
    const auto wait = [&] {
        if (!done && !failed)
            loop.exec();
        return !failed;
    };
    TRun run;
    client.Login();
    if (!wait())
        return run;
    done = false;
    QElapsedTimer gapClock;
    double maxGap = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.nsecsElapsed();
        maxGap = std::max(maxGap, double(now - last) / 1e6);
        last = now;
    });
    const long rssBefore = benchsupport::StatusKb("VmRSS");
    benchsupport::ResetPeak();
    const double clientCpu = CpuSeconds(RUSAGE_SELF), serverCpu = ServerCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    gapClock.start();
    ticker.start();
    if (Upload)
        client.Upload(server.Root() + QStringLiteral("/big.bin"), QStringLiteral("up.bin"));
    else
        client.Download(QStringLiteral("big.bin"), server.Local("down.bin"));
    run.Ok = wait();
    run.Seconds = double(timer.nsecsElapsed()) / 1e9;
    run.ClientCpu = CpuSeconds(RUSAGE_SELF) - clientCpu;
    run.ServerCpu = ServerCpuSeconds() - serverCpu;
    ticker.stop();
    run.MaxGapMs = maxGap;
    run.RssGrowthMb = double(benchsupport::StatusKb("VmHWM") - rssBefore) / 1024.0;
    client.Quit();
    return run;
}

// The same timer with nothing to do for Ms: the gaps the machine's load alone makes, to read
// max_gap_ms against.
double IdleGap(int Ms)
{
    QEventLoop loop;
    QElapsedTimer clock;
    double maxGap = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        maxGap = std::max(maxGap, double(now - last) / 1e6);
        last = now;
    });
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    clock.start();
    ticker.start();
    loop.exec();
    return maxGap;
}

TRun CurlTransfer(bool Upload)
{
    TServer &server = Server();
    QStringList args{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--netrc-file"), server.NetrcPath()};
    if (Upload)
        args << QStringLiteral("-T") << server.Root() + QStringLiteral("/big.bin") << server.Url("curl-up.bin");
    else
        args << QStringLiteral("-o") << server.Local("curl-down.bin") << server.Url("big.bin");
    const double clientCpu = CpuSeconds(RUSAGE_CHILDREN), serverCpu = ServerCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("curl"), args);
    TRun run;
    run.Seconds = double(timer.nsecsElapsed()) / 1e9;
    run.ClientCpu = CpuSeconds(RUSAGE_CHILDREN) - clientCpu;
    run.ServerCpu = ServerCpuSeconds() - serverCpu;
    run.Ok = code == 0;
    return run;
}

void Transfer(benchmark::State &State, bool Upload)
{
    if (!Server().Error.isEmpty()) {
        static const std::string error = Server().Error.toStdString();
        State.SkipWithError(error.c_str());
        return;
    }
    TServer &server = Server();
    // The figures of each client's fastest run.
    TRun ours{1e9}, curl{1e9};
    double gap = 0, rss = 0;
    for (auto _ : State) {
        // Alternate, and keep each client's best, so the machine's load weighs on both alike.
        for (int round = 0; round < 2; ++round) {
            // Each stores a new file, as the first round does: replacing a gigabyte costs the
            // server's file system far more than the transfer (ext4 writes the new file's data
            // out before a rename over an old one), which would swamp both figures.
            if (Upload) {
                QFile::remove(server.Root() + QStringLiteral("/up.bin"));
                QFile::remove(server.Root() + QStringLiteral("/curl-up.bin"));
            }
            // Each starts with the disk's backlog written out: otherwise the second of a pair
            // pays for writing back the first one's gigabyte.
            ::sync();
            const TRun c = CurlTransfer(Upload);
            ::sync();
            const TRun o = OurTransfer(Upload);
            if (!c.Ok || !o.Ok) {
                State.SkipWithError("a transfer failed");
                return;
            }
            if (c.Seconds < curl.Seconds)
                curl = c;
            if (o.Seconds < ours.Seconds)
                ours = o;
            gap = std::max(gap, o.MaxGapMs);
            rss = std::max(rss, o.RssGrowthMb);
        }
        State.SetIterationTime(ours.Seconds);
    }
    State.counters["ours_MBps"] = double(FileBytes) / (1 << 20) / ours.Seconds;
    State.counters["curl_MBps"] = double(FileBytes) / (1 << 20) / curl.Seconds;
    State.counters["ratio"] = curl.Seconds / ours.Seconds;
    // CPU seconds of the fastest run of each, client and server side.
    State.counters["ours_cpu_s"] = ours.ClientCpu;
    State.counters["ours_server_cpu_s"] = ours.ServerCpu;
    State.counters["curl_cpu_s"] = curl.ClientCpu;
    State.counters["curl_server_cpu_s"] = curl.ServerCpu;
    State.counters["max_gap_ms"] = gap;
    State.counters["idle_gap_ms"] = IdleGap(3000);
    State.counters["rss_growth_MB"] = rss;
}

void BM_Retr1GB(benchmark::State &State) { Transfer(State, false); }
void BM_Stor1GB(benchmark::State &State) { Transfer(State, true); }
BENCHMARK(BM_Retr1GB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stor1GB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

QByteArray Lines(bool Mlsd)
{
    QByteArray text;
    text.reserve(100000 * 90);
    for (int i = 0; i < 100000; ++i) {
        if (Mlsd)
            text += "type=file;size=" + QByteArray::number(i * 37) + ";modify=20240101120000;perm=adfrw;UNIX.mode=0644; file "
                    + QByteArray::number(i) + ".php\r\n";
        else
            text += "-rw-r--r--   1 owner    group    " + QByteArray::number(i * 37) + " Jan 01 12:00 file "
                    + QByteArray::number(i) + ".php\r\n";
    }
    return text;
}

void Parse(benchmark::State &State, bool Mlsd)
{
    const QByteArray text = Lines(Mlsd);
    for (auto _ : State) {
        const platform::ftp::TFtpListing listing = platform::ftp::ParseListing(text, Mlsd, true, 1252);
        if (listing.Files.size() != 100000)
            State.SkipWithError("lines were lost");
        benchmark::DoNotOptimize(listing.Files.data());
    }
}

void BM_ParseMlsd100k(benchmark::State &State) { Parse(State, true); }
void BM_ParseUnixList100k(benchmark::State &State) { Parse(State, false); }
BENCHMARK(BM_ParseMlsd100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUnixList100k)->Unit(benchmark::kMillisecond);
// One parse each, for the figure of a program that lists a big folder once: run alone
// (--benchmark_filter=First) so that the memory it gets is fresh from the system.
BENCHMARK(BM_ParseMlsd100k)->Name("BM_ParseMlsd100kFirst")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUnixList100k)->Name("BM_ParseUnixList100kFirst")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
