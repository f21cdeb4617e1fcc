#pragma once
// The MySQL connection dialog: a connection's name, log-in, server, port and database. OK answers
// mrOk only when every field but the password is filled and the port is a number from 1 to
// 65535; Delete answers mrNo, Cancel and the close box mrCancel. Opening the database box lists
// the server's databases, read on a connection of the dialog's own.

#include "MySqlConnection.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

// A combo box that runs a hook just before its list drops down.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TfrmSQL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSQL(QWidget *Parent = nullptr);

    QLineEdit *edName = nullptr;
    QLineEdit *edUsername = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *edServer = nullptr;
    QLineEdit *edPort = nullptr;
    TDropDownComboBox *edDatabase = nullptr;
    QPushButton *btConnect = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btndelete = nullptr;

    static constexpr const char *kMissingFields = "Please enter Username, Host, Connection Name, database name and port";
    static constexpr const char *kBadPort = "Please enter a port from 1 to 65535";

    // The port field as a port number; none when it is not a number from 1 to 65535.
    std::optional<unsigned> Port() const;
    // OK: closes with mrOk when the fields are complete, else warns and stays.
    void btConnectClick();
    // Fills the database box with the databases the server shows the dialog's user; a refused
    // log-in or an unknown host is shown and leaves the box as it was.
    void edDatabaseDropDown();
};
