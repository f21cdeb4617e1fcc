// The builder client of the main form: binding the add-in through the class registry of the
// test's own data folder, registering it when needed, and the calls it makes on IQuorvane, with a
// recording object and with the real add-in library.
#include "MysqlTestSupport.h"

#include "QuorvaneClient.h"

#include "Com.h"
#include "ComObject.h"
#include "ComRegistry.h"
#include "Registry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace mysqltest;

namespace {

// What the recording object was asked, one line per call.
QStringList Calls;
std::int32_t RecordedModified = 0;

class TRecordingQuorvane : public TComObject<IQuorvane> {
public:
    HRESULT GetVersion(const char **version) override
    {
        *version = "1.11";
        return S_OK;
    }
    HRESULT SetOwnerWindow(WindowHandle owner) override
    {
        Calls << QStringLiteral("SetOwnerWindow %1").arg(owner);
        return S_OK;
    }
    HRESULT SetParentWindow(WindowHandle) override { return E_NOTIMPL; }
    HRESULT SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return E_NOTIMPL; }
    HRESULT Connect(const char *userName, const char *password, const char *server, const char *database,
                    std::int32_t connectionTimeout, std::int32_t port, std::uint8_t connected, std::uint8_t direct,
                    std::int32_t protocol) override
    {
        Calls << QStringLiteral("Connect %1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(QString::fromUtf8(userName), QString::fromUtf8(password), QString::fromUtf8(server),
                          QString::fromUtf8(database))
                     .arg(connectionTimeout)
                     .arg(port)
                     .arg(connected)
                     .arg(direct)
                     .arg(protocol);
        return S_OK;
    }
    HRESULT Disconnect() override { return E_NOTIMPL; }
    HRESULT Show() override { return E_NOTIMPL; }
    HRESULT ShowModal(std::int32_t *modalResult) override
    {
        Calls << QStringLiteral("ShowModal");
        *modalResult = RecordedModified ? mrOk : mrCancel;
        return S_OK;
    }
    HRESULT GetModified(std::int32_t *modified) override
    {
        Calls << QStringLiteral("GetModified");
        *modified = RecordedModified;
        return S_OK;
    }
    HRESULT SetSQL(const char *sql) override
    {
        Calls << QStringLiteral("SetSQL [%1]").arg(QString::fromUtf8(sql));
        return S_OK;
    }
    HRESULT GetSQL(const char **sql) override
    {
        Calls << QStringLiteral("GetSQL");
        *sql = "SELECT\r\n  id\r\nFROM\r\n  customers";
        return S_OK;
    }
};

HRESULT CreateRecording(REFIID iid, void **object)
{
    return CreateComObject<TRecordingQuorvane>(iid, object);
}

TQuorvaneClient *Client(MysqlShell &Shell)
{
    return Shell.Main->findChild<TQuorvaneClient *>(QStringLiteral("Quorvane1"));
}

// Runs Action on the add-in's builder window once it shows as the modal window (from inside its
// modal run).
void WhenShown(std::function<void(QWidget *)> Action)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Action] {
        QWidget *window = QApplication::activeModalWidget();
        if (window && QLatin1String(window->metaObject()->className()) == QLatin1String("TQuorvaneForm")) {
            timer->stop();
            timer->deleteLater();
            Action(window);
        }
    });
    timer->start(20);
}

// libQuorvane.so beside the test program, there only while the guard lives.
struct LibraryBeside {
    const QString Path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libQuorvane.so"));
    LibraryBeside() { Remove(); }
    ~LibraryBeside() { Remove(); }
    void Remove() const { QFile::remove(Path); }
    bool Place() const { return QFile::copy(QStringLiteral(QUORVANE_LIBRARY), Path); }
};

// A text as the string list keeps it.
QString AsLines(const QString &Text)
{
    TStringList lines;
    lines.SetText(Text);
    return lines.Text();
}

} // namespace

TEST(QuorvaneClient, TheAddInGetsTheConnectionTheTrimmedSqlAndGivesBackAChangedText)
{
    MysqlShell shell;
    shell.NewConnection();
    // The registry names an existing file; the class object registered in the process answers.
    ASSERT_EQ(CoInitialize(), S_OK);
    com::TClassRegistration registration;
    registration.Clsid = CLSID_Quorvane;
    registration.InprocServer = QCoreApplication::applicationFilePath();
    com::RegisterComClass(registration);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CreateComObject<TClassFactory>(IClassFactory::Iid, factory.OutVoid(), &CreateRecording), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Quorvane, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

    TQuorvaneClient *client = Client(shell);
    ASSERT_NE(client, nullptr);
    const auto &params = shell.Panel()->MyConnection1.Params();
    const QString connect = QStringLiteral("Connect %1|%2|127.0.0.1|yjbshop|%3|%4|%5|0|0")
                                .arg(params.User, params.Password)
                                .arg(params.ConnectTimeout)
                                .arg(params.Port);
    const QString owner = QStringLiteral("SetOwnerWindow %1").arg(shell.Main->winId());

    struct Case {
        const char *What;
        bool Open;
        std::int32_t Modified;
        QString Before;
        QStringList Expected;
        QString After;
    } cases[] = {
        {"unchanged", true, 0, QStringLiteral("SELECT 1 \r\n\t \r\n"),
         {owner, connect.arg(1), QStringLiteral("SetSQL [SELECT 1]"), QStringLiteral("ShowModal"), QStringLiteral("GetModified")},
         QStringLiteral("SELECT 1 \n\t \n")},
        {"changed", true, 1, QStringLiteral("SELECT id FROM customers"),
         {connect.arg(1), QStringLiteral("SetSQL [SELECT id FROM customers]"), QStringLiteral("ShowModal"),
          QStringLiteral("GetModified"), QStringLiteral("GetSQL"), QStringLiteral("SetSQL []")},
         QStringLiteral("SELECT\n  id\nFROM\n  customers\n")},
        {"connection closed", false, 0, QString(),
         {connect.arg(0), QStringLiteral("SetSQL []"), QStringLiteral("ShowModal"), QStringLiteral("GetModified")},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.Open)
            shell.Panel()->MyConnection1.Close();
        Calls.clear();
        RecordedModified = c.Modified;
        client->SQL.SetText(c.Before);
        EXPECT_EQ(client->Execute(), c.Modified != 0);
        EXPECT_EQ(Calls, c.Expected);
        EXPECT_EQ(client->SQL.Text(), AsLines(c.After));
    }
    // Both builder actions run the same client.
    shell.Panel()->MyConnection1.Open();
    for (const char *action : {"sqlbuild", "openbuilder"}) {
        SCOPED_TRACE(action);
        Calls.clear();
        RecordedModified = 0;
        shell.Trigger(action);
        EXPECT_TRUE(Calls.contains(QStringLiteral("ShowModal"))) << Calls.join(u'\n').toStdString();
    }
    EXPECT_EQ(shell.Main->Action(QStringLiteral("openbuilder"))->text(), QStringLiteral("MySQL Query Builder"));
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty()) << shell.Prompts.Messages().join(u'\n').toStdString();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    CoUninitialize();
}

TEST(QuorvaneClient, TheRealAddInIsRegisteredFromBesideTheProgramBoundAndShown)
{
    QFile::remove(TRegistry::ClassesFileName());
    MysqlShell shell;
    LibraryBeside beside;
    shell.NewConnection();
    TQuorvaneClient *client = Client(shell);
    ASSERT_NE(client, nullptr);

    // Registration impossible (a class registry others may write is never believed): a warning,
    // no builder, and nothing kept that stops a later try.
    const QString registryFolder = QFileInfo(TRegistry::ClassesFileName()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(registryFolder));
    const QFileDevice::Permissions before = QFile::permissions(registryFolder);
    QFile::setPermissions(registryFolder, before | QFileDevice::WriteOther | QFileDevice::WriteGroup);
    shell.Prompts << mrOk;
    EXPECT_FALSE(client->Execute());
    QFile::setPermissions(registryFolder, before);
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QLatin1String(TQuorvaneClient::kNotAvailable)});
    EXPECT_FALSE(client->Bound());

    // A registry entry naming a file that is gone is not believed; the copy beside the program
    // is registered in its place, bound and shown in the same call.
    com::TClassRegistration stale;
    stale.Clsid = CLSID_Quorvane;
    stale.InprocServer = QDir::temp().filePath(QStringLiteral("gone/libQuorvane.so"));
    com::RegisterComClass(stale);
    ASSERT_TRUE(beside.Place());
    client->SQL.SetText(QStringLiteral("SELECT c.name FROM customers c  \r\n "));
    bool shown = false;
    WhenShown([&shown](QWidget *window) {
        shown = true;
        window->close();
    });
    EXPECT_FALSE(client->Execute());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(client->Bound());
    EXPECT_EQ(com::InprocServerOf(CLSID_Quorvane), QFileInfo(beside.Path).absoluteFilePath());
    EXPECT_EQ(client->SQL.Text(), AsLines(QStringLiteral("SELECT c.name FROM customers c  \n \n")));

    // A change in the builder answered Yes on closing: the builder's text comes back, and the
    // builder is emptied for the next run.
    shell.Prompts << mrYes;
    WhenShown([](QWidget *window) {
        window->findChild<QCheckBox *>(QStringLiteral("cbUniqueRecords"))->click();
        window->close();
    });
    EXPECT_TRUE(client->Execute());
    EXPECT_EQ(client->SQL.Text(), AsLines(QStringLiteral("SELECT DISTINCT\n  c.name\nFROM\n  customers c")));
    EXPECT_EQ(shell.Prompts.Messages(),
              (QStringList{QLatin1String(TQuorvaneClient::kNotAvailable), QStringLiteral("Content is modified. Apply changes?")}));

    // With the panel's connection closed the builder cannot read the statement into its diagram:
    // it shows it as given on its SQL page.
    shell.Panel()->MyConnection1.Close();
    client->SQL.SetText(QStringLiteral("SELECT x FROM nowhere"));
    bool sqlPage = false, diagramPage = true;
    WhenShown([&](QWidget *window) {
        sqlPage = window->findChild<QWidget *>(QStringLiteral("tsSQL"))->isVisible();
        diagramPage = window->findChild<QWidget *>(QStringLiteral("tsDataDiagram"))->isVisible();
        window->close();
    });
    EXPECT_FALSE(client->Execute());
    EXPECT_TRUE(sqlPage);
    EXPECT_FALSE(diagramPage);
    EXPECT_EQ(client->SQL.Text(), AsLines(QStringLiteral("SELECT x FROM nowhere")));
    EXPECT_EQ(shell.Prompts.Messages().size(), 2);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'\n').toStdString();
}
