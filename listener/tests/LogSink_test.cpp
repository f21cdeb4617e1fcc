// The listener's log: what a message becomes on its way through ListenerCore::Log, and that the
// sink delivers every message whole and in order to its file, the system log and the GUI thread,
// from any thread.

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "CoreTestSupport.h"
#include "OsError.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <map>

using namespace listener;
using namespace listener::coretest;

namespace {

// A file that cannot be opened and an empty one both give an empty list. The newline ending the
// last line makes split produce one empty extra item, which is dropped, so "a\nb\n" counts as two
// lines.
QStringList FileLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The text part of a file line: after the date, the time and the level (a column of 7).
QString LineText(const QString &line)
{
    // The head is 32 characters long: 10 for the date, 12 for the time with milliseconds, 7 for
    // the level and three spaces. A line without it gives a null string, so a damaged head fails
    // the text comparison too.
    static const QRegularExpression head(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [a-z ]{7} )"));
    const QRegularExpressionMatch match = head.match(line);
    return match.hasMatch() ? line.mid(match.capturedLength()) : QString();
}

class LogTest : public ::testing::Test {
protected:
    LogTest() : Core(Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini"))) {}

    // Must stay declared before Core. Members are built in this order and destroyed in reverse, so
    // the sink and the folder exist before the listener gets them and outlive it.
    TestLog Log;
    TestListener Core;
};

} // namespace

TEST_F(LogTest, AMessageIsCutTo999BytesAndAMissingFormatLogsABlank)
{
    const std::string longText(2000, 'x');
    Core.Log(kLogInfo, "%s", longText.c_str());
    Core.Log(kLogInfo, nullptr);
    Core.Log(kLogInfo, "exactly %d", 999);

    // Delivery to the GUI thread is asynchronous, so the test waits for it. The assertion also
    // guards the indexing below, which would run past the end if a message were missing.
    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 3; }));
    EXPECT_EQ(Log.Delivered()[0].Text, QString(999, QLatin1Char('x')));
    EXPECT_EQ(Log.Delivered()[1].Text, " ");
    EXPECT_EQ(Log.Delivered()[2].Text, "exactly 999");
    const QStringList lines = FileLines(Log.FileName());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(LineText(lines[0]), QString(999, QLatin1Char('x')));
    EXPECT_EQ(LineText(lines[1]), " ");
}

TEST_F(LogTest, ACutDoesNotSplitAUtf8Character)
{
    // The code page decides where a character starts. The text has 998 + 2 bytes before the tail,
    // so a plain cut at 999 would leave a lone 0xC3; the whole letter has to go, leaving 998.
    SetConversionCodePage(platform::CP_UTF8);
    // 998 plain bytes, then a two-byte letter whose second byte would be the 1000th.
    const std::string text = std::string(998, 'a') + "\xC3\xA9" + "tail";
    Core.Log(kLogInfo, "%s", text.c_str());
    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 1; }));
    EXPECT_EQ(Log.Delivered()[0].Text, QString(998, QLatin1Char('a')));
}

TEST_F(LogTest, WarningsAndErrorsAlsoReachTheSystemLog)
{
    Core.Log(kLogInfo, "level %d", 0);
    Core.Log(kLogWarning, "level %d", 1);
    Core.Log(kLogError, "level %d", 2);
    Core.Log(kLogNotice, "level %d", 3);

    // Read without waiting, unlike the deliveries: the reports have to be there when Log returns.
    // Info and notice are left out, so report 0 is "level 1", the warning.
    const std::vector<Report> reports = Log.SystemReports();
    ASSERT_EQ(reports.size(), 3u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].EventId, 2000);
        EXPECT_EQ(reports[i].Text, QStringLiteral("level %1").arg(i + 1));
    }
    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 4; }));
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(Log.Delivered()[std::size_t(level)], (Message{level, QStringLiteral("level %1").arg(level)}));

    const QStringList lines = FileLines(Log.FileName());
    ASSERT_EQ(lines.size(), 4);
    // The names are matched with the spaces around them. Shorter names are padded to the column of
    // 7, while "warning" fills it and is followed by the separating space.
    EXPECT_TRUE(lines[0].contains(QLatin1String(" info ")));
    EXPECT_TRUE(lines[1].contains(QLatin1String(" warning ")));
    EXPECT_TRUE(lines[2].contains(QLatin1String(" error ")));
    EXPECT_TRUE(lines[3].contains(QLatin1String(" notice ")));
}

TEST_F(LogTest, TextsFromPeersAreArgumentsAndLoggedUnchanged)
{
    SetConversionCodePage(1252);
    const char *fromPeer = "%s %n %x %%";
    Core.Log(kLogWarning, "%s client said %s", "127.0.0.1", fromPeer);
    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 1; }));
    EXPECT_EQ(Log.Delivered()[0].Text, "127.0.0.1 client said %s %n %x %%");
    EXPECT_EQ(Log.SystemTexts(), std::vector<QString>{"127.0.0.1 client said %s %n %x %%"});
    // value(0) gives an empty string if the file has no line, so a missing line fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(LineText(FileLines(Log.FileName()).value(0)), "127.0.0.1 client said %s %n %x %%");

    // 8-bit texts are in the conversion code page: 0xE9 is "é" in 1252.
    Core.Log(kLogInfo, "%s", "caf\xE9");
    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 2; }));
    EXPECT_EQ(Log.Delivered()[1].Text, QString::fromUtf8("café"));
}

TEST_F(LogTest, MessagesFromManyThreadsArriveWholeAndInOrder)
{
    constexpr int kThreads = 20;
    constexpr int kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Long enough that a torn write would show.
            const std::string padding(300, char('a' + t % 26));
            // The levels cycle through all four, so every thread sends both messages that reach
            // the system log and messages that do not.
            for (int i = 0; i < kEach; ++i)
                Core.Log(i % 4, "thread %d message %d %s", t, i, padding.c_str());
        });
    }
    // The threads use this fixture and its listener, so they have to end before anything is torn
    // down. After the joins every Log call has returned and only delivery is outstanding.
    for (std::thread &thread : threads)
        thread.join();

    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == std::size_t(kThreads * kEach); }));
    // The back-reference asks for 300 copies of one letter. With 20 threads the letters are
    // distinct, so a piece of another thread's message inside the padding cannot match.
    static const QRegularExpression shape(QStringLiteral(R"(^thread (\d+) message (\d+) ([a-z])\3{299}$)"));
    // Threads may interleave freely, but the numbers of each one must count up from 0; a map entry
    // starts at 0 on first use. The ASSERT leaves only this lambda, so the remaining checks still
    // run.
    auto checkOrder = [&](const QStringList &texts, const char *where) {
        SCOPED_TRACE(where);
        std::map<int, int> next;
        for (const QString &text : texts) {
            const QRegularExpressionMatch match = shape.match(text);
            ASSERT_TRUE(match.hasMatch()) << text.left(80).toStdString();
            const int thread = match.captured(1).toInt();
            EXPECT_EQ(match.captured(2).toInt(), next[thread]++) << "thread " << thread;
        }
        EXPECT_EQ(next.size(), std::size_t(kThreads));
    };
    QStringList delivered;
    for (const Message &message : Log.Delivered())
        delivered << message.Text;
    QStringList inFile;
    for (const QString &line : FileLines(Log.FileName()))
        inFile << LineText(line);
    checkOrder(inFile, "file");
    checkOrder(delivered, "GUI thread");
    EXPECT_EQ(delivered, inFile) << "the GUI thread sees the file's order";
    // Per thread, i % 4 is 0 for (150 + 3) / 4 = 38 messages, which are info. The other 112 are
    // reported, 2240 in all.
    EXPECT_EQ(Log.SystemReports().size(), std::size_t(kThreads * (kEach - (kEach + 3) / 4)));
}

TEST(LogFile, AFileOverOneMegabyteAtStartIsKeptAsOneAndANewOneBegun)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("Harwick.log"));
    {
        // The inner scope closes the file, so all its bytes are written before the sink looks at
        // the size. One byte over the limit is enough to have it set aside.
        QFile big(name);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(LogSink::kKeepLimit + 1, 'o'));
        QFile(name + QStringLiteral(".1")).open(QIODevice::WriteOnly); // an older one goes
    }
    {
        // The sink is destroyed before the files are examined, so nothing of its output is still
        // pending.
        LogSink sink(name, nullptr);
        sink.Write(kLogInfo, QStringLiteral("fresh"));
    }
    EXPECT_EQ(QFileInfo(name + QStringLiteral(".1")).size(), LogSink::kKeepLimit + 1);
    EXPECT_EQ(FileLines(name).size(), 1);

    // At the limit or below, the file is appended to.
    {
        LogSink sink(name, nullptr);
        sink.Write(kLogInfo, QStringLiteral("again"));
    }
    const QStringList lines = FileLines(name);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(LineText(lines[0]), "fresh");
    EXPECT_EQ(LineText(lines[1]), "again");
}

TEST_F(LogTest, OsErrorsAreLoggedWithTheirCodeAndText)
{
    // Code 0 makes LogOsError fall back to errno, so errno has to be cleared for the first call to
    // have nothing to report.
    errno = 0;
    Core.LogOsError("Nothing went wrong, %s", 0);
    Core.LogOsError("Bind failed, %s", EADDRINUSE);
    // Set right before the call that reads it, because other library calls may change errno.
    errno = ECONNREFUSED;
    Core.LogOsError("Connect failed, %s", 0);
    Core.LogOsError("Call failed, %s", E_HANDLE);

    ASSERT_TRUE(WaitUntil([&] { return Log.Delivered().size() == 3; }));
    // The wait ends at three messages. This gives a wrongly logged fourth one the chance to arrive
    // and fail the comparison.
    QCoreApplication::processEvents();
    const std::vector<Message> expected = {
        {kLogError, "Bind failed, OSERR (0x62) 'Address already in use'"},
        {kLogError, "Connect failed, OSERR (0x6F) 'Connection refused'"},
        {kLogError, "Call failed, OSERR (0x80070006) 'The handle is invalid.'"},
    };
    EXPECT_EQ(Log.Delivered(), expected) << "no code and no last error: nothing logged";

    EXPECT_EQ(OsErrorText(0), "");
    EXPECT_EQ(OsErrorText(EADDRINUSE), "Address already in use");
    errno = ENOENT;
    EXPECT_EQ(OsErrorText(kLastError), "No such file or directory");
}
