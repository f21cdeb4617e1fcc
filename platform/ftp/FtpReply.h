#pragma once
// Server replies on the control connection: bytes in, whole replies out. A reply is one line
// "nnn text", or a multi-line one that starts "nnn-" and ends at the first line "nnn " with the
// same code; lines in between may look like anything, other codes included.

#include <QByteArray>
#include <QList>

namespace platform::ftp {

struct TFtpReply {
    int Code = 0;
    QByteArray Text;   // all lines, joined with "\n", without the line ends

    bool Preliminary() const { return Code >= 100 && Code < 200; }
    bool Positive() const { return Code >= 200 && Code < 400; }
    bool Completed() const { return Code >= 200 && Code < 300; }
    bool Intermediate() const { return Code >= 300 && Code < 400; }
};

class TFtpReplyReader {
public:
    // Appends Bytes and answers the replies they completed, in order.
    QList<TFtpReply> Feed(const QByteArray &Bytes);
    // A reply line longer than this is cut off (a server may not make us buffer without end).
    static constexpr qsizetype MaxLine = 64 * 1024;

private:
    static int LineCode(const QByteArray &Line, char &Separator);

    QByteArray FPending;         // bytes of the line not yet ended
    TFtpReply FOpen;             // the multi-line reply being read, Code 0 when none
};

} // namespace platform::ftp
