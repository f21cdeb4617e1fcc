#pragma once
// Bytes held in memory up to a limit and beyond it in a private temporary file (unlinked at
// once, so nothing is left behind), so that a script printing gigabytes, or a client posting
// them, cannot exhaust the editor's memory.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::http {

class TOutputSpool {
public:
    explicit TOutputSpool(uint64_t MemoryLimit) : FLimit(MemoryLimit) {}
    ~TOutputSpool();
    TOutputSpool(const TOutputSpool &) = delete;
    TOutputSpool &operator=(const TOutputSpool &) = delete;

    // Raises EFileError when the temporary file cannot be written.
    void Append(const char *Data, size_t Size);
    uint64_t Size() const { return FSize; }
    bool Spooled() const { return FFd >= 0; }
    // The whole output while in memory; its first bytes (at least 1 MB) once spooled.
    std::string_view Head() const { return FMemory; }
    // All of it, while in memory.
    std::string TakeMemory() { return std::move(FMemory); }
    // The spool file (positioned anywhere); the caller owns it from now on.
    int TakeFile();

private:
    uint64_t FLimit;
    uint64_t FSize = 0;
    std::string FMemory;
    int FFd = -1;
};

} // namespace platform::http
