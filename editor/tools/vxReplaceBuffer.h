#pragma once
// TReplaceBuffer: the working text of a replace run, edited at one moving position.
//
// The text is kept in one array with a gap at the current position: the part already passed
// lies before the gap, the part still to scan after it. Replacing at the position and moving on
// touch only the ends of the gap, so a run with many replacements costs time in proportion to
// the text, not to the text times the replacements.
//
// Matching needs the text from the position on as one piece, plus a little of what lies before
// (line starts, word breaks, a surrogate pair): View() is the rest preceded by a copy of up to
// Context characters passed, and ViewPos() the 1-based position of the current character in it.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

class TReplaceBuffer {
public:
    static constexpr qsizetype Context = 2;

    explicit TReplaceBuffer(const QString &Text)
    {
        const qsizetype gap = Context + 64;
        FData.resize(std::size_t(Text.size() + gap));
        const auto *text = reinterpret_cast<const char16_t *>(Text.utf16());
        std::copy(text, text + Text.size(), FData.begin() + gap);
        FGapEnd = gap;
    }

    bool AtEnd() const { return FGapEnd == Size(); }
    // The length of the whole text.
    qsizetype Length() const { return FGapStart + Size() - FGapEnd; }

    QStringView View()
    {
        const qsizetype context = std::min(Context, FGapStart);
        for (qsizetype i = 1; i <= context; ++i)
            FData[std::size_t(FGapEnd - i)] = FData[std::size_t(FGapStart - i)];
        FViewPos = int(context) + 1;
        return QStringView(FData.data() + FGapEnd - context, Size() - FGapEnd + context);
    }
    // The current position within the last View().
    int ViewPos() const { return FViewPos; }

    // Moves on by one character (a surrogate pair as one).
    void Advance()
    {
        qsizetype count = 1;
        if (QChar::isHighSurrogate(FData[std::size_t(FGapEnd)]) && FGapEnd + 1 < Size()
            && QChar::isLowSurrogate(FData[std::size_t(FGapEnd + 1)]))
            count = 2;
        for (qsizetype i = 0; i < count; ++i)
            FData[std::size_t(FGapStart++)] = FData[std::size_t(FGapEnd++)];
    }

    // Replaces Length characters at the position by Text; the position then stands behind the
    // inserted text, or at its start when Keep.
    void Replace(int Length, const QString &Text, bool Keep)
    {
        FGapEnd += Length;
        Reserve(Text.size());
        const char16_t *from = reinterpret_cast<const char16_t *>(Text.utf16());
        if (Keep) {
            FGapEnd -= Text.size();
            std::copy(from, from + Text.size(), FData.begin() + FGapEnd);
        } else {
            std::copy(from, from + Text.size(), FData.begin() + FGapStart);
            FGapStart += Text.size();
        }
    }

    QString Result() const
    {
        QString out;
        out.reserve(Length());
        out.append(reinterpret_cast<const QChar *>(FData.data()), FGapStart);
        out.append(reinterpret_cast<const QChar *>(FData.data() + FGapEnd), Size() - FGapEnd);
        return out;
    }

private:
    qsizetype Size() const { return qsizetype(FData.size()); }

    // Makes the gap wide enough for Count characters and the context copy.
    void Reserve(qsizetype Count)
    {
        const qsizetype need = Count + Context;
        if (FGapEnd - FGapStart >= need)
            return;
        const qsizetype rest = Size() - FGapEnd;
        const qsizetype gap = std::max(need, Length()) + 64;
        std::vector<char16_t> data(std::size_t(FGapStart + gap + rest));
        std::copy(FData.begin(), FData.begin() + FGapStart, data.begin());
        std::copy(FData.begin() + FGapEnd, FData.end(), data.begin() + FGapStart + gap);
        FData.swap(data);
        FGapEnd = FGapStart + gap;
    }

    std::vector<char16_t> FData;
    qsizetype FGapStart = 0;
    qsizetype FGapEnd = 0;
    int FViewPos = 1;
};
