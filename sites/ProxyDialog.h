#pragma once
// The proxy dialog ("Proxy Settings"): whether FTP connections go through a proxy, and which.
// It reads and writes section "proxysettings" of the settings file, the password enciphered
// only; ApplyProxySettings (FtpSiteConnection.h) reads the same keys for every connection.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TCustomIniFile;

class TfrmProxy : public QDialog {
    Q_OBJECT
public:
    TfrmProxy(TCustomIniFile &Settings, QString PassPhrase, QWidget *Parent = nullptr);

    QCheckBox *cbProxy = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *edAddress = nullptr;
    QLineEdit *port = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *Button1 = nullptr; // Ok
    QPushButton *Button2 = nullptr; // Cancel

    // Ok: with the proxy off the settings are saved as they stand; with it on, every field must
    // be filled first.
    void Button1Click();

    static constexpr const char *kAllValuesMessage = "Please enter all values";

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void LoadSettings();
    void SaveSettings();

    TCustomIniFile &FSettings;
    QString FPassPhrase;
};
