#include "FileGrepMatcher.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "Exception.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// How much text is searched between two looks at the cancel flag.
constexpr qsizetype kChunk = 64 * 1024;

// The charset a document is opened with (the storage's default): its ANSI page decodes the
// files that are neither marked nor valid UTF-8.
constexpr int kDocumentCharset = 1;

bool IsAscii(const QString &Text)
{
    return std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// The first index at or after From where Bytes holds Lower (lower-case ASCII) in any mix of
// ASCII case, or -1.
qsizetype IndexOfAsciiIgnoringCase(const QByteArray &Bytes, const QByteArray &Lower, qsizetype From)
{
    const qsizetype m = Lower.size();
    const qsizetype n = Bytes.size();
    const char *data = Bytes.constData();
    const char first = Lower.at(0);
    const char firstUpper = first >= 'a' && first <= 'z' ? char(first - ('a' - 'A')) : first;
    for (qsizetype i = From; i + m <= n; ++i) {
        const char c = data[i];
        if (c != first && c != firstUpper)
            continue;
        qsizetype k = 1;
        while (k < m && AsciiLower(data[i + k]) == Lower.at(k))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

bool IsAsciiWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool SingleBytePage(int CodePage)
{
    return (CodePage >= 1250 && CodePage <= 1258) || CodePage == 874 || CodePage == 28591;
}

} // namespace

TFileGrepMatcher::TFileGrepMatcher(const QString &Text, bool MatchCase, bool WholeWords)
    : FText(Text), FMatchCase(MatchCase), FWholeWords(WholeWords),
      FMatcher(Text, MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)
{
    if (!Text.isEmpty() && IsAscii(Text)) {
        if (MatchCase) {
            FAsciiBytes.emplace(Text.toLatin1());
        } else {
            FAsciiLower = Text.toLatin1().toLower();
            // The Kelvin sign folds onto "k" and the long s onto "s": a file could hold those
            // letters without their ASCII bytes.
            FAsciiFoldable = !FAsciiLower.contains('k') && !FAsciiLower.contains('s');
        }
    }
    FAsciiSafePage = SingleBytePage(platform::CharsetToCodePage(kDocumentCharset));
}

bool TFileGrepMatcher::Accepted(QStringView Text, qsizetype At) const
{
    if (!FWholeWords)
        return true;
    return !IsWordCharAt(Text, At - 1) && !IsWordCharAt(Text, At + FText.size());
}

qsizetype TFileGrepMatcher::IndexIn(QStringView Text, qsizetype From) const
{
    if (FText.isEmpty())
        return -1;
    for (qsizetype at = FMatcher.indexIn(Text, From); at >= 0; at = FMatcher.indexIn(Text, at + 1))
        if (Accepted(Text, at))
            return at;
    return -1;
}

bool TFileGrepMatcher::Contains(QStringView Text, const std::atomic<bool> *Cancel) const
{
    if (FText.isEmpty())
        return false;
    const qsizetype n = Text.size();
    const qsizetype m = FText.size();
    for (qsizetype start = 0; start < n; start += kChunk) {
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            return false;
        // Occurrences that start inside this chunk; the next chunk takes the later ones.
        const QStringView window = Text.first(std::min(n, start + kChunk + m - 1));
        for (qsizetype at = FMatcher.indexIn(window, start); at >= 0; at = FMatcher.indexIn(window, at + 1))
            if (Accepted(Text, at))
                return true;
    }
    return false;
}

QString TFileGrepMatcher::ReplaceAll(QStringView Text, const QString &With, int *Count) const
{
    QString result;
    int count = 0;
    qsizetype copied = 0;
    for (qsizetype at = IndexIn(Text, 0); at >= 0; at = IndexIn(Text, at + FText.size())) {
        if (count == 0)
            result.reserve(Text.size() + With.size() - FText.size());
        result.append(Text.mid(copied, at - copied));
        result.append(With);
        copied = at + FText.size();
        ++count;
    }
    if (Count)
        *Count = count;
    if (count == 0)
        return Text.toString();
    result.append(Text.mid(copied));
    return result;
}

bool TFileGrepMatcher::MayOccurIn(const QByteArray &Bytes) const
{
    const int format = FormatOfByteOrderMark(Bytes);
    if ((format == tfUnicode || format == tfSwapUnicode) && Bytes.size() % 2 == 0)
        return true; // UTF-16 holds no ASCII text byte for byte
    if (FAsciiBytes || FAsciiFoldable)
        return ByteHit(Bytes, 0) >= 0;
    return true;
}

qsizetype TFileGrepMatcher::ByteHit(const QByteArray &Bytes, qsizetype From) const
{
    if (FAsciiBytes)
        return FAsciiBytes->indexIn(Bytes, From);
    return IndexOfAsciiIgnoringCase(Bytes, FAsciiLower, From);
}

std::optional<bool> TFileGrepMatcher::JudgeBytes(const QByteArray &Bytes) const
{
    if (!FAsciiBytes && !FAsciiFoldable)
        return std::nullopt;
    int markLength = 0;
    const int format = FormatOfByteOrderMark(Bytes, &markLength);
    if ((format == tfUnicode || format == tfSwapUnicode) && Bytes.size() % 2 == 0)
        return std::nullopt;
    if (format != tfUtf8)
        markLength = 0;
    const qsizetype m = FText.size();
    bool uncertain = false;
    for (qsizetype at = ByteHit(Bytes, markLength); at >= 0; at = ByteHit(Bytes, at + 1)) {
        if (!FAsciiSafePage) {
            // A multi-byte ANSI page may hold these bytes inside its characters.
            uncertain = true;
            break;
        }
        if (!FWholeWords)
            return true;
        const qsizetype after = at + m;
        const char before = at > markLength ? Bytes.at(at - 1) : ' ';
        const char next = after < Bytes.size() ? Bytes.at(after) : ' ';
        if ((before & 0x80) || (next & 0x80)) {
            uncertain = true; // a letter or mark beyond ASCII may touch it
            continue;
        }
        if (!IsAsciiWordByte(before) && !IsAsciiWordByte(next))
            return true;
    }
    if (uncertain)
        return std::nullopt;
    return false;
}

TGrepFileText DecodeGrepFile(const QByteArray &Bytes)
{
    TSyntMemoStrings::TDecoded decoded = TSyntMemoStrings::DecodeBytes(Bytes, kDocumentCharset);
    return TGrepFileText{std::move(decoded.Text), decoded.Format, decoded.Mark && decoded.Format != tfAnsi};
}

QByteArray EncodeGrepFile(const TGrepFileText &Decoded)
{
    QByteArray bytes = EncodeText(Decoded.Text, Decoded.Format, platform::CharsetToCodePage(kDocumentCharset));
    if (Decoded.Mark)
        bytes.prepend(ByteOrderMark(Decoded.Format));
    return bytes;
}

TGrepRewrite RewriteGrepFile(const QString &FileName, const TFileGrepMatcher &Matcher, const QString &With,
                             QString *Error)
{
    try {
        const QByteArray bytes = platform::ReadWholeFile(FileName);
        TGrepFileText decoded = DecodeGrepFile(bytes);
        // A file the decoder cannot give back byte for byte (a UTF-16 file of odd length, say)
        // would be changed outside the replaced text: it is left alone.
        if (EncodeGrepFile(decoded) != bytes) {
            if (Error)
                *Error = QStringLiteral("its encoding cannot be written back unchanged");
            return TGrepRewrite::Failed;
        }
        int count = 0;
        decoded.Text = Matcher.ReplaceAll(decoded.Text, With, &count);
        if (count == 0)
            return TGrepRewrite::Unchanged;
        platform::WriteFileAtomically(FileName, EncodeGrepFile(decoded));
        return TGrepRewrite::Replaced;
    } catch (const EFileError &error) {
        if (Error)
            *Error = error.Message();
        return TGrepRewrite::Failed;
    }
}
