/*
 * Builds the upload dialog around an FTP client it only borrows, and turns its buttons into calls
 * on that client. UploadClick filters the selected local paths into two parallel lists and hands
 * them over in one call. FileSize, Progress and FileStored are the way back: they set the bar's
 * range, its position and the closing message for a file.
 */
#include "UploadSelectedDialog.h"

#include "FtpListView.h"
#include "FtpMessenger.h"

#include "MFtp.h"
#include "Prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// QProgressBar counts in int, so a size of 3221225472 bytes becomes 2147483647 and a negative one
// becomes 0.
int Clamped(qint64 Value)
{
    return int(std::clamp<qint64>(Value, 0, std::numeric_limits<int>::max()));
}

} // namespace

TfrmUploSel::TfrmUploSel(TMFtp &Client, QWidget *Parent) : QDialog(Parent), FClient(Client)
{
    setObjectName(QStringLiteral("frmUploSel"));
    setWindowTitle(QStringLiteral("Upload Selected Project files"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select remote folder if it's not Roor folder of the project.")));
    layout->addWidget(new QLabel(QStringLiteral("Then click upload button.")));

    btnNewFolder = new QPushButton(QStringLiteral("New Folder"));
    btnNewFolder->setObjectName(QStringLiteral("btnNewFolder"));
    btnNewFolder->setToolTip(QStringLiteral("New FTP directory"));
    layout->addWidget(btnNewFolder, 0, Qt::AlignLeft);

    List = new TMFtpListView;
    List->setObjectName(QStringLiteral("UploadList"));
    List->SetReadOnly(true);
    List->SetClient(&Client);
    layout->addWidget(List, 1);
    Log = new TMFtpMessenger;
    Log->setObjectName(QStringLiteral("UploadLog"));
    Log->setMaximumHeight(80);
    Log->SetClient(&Client);
    layout->addWidget(Log);

    Label3 = new QLabel;
    Label3->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(Label3);
    pb = new QProgressBar;
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    pb->setValue(0);
    layout->addWidget(pb);

    auto *buttons = new QHBoxLayout;
    btnUpload = new QPushButton(QStringLiteral("Upload"));
    btnUpload->setObjectName(QStringLiteral("btnUpload"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    // In a QDialog push buttons are auto-default; without this, Enter could press one of these
    // three.
    for (QPushButton *button : {btnUpload, btnCancel, btnClose}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(560, 440);

    connect(btnUpload, &QPushButton::clicked, this, &TfrmUploSel::UploadClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUploSel::CancelClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmUploSel::CloseClick);
    connect(btnNewFolder, &QPushButton::clicked, this, &TfrmUploSel::NewFolderClick);
    List->OnDblClick = [this] { ListDblClick(); };
}

void TfrmUploSel::Progress(qint64 Bytes)
{
    // QProgressBar ignores a value above its maximum, so a count past the announced size is cut to
    // it and shows a full bar.
    pb->setValue(std::min(Clamped(Bytes), pb->maximum()));
}

void TfrmUploSel::FileSize(qint64 Size)
{
    // A size of 0 makes the range 0 to 0, which Qt draws as a busy indicator.
    pb->setMaximum(Clamped(Size));
}

void TfrmUploSel::FileStored()
{
    Label3->setText(QStringLiteral("Upload complete"));
    platform::Prompts().MessageDlg(QStringLiteral("Upload complete"), mtInformation, mbOK);
    // The bar stays hidden until UploadClick shows it again.
    pb->hide();
}

void TfrmUploSel::UploadClick()
{
    pb->setValue(0);
    Label3->clear();
    pb->show();
    QStringList locals;
    QStringList remotes;
    // Without a SelectedLocalPaths function the selection counts as empty.
    const QStringList selected = SelectedLocalPaths ? SelectedLocalPaths() : QStringList();
    for (const QString &path : selected) {
        const QFileInfo info(path);
        // Only regular files can be stored; a folder would only make the server refuse a STOR.
        if (!info.isFile()) {
            Log->AddLine(QStringLiteral("Skipped %1: only files are uploaded").arg(info.fileName()));
            continue;
        }
        if (info.fileName() == QLatin1String(kRunCopy)) {
            Log->AddLine(QStringLiteral("Skipped %1: the temporary copy of the run command").arg(info.fileName()));
            continue;
        }
        // Entry i of both lists belongs to the same file. The remote side is the bare name, so
        // C:/site/a.php is sent as a.php, relative to the client's current folder.
        locals << info.absoluteFilePath();
        remotes << info.fileName();
    }
    // With no file left the client is not called; skipped paths have already been named in the
    // log.
    if (locals.isEmpty())
        return;
    FClient.UploadFiles(locals, remotes);
}

void TfrmUploSel::CancelClick()
{
    FClient.Quit();
    platform::Prompts().MessageDlg(QStringLiteral("Disconnected"), mtInformation, mbOK);
}

void TfrmUploSel::CloseClick()
{
    FClient.Quit();
    reject();
}

void TfrmUploSel::NewFolderClick()
{
    // Without a connection the user is not even asked for a name.
    if (!FClient.Connected())
        return;
    QString name;
    if (platform::Prompts().InputQuery(QStringLiteral("New folder"), QStringLiteral("Please enter new Directory Name"), name))
        FClient.MakeDirectory(name);
}

void TfrmUploSel::ListDblClick()
{
    const QStringList folders = List->SelectedFolders();
    if (folders.isEmpty())
        return;
    // The parent entry's text alone does not mean "up": the model must also have that entry and
    // row 0 must be selected. Otherwise the text is taken as a folder name.
    if (folders.first() == TFtpListModel::kParentDirectory && List->Model()->FHasParentEntry
        && List->Selection()->isRowSelected(0, QModelIndex()))
        FClient.ChangeDirectoryUp();
    else
        FClient.ChangeDirectory(folders.first());
}
