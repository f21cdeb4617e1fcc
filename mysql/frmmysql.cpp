/*
 * Collects the parameters of one MySQL connection and reports the user's decision through the
 * dialog's result: mrOk, mrNo for Delete or mrCancel. OK is accepted only when the required fields
 * are filled and the port is valid. Opening the database list connects to the server with the
 * values typed so far and offers the names found there. Nothing is saved here; the fields and the
 * result are all this code leaves behind.
 */
#include "frmmysql.h"

#include "DialogParts.h"
#include "Prompts.h"
#include "WaitCursor.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void TDropDownComboBox::showPopup()
{
    // Runs before the base class opens the list, so the callback can still replace the items. The
    // list opens even when the callback gave up early.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TfrmSQL::TfrmSQL(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("MySQL Connection"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(DialogHeader(this, QStringLiteral("MySQL Connection"), QStringLiteral("Add, edit or delete MySQL connection.")));

    auto *form = new QFormLayout;
    edName = Named(new QLineEdit(this), "edName");
    form->addRow(QStringLiteral("Connection Name"), edName);
    edUsername = Named(new QLineEdit(this), "edUsername");
    form->addRow(QStringLiteral("Username"), edUsername);
    edPassword = Named(new QLineEdit(this), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), edPassword);
    edServer = Named(new QComboBox(this), "edServer");
    edServer->setEditable(true);
    edServer->addItems({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    form->addRow(QStringLiteral("Server"), edServer);
    edPort = Named(new QLineEdit(this), "edPort");
    form->addRow(QStringLiteral("Port"), edPort);
    edDatabase = Named(new TDropDownComboBox(this), "edDatabase");
    edDatabase->setEditable(true);
    edDatabase->OnDropDown = [this] { edDatabaseDropDown(); };
    form->addRow(QStringLiteral("Database"), edDatabase);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    btndelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btndelete");
    btConnect = Named(new QPushButton(QStringLiteral("OK"), this), "btConnect");
    // Enter in a field therefore acts as OK and goes through the checks of btConnectClick.
    btConnect->setDefault(true);
    btCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btCancel");
    buttons->addWidget(btndelete);
    buttons->addStretch(1);
    buttons->addWidget(btConnect);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btConnect, &QPushButton::clicked, this, &TfrmSQL::btConnectClick);
    // Skips the field checks, so a record can be deleted while its fields are incomplete.
    connect(btndelete, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    setTabOrder(edName, edUsername);
    setTabOrder(edUsername, edPassword);
    setTabOrder(edPassword, edServer);
    setTabOrder(edServer, edPort);
    setTabOrder(edPort, edDatabase);
    setTabOrder(edDatabase, btConnect);
}

// " 3306 " gives 3306; an empty text, "abc", "0" and "70000" give no value. btConnectClick and
// edDatabaseDropDown share this test and so agree on what a port is.
std::optional<unsigned> TfrmSQL::Port() const
{
    bool ok = false;
    const int port = edPort->text().trimmed().toInt(&ok);
    // toInt clears ok for text that is no number and for one too large for an int; the range test
    // handles the rest.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return unsigned(port);
}

void TfrmSQL::btConnectClick()
{
    // The password may be empty; a port that is no port is as good as none.
    const bool complete = !edServer->currentText().isEmpty() && !edName->text().isEmpty()
        && !edUsername->text().isEmpty() && !edDatabase->currentText().isEmpty() && Port().has_value();
    if (!complete) {
        platform::Prompts().MessageDlg(QLatin1String(kMissingFields), mtWarning, mbOK);
        // The dialog stays open with everything typed so far.
        return;
    }
    done(mrOk);
}

// Replaces the offered names only after the server has answered; a bad port or a failed connection
// leaves the old list as it was.
void TfrmSQL::edDatabaseDropDown()
{
    const std::optional<unsigned> port = Port();
    if (!port) {
        platform::Prompts().MessageDlg(QLatin1String(kBadPort), mtWarning, mbOK);
        return;
    }
    platform::MySqlConnectionParams params;
    // No database is set: the user is still choosing one, and a half-typed name must not decide
    // whether the connection opens.
    params.Host = edServer->currentText();
    params.Port = *port;
    params.User = edUsername->text();
    params.Password = edPassword->text();
    QStringList names;
    try {
        // Both objects live only inside the try block, so the wait cursor and the temporary
        // connection are gone before an error message is shown.
        const platform::TWaitCursor busy;
        platform::MySqlConnection connection;
        connection.Open(params);
        names = connection.DatabaseNames();
    } catch (const platform::EMySqlError &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        return;
    }
    // Refilling the box changes its edit text, so the typed name is kept and put back, even if the
    // server does not list it.
    const QString chosen = edDatabase->currentText();
    edDatabase->clear();
    edDatabase->addItems(names);
    edDatabase->setCurrentText(chosen);
}
