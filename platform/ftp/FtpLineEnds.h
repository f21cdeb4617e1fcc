#pragma once
// Line ends of ASCII-type transfers, converted piece by piece as the data streams: CR LF becomes
// LF on the way in, and a lone LF becomes CR LF on the way out. A CR at the end of one piece is
// held until the next piece shows whether an LF follows it.

#include <QByteArray>

namespace platform::ftp {

class TAsciiInbound {
public:
    // The converted bytes of Piece (a trailing CR is kept back).
    QByteArray Convert(const QByteArray &Piece);
    // What was kept back at the end of the data.
    QByteArray Finish();

private:
    bool FHeldCr = false;
};

class TAsciiOutbound {
public:
    QByteArray Convert(const QByteArray &Piece);

private:
    bool FLastWasCr = false;
};

} // namespace platform::ftp
