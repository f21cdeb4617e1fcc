// The builder window of the add-in: TQuorvaneForm, as the add-in object drives it.

#include "BuilderWindow.h"

#include "QuorvaneForm.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>

namespace {

// Adapts the full builder form to the add-in's window interface by passing each call straight to
// one embedded form. The form is made with the object, and the tracked pointer turns null if a
// host frees the form first, so the delete in the destructor then does nothing.
class TFormBuilderWindow : public IBuilderWindow {
public:
    TFormBuilderWindow() : FForm(TQuorvaneForm::CreateEmbedded()) {}
    // The form is a widget: a host that holds it as a child frees it with its own widgets, which
    // the add-in object notices; otherwise it goes with this object.
    ~TFormBuilderWindow() override { delete FForm.data(); }

    QWidget *Widget() override { return FForm; }
    void SetSQL(const QString &text) override { FForm->SetSQL(text); }
    QString GetSQL() override { return FForm->GetSQL(); }
    bool Modified() override { return FForm->Modified(); }

    void Connect(const TConnectionSettings &settings) override
    {
        // These are the connection's own parameters, edited in place, so each field is written on
        // every call and a socket path from an earlier call is cleared. A port of 0 or -1 becomes
        // 3306, and a timeout of -5 becomes 0.
        platform::MySqlConnectionParams &params = FForm->MyConnection.Params();
        params.User = settings.UserName;
        params.Password = settings.Password;
        params.Database = settings.Database;
        params.ConnectTimeout = static_cast<unsigned>(std::max(0, settings.ConnectionTimeout));
        params.Port = settings.Port > 0 ? static_cast<unsigned>(settings.Port) : 3306u;
        params.UnixSocket.clear();
        params.Host = settings.Server.isEmpty() ? QStringLiteral("localhost") : settings.Server;
        if (settings.Protocol == 2 && settings.Server.startsWith(QLatin1Char('/')))
            params.UnixSocket = settings.Server;
        FForm->MyConnection.SetConnected(settings.Connected);
    }
    bool LoginPrompt() const override { return FForm->MyConnection.LoginPrompt; }
    void SetLoginPrompt(bool on) override { FForm->MyConnection.LoginPrompt = on; }
    void Disconnect() override { FForm->actDisconnect->trigger(); }

    int ShowModal() override { return FForm->ShowModal(); }
    int ModalResult() const override { return FForm->ModalResult; }
    void SetModalResult(int result) override { FForm->ModalResult = result; }
    void SetCloseQuery(std::function<bool()> query) override { FForm->OnCloseQuery = std::move(query); }
    void SetMainMenuVisible(bool visible) override { FForm->menuBar()->setVisible(visible); }
    // Tests the bar's own hidden flag, so the answer can be true while the form itself is not on
    // screen.
    bool MainMenuVisible() const override { return !FForm->menuBar()->isHidden(); }

private:
    QPointer<TQuorvaneForm> FForm;
};

} // namespace

// PlainBuilderWindow.cpp defines the same function, so a library can link only one of the two.
std::unique_ptr<IBuilderWindow> MakeBuilderWindow() { return std::make_unique<TFormBuilderWindow>(); }
