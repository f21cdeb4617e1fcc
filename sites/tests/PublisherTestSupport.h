/*
 * Runs a publish against a freshly started FTP server and turns its outcome into plain values that
 * a test can compare. SetUp starts the server and makes the target folder. A test then writes
 * files below Local(), adjusts the job it gets from Job() and hands it to Publish(), which returns
 * a TRun. The effect is read from the server's folder with Tree or Read, or from its command log
 * with Sent(). Abort is shared by all runs of one test, so once set it stays set until the test
 * clears it.
 */
#pragma once
// What the publisher's tests share: local and remote files, the tree of a folder, and a fixture
// that runs the publisher against a real FTP server and keeps its events.
#include "FolderPublisher.h"

#include "../../platform/ftp/tests/ProftpdTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <type_traits>

namespace publishtest {

// Creates the parent folders first. A failed ASSERT leaves only this helper, not the test that
// called it.
inline void Write(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Bytes);
}

inline QByteArray Read(const QString &Path)
{
    QFile file(Path);
    // A file that cannot be opened reads as empty, so a test that expects empty bytes must check
    // separately that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void SetTime(const QString &Path, const QDateTime &Time)
{
    QFile file(Path);
    // ReadWrite keeps the contents, whereas WriteOnly alone would truncate the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(Time, QFileDevice::FileModificationTime));
}

// Every file under Root, relative path -> bytes.
inline std::map<QString, QByteArray> Tree(const QString &Root)
{
    std::map<QString, QByteArray> files;
    // Hidden files are included, so a leftover temporary file with a leading dot shows up. Empty
    // folders do not.
    QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(Root).relativeFilePath(path)] = Read(path);
    }
    return files;
}

struct TRun {
    // Stays Failed when Run() throws, and Error then holds the message.
    TPublishResult Result = TPublishResult::Failed;
    QString Error;
    QStringList Events;   // "kind:text"
    int FilesSent = 0;

    bool Logged(const QString &Text) const
    {
        for (const QString &line : Events)
            if (line.contains(Text))
                return true;
        return false;
    }
};

template <class TServer>
struct PublisherFixture : ::testing::Test {
    TServer Server;
    std::atomic<bool> Abort{false};

    void SetUp() override
    {
        if constexpr (std::is_same_v<TServer, ftptest::TProftpdServer>) {
            FTP_REQUIRE_PROFTPD();
        } else {
            FTP_REQUIRE_SERVER();
        }
        ASSERT_TRUE(Server.Start());
        QDir(Server.Root()).mkpath(QStringLiteral("site"));
    }

    QString Local(const QString &Name = {}) const { return Server.Local(QStringLiteral("src/") + Name); }
    QString Remote(const QString &Name = {}) const { return Server.Root() + QStringLiteral("/site/") + Name; }

    TPublishJob Job() const
    {
        TPublishJob job;
        job.Connection.Host = QStringLiteral("127.0.0.1");
        job.Connection.Port = Server.Port();
        job.Connection.User = QLatin1String(TServer::User);
        job.Connection.Password = QLatin1String(TServer::Password);
        job.SourceDir = Local();
        job.TargetDir = QStringLiteral("/site");
        job.AttemptDelayMs = 0;
        return job;
    }

    TRun Publish(const TPublishJob &Job, const std::function<void(int, const QString &)> &Watch = {})
    {
        TRun run;
        TFolderPublisher publisher(Job, Abort, [&](int Kind, const QString &Text) {
            run.Events << QString::number(Kind) + u':' + Text;
            if (Watch)
                Watch(Kind, Text);
        });
        try {
            run.Result = publisher.Run();
        } catch (const platform::ftp::EFtpBulk &error) {
            run.Error = error.Message();
        }
        // The publisher is declared outside the try block, so the count can be read after a
        // failure too.
        run.FilesSent = publisher.FilesSent();
        return run;
    }

    QStringList Sent(const char *Verb) const
    {
        QStringList lines;
        for (const QString &line : Server.Commands())
            if (line.startsWith(QLatin1String(Verb) + u' '))
                lines << line.mid(int(qstrlen(Verb)) + 1);
        return lines;
    }
};

} // namespace publishtest
