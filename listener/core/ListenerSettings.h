#pragma once
// The listener's two settings records: how it listens (ListenerSettings) and what it hands the
// sessions to and how it converts text (GeneralSettings). SettingsFile.h reads and writes them.

#include <QString>
#include <QUuid>

#include <cstdint>

namespace listener {

inline constexpr int kDefaultTimeoutMs = 30000;
inline constexpr int kDefaultAcceptWaitMs = 10;
inline constexpr std::uint16_t kDefaultPort = 7869;
// Only this machine may open a debug session unless the user chooses otherwise.
inline const char kDefaultAddress[] = "127.0.0.1";

// Session flags handed to every session: bit 0 breaks at the script's start, bit 1 at its end.
inline constexpr std::uint32_t kBreakOnLoad = 1;
inline constexpr std::uint32_t kBreakOnFinish = 2;

struct ListenerSettings {
    // The first-packet time-out and the sessions' time-out.
    int Timeout = kDefaultTimeoutMs;
    // How long each regular accept waits; not kept in the file.
    int AcceptWait = kDefaultAcceptWaitMs;
    std::uint16_t Port = kDefaultPort;
    bool BreakOnLoad = true;
    bool BreakOnFinish = true;
    // The bind address: a dotted address or a host name; empty means all addresses.
    QString Address = QString::fromLatin1(kDefaultAddress);

    std::uint32_t SessionFlags() const
    {
        return (BreakOnLoad ? kBreakOnLoad : 0) | (BreakOnFinish ? kBreakOnFinish : 0);
    }

    bool operator==(const ListenerSettings &) const = default;
};

struct GeneralSettings {
    // The class of the IDE component that receives sessions; null when none is chosen.
    QUuid SiteClass;
    // The conversion code page (see ConversionCodePage.h).
    int CodePage = 0;
    bool DisableCheckUpdates = false;
    // The day of the last successful update check, counted from 30 December 1899.
    std::int32_t LastCheck = 0;

    GeneralSettings();
    bool operator==(const GeneralSettings &) const = default;
};

} // namespace listener
