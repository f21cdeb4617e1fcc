// libTessivo.so carries every method of the listener's interfaces across processes: each method
// of each interface is called (from a table generated from the definitions) on an echo object in
// another process with values at their limits, and what arrives on either side is checked.

#include "Com.h"
#include "ComRegistry.h"
#include "Registry.h"
#include "TessivoRoundTrip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr CLSID CLSID_TessivoRoundTrip = MakeGuid("{6E1C7A52-3B8D-4F09-A2C4-5D7E9F1B3C01}");

// The peers started for this test run (they carry the run's socket folder in their environment).
std::vector<pid_t> OurPeers()
{
    std::vector<pid_t> pids;
    const QByteArray wanted = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName() !=
                           QLatin1String("TessivoPeer"))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            pids.push_back(pid);
    }
    return pids;
}

TEST(TessivoRoundTrip, EveryMethodOfEveryInterfaceCrossesProcesses)
{
    QFile::remove(TRegistry::ClassesFileName());
    ASSERT_EQ(CoInitialize(), S_OK);
    ASSERT_EQ(RegisterServerLibrary(QStringLiteral(HARWICK_BINARY_DIR "/libTessivo.so")), S_OK);
    com::TClassRegistration peer;
    peer.Clsid = CLSID_TessivoRoundTrip;
    peer.Description = QStringLiteral("Round-trip peer");
    peer.LocalServer = QStringLiteral(HARWICK_BINARY_DIR "/TessivoPeer");
    com::RegisterComClass(peer);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TessivoRoundTrip, CLSCTX_LOCAL_SERVER, nullptr, IClassFactory::Iid,
                                   factory.OutVoid()),
                  S_OK);
        const roundtrip::Outcome outcome = roundtrip::RunAll(factory.Get());
        EXPECT_EQ(outcome.Interfaces, 18);
        // Every slot above IUnknown's, inherited ones included: the enumerators and small
        // requestors (4 each: string table, stack, document, breakpoint, line info, context,
        // profile data, sources; 3 each: expression, profile; 5: breakpoint 2), the requestors
        // (6, 17, 18), the sites (6, 9) and the listener (6, 7).
        EXPECT_EQ(outcome.Methods, 4 * 8 + 3 * 2 + 5 + 6 + 17 + 18 + 6 + 9 + 6 + 7);
        for (const std::string &failure : outcome.Failures)
            ADD_FAILURE() << failure;
    }
    for (pid_t pid : OurPeers())
        ::kill(pid, SIGKILL);
    CoUninitialize();
}

} // namespace
