// Folder publishing against proftpd on loopback (MODE Z through its deflate module):
// - 1,000 files of 8 KB in 50 folders, published afresh: files per second;
// - "Check Upload" of that tree with nothing changed: its time, and the SIZE/MDTM commands and
//   listings it needed (from the server's command log);
// - one 200 MB text file under MODE Z: MB per second;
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

QByteArray SourceText(qint64 Size)
{
    static const char *const words[] = {"$value", "echo", "function", "return", "array(", ");", "if", "else", "{", "}",
                                        "$this->", "foreach", "as", "=>", "'name'", "null", "true", "<?php", "//", "\n"};
    QByteArray bytes;
    bytes.reserve(Size + 32);
    quint32 x = 88172645u;
    while (bytes.size() < Size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += words[x % 20];
        bytes += ' ';
        bytes += QByteArray::number((x >> 12) % 1000);
    }
    bytes.truncate(Size);
    return bytes;
}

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
        while (!out.contains('\n') && Process.waitForReadyRead(60000))
            out += Process.readAllStandardOutput();
        if (!out.startsWith("PORT "))
            Error = QStringLiteral("proftpd did not start: ") + QString::fromLocal8Bit(Process.readAllStandardError());
        Port = quint16(out.mid(5).trimmed().toUInt());
    }
    ~TServer()
    {
        Process.kill();
        Process.waitForFinished();
    }
    QString LogPath() const { return Dir.filePath(QStringLiteral("commands.log")); }
    QString Root() const { return Dir.filePath(QStringLiteral("root")); }
    QString Local(const QString &Name) const { return Dir.filePath(QStringLiteral("local/") + Name); }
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
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts).mid(Line);
    }
};

TServer &Server()
{
    static TServer server;
    return server;
}

TPublishJob Job(const QString &Source, const QString &Target)
{
    TPublishJob job;
    job.Connection.Host = QStringLiteral("127.0.0.1");
    job.Connection.Port = Server().Port;
    job.Connection.User = QLatin1String(User);
    job.Connection.Password = QLatin1String(Password);
    job.Connection.NoCompressExtensions = {QStringLiteral(".zip"), QStringLiteral(".bin")};
    job.SourceDir = Source;
    job.TargetDir = Target;
    return job;
}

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

const QString &SmallTree()
{
    static const QString root = [] {
        const QString folder = Server().Local(QStringLiteral("tree"));
        const QByteArray content = SourceText(8192);
        for (int f = 0; f < 50; ++f)
            for (int i = 0; i < 20; ++i) {
                const QString path = folder + QStringLiteral("/dir%1/file%2.php").arg(f).arg(i);
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(content);
            }
        return folder;
    }();
    return root;
}

void BM_Publish1000SmallFiles(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    double best = 1e9;
    for (auto _ : State) {
        QDir(Server().Root() + QStringLiteral("/site/tree")).removeRecursively();
        TPublishResult result;
        const double seconds = Publish(Job(SmallTree(), QStringLiteral("/site/tree")), result);
        if (result != TPublishResult::Completed) {
            State.SkipWithError("the publish failed");
            return;
        }
        State.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    State.counters["files_per_s"] = 1000.0 / best;
}
BENCHMARK(BM_Publish1000SmallFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckUnchanged1000Files(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    TPublishResult result;
    TPublishJob job = Job(SmallTree(), QStringLiteral("/site/tree"));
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
        sizes = listings = 0;
        for (const QString &line : Server().LogFrom(before)) {
            sizes += line.startsWith(QLatin1String("SIZE")) || line.startsWith(QLatin1String("MDTM"));
            listings += line.startsWith(QLatin1String("MLSD")) || line.startsWith(QLatin1String("LIST"));
        }
    }
    State.counters["seconds"] = best;
    State.counters["size_mdtm_cmds"] = sizes;
    State.counters["listings"] = listings;
}
BENCHMARK(BM_CheckUnchanged1000Files)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
    const QByteArray block = Text ? SourceText(1 << 20) : [] {
        QByteArray noise(1 << 20, Qt::Uninitialized);
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        return noise;
    }();
    for (qint64 written = 0; written < Size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), Size - written));
    return folder;
}

void BM_ModeZText200MB(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    const QString folder = BigFile("text200", 200ll << 20, true);
    double best = 1e9;
    for (auto _ : State) {
        const int before = Server().LogLines();
        TPublishResult result;
        const double seconds = Publish(Job(folder, QStringLiteral("/site/text200")), result);
        if (result != TPublishResult::Completed || !Server().LogFrom(before).contains(QStringLiteral("MODE Z"))) {
            State.SkipWithError("the compressed publish failed");
            return;
        }
        State.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    State.counters["MB_per_s"] = 200.0 / best;
}
BENCHMARK(BM_ModeZText200MB)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ModeS1GBBesideCurl(benchmark::State &State)
{
    if (!Server().Error.isEmpty()) {
        State.SkipWithError(Server().Error.toStdString().c_str());
        return;
    }
    const QString folder = BigFile("big1g", 1ll << 30, false);
    double ours = 1e9, curl = 1e9;
    for (auto _ : State) {
        for (int round = 0; round < 2; ++round) {
            ::sync();
            QElapsedTimer timer;
            timer.start();
            const int code = QProcess::execute(
                QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--ftp-pasv"), QStringLiteral("-T"),
                                         folder + QStringLiteral("/big1g.bin"),
                                         QStringLiteral("ftp://%1:%2@127.0.0.1:%3/site/curl.bin")
                                             .arg(QLatin1String(User), QLatin1String(Password))
                                             .arg(Server().Port)});
            if (code == 0)
                curl = std::min(curl, double(timer.nsecsElapsed()) / 1e9);
            ::sync();
            TPublishJob job = Job(folder, QStringLiteral("/site/big1g"));
            job.Connection.NoDigest = true;   // curl checks nothing either
            TPublishResult result;
            const double seconds = Publish(job, result);
            if (result == TPublishResult::Completed)
                ours = std::min(ours, seconds);
        }
        State.SetIterationTime(ours);
    }
    State.counters["ours_s"] = ours;
    State.counters["curl_s"] = curl;
    State.counters["curl_over_ours"] = curl / ours;
}
BENCHMARK(BM_ModeS1GBBesideCurl)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
