#pragma once
// UTF-8 arriving in pieces, decoded without splitting a character that a read cut in two.
//
// Bytes that are not UTF-8 are kept losslessly as the text model keeps them (each as the lone
// surrogate U+DC00 + byte), so nothing a program prints is lost or replaced.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace run {

class TUtf8StreamDecoder {
public:
    // Decodes Bytes after what came before; an incomplete character at the end waits for the
    // next piece.
    QString Decode(QByteArrayView Bytes);
    // What is still held back (an unfinished character at the very end), decoded as it is.
    QString Flush();
    bool HasPending() const { return !FPending.isEmpty(); }

private:
    QByteArray FPending;
};

} // namespace run
