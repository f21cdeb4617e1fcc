/*
 * Keeps one process-wide opener pointer that callers swap and read, with a static object that
 * refuses each address while the pointer is null.
 */
#include "Opener.h"

#include <cstdio>

namespace platform {

namespace {

class TNoOpener final : public IOpener {
public:
    bool OpenUrl(const QUrl &url) override
    {
        std::fprintf(stderr, "No opener installed: \"%s\" not opened\n", qPrintable(url.toDisplayString()));
        return false;
    }
};

TNoOpener gNoOpener;
IOpener *gOpener = nullptr;

} // namespace

IOpener &Opener()
{
    return gOpener ? *gOpener : gNoOpener;
}

IOpener *SetOpener(IOpener *opener)
{
    // Handing back the old pointer lets TOpenerGuard restore it, so guards can nest.
    IOpener *previous = gOpener;
    gOpener = opener;
    return previous;
}

} // namespace platform
