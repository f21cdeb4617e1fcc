#pragma once
// What a debug session learns from the extension's frames, one record per frame: stack levels,
// the source tree, breakpoints, line information, context entries and profile data.

#include <cstdint>
#include <string>

namespace listener {

// One level of the script's stack (innermost first).
struct StackRecord {
    std::int32_t Module = 0;
    std::int32_t Line = 0;
    std::int32_t Value = 0;
    std::string Description;
    bool operator==(const StackRecord &) const = default;
};

// One file of the source tree.
struct SourceRecord {
    std::int32_t Module = 0;
    std::string FileName;
    bool operator==(const SourceRecord &) const = default;
};

// Breakpoint states the extension reports; 0 and 0x100 mean the breakpoint is gone.
inline constexpr std::int32_t kBreakpointRemoved = 0;
inline constexpr std::int32_t kBreakpointDeleted = 0x100;
inline constexpr std::int32_t kBreakpointToAdd = 2;

struct BreakpointRecord {
    std::int32_t Number = 0;
    std::int32_t Line = 0;
    std::int32_t Module = 0;
    std::string FileName;
    std::string Condition;
    bool AddFlag = false;
    std::int32_t IdeValue = 0;
    std::int32_t ReportedValue = 0;
    std::int32_t State = 0;
    bool Reported = false;
    bool operator==(const BreakpointRecord &) const = default;
};

struct LineInfoRecord {
    std::int32_t Values[4] = {};
    bool operator==(const LineInfoRecord &) const = default;
};

struct ContextRecord {
    std::int32_t First = 0;
    std::int32_t Second = 0;
    std::string Name;
    bool operator==(const ContextRecord &) const = default;
};

struct ProfileRecord {
    std::int32_t Values[3] = {};
    std::int64_t Counts[3] = {};
    bool operator==(const ProfileRecord &) const = default;
};

} // namespace listener
