/*
 * Asks for a file through the prompts service and writes the choice into a wizard's widgets. Both
 * browse functions share the asking step and the naming rule; the picture one also loads the file.
 */
#include "PictureBrowse.h"

#include "Prompts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace {

bool AskForFile(const QString &Filter, QString &Path)
{
    TFileDialogRequest request;
    request.Filter = Filter;
    if (!platform::Prompts().OpenFileDialog(request))
        return false;
    // The first listed file wins over FileName, and an empty path counts as a cancel.
    Path = request.Files.isEmpty() ? request.FileName : request.Files.first();
    return !Path.isEmpty();
}

} // namespace

QString ChosenFileName(const QString &Path, bool FullPath)
{
    // Without the full path, "C:/web/logo.gif" becomes "logo.gif".
    return FullPath ? Path : QFileInfo(Path).fileName();
}

bool BrowseAddress(const QString &Filter, QLineEdit &Address, const QCheckBox &FullPath)
{
    QString path;
    if (!AskForFile(Filter, path))
        return false;
    Address.setText(ChosenFileName(path, FullPath.isChecked()));
    return true;
}

bool BrowsePicture(const TPictureTargets &Targets)
{
    QString path;
    if (!AskForFile(QString::fromUtf8(kPictureFilter), path))
        return false;
    QImageReader reader(path);
    const QImage picture = reader.read();
    // The picture is decoded before any widget is touched, so a failure leaves the dialog as it
    // was.
    if (picture.isNull())
        return false;
    Targets.Preview->setPixmap(QPixmap::fromImage(picture));
    Targets.Width->setText(QString::number(picture.width()));
    Targets.Height->setText(QString::number(picture.height()));
    Targets.Address->setText(ChosenFileName(path, Targets.FullPath->isChecked()));
    return true;
}
