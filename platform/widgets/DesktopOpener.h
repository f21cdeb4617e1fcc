#pragma once
// The opener of the program: web addresses and files go to the desktop's program for them.
// Install it at start-up with platform::SetOpener.

#include "Opener.h"

class TDesktopOpener : public IOpener {
public:
    bool OpenUrl(const QUrl &url) override;
    bool OpenWith(const QString &program, const QUrl &url) override;
};
