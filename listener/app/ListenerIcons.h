#pragma once
// The listener's six pictures (TrayState.h numbers them): a dish for running, with a red stop
// mark for stopped, with a green play mark for running with clients, and each of the three with
// a red-and-white mark when a newer version is known. Drawn here at 16 and 32 pixels.

#include <QIcon>

namespace listener {

QIcon ListenerIcon(int id);

} // namespace listener
