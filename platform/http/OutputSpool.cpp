/*
 * Collects appended bytes in a string until they would pass the limit, then moves them to a
 * temporary file and sends everything later there too. FFd tells the two states apart: negative
 * means memory, otherwise the file holds all the bytes and the string only their head.
 */
#include "OutputSpool.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::http {

namespace {

constexpr size_t kHeadKept = 1024 * 1024;

QString Reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

const char *TempFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
}

int OpenPrivateFile()
{
    // O_TMPFILE creates a file that never has a name; where that fails, a named one is created and
    // unlinked at once.
    int fd = ::open(TempFolder(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = std::string(TempFolder()) + "/yjb-out-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFileError(QStringLiteral("Cannot create a temporary file in %1: %2")
                             .arg(QString::fromLocal8Bit(TempFolder()), Reason()));
    ::unlink(name.c_str());
    return fd;
}

void WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError(QStringLiteral("Cannot write the temporary output file: %1").arg(Reason()));
        }
        data += n;
        size -= size_t(n);
    }
}

} // namespace

TOutputSpool::~TOutputSpool()
{
    if (FFd >= 0)
        ::close(FFd);
}

void TOutputSpool::Append(const char *Data, size_t Size)
{
    // With a limit of 10 and 8 bytes held, appending 2 stays in memory, while appending 4 opens
    // the file and writes the 8 there before the 4.
    if (FFd < 0 && FSize + Size > FLimit) {
        FFd = OpenPrivateFile();
        WriteAll(FFd, FMemory.data(), FMemory.size());
        // Only the head stays in memory, for reading the header.
        if (FMemory.size() > kHeadKept) {
            FMemory.resize(kHeadKept);
            FMemory.shrink_to_fit();
        }
    }
    if (FFd >= 0) {
        WriteAll(FFd, Data, Size);
        if (FMemory.size() < kHeadKept)
            FMemory.append(Data, std::min(Size, kHeadKept - FMemory.size()));
    } else {
        FMemory.append(Data, Size);
    }
    FSize += Size;
}

int TOutputSpool::TakeFile()
{
    const int fd = FFd;
    // Forgetting the descriptor keeps the destructor from closing a file that now belongs to the
    // caller.
    FFd = -1;
    return fd;
}

} // namespace platform::http
