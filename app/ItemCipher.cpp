/*
 * Converts passwords between plain text and the text stored in the item files. EncipherPassword
 * goes from UTF-8 through RC4 to Base64, and DecipherPassword takes the same way back. RC4 only
 * XORs the data with a key stream, so Apply serves both directions, provided each password starts
 * with a new TRc4 under the same key.
 */
#include "ItemCipher.h"

#include "CodePage.h"

#include <QCryptographicHash>

#include <array>
#include <cstdint>
#include <string.h>

namespace itemcipher {

namespace {

// Overwrites a buffer that held a key, a cipher state or a password.
void Wipe(void *Data, size_t Size)
{
    // A plain memset could be optimized away, as the buffer is not read again.
    if (Size > 0)
        explicit_bzero(Data, Size);
}

void Wipe(QByteArray &Bytes)
{
    // data() detaches a shared array, so this reaches the bytes only while Bytes is their sole
    // owner.
    if (!Bytes.isEmpty())
        Wipe(Bytes.data(), size_t(Bytes.size()));
    Bytes.clear();
}

class TRc4 {
public:
    explicit TRc4(QByteArrayView Key)
    {
        for (int i = 0; i < 256; ++i)
            FState[size_t(i)] = std::uint8_t(i);
        // An empty key leaves the state in its initial order and avoids the modulo by zero below.
        if (Key.isEmpty())
            return;
        std::uint8_t j = 0;
        for (int i = 0; i < 256; ++i) {
            // The key repeats over the 256 steps: with a 20-byte SHA-1 digest, step 20 uses byte 0
            // again. The sum wraps at 256 through the cast.
            j = std::uint8_t(j + FState[size_t(i)] + std::uint8_t(Key[i % Key.size()]));
            std::swap(FState[size_t(i)], FState[j]);
        }
    }
    ~TRc4()
    {
        Wipe(FState.data(), FState.size());
        FI = FJ = 0;
    }
    // A copy would continue the same key stream and leave a second state to wipe.
    TRc4(const TRc4 &) = delete;
    TRc4 &operator=(const TRc4 &) = delete;

    void Apply(char *Data, qsizetype Size)
    {
        for (qsizetype n = 0; n < Size; ++n) {
            FI = std::uint8_t(FI + 1);
            FJ = std::uint8_t(FJ + FState[FI]);
            std::swap(FState[FI], FState[FJ]);
            Data[n] = char(std::uint8_t(Data[n]) ^ FState[std::uint8_t(FState[FI] + FState[FJ])]);
        }
    }

private:
    std::array<std::uint8_t, 256> FState{};
    // Both positions persist between Apply calls, so data passed in pieces gives the same bytes as
    // in one call.
    std::uint8_t FI = 0;
    std::uint8_t FJ = 0;
};

QByteArray KeyOf(const QString &PassPhrase)
{
    QByteArray phrase = PassPhrase.toUtf8();
    QByteArray key = QCryptographicHash::hash(phrase, QCryptographicHash::Sha1);
    Wipe(phrase);
    return key;
}

} // namespace

QByteArray Rc4(QByteArrayView Key, QByteArrayView Data)
{
    QByteArray result(Data.data(), Data.size());
    TRc4 cipher(Key);
    cipher.Apply(result.data(), result.size());
    return result;
}

QString EncipherPassword(const QString &Password, const QString &PassPhrase)
{
    if (Password.isEmpty())
        return {};
    QByteArray key = KeyOf(PassPhrase);
    QByteArray bytes = Password.toUtf8();
    {
        // The inner block ends the cipher's life here, and its destructor wipes the state before
        // the text is built.
        TRc4 cipher(key);
        cipher.Apply(bytes.data(), bytes.size());
    }
    const QString stored = QString::fromLatin1(bytes.toBase64());
    Wipe(bytes);
    Wipe(key);
    return stored;
}

QString DecipherPassword(const QString &Stored, const QString &PassPhrase, bool *Unreadable)
{
    if (Unreadable)
        *Unreadable = false;
    if (Stored.isEmpty())
        return {};
    auto decoded = QByteArray::fromBase64Encoding(Stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Latin-1 turns characters beyond it into "?", which Base64 refuses as well.
    if (!decoded || decoded.decoded.isEmpty()) {
        if (Unreadable)
            *Unreadable = true;
        return {};
    }
    QByteArray bytes = std::move(decoded.decoded);
    QByteArray key = KeyOf(PassPhrase);
    {
        TRc4 cipher(key);
        cipher.Apply(bytes.data(), bytes.size());
    }
    Wipe(key);
    // Unreadable covers only the Base64 step: RC4 has no check value, so a different pass phrase
    // gives different text, not an error.
    const QString password = platform::IsValidUtf8(bytes) ? QString::fromUtf8(bytes)
                                                          : platform::DecodeCodePage(bytes, platform::AnsiCodePage());
    Wipe(bytes);
    return password;
}

} // namespace itemcipher
