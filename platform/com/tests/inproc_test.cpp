// Activation of in-process servers through the class registry, and the rules of the objects they
// make, against a real server library.

#include "AtomicFile.h"
#include "Com.h"
#include "ComRegistry.h"
#include "Exception.h"
#include "Registry.h"
#include "TestInprocInterfaces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The bare name goes through the library search, while LibraryPath() gives the full path; the
// tests use both because registration and activation treat them differently.
const QString kLibraryName = QStringLiteral("libComTestInproc.so");
QString LibraryPath() { return QStringLiteral(COM_TEST_SERVER_DIR "/") + kLibraryName; }

// Each test starts with no class registry file and inside an apartment, so a class exists only if
// the test itself registers it.
class InprocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A run that was cut short may have left its file behind, and its keys would make the
        // class look registered.
        QFile::remove(TRegistry::ClassesFileName());
        ASSERT_EQ(CoInitialize(), S_OK);
    }
    void TearDown() override
    {
        // The test body has returned by now, so its local ComPtrs are already released. Libraries
        // are freed while the apartment is still entered, then the entry made in SetUp is given
        // back.
        CoFreeUnusedLibraries();
        CoUninitialize();
        QFile::remove(TRegistry::ClassesFileName());
    }

    // Returns an empty pointer when activation fails. The HRESULT is passed out only if the caller
    // asks for it, so tests that need just success or failure can check the pointer alone.
    static ComPtr<ITestCalculator> Create(HRESULT *result = nullptr)
    {
        ComPtr<ITestCalculator> calculator;
        const HRESULT hr = CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER, ITestCalculator::Iid,
                                            calculator.OutVoid());
        if (result)
            *result = hr;
        return calculator;
    }

    // The library's DllCanUnloadNow, called directly (the library is mapped once per process).
    static HRESULT CanUnloadNow()
    {
        // When activation has already mapped the library, this gives a handle to that same
        // mapping, so the answer reflects the objects and locks the test created. RTLD_NODELETE
        // keeps the library and its static data in place after dlclose.
        void *handle = ::dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        EXPECT_NE(handle, nullptr);
        auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllCanUnloadNow"));
        const HRESULT hr = entry();
        ::dlclose(handle);
        return hr;
    }
};

TEST_F(InprocTest, RegisteredClassIsCreatedAndAnswersItsInterfacesWithOneIdentity)
{
    ASSERT_EQ(RegisterServerLibrary(LibraryPath()), S_OK);
    // Starts as a failure so that S_OK can only have come from the call.
    HRESULT hr = E_FAIL;
    ComPtr<ITestCalculator> calculator = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(calculator);

    LONG sum = 0;
    EXPECT_EQ(calculator->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);

    ComPtr<ITestNamed> named = calculator.As<ITestNamed>(&hr);
    ASSERT_EQ(hr, S_OK);
    ComPtr<ITestNamed2> named2 = calculator.As<ITestNamed2>(&hr);
    ASSERT_EQ(hr, S_OK);
    // Cast to void * so that the plain addresses are compared, without a conversion between the
    // interface types adjusting either of them.
    EXPECT_EQ(static_cast<void *>(named.Get()), static_cast<void *>(named2.Get()));

    // IUnknown is the same pointer through every face, and again on a second ask.
    ComPtr<IUnknown> a = calculator.As<IUnknown>();
    ComPtr<IUnknown> b = named.As<IUnknown>();
    ComPtr<IUnknown> c = named2.As<IUnknown>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), c.Get());

    // A non-null start value shows that a refused QueryInterface clears the out pointer instead of
    // leaving it untouched.
    void *unknown = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(calculator->QueryInterface(IID_TestNeverImplemented, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    // Asks for an interface the object does have, so the null out pointer is the only reason to
    // refuse.
    EXPECT_EQ(calculator->QueryInterface(ITestNamed::Iid, nullptr), E_POINTER);

    TBstr greeting;
    TBstr name(QStringLiteral("Ada"));
    EXPECT_EQ(calculator->Greeting(name.Get(), greeting.Out()), S_OK);
    EXPECT_EQ(greeting.ToQString(), QStringLiteral("Hello, Ada"));
}

TEST_F(InprocTest, AggregationIsRefusedAndAnExceptionInAMethodArrivesAsFail)
{
    ASSERT_EQ(RegisterServerLibrary(LibraryPath()), S_OK);
    ComPtr<ITestCalculator> calculator = Create();
    ASSERT_TRUE(calculator);

    ComPtr<ITestCalculator> aggregated;
    // The outer object is a live one and the interface asked for is IUnknown, the one COM demands
    // when aggregating, so the refusal is about aggregation itself. The temporary from As lives
    // until the full expression ends, which keeps the raw pointer valid during the call.
    EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, calculator.As<IUnknown>().Get(), CLSCTX_INPROC_SERVER,
                               IUnknown::Iid, aggregated.OutVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(aggregated);

    EXPECT_EQ(calculator->Explode(), E_FAIL);
    LONG sum = 0;
    EXPECT_EQ(calculator->Add(1, 2, &sum), S_OK) << "the object goes on after the failure";
    EXPECT_EQ(sum, 3);

    // The class is registered and can be created here; only the interface is lacking, so the error
    // must differ from REGDB_E_CLASSNOTREG.
    ComPtr<ITestNamed> none;
    EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER, IID_TestNeverImplemented,
                               none.OutVoid()),
              E_NOINTERFACE);
}

// The editor's way: read InprocServer32 through the registry; when the class is unknown, load the
// library by its bare name, let it register itself, and create the object in the same go.
TEST_F(InprocTest, UnregisteredClassIsRegisteredByLibraryNameAndCreatedInTheSameCall)
{
    TRegistry registry;
    registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
    const QString key = QStringLiteral("CLSID\\") + GuidToString(CLSID_TestInproc) + QStringLiteral("\\InprocServer32");
    // SetUp removed the registry file, so the key cannot exist yet; this makes the successful open
    // after registration meaningful.
    EXPECT_FALSE(registry.OpenKeyReadOnly(key));

    HRESULT hr = S_OK;
    EXPECT_FALSE(Create(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    ASSERT_EQ(RegisterServerLibrary(kLibraryName), S_OK) << "found through the program's run path";
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    const QString path = registry.ReadString(QString());
    registry.CloseKey();
    // Registration was given a bare name, yet the stored path must be absolute, since activation
    // refuses a relative one.
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << qPrintable(path);
    // Canonical paths are compared because the run path and the build directory may spell the same
    // file differently, through links or dot segments.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(LibraryPath()).canonicalFilePath());
    EXPECT_TRUE(QFile::exists(TRegistry::ClassesFileName())) << "the keys live in the class registry file";

    ComPtr<ITestCalculator> calculator = Create(&hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(calculator);

    // The program id points back to the class; unregistering removes both.
    CLSID byProgId;
    EXPECT_TRUE(com::ClsidFromProgId(QStringLiteral("ComTest.Calculator.1"), byProgId));
    EXPECT_EQ(byProgId, CLSID_TestInproc);
    // Lets go of the object before its server is unregistered.
    calculator = nullptr;
    ASSERT_EQ(UnregisterServerLibrary(kLibraryName), S_OK);
    EXPECT_FALSE(com::ClsidFromProgId(QStringLiteral("ComTest.Calculator"), byProgId));
    EXPECT_FALSE(Create(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

TEST_F(InprocTest, KeyNamingAMissingFileOrALibraryThatIsNoneFails)
{
    // Two errors are kept apart here: CO_E_DLLNOTFOUND when a key exists but its library cannot be
    // loaded, and REGDB_E_CLASSNOTREG when there is no key for the class.
    com::TClassRegistration missing;
    missing.Clsid = CLSID_TestInprocMissing;
    missing.InprocServer = QDir::tempPath() + QStringLiteral("/no-such-folder-here/libGone.so");
    com::RegisterComClass(missing);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestInprocMissing, nullptr, CLSCTX_ALL, IUnknown::Iid, object.OutVoid()),
              CO_E_DLLNOTFOUND);
    EXPECT_FALSE(object);

    // A relative path is never loaded through the search order.
    missing.InprocServer = kLibraryName;
    // Registering the same class again replaces the path. RegisterServerLibrary finds this very
    // name through the run path, so the failure below shows that activation is stricter than
    // registration.
    com::RegisterComClass(missing);
    EXPECT_EQ(CoCreateInstance(CLSID_TestInprocMissing, nullptr, CLSCTX_INPROC_SERVER, IUnknown::Iid,
                               object.OutVoid()),
              CO_E_DLLNOTFOUND);

    EXPECT_EQ(RegisterServerLibrary(QStringLiteral("libNoSuchServerAnywhere.so")), CO_E_DLLNOTFOUND);
    // CLSID_TestInproc has not been registered in this test, so the lookup ends before any library
    // is tried.
    EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_INPROC_SERVER, IUnknown::Iid, object.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(InprocTest, CanUnloadNowOnlyWhenNoObjectOrLockLives)
{
    ASSERT_EQ(RegisterServerLibrary(LibraryPath()), S_OK);
    ComPtr<ITestCalculator> calculator = Create();
    ASSERT_TRUE(calculator);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    ComPtr<ITestNamed> named = calculator.As<ITestNamed>();
    // Drops one reference only; named still holds the object through its other interface, so the
    // server must go on answering S_FALSE.
    calculator = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "another face still holds the object";
    named = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestInproc, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::Iid,
                               factory.OutVoid()),
              S_OK);
    // The lock is counted by the server, not by this factory pointer, so it outlives the release
    // on the next line and is then the only thing keeping the library.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    factory = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a lock keeps the server";
    // Runs while the lock is held; the class object must still be obtainable afterwards.
    CoFreeUnusedLibraries();
    ASSERT_EQ(CoGetClassObject(CLSID_TestInproc, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::Iid,
                               factory.OutVoid()),
              S_OK);
    // Balances the earlier LockServer(1) through a newly obtained factory, which works because the
    // count is shared across the server.
    EXPECT_EQ(factory->LockServer(0), S_OK);
    factory = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // Freed libraries are forgotten, not unmapped: the class is made again after it.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Create());
}

TEST_F(InprocTest, ActivationNeedsAnApartment)
{
    ASSERT_EQ(RegisterServerLibrary(LibraryPath()), S_OK);
    // S_FALSE is still a success and needs its own CoUninitialize. The entries go 1 from SetUp, 2
    // here, then 1 and 0 after the two calls below, and only at 0 does activation fail.
    EXPECT_EQ(CoInitialize(), S_FALSE) << "a nested entry";
    CoUninitialize();
    CoUninitialize();
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestInproc, nullptr, CLSCTX_ALL, IUnknown::Iid, object.OutVoid()),
              CO_E_NOTINITIALIZED);
    // Enters again so that the CoUninitialize in TearDown has an entry to match.
    ASSERT_EQ(CoInitialize(), S_OK);
}

// A registry that someone else could have written names nothing.
TEST_F(InprocTest, UntrustedRegistryFileOrFolderIsNotUsed)
{
    ASSERT_EQ(RegisterServerLibrary(LibraryPath()), S_OK);
    ASSERT_TRUE(Create());
    const QByteArray file = QFile::encodeName(TRegistry::ClassesFileName());
    const QByteArray folder = QFile::encodeName(QFileInfo(TRegistry::ClassesFileName()).path());
    struct stat fileStat {};
    struct stat folderStat {};
    ASSERT_EQ(::stat(file.constData(), &fileStat), 0);
    ASSERT_EQ(::stat(folder.constData(), &folderStat), 0);
    // The mask picks the group and other bits: 0600 & 077 is 0, while 0640 & 077 would leave 040.
    EXPECT_EQ(fileStat.st_mode & 077, 0u) << "the file is written private";

    struct TCase {
        const char *What;
        // Each row opens one write bit on either the file or the folder and keeps the other
        // private, so the reason reported can be traced to that single bit.
        mode_t FileMode;
        mode_t FolderMode;
        const char *Why;
    };
    const TCase cases[] = {
        {"group-writable file", 0620, 0700, "is not used: its group may write it (mode 0620)"},
        {"world-writable file", 0602, 0700, "is not used: anyone may write it (mode 0602)"},
        {"group-writable folder", 0600, 0770, "is not used: its group may write it (mode 0770) (its folder"},
        {"world-writable folder", 0600, 0707, "is not used: anyone may write it (mode 0707) (its folder"},
    };
    // Kept to prove, byte for byte, that the refused registrations below change nothing.
    const QByteArray before = platform::ReadWholeFile(TRegistry::ClassesFileName());
    for (const TCase &c : cases) {
        ASSERT_EQ(::chmod(file.constData(), c.FileMode), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.FolderMode), 0);
        // An untrusted registry looks empty to activation, giving the ordinary "not registered"
        // error; the actual reason is available only from ClassRegistryDistrust.
        HRESULT hr = S_OK;
        EXPECT_FALSE(Create(&hr)) << c.What;
        EXPECT_EQ(hr, REGDB_E_CLASSNOTREG) << c.What;
        EXPECT_TRUE(com::InprocServerOf(CLSID_TestInproc).isEmpty()) << c.What;
        EXPECT_TRUE(com::ClassRegistryDistrust().contains(QLatin1String(c.Why))) << c.What << ": "
                                                                                << com::ClassRegistryDistrust().toStdString();
        // Not read to be rewritten either: what another user put there stays out of our hands.
        com::TClassRegistration r;
        r.Clsid = CLSID_TestInproc;
        r.InprocServer = QStringLiteral("/elsewhere/lib.so");
        // Lookups fail quietly, but a write must throw, and with the same reason. Reaching
        // ADD_FAILURE means RegisterComClass returned normally.
        try {
            com::RegisterComClass(r);
            ADD_FAILURE() << c.What << ": an untrusted registry was written";
        } catch (const EFileError &e) {
            EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(QLatin1String(c.Why))) << e.what();
        }
        EXPECT_EQ(platform::ReadWholeFile(TRegistry::ClassesFileName()), before) << c.What;
    }
    // With private modes back, the same contents work again, so the modes alone caused the
    // refusals. The folder must be restored for later tests too.
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    EXPECT_TRUE(Create());

    // A link in place of the file is not believed either, wherever it points.
    const QString real = TRegistry::ClassesFileName() + QStringLiteral(".real");
    // Renaming keeps the contents and the 0600 mode, so the target would be accepted on its own
    // and only the link can be the cause of refusal.
    ASSERT_TRUE(QFile::rename(TRegistry::ClassesFileName(), real));
    ASSERT_TRUE(QFile::link(real, TRegistry::ClassesFileName()));
    HRESULT hr = S_OK;
    EXPECT_FALSE(Create(&hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    // Removing a link leaves its target, so the renamed file needs its own removal; TearDown knows
    // only the usual name.
    QFile::remove(TRegistry::ClassesFileName());
    QFile::remove(real);
}

// Uses no fixture because reading and writing the registry needs no apartment; it therefore clears
// the registry file itself at both ends.
TEST(ComRegistry, ClassesOfACategoryAndProxyStubsAreListed)
{
    QFile::remove(TRegistry::ClassesFileName());
    const CATID category = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F30}");
    const CLSID first = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F31}");
    const CLSID second = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F32}");
    const CLSID outside = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F33}");
    for (const CLSID &clsid : {first, second, outside}) {
        com::TClassRegistration r;
        r.Clsid = clsid;
        r.Description = QStringLiteral("an IDE");
        r.LocalServer = QStringLiteral("/usr/bin/true");
        // The third class is registered without the category, so a listing that ignored categories
        // would return it as well.
        if (!(clsid == outside))
            r.Categories << category;
        com::RegisterComClass(r);
    }
    // QList equality includes order, so first must come before second. The extra parentheses stop
    // the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(com::ClassesOfCategory(category), (QList<CLSID>{first, second}));
    com::UnregisterComClass(first);
    EXPECT_EQ(com::ClassesOfCategory(category), (QList<CLSID>{second}));
    EXPECT_EQ(com::LocalServerOf(second), QStringLiteral("/usr/bin/true"));

    const IID iid = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F34}");
    // GUID_NULL stands for "no proxy registered", both before the entry is made and after it is
    // removed.
    EXPECT_EQ(com::ProxyStubOf(iid), GUID_NULL);
    // The class first was unregistered above, yet the mapping is stored and read back: the entry
    // for an interface does not depend on its class having a key.
    com::RegisterProxyStub(iid, QStringLiteral("ITest"), first);
    EXPECT_EQ(com::ProxyStubOf(iid), first);
    com::UnregisterProxyStub(iid);
    EXPECT_EQ(com::ProxyStubOf(iid), GUID_NULL);
    QFile::remove(TRegistry::ClassesFileName());
}

} // namespace
