/*
 * Converts ASCII-type data in pieces of any size: each converter carries one flag from piece to
 * piece, so a CR LF split between two pieces gives the same bytes as an unsplit one, provided
 * Finish ends the inbound data.
 */
#include "FtpLineEnds.h"

namespace platform::ftp {

QByteArray TAsciiInbound::Convert(const QByteArray &Piece)
{
    QByteArray out;
    out.reserve(Piece.size() + 1);
    for (const char c : Piece) {
        if (FHeldCr) {
            FHeldCr = false;
            // In CR CR LF the first CR goes out here and the second is held in turn.
            if (c != '\n')
                out += '\r';
        }
        if (c == '\r')
            FHeldCr = true;
        else
            out += c;
    }
    return out;
}

QByteArray TAsciiInbound::Finish()
{
    if (!FHeldCr)
        return {};
    FHeldCr = false;
    return QByteArray(1, '\r');
}

QByteArray TAsciiOutbound::Convert(const QByteArray &Piece)
{
    QByteArray out;
    out.reserve(Piece.size() + Piece.size() / 32 + 1);
    for (const char c : Piece) {
        if (c == '\n' && !FLastWasCr)
            out += '\r';
        out += c;
        FLastWasCr = c == '\r';
    }
    return out;
}

} // namespace platform::ftp
