#pragma once
// What the tray icon and the status bar show for the listener's state: the picture, the tip and
// which of Start and Stop can be chosen. A plain function of the state, so the window only
// applies it.

#include "ListenerCore.h"

#include <QString>

#include <functional>

namespace listener {

// The six pictures: running, stopped, running with clients; +3 each when a newer version is known.
enum TrayIconId : int {
    kIconRunning = 500,
    kIconStopped = 501,
    kIconClients = 502,
    kIconNewVersionOffset = 3,
};

// The longest tip the tray holds.
inline constexpr int kLongestTrayTip = 63;

struct TrayInput {
    ListenerStatus Status = ListenerStatus::NotInitialised;
    int LastError = 0;      // the error of a failed start
    int Sessions = 0;
    bool Blink = false;     // toggled every 2 s
    QString UpdateText;     // news of a newer version; empty when none
};

struct TrayView {
    int Icon = kIconStopped;
    QString Tip;
    bool StartEnabled = true;
    bool StopEnabled = false;
};

// `errorText` gives the system's text for an error number (OsErrorText by default).
TrayView ComputeTray(const TrayInput &input, const std::function<QString(int)> &errorText = {});

} // namespace listener
