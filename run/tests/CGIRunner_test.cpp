// The CGI runner behind the real server on 127.0.0.1, running the real php-cgi. Requests go over
// raw sockets so that every byte is the test's own.
#include "CGIRunner.h"
#include "Clock.h"
#include "HttpServer.h"
#include "RunTestSupport.h"
#include "Spawn.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace runtest;
using platform::http::EHttpServerError;
using platform::http::THttpRequest;
using platform::http::THttpResponse;
using platform::http::THttpServer;

namespace {

// Compared as whole bodies. The first is also the answer when the program cannot be started at
// all, not only after a time-out.
const std::string kTimeOutMsg = "<html><body><h1><center>Process was terminated.</body></html>";
const std::string kErrorMsg = "<html><body><h1><center>Internal Server Error</body></html>";

// The server with a handler that sends paths holding ".php" to the runner, and a temporary
// document root "root" inside a temporary folder (so that there is an outside to climb to).
class CGIStand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Base.isValid());
        Root = Base.path().toStdString() + "/root";
        std::filesystem::create_directories(Root);
        Program = PhpCgi();
        Runner.SetServer(&Server);
        Runner.SetTimeOut(10000);
        // Program and Root are read from the fixture at each request, so a test can swap the
        // program after the server has started.
        Server.SetHandler([this](const THttpRequest &rq, THttpResponse &rs) {
            std::string lower = rq.Path;
            // Folding to lower case lets "UPPER.PHP" through. This test only chooses who answers;
            // whether the path really names a script is left to the runner. The cast is needed
            // because tolower is undefined for negative values.
            for (char &c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find(".php") == std::string::npos) {
                rs.StatusCode = 404;
                rs.SetBody("not found");
                return;
            }
            Runner.Execute(QString::fromStdString(Program), rq, rs, QString::fromStdString(Root), QString());
        });
        // Port 0 lets the system pick a free port, which is read back on the next line. A test
        // that restarts the server must read it again.
        Server.Start("127.0.0.1", 0);
        Port = Server.Port();
    }

    void Script(const std::string &name, const std::string &code) { WriteFile(Root + "/" + name, code); }
    TClientResponse Get(const std::string &target, const std::string &extra = {})
    {
        return SendRaw(Port, Request("GET", target, Port, extra));
    }
    // The php-cgi environment as NAME=value entries, in order.
    std::vector<std::string> Environment(const std::string &extra = {})
    {
        // /proc/self/environ shows the block the process was started with, so the order and the
        // exact names can be checked without PHP's own view in between.
        Script("env.php", "<?php header('Content-Type: text/plain'); readfile('/proc/self/environ');");
        const TClientResponse r = Get("/env.php", extra);
        EXPECT_EQ(r.Status, 200);
        std::vector<std::string> out;
        std::string cur;
        for (char c : r.Body) {
            // Every entry ends with a zero byte, so an entry is stored when that byte is met and
            // nothing is left over after the loop.
            if (c == '\0') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return out;
    }
    static std::string Value(const std::vector<std::string> &env, const std::string &name)
    {
        for (const std::string &e : env)
            if (e.rfind(name + "=", 0) == 0)
                return e.substr(name.size() + 1);
        // Marks the test as failed but lets it go on, so one missing variable does not hide the
        // others.
        ADD_FAILURE() << name << " missing";
        return {};
    }

    // Declared first and so destroyed last: the folder outlives the server and the runner that use
    // it.
    QTemporaryDir Base;
    std::string Root;
    std::string Program;
    THttpServer Server;
    TidCGIRunner Runner;
    uint16_t Port = 0;
};

QJsonObject Json(const std::string &body)
{
    // A body that is no JSON object gives an empty one; lookups then return empty values and the
    // comparisons fail without a crash.
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string Md5(const std::string &data)
{
    // Lower-case hex, the same form PHP's md5 and md5_file print, so the strings compare directly.
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5).toHex().toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(CGIStand, GetAndFormPostFillGetAndPost)
{
    Script("vars.php", "<?php echo json_encode(['get' => $_GET, 'post' => $_POST]);");
    TClientResponse r = Get("/vars.php?a=1");
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(Json(r.Body)["get"].toObject()["a"].toString(), "1");

    r = SendRaw(Port, Request("POST", "/vars.php?a=1", Port, "Content-Type: application/x-www-form-urlencoded\r\n", "b=2"));
    ASSERT_EQ(r.Status, 200);
    // A query in the address must fill $_GET for a POST as well, next to the form fields in
    // $_POST.
    EXPECT_EQ(Json(r.Body)["get"].toObject()["a"].toString(), "1") << r.Body;
    EXPECT_EQ(Json(r.Body)["post"].toObject()["b"].toString(), "2") << r.Body;
}

TEST_F(CGIStand, MultipartUploadOfABinaryFileArrivesWhole)
{
    Script("up.php", "<?php $f = $_FILES['file']; echo json_encode(['size' => $f['size'], 'md5' => "
                     "md5_file($f['tmp_name']), 'name' => $f['name'], 'field' => $_POST['field'], 'err' => $f['error']]);");
    // One mebibyte of pseudo-random bytes holds zero bytes and line breaks, which text handling on
    // the way would damage. The fixed seed gives the same bytes at every run, and the size stays
    // below PHP's default upload limit.
    std::string data(1024 * 1024, '\0');
    std::mt19937 rng(7);
    for (char &c : data)
        c = char(rng());
    const std::string boundary = "----yjbBoundary7MA4YWxkTrZu0gW";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue with spaces\r\n";
    // The last boundary carries two more dashes at its end, which marks the end of the whole
    // multipart body.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"blob.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    const TClientResponse r = SendRaw(
        Port, Request("POST", "/up.php", Port, "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body));
    ASSERT_EQ(r.Status, 200) << r.Body;
    const QJsonObject o = Json(r.Body);
    // 0 is PHP's code for an upload without error; on its own it would also come from an empty
    // object, so size and hash are needed too.
    EXPECT_EQ(o["err"].toInt(), 0) << r.Body;
    EXPECT_EQ(o["size"].toInt(), int(data.size()));
    EXPECT_EQ(o["md5"].toString().toStdString(), Md5(data));
    EXPECT_EQ(o["name"].toString(), "blob.bin");
    EXPECT_EQ(o["field"].toString(), "value with spaces");
}

TEST_F(CGIStand, ChunkedAndRawJsonBodiesReachPhpInputWhole)
{
    Script("in.php", "<?php echo file_get_contents('php://input');");
    const std::string json = R"({"name":"\u00e9t\u00e9","list":[1,2,3],"deep":{"a":null}})";
    TClientResponse r = SendRaw(Port, Request("POST", "/in.php", Port, "Content-Type: application/json\r\n", json));
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, json);

    std::string raw = "POST /in.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 5, 7 and 1 bytes make the 13 of "hello, world!", and the chunk
    // of size 0 ends the body. The script must see neither sizes nor separators.
    raw += "5\r\nhello\r\n7\r\n, world\r\n1\r\n!\r\n0\r\n\r\n";
    r = SendRaw(Port, raw);
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "hello, world!");
}

// ---------------------------------------------------------------------------------------------
// Environment

TEST_F(CGIStand, EnvironmentIsExactlyTheListInOrder)
{
    ::setenv("YJB_TEST_OWN_VARIABLE", "must not pass", 1);
    // The server runs in this process, so a variable set here would reach PHP if the runner passed
    // its own environment on.
    const std::vector<std::string> env = Environment();
    ::unsetenv("YJB_TEST_OWN_VARIABLE");
    const std::vector<std::string> expected = {
        "SERVER_SOFTWARE", "HTTP_CONTENT_TYPE", "CONTENT_TYPE", "URL", "PHPRC", "REDIRECT_STATUS",
        "HTTP_REDIRECT_STATUS", "REDIRECT_URL", "CONTENT_LENGTH", "HTTP_CONTENT_LENGTH", "SERVER_NAME",
        "SERVER_PROTOCOL", "SERVER_PORT", "GATEWAY_INTERFACE", "REQUEST_METHOD", "SCRIPT_NAME",
        "QUERY_STRING", "REMOTE_ADDR", "REMOTE_HOST", "SystemRoot", "COMSPEC", "WINDIR", "PATH",
        "PATH_INFO", "REQUEST_URI", "PATH_TRANSLATED", "SCRIPT_FILENAME", "HTTP_DATE",
        "HTTP_CACHE_CONTROL", "HTTP_ACCEPT", "HTTP_FROM", "HTTP_HOST", "HTTP_IF_MODIFIED_SINCE",
        "HTTP_REFERER", "HTTP_CONTENT_ENCODING", "HTTP_CONTENT_VERSION", "HTTP_DERIVED_FROM",
        "HTTP_EXPIRES", "HTTP_TITLE", "HTTP_CONNECTION", "HTTP_AUTHORIZATION", "HTTP_ACCEPT_LANGUAGE",
        "HTTP_ACCEPT_ENCODING", "HTTP_USER_AGENT", "HTTP_COOKIE", "SERVER_ADDR", "DOCUMENT_ROOT",
        "SERVER_ADMIN"};
    std::vector<std::string> names;
    for (const std::string &e : env)
        names.push_back(e.substr(0, e.find('=')));
    // Comparing the vectors checks the order and the absence of extra names in one step, including
    // the variable set above.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Value(env, "PATH"), std::getenv("PATH"));
    EXPECT_EQ(Value(env, "SERVER_NAME"), "localhost");
    EXPECT_EQ(Value(env, "SERVER_PORT"), std::to_string(Port));
    EXPECT_EQ(Value(env, "HTTP_HOST"), "localhost:" + std::to_string(Port));
    // A header the client did not send still has its variable, only with an empty value; a missing
    // one would fail inside Value.
    EXPECT_EQ(Value(env, "HTTP_CACHE_CONTROL"), "");
    // SCRIPT_FILENAME names the PHP program itself, while the script's path goes in
    // PATH_TRANSLATED.
    EXPECT_EQ(Value(env, "SCRIPT_FILENAME"), Program);
    EXPECT_EQ(Value(env, "PATH_TRANSLATED"), std::filesystem::path(Root + "/env.php").lexically_normal().string());
    EXPECT_EQ(Value(env, "DOCUMENT_ROOT"), Root);
    EXPECT_EQ(Value(env, "REMOTE_ADDR"), "127.0.0.1");
    EXPECT_EQ(Value(env, "SERVER_ADDR"), "127.0.0.1");
    EXPECT_EQ(Value(env, "GATEWAY_INTERFACE"), "CGI/1.1");
    EXPECT_EQ(Value(env, "SERVER_PROTOCOL"), "HTTP/1.1");

    // Headers found through the lookup name with "_" read as "-"; a long PATH passes whole.
    const std::string oldPath = std::getenv("PATH");
    // The real PATH stays in front, so programs are still found; the padding is appended until
    // 5000 characters are reached and then cut to exactly that length. oldPath is a copy because
    // setenv may invalidate what getenv returned.
    std::string longPath = oldPath + ":";
    while (longPath.size() < 5000)
        longPath += "/nonexistent/padding";
    longPath.resize(5000);
    ::setenv("PATH", longPath.c_str(), 1);
    const std::vector<std::string> env2 = Environment("Cache-Control: no-cache\r\n");
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(Value(env2, "HTTP_CACHE_CONTROL"), "no-cache");
    EXPECT_EQ(Value(env2, "PATH"), longPath);
}

TEST_F(CGIStand, PathInfoAfterTheScript)
{
    Script("info.php", "<?php echo $_SERVER['PATH_INFO'] ?? '(none)';");
    // The path is divided after the script's name, and the rest reaches PHP with its leading
    // slash.
    const TClientResponse r = Get("/info.php/extra/x");
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "/extra/x");
}

// ---------------------------------------------------------------------------------------------
// Output

TEST_F(CGIStand, OutputHeaderTable)
{
    // A program that prints the file named by PATH_TRANSLATED, so that every byte of the output is
    // the test's own.
    const std::string cat = Base.path().toStdString() + "/cat-cgi";
    // With this program the files written by Script are not PHP: their text is the raw CGI output,
    // headers included.
    WriteFile(cat, "#!/bin/sh\nexec cat \"$PATH_TRANSLATED\"\n");
    ::chmod(cat.c_str(), 0755);
    Program = cat;
    struct Case {
        const char *output;
        int status;
        // A null pointer here means that the content type is not checked for the case.
        const char *contentType;
        const char *body;
    };
    // The rows fix these rules: a status that is no number counts as 200, Location without a
    // status becomes 302, bare line feeds end headers too, values are trimmed, and output without
    // a blank line is all body, sent as text/html. Among the edge values 599 passes, while 199,
    // 600 and 1000 turn into 500.
    const Case cases[] = {
        {"Status: 404 Not Found\r\nContent-Type: text/html\r\n\r\nmissing", 404, "text/html", "missing"},
        {"Status:404\r\n\r\nmissing", 404, nullptr, "missing"},
        {"Status: abc\r\nContent-Type: text/plain\r\n\r\nok", 200, "text/plain", "ok"},
        {"Status: 301 Moved Permanently\r\nLocation: /moved\r\n\r\n", 301, nullptr, ""},
        {"Location: /elsewhere\r\n\r\n", 302, nullptr, ""},
        {"Content-Type:text/plain\nX-One:  1 \n\nLF only", 200, "text/plain", "LF only"},
        {"no blank line at all\r\nstill body", 200, "text/html", "no blank line at all\r\nstill body"},
        // No interim or unknown answer goes out in place of a final one.
        {"Status: 100 Continue\r\n\r\nbody", 500, "text/html", kErrorMsg.c_str()},
        {"Status: 199\r\n\r\nbody", 500, "text/html", kErrorMsg.c_str()},
        {"Status: 1000\r\n\r\nbody", 500, "text/html", kErrorMsg.c_str()},
        {"Status: 600 Odd\r\n\r\nbody", 500, "text/html", kErrorMsg.c_str()},
        {"Status: 599 Edge\r\n\r\nedge", 599, nullptr, "edge"},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string name = "case" + std::to_string(i++) + ".php";
        Script(name, c.output);
        const TClientResponse r = Get("/" + name);
        SCOPED_TRACE(c.output);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Body, c.body);
        if (c.contentType) {
            EXPECT_EQ(r.Header("Content-Type"), c.contentType);
            // The runner's default type must not be added beside the one the program sent.
            EXPECT_EQ(r.Count("Content-Type"), 1);
        }
        EXPECT_EQ(r.Count("Status"), 0) << "the status goes in the status line only";
    }
    // These names count the table's rows from 0, so a row inserted before them shifts the numbers:
    // case3 is the 301, case4 the bare Location and case5 the one with X-One.
    EXPECT_EQ(Get("/case4.php").Header("Location"), "/elsewhere");
    EXPECT_EQ(Get("/case3.php").Header("Location"), "/moved");
    EXPECT_EQ(Get("/case5.php").Header("X-One"), "1");
}

TEST_F(CGIStand, PhpHeadersPassOnInOrderWithOneContentType)
{
    Script("cookies.php", "<?php setcookie('a', '1'); setcookie('b', '2'); header('Content-Type: text/plain'); echo 'c';");
    TClientResponse r = Get("/cookies.php");
    ASSERT_EQ(r.Status, 200);
    // Set-Cookie must stay two separate headers; joined into one, the second cookie would be lost
    // to browsers.
    EXPECT_EQ(r.Count("Set-Cookie"), 2);
    std::vector<std::string> cookies;
    for (const auto &h : r.Headers)
        if (h.first == "Set-Cookie")
            cookies.push_back(h.second);
    ASSERT_EQ(cookies.size(), 2u);
    // Only the start is compared, as PHP may add attributes after the value.
    EXPECT_EQ(cookies[0].substr(0, 3), "a=1");
    EXPECT_EQ(cookies[1].substr(0, 3), "b=2");
    EXPECT_EQ(r.Count("Content-Type"), 1);
    // PHP may append a character set, so just the ten characters of "text/plain" are compared.
    EXPECT_EQ(r.Header("Content-Type").substr(0, 10), "text/plain");

    Script("go.php", "<?php header('Location: /target.php'); ");
    r = Get("/go.php");
    EXPECT_EQ(r.Status, 302);
    EXPECT_EQ(r.Header("Location"), "/target.php");
    // The "Status" header is the CGI way to set the code, and it has to work when sent from PHP as
    // well.
    Script("gone.php", "<?php header('Status: 404 Not Found'); echo 'gone';");
    EXPECT_EQ(Get("/gone.php").Status, 404);
}

TEST_F(CGIStand, HugeOutputIsSpooledAndArrivesWhole)
{
    // The script prints 200 blocks of 1048577 bytes, 209715400 in all, so the output is more than
    // twelve times this limit and cannot stay in memory.
    const uint64_t limit = 16ull * 1024 * 1024;
    Runner.SetOutputMemoryLimit(limit);
    Runner.SetTimeOut(120000);
    // The digit before each block differs from its neighbours', so a block that is lost or swapped
    // with the next one changes the hash.
    Script("big.php", "<?php $s = str_repeat('0123456789abcdef', 65536); for ($i = 0; $i < 200; $i++) echo $i % 10, $s;");
    QCryptographicHash expected(QCryptographicHash::Md5);
    const std::string block = [] {
        std::string s;
        for (int i = 0; i < 65536; ++i)
            s += "0123456789abcdef";
        return s;
    }();
    uint64_t expectedSize = 0;
    // The expected hash is fed block by block; holding the whole text here would spoil the memory
    // figures taken below.
    for (int i = 0; i < 200; ++i) {
        const std::string digit = std::to_string(i % 10);
        expected.addData(QByteArrayView(digit.data(), qsizetype(digit.size())));
        expected.addData(QByteArrayView(block.data(), qsizetype(block.size())));
        expectedSize += 1 + block.size();
    }
    QCryptographicHash got(QCryptographicHash::Md5);
    uint64_t size = 0;
    // Server and client share this process, so output kept in the server's memory shows up in its
    // resident size.
    const long before = ResidentKb();
    long peak = before;
    uint64_t sinceSample = 0;
    // The body is hashed piece by piece as it arrives and not collected; memory is sampled after
    // every 4 MiB received.
    const TClientResponse r = SendRaw(Port, Request("GET", "/big.php", Port), [&](const char *d, size_t n) {
        got.addData(QByteArrayView(d, qsizetype(n)));
        size += n;
        sinceSample += n;
        if (sinceSample >= 4 * 1024 * 1024) {
            sinceSample = 0;
            peak = std::max(peak, ResidentKb());
        }
    }, "127.0.0.1", 120000);
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(size, expectedSize);
    EXPECT_EQ(got.result(), expected.result());
    const long marginKb = 64 * 1024;
    // 16384 kB of limit and 65536 kB of margin allow 81920 kB, well under the 204800 kB that the
    // whole output would take.
    EXPECT_LT(peak - before, long(limit / 1024) + marginKb) << "resident grew from " << before << " kB to " << peak << " kB";
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(CGIStand, DeadlineEndsSleepersAndEndlessPrintersWithTheirWholeGroup)
{
    // The runner's deadline is on the program's clock, so the scripts run as long as the test
    // lets them, however slowly php-cgi starts; alone they would run a minute, or for ever.
    platform::TTestClock clock(0xFFFFF000u); // the count wraps during the run
    platform::TClockGuard guard(clock);
    // The count starts 4096 below its wrap and the deadline lies 5000 ahead, so the elapsed time
    // must come out right across zero: after 4999 the count reads 903.
    Runner.SetTimeOut(5000);
    const std::string pidFile = Base.path().toStdString() + "/pid";
    // The shell's background sleep is a second process with its output redirected, so exec returns
    // at once. Ending PHP alone would leave it running, which the group check below would notice.
    Script("sleep.php", "<?php file_put_contents('" + pidFile + "', getmypid()); exec('sleep 60 > /dev/null 2>&1 &'); sleep(60);");
    // Prints without a pause, so a deadline that started again with every piece of output would
    // not be reached.
    Script("loop.php", "<?php file_put_contents('" + pidFile + "', getmypid()); while (true) { echo str_repeat('x', 100), \"\\n\"; flush(); }");
    for (const char *script : {"/sleep.php", "/loop.php"}) {
        SCOPED_TRACE(script);
        // Without this the second round would find the first script's number and go on before its
        // own script had started.
        std::remove(pidFile.c_str());
        // Get blocks until the answer comes, and this thread is needed to move the clock
        // meanwhile.
        auto response = std::async(std::launch::async, [&] { return Get(script); });
        pid_t pid = 0;
        // An absent or still empty file converts to 0, so the wait ends only when a real process
        // number is there.
        ASSERT_TRUE(WaitFor([&] { return (pid = std::atoi(ReadFile(pidFile).c_str())) > 0; }, 60000))
            << "the script never started";
        // A millisecond short of the deadline the script still runs, however often the runner looks.
        clock.Advance(4999);
        const unsigned reads = clock.Reads();
        // Three more looks at the clock after the advance show that the runner has seen the new
        // time and still let the script run; without them the next check could pass too early.
        ASSERT_TRUE(WaitFor([&] { return clock.Reads() >= reads + 3; }, 60000));
        EXPECT_EQ(response.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        // The script's own number serves as the group's number, so this relies on the runner
        // starting PHP as the leader of a group.
        EXPECT_GT(LiveProcessesInGroup(pid), 0);
        // Brings the total to exactly 5000: the deadline is reached at equality, not one step
        // later.
        clock.Advance(1);
        ASSERT_EQ(response.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const TClientResponse r = response.get();
        EXPECT_EQ(r.Status, 500);
        EXPECT_EQ(r.Body, kTimeOutMsg);
        // Polled, because the processes may take a moment to disappear after the answer has been
        // sent.
        EXPECT_TRUE(WaitFor([&] { return LiveProcessesInGroup(pid) == 0; }, 10000)) << "group " << pid << " still alive";
    }
}

TEST_F(CGIStand, LargePostToAScriptThatNeverReadsIsAnsweredWithinTheDeadline)
{
    Runner.SetTimeOut(1000);
    Script("ignore.php", "<?php sleep(10);");
    Script("quick.php", "<?php echo 'done';");
    // 50 MiB is far more than a pipe holds, so a runner that wrote the whole body before it looked
    // at the deadline would hang on a script that does not read.
    const std::string body(50 * 1024 * 1024, 'z');
    for (const char *script : {"/ignore.php", "/quick.php"}) {
        SCOPED_TRACE(script);
        // The quick script only has to start in time, which a loaded machine may delay.
        Runner.SetTimeOut(std::string(script) == "/quick.php" ? 10000 : 1000);
        const TClientResponse r =
            SendRaw(Port, Request("POST", script, Port, "Content-Type: application/octet-stream\r\n", body));
        // This script ends without asking for the body; its answer must go out all the same, and
        // the unread input must not turn it into an error.
        if (std::string(script) == "/quick.php") {
            EXPECT_EQ(r.Status, 200);
            EXPECT_EQ(r.Body, "done");
        } else {
            EXPECT_EQ(r.Status, 500);
            EXPECT_EQ(r.Body, kTimeOutMsg);
        }
    }
}

TEST_F(CGIStand, CrashMissingProgramAndErrorOutput)
{
    // Atomic because the hooks run while requests are handled, outside the test's own thread.
    std::atomic<int> before{0}, after{0};
    Runner.SetBeforeExecute(TMethod("before", std::any(std::function<TidCGIRunner::TNotifyProc>([&](QObject *) { ++before; }))));
    Runner.SetAfterExecute(TMethod("after", std::any(std::function<TidCGIRunner::TNotifyProc>([&](QObject *) { ++after; }))));

    // The text is flushed before the crash, yet the client must get the error page alone and no
    // part of it. The final sleep only keeps the script from ending normally first.
    Script("crash.php", "<?php echo 'partial'; flush(); posix_kill(posix_getpid(), SIGSEGV); sleep(5);");
    TClientResponse r = Get("/crash.php");
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Body, kErrorMsg);

    // Three different ways to the error output; the exact body and the header loop below show that
    // none of them reaches the client.
    Script("stderr.php", "<?php fwrite(fopen('php://stderr', 'w'), \"SECRET-STDERR\\n\"); error_log('SECRET-LOG'); trigger_error('SECRET-NOTICE'); echo 'ok';");
    r = Get("/stderr.php");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "ok");
    for (const auto &h : r.Headers)
        EXPECT_EQ(h.second.find("SECRET"), std::string::npos) << h.first;

    // A program that cannot be started is answered with the time-out text, unlike the crash above,
    // which gives the internal error.
    Program = Base.path().toStdString() + "/no-such-php-cgi";
    r = Get("/stderr.php");
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Body, kTimeOutMsg);

    // Both hooks run once for each request, so the crash and the missing program count like the
    // normal answer.
    EXPECT_EQ(before.load(), 3);
    EXPECT_EQ(after.load(), 3);
}

// ---------------------------------------------------------------------------------------------
// Traversal

TEST_F(CGIStand, PathsOutsideTheRootAreDeniedAndNothingRuns)
{
    const std::string base = Base.path().toStdString();
    // The file proves that a script ran even if its output was held back, which the response alone
    // could not show.
    const std::string marker = base + "/ran";
    const std::string outsider = "<?php file_put_contents('" + marker + "', 'x'); echo 'SECRET';";
    WriteFile(base + "/secret.php", outsider);
    WriteFile(base + "/x.php", outsider);
    std::filesystem::create_directories(Root + "/sub");
    // "root2" begins with the root's own name, so a comparison of prefixes without a separator
    // would take it for a folder inside the root.
    std::filesystem::create_directories(base + "/root2");
    WriteFile(base + "/root2/s.php", outsider);
    // The link itself lies in the root and only its target is outside, so the path has to be
    // resolved before it is judged.
    std::filesystem::create_symlink(base + "/secret.php", Root + "/link.php");
    // Covers a plain climb, the same with encoded dots, one that first goes down a folder, the
    // link, and the neighbour with the similar name.
    for (const char *target : {"/../secret.php", "/%2e%2e/secret.php", "/sub/../../x.php", "/link.php", "/../root2/s.php"}) {
        SCOPED_TRACE(target);
        const TClientResponse r = Get(target);
        EXPECT_EQ(r.Status, 403);
        EXPECT_NE(r.Body.find("<h1>Access denied</h1>\r\nYou do not have sufficient priviligies"), std::string::npos);
        EXPECT_EQ(r.Body.find("SECRET"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    // An encoded zero byte makes the request malformed, which is a different answer from a path
    // that is denied.
    EXPECT_EQ(Get("/a%00.php").Status, 400);

    // Inside the root a link to a script in the root is fine.
    Script("real.php", "<?php echo 'inside';");
    std::filesystem::create_symlink(Root + "/real.php", Root + "/alias.php");
    // What counts is where the link ends, not that it is a link.
    EXPECT_EQ(Get("/alias.php").Body, "inside");
}

// ---------------------------------------------------------------------------------------------
// Server and process

TEST_F(CGIStand, ListensOnTheGivenAddressOnlyAndAPortInUseFailsClearly)
{
    // On Linux this second loopback address reaches the same machine, so a server bound to all
    // addresses would accept the connection.
    const int fd = Connect("127.0.0.2", Port, 2000);
    // Saved at once, since closing the socket may overwrite errno.
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(err, ECONNREFUSED);

    THttpServer second;
    try {
        second.Start("127.0.0.1", Port);
        FAIL() << "a second server started on a port in use";
    } catch (const EHttpServerError &e) {
        // The message must name both the reason and the port, because it is what the user gets to
        // read.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("in use"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QString::number(Port))) << e.what();
    }
    EXPECT_FALSE(second.Active());
}

TEST_F(CGIStand, OnlyLoopbackHostNamesReachTheHandler)
{
    Script("ok.php", "<?php echo 'ok';");
    const std::string p = std::to_string(Port);
    struct Case {
        std::string host;
        int status;
    };
    // The whole name is compared, without regard to case and with an optional port, so a foreign
    // name that merely starts with "localhost" is refused. A browser sends the name it was given,
    // even when that name resolves to this machine.
    const Case cases[] = {{"evil.example", 403}, {"evil.example:" + p, 403}, {"localhost.evil.example", 403},
                          {"127.0.0.1:" + p, 200}, {"LOCALHOST", 200}, {"[::1]:" + p, 200}, {"127.0.0.1", 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        const TClientResponse r =
            SendRaw(Port, "GET /ok.php HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(r.Status, c.status);
    }
    // HTTP/1.0 does not require a Host header, so a request without one is still served.
    EXPECT_EQ(SendRaw(Port, "GET /ok.php HTTP/1.0\r\n\r\n").Body, "ok");
}

TEST_F(CGIStand, BodiesAboveTheLimitGet413)
{
    Server.SetMaxBodySize(1000);
    Script("in.php", "<?php echo strlen(file_get_contents('php://input'));");
    // The limit is inclusive: 1000 bytes pass and 1001 give 413.
    EXPECT_EQ(SendRaw(Port, Request("POST", "/in.php", Port, "Content-Type: text/plain\r\n", std::string(1000, 'a'))).Body, "1000");
    EXPECT_EQ(SendRaw(Port, Request("POST", "/in.php", Port, "Content-Type: text/plain\r\n", std::string(1001, 'a'))).Status, 413);
    std::string chunked = "POST /in.php HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
    // "190" is hexadecimal for 400. Three chunks make 1200 bytes with no length announced and each
    // below the limit, so the server has to add them up as they arrive.
    for (int i = 0; i < 3; ++i)
        chunked += "190\r\n" + std::string(400, 'b') + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(SendRaw(Port, chunked).Status, 413);
}

TEST_F(CGIStand, ConcurrentRequestsRunSideBySide)
{
    Script("slow.php", "<?php $a = microtime(true); usleep(1000000); printf('n=%s %.6f %.6f', $_GET['n'], $a, microtime(true));");
    std::vector<std::string> bodies(20);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector that is already full size, so no lock is
    // needed; the results are read after the joins.
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] { bodies[size_t(i)] = Get("/slow.php?n=" + std::to_string(i)).Body; });
    for (std::thread &t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::pair<double, double>> spans;
    for (int i = 0; i < 20; ++i) {
        const std::string &b = bodies[size_t(i)];
        // The blank at the end keeps "n=1 " from matching the answer of request 10, so mixed-up
        // answers are found.
        const std::string tag = "n=" + std::to_string(i) + " ";
        ASSERT_EQ(b.rfind(tag, 0), 0u) << b;
        double from = 0, to = 0;
        ASSERT_EQ(std::sscanf(b.c_str() + tag.size(), "%lf %lf", &from, &to), 2) << b;
        spans.emplace_back(from, to);
    }
    // How many scripts were sleeping at the same moment: one at a time would give 1.
    int most = 0;
    for (const auto &s : spans) {
        int now = 0;
        // Counts the scripts running at the moment s began, s itself included. The largest overlap
        // is always reached at some start, so testing the starts is enough.
        for (const auto &o : spans)
            now += o.first <= s.first && s.first < o.second;
        most = std::max(most, now);
    }
    // The bound is well below 20, as the starts may be spread out on a busy machine; strictly
    // serial handling would give 1.
    EXPECT_GE(most, 5) << "requests ran one after another";
    std::printf("20 requests in %.2f s, up to %d at once\n", seconds, most);
}

TEST_F(CGIStand, ChildSeesNoIniOfTheCurrentFolderAndNoSocketOfTheServer)
{
    // A php.ini in the editor's current folder would prepend code to every script.
    const std::string cwdDir = Base.path().toStdString() + "/cwd";
    std::filesystem::create_directories(cwdDir);
    WriteFile(cwdDir + "/prepend.php", "<?php echo 'INJECTED';");
    WriteFile(cwdDir + "/php.ini", "auto_prepend_file=" + cwdDir + "/prepend.php\n");
    Script("plain.php", "<?php echo 'plain';");
    {
        // The planted file works when php-cgi starts in that folder...
        platform::TSpawnOptions o;
        // This direct start is the control: without proof that the planted file works, the check
        // through the runner could pass for the wrong reason.
        o.Program = Program;
        o.Arguments = {Root + "/plain.php"};
        o.WorkingFolder = cwdDir;
        platform::TChildProcess child(o);
        // Closing the input gives the program an end of file, so it cannot wait for a body.
        child.CloseInput();
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{child.OutputFd(), POLLIN, 0};
            ASSERT_GT(::poll(&p, 1, 10000), 0);
            const ssize_t n = ::read(child.OutputFd(), buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
        ASSERT_NE(out.find("INJECTED"), std::string::npos) << out;
    }
    // ...but not through the runner, whatever the current folder.
    const std::filesystem::path old = std::filesystem::current_path();
    // The current folder belongs to the whole process and so to the server too. It is set back
    // straight after the request, before the temporary folder is removed.
    std::filesystem::current_path(cwdDir);
    const TClientResponse r = Get("/plain.php");
    std::filesystem::current_path(old);
    EXPECT_EQ(r.Body, "plain");

    // Lists each open descriptor with its target; the "@" silences the one that scandir itself had
    // open and that is gone by now.
    Script("fds.php", "<?php foreach (scandir('/proc/self/fd') as $f) if ($f[0] != '.') echo $f, ' ', @readlink(\"/proc/self/fd/$f\"), \"\\n\";");
    const TClientResponse fds = Get("/fds.php");
    ASSERT_EQ(fds.Status, 200);
    // Shows that the listing worked and that the input is a pipe; only then does the absence of a
    // socket below mean anything.
    EXPECT_NE(fds.Body.find("0 pipe:"), std::string::npos) << fds.Body;
    EXPECT_EQ(fds.Body.find("socket:"), std::string::npos) << fds.Body;
}

TEST_F(CGIStand, ProgramPathWithABlankRuns)
{
    const std::string dir = Base.path().toStdString() + "/dir with blank";
    std::filesystem::create_directories(dir);
    // A link is enough to get a path with a blank in both the folder and the file name. Were the
    // path split at blanks, the start would fail.
    std::filesystem::create_symlink(Program, dir + "/php cgi");
    Program = dir + "/php cgi";
    Script("ok.php", "<?php echo 'ran';");
    const TClientResponse r = Get("/ok.php");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "ran");
}


TEST_F(CGIStand, AClientLeavingInTheMiddleOfASpooledBodyHarmsNothing)
{
    // The script sends 64 MiB against this 1 MiB limit, so the body is in a spool file when the
    // client leaves.
    Runner.SetOutputMemoryLimit(1024 * 1024);
    Runner.SetTimeOut(60000);
    Script("big.php", "<?php $s = str_repeat('y', 1048576); for ($i = 0; $i < 64; $i++) echo $s;");
    Script("ok.php", "<?php echo 'still here';");
    const int fd = Connect("127.0.0.1", Port, 30000);
    ASSERT_GE(fd, 0);
    const std::string req = Request("GET", "/big.php", Port);
    // MSG_NOSIGNAL turns a closed connection into an error code; otherwise SIGPIPE would end the
    // test program.
    ASSERT_EQ(::send(fd, req.data(), req.size(), MSG_NOSIGNAL), ssize_t(req.size()));
    char buf[65536];
    ssize_t got = 0;
    // Stops after 256 KiB, so the answer has clearly begun and by far the greater part is still
    // unsent at the close.
    while (got < 4 * 65536) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0);
        got += n;
    }
    ::close(fd);   // the browser tab is closed mid-download
    EXPECT_EQ(Get("/ok.php").Body, "still here");
}

// ---------------------------------------------------------------------------------------------
// Attacks: smuggling, path tricks, slow clients, floods. After each the server still answers.

namespace {

// Sends Raw on a connection of its own and reads everything until the server closes it (or
// 30 s pass without a byte).
std::string Exchange(uint16_t port, const std::string &raw)
{
    const int fd = Connect("127.0.0.1", port, 30000);
    // The empty result makes the caller's comparison of the status fail, so a lost connection is
    // not overlooked.
    if (fd < 0)
        return {};
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string all;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buf, size_t(n));
    }
    ::close(fd);
    return all;
}

int CountOf(const std::string &text, const std::string &what)
{
    int n = 0;
    // Moves on by one character, so overlapping places count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Whether the server closed Fd (an end or a reset), waiting up to 30 s.
bool ClosedByServer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // poll reports a closed or reset connection as ready to read, so a time-out means that it is
    // still open.
    if (::poll(&p, 1, 30000) <= 0)
        return false;
    char c;
    // 0 is an orderly end and a negative value a reset; a byte of data would mean that the server
    // is still talking.
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

} // namespace

TEST_F(CGIStand, BodiesFramedTwoWaysAreNotSmuggled)
{
    Script("ok.php", "<?php echo 'ok';");
    const std::string marker = Root + "/smuggled";
    Script("smuggle.php", "<?php touch('" + marker + "'); echo 'SMUGGLED';");
    // A complete request placed right after the first body. If the server misjudged where that
    // body ends, or kept the connection open, this would be run as the next request.
    const std::string pipelined = "GET /smuggle.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    struct Case {
        const char *what;
        std::string request;
        int status;
    };
    // In the first case a length of 3 would leave the pipelined request standing alone. In the
    // second the length 5 covers only "3", its line end and "ab", so the chunked framing has to
    // decide and gives "abc".
    const Case cases[] = {
        {"two lengths that disagree",
         "POST /ok.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabc" + pipelined, 400},
        {"a length and a chunked body",
         "POST /ok.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n" + pipelined, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = Exchange(Port, c.request);
        // Twelve characters hold the protocol, a blank and the three digits of the status.
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << answer;
        EXPECT_EQ(CountOf(answer, "HTTP/1.1 "), 1) << "the connection ends after the answer: " << answer;
        EXPECT_EQ(answer.find("SMUGGLED"), std::string::npos);
    }
    // Checked besides the answers, as a script could have run without its output being sent.
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Two equal lengths are one length.
    const std::string same = Exchange(Port, "POST /ok.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                            "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab");
    EXPECT_EQ(same.substr(0, 12), "HTTP/1.1 200") << same;
    EXPECT_EQ(Get("/ok.php").Body, "ok");
}

TEST_F(CGIStand, OnlyFilesNamedPhpRunAsScripts)
{
    Script("notes.txt", "<?php echo 'RAN NOTES';");
    // Prints both halves of the divided path, so the table can tell where the cut was made.
    Script("info.php", "<?php echo ($_SERVER['SCRIPT_NAME'] ?? '-') . '|' . ($_SERVER['PATH_INFO'] ?? '-');");
    // A folder may carry a script's name: asked for directly it is not found, but the search has
    // to go through it to reach the file inside.
    std::filesystem::create_directories(Root + "/dir.php");
    Script("dir.php/inner.php", "<?php echo 'inner|' . ($_SERVER['PATH_INFO'] ?? '-');");
    Script("UPPER.PHP", "<?php echo 'upper';");
    struct Case {
        const char *target;
        int status;
        const char *body;
    };
    // The path is cut at the first real file, not at the last ".php": "/info.php/a/b.php" runs
    // info.php with "/a/b.php" as the rest. If that file has another extension, as notes.txt does,
    // nothing runs although the path goes on to a ".php".
    const Case cases[] = {
        {"/notes.txt/x.php", 404, "<H1><center>Script not found</center></H1>"},
        {"/notes.txt/.php", 404, "<H1><center>Script not found</center></H1>"},
        {"/missing.php", 404, "<H1><center>Script not found</center></H1>"},
        {"/dir.php", 404, "<H1><center>Script not found</center></H1>"},
        {"/info.php", 200, "/info.php|"},
        {"/info.php/a/b.php", 200, "/info.php|/a/b.php"},
        {"/dir.php/inner.php/x", 200, "inner|/x"},
        {"/UPPER.PHP", 200, "upper"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const TClientResponse r = Get(c.target);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Body, c.body);
    }
}

TEST_F(CGIStand, ALargeBodyIsSpooledToAFileAndArrivesWhole)
{
    Server.SetBodyMemoryLimit(64 * 1024);
    std::atomic<int> inFile{0};
    auto runner = [this, &inFile](const THttpRequest &rq, THttpResponse &rs) {
        // A spooled body comes as an open descriptor with the text left empty; the count proves
        // that this way was really taken.
        if (rq.BodyFile >= 0 && rq.Body.empty())
            ++inFile;
        Runner.Execute(QString::fromStdString(Program), rq, rs, QString::fromStdString(Root), QString());
    };
    // The handler is exchanged while the server is stopped, and the new start gets a new port.
    Server.Stop();
    Server.SetHandler(runner);
    Server.Start("127.0.0.1", 0);
    Port = Server.Port();
    Script("sum.php", "<?php $in = file_get_contents('php://input'); echo strlen($in), ' ', md5($in), ' ', $_GET['q'] ?? '-';");
    // 3145745 bytes, 17 more than a whole number of 64 KiB blocks, so a short last block has to
    // arrive as well.
    std::string data(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 rng(11);
    for (char &c : data)
        c = char('a' + rng() % 26);
    TClientResponse r = SendRaw(Port, Request("POST", "/sum.php?q=1", Port, "Content-Type: text/plain\r\n", data));
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(r.Body, std::to_string(data.size()) + " " + Md5(data) + " 1");
    EXPECT_EQ(inFile.load(), 1);
    // A small body stays in memory.
    r = SendRaw(Port, Request("POST", "/sum.php", Port, "Content-Type: text/plain\r\n", "abc"));
    EXPECT_EQ(r.Body, "3 " + Md5("abc") + " -");
    // Still 1, so the small body did not go through a file.
    EXPECT_EQ(inFile.load(), 1);
}

TEST_F(CGIStand, AClientTricklingItsHeadIsCutOffAtTheHeadTimeOut)
{
    platform::TTestClock clock(5000);
    platform::TClockGuard guard(clock);
    Server.Stop();
    // Measured on the test clock, so the 20 seconds pass only when the test advances it.
    Server.SetHeadTimeOut(20000);
    Server.Start("127.0.0.1", 0);
    Port = Server.Port();
    Script("ok.php", "<?php echo 'ok';");

    const int slow = Connect("127.0.0.1", Port, 30000);
    ASSERT_GE(slow, 0);
    // Ends in the middle of a header name, so the head stays incomplete however long the server
    // waits.
    const std::string part = "GET /ok.php HTTP/1.1\r\nHo";
    ASSERT_EQ(::send(slow, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    // Connections are taken in order: once a later one is answered, the slow one's time runs.
    EXPECT_EQ(Get("/ok.php").Body, "ok");
    // The server's own idle time-out starts again with every byte, so a byte now and then
    // would hold it open for ever.
    clock.Advance(15000);
    // This byte at 15000 must not start the time again: the advance to 20001 below passes the
    // limit counted from the beginning.
    ASSERT_EQ(::send(slow, "s", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(Get("/ok.php").Body, "ok") << "a normal client is served meanwhile";
    EXPECT_EQ(Server.SlowClientsClosed(), 0u);
    clock.Advance(5001);
    // Waits for the closing because the server notices the new time in its own thread.
    EXPECT_TRUE(ClosedByServer(slow));
    ::close(slow);
    EXPECT_EQ(Server.SlowClientsClosed(), 1u);
    EXPECT_EQ(Get("/ok.php").Body, "ok");
}

TEST_F(CGIStand, AFloodOfSlowClientsLeavesRoomForANormalOne)
{
    Server.Stop();
    Server.SetConnectionLimit(16);
    Server.Start("127.0.0.1", 0);
    Port = Server.Port();
    Script("ok.php", "<?php echo 'ok';");
    std::vector<int> slow;
    // Each client sends the request line but no blank line, so 40 unfinished heads compete for 16
    // places.
    for (int i = 0; i < 40; ++i) {
        const int fd = Connect("127.0.0.1", Port, 30000);
        ASSERT_GE(fd, 0);
        const std::string part = "GET /ok.php HTTP/1.1\r\n";
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    // Comes last, when the places are already taken, so it can be served only if slow clients are
    // closed for it.
    const TClientResponse r = Get("/ok.php");
    EXPECT_TRUE(r.Received);
    EXPECT_EQ(r.Body, "ok");
    // 40 - 16 + 2 is 26, so at most 14 of the slow clients are left by the time the normal one has
    // its answer.
    EXPECT_GE(Server.SlowClientsClosed(), 40u - 16u + 2u);
    // The oldest gave way first.
    EXPECT_TRUE(ClosedByServer(slow.front()));
    // The test's own ends need closing even where the server has already closed its side.
    for (int fd : slow)
        ::close(fd);
}
