// The add-in library as the editor uses it: registered by its own entry point, created by class id
// through the object layer in this host process, and driven through IQuorvane, with its windows
// offscreen and its message boxes answered as a user would.

#include "Com.h"
#include "ComRegistry.h"
#include "IQuorvane.h"
#include "Prompts.h"
#include "Registry.h"
#include "TestApplication.h"
#include "TestServer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <thread>

namespace {

// Loads the add-in library, registers it through its own entry point and checks the objects it
// makes through their interface. The fixture sets up the registration before a test body and
// removes it afterwards. A modal run or a message box holds up the call that opened it, so
// WhenShown and Answer have to be armed before that call; their timers then act from inside the
// nested event loop. Answered collects the texts of the boxes met, and a test with several rounds
// clears it between them.
const QByteArray kLibrary = QUORVANE_LIBRARY;

struct Library {
    // RTLD_LOCAL keeps the library's symbols out of the process-wide scope, so Entry has to look
    // them up through this handle. RTLD_NODELETE leaves the code mapped after dlclose, so pointers
    // into it stay valid.
    void *Handle = ::dlopen(kLibrary.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ~Library() { ::dlclose(Handle); }
    // F is the plain function type, such as HRESULT(), and must match the exported function, since
    // the cast checks nothing. An unknown name gives null.
    template <class F>
    F *Entry(const char *name) const { return reinterpret_cast<F *>(::dlsym(Handle, name)); }
    // Whether the library file itself defines the symbol: a lookup through the handle also finds
    // what the libraries it depends on export.
    bool Exports(const char *name) const
    {
        // dladdr tells which loaded file an address lies in. DllCanUnloadNow is the reference
        // point: a symbol with the same base address comes from the same file, one with another
        // base from a dependency.
        Dl_info symbol{}, entry{};
        void *address = ::dlsym(Handle, name);
        return address && ::dladdr(address, &symbol) && ::dladdr(::dlsym(Handle, "DllCanUnloadNow"), &entry)
               && symbol.dli_fbase == entry.dli_fbase;
    }
};

// gtest builds a new fixture for each test, so the library is opened and registered again each
// time. TestApplication is a base class, so it is constructed before Lib opens the library and
// destroyed after Lib has closed it.
struct QuorvaneFixture : ::testing::Test, TestApplication {
    Library Lib;
    QStringList Answered; // texts of the message boxes answered, in order

    void SetUp() override
    {
        ASSERT_NE(Lib.Handle, nullptr) << ::dlerror();
        // Removed before registering, so that what a test finds was written by the
        // DllRegisterServer call below and not left over from an earlier run.
        QFile::remove(TRegistry::ClassesFileName());
        ASSERT_EQ(CoInitialize(), S_OK);
        ASSERT_EQ(Lib.Entry<HRESULT()>("DllRegisterServer")(), S_OK);
    }
    void TearDown() override
    {
        // The test body's ComPtr locals are released by now. Unused libraries are freed while the
        // object layer is still initialised, hence before CoUninitialize.
        CoFreeUnusedLibraries();
        CoUninitialize();
        QFile::remove(TRegistry::ClassesFileName());
    }

    // The caller owns the returned reference. EXPECT records a failure but does not stop the test,
    // so the pointer can come back empty; the activation test asserts on it for that reason.
    static ComPtr<IQuorvane> Create()
    {
        ComPtr<IQuorvane> object;
        EXPECT_EQ(CoCreateInstance(CLSID_Quorvane, nullptr, CLSCTX_INPROC_SERVER, IQuorvane::Iid, object.OutVoid()), S_OK);
        return object;
    }

    // The builder windows now alive.
    static QList<QMainWindow *> BuilderWindows()
    {
        QList<QMainWindow *> windows;
        // The search goes by object name and takes in hidden and embedded windows too. The cast
        // relies on that name being given to a QMainWindow.
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("QuorvaneForm"))
                windows << static_cast<QMainWindow *>(widget);
        return windows;
    }

    // Runs `action` on the first visible builder window once it shows (from inside a modal run).
    static void WhenShown(std::function<void(QMainWindow *)> action)
    {
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            for (QMainWindow *window : BuilderWindows()) {
                if (window->isVisible()) {
                    // The lambda and its captures belong to this timer's connection and are still
                    // running, so the timer may not be deleted on the spot.
                    timer->deleteLater();
                    // Stopped before the action runs: closing the window can open a message box
                    // with its own event loop, in which the timer would fire again and repeat the
                    // action.
                    timer->stop();
                    action(window);
                    return;
                }
            }
        });
        timer->start(20);
    }

    // Answers the next message box with the button of that text.
    void Answer(const QString &button)
    {
        // Returns at once and keeps polling until a modal box with a matching button is up. A box
        // without that button is left alone.
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *b : box->buttons()) {
                // Button texts may carry a mnemonic mark, so "&Yes" has to match "Yes". text()
                // returns a copy, and the button keeps its mark.
                if (b->text().remove(QLatin1Char('&')) == button) {
                    timer->stop();
                    timer->deleteLater();
                    // The text is taken before the click, because the click ends the box.
                    Answered << box->text();
                    b->click();
                    return;
                }
            }
        });
        timer->start(20);
    }

    // An empty password stands for the configured one, so this helper cannot try a login without a
    // password. The UTF-8 arrays are locals and keep the pointers valid throughout Connect.
    static HRESULT ConnectTestServer(IQuorvane *q, const QString &password = QString())
    {
        const platform::MySqlConnectionParams params = TestServerParams();
        const QByteArray user = params.User.toUtf8();
        const QByteArray pass = (password.isEmpty() ? params.Password : password).toUtf8();
        const QByteArray host = params.Host.toUtf8();
        const QByteArray db = params.Database.toUtf8();
        return q->Connect(user.constData(), pass.constData(), host.constData(), db.constData(), 10,
                          static_cast<std::int32_t>(params.Port), 1, 0, qpTcp);
    }

    // Copies the text at once, so the result does not depend on how long the object keeps its
    // buffer. A null text and an empty one compare equal here.
    static QString GetSQL(IQuorvane *q)
    {
        const char *text = nullptr;
        EXPECT_EQ(q->GetSQL(&text), S_OK);
        return text ? QString::fromUtf8(text) : QString();
    }

    // Starts from -1, a value that is neither of the two answers, so a call that writes nothing
    // shows up in the caller's comparison.
    static std::int32_t Modified(IQuorvane *q)
    {
        std::int32_t modified = -1;
        EXPECT_EQ(q->GetModified(&modified), S_OK);
        return modified;
    }
};

TEST_F(QuorvaneFixture, ActivationByClassIdAndTheExports)
{
    // Registered with the library's absolute path.
    EXPECT_EQ(com::InprocServerOf(CLSID_Quorvane), QString::fromUtf8(kLibrary));

    // Only the server entry points leave the library.
    EXPECT_FALSE(Lib.Exports("_Z15ModuleLockCountv"));
    // dlsym knows names as the linker does, so C++ functions are asked for in their mangled form.
    EXPECT_FALSE(Lib.Exports("_ZN8platform7PromptsEv"));
    auto canUnload = Lib.Entry<HRESULT()>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);

    {
        // The inner block ends the object's life at a known point: DllCanUnloadNow answers S_FALSE
        // inside it and S_OK right after it.
        ComPtr<IQuorvane> q = Create();
        ASSERT_TRUE(q);
        // Slot 3 of the raw table, as a host that declares the interface itself calls it.
        void **table = *reinterpret_cast<void ***>(q.Get());
        // Slots 0 to 2 belong to IUnknown (QueryInterface, AddRef, Release), so slot 3 is the
        // first method the interface adds. Inserting a method ahead of it would break hosts that
        // call by slot. The object itself is passed as the explicit first argument.
        auto getVersion = reinterpret_cast<HRESULT (*)(void *, const char **)>(table[3]);
        const char *version = nullptr;
        EXPECT_EQ(getVersion(q.Get(), &version), S_OK);
        EXPECT_STREQ(version, "1.11");

        void *other = nullptr;
        EXPECT_EQ(q->QueryInterface(MakeGuid("{B00192F8-2D46-4091-8D48-648F8F02F146}"), &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(canUnload(), S_FALSE) << "an object lives";
    }
    EXPECT_EQ(canUnload(), S_OK);

    void *factory = nullptr;
    // Calls the entry point directly, so the refusal comes from the library and not from the
    // object layer's own lookup.
    EXPECT_EQ(Lib.Entry<HRESULT(REFCLSID, REFIID, void **)>("DllGetClassObject")(
                  MakeGuid("{0A0CF116-AF57-11D6-8FDE-00C02631BDC8}"), IClassFactory::Iid, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(QuorvaneFixture, TextsWhileDisconnected)
{
    ComPtr<IQuorvane> q = Create();
    // Without a connection the text is not rewritten: the trailing blanks, line break and tab go,
    // while the inner line break, the indent and the lower-case keywords stay.
    EXPECT_EQ(q->SetSQL("select name\r\n  from customers  \r\n\t "), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("select name\r\n  from customers"));
    // Setting a text from outside does not count as a modification.
    EXPECT_EQ(Modified(q.Get()), 0);
    EXPECT_EQ(q->SetSQL(nullptr), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QString());
    // A second GetSQL hands out the new text.
    EXPECT_EQ(q->SetSQL("SELECT 1"), S_OK);
    // The pointer is read before the next SetSQL, and nothing here frees it.
    const char *first = nullptr;
    ASSERT_EQ(q->GetSQL(&first), S_OK);
    EXPECT_STREQ(first, "SELECT 1");
    EXPECT_EQ(q->SetSQL("SELECT 22"), S_OK);
    const char *second = nullptr;
    ASSERT_EQ(q->GetSQL(&second), S_OK);
    EXPECT_STREQ(second, "SELECT 22");
    EXPECT_EQ(q->GetSQL(nullptr), E_POINTER);
}

TEST_F(QuorvaneFixture, ModalRunsInTheEditorsCallOrder)
{
    QMainWindow host;
    host.show();
    ComPtr<IQuorvane> q = Create();
    struct Case {
        const char *What;
        bool Change;        // Unique Records ticked in the window
        const char *Button; // answer to "Apply changes?", or null when none is asked
        std::int32_t Result;
        std::int32_t ModifiedAfter;
    } cases[] = {
        {"unchanged", false, nullptr, mrCancel, 0},
        {"changed, Yes", true, "Yes", mrOk, 1},
        {"changed, No", true, "No", mrCancel, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Answered.clear();
        // The call answers 0 when it changes the owner and 1 when that owner was already set. One
        // object serves the three cases, so the first gets 0 and the others 1. Change happens to
        // be false in the first case alone, so reordering or adding cases means revisiting this
        // expression.
        EXPECT_EQ(q->SetOwnerWindow(static_cast<WindowHandle>(host.winId())), c.Change ? 1 : 0);
        ASSERT_EQ(ConnectTestServer(q.Get()), S_OK);
        ASSERT_EQ(q->SetSQL("SELECT c.name FROM customers c  \r\n "), S_OK);
        const QString written = GetSQL(q.Get());
        // Connected, the statement is parsed and written anew: clauses on their own lines, two
        // blanks of indent, CR LF line ends.
        EXPECT_EQ(written, QStringLiteral("SELECT\r\n  c.name\r\nFROM\r\n  customers c"));
        const bool change = c.Change;
        // Armed before ShowModal, which does not return until the window has closed. With a change
        // made, close() itself waits inside the "Apply changes?" box until Answer's timer clicks a
        // button.
        WhenShown([change](QMainWindow *window) {
            EXPECT_TRUE(window->isModal());
            EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            if (change)
                window->findChild<QCheckBox *>(QStringLiteral("cbUniqueRecords"))->click();
            window->close();
        });
        if (c.Button)
            Answer(QString::fromUtf8(c.Button));
        std::int32_t result = -1;
        ASSERT_EQ(q->ShowModal(&result), S_OK);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(Modified(q.Get()), c.ModifiedAfter);
        EXPECT_EQ(Answered, c.Button ? QStringList{"Content is modified. Apply changes?"} : QStringList());
        if (c.ModifiedAfter) {
            EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("SELECT DISTINCT\r\n  c.name\r\nFROM\r\n  customers c"));
            EXPECT_EQ(q->SetSQL(""), S_OK);
        }
        // A finished run hides the window and keeps it; the next round uses the same one.
        EXPECT_EQ(BuilderWindows().size(), 1);
        EXPECT_FALSE(BuilderWindows().first()->isVisible());
    }

    // Cancel keeps the window open; closing it again with No lets it go.
    Answered.clear();
    IQuorvane *object = q.Get();
    WhenShown([object](QMainWindow *window) {
        // Unique Records may still be ticked from before: the box is clicked until the SQL differs.
        auto *unique = window->findChild<QCheckBox *>(QStringLiteral("cbUniqueRecords"));
        // If the box was still ticked, the first click may bring back the original SQL, with
        // Modified at 0; the second click then makes it differ.
        unique->click();
        if (Modified(object) == 0)
            unique->click();
        window->close();
        // Started once the first close() has returned, that is, after its box was answered. With
        // the window as context, the call is dropped if the window is gone.
        QTimer::singleShot(200, window, [window] {
            EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window";
            window->close();
        });
    });
    Answer(QStringLiteral("Cancel"));
    QTimer::singleShot(100, qApp, [this] { Answer(QStringLiteral("No")); });
    std::int32_t result = -1;
    ASSERT_EQ(ConnectTestServer(q.Get()), S_OK);
    ASSERT_EQ(q->ShowModal(&result), S_OK);
    EXPECT_EQ(Answered.size(), 2);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Modified(q.Get()), 0);
    EXPECT_EQ(q->ShowModal(nullptr), E_POINTER);
}

TEST_F(QuorvaneFixture, WrongPasswordShowsOneError)
{
    ComPtr<IQuorvane> q = Create();
    Answer(QStringLiteral("OK"));
    // The result 1 is not negative, so by COM rules it is no failure code; a host has to compare
    // with S_OK to notice the refused login.
    EXPECT_EQ(ConnectTestServer(q.Get(), QStringLiteral("not-the-password")), 1);
    ASSERT_EQ(Answered.size(), 1);
    EXPECT_FALSE(Answered[0].contains(QStringLiteral("not-the-password"))) << "no password in the message";
    // The window stays disconnected: a text comes back as given.
    EXPECT_EQ(q->SetSQL("select 1 "), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("select 1"));
}

TEST_F(QuorvaneFixture, OwnerWindowIsSharedAndGivenBackByTheLastObject)
{
    QMainWindow host;
    auto *child = new QWidget(&host);
    host.show();
    const auto top = static_cast<WindowHandle>(host.winId());
    const auto inner = static_cast<WindowHandle>(child->winId());
    {
        ComPtr<IQuorvane> a = Create();
        ComPtr<IQuorvane> b = Create();
        EXPECT_EQ(a->SetOwnerWindow(inner), 0) << "a child names its top-level window";
        EXPECT_EQ(a->SetOwnerWindow(top), 1);
        EXPECT_EQ(b->SetOwnerWindow(top), 1) << "one owner for every object";
        // The owner shows as the transient parent of the native window, so both objects need a
        // builder window with a handle before it can be checked.
        ASSERT_EQ(a->SetBounds(10, 20, 300, 200), S_OK);
        ASSERT_EQ(b->SetBounds(30, 40, 300, 200), S_OK);
        ASSERT_EQ(BuilderWindows().size(), 2);
        for (QMainWindow *window : BuilderWindows()) {
            ASSERT_NE(window->windowHandle(), nullptr);
            EXPECT_EQ(window->windowHandle()->transientParent(), host.windowHandle());
        }
        a.Reset();
        EXPECT_EQ(BuilderWindows().size(), 1);
        EXPECT_EQ(b->SetOwnerWindow(top), 1) << "releasing one of two keeps the owner";
        // The owner changes to none, hence 0; repeating the call changes nothing, hence 1. It is
        // then set once more, so that the release at the end of the block has an owner to give
        // back.
        EXPECT_EQ(b->SetOwnerWindow(0), 0);
        EXPECT_EQ(BuilderWindows().first()->windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(b->SetOwnerWindow(0), 1);
        EXPECT_EQ(b->SetOwnerWindow(top), 0);
    }
    ComPtr<IQuorvane> c = Create();
    EXPECT_EQ(c->SetOwnerWindow(top), 0) << "the last release gave the owner back";
    // A handle that names no widget counts as none.
    EXPECT_EQ(c->SetOwnerWindow(0x7fff1234), 0);
    EXPECT_EQ(c->SetOwnerWindow(0), 1);
}

TEST_F(QuorvaneFixture, ParentBoundsShowAndDisconnect)
{
    ComPtr<IQuorvane> q = Create();
    // On the heap, because the test itself deletes it further down to take the embedded builder
    // with it.
    auto *host = new QWidget;
    host->resize(420, 310);
    host->show();
    ASSERT_EQ(q->SetParentWindow(static_cast<WindowHandle>(host->winId())), S_OK);
    ASSERT_EQ(BuilderWindows().size(), 1);
    QMainWindow *window = BuilderWindows().first();
    EXPECT_EQ(window->parentWidget(), host);
    EXPECT_FALSE(window->isWindow());
    // Embedded, the builder fills its parent from the corner: a host of 420 by 310 gives it
    // exactly that size.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 420, 310));
    // isHidden() reports an explicit hide. isVisible() would also be false merely because a parent
    // is not on screen.
    EXPECT_TRUE(window->menuBar()->isHidden());

    ASSERT_EQ(q->SetParentWindow(0), S_OK);
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->menuBar()->isHidden());
    ASSERT_EQ(q->SetBounds(15, 25, 500, 400), S_OK);
    EXPECT_EQ(window->geometry(), QRect(15, 25, 500, 400));
    ASSERT_EQ(q->Show(), S_OK);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());

    // Connected, a text is read and written back; after Disconnect it is kept as given.
    ASSERT_EQ(ConnectTestServer(q.Get()), S_OK);
    ASSERT_EQ(q->SetSQL("select c.name from customers c"), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("SELECT\r\n  c.name\r\nFROM\r\n  customers c"));
    ASSERT_EQ(q->Disconnect(), S_OK);
    ASSERT_EQ(q->SetSQL("select c.name from customers c"), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("select c.name from customers c"));

    // A host that destroys the widget the builder sits in takes the builder with it; the object
    // makes a new one.
    ASSERT_EQ(q->SetParentWindow(static_cast<WindowHandle>(host->winId())), S_OK);
    // Qt deletes child widgets with their parent, so `window` dangles from here on and the checks
    // go through BuilderWindows() again.
    delete host;
    EXPECT_TRUE(BuilderWindows().isEmpty());
    ASSERT_EQ(q->SetSQL("SELECT 2"), S_OK);
    EXPECT_EQ(GetSQL(q.Get()), QStringLiteral("SELECT 2"));
    EXPECT_EQ(BuilderWindows().size(), 1);
}

TEST_F(QuorvaneFixture, CallsFromAnotherThreadAreRefused)
{
    ComPtr<IQuorvane> q = Create();
    // Preset to S_OK, so a refusal must really have been returned. The thread is joined before the
    // values are read, which leaves no race on them.
    HRESULT set = S_OK, get = S_OK, modal = S_OK;
    std::thread([&] {
        set = q->SetSQL("SELECT 1");
        const char *text = nullptr;
        get = q->GetSQL(&text);
        std::int32_t result = 0;
        modal = q->ShowModal(&result);
    }).join();
    EXPECT_EQ(set, RPC_E_WRONG_THREAD);
    EXPECT_EQ(get, RPC_E_WRONG_THREAD);
    EXPECT_EQ(modal, RPC_E_WRONG_THREAD);
    EXPECT_TRUE(BuilderWindows().isEmpty()) << "no widget was touched";
}

} // namespace
