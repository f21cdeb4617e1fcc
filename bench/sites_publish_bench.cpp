// Folder publishing on loopback:
// - 1,000 files of 8 KB in 50 folders, published afresh to proftpd: files per second, in the
//   plain mode and (on a smaller tree) under MODE Z;
// - "Check Upload" of that tree with nothing changed: its time, and the SIZE/MDTM commands and
//   listings it needed (from the server's command log);
// - one 200 MB text file under MODE Z to a server that inflates at zlib's pace (pyftpdlib with
//   an inflating data channel), and a smaller one to proftpd, whose deflate module pauses
//   200 ms after each 16 KB it reads;
// - one 1 GB file under MODE S beside the curl client on the same server: curl's time / ours.
// Files are made at run time in a temporary folder and removed afterwards.
#include "FolderPublisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// The server scripts, the publish jobs and curl's URL all take the login from these two, so they
// stay in agreement.
const char *const User = "bench";
const char *const Password = "bench-pw";

// QCoreApplication keeps references to argc and argv, so both are static. The object itself is
// never deleted and therefore still exists when the static servers are destroyed at exit.
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static auto *app = new QCoreApplication(argc, argv);
    return *app;
}

// Builds compressible, PHP-like text from a xorshift generator. The seed is fixed, so equal sizes
// give equal bytes in each run; it must not be 0, because xorshift would then stay at 0.
QByteArray SourceText(qint64 Size)
{
    static const char *const words[] = {"$value", "echo", "function", "return", "array(", ");", "if", "else", "{", "}",
                                        "$this->", "foreach", "as", "=>", "'name'", "null", "true", "<?php", "//", "\n"};
    QByteArray bytes;
    // One step adds at most 12 bytes ("function", a space and three digits), so the overshoot past
    // Size fits in the 32 spare bytes; truncate then cuts the text to the exact length.
    bytes.reserve(Size + 32);
    quint32 x = 88172645u;
    while (bytes.size() < Size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The divisor must equal the number of entries in words, which is 20.
        bytes += words[x % 20];
        bytes += ' ';
        bytes += QByteArray::number((x >> 12) % 1000);
    }
    bytes.truncate(Size);
    return bytes;
}

// Runs proftpd from a temporary folder holding the served root, the server's run folder, the local
// source files and the command log. The constructor does not throw when the server fails to start
// but fills Error, which the benchmarks test before publishing to it.
struct TServer {
    QTemporaryDir Dir;
    QProcess Process;
    quint16 Port = 0;
    QString Error;

    TServer()
    {
        App();
        for (const char *folder : {"root/site", "run", "local"})
            QDir(Dir.path()).mkpath(QLatin1String(folder));
        Process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(PROFTPD_SERVER_SCRIPT), QStringLiteral("--root"), Dir.filePath(QStringLiteral("root")),
                       QStringLiteral("--dir"), Dir.filePath(QStringLiteral("run")), QStringLiteral("--user"), QLatin1String(User),
                       QStringLiteral("--password"), QLatin1String(Password), QStringLiteral("--log"), LogPath()});
        QByteArray out;
        // The port line may arrive in pieces, so output is gathered until a newline. The loop also
        // ends when the process exits or 60 s pass without output, and the prefix test below then
        // reports the failure.
        while (!out.contains('\n') && Process.waitForReadyRead(60000))
            out += Process.readAllStandardOutput();
        if (!out.startsWith("PORT "))
            Error = QStringLiteral("proftpd did not start: ") + QString::fromLocal8Bit(Process.readAllStandardError());
        Port = quint16(out.mid(5).trimmed().toUInt());
    }
    ~TServer()
    {
        // The process has to be gone before Dir, destroyed after this body, deletes the folder it
        // works in.
        Process.kill();
        Process.waitForFinished();
    }
    QString LogPath() const { return Dir.filePath(QStringLiteral("commands.log")); }
    QString Root() const { return Dir.filePath(QStringLiteral("root")); }
    QString Local(const QString &Name) const { return Dir.filePath(QStringLiteral("local/") + Name); }
    // Serves as a bookmark: a caller takes the count before a publish and passes it to LogFrom
    // afterwards to get just the commands of that publish. A log that cannot be opened counts as 0
    // lines.
    int LogLines() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QStringList LogFrom(int Line) const
    {
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // With 120 lines before a publish and 135 after it, mid(120) returns the 15 new ones.
        // Empty lines are skipped here but counted by LogLines, so the two agree only while the
        // log has no blank lines.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts).mid(Line);
    }
};

// Started on first use and shared by the benchmarks until the program exits, so source trees and
// published files made by one are still there for the next.
TServer &Server()
{
    static TServer server;
    return server;
}

// pyftpdlib whose data channel inflates MODE Z as it arrives: a peer that is not itself the limit.
struct TInflatingPeer {
    QTemporaryDir Dir;
    QProcess Process;
    quint16 Port = 0;
    QString Error;

    // Uses the same port handshake as TServer but passes no log option, so a publish to this peer
    // is judged by its result and the stored file, not by its commands.
    TInflatingPeer()
    {
        App();
        QDir(Dir.path()).mkpath(QStringLiteral("root/site"));
        Process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(INFLATING_PEER_SCRIPT), QStringLiteral("--root"), Dir.filePath(QStringLiteral("root")),
                       QStringLiteral("--user"), QLatin1String(User), QStringLiteral("--password"), QLatin1String(Password)});
        QByteArray out;
        while (!out.contains('\n') && Process.waitForReadyRead(60000))
            out += Process.readAllStandardOutput();
        if (!out.startsWith("PORT "))
            Error = QStringLiteral("the inflating peer did not start: ") + QString::fromLocal8Bit(Process.readAllStandardError());
        Port = quint16(out.mid(5).trimmed().toUInt());
    }
    ~TInflatingPeer()
    {
        Process.kill();
        Process.waitForFinished();
    }
    QString Root() const { return Dir.filePath(QStringLiteral("root")); }
};

TInflatingPeer &Peer()
{
    static TInflatingPeer peer;
    return peer;
}

// Port 0 selects the shared proftpd, and any other value is used as given. Fields not set here
// keep the defaults of TPublishJob; callers change options such as NoZlib on the returned copy.
TPublishJob Job(const QString &Source, const QString &Target, quint16 Port = 0)
{
    TPublishJob job;
    job.Connection.Host = QStringLiteral("127.0.0.1");
    job.Connection.Port = Port ? Port : Server().Port;
    job.Connection.User = QLatin1String(User);
    job.Connection.Password = QLatin1String(Password);
    // The 1 GB source is a .bin file and so falls under this list, while the .php and .txt sources
    // do not.
    job.Connection.NoCompressExtensions = {QStringLiteral(".zip"), QStringLiteral(".bin")};
    job.SourceDir = Source;
    job.TargetDir = Target;
    return job;
}

// Returns the wall-clock seconds of Run alone, as the publisher is built before the timer starts.
// A standard exception becomes Failed and the time is still returned, so callers must check Result
// before using it. The abort flag stays false throughout.
double Publish(const TPublishJob &Job, TPublishResult &Result)
{
    std::atomic<bool> abort{false};
    TFolderPublisher publisher(Job, abort, [](int, const QString &) {});
    QElapsedTimer timer;
    timer.start();
    try {
        Result = publisher.Run();
    } catch (const std::exception &) {
        Result = TPublishResult::Failed;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// The name carries the dimensions, so tree50x20 and tree1x20 exist side by side and each is made
// only once. An existing folder is returned without checking its contents.
QString SmallTree(int Folders, int FilesPerFolder)
{
    const QString folder = Server().Local(QStringLiteral("tree%1x%2").arg(Folders).arg(FilesPerFolder));
    if (QFileInfo::exists(folder))
        return folder;
    // The same 8,192 bytes go into each file, so 1,000 files come to 8,192,000 bytes.
    const QByteArray content = SourceText(8192);
    for (int f = 0; f < Folders; ++f)
        for (int i = 0; i < FilesPerFolder; ++i) {
            const QString path = folder + QStringLiteral("/dir%1/file%2.php").arg(f).arg(i);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
        }
    return folder;
}

// A fresh tree each round. Compressed: the files go under MODE Z, which proftpd takes at about
// 200 ms a file, so that variant sends 20 files rather than 1,000.
void BM_PublishSmallFiles(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    const bool compressed = State.range(0) != 0;
    // Both variants have 20 files per folder: 1,000 / 50 in the plain one and 20 / 1 in the
    // compressed one.
    const int folders = compressed ? 1 : 50;
    const int files = compressed ? 20 : 1000;
    double best = 1e9;
    for (auto _ : State) {
        // The served root is a local folder, so the previous copy is deleted directly on disk,
        // outside the timed part; without this, later rounds would meet files that are already
        // there.
        QDir(Server().Root() + QStringLiteral("/site/tree")).removeRecursively();
        TPublishJob job = Job(SmallTree(folders, files / folders), QStringLiteral("/site/tree"));
        job.Connection.NoZlib = !compressed;
        const int before = Server().LogLines();
        TPublishResult result;
        const double seconds = Publish(job, result);
        // The log must contain a line that is exactly "MODE Z" when compression is wanted and must
        // not when it is off, so a round that ran in the wrong mode is rejected instead of being
        // timed.
        if (result != TPublishResult::Completed
            || Server().LogFrom(before).contains(QStringLiteral("MODE Z")) != compressed) {
            State.SkipWithError("the publish failed");
            return;
        }
        State.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    State.counters["files"] = files;
    // The rate comes from the fastest round, not the average: 1,000 files with a best time of 0.5
    // s give 2,000 per second.
    State.counters["files_per_s"] = files / best;
}
BENCHMARK(BM_PublishSmallFiles)->ArgName("modez")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckUnchanged1000Files(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    TPublishResult result;
    TPublishJob job = Job(SmallTree(50, 20), QStringLiteral("/site/tree"));
    job.Connection.NoZlib = true;
    // This untimed publish puts the tree on the server, so that the checks below have an
    // up-to-date copy to compare with. It must come before CheckOnly is set.
    Publish(job, result);
    job.Replace = false;
    job.CheckOnly = true;
    double best = 1e9;
    int sizes = 0, listings = 0;
    for (auto _ : State) {
        const int before = Server().LogLines();
        const double seconds = Publish(job, result);
        if (result != TPublishResult::Checked) {
            State.SkipWithError("the check failed");
            return;
        }
        State.SetIterationTime(seconds);
        best = std::min(best, seconds);
        // Reset in each round, so the counters describe the last check and not the sum of all
        // rounds.
        sizes = listings = 0;
        for (const QString &line : Server().LogFrom(before)) {
            // Each comparison yields a bool that adds 0 or 1, so a log line counts at most once.
            sizes += line.startsWith(QLatin1String("SIZE")) || line.startsWith(QLatin1String("MDTM"));
            listings += line.startsWith(QLatin1String("MLSD")) || line.startsWith(QLatin1String("LIST"));
        }
    }
    State.counters["seconds"] = best;
    State.counters["size_mdtm_cmds"] = sizes;
    State.counters["listings"] = listings;
}
BENCHMARK(BM_CheckUnchanged1000Files)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Returns the folder, not the file, because a publish job takes a source folder. A file of the
// right size is reused; one of another size, such as a partly written one, is truncated and
// written again.
QString BigFile(const char *Name, qint64 Size, bool Text)
{
    const QString folder = Server().Local(QLatin1String(Name));
    const QString path = folder + QStringLiteral("/") + QLatin1String(Name) + (Text ? QStringLiteral(".txt") : QStringLiteral(".bin"));
    if (QFileInfo(path).size() == Size)
        return folder;
    QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return folder;
    // One block of 1 MB is built and then repeated. The lambda runs only for binary files and
    // fills the block with pseudo-random bytes from a fixed seed.
    const QByteArray block = Text ? SourceText(1 << 20) : [] {
        QByteArray noise(1 << 20, Qt::Uninitialized);
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            // Takes the top byte of the state, since the low bits of a generator modulo 2^32
            // repeat after short periods.
            c = char(x >> 24);
        }
        return noise;
    }();
    for (qint64 written = 0; written < Size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), Size - written));
    return folder;
}

// Arg 0: 200 MB to the inflating peer; arg 1: 2 MB to proftpd (its deflate module is the limit).
void BM_ModeZText(benchmark::State &State)
{
    const bool proftpd = State.range(0) != 0;
    const QString error = proftpd ? Server().Error : Peer().Error;
    if (!error.isEmpty()) {
        State.SkipWithError(error.toStdString().c_str());
        return;
    }
    const qint64 megabytes = proftpd ? 2 : 200;
    const char *name = proftpd ? "text2" : "text200";
    // The source file lies in the proftpd server's local folder even when the target is the
    // inflating peer, so Server() is started in both variants.
    const QString folder = BigFile(name, megabytes << 20, true);
    const QString root = proftpd ? Server().Root() : Peer().Root();
    double best = 1e9;
    for (auto _ : State) {
        const int before = Server().LogLines();
        TPublishResult result;
        const double seconds = Publish(Job(folder, QStringLiteral("/site/") + QLatin1String(name), proftpd ? 0 : Peer().Port), result);
        // A single arg call replaces both %1 marks, giving /site/text2/text2.txt.
        const QString stored = root + QStringLiteral("/site/%1/%1.txt").arg(QLatin1String(name));
        // The stored file must have the uncompressed size, 2,097,152 bytes for the 2 MB text,
        // which shows that the server inflated what it received. The MODE Z test applies to
        // proftpd alone, since only that server writes the log.
        if (result != TPublishResult::Completed || QFileInfo(stored).size() != (megabytes << 20)
            || (proftpd && !Server().LogFrom(before).contains(QStringLiteral("MODE Z")))) {
            State.SkipWithError("the compressed publish failed");
            return;
        }
        State.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    State.counters["MB"] = double(megabytes);
    // Counts uncompressed megabytes: 200 MB in 4 s is 50 MB/s, however few bytes crossed the
    // connection.
    State.counters["MB_per_s"] = double(megabytes) / best;
}
BENCHMARK(BM_ModeZText)->ArgName("proftpd")->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ModeS1GBBesideCurl(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    const QString folder = BigFile("big1g", 1ll << 30, false);
    double ours = 1e9, curl = 1e9;
    for (auto _ : State) {
        // Rounds alternate who goes first, and each upload makes a new file: removing the
        // last 1 GB copy is done outside the timing, for both.
        const auto runCurl = [&] {
            QFile::remove(Server().Root() + QStringLiteral("/site/curl.bin"));
            ::sync();
            // The timer starts after sync(), so writing back data left from the previous upload is
            // not charged to this one. Curl's time includes starting its process.
            QElapsedTimer timer;
            timer.start();
            const int code = QProcess::execute(
                QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--ftp-pasv"), QStringLiteral("-T"),
                                         folder + QStringLiteral("/big1g.bin"),
                                         QStringLiteral("ftp://%1:%2@127.0.0.1:%3/site/curl.bin")
                                             .arg(QLatin1String(User), QLatin1String(Password))
                                             .arg(Server().Port)});
            // Only a successful upload can lower the best time; execute() returns curl's exit
            // code, or a negative value if it could not be started or crashed.
            if (code == 0)
                curl = std::min(curl, double(timer.nsecsElapsed()) / 1e9);
        };
        const auto runOurs = [&] {
            QDir(Server().Root() + QStringLiteral("/site/big1g")).removeRecursively();
            ::sync();
            TPublishJob job = Job(folder, QStringLiteral("/site/big1g"));
            job.Connection.NoDigest = true;   // curl checks nothing either
            TPublishResult result;
            const double seconds = Publish(job, result);
            if (result == TPublishResult::Completed)
                ours = std::min(ours, seconds);
        };
        for (int round = 0; round < 4; ++round) {
            // The order over the four rounds is curl-ours, ours-curl, curl-ours, ours-curl, so
            // each side goes first twice and neither gains from its position.
            if (round % 2 == 0) {
                runCurl();
                runOurs();
            } else {
                runOurs();
                runCurl();
            }
        }
        // Reports the best of our four uploads as the iteration time, not their sum.
        State.SetIterationTime(ours);
    }
    State.counters["ours_s"] = ours;
    State.counters["curl_s"] = curl;
    // Above 1 means the publisher was faster: 2.0 s for curl against 1.6 s for ours gives 1.25.
    State.counters["curl_over_ours"] = curl / ours;
}
// One iteration is enough because the function repeats by itself: it already makes eight uploads
// of 1 GB.
BENCHMARK(BM_ModeS1GBBesideCurl)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
