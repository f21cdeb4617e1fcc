/*
 * Collects bytes that may arrive split anywhere, cuts them into lines and groups the lines into
 * replies. FPending carries an unfinished line and FOpen an unfinished multi-line reply from one
 * Feed to the next, so a session needs one reader and a new session a new one.
 */
#include "FtpReply.h"

namespace platform::ftp {

int TFtpReplyReader::LineCode(const QByteArray &Line, char &Separator)
{
    if (Line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (Line[i] < '0' || Line[i] > '9')
            return 0;
    // A bare "226" counts as a complete reply; "2261" does not.
    Separator = Line.size() > 3 ? Line[3] : ' ';
    if (Separator != ' ' && Separator != '-')
        return 0;
    return (Line[0] - '0') * 100 + (Line[1] - '0') * 10 + (Line[2] - '0');
}

QList<TFtpReply> TFtpReplyReader::Feed(const QByteArray &Bytes)
{
    QList<TFtpReply> done;
    FPending += Bytes;
    qsizetype pos = 0;
    for (;;) {
        qsizetype end = FPending.indexOf('\n', pos);
        if (end < 0) {
            if (FPending.size() - pos > MaxLine) {
                // An endless line: keep its start, drop the rest until its end comes.
                end = pos + MaxLine;
            } else {
                break;
            }
        }
        QByteArray line = FPending.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        char separator = ' ';
        const int code = LineCode(line, separator);
        // Inside a multi-line reply each line is kept as text, whatever code it begins with.
        if (FOpen.Code) {
            FOpen.Text += '\n';
            FOpen.Text += line;
            if (code == FOpen.Code && separator == ' ') {
                done.append(FOpen);
                FOpen = TFtpReply();
            }
            continue;
        }
        if (!code)
            continue;   // noise before a reply
        if (separator == '-') {
            FOpen.Code = code;
            FOpen.Text = line;
            continue;
        }
        done.append(TFtpReply{code, line});
    }
    // The unfinished last line stays for the next Feed.
    FPending.remove(0, pos);
    return done;
}

} // namespace platform::ftp
