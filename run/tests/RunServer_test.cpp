// The built-in server of Run Script as a browser meets it: the real server on a free loopback
// port, the real php-cgi, requests over raw sockets. The snapshot stands in for the editor.
#include "RunServer.h"

#include "Clock.h"
#include "RunPages.h"
#include "RunTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace runtest;

namespace {

const std::string kAccessDenied = run::AccessDeniedPage;

// Each test gets a fresh server in this process, a temporary folder with docs and tmp in it, and a
// snapshot naming docs/page.php. That page is not created here: the name only decides the root,
// and tests write the files they need.
class RunServerStand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Base.isValid());
        Docs = Base.path().toStdString() + "/docs";
        Tmp = Base.path().toStdString() + "/tmp";
        std::filesystem::create_directories(Docs);
        std::filesystem::create_directories(Tmp);
        Program = PhpCgi();
        Server.CGIRunner->SetTimeOut(20000);
        // The hook adds one to Runs for each execution of the CGI program. Tests compare the count
        // before and after a request to prove that a refused or static one started no PHP.
        Server.CGIRunner->SetBeforeExecute(TMethod(QStringLiteral("count"),
                                                  std::function<TidCGIRunner::TNotifyProc>([this](QObject *) { ++Runs; })));
        Show(Docs + "/page.php");
        // Port 0 lets the system choose a free port, so the real number can be read only after
        // Listen. Requests are built with it.
        Server.Listen(0);
        Port = Server.Port();
    }

    // The editor shows FileName (empty: an untitled document).
    void Show(const std::string &FileName)
    {
        // The whole snapshot is replaced, also while the server is running. A test calls Show
        // between two requests to change the root of the second.
        run::TRunSnapshot s;
        s.FileName = FileName;
        s.PhpProgram = Program;
        s.Root = run::DocumentRoot(FileName, Tmp);
        Server.Snapshot().Set(s);
    }
    TClientResponse Get(const std::string &Target, const std::string &Extra = {})
    {
        // Extra holds complete header lines, each with its own CRLF.
        return SendRaw(Port, Request("GET", Target, Port, Extra));
    }
    static QJsonObject Json(const std::string &Body)
    {
        // A body that is no JSON object gives an empty object, so lookups yield empty strings and
        // the comparison fails with a readable message.
        return QJsonDocument::fromJson(QByteArray::fromStdString(Body)).object();
    }
    static std::string CookieOf(const TClientResponse &R)
    {
        const std::string setCookie = R.Header("Set-Cookie");
        // Keeps the name=value pair, which is all a browser sends back: "yjbsession=abc; Path=/"
        // becomes "yjbsession=abc". Without a semicolon the whole header is kept.
        return setCookie.substr(0, setCookie.find(';'));
    }
    static std::string SessionId(const std::string &Body)
    {
        std::smatch m;
        const std::regex re("<tr><td>SessionID</td><td>([^<]*)</td></tr>");
        // An empty string means the page had no such row. Two empty ids compare equal, so tests
        // check the length of 32 before relying on a comparison.
        return std::regex_search(Body, m, re) ? m[1].str() : std::string();
    }

    // Declared before Server, so it is destroyed after it and the folder is still there while the
    // server shuts down.
    QTemporaryDir Base;
    std::string Docs, Tmp, Program;
    // Counted by the hooks, so they outlive the server.
    std::atomic<int> Runs{0};
    // Raised by the hook that the idle session test installs; atomic like Runs, as hooks need not
    // run on the test's thread.
    std::atomic<int> Ended{0};
    run::TRunServer Server;
    uint16_t Port = 0;
};

} // namespace

// ---- Scripts ----------------------------------------------------------------------------------

TEST_F(RunServerStand, ScriptsGetTheirParametersBelowTheActiveDocumentsFolder)
{
    WriteFile(Docs + "/vars.php", "<?php echo json_encode(['get' => $_GET, 'post' => $_POST, 'dir' => __DIR__]);");
    TClientResponse r = Get("/vars.php?a=1");
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Json(r.Body)["get"].toObject()["a"].toString(), "1");
    // PHP resolves links in __DIR__, so the expected folder is made canonical too. The plain path
    // would differ where the temporary folder is reached through a link.
    EXPECT_EQ(Json(r.Body)["dir"].toString().toStdString(), std::filesystem::canonical(Docs).string());

    // In form encoding a plus sign is a space, so "x+y" must arrive as "x y".
    r = SendRaw(Port, Request("POST", "/vars.php", Port, "Content-Type: application/x-www-form-urlencoded\r\n", "b=2&c=x+y"));
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Json(r.Body)["post"].toObject()["b"].toString(), "2");
    EXPECT_EQ(Json(r.Body)["post"].toObject()["c"].toString(), "x y");

    // Another document, in another folder, is the root of the next request.
    const std::string other = Base.path().toStdString() + "/other";
    std::filesystem::create_directories(other);
    WriteFile(other + "/who.php", "<?php echo 'other';");
    // The 404 shows that the file is out of reach under the old root, so the 200 below can only
    // come from the new snapshot.
    EXPECT_EQ(Get("/who.php").Status, 404);
    Show(other + "/x.html");
    r = Get("/who.php");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "other");

    // No document with a name: the tmp folder.
    WriteFile(Tmp + "/123temp.php", "<?php echo 'from tmp';");
    Show("");
    EXPECT_EQ(Get("/123temp.php").Body, "from tmp");
}

TEST_F(RunServerStand, PhpAnywhereInThePathRunsTheProgramAndAMissingOneIsScriptNotFound)
{
    WriteFile(Docs + "/UPPER.PHP", "<?php echo 'upper';");
    EXPECT_EQ(Get("/UPPER.PHP").Body, "upper");
    // A copy with only the program changed. File name and root stay, so the script itself is still
    // found and the missing program alone causes the 404.
    run::TRunSnapshot s = *Server.Snapshot().Get();
    s.PhpProgram = Base.path().toStdString() + "/no-such-php-cgi";
    Server.Snapshot().Set(s);
    // Taken here because the first request of this test has already run PHP once.
    const int before = Runs.load();
    const TClientResponse r = Get("/UPPER.PHP");
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Body, run::ScriptNotFoundPage);
    EXPECT_EQ(Runs.load(), before);
}

// ---- Static files ------------------------------------------------------------------------------

TEST_F(RunServerStand, StaticFilesWithTheirTypeAndExactBytes)
{
    std::string css = "body { color: red; }\r\n";
    // The length is given because the bytes include a NUL, at which a plain C string would end.
    // With the 0xff byte this shows that the body is not treated as text.
    css += std::string("\0\xff\x01", 3);
    WriteFile(Docs + "/style.css", css);
    TClientResponse r = Get("/style.css");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/css");
    EXPECT_EQ(r.Body, css);

    r = SendRaw(Port, Request("HEAD", "/style.css", Port));
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/css");
    // HEAD announces the length GET would send, here 22 bytes of text plus 3 raw ones, while the
    // body stays empty.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(css.size()));
    EXPECT_EQ(r.Body, "");

    // "/" is the folder: its index.html, else the 404 page.
    r = Get("/");
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Body, "<html><head><title>Error</title></head><body><h1>Not Found</h1></body></html>");
    WriteFile(Docs + "/index.html", "<p>home</p>");
    std::filesystem::create_directories(Docs + "/sub");
    WriteFile(Docs + "/sub/index.html", "<p>sub</p>");
    // "/sub" without its slash is answered directly with the index page, not with a redirect.
    for (const auto &[target, body] : {std::pair{"/", "<p>home</p>"}, {"/sub", "<p>sub</p>"}, {"/sub/", "<p>sub</p>"}}) {
        r = Get(target);
        EXPECT_EQ(r.Status, 200) << target;
        EXPECT_EQ(r.Header("Content-Type"), "text/html") << target;
        EXPECT_EQ(r.Body, body) << target;
    }
    EXPECT_EQ(Get("/missing.txt").Status, 404);
    // Covers every request above, including the folder and the missing file.
    EXPECT_EQ(Runs.load(), 0);
}

TEST_F(RunServerStand, LinksThatStayInsideTheRootAreFollowed)
{
    std::filesystem::create_directories(Docs + "/real");
    WriteFile(Docs + "/real/a.txt", "inside a");
    WriteFile(Docs + "/real/index.html", "<p>real</p>");
    std::filesystem::create_directory_symlink("real", Docs + "/alias");
    std::filesystem::create_symlink(Docs + "/real/a.txt", Docs + "/b.txt");
    WriteFile(Base.path().toStdString() + "/outside.txt", "outside");
    // Relative targets are resolved from the folder of the link: from docs/real two steps up is
    // the base folder. The file exists there, so the 403 below is a refusal and not a missing
    // file.
    std::filesystem::create_symlink("../../outside.txt", Docs + "/real/up.txt");
    struct TCase {
        const char *Target;
        int Status;
        std::string Body;
    };
    // A missing name behind a link that stays inside is a plain 404, while a link leading out
    // gives 403 on both routes to it, directly and through alias.
    const TCase cases[] = {
        {"/alias/a.txt", 200, "inside a"},
        {"/alias/", 200, "<p>real</p>"},
        {"/b.txt", 200, "inside a"},
        {"/alias/missing.txt", 404, run::NotFoundPage()},
        {"/real/up.txt", 403, kAccessDenied},
        {"/alias/up.txt", 403, kAccessDenied},
    };
    for (const TCase &c : cases) {
        const TClientResponse r = Get(c.Target);
        EXPECT_EQ(r.Status, c.Status) << c.Target;
        EXPECT_EQ(r.Body, c.Body) << c.Target;
    }

    // A root reached through a link serves what lies in the folder it names.
    const std::string linkedRoot = Base.path().toStdString() + "/linked";
    // The target of b.txt is an absolute path through docs, not through linked. Compared with the
    // unresolved root it would seem to lie outside, so this row needs the root to be resolved as
    // well.
    std::filesystem::create_directory_symlink(Docs, linkedRoot);
    Show(linkedRoot + "/page.php");
    for (const TCase &c : cases) {
        const TClientResponse r = Get(c.Target);
        EXPECT_EQ(r.Status, c.Status) << "linked root " << c.Target;
        EXPECT_EQ(r.Body, c.Body) << "linked root " << c.Target;
    }
}

TEST_F(RunServerStand, AScriptStillRunningKeepsNoFileWaiting)
{
    // The script waits at a FIFO until the test writes to it, after the file has been answered.
    const std::string gate = Docs + "/gate";
    // Reading a FIFO blocks until someone opens it for writing, so the script stays busy for as
    // long as the test wants, without sleeps or guessed delays.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    WriteFile(Docs + "/wait.php", "<?php echo 'script: ', file_get_contents(__DIR__ . '/gate');");
    WriteFile(Docs + "/style.css", "p {}");
    std::mutex lock;
    std::vector<std::string> log;
    // Called from the client thread and from the test's own, hence the lock. The order of the
    // entries is the result of this test.
    const auto note = [&](const std::string &Event) {
        std::lock_guard guard(lock);
        log.push_back(Event);
    };
    // Read before the thread starts, so that one more run can only be the waiting script.
    const int before = Runs.load();
    TClientResponse script;
    std::thread client([&] {
        script = Get("/wait.php");
        note("script answered");
    });
    ASSERT_TRUE(WaitFor([&] { return Runs.load() == before + 1; }, 30000));
    // A served file, a missing one and a refused one: all three kinds of answer must come while
    // PHP is still busy.
    for (const char *target : {"/style.css", "/missing.css", "/.hidden"}) {
        const TClientResponse r = Get(target);
        EXPECT_TRUE(r.Received) << target;
        note(std::string(target) + " answered " + std::to_string(r.Status));
    }
    // Opened for writing once the script has it open for reading.
    int fd = -1;
    // With O_NONBLOCK, opening a FIFO for writing fails while nobody reads it, so the attempt is
    // repeated. The hook counts a run before the program executes, so the script may not have
    // reached the FIFO yet. EXPECT, not ASSERT, lets the test go on to the join.
    EXPECT_TRUE(WaitFor([&] { return (fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 30000));
    if (fd >= 0) {
        // The script reads to the end of the file, so it needs both these bytes and the close that
        // follows before it can answer.
        EXPECT_EQ(::write(fd, "open", 4), 4);
        ::close(fd);
    }
    client.join();
    EXPECT_EQ(script.Body, "script: open");
    // The script was asked first and must be logged last. After the join no other thread writes to
    // the log, so it is read without the lock.
    const std::vector<std::string> expected{"/style.css answered 200", "/missing.css answered 404",
                                            "/.hidden answered 403", "script answered"};
    EXPECT_EQ(log, expected);
}

TEST_F(RunServerStand, AGigabyteFileIsServedWithoutGrowingTheProcess)
{
    const std::string big = Docs + "/big.bin";
    const uint64_t size = 1024ull * 1024 * 1024;
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extending the file this way writes no data: the gap reads as zeros and, where the file
        // system supports holes, takes almost no space.
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        // A mark in the last three bytes, so the test can see that the real end of the file
        // arrived and not just the right number of bytes.
        ASSERT_EQ(::pwrite(fd, "end", 3, off_t(size - 3)), 3);
        ::close(fd);
    }
    uint64_t received = 0;
    std::string tail;
    // Client and server share this process, so the figure includes both. That is why the callback
    // below counts the bytes and keeps only the last 16 of them.
    const long before = ResidentKb();
    long peak = before;
    uint64_t sinceSample = 0;
    const TClientResponse r = SendRaw(Port, Request("GET", "/big.bin", Port), [&](const char *d, size_t n) {
        received += n;
        tail.append(d, n);
        if (tail.size() > 16)
            tail.erase(0, tail.size() - 16);
        sinceSample += n;
        // One sample per 16 MiB gives at most 64 for the whole file, enough to see growth during
        // the transfer without measuring at every piece.
        if (sinceSample >= 16 * 1024 * 1024) {
            sinceSample = 0;
            peak = std::max(peak, ResidentKb());
        }
    }, "127.0.0.1", 300000);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(size));
    EXPECT_EQ(received, size);
    EXPECT_EQ(tail.substr(tail.size() - 3), "end");
    // A body kept in memory would add a gigabyte; the file goes from disc to socket.
    EXPECT_LT(peak - before, 64L * 1024) << "resident grew from " << before << " kB to " << peak << " kB";
}

// ---- Refusals ----------------------------------------------------------------------------------

TEST_F(RunServerStand, WhatLiesOutsideOrIsHiddenIsDeniedAndRunsNothing)
{
    // The root is ".../Proj"; its case sibling ".../proj" and the parent hold what must not leak.
    const std::string proj = Base.path().toStdString() + "/Proj";
    // Differs from the root only in case, so a comparison that ignores case would take it for the
    // root and let "/../proj/x.php" through.
    const std::string sibling = Base.path().toStdString() + "/proj";
    std::filesystem::create_directories(proj + "/sub");
    std::filesystem::create_directories(proj + "/.git");
    std::filesystem::create_directories(sibling);
    WriteFile(Base.path().toStdString() + "/secret.txt", "secret");
    WriteFile(Base.path().toStdString() + "/x.php", "<?php echo 'outside';");
    WriteFile(Base.path().toStdString() + "/outside.php", "<?php echo 'outside';");
    WriteFile(sibling + "/x.php", "<?php echo 'sibling';");
    WriteFile(proj + "/.git/config", "[core]");
    WriteFile(proj + "/sub/.env", "PASSWORD=1");
    WriteFile(proj + "/page.php", "<?php echo 'inside';");
    std::filesystem::create_symlink(Base.path().toStdString() + "/outside.php", proj + "/link.php");
    std::filesystem::create_symlink(Base.path().toStdString() + "/secret.txt", proj + "/link.txt");
    Show(proj + "/page.php");
    // Proves that the root works before the refusals are tried; with a wrong root they could fail
    // for another reason. This request runs PHP, so the count is taken after it.
    ASSERT_EQ(Get("/page.php").Body, "inside");
    const int runs = Runs.load();

    // "%2e" is an encoded dot, so the check has to see the decoded path. "/sub/.env.php" does not
    // exist and is still 403, not 404. "/./page.php" names an allowed page and is refused for its
    // dot segment.
    for (const char *target : {"/../secret.txt", "/%2e%2e/x.php", "/%2E%2E/secret.txt", "/../proj/x.php", "/link.php",
                               "/link.txt", "/.git/config", "/sub/.env", "/sub/.env.php", "/./page.php"}) {
        const TClientResponse r = Get(target);
        EXPECT_EQ(r.Status, 403) << target;
        EXPECT_EQ(r.Body, kAccessDenied) << target;
    }
    EXPECT_EQ(Runs.load(), runs);

    struct Case {
        std::string Raw;
        int Status;
    };
    // In turn: an encoded NUL in the path, a foreign host name with the right port, and three
    // methods that are refused although the page exists.
    const Case others[] = {
        {Request("GET", "/a%00.php", Port), 400},
        {"GET /page.php HTTP/1.1\r\nHost: evil.example:" + std::to_string(Port) + "\r\nConnection: close\r\n\r\n", 403},
        {Request("PUT", "/page.php", Port, {}, "x"), 501},
        {Request("DELETE", "/page.php", Port), 501},
        {Request("OPTIONS", "/page.php", Port), 501},
    };
    for (const Case &c : others)
        EXPECT_EQ(SendRaw(Port, c.Raw).Status, c.Status) << c.Raw;
    EXPECT_EQ(Runs.load(), runs);
}

// ---- Sessions ----------------------------------------------------------------------------------

TEST_F(RunServerStand, OneSessionPerBrowserThroughItsCookie)
{
    const TClientResponse first = Get("/sessions");
    ASSERT_EQ(first.Status, 200);
    const std::string setCookie = first.Header("Set-Cookie");
    EXPECT_NE(setCookie.find("yjbsession="), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Lax"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("Path=/"), std::string::npos) << setCookie;
    const std::string cookie = "Cookie: " + CookieOf(first) + "\r\n";

    const std::string id = SessionId(first.Body);
    // Without this check a page lacking the id would give an empty string, and the comparison with
    // the second answer would pass on two empty ones.
    ASSERT_EQ(id.size(), 32u) << first.Body;
    const TClientResponse second = Get("/sessions", cookie);
    EXPECT_EQ(SessionId(second.Body), id);
    // A request that brings a known session gets no new cookie.
    EXPECT_TRUE(second.Header("Set-Cookie").empty());
    EXPECT_NE(second.Body.find("StartTime="), std::string::npos) << second.Body;
    EXPECT_EQ(second.Header("Content-Type"), "text/HTML");

    // The form adds an entry.
    TClientResponse added = SendRaw(
        Port, Request("POST", "/sessions", Port, cookie + "Content-Type: application/x-www-form-urlencoded\r\n",
                      "ParamName=X&Param=1"));
    // The search for the entry starts at this heading, so a match elsewhere on the page does not
    // count.
    const size_t raw = added.Body.find("Session data (raw)");
    ASSERT_NE(raw, std::string::npos) << added.Body;
    EXPECT_NE(added.Body.find("X=1\r\n", raw), std::string::npos) << added.Body;

    // Scripts and files answer with the same session, and a script's own cookie stands beside it.
    WriteFile(Docs + "/cookie.php", "<?php setcookie('mine', '1'); echo 'ok';");
    const TClientResponse script = Get("/cookie.php", cookie);
    EXPECT_EQ(script.Body, "ok");
    // With a known session the only cookie is the script's own. The request without one, below,
    // also starts a session, which makes two.
    EXPECT_EQ(script.Count("Set-Cookie"), 1);
    const TClientResponse fresh = Get("/cookie.php");
    EXPECT_EQ(fresh.Count("Set-Cookie"), 2);

    // Closing it: the next request is a new session.
    const TClientResponse closed = Get("/sessions?action=CLOSE", cookie);
    // The action is sent in capitals here, while the page's own link writes it in small letters.
    EXPECT_NE(closed.Body.find("<h1>Session cleared</h1>"), std::string::npos) << closed.Body;
    // The old cookie is sent again on purpose: a closed id must not come back to life.
    const TClientResponse after = Get("/sessions", cookie);
    EXPECT_FALSE(after.Header("Set-Cookie").empty());
    EXPECT_NE(SessionId(after.Body), id);
    // An empty id would also differ from the old one, so the length shows that there really is a
    // new session.
    EXPECT_EQ(SessionId(after.Body).size(), 32u);
}

TEST_F(RunServerStand, TheSessionPageEscapesWhatItShows)
{
    const TClientResponse first = Get("/sessions");
    const std::string cookie = "Cookie: " + CookieOf(first) + "\r\n";
    const TClientResponse r = SendRaw(
        Port, Request("POST", "/sessions%3Cscript%3Ealert(1)%3C/script%3E", Port,
                      cookie + "Content-Type: application/x-www-form-urlencoded\r\n", "ParamName=%3Ci%3E&Param=%3Cb%3E%22"));
    // The path only begins with "/sessions", and the session page still answers. That is how
    // markup from the address gets onto the page.
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body.find("<script>"), std::string::npos) << r.Body;
    // The search covers the whole page, so the page's own markup must not use this tag or the one
    // below, or the test fails without any injected text.
    EXPECT_EQ(r.Body.find("<b>"), std::string::npos) << r.Body;
    EXPECT_EQ(r.Body.find("<i>"), std::string::npos) << r.Body;
    // The entry was sent as <i> with the value <b>", so all three special characters must appear
    // in escaped form.
    EXPECT_NE(r.Body.find("&lt;i&gt;=&lt;b&gt;&quot;\r\n"), std::string::npos) << r.Body;
    EXPECT_NE(r.Body.find("href=\"/sessions&lt;script&gt;alert(1)&lt;/script&gt;?action=close\""), std::string::npos)
        << r.Body;
}

TEST_F(RunServerStand, AnIdleSessionEndsAfterItsTimeOutAndRunsTheEndHook)
{
    // The test moves time forward with Advance instead of sleeping. The clock is declared before
    // its guard and so outlives it.
    platform::TTestClock clock(100000);
    platform::TClockGuard guard(clock);
    Server.Sessions().SetOnEnd([this](platform::http::THttpSession &) { ++Ended; });
    Server.Sessions().SetTimeOut(1000);
    const TClientResponse first = Get("/sessions");
    const std::string cookie = "Cookie: " + CookieOf(first) + "\r\n";
    // 900 is below the limit of 1000, so the session must survive. The next step of 1001 exceeds
    // the limit even when counted from the request made here.
    clock.Advance(900);
    EXPECT_EQ(SessionId(Get("/sessions", cookie).Body), SessionId(first.Body));
    clock.Advance(1001);
    const TClientResponse later = Get("/sessions", cookie);
    EXPECT_NE(SessionId(later.Body), SessionId(first.Body));
    // Only the first session has ended; the one started by the last request is still open.
    EXPECT_EQ(Ended.load(), 1);
}

TEST_F(RunServerStand, ListenRestartsOnlyForAnotherPortAndStopEndsSessions)
{
    // False means that nothing was restarted: the server already listens on this port and keeps
    // it.
    EXPECT_FALSE(Server.Listen(Port));
    EXPECT_EQ(Server.Port(), Port);
    Get("/sessions");
    EXPECT_EQ(Server.Sessions().Count(), 1u);
    // A port taken by another program: the error names the reason, the old server is gone.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t len = sizeof sa;
    ::getsockname(blocker, reinterpret_cast<sockaddr *>(&sa), &len);
    EXPECT_THROW(Server.Listen(ntohs(sa.sin_port)), platform::http::EHttpServerError);
    ::close(blocker);
    // The old server was stopped before the new port was tried, so a failure leaves none running
    // and its sessions are gone.
    EXPECT_FALSE(Server.Active());
    EXPECT_EQ(Server.Sessions().Count(), 0u);
    // The same object can listen again after a failed attempt, and true reports that a server was
    // started.
    EXPECT_TRUE(Server.Listen(0));
    EXPECT_TRUE(Server.Active());
}
