/*
 * Builds the modal dialog for a project's name, folder, FTP connection and site URL. It stores
 * nothing itself: it closes with mrOk, mrNo for Delete or mrCancel, and the caller acts on that
 * result and the fields. The server box is filled through the FSites callback, at construction and
 * again whenever it gains focus.
 */
#include "ProjectDialog.h"

#include "DialogParts.h"
#include "Guard.h"
#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

Tfrmproject::Tfrmproject(std::function<QStringList()> Sites, QAction *Connections, QWidget *Parent)
    : QDialog(Parent), FSites(std::move(Sites))
{
    setObjectName(QStringLiteral("frmproject"));
    setWindowTitle(QStringLiteral("Project"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(DialogHeader(this, QStringLiteral("Project"), QStringLiteral("Add, edit or delete Project.")));

    auto *local = Named(new QGroupBox(QStringLiteral("Local Info"), this), "GroupBox1");
    auto *localLayout = new QFormLayout(local);
    edName = Named(new QLineEdit(local), "edName");
    localLayout->addRow(QStringLiteral("Project name"), edName);
    auto *folderRow = new QHBoxLayout;
    edFolder = Named(new QLineEdit(local), "edFolder");
    btnFolder = Named(new QToolButton(local), "edFolderButton");
    btnFolder->setText(QStringLiteral("..."));
    btnFolder->setToolTip(QStringLiteral("Select Directory"));
    connect(btnFolder, &QToolButton::clicked, this, &Tfrmproject::BrowseFolder);
    folderRow->addWidget(edFolder);
    folderRow->addWidget(btnFolder);
    localLayout->addRow(QStringLiteral("Project folder"), folderRow);
    layout->addWidget(local);

    auto *remote = Named(new QGroupBox(QStringLiteral("Remote info - to edit and upload files via FTP (Optional)"), this),
                         "GroupBox2");
    auto *remoteLayout = new QFormLayout(remote);
    auto *serverRow = new QHBoxLayout;
    cbServer = Named(new QComboBox(remote), "cbServer");
    cbServer->setEditable(false);
    // Lets eventFilter see the box gain focus, which is what refills it.
    cbServer->installEventFilter(this);
    btnConnections = Named(new QPushButton(QStringLiteral("FTP connections"), remote), "btnConnections");
    if (Connections) {
        // The enabled state is copied once, here; a later change of the action does not reach the
        // button.
        btnConnections->setEnabled(Connections->isEnabled());
        connect(btnConnections, &QPushButton::clicked, Connections, &QAction::trigger);
    } else {
        btnConnections->setEnabled(false);
    }
    serverRow->addWidget(cbServer, 1);
    serverRow->addWidget(btnConnections);
    remoteLayout->addRow(QStringLiteral("FTP connection"), serverRow);
    edRemote = Named(new QLineEdit(remote), "edRemote");
    // Hidden and given no row in the form, so the user cannot edit it, though code can still reach
    // it.
    edRemote->hide();
    edURL = Named(new QLineEdit(remote), "edURL");
    auto *urlLabel = new QLabel(
        QStringLiteral("Site URL (e.g. http://www.example.com ) - to preview files on Server"), remote);
    remoteLayout->addRow(urlLabel);
    remoteLayout->addRow(edURL);
    layout->addWidget(remote);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &Tfrmproject::OkClick);
    // mrNo stands for Delete, which keeps it distinct from Cancel.
    connect(btnDelete, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // A fixed dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RefillServers();
}

// Keeps the choice by position, not by name. With entry 2 chosen and only two sites left, 2 < 2
// fails and the box ends up with no choice; -1 stays -1. Signals are blocked because clearing and
// refilling would report passing changes of the index.
void Tfrmproject::RefillServers()
{
    const QSignalBlocker blocker(cbServer);
    const int chosen = cbServer->currentIndex();
    cbServer->clear();
    // Calling an empty std::function would throw, so without a callback the box just stays empty.
    if (FSites)
        cbServer->addItems(FSites());
    cbServer->setCurrentIndex(chosen < cbServer->count() ? chosen : -1);
}

bool Tfrmproject::eventFilter(QObject *Watched, QEvent *Event)
{
    // The sites may change behind the dialog ("FTP connections"): the box follows.
    if (Watched == cbServer && Event->type() == QEvent::FocusIn)
        app::Guarded("project, servers", [this] { RefillServers(); });
    // The event is passed on after the refill, so the box still takes the focus as usual.
    return QDialog::eventFilter(Watched, Event);
}

// An empty name or folder keeps the dialog open for correction. Only emptiness is tested: blanks
// count as text, and the folder need not exist.
void Tfrmproject::OkClick()
{
    if (edName->text().isEmpty() || edFolder->text().isEmpty()) {
        platform::Prompts().MessageDlg(QStringLiteral("Please enter Project name and Project folder"), mtWarning, mbOK);
        return;
    }
    done(mrOk);
}

void Tfrmproject::BrowseFolder()
{
    // The present text goes in as the starting folder and the chosen one comes back in the same
    // variable; on cancel the field is left alone.
    QString folder = edFolder->text();
    if (platform::Prompts().SelectFolder(QStringLiteral("Select Directory"), folder))
        edFolder->setText(folder);
}
