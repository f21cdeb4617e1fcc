// Requests per second and time to first byte of a PHP page through the built-in server and the
// CGI runner, against PHP's own development server on the same folder, and the cost of starting
// php-cgi directly on the same script (the part of a request that is not ours).

#include "CGIRunner.h"
#include "HttpServer.h"
#include "PhpPeerServer.h"
#include "Spawn.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::http::THttpRequest;
using platform::http::THttpResponse;
using platform::http::THttpServer;
using Clock = std::chrono::steady_clock;

using namespace benchpeer;

namespace {

// The document root with the two scripts, made once and removed at exit.
struct TRoot {
    std::string Path = platform::MakePrivateFolder("yjb-bench-");
    TRoot()
    {
        std::ofstream(Path + "/ok.php") << "<?php echo 'ok';";
        std::ofstream(Path + "/big.php") << "<?php $s = str_repeat('x', 1048576); for ($i = 0; $i < 10; $i++) echo $s;";
        // A CGI program far cheaper to start than php-cgi, so that our own share shows.
        std::ofstream(Path + "/tiny-cgi") << "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\nok'\n";
        ::chmod((Path + "/tiny-cgi").c_str(), 0755);
    }
    ~TRoot() { platform::RemoveFolderTree(Path); }
};

const std::string &Root()
{
    static const TRoot root;
    return root.Path;
}

struct TOurs {
    THttpServer Server;
    TidCGIRunner Runner;
    std::string Program = Find({"php-cgi8.2", "php-cgi"});
    TOurs()
    {
        Runner.SetServer(&Server);
        Server.SetHandler([this](const THttpRequest &rq, THttpResponse &rs) {
            const std::string program = rq.Path == "/tiny.php" ? Root() + "/tiny-cgi" : Program;
            Runner.Execute(QString::fromStdString(program), rq, rs, QString::fromStdString(Root()), QString());
        });
        Server.Start("127.0.0.1", 0);
    }
};

uint16_t OurPort()
{
    static TOurs ours;
    return ours.Server.Port();
}

uint16_t PeerPort()
{
    return PhpPeerPort(Root());
}

// One GET; returns the body size, and the time to the first byte of the answer in *ttfb.
size_t Fetch(uint16_t port, const char *path, double *ttfb = nullptr)
{
    const int fd = Connect(port);
    if (fd < 0)
        throw std::runtime_error("connect failed");
    const std::string req = std::string("GET ") + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    const auto start = Clock::now();
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    static thread_local char buf[65536];
    size_t total = 0;
    bool first = true;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (first && ttfb)
            *ttfb = std::chrono::duration<double>(Clock::now() - start).count();
        first = false;
        total += size_t(n);
    }
    ::close(fd);
    return total;
}

void Requests(benchmark::State &state, uint16_t (*port)())
{
    const uint16_t p = port();
    for (auto _ : state)
        benchmark::DoNotOptimize(Fetch(p, "/ok.php"));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_OursRequests(benchmark::State &state) { Requests(state, &OurPort); }
void BM_PeerRequests(benchmark::State &state) { Requests(state, &PeerPort); }
BENCHMARK(BM_OursRequests)->Threads(1)->Threads(4)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PeerRequests)->Threads(1)->Threads(4)->UseRealTime()->MinTime(3.0);

// php-cgi started directly on the same script with a minimal CGI environment, its output read
// and the child reaped: what a request costs without our server, runner and parsing.
void BM_DirectPhpCgi(benchmark::State &state)
{
    platform::TSpawnOptions o;
    o.Program = Find({"php-cgi8.2", "php-cgi"});
    o.Environment = std::vector<std::string>{"REDIRECT_STATUS=200", "REQUEST_METHOD=GET", "GATEWAY_INTERFACE=CGI/1.1",
                                             "SCRIPT_FILENAME=" + Root() + "/ok.php",
                                             "PATH_TRANSLATED=" + Root() + "/ok.php"};
    o.WorkingFolder = Root();
    char buf[65536];
    for (auto _ : state) {
        platform::TChildProcess child(o);
        child.CloseInput();
        size_t total = 0;
        for (;;) {
            pollfd p{child.OutputFd(), POLLIN, 0};
            ::poll(&p, 1, 10000);
            const ssize_t n = ::read(child.OutputFd(), buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            total += size_t(n);
        }
        child.Reap();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DirectPhpCgi)->UseRealTime()->MinTime(3.0);

// The same pair with a program that costs little to start: the difference is our share of a
// request (server, spawn set-up, environment, pipes, parsing).
void BM_OursTinyCgi(benchmark::State &state)
{
    const uint16_t p = OurPort();
    for (auto _ : state)
        benchmark::DoNotOptimize(Fetch(p, "/tiny.php"));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_DirectTinyCgi(benchmark::State &state)
{
    platform::TSpawnOptions o;
    o.Program = Root() + "/tiny-cgi";
    o.Environment = std::vector<std::string>{"REDIRECT_STATUS=200"};
    o.WorkingFolder = Root();
    char buf[4096];
    for (auto _ : state) {
        platform::TChildProcess child(o);
        child.CloseInput();
        for (;;) {
            pollfd p{child.OutputFd(), POLLIN, 0};
            ::poll(&p, 1, 10000);
            const ssize_t n = ::read(child.OutputFd(), buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
        }
        child.Reap();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OursTinyCgi)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DirectTinyCgi)->UseRealTime()->MinTime(3.0);

void FirstByte(benchmark::State &state, uint16_t (*port)(), const char *path)
{
    const uint16_t p = port();
    for (auto _ : state) {
        double ttfb = 0;
        benchmark::DoNotOptimize(Fetch(p, path, &ttfb));
        state.SetIterationTime(ttfb);
    }
}
void BM_OursFirstByteTrivial(benchmark::State &state) { FirstByte(state, &OurPort, "/ok.php"); }
void BM_PeerFirstByteTrivial(benchmark::State &state) { FirstByte(state, &PeerPort, "/ok.php"); }
void BM_OursFirstByte10MB(benchmark::State &state) { FirstByte(state, &OurPort, "/big.php"); }
void BM_PeerFirstByte10MB(benchmark::State &state) { FirstByte(state, &PeerPort, "/big.php"); }
BENCHMARK(BM_OursFirstByteTrivial)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFirstByteTrivial)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFirstByte10MB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFirstByte10MB)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
