#pragma once
// The session log under the remote list: a read-only view of the client's log lines (commands,
// replies and the client's own messages; the client masks passwords before they get here).

#include "MFtp.h"

#include <QPlainTextEdit>
#include <QPointer>


class TMFtpMessenger : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMFtpMessenger(QWidget *Parent = nullptr);

    TMFtp *Client() const { return FClient; }
    // Follows the new client's log from now on (the old one's no more).
    void SetClient(TMFtp *Value);
    // A line of the program's own (a skipped file, a refused name).
    void AddLine(const QString &Line);

private:
    QPointer<TMFtp> FClient;
    QMetaObject::Connection FConnection;
};
