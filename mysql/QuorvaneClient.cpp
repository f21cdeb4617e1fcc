/*
 * Binds the add-in's object on demand and runs one modal editing round with it. Execute goes
 * through CheckBound, which tries Bind and, if that fails, registers the library and tries once
 * more. Show then hands over the connection parameters and the SQL, and takes text back only when
 * the object reports a change. A bound object stays in FQuorvane for later calls, so the registry
 * is consulted only while nothing is bound.
 */
#include "QuorvaneClient.h"

#include "Com.h"
#include "ComRegistry.h"
#include "Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

TQuorvaneClient::TQuorvaneClient(QWidget *OwnerWindow, QObject *Parent) : QObject(Parent), FOwnerWindow(OwnerWindow)
{
}

TQuorvaneClient::~TQuorvaneClient()
{
    // The object goes before the apartment it was made in.
    FQuorvane.Reset();
    // Balances the one successful CoInitialize in Bind; when none succeeded there is nothing to
    // undo.
    if (FComInitialized)
        CoUninitialize();
}

void TQuorvaneClient::SetConnection(platform::MySqlConnection *Connection, QObject *Holder)
{
    FConnection = Connection;
    FHolder = Holder;
}

void TQuorvaneClient::Bind()
{
    const QString library = com::InprocServerOf(CLSID_Quorvane);
    // An unregistered class, or an entry whose file is gone, leaves the client unbound, which is
    // what sends CheckBound on to registration.
    if (library.isEmpty() || !QFileInfo(library).isFile())
        return;
    // The flag outlives failed attempts, so a later Bind does not initialise a second time and the
    // destructor's single call stays enough.
    if (!FComInitialized)
        FComInitialized = SUCCEEDED(CoInitialize());
    ComPtr<IQuorvane> quorvane;
    if (FAILED(CoCreateInstance(CLSID_Quorvane, nullptr, CLSCTX_INPROC_SERVER, IQuorvane::Iid, quorvane.OutVoid())))
        return;
    // FOwnerWindow is a QPointer, so a widget destroyed meanwhile yields handle 0. Otherwise the
    // handle is that of the top-level window around the widget.
    quorvane->SetOwnerWindow(FOwnerWindow ? static_cast<WindowHandle>(FOwnerWindow->window()->winId()) : 0);
    FQuorvane = std::move(quorvane);
}

bool TQuorvaneClient::RegisterLibrary()
{
    // The program's own copy first; then the loader's search by bare name, which never looks in
    // the current folder.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kLibraryName));
    if (QFileInfo(beside).isFile() && SUCCEEDED(RegisterServerLibrary(beside)))
        return true;
    return SUCCEEDED(RegisterServerLibrary(QLatin1String(kLibraryName)));
}

void TQuorvaneClient::CheckBound()
{
    if (Bound())
        return;
    Bind();
    if (!Bound() && RegisterLibrary())
        Bind();
}

bool TQuorvaneClient::Execute()
{
    CheckBound();
    if (!Bound()) {
        platform::Prompts().MessageDlg(QLatin1String(kNotAvailable), mtWarning, mbOK);
        return false;
    }
    bool modified = false;
    Show(modified);
    return modified;
}

void TQuorvaneClient::Show(bool &Modified)
{
    IQuorvane *quorvane = FQuorvane.Get();
    if (platform::MySqlConnection *connection = Connection()) {
        const platform::MySqlConnectionParams &params = connection->Params();
        // These arrays need names: the constData() pointers must stay valid until Connect returns.
        const QByteArray user = params.User.toUtf8();
        const QByteArray password = params.Password.toUtf8();
        const QByteArray host = params.Host.toUtf8();
        const QByteArray database = params.Database.toUtf8();
        quorvane->Connect(user.constData(), password.constData(), host.constData(), database.constData(),
                          static_cast<std::int32_t>(params.ConnectTimeout), static_cast<std::int32_t>(params.Port),
                          connection->IsOpen() ? 1 : 0, 0, qpDefault);
    }
    // Trailing blanks, line breaks and control characters go.
    QString text = SQL.Text();
    // "SELECT 1;" followed by CR and LF has 11 characters and is cut to 9; a text of blanks alone
    // becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    text.truncate(end);
    quorvane->SetSQL(text.toUtf8().constData());

    std::int32_t modalResult = 0;
    quorvane->ShowModal(&modalResult);
    // A failed GetModified counts as no change, so SQL keeps its old text.
    std::int32_t modified = 0;
    if (FAILED(quorvane->GetModified(&modified)))
        modified = 0;
    Modified = modified != 0;
    if (!Modified)
        return;
    const char *sql = nullptr;
    if (SUCCEEDED(quorvane->GetSQL(&sql)))
        SQL.SetText(sql ? QString::fromUtf8(sql) : QString());
    quorvane->SetSQL("");
}
