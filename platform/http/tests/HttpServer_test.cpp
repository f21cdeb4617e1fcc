// The server's threads: a handler that is held does not keep other connections from being
// answered, handlers run side by side, and Stop returns only after every handler has ended; what
// the direct handler answers on the polling thread and what it leaves to the pool; and the size
// of head a connection's buffer takes.
#include "HandlerPool.h"
#include "HttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform::http;

namespace {

// Requests to "/hold" wait in the handler until Release; every other path is answered at once.
// The log keeps the order in which things happened.
struct THeldHandlers {
    std::mutex Lock;
    std::condition_variable Changed;
    int Holding = 0;
    bool Released = false;
    std::vector<std::string> Log;

    void Note(const std::string &Event)
    {
        std::lock_guard lock(Lock);
        Log.push_back(Event);
    }

    void Handle(const THttpRequest &Request, THttpResponse &Response)
    {
        if (Request.Path == "/hold") {
            std::unique_lock lock(Lock);
            ++Holding;
            Changed.notify_all();
            Changed.wait(lock, [this] { return Released; });
            Log.push_back("hold handler ends");
        }
        Response.SetBody("answer to " + Request.Path);
    }

    void WaitHolding(int Count)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Holding >= Count; });
    }

    void Release()
    {
        std::lock_guard lock(Lock);
        Released = true;
        Changed.notify_all();
    }
};

// The whole raw Request on a new connection; everything the server sends until it closes.
std::string Exchange(uint16_t Port, const std::string &Request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(Port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return "connect failed";
    }
    if (::send(fd, Request.data(), Request.size(), MSG_NOSIGNAL) != ssize_t(Request.size())) {
        ::close(fd);
        return "send failed";
    }
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, size_t(n));
    ::close(fd);
    return answer;
}

// One request on a new connection with the Extra head lines; the whole answer, read until the
// server closes.
std::string FetchWith(uint16_t Port, const std::string &Path, const std::string &Extra)
{
    return Exchange(Port, "GET " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + Extra + "\r\n");
}

std::string Fetch(uint16_t Port, const std::string &Path) { return FetchWith(Port, Path, {}); }

bool Answered(const std::string &Answer, const std::string &Path)
{
    return Answer.rfind("HTTP/1.1 200", 0) == 0 && Answer.find("\r\n\r\nanswer to " + Path) != std::string::npos;
}

} // namespace

TEST(HttpServerThreads, HeldHandlersKeepNoOtherConnectionWaiting)
{
    THeldHandlers held;
    THttpServer server;
    server.SetHandler([&](const THttpRequest &Request, THttpResponse &Response) { held.Handle(Request, Response); });
    server.Start("127.0.0.1", 0);

    // More held at once than a small fixed pool would have threads.
    constexpr int kHeld = 6;
    std::vector<std::string> heldAnswers(kHeld);
    std::vector<std::thread> clients;
    for (int i = 0; i < kHeld; ++i)
        clients.emplace_back([&, i] {
            heldAnswers[size_t(i)] = Fetch(server.Port(), "/hold");
            held.Note("hold answered");
        });
    held.WaitHolding(kHeld);

    for (const std::string path : {"/one", "/two", "/three"}) {
        const std::string answer = Fetch(server.Port(), path);
        EXPECT_TRUE(Answered(answer, path)) << answer;
        held.Note(path + " answered");
    }
    held.Release();
    for (std::thread &t : clients)
        t.join();
    for (const std::string &answer : heldAnswers)
        EXPECT_TRUE(Answered(answer, "/hold")) << answer;

    const std::vector<std::string> &log = held.Log;
    ASSERT_EQ(log.size(), size_t(3 + 2 * kHeld));
    EXPECT_EQ(log[0], "/one answered");
    EXPECT_EQ(log[1], "/two answered");
    EXPECT_EQ(log[2], "/three answered");
    server.Stop();
}

TEST(HttpServerThreads, StopReturnsOnlyAfterTheRunningHandlerEnded)
{
    THeldHandlers held;
    THttpServer server;
    server.SetHandler([&](const THttpRequest &Request, THttpResponse &Response) { held.Handle(Request, Response); });
    server.Start("127.0.0.1", 0);
    const uint16_t port = server.Port();
    std::string heldAnswer;
    std::thread client([&] { heldAnswer = Fetch(port, "/hold"); });
    held.WaitHolding(1);

    std::thread stopper([&] {
        server.Stop();
        held.Note("stop returned");
    });
    held.Release();
    stopper.join();
    client.join();
    ASSERT_EQ(held.Log.size(), 2u);
    EXPECT_EQ(held.Log[0], "hold handler ends");
    EXPECT_EQ(held.Log[1], "stop returned");
    EXPECT_FALSE(server.Active());
    // The handler's answer is either sent or cut off by the stop, never half a head.
    if (!heldAnswer.empty()) {
        EXPECT_TRUE(Answered(heldAnswer, "/hold")) << heldAnswer;
    }
}

TEST(HttpServerThreads, HandlerPoolReusesIdleThreadsAndTakesNothingAfterStop)
{
    THandlerPool pool(2);
    std::mutex lock;
    std::condition_variable done;
    int finished = 0;
    // One after another: the thread of the first job takes every later one.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool.Post([&] {
            std::lock_guard l(lock);
            ++finished;
            done.notify_all();
        }));
        std::unique_lock l(lock);
        done.wait(l, [&] { return finished == i + 1; });
        l.unlock();
        // Back in the pool before the next job comes.
        while (pool.IdleThreads() != 1)
            std::this_thread::yield();
    }
    EXPECT_EQ(pool.ThreadsStarted(), 1u);
    pool.Stop();
    bool ran = false;
    EXPECT_FALSE(pool.Post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(HttpServerThreads, AHeadTooLargeForTheConnectionBufferIsRefusedWithoutReachingTheHandler)
{
    std::atomic<int> calls{0};
    THttpServer server;
    server.SetHandler([&](const THttpRequest &Request, THttpResponse &Response) {
        ++calls;
        Response.SetBody("answer to " + Request.Path);
    });
    server.Start("127.0.0.1", 0);
    struct TCase {
        size_t CookieSize;
        bool Served;
    };
    for (const TCase &c : {TCase{8 * 1024, true}, TCase{40 * 1024, false}}) {
        const int before = calls.load();
        const std::string answer = FetchWith(server.Port(), "/page", "Cookie: a=" + std::string(c.CookieSize, 'b') + "\r\n");
        if (c.Served) {
            EXPECT_TRUE(Answered(answer, "/page")) << answer.substr(0, 200);
            EXPECT_EQ(calls.load(), before + 1);
        } else {
            EXPECT_EQ(answer.rfind("HTTP/1.1 4", 0), 0u) << answer.substr(0, 200);
            EXPECT_EQ(calls.load(), before);
        }
    }
    server.Stop();
}

TEST(HttpServerThreads, AHeldHandlerDoesNotDelayWhatTheDirectHandlerAnswers)
{
    THeldHandlers held;
    std::mutex threadsLock;
    std::vector<std::thread::id> directThreads;
    THttpServer server;
    server.SetHandler([&](const THttpRequest &Request, THttpResponse &Response) { held.Handle(Request, Response); });
    server.SetDirectHandler([&](const THttpRequest &Request, THttpResponse &Response) {
        {
            std::lock_guard lock(threadsLock);
            directThreads.push_back(std::this_thread::get_id());
        }
        if (Request.Path == "/hold")
            return false;
        Response.SetBody("direct answer to " + Request.Path);
        return true;
    });
    server.Start("127.0.0.1", 0);

    std::string heldAnswer;
    std::thread client([&] {
        heldAnswer = Fetch(server.Port(), "/hold");
        held.Note("hold answered");
    });
    held.WaitHolding(1);
    for (const std::string path : {"/style.css", "/missing"}) {
        const std::string answer = Fetch(server.Port(), path);
        EXPECT_NE(answer.find("\r\n\r\ndirect answer to " + path), std::string::npos) << answer;
        held.Note(path + " answered");
    }
    held.Release();
    client.join();
    server.Stop();

    EXPECT_TRUE(Answered(heldAnswer, "/hold")) << heldAnswer;
    const std::vector<std::string> expected{"/style.css answered", "/missing answered", "hold handler ends",
                                            "hold answered"};
    EXPECT_EQ(held.Log, expected);
    // Every direct call ran on the one polling thread, none on a pool thread or the client's.
    ASSERT_EQ(directThreads.size(), 3u);
    EXPECT_EQ(directThreads[1], directThreads[0]);
    EXPECT_EQ(directThreads[2], directThreads[0]);
}

TEST(HttpServerThreads, WhatTheDirectHandlerLeavesOrCannotTakeReachesTheHandler)
{
    std::atomic<int> directCalls{0};
    THttpServer server;
    server.SetBodyMemoryLimit(64);
    server.SetHandler([&](const THttpRequest &Request, THttpResponse &Response) {
        Response.SetBody("pool answer to " + Request.Path + " with " + std::to_string(Request.BodySize()) + " bytes");
    });
    server.SetDirectHandler([&](const THttpRequest &Request, THttpResponse &Response) {
        ++directCalls;
        if (Request.Path == "/throw")
            throw std::runtime_error("broken");
        if (Request.Path == "/script")
            return false;
        Response.SetBody("direct answer to " + Request.Path);
        return true;
    });
    server.Start("127.0.0.1", 0);
    const auto post = [](const std::string &Path, size_t Size) {
        return "POST " + Path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: " +
               std::to_string(Size) + "\r\n\r\n" + std::string(Size, 'p');
    };
    struct TCase {
        std::string Request;
        std::string Answer; // the start of the answer's body, or of the answer for an error
        int DirectCalls;    // calls of the direct handler the request makes
    };
    const TCase cases[] = {
        {post("/page", 10), "\r\n\r\ndirect answer to /page", 1},
        {post("/script", 10), "\r\n\r\npool answer to /script with 10 bytes", 1},
        // A body kept in a file: the direct handler is not asked.
        {post("/page", 100), "\r\n\r\npool answer to /page with 100 bytes", 0},
        {post("/throw", 10), "HTTP/1.1 500", 1},
    };
    for (const TCase &c : cases) {
        const int before = directCalls.load();
        const std::string answer = Exchange(server.Port(), c.Request);
        EXPECT_NE(answer.find(c.Answer), std::string::npos) << c.Request.substr(0, 30) << "\n" << answer;
        EXPECT_EQ(directCalls.load() - before, c.DirectCalls) << c.Request.substr(0, 30);
    }
    server.Stop();
}
