// The fake IDE as an in-process server: its site objects live in the apartment of the thread
// that creates them (a session thread of the listener).

#include "FakeIde.h"

#include "InprocServer.h"

namespace {

const TServerClass Classes[] = {
    {fakeide::CLSID_FakeIdeInproc, nullptr, nullptr, "Fake IDE (in-process)", &fakeide::CreateSite2},
    {fakeide::CLSID_FakeIdeInprocControl, nullptr, nullptr, "Fake IDE control (in-process)", &fakeide::CreateControl},
};

} // namespace

PENDREL_INPROC_SERVER(Classes)
