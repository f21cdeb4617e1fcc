#pragma once
// The cipher of the passwords kept in the item files (ftp.ini, mysql.ini).
//
// The key is the SHA-1 digest of a pass phrase; every password is enciphered with RC4 from a
// fresh state and stored as padded standard Base64. The password's text goes in as UTF-8; what
// comes out is read as UTF-8 when it is valid UTF-8 and in the ANSI code page otherwise, so files
// written by older versions (8-bit text) still read. An empty password is stored empty.
//
// This keeps passwords out of plain sight in the files; it is no protection against anyone who
// has the program and the pass phrase.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace itemcipher {

// The pass phrase used when the settings name none.
inline constexpr const char *kDefaultPassPhrase = "907kvbnwqzm561";

// RC4 of Data under Key, from the start of the key stream (enciphering and deciphering alike).
QByteArray Rc4(QByteArrayView Key, QByteArrayView Data);

// The stored text of a password.
QString EncipherPassword(const QString &Password, const QString &PassPhrase);
// The password of a stored text. Text that is not valid Base64 gives an empty password and sets
// Unreadable (when given); a good text clears it.
QString DecipherPassword(const QString &Stored, const QString &PassPhrase, bool *Unreadable = nullptr);

} // namespace itemcipher
