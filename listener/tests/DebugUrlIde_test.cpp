// An IDE in a process of its own asks the listener program to debug a page: the request crosses
// the channel, the pairs are read from the IDE's enumerator while the IDE waits, and the session
// reaches the fake IDE.

#include "IdeSiteFixture.h"

#include "Bstr.h"
#include "ComObject.h"
#include "HarwickIdentity.h"
#include "LingeringProcesses.h"

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace listener::idetest {
namespace {

// The IDE's table of request pairs; an endless one never says "last".
class PairTable final : public TComObject<IEnumStringTable> {
public:
    PairTable(std::vector<std::pair<QString, QString>> pairs, bool endless)
        : FPairs(std::move(pairs)), FEndless(endless)
    {
    }
    HRESULT IsAlive() override { return S_OK; }
    HRESULT Next(BSTR *name, BSTR *value, LONG *last) override
    {
        if (!name || !value || !last)
            return E_POINTER;
        if (FEndless) {
            *name = TBstr(QStringLiteral("X-More")).Detach();
            *value = TBstr(QStringLiteral("1")).Detach();
            *last = 0;
            return S_OK;
        }
        if (FAt >= FPairs.size())
            return E_FAIL;
        *name = TBstr(FPairs[FAt].first).Detach();
        *value = TBstr(FPairs[FAt].second).Detach();
        ++FAt;
        *last = FAt == FPairs.size() ? 1 : 0;
        return S_OK;
    }
    HRESULT Skip() override { return E_NOTIMPL; }
    HRESULT Reset() override
    {
        FAt = 0;
        return S_OK;
    }

private:
    std::vector<std::pair<QString, QString>> FPairs;
    bool FEndless;
    std::size_t FAt = 0;
};

class DebugUrlIdeTest : public IdeSiteTest {
protected:
    void StartListener(const CLSID &siteClass)
    {
        ASSERT_TRUE(Profile.isValid());
        qputenv("HARWICK_PROFILE", Profile.path().toLocal8Bit());
        com::TClassRegistration harwick;
        harwick.Clsid = CLSID_CoHarwick;
        harwick.Description = QStringLiteral("Harwick");
        harwick.LocalServer = Dir("Harwick");
        com::RegisterComClass(harwick);
        ASSERT_EQ(CoCreateInstance(CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick2::Iid, Listener.OutVoid()),
                  S_OK);
        const TBstr address(QStringLiteral("127.0.0.1"));
        ASSERT_EQ(Listener->Start(testsupport::FreeLoopbackPort(), address.Get(), siteClass, 0), S_OK);
    }
    void TearDown() override
    {
        if (Listener)
            Listener->Stop(1);
        Listener = nullptr;
        // Released, the listener would linger for its shutdown delay (that delay: HarwickServer_test).
        EXPECT_TRUE(testsupport::EndHarwickProcessesOf(Profile.path(), 60000));
        IdeSiteTest::TearDown();
    }

    // Debugs the extension page through php-cgi with `pairs`.
    HRESULT DebugPage(IEnumStringTable *pairs, IPhpWqdSite2 *site, WqdDebugStatus *status)
    {
        const TBstr url(QStringLiteral(PENDREL_TEST_SOURCE_DIR "/listener/tests/pages/extension_page.php?x=2"));
        const TBstr program(QStringLiteral("php-cgi"));
        ::DebugRequest request{};
        request.Mode = WqdDebugByScheme;
        request.AcceptTimeout = 15000;
        request.FirstPacketTimeout = 5000;
        request.Port = testsupport::FreeLoopbackPort();
        request.Flags = 0;
        request.Url = url.Get();
        request.Pairs = pairs;
        request.Program = program.Get();
        return Listener->DebugUrl(request, site, status);
    }

    QTemporaryDir Profile;
    ComPtr<IHarwick2> Listener;
};

TEST_F(DebugUrlIdeTest, TheSiteClassGetsTheSessionAndThePairsComeFromTheIde)
{
    StartListener(fakeide::CLSID_FakeIdeSiteOnly);
    QTemporaryDir folder;
    const QString dump = folder.filePath(QStringLiteral("env.json"));
    ComPtr<IEnumStringTable> pairs(
        new PairTable({{QStringLiteral("Accept-Language"), QStringLiteral("de")}, {QStringLiteral("Dump-To"), dump}},
                      false));
    WqdDebugStatus status = WqdDebugStatus(-1);
    ASSERT_EQ(DebugPage(pairs.Get(), nullptr, &status), S_OK);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Fake->Saw(QStringLiteral("end"), 20000));
    // The class of the setting speaks the first site interface only.
    EXPECT_TRUE(Fake->Journal().value(0).startsWith(QStringLiteral("start "))) << Fake->Journal().join('|').toStdString();
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"HTTP_ACCEPT_LANGUAGE\":\"de\""));
}

TEST_F(DebugUrlIdeTest, AGivenSiteGetsTheSessionAndAnEndlessTableIsRefused)
{
    StartListener(fakeide::CLSID_FakeIdeSiteOnly);
    ComPtr<IPhpWqdSite2> site;
    ASSERT_EQ(CoCreateInstance(fakeide::CLSID_FakeIde, nullptr, CLSCTX_LOCAL_SERVER, IPhpWqdSite2::Iid,
                               site.OutVoid()),
              S_OK);
    WqdDebugStatus status = WqdDebugStatus(-1);
    ASSERT_EQ(DebugPage(nullptr, site.Get(), &status), S_OK);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Fake->Saw(QStringLiteral("end"), 20000));
    EXPECT_EQ(Fake->Journal().value(0), QStringLiteral("start2 215 fixture extension"))
        << Fake->Journal().join('|').toStdString();
    site = nullptr;

    ComPtr<IEnumStringTable> endless(new PairTable({}, true));
    EXPECT_EQ(DebugPage(endless.Get(), nullptr, &status), E_INVALIDARG);
}

} // namespace
} // namespace listener::idetest
