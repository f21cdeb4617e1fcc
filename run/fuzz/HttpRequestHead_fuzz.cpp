// Any bytes sent to the built-in server as a request: it answers with a well-formed status line
// or closes, never crashes, and a normal request on a new connection is still answered after.
#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

platform::http::THttpServer &Server()
{
    static platform::http::THttpServer *server = [] {
        auto *s = new platform::http::THttpServer;
        s->SetMaxBodySize(64 * 1024);
        s->SetHandler([](const platform::http::THttpRequest &request, platform::http::THttpResponse &response) {
            response.SetBody(request.Method + " " + request.Path + " " + std::to_string(request.BodySize()));
        });
        s->Start("127.0.0.1", 0);
        return s;
    }();
    return *server;
}

struct TExchange {
    std::string Answer;
    int ConnectError = 0; // errno of a refused connect, else 0
    bool TimedOut = false;
};

// The server closes first, so every exchange leaves its four-tuple in TIME_WAIT for a minute; from
// one source address a long campaign would run out of ports and read that as a server fault. Each
// connection therefore comes from another address of 127.0.0.0/8.
in_addr_t NextSourceAddress()
{
    static std::uint32_t counter = 0;
    counter = (counter + 1) % (250u * 250u);
    return htonl((127u << 24) | (1u << 16) | ((counter / 250u + 1u) << 8) | (counter % 250u + 1u));
}

// Sends the bytes, closes the sending side, and reads the answer until the server closes.
TExchange Exchange(const void *data, std::size_t size)
{
    TExchange result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = NextSourceAddress();
    ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Server().Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        ::send(fd, data, size, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                result.TimedOut = true;
            if (n <= 0)
                break;
            result.Answer.append(buffer, std::size_t(n));
        }
    } else {
        result.ConnectError = errno;
    }
    ::close(fd);
    return result;
}

// A failed check names itself and what the exchange saw, so a crash report tells a server fault
// from a machine that ran out of something.
void Check(bool ok, const char *what, const TExchange &exchange)
{
    if (ok)
        return;
    std::fprintf(stderr, "check failed: %s (connect error: %s, timed out: %d, answer: %zu bytes: %.80s)\n", what,
                 exchange.ConnectError ? std::strerror(exchange.ConnectError) : "none", int(exchange.TimedOut),
                 exchange.Answer.size(), exchange.Answer.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        size = 16 * 1024;
    const TExchange any = Exchange(data, size);
    Check(any.ConnectError == 0, "the input's connection was accepted", any);
    Check(any.Answer.empty() || any.Answer.rfind("HTTP/1.", 0) == 0, "the answer begins with a status line", any);
    static const char normal[] = "GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const TExchange ok = Exchange(normal, sizeof normal - 1);
    Check(ok.Answer.rfind("HTTP/1.1 200", 0) == 0, "a normal request afterwards is answered 200", ok);
    return 0;
}
