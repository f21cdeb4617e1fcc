// The download's file writer: bytes reach the file in order on the writer's own thread, the
// feeding thread never waits for the disk, a failed write stops the writing with its reason,
// and the last step (the rename into place) runs only after every byte.
#include "FtpDownloadFile.h"
#include "FtpFileWriter.h"
#include "FtpTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform::ftp;
using namespace ftptest;

namespace {

QByteArray Piece(int Index, int Size)
{
    QByteArray piece(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        piece[i] = char('a' + (Index + i) % 26);
    return piece;
}

TEST(FtpFileWriter, WritesInOrderAndRunsTheLastStepAfterTheLastByte)
{
    App();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    TFtpFileWriter writer(fd);
    qint64 reported = 0;
    QObject::connect(&writer, &QIODevice::bytesWritten, [&](qint64 Bytes) { reported += Bytes; });
    QByteArray expected;
    for (int i = 0; i < 300; ++i) {
        const QByteArray piece = Piece(i, 1 + (i * 7919) % 20000);
        ASSERT_EQ(writer.write(piece), piece.size());
        expected += piece;
    }
    qint64 sizeSeenByLastStep = -1;
    QString error = QStringLiteral("not finished");
    QObject::connect(&writer, &TFtpFileWriter::Finished, [&](const QString &Error) { error = Error; });
    writer.Finish([&] {
        sizeSeenByLastStep = QFileInfo(path).size();
        return QString();
    });
    ASSERT_TRUE(WaitFor([&] { return error != QStringLiteral("not finished"); }));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(sizeSeenByLastStep, expected.size());
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(reported, expected.size());
    EXPECT_EQ(writer.bytesToWrite(), 0);
    // Complete: nothing more is taken.
    EXPECT_EQ(writer.write("late"), -1);
}

// A pipe nobody reads stands for a disk the kernel holds the writer on: the feeder's writes still
// return at once, bytesToWrite tells it to stop, and room is reported once the pipe drains.
TEST(FtpFileWriter, TheFeederNeverWaitsForABlockedFile)
{
    App();
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // Our end never blocks: the writer's progress reaches this thread only through its events.
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    TFtpFileWriter writer(pipe[1]);
    // Should a check fail half-way, our end closes first, so that the stuck writer gets EPIPE
    // and lets the test end.
    ::signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<int, void (*)(int *)> readEnd(&pipe[0], [](int *Fd) {
        if (*Fd >= 0)
            ::close(*Fd);
    });
    const QByteArray piece = Piece(0, 256 * 1024);
    constexpr int pieces = 16;   // far more than a pipe holds
    for (int i = 0; i < pieces; ++i)
        ASSERT_EQ(writer.write(piece), piece.size());
    EXPECT_GT(writer.bytesToWrite(), 0);
    // The event loop keeps turning while the writer is stuck.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
    EXPECT_GT(writer.bytesToWrite(), pieces * piece.size() / 2);

    QByteArray drained;
    QByteArray buffer(65536, Qt::Uninitialized);
    QSignalSpy room(&writer, &QIODevice::bytesWritten);
    const bool all = WaitFor([&] {
        const ssize_t n = ::read(pipe[0], buffer.data(), std::size_t(buffer.size()));
        if (n > 0)
            drained.append(buffer.constData(), n);
        return writer.bytesToWrite() == 0;
    });
    ASSERT_TRUE(all);
    EXPECT_GT(room.count(), 0);
    QString error = QStringLiteral("not finished");
    QObject::connect(&writer, &TFtpFileWriter::Finished, [&](const QString &Error) { error = Error; });
    writer.Finish(nullptr);
    ASSERT_TRUE(WaitFor([&] { return error != QStringLiteral("not finished"); }));
    EXPECT_TRUE(error.isEmpty());
    ssize_t n;
    while ((n = ::read(pipe[0], buffer.data(), std::size_t(buffer.size()))) > 0)
        drained.append(buffer.constData(), n);
    EXPECT_EQ(drained, piece.repeated(pieces));
}

TEST(FtpFileWriter, AFailedWriteEndsTheWritingWithItsReason)
{
    App();
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TFtpFileWriter writer(fd);
    bool ranLastStep = false;
    QString error = QStringLiteral("not finished");
    QObject::connect(&writer, &TFtpFileWriter::Finished, [&](const QString &Error) { error = Error; });
    ASSERT_EQ(writer.write(Piece(0, 1000)), 1000);
    // The failure shows at a later write, once the writer met it.
    ASSERT_TRUE(WaitFor([&] { return writer.write("x") == -1; }));
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_EQ(writer.bytesToWrite(), 0);
    writer.Finish([&] {
        ranLastStep = true;
        return QString();
    });
    ASSERT_TRUE(WaitFor([&] { return error != QStringLiteral("not finished"); }));
    EXPECT_EQ(error, writer.errorString());
    EXPECT_FALSE(ranLastStep);
}

// The download file: the target appears only on Commit, keeps an existing target's mode, and a
// download given up or failing to be put in place leaves no temporary file.
TEST(FtpDownloadFile, ReplacesTheTargetOnlyWhenCommitted)
{
    App();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("page.php"));
    WriteFile(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    {
        TFtpDownloadFile given(target);
        ASSERT_TRUE(given.Open());
        given.Device()->write("half");
        EXPECT_EQ(entries().size(), 2);
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("page.php")});
    EXPECT_EQ(ReadFile(target), QByteArray("old"));

    TFtpDownloadFile file(target);
    ASSERT_TRUE(file.Open());
    file.Device()->write("new ");
    file.Device()->write("bytes");
    EXPECT_EQ(ReadFile(target), QByteArray("old"));
    QString error = QStringLiteral("not finished");
    file.Commit([&](const QString &Error) { error = Error; });
    ASSERT_TRUE(WaitFor([&] { return error != QStringLiteral("not finished"); }));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(ReadFile(target), QByteArray("new bytes"));
    EXPECT_TRUE(QFileInfo(target).isExecutable()) << "the old target's mode is kept";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("page.php")});

    // A folder in the way: the rename fails, and the temporary file goes.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    WriteFile(folder + QStringLiteral("/inside"), "x");
    {
        TFtpDownloadFile blocked(folder);
        ASSERT_TRUE(blocked.Open());
        blocked.Device()->write("bytes");
        error = QStringLiteral("not finished");
        blocked.Commit([&](const QString &Error) { error = Error; });
        ASSERT_TRUE(WaitFor([&] { return error != QStringLiteral("not finished"); }));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("page.php")});
}

} // namespace
