// Any bytes sent to the built-in server as a request: it answers with a well-formed status line
// or closes, never crashes, and a normal request on a new connection is still answered after.
#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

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

// Sends the bytes, closes the sending side, and reads the answer until the server closes.
std::string Exchange(const void *data, std::size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Server().Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        ::send(fd, data, size, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, std::size_t(n));
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        size = 16 * 1024;
    const std::string answer = Exchange(data, size);
    Check(answer.empty() || answer.rfind("HTTP/1.", 0) == 0);
    static const char normal[] = "GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string ok = Exchange(normal, sizeof normal - 1);
    Check(ok.rfind("HTTP/1.1 200", 0) == 0);
    return 0;
}
