#include "Utf8StreamDecoder.h"

#include "CodePage.h"

namespace run {

namespace {

// How many bytes at the end of data begin a character that is not complete yet (0..3).
qsizetype IncompleteTail(QByteArrayView data)
{
    const qsizetype n = data.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(data[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;   // a continuation byte: look further back for its lead
        int length = 0;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

QString TUtf8StreamDecoder::Decode(QByteArrayView Bytes)
{
    QByteArray joined;
    QByteArrayView data = Bytes;
    if (!FPending.isEmpty()) {
        joined = FPending + Bytes.toByteArray();
        FPending.clear();
        data = joined;
    }
    const qsizetype tail = IncompleteTail(data);
    if (tail > 0) {
        FPending = data.last(tail).toByteArray();
        data = data.first(data.size() - tail);
    }
    return platform::DecodeUtf8Lossless(data);
}

QString TUtf8StreamDecoder::Flush()
{
    const QString rest = platform::DecodeUtf8Lossless(FPending);
    FPending.clear();
    return rest;
}

} // namespace run
