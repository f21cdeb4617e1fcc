#pragma once
// The connection manager ("FTP connections"): the main form's FTP sites as icons, with buttons
// to add a site, edit or delete the selected one, and open the proxy settings. Every change is
// on disk (ftp.ini, and projects.ini when a deletion moved project links) before the manager
// shows it, and the main form's site box follows.

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class TMFtp;
class TfrmConfigureSite;
class TOrvishMain;

class TfrmConn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConn(TOrvishMain &Main, QWidget *Parent = nullptr);

    QListWidget *cbFTPAddress = nullptr;
    QPushButton *Button1 = nullptr; // Add new connection
    QPushButton *Button3 = nullptr; // Edit or Delete
    QPushButton *Button5 = nullptr; // Proxy Settings
    QPushButton *Button6 = nullptr; // Close

    // Run after the site list changed and was stored (other site boxes refill).
    std::vector<std::function<void()>> OnSitesChanged;
    // Proxy Settings: shows the proxy dialog; null leaves the button without effect.
    std::function<void()> OnProxySettings;

    void Button1Click();
    void Button3Click();
    void RefillList();

    static constexpr const char *kSelectMessage = "Please select connection";

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // The site dialog's Select: the remote folder chooser on the site the fields describe.
    std::function<bool(TfrmConfigureSite &, QString &)> ChooseFolder();
    void SitesChanged();
    void SiteDeleted(int Index);

    TOrvishMain &FMain;
};

// The main form's proxy settings applied to a client (what every FTP connection of the program
// does before it logs in).
void ApplyMainProxySettings(const TOrvishMain &Main, TMFtp &Client);
