// Static files and the session page of Run Script's built-in server (the whole run server: the
// request handler, the session list, the file responder), against PHP's development server on the
// same folder: requests per second for a 2 KB file with 1 and 4 clients, MB/s for a 500 MB file,
// and the latency of the session page.

#include "RunServer.h"

#include "PhpPeerServer.h"
#include "Spawn.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace benchpeer;

namespace {

constexpr uint64_t kBigSize = 500ull * 1024 * 1024;

// The folder with a 2 KB page and a 500 MB file (written, not sparse, so both servers read disc
// pages), made once and removed at exit.
struct TRoot {
    std::string Path = platform::MakePrivateFolder("yjb-static-bench-");
    TRoot()
    {
        std::ofstream(Path + "/small.html") << std::string(2048, 'x');
        const int fd = ::open((Path + "/big.bin").c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        const std::string block(1 << 20, 'y');
        for (uint64_t done = 0; done < kBigSize; done += block.size())
            if (::write(fd, block.data(), block.size()) != ssize_t(block.size()))
                throw std::runtime_error("cannot write the big file");
        ::close(fd);
    }
    ~TRoot() { platform::RemoveFolderTree(Path); }
};

const std::string &Root()
{
    static const TRoot root;
    return root.Path;
}

uint16_t OurPort()
{
    static std::unique_ptr<run::TRunServer> server;
    if (!server) {
        server = std::make_unique<run::TRunServer>();
        run::TRunSnapshot s;
        s.FileName = Root() + "/small.html";
        s.Root = run::DocumentRoot(s.FileName, "/tmp");
        server->Snapshot().Set(s);
        server->Listen(0);
    }
    return server->Port();
}

uint16_t PeerPort()
{
    return PhpPeerPort(Root());
}

// One GET with "Connection: close"; the bytes received (head and body).
size_t Fetch(uint16_t port, const std::string &path, const std::string &extra = {})
{
    const int fd = Connect(port);
    if (fd < 0)
        throw std::runtime_error("connect failed");
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + extra + "\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    static thread_local char buf[1 << 16];
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += size_t(n);
    }
    ::close(fd);
    return total;
}

void SmallFile(benchmark::State &state, uint16_t (*port)())
{
    const uint16_t p = port();
    for (auto _ : state)
        if (Fetch(p, "/small.html") < 2048)
            state.SkipWithError("short answer");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BigFile(benchmark::State &state, uint16_t (*port)())
{
    const uint16_t p = port();
    for (auto _ : state)
        if (Fetch(p, "/big.bin") < kBigSize)
            state.SkipWithError("short answer");
    state.SetBytesProcessed(int64_t(state.iterations() * kBigSize));
}

void BM_OursSmallFile(benchmark::State &state) { SmallFile(state, &OurPort); }
void BM_PeerSmallFile(benchmark::State &state) { SmallFile(state, &PeerPort); }
void BM_OursBigFile(benchmark::State &state) { BigFile(state, &OurPort); }
void BM_PeerBigFile(benchmark::State &state) { BigFile(state, &PeerPort); }
BENCHMARK(BM_OursSmallFile)->Threads(1)->Threads(4)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PeerSmallFile)->Threads(1)->Threads(4)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OursBigFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_PeerBigFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The session page of one browser (its cookie sent), request to last byte.
void BM_SessionPage(benchmark::State &state)
{
    const uint16_t p = OurPort();
    // The first answer gives the cookie.
    const int fd = Connect(p);
    const std::string req = "GET /sessions HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string head(4096, '\0');
    const ssize_t n = ::recv(fd, head.data(), head.size(), MSG_WAITALL);
    ::close(fd);
    head.resize(n > 0 ? size_t(n) : 0);
    const size_t at = head.find("yjbsession=");
    const std::string cookie =
        at == std::string::npos ? std::string() : "Cookie: " + head.substr(at, head.find(';', at) - at) + "\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(Fetch(p, "/sessions", cookie));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SessionPage)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The same requests on one kept-alive connection, as a browser sends them: the cost of a
// request without the connection's own (accepted once).
size_t FetchKept(int fd, const std::string &path, const std::string &extra)
{
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string got;
    static thread_local char buf[1 << 16];
    size_t need = std::string::npos;
    while (need == std::string::npos || got.size() < need) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        got.append(buf, size_t(n));
        const size_t end = got.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            const size_t at = got.find("Content-Length: ");
            if (at == std::string::npos || at > end)
                return 0;
            need = end + 4 + std::stoul(got.substr(at + 16));
        }
    }
    return got.size();
}

void Kept(benchmark::State &state, const std::string &path)
{
    const uint16_t p = OurPort();
    const int fd = Connect(p);
    std::string cookie;
    {
        const std::string req = "GET /sessions HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        char head[4096];
        const ssize_t n = ::recv(fd, head, sizeof head, 0);
        const std::string text(head, n > 0 ? size_t(n) : 0);
        const size_t at = text.find("yjbsession=");
        if (at != std::string::npos)
            cookie = "Cookie: " + text.substr(at, text.find(';', at) - at) + "\r\n";
        // The rest of that first answer is read before timing starts.
        const size_t end = text.find("\r\n\r\n");
        const size_t len = text.find("Content-Length: ");
        if (end != std::string::npos && len != std::string::npos) {
            size_t want = end + 4 + std::stoul(text.substr(len + 16));
            size_t have = text.size();
            char rest[65536];
            while (have < want) {
                const ssize_t m = ::recv(fd, rest, sizeof rest, 0);
                if (m <= 0)
                    break;
                have += size_t(m);
            }
        }
    }
    for (auto _ : state)
        if (FetchKept(fd, path, cookie) == 0)
            state.SkipWithError("connection lost");
    ::close(fd);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_OursSmallFileKeptAlive(benchmark::State &state) { Kept(state, "/small.html"); }
void BM_SessionPageKeptAlive(benchmark::State &state) { Kept(state, "/sessions"); }
BENCHMARK(BM_OursSmallFileKeptAlive)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_SessionPageKeptAlive)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace
