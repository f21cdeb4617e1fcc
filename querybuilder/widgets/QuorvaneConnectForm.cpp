/*
 * Lays out the login dialog and runs the loop that asks, connects and asks again. The connection's
 * own parameter object carries the data: each pass fills a new form from it and writes the
 * confirmed fields back before opening. What the user typed therefore survives a failed attempt,
 * and only the error text has to be kept between passes.
 */
#include "QuorvaneConnectForm.h"

#include "MySqlConnection.h"
#include "Prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TQuorvaneConnectForm::TQuorvaneConnectForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QuorvaneConnectForm"));
    setWindowTitle(QStringLiteral("Quorvane for MySQL Connect"));
    auto makeEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    edUsername = makeEdit("edUsername");
    edPassword = makeEdit("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edServer = makeEdit("edServer");
    edDatabase = makeEdit("edDatabase");
    edPort = new QSpinBox(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The spin box clamps to this range, so SetParams with 70000 would show 65535, and the cast to
    // unsigned in GetParams never meets a negative number.
    edPort->setRange(0, 65535);

    auto *form = new QFormLayout;
    // The label is taken by reference to a pointer, so each call sets the form's member as well as
    // adding the row.
    auto addRow = [&](QLabel *&label, const char *name, const QString &text, QWidget *field) {
        label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(lbUsername, "lbUsername", QStringLiteral("User Name"), edUsername);
    addRow(lbPassword, "lbPassword", QStringLiteral("Password"), edPassword);
    addRow(lbServer, "lbServer", QStringLiteral("Server"), edServer);
    addRow(lbDatabase, "lbDatabase", QStringLiteral("DataBase"), edDatabase);
    addRow(lbPort, "lbPort", QStringLiteral("Port"), edPort);

    lbError = new QLabel(this);
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the first showing has no gap above the
    // buttons.
    lbError->hide();

    auto *buttons = new QDialogButtonBox(this);
    btConnect = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbError);
    layout->addWidget(buttons);
    setTabOrder(edUsername, edPassword);
    setTabOrder(edPassword, edServer);
    setTabOrder(edServer, edDatabase);
    setTabOrder(edDatabase, edPort);
}

void TQuorvaneConnectForm::SetParams(const platform::MySqlConnectionParams &params)
{
    edUsername->setText(params.User);
    edPassword->setText(params.Password);
    edServer->setText(params.Host);
    edDatabase->setText(params.Database);
    edPort->setValue(static_cast<int>(params.Port));
}

// Overwrites these five fields and leaves the rest of params as it was. The texts are taken as
// typed, without trimming.
void TQuorvaneConnectForm::GetParams(platform::MySqlConnectionParams &params) const
{
    params.User = edUsername->text();
    params.Password = edPassword->text();
    params.Host = edServer->text();
    params.Database = edDatabase->text();
    params.Port = static_cast<unsigned>(edPort->value());
}

void TQuorvaneConnectForm::SetError(const QString &message)
{
    lbError->setText(message);
    lbError->setVisible(!message.isEmpty());
}

bool TMyConnectDialog::Execute(platform::MySqlConnection &connection)
{
    QString lastError;
    // The loop has no end condition: it is left by a return or a throw. With Retries at 3,
    // failures 1 and 2 bring the dialog back and failure 3 goes to the caller. Retries of 0 or
    // less still gives one attempt, since the count is compared only after a failure.
    for (int attempt = 1;; ++attempt) {
        TQuorvaneConnectForm form(Parent);
        form.setWindowTitle(Caption);
        form.lbUsername->setText(UsernameLabel);
        form.lbPassword->setText(PasswordLabel);
        form.lbServer->setText(ServerLabel);
        form.lbDatabase->setText(DatabaseLabel);
        form.lbPort->setText(PortLabel);
        form.btConnect->setText(ConnectButton);
        form.btCancel->setText(CancelButton);
        form.SetParams(connection.Params());
        form.SetError(lastError);
        // The password is asked for again after a failure.
        if (!lastError.isEmpty())
            form.edPassword->setFocus();
        if (platform::Prompts().ShowModal(&form) != mrOk)
            return false;
        // The parameters change before the attempt and are not restored. Cancelling the first
        // dialog leaves them untouched, but cancelling after a failure leaves the values of the
        // failed attempt.
        form.GetParams(connection.Params());
        try {
            // Only EMySqlError leads to another try. An exception of another type leaves the loop
            // at once, whatever the attempt number.
            connection.Open();
            return true;
        } catch (const platform::EMySqlError &e) {
            if (attempt >= Retries)
                throw;
            lastError = e.Message();
        }
    }
}
