#pragma once
// Files dragged from the desktop onto the main window open as documents. Only local files
// count; web addresses and other data are refused. Files that cannot be opened do not stop the
// others: they are named in one message once the rest are open.

#include <QList>
#include <QObject>
#include <QUrl>

class TOrvishMain;

class TMainDrops : public QObject {
    Q_OBJECT
public:
    // Makes the window accept drops and watches its drag and drop events.
    explicit TMainDrops(TOrvishMain &Main);

    // Opens the local files among Urls, in order, through OpenFile.
    void OpenDroppedFiles(const QList<QUrl> &Urls);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TOrvishMain &FMain;
};

// The local files among Urls, in order.
QStringList LocalFiles(const QList<QUrl> &Urls);
