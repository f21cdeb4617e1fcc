#pragma once
// The login dialog of the builder window's connection, and the settings with which the window
// shows it (MyConnectDialog1): caption, labels and the number of tries.
//
// TQuorvaneConnectForm asks for user name, password (masked), server, database and port. The
// window's TMyConnectDialog shows it through the prompts service with the connection's parameters,
// opens the connection with what the user confirmed, and shows it again after a failed attempt,
// with the server's message, until the tries are used up; then the last failure goes on.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform {
class MySqlConnection;
struct MySqlConnectionParams;
}

class TQuorvaneConnectForm : public QDialog {
    Q_OBJECT
public:
    explicit TQuorvaneConnectForm(QWidget *parent = nullptr);

    void SetParams(const platform::MySqlConnectionParams &params);
    void GetParams(platform::MySqlConnectionParams &params) const;
    // The message of the attempt before this one; hidden when empty.
    void SetError(const QString &message);

    QLabel *lbUsername;
    QLabel *lbPassword;
    QLabel *lbServer;
    QLabel *lbDatabase;
    QLabel *lbPort;
    QLineEdit *edUsername;
    QLineEdit *edPassword;
    QLineEdit *edServer;
    QLineEdit *edDatabase;
    QSpinBox *edPort;
    QLabel *lbError;
    QPushButton *btConnect;
    QPushButton *btCancel;
};

class TMyConnectDialog {
public:
    QString Caption = QStringLiteral("Connect");
    QString UsernameLabel = QStringLiteral("User Name");
    QString PasswordLabel = QStringLiteral("Password");
    QString ServerLabel = QStringLiteral("Server");
    QString DatabaseLabel = QStringLiteral("Database");
    QString PortLabel = QStringLiteral("Port");
    QString ConnectButton = QStringLiteral("Connect");
    QString CancelButton = QStringLiteral("Cancel");
    int Retries = 3;
    QWidget *Parent = nullptr;

    // Asks and opens the connection: true when it is open, false when the user cancelled. The
    // failure of the last try goes on to the caller.
    bool Execute(platform::MySqlConnection &connection);
};
