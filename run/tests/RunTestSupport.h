/*
 * Builds an HTTP request as text, sends it to a local server over a blocking IPv4 socket and
 * splits the answer into status, headers and body. Request makes the text; SendRaw opens the
 * socket through Connect, reads to the end of the connection and undoes chunked framing with
 * DecodeChunked. The process helpers read /proc, so they need Linux. A missing php-cgi or a
 * refused connection is recorded as a non-fatal test failure, and the caller goes on with a
 * fallback value.
 */
#pragma once
// Shared pieces of the run tests: the real php-cgi, a raw-socket HTTP client on loopback, and
// the process table.

#include "HttpMessages.h"

#include <QStandardPaths>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace runtest {

// The php-cgi the tests run; a missing one fails the test (it is a package of scripts/deps.txt).
inline std::string PhpCgi()
{
    for (const char *name : {"php-cgi8.2", "php-cgi"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path.toStdString();
    }
    // ADD_FAILURE records the failure without returning, which is why it can stand in a function
    // with a result; the ASSERT macros need a void one.
    ADD_FAILURE() << "php-cgi is not installed (package php8.2-cgi)";
    return "/usr/bin/php-cgi";
}

inline void WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream f(path, std::ios::binary);
    f << data;
}

inline std::string ReadFile(const std::string &path)
{
    // A file that cannot be opened gives an empty string. LiveProcessesInGroup relies on that when
    // a process ends between the directory listing and the read.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct TClientResponse {
    bool Received = false;          // a full status line and header arrived
    int Status = 0;
    platform::http::THeaderList Headers;
    std::string Body;

    // Gives the first match. A missing header and an empty one both come back as an empty string;
    // Count tells them apart.
    std::string Header(std::string_view name) const
    {
        for (const auto &h : Headers)
            if (platform::http::SameTextAscii(h.first, name))
                return h.second;
        return {};
    }
    int Count(std::string_view name) const
    {
        int n = 0;
        for (const auto &h : Headers)
            if (platform::http::SameTextAscii(h.first, name))
                ++n;
        return n;
    }
};

// Connects to address:port; -1 with errno set when refused.
inline int Connect(const char *address, uint16_t port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // 2500 ms becomes 2 s and 500000 microseconds. On Linux the send timeout bounds connect() as
    // well.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        // close() may change errno, and the caller reports it.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// For "4\r\nabcd\r\n0\r\n\r\n" the first size line ends at 1, four bytes are taken from 3, and the
// next size line starts at 3 + 4 + 2 = 9, where the 0 ends the loop. Data cut short gives the part
// that arrived.
inline std::string DecodeChunked(const std::string &body)
{
    std::string out;
    size_t pos = 0;
    while (pos < body.size()) {
        const size_t eol = body.find("\r\n", pos);
        if (eol == std::string::npos)
            break;
        const size_t size = std::stoul(body.substr(pos, eol - pos), nullptr, 16);
        if (size == 0)
            break;
        out.append(body, eol + 2, size);
        pos = eol + 2 + size + 2;
    }
    return out;
}

// Sends Raw as is and reads the answer until the server closes the connection. With a Sink,
// the body is handed to it piece by piece instead of being kept.
inline TClientResponse SendRaw(uint16_t port, const std::string &raw,
                               const std::function<void(const char *, size_t)> &sink = {},
                               const char *address = "127.0.0.1", int timeoutMs = 30000)
{
    TClientResponse r;
    const int fd = Connect(address, port, timeoutMs);
    if (fd < 0) {
        ADD_FAILURE() << "connect: " << std::strerror(errno);
        return r;
    }
    size_t sent = 0;
    while (sent < raw.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
        // SIGPIPE would end the test program.
        const ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;   // the server may answer before it read everything (413, early errors)
        sent += size_t(n);
    }
    std::string head;
    bool inBody = false;
    // One buffer per thread, overwritten by the next recv, so a sink must copy what it wants to
    // keep.
    static thread_local char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (inBody) {
            if (sink)
                sink(buf, size_t(n));
            else
                r.Body.append(buf, size_t(n));
            continue;
        }
        head.append(buf, size_t(n));
        // The blank line may arrive split over two pieces, so the search covers all of the head
        // collected so far.
        const size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        inBody = true;
        const std::string rest = head.substr(end + 4);
        head.resize(end);
        if (sink)
            sink(rest.data(), rest.size());
        else
            r.Body = rest;
    }
    ::close(fd);
    if (!inBody)
        return r;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    // "HTTP/1.1 200" has 12 characters and its code starts at offset 9; atoi stops at the space
    // after it.
    if (line.size() >= 12)
        r.Status = std::atoi(line.c_str() + 9);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        r.Headers.emplace_back(line.substr(0, colon), value);
    }
    r.Received = true;
    // A sink has already received the body with its chunk framing, so decoding applies to a kept
    // body.
    if (!sink && platform::http::SameTextAscii(r.Header("Transfer-Encoding"), "chunked"))
        r.Body = DecodeChunked(r.Body);
    return r;
}

// A request with Host and "Connection: close"; Extra holds further header lines ending in CR LF.
inline std::string Request(const std::string &method, const std::string &target, uint16_t port,
                           const std::string &extra = {}, const std::string &body = {})
{
    std::string s = method + " " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                    "\r\nConnection: close\r\n" + extra;
    // A POST states its length even when it is 0; other methods without a body send no length.
    if (!body.empty() || method == "POST")
        s += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    s += "\r\n";
    s += body;
    return s;
}

// Processes (not zombies) whose process group is Group.
inline int LiveProcessesInGroup(pid_t group)
{
    int count = 0;
    DIR *d = ::opendir("/proc");
    while (dirent *e = d ? ::readdir(d) : nullptr) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string stat = ReadFile(std::string("/proc/") + e->d_name + "/stat");
        // The program name stands in parentheses and may itself hold spaces or ')'. In "42 (a) b)
        // S 1 40" the last ')' is the right one, and state, parent and group start two characters
        // after it.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0, pgrp = 0;
        fields >> state >> ppid >> pgrp;
        if (pgrp == group && state != "Z" && state != "X")
            ++count;
    }
    if (d)
        ::closedir(d);
    return count;
}

// Polls Check until it holds or Ms pass.
inline bool WaitFor(const std::function<bool()> &check, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!check()) {
        // Tested after the check, so the condition is tried at least once even with 0 ms.
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::usleep(20000);
    }
    return true;
}

inline long ResidentKb()
{
    std::istringstream s(ReadFile("/proc/self/status"));
    std::string line;
    while (std::getline(s, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace runtest
