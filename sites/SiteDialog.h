#pragma once
// The site dialog ("FTP Connection settings"): one FTP site's name, address, log-in, port, root
// folder and modes, with a connection test on the dialog's own client. Save answers mrOk (only
// with every required field and a port of 1 to 65535), Delete mrNo, Cancel and the close box
// mrCancel. Closing the dialog closes the test connection.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TMFtp;
class TFTPSiteInfo;
template <class T>
class TFTPSiteList;

class TfrmConfigureSite : public QDialog {
    Q_OBJECT
public:
    // ApplyProxy copies the program's proxy settings into a client before it logs in.
    explicit TfrmConfigureSite(std::function<void(TMFtp &)> ApplyProxy, QWidget *Parent = nullptr);
    ~TfrmConfigureSite() override;

    QLineEdit *edDisplayName = nullptr;
    QLineEdit *edAddress = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *port = nullptr;
    QLineEdit *edRootFolder = nullptr;
    QToolButton *btnSelect = nullptr; // picks edRootFolder on the server
    QCheckBox *chboxpassive = nullptr;
    QCheckBox *chbascii = nullptr;
    QToolButton *button1 = nullptr; // Test Settings
    QCheckBox *cbMaskPassword = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The test client: 3 retries, listings cached.
    TMFtp *MFtp1 = nullptr;

    // Select: chooses a remote folder for the site the fields describe (address, user name,
    // password, port, passive mode); true with Folder set when the user confirmed one.
    std::function<bool(TfrmConfigureSite &, QString &Folder)> OnSelectFolder;

    void FillFrom(const TFTPSiteInfo &Site);
    void CopyTo(TFTPSiteInfo &Site) const;

    // The port field as a number, 0 when it is not a port (1 to 65535).
    int PortNumber() const;

    void button1Click();
    void btnOkClick();

    static constexpr const char *kRequiredMessage = "Please enter Display name, FTP address, Port, FTP login and password";
    static constexpr const char *kConnectedMessage = "Editor  connected to your server succesfully.";
    static constexpr const char *kFailedMessage = "Editor cannot to connect to server.Please check your settings.";

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    bool RequiredFilled() const;
    void CloseTestConnection();
    void SelectClick();

    std::function<void(TMFtp &)> FApplyProxy;
};

// Edits record Index of List in a new site dialog; -1 adds a new record first (dropped again on
// Cancel). Delete removes the record without asking. True when the list changed.
// SelectFolder serves the dialog's Select button.
bool EditSite(int Index, TFTPSiteList<TFTPSiteInfo> &List, std::function<void(TMFtp &)> ApplyProxy,
              QWidget *Parent = nullptr,
              std::function<bool(TfrmConfigureSite &, QString &Folder)> SelectFolder = nullptr);
