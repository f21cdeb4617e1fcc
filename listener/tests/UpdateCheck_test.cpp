// The daily update check against a small HTTP server of the test on 127.0.0.1: news of a newer
// version, one request a day, nothing when disabled, and failures (an error answer, a refused
// connection, a server that never answers) that each give one clear line, leave "lastchk" alone
// and never make the event loop wait.

#include "ListenerUiSupport.h"

#include "LoopbackPorts.h"
#include "UpdateAnswer.h"
#include "UpdateCheck.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace listener;
using namespace listener::uitest;
using listener::coretest::WaitUntil;

namespace {

// Answers every GET with `Status` and `Body`, or never answers when `Silent`.
class TinyHttpServer : public QObject {
public:
    int Status = 200;
    QByteArray Body;
    // The request is still counted and the connection stays open, so only the client's own timeout
    // can end the wait.
    bool Silent = false;
    int Requests = 0;
    QByteArray LastRequest;

    TinyHttpServer()
    {
        // Port 0 lets the system pick a free one; Address() reads it back, so listening has to
        // start before anyone asks for the address.
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // TCP may deliver a request in pieces, so the bytes are collected for each
                    // socket until the blank line that ends the headers. A GET has no body to wait
                    // for.
                    FPending[socket] += socket->readAll();
                    if (!FPending[socket].contains("\r\n\r\n"))
                        return;
                    ++Requests;
                    LastRequest = FPending[socket];
                    if (Silent)
                        return;
                    const QByteArray reason = Status == 200 ? "OK" : "Internal Server Error";
                    socket->write("HTTP/1.1 " + QByteArray::number(Status) + ' ' + reason + "\r\nContent-Length: "
                                  + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body);
                    // Qt sends what is still buffered before it closes, so the body is not cut
                    // off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }

private:
    QTcpServer FServer;
    QHash<QTcpSocket *, QByteArray> FPending;
};

// Each test gets a new fixture and so its own server with a request count of 0. The server is a
// member and outlives the checks that the tests create locally.
class UpdateCheckTest : public ListenerFixture {
protected:
    void SetUp() override
    {
        ListenerFixture::SetUp();
        // Default settings have no day of a last check, so a check is due at once unless a test
        // writes other settings.
        WriteSettings(ListenerSettings(), GeneralSettings());
    }
    // Runs one check to its end while counting how often the event loop turned meanwhile.
    bool RunCheck(UpdateCheck &check, int *turns = nullptr)
    {
        bool finished = false;
        // Connected before Start, so that a check that ends early is not missed.
        QMetaObject::Connection done = QObject::connect(&check, &UpdateCheck::Finished, [&] { finished = true; });
        QTimer ticker;
        int ticks = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // The ticks can only be counted while the event loop runs, so a check that blocked the
        // thread would leave the count near 0.
        ticker.start(5);
        check.Start();
        // A check that is not due sends nothing and is no longer running here, so there is no
        // point in waiting for its end. Otherwise the wait gives up after 10 seconds and the
        // caller's ASSERT fails.
        const bool ended = !check.Running() || WaitUntil([&] { return finished; }, 10000);
        // The lambda writes to a local variable, and the check lives on after this function. Left
        // connected, the next run would write to a dead stack frame.
        QObject::disconnect(done);
        if (turns)
            *turns = ticks;
        return ended;
    }
    int FailureLines()
    {
        int lines = 0;
        for (const auto &message : Log.Delivered())
            lines += message.Text.startsWith(QStringLiteral("Checking for updates failed: ")) ? 1 : 0;
        return lines;
    }

    TinyHttpServer Server;
};

TEST_F(UpdateCheckTest, ANewerVersionIsLoggedShownAndTheDayRecorded)
{
    Server.Body = "RELEASE=1\nBETA=534\nBETA_STAGE=0\nBETA_SUBVER=2\n";
    UpdateCheck check(Listener(), Server.Address());
    QString found;
    QObject::connect(&check, &UpdateCheck::NewVersionFound, [&](const QString &text) { found = text; });
    ASSERT_TRUE(RunCheck(check));
    EXPECT_EQ(Server.Requests, 1);
    EXPECT_TRUE(Server.LastRequest.startsWith("GET /wqd/check.php HTTP/1.1\r\n"));
    EXPECT_TRUE(Server.LastRequest.contains("User-Agent: WQD php debugger ver 2.15.5\r\n"));
    EXPECT_FALSE(Server.LastRequest.contains("Cookie"));
    EXPECT_EQ(found, "New version detected: 2.16B2");
    EXPECT_EQ(check.UpdateText(), found);
    EXPECT_TRUE(Log.Contains({kLogInfo, found}));
    EXPECT_EQ(ReadSettings().second.LastCheck, DayNumber(QDate::currentDate()));
    // A time longer than the retry interval tells the daily wait from the short one used after a
    // failure.
    EXPECT_EQ(check.Timer().remainingTime() > kUpdateRetryMs, true); // next try tomorrow

    // The same day: no second request.
    ASSERT_TRUE(RunCheck(check));
    // The first run stored today's day number, so the second finds nothing to do and the count
    // stays at 1.
    EXPECT_EQ(Server.Requests, 1);
}

TEST_F(UpdateCheckTest, NoRequestWhenDisabledOrWithoutAService)
{
    GeneralSettings general;
    general.DisableCheckUpdates = true;
    WriteSettings(ListenerSettings(), general);
    UpdateCheck check(Listener(), Server.Address());
    ASSERT_TRUE(RunCheck(check));
    // Checks are enabled or not by the file, but here there is no address to ask either, which
    // must also end without a request or an error.
    UpdateCheck nowhere(Listener(), QString());
    ASSERT_TRUE(RunCheck(nowhere));
    // Gives a request that was only queued the chance to reach the server before the count is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Server.Requests, 0);
    EXPECT_EQ(ReadSettings().second.LastCheck, 0);
}

TEST_F(UpdateCheckTest, FailuresGiveOneLineEachAndLeaveTheDayAlone)
{
    // Three days back makes a check due. It is neither 0 nor today, so both clearing the day and
    // recording the failed attempt would be noticed.
    const int lastCheck = DayNumber(QDate::currentDate()) - 3;
    GeneralSettings general;
    general.LastCheck = lastCheck;
    WriteSettings(ListenerSettings(), general);

    struct Case {
        const char *Name;
        // Run when its case begins, not when the table is built, because the cases change the one
        // shared server. Silent stays set afterwards, so that case comes last.
        std::function<QString()> Setup;
    };
    const std::uint16_t refused = testsupport::FreeLoopbackPort();
    const Case cases[] = {
        {"error answer", [&] { Server.Status = 500; Server.Body = "BETA=999"; return Server.Address(); }},
        {"refused", [&] { return QStringLiteral("http://127.0.0.1:%1").arg(refused); }},
        {"no answer", [&] { Server.Silent = true; return Server.Address(); }},
    };
    int lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new object for each case, so a failure remembered from the previous one cannot
        // suppress this one's line.
        UpdateCheck check(Listener(), c.Setup());
        check.SetTimeoutMs(400);
        int turns = 0;
        ASSERT_TRUE(RunCheck(check, &turns));
        EXPECT_TRUE(check.UpdateText().isEmpty());
        EXPECT_EQ(ReadSettings().second.LastCheck, lastCheck);
        // The timer has already been running for a moment, so up to 5 seconds less than the full
        // interval is accepted.
        EXPECT_GT(check.Timer().remainingTime(), kUpdateRetryMs - 5000); // again in 10 minutes
        // Log lines may be delivered a little later than the check ends, hence the wait. The count
        // is relative to the cases before.
        EXPECT_TRUE(WaitUntil([&] { return FailureLines() == lines + 1; }, 1000));
        ++lines;
        const QString last = Log.Delivered().back().Text;
        EXPECT_TRUE(last.endsWith(QLatin1Char('.'))) << last.toStdString();
        EXPECT_EQ(Log.Delivered().back().Level, kLogInfo);
        // The same failure again: no second line.
        ASSERT_TRUE(RunCheck(check));
        QCoreApplication::processEvents();
        EXPECT_EQ(FailureLines(), lines);
        if (std::string(c.Name) == "no answer") {
            // With a 400 ms timeout and a tick every 5 ms about 80 turns are possible; asking for
            // more than 20 leaves room for a slow machine.
            EXPECT_GT(turns, 20); // the loop kept turning while the server kept silent
        }
    }
}

} // namespace
