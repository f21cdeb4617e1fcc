// Any bytes load and save back unchanged (also through every legacy code page), and edits driven by the same bytes keep the line
// index equal to a scan of the text. The index is compared once after all the edits: a wrong
// entry left by one edit stays wrong (later edits only shift it), and a rescan after every edit
// made each input cost seconds.
#include "CodePage.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckIndex(const TSyntMemoStrings &s)
{
    const QString &text = s.GetTextStr();
    QList<int> scanned;
    GetLineStarts(text, &scanned);
    const std::vector<int> &starts = s.LineStarts();
    const bool extra = starts.size() == std::size_t(scanned.size()) + 1;
    Check(starts.size() == std::size_t(scanned.size()) || extra);
    for (qsizetype i = 0; i < scanned.size(); ++i)
        Check(starts[std::size_t(i)] == scanned[i]);
    if (extra)
        Check(starts.back() == text.size() && !text.isEmpty() && IsLineBreakChar(text.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TSyntMemoStrings s;
    s.LoadFromBytes(bytes);
    const QByteArray saved = s.SaveToBytes();
    Check(saved == bytes);
    CheckIndex(s);

    // The same bytes through one legacy page, picked by the first byte.
    static const int pages[] = {437, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361};
    const int page = size > 0 ? pages[data[0] % std::size(pages)] : 1252;
    const QString decoded = platform::DecodeCodePage(bytes, page);
    Check(platform::EncodeCodePage(decoded, page) == bytes);
    Check(platform::CanEncode(decoded, page));

    static const QString pieces[] = {"x", "\r", "\n", "\r\n", "a\rb\nc", QString::fromUcs4(U"\U0001F600"), ""};
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const int pos = int(data[i + 1]) % (s.GetTextLength() + 2);
        if (data[i] & 1) {
            s.InsertText(pieces[data[i + 2] % std::size(pieces)], pos);
        } else {
            const int length = s.GetTextLength();
            const int removed = s.DeleteText(pos, data[i + 2] % 5);
            Check(s.GetTextLength() == length - removed);
        }
    }
    CheckIndex(s);
    return 0;
}
