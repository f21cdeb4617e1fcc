#pragma once
// How a form's window stands, by the names the settings file keeps ("wsNormal", "wsMaximized").

#include <QObject>

namespace formstate {
Q_NAMESPACE

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)

} // namespace formstate

using formstate::TWindowState;
