/*
 * Shows a client's log lines in a read-only text view, one block per line, following one client at
 * a time.
 */
#include "FtpMessenger.h"

#include "MFtp.h"

TMFtpMessenger::TMFtpMessenger(QWidget *Parent) : QPlainTextEdit(Parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A long session must not grow without end.
    setMaximumBlockCount(5000);
}

void TMFtpMessenger::SetClient(TMFtp *Value)
{
    // Before the first client the handle is empty, and disconnecting it does nothing.
    disconnect(FConnection);
    FClient = Value;
    if (Value)
        FConnection = connect(Value, &TMFtp::LogLine, this, &TMFtpMessenger::AddLine);
}

void TMFtpMessenger::AddLine(const QString &Line)
{
    appendPlainText(Line);
}
