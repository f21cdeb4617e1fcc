#pragma once
// The project dialog: a project's name and local folder, and optionally its FTP site, remote
// folder and site URL. OK answers mrOk (only with a name and a folder), Delete mrNo, Cancel and
// the close box mrCancel.

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class Tfrmproject : public QDialog {
    Q_OBJECT
public:
    // Sites: gives the site names, read when the dialog is made and whenever cbServer gets the
    // focus. Connections: the main form's action that manages the FTP sites (may be null).
    Tfrmproject(std::function<QStringList()> Sites, QAction *Connections, QWidget *Parent = nullptr);

    QLineEdit *edName = nullptr;
    QLineEdit *edFolder = nullptr;
    QToolButton *btnFolder = nullptr; // browse for edFolder
    QComboBox *cbServer = nullptr;
    QPushButton *btnConnections = nullptr;
    QLineEdit *edRemote = nullptr;
    QLineEdit *edURL = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCancel = nullptr;

    // Refills cbServer from the site list, keeping the chosen position.
    void RefillServers();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void OkClick();
    void BrowseFolder();

    std::function<QStringList()> FSites;
};
