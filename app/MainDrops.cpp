// Files dropped on the main window.
#include "MainDrops.h"

#include "Guard.h"
#include "OrvishMain.h"

#include "Prompts.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

// Both the accept test and the opening use this one filter, so a drop is accepted exactly when
// there is a path to open. Duplicates are kept.
QStringList LocalFiles(const QList<QUrl> &Urls)
{
    QStringList files;
    for (const QUrl &url : Urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

// The window is the parent, so the filter is freed with it.
TMainDrops::TMainDrops(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("MainDrops"));
    Main.setAcceptDrops(true);
    Main.installEventFilter(this);
}

bool TMainDrops::eventFilter(QObject *Watched, QEvent *Event)
{
    // Events of other objects go on untouched.
    if (Watched != &FMain)
        return false;
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(Event);
        // One local file is enough: a drag of a web address and a.php is accepted, and only a.php
        // is opened later.
        if (!LocalFiles(drag->mimeData()->urls()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(Event);
        // Copied out of the event and captured by value, so opening does not lean on the drag's
        // mime data.
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (LocalFiles(urls).isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        app::Guarded("dropped files", [this, urls] { OpenDroppedFiles(urls); });
        return true;
    }
    default:
        return false;
    }
}

void TMainDrops::OpenDroppedFiles(const QList<QUrl> &Urls)
{
    QStringList failed;
    for (const QString &file : LocalFiles(Urls)) {
        // Checked first, so that one message names them all instead of one per file.
        QFile probe(file);
        const QFileInfo info(file);
        // The folder test comes first, as the probe's error text is only filled in by a failed
        // open. With a.php, a folder src and b.php dropped, both files open and the message names
        // src.
        if (info.isDir() || !probe.open(QIODevice::ReadOnly)) {
            failed << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(file),
                                                    info.isDir() ? QStringLiteral("It is a folder.") : probe.errorString());
            continue;
        }
        // Closed before OpenFile reads the same file.
        probe.close();
        FMain.OpenFile(file);
    }
    if (!failed.isEmpty())
        platform::Prompts().MessageDlg(QStringLiteral("These dropped files could not be opened:\r\n") + failed.join(QStringLiteral("\r\n")),
                                       mtError, mbOK);
}
