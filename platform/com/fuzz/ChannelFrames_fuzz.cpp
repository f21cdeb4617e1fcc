// Any bytes arriving on a connection of the object channel: the frames are cut out and routed
// (calls, replies, releases to objects that may not exist) without a crash, and the end of the
// stream always ends the connection and takes it out of the apartment.
#include "Apartment.h"
#include "Com.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// What one socket buffer surely holds, so the input can be written before it is read.
constexpr std::size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool entered = CoInitialize() == S_OK;
    Check(entered);
    if (size > kMaxInput)
        size = kMaxInput;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    int room = int(kMaxInput) * 4;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    com::TApartment *apartment = com::TApartment::Current();
    auto connection = std::make_shared<com::TConnection>(ends[0], apartment);
    apartment->AddConnection(connection);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(ends[1], data + written, size - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    ::shutdown(ends[1], SHUT_WR);
    for (int i = 0; i < 10000 && !connection->Broken(); ++i)
        CoDispatchApartment(10);
    Check(connection->Broken());
    ::close(ends[1]);
    return 0;
}
