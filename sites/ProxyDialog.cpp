/*
 * Shows the proxy settings of the given settings file and writes them back on Ok. The fields are
 * filled once in the constructor and again at each show, so edits left by Cancel don't survive to
 * the next showing. Ok goes through Button1Click, which checks the fields, saves and only then
 * closes. The dialog keeps a reference to the settings, so they must outlive it. The password is
 * read and written with the same pass phrase; one saved under another phrase can't be expected to
 * come back.
 */
#include "ProxyDialog.h"

#include "DialogParts.h"
#include "Guard.h"
#include "ItemCipher.h"

#include "IniFile.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("proxysettings");

// LoadSettings compares with exactly "True", so these spellings are part of the file format:
// "true" or "1" would read as off.
QString BoolText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TfrmProxy::TfrmProxy(TCustomIniFile &Settings, QString PassPhrase, QWidget *Parent)
    : QDialog(Parent), FSettings(Settings), FPassPhrase(std::move(PassPhrase))
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowTitle(QStringLiteral("Proxy Settings"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    cbProxy = Named(new QCheckBox(QStringLiteral("Use Proxy"), this), "cbProxy");
    layout->addWidget(cbProxy);
    GroupBox1 = Named(new QGroupBox(QStringLiteral("Proxy Settings"), this), "GroupBox1");
    GroupBox1->setEnabled(false);
    auto *form = new QFormLayout(GroupBox1);
    ComboBox1 = Named(new QComboBox(GroupBox1), "ComboBox1");
    // The file stores the position, not the name: proxyOpen is saved as 3. Moving or inserting an
    // item changes the meaning of settings already saved, so the order must stay.
    ComboBox1->addItems({QStringLiteral("proxyNone"), QStringLiteral("proxyHost"), QStringLiteral("proxyHostUser"),
                         QStringLiteral("proxyOpen"), QStringLiteral("proxySite"), QStringLiteral("proxyUserSite")});
    form->addRow(QStringLiteral("Proxy Type"), ComboBox1);
    edAddress = Named(new QLineEdit(GroupBox1), "edAddress");
    form->addRow(QStringLiteral("Proxy Server"), edAddress);
    port = Named(new QLineEdit(QStringLiteral("21"), GroupBox1), "port");
    form->addRow(QStringLiteral("Port"), port);
    edUserName = Named(new QLineEdit(GroupBox1), "edUserName");
    form->addRow(QStringLiteral("User Name:"), edUserName);
    edPassword = Named(new QLineEdit(GroupBox1), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), edPassword);
    layout->addWidget(GroupBox1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = Named(new QPushButton(QStringLiteral("Ok"), this), "Button1");
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // Ties the window to the size the layout asks for, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Fires only when the tick changes. LoadSettings therefore sets the group itself, for the case
    // where the loaded value equals the one already shown.
    connect(cbProxy, &QCheckBox::toggled, GroupBox1, &QGroupBox::setEnabled);
    connect(Button1, &QPushButton::clicked, this, [this] { app::Guarded("Button1Click", [&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    LoadSettings();
}

// Loads before the base class handles the event, so the dialog appears with the stored values.
void TfrmProxy::showEvent(QShowEvent *Event)
{
    app::Guarded("proxy, show", [&] {
        LoadSettings();
        QDialog::showEvent(Event);
    });
}

// Each missing key has a fallback: the proxy is off, the type is the first one and the text fields
// are empty, except the port.
void TfrmProxy::LoadSettings()
{
    cbProxy->setChecked(FSettings.ReadString(kSection, QStringLiteral("cbProxy.Checked"), QString()) == QLatin1String("True"));
    const int type = FSettings.ReadInteger(kSection, QStringLiteral("ComboBox1.ItemIndex"), 0);
    // Positions outside the list fall back to the first type. With six items, 5 is kept while 6
    // and -1 become 0.
    ComboBox1->setCurrentIndex(type >= 0 && type < ComboBox1->count() ? type : 0);
    edAddress->setText(FSettings.ReadString(kSection, QStringLiteral("edAddress.Text"), QString()));
    // A missing key keeps the text already in the field, which is 21 in a new dialog.
    port->setText(FSettings.ReadString(kSection, QStringLiteral("port.Text"), port->text()));
    edUserName->setText(FSettings.ReadString(kSection, QStringLiteral("edUserName.Text"), QString()));
    // The enciphered entry wins whenever it exists, even if it is empty. The clear one is read
    // only for settings that have not been saved in the newer form.
    if (FSettings.ValueExists(kSection, QStringLiteral("edPassword.Protected")))
        edPassword->setText(itemcipher::DecipherPassword(
            FSettings.ReadString(kSection, QStringLiteral("edPassword.Protected"), QString()), FPassPhrase));
    else
        edPassword->setText(FSettings.ReadString(kSection, QStringLiteral("edPassword.Text"), QString()));
    // The group follows "Use Proxy"; "Ok" stays available, or the settings could never be saved.
    GroupBox1->setEnabled(cbProxy->isChecked());
    Button1->setEnabled(true);
}

void TfrmProxy::SaveSettings()
{
    FSettings.WriteString(kSection, QStringLiteral("cbProxy.Checked"), BoolText(cbProxy->isChecked()));
    FSettings.WriteInteger(kSection, QStringLiteral("ComboBox1.ItemIndex"), ComboBox1->currentIndex());
    FSettings.WriteString(kSection, QStringLiteral("edAddress.Text"), edAddress->text());
    FSettings.WriteString(kSection, QStringLiteral("port.Text"), port->text());
    FSettings.WriteString(kSection, QStringLiteral("edUserName.Text"), edUserName->text());
    // Written before the clear entry is deleted, so the password is in the settings under one key
    // or the other at every step.
    FSettings.WriteString(kSection, QStringLiteral("edPassword.Protected"),
                          itemcipher::EncipherPassword(edPassword->text(), FPassPhrase));
    // A password in clear from older settings goes now that the enciphered one stands.
    FSettings.DeleteKey(kSection, QStringLiteral("edPassword.Text"));
    FSettings.WriteString(kSection, QStringLiteral("groupbox1.Enabled"), BoolText(GroupBox1->isEnabled()));
    FSettings.WriteString(kSection, QStringLiteral("button1.Enabled"), BoolText(Button1->isEnabled()));
    // Comes after the last write and the deletion, because the settings may hold changes in memory
    // until this call.
    FSettings.UpdateFile();
}

// With the proxy on, the test is the same for each type, so proxyHost also needs a user name and a
// password. A field holding only spaces counts as filled. On a failed test the dialog stays open
// and nothing has been written.
void TfrmProxy::Button1Click()
{
    if (cbProxy->isChecked()
        && (ComboBox1->currentIndex() < 0 || edAddress->text().isEmpty() || port->text().isEmpty()
            || edUserName->text().isEmpty() || edPassword->text().isEmpty())) {
        platform::Prompts().MessageDlg(QLatin1String(kAllValuesMessage), mtWarning, mbOK);
        return;
    }
    SaveSettings();
    done(mrOk);
}
