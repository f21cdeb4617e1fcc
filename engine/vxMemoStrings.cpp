#include "vxMemoStrings.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "Exception.h"
#include "vxStrUtils.h"

#include <QFile>
#include <QIODevice>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

const char16_t *Units(const QString &s) { return reinterpret_cast<const char16_t *>(s.constData()); }

bool IsBreak(char16_t c) { return c == CR || c == LF; }

// The room a gap gets beyond what an edit needs: in proportion to the text, so that a long run of
// insertions reallocates a few times only.
int GapSlack(int Length) { return Length / 8 + 1024; }

[[noreturn]] void ListIndexError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Whether some line break of text differs from breakText.
bool HasOtherBreaks(const QString &text, QStringView breakText)
{
    const char16_t *d = Units(text);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsBreak(d[i]))
            continue;
        const qsizetype length = d[i] == CR && i + 1 < n && d[i + 1] == LF ? 2 : 1;
        if (QStringView(d + i, length) != breakText)
            return true;
        i += length - 1;
    }
    return false;
}

// The text with every line break (CRLF, CR or LF) replaced by breakText; the text itself (no
// copy) when all its breaks are breakText already.
QString ConvertLineBreaks(const QString &text, QStringView breakText)
{
    if (!HasOtherBreaks(text, breakText))
        return text;
    const char16_t *d = Units(text);
    const qsizetype n = text.size();
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] == LF || (d[i] == CR && !(i + 1 < n && d[i + 1] == LF)))
            ++breaks;
    QString out;
    out.reserve(n + breaks * breakText.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsBreak(d[i]))
            continue;
        out.append(QStringView(d + runStart, i - runStart));
        out.append(breakText);
        if (d[i] == CR && i + 1 < n && d[i + 1] == LF)
            ++i;
        runStart = i + 1;
    }
    out.append(QStringView(d + runStart, n - runStart));
    return out;
}

} // namespace

// Fires OnModifiedChanged when GetModified differs at Notify from what it was at construction.
class TSyntMemoStrings::TModifiedWatch {
public:
    explicit TModifiedWatch(TSyntMemoStrings &owner) : FOwner(owner), FBefore(owner.GetModified()) {}
    void Notify()
    {
        if (FOwner.GetModified() != FBefore && FOwner.OnModifiedChanged)
            FOwner.OnModifiedChanged(&FOwner);
    }

private:
    TSyntMemoStrings &FOwner;
    bool FBefore;
};

TSyntMemoStrings::TSyntMemoStrings() = default;

TSyntMemoStrings::~TSyntMemoStrings() { SetLineObjects(false, false); }

// ---- Line access ------------------------------------------------------------------------------

// ---- The gap and the pending shift --------------------------------------------------------------

void TSyntMemoStrings::MoveGap(int Pos) const
{
    if (Pos == FGap)
        return;
    if (FGapLen > 0) {
        FMovedChars += std::abs(Pos - FGap);
        QChar *d = FText.data(); // a copy of the text still read elsewhere makes this a new buffer
        // The read window follows the buffer, and ends where the gap comes to lie before it.
        if (!FWindow.isNull() && (FWindow.constData() != d || Pos < FWindow.size()))
            FWindow = QString::fromRawData(d, std::min(FWindow.size(), qsizetype(Pos)));
        if (Pos < FGap)
            std::memmove(d + Pos + FGapLen, d + Pos, std::size_t(FGap - Pos) * sizeof(QChar));
        else
            std::memmove(d + FGap, d + FGap + FGapLen, std::size_t(Pos - FGap) * sizeof(QChar));
    }
    FGap = Pos;
}

void TSyntMemoStrings::GrowGap(int Need)
{
    if (FGapLen >= Need)
        return;
    const int length = GetTextLength();
    const int slack = GapSlack(length);
    // Right after the whole text was read (the analysis reads it after every key), a gap would
    // only be closed again, moving the text behind it a second time: the text moves once, by what
    // is inserted. The next edit before a reader opens a gap with room to spare.
    const int gap = FReadSinceEdit ? Need : Need + slack;
    if (FText.capacity() < qsizetype(length) + gap)
        FText.reserve(qsizetype(length) + Need + slack);
    const int tail = int(FText.size()) - FGap - FGapLen;
    FMovedChars += tail;
    FText.resize(qsizetype(length) + gap);
    QChar *d = FText.data();
    std::memmove(d + FGap + gap, d + FGap + FGapLen, std::size_t(tail) * sizeof(QChar));
    FGapLen = gap;
}

void TSyntMemoStrings::CloseGap() const
{
    FReadSinceEdit = true;
    ShutGap();
}

void TSyntMemoStrings::ShutGap() const
{
    if (FGapLen == 0)
        return;
    const int length = GetTextLength();
    MoveGap(length);
    FText.resize(length); // keeps the capacity for the next gap
    FGapLen = 0;
}

void TSyntMemoStrings::MoveShift(std::size_t Index) const
{
    const std::size_t count = FLineStarts.size();
    Index = std::min(Index, count);
    if (FShift != 0) {
        if (Index > FShiftFrom)
            for (std::size_t i = FShiftFrom; i < Index; ++i)
                FLineStarts[i] += FShift;
        else
            for (std::size_t i = Index; i < FShiftFrom && i < count; ++i)
                FLineStarts[i] -= FShift;
    }
    FShiftFrom = Index;
    if (Index == count)
        FShift = 0;
}

std::size_t TSyntMemoStrings::FirstStartFrom(int Pos, bool Strict) const
{
    std::size_t lo = 0;
    std::size_t hi = FLineStarts.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int s = StartOf(mid);
        if (s < Pos || (Strict && s == Pos))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const QString &TSyntMemoStrings::GetTextStr() const
{
    CloseGap();
    return FText;
}

QStringView TSyntMemoStrings::TextFrom(int From) const
{
    const int length = GetTextLength();
    From = std::clamp(From, 0, length);
    MoveGap(From);
    return QStringView(FText.constData() + FGap + FGapLen, length - From);
}

QStringView TSyntMemoStrings::TextTo(int To) const
{
    To = std::clamp(To, 0, GetTextLength());
    MoveGap(To);
    return QStringView(FText.constData(), To);
}

const QString &TSyntMemoStrings::ReadWindow(int To) const
{
    const int length = GetTextLength();
    To = std::clamp(To, 0, length);
    if (FGapLen > 0 && FGap < To) {
        // The part behind the last edit at least doubles: a reader going on through the text
        // moves each character a few times at most, and meets a new window end seldom.
        const std::int64_t step = std::max(FGap - std::min(FLastEdit, FGap), FWindowStep);
        MoveGap(int(std::min<std::int64_t>(std::max<std::int64_t>(To, FGap + step), length)));
    }
    // Everything before the gap comes for free.
    const int end = FGapLen > 0 ? FGap : length;
    if (FWindow.size() != end || FWindow.constData() != FText.constData())
        FWindow = QString::fromRawData(FText.constData(), end);
    return FWindow;
}

bool TSyntMemoStrings::WidenWindow(const QString &Window, int Index) const
{
    if (&Window != &FWindow || Index < 0)
        return false;
    if (Index < FWindow.size())
        return true;
    const int length = GetTextLength();
    if (Index >= length)
        return false;
    ReadWindow(int(std::max<qsizetype>(FWindow.size() + 1, Index + 1)));
    return Index < FWindow.size();
}

const std::vector<int> &TSyntMemoStrings::LineStarts() const
{
    MoveShift(FLineStarts.size());
    return FLineStarts;
}

QString TSyntMemoStrings::Mid(int Pos, int Count) const
{
    const int length = GetTextLength();
    Pos = std::clamp(Pos, 0, length);
    Count = std::clamp(Count, 0, length - Pos);
    if (Pos == 0 && Count == length)
        return GetTextStr();
    const QChar *d = FText.constData();
    if (Pos + Count <= FGap)
        return QString(d + Pos, Count);
    if (Pos >= FGap)
        return QString(d + Pos + FGapLen, Count);
    QString out;
    out.reserve(Count);
    out.append(d + Pos, FGap - Pos);
    out.append(d + FGap + FGapLen, Count - (FGap - Pos));
    return out;
}

bool TSyntMemoStrings::TextEndsWithBreak() const
{
    const int length = GetTextLength();
    return length > 0 && IsBreak(At(length - 1).unicode());
}

// ---- Line access ------------------------------------------------------------------------------

int TSyntMemoStrings::ContentLength(int Index) const
{
    const int start = StartOf(std::size_t(Index));
    int end = Index + 1 < GetCount() ? StartOf(std::size_t(Index) + 1) : GetTextLength();
    while (end > start && IsBreak(At(end - 1).unicode()))
        --end;
    return end - start;
}

QString TSyntMemoStrings::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return {};
    return Mid(StartOf(std::size_t(Index)), ContentLength(Index));
}

void TSyntMemoStrings::Changed(int Pos, int Count, int LineChange)
{
    if (OnChange)
        OnChange(this, Pos, Count, LineChange);
}

void TSyntMemoStrings::ResizeLineData(std::size_t count)
{
    FLineStates.resize(count, lsUnchanged);
    if (FObjectsOn) {
        for (std::size_t i = count; i < FObjects.size(); ++i)
            FreeObject(FObjects[i]);
        FObjects.resize(count, nullptr);
    }
}

void TSyntMemoStrings::FreeObject(QObject *Object)
{
    if (FOwnObjects)
        delete Object;
}

namespace {

// The 0-based starts of the lines of the n characters at d, and the kinds of line break met (bk...
// bits of the storage). A text ending in a break gets an empty last line when FinalEmptyLine.
int ScanLineStarts(const char16_t *d, int n, bool FinalEmptyLine, std::vector<int> &Starts)
{
    Starts.clear();
    // About one line per 32 characters; a vector that grows beyond costs little next to the text.
    Starts.reserve(std::size_t(n / 32 + 16));
    int kinds = 0;
    int lineStart = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c > CR || (c != CR && c != LF))
            continue;
        Starts.push_back(lineStart);
        if (c == CR && i + 1 < n && d[i + 1] == LF) {
            kinds |= 4;
            ++i;
        } else {
            kinds |= c == CR ? 1 : 2;
        }
        lineStart = i + 1;
    }
    if (lineStart < n || (lineStart == n && n > 0 && FinalEmptyLine))
        Starts.push_back(lineStart);
    return kinds;
}

} // namespace

int TSyntMemoStrings::Rebuild()
{
    CloseGap();
    FShiftFrom = 0;
    FShift = 0;
    ++FTextScans;
    const int kinds = ScanLineStarts(Units(FText), GetTextLength(), FFinalEmptyLine, FLineStarts);
    static_assert(bkCR == 1 && bkLF == 2 && bkCRLF == 4, "ScanLineStarts reports these bits");
    ResizeLineData(FLineStarts.size());
    OpenFirstGap();
    return kinds;
}

void TSyntMemoStrings::OpenFirstGap()
{
    // Room for the edits to come, made now and written once: otherwise the first key typed into a
    // text just loaded copies all of it into a larger buffer, and faults in each of its pages,
    // while the user waits.
    MoveGap(GetTextLength());
    FReadSinceEdit = false;
    GrowGap(1);
    std::fill_n(FText.data() + FGap, FGapLen, QChar());
}

void TSyntMemoStrings::SetTextStr(const QString &Text)
{
    FWindow = QString();
    FText = Text;
    FGap = 0;
    FGapLen = 0;
    FFinalEmptyLine = false;
    Rebuild();
    Changed(-1, 0, 0);
}

void TSyntMemoStrings::Clear()
{
    FWindow = QString();
    FText.clear();
    FGap = 0;
    FGapLen = 0;
    FFinalEmptyLine = false;
    Rebuild();
    Changed(-1, 0, 0);
}

void TSyntMemoStrings::Put(int Index, const QString &S)
{
    if (Index < 0 || Index >= GetCount())
        ListIndexError(Index);
    const int start = StartOf(std::size_t(Index));
    DeleteText(start, ContentLength(Index));
    InsertText(S, start);
}

void TSyntMemoStrings::Insert(int Index, const QString &S)
{
    if (Index < 0 || Index > GetCount())
        throw Exception(QStringLiteral("Index %1 is out of range").arg(Index));
    static const QString crlf = QStringLiteral("\r\n");
    if (Index < GetCount())
        InsertText(S + crlf, StartOf(std::size_t(Index)));
    else if (GetCount() == 0)
        InsertText(S, GetTextLength());
    else if (TextEndsWithBreak())
        InsertText(S + crlf, GetTextLength());
    else
        InsertText(crlf + S, GetTextLength());
}

int TSyntMemoStrings::Add(const QString &S)
{
    const int index = GetCount();
    Insert(index, S);
    return index;
}

void TSyntMemoStrings::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount())
        ListIndexError(Index);
    if (Index == GetCount() - 1 && GetLineSpan(Index) == ContentLength(Index)) {
        // The last line has no break of its own: the break before it goes with it.
        const int from = Index > 0 ? StartOf(std::size_t(Index) - 1) + ContentLength(Index - 1) : 0;
        DeleteText(from, GetTextLength() - from);
    } else {
        DeleteText(StartOf(std::size_t(Index)), GetLineSpan(Index));
    }
}

void TSyntMemoStrings::AddStrings(const QStringList &Strings, const QList<QObject *> *Objects)
{
    if (Strings.isEmpty())
        return;
    const int oldLength = GetTextLength();
    const int oldCount = GetCount();
    // A text ending in a line break needs no separator; an unterminated last line does.
    QString added;
    if (GetTextLength() > 0 && !TextEndsWithBreak())
        added += QStringLiteral("\r\n");
    for (const QString &s : Strings) {
        added += s;
        added += QStringLiteral("\r\n");
    }
    CloseGap();
    FText += added;
    FFinalEmptyLine = false;
    Rebuild();
    if (FObjectsOn && Objects) {
        const int first = GetCount() - int(Strings.size());
        for (int i = 0; i < Objects->size() && i < Strings.size(); ++i)
            if (first + i >= 0)
                PutObject(first + i, Objects->at(i));
    }
    Changed(oldLength, int(added.size()), GetCount() - oldCount);
}

QStringList TSyntMemoStrings::GetStrings() const
{
    QStringList lines;
    lines.reserve(GetCount());
    for (int i = 0; i < GetCount(); ++i)
        lines.append(Get(i));
    return lines;
}

void TSyntMemoStrings::SetStrings(const QStringList &Strings)
{
    const bool HadText = GetTextLength() > 0;
    FWindow = QString();
    FText.clear();
    FGap = 0;
    FGapLen = 0;
    FFinalEmptyLine = false;
    Rebuild();
    // Listeners keep positions into the old text: they must hear it went before the new lines arrive.
    if (HadText || Strings.isEmpty())
        Changed(-1, 0, 0);
    if (!Strings.isEmpty())
        AddStrings(Strings);
}

// ---- Line objects -------------------------------------------------------------------------------

void TSyntMemoStrings::SetLineObjects(bool Enable, bool OwnObjects)
{
    if (FObjectsOn)
        for (QObject *o : FObjects)
            FreeObject(o);
    FObjects.clear();
    FObjectsOn = Enable;
    FOwnObjects = Enable && OwnObjects;
    if (Enable)
        FObjects.assign(FLineStarts.size(), nullptr);
}

QObject *TSyntMemoStrings::GetObject(int Index) const
{
    if (!FObjectsOn || Index < 0 || Index >= GetCount())
        return nullptr;
    return FObjects[std::size_t(Index)];
}

void TSyntMemoStrings::PutObject(int Index, QObject *Object)
{
    if (!FObjectsOn || Index < 0 || Index >= GetCount())
        return;
    QObject *&slot = FObjects[std::size_t(Index)];
    if (slot != Object)
        FreeObject(slot);
    slot = Object;
}

// ---- The primitives -----------------------------------------------------------------------------

void TSyntMemoStrings::Splice(int Pos, int Count, const QString &Text)
{
    const bool endedWithBreak = TextEndsWithBreak();
    const int inserted = int(Text.size());
    const int delta = inserted - Count;

    // The text: the gap goes to Pos and swallows the removed characters, the new ones fill it.
    // The buffer may move: a read window of the old text is gone.
    FWindow = QString();
    FLastEdit = Pos + inserted;
    MoveGap(Pos);
    FGapLen += Count;
    GrowGap(inserted);
    if (inserted > 0)
        std::memcpy(FText.data() + FGap, Text.constData(), std::size_t(inserted) * sizeof(QChar));
    FGap += inserted;
    FGapLen -= inserted;
    // The first edit after a read leaves no gap (see GrowGap): what it removed closes up now.
    if (FReadSinceEdit)
        ShutGap();
    FReadSinceEdit = false;
    const int newLength = GetTextLength();
    // A text that comes to end in a line break through this edit gets an empty line after it.
    if (!endedWithBreak && TextEndsWithBreak())
        FFinalEmptyLine = true;

    // Line starts in [Pos, Pos + Count] may change: a start depends only on the characters just
    // before and at it. Starts after that window only move, by a shift left pending.
    const std::size_t k = FirstStartFrom(Pos, false);
    const std::size_t last = FirstStartFrom(Pos + Count, true);
    const std::size_t removed = last - k;
    MoveShift(last);

    std::vector<int> fresh;
    for (int s = Pos; s <= Pos + inserted; ++s) {
        bool isStart;
        if (s == 0) {
            isStart = newLength > 0;
        } else if (s < newLength) {
            const char16_t before = At(s - 1).unicode();
            isStart = IsBreak(before) && !(before == CR && At(s).unicode() == LF);
        } else {
            isStart = s == newLength && FFinalEmptyLine && IsBreak(At(s - 1).unicode());
        }
        if (isStart)
            fresh.push_back(s);
    }

    // Entries that stay keep their state and object; extra new lines are "inserted"; lines that
    // vanished were joined to the line before them.
    const std::size_t kept = std::min(removed, fresh.size());
    for (std::size_t i = 0; i < kept; ++i)
        FLineStarts[k + i] = fresh[i];
    if (fresh.size() > removed) {
        const std::size_t extra = fresh.size() - removed;
        FLineStarts.insert(FLineStarts.begin() + std::ptrdiff_t(k + kept), fresh.begin() + std::ptrdiff_t(kept), fresh.end());
        FLineStates.insert(FLineStates.begin() + std::ptrdiff_t(k + kept), extra, lsInserted);
        if (FObjectsOn)
            FObjects.insert(FObjects.begin() + std::ptrdiff_t(k + kept), extra, nullptr);
    } else if (removed > fresh.size()) {
        const auto from = std::ptrdiff_t(k + kept);
        const auto to = std::ptrdiff_t(k + removed);
        FLineStarts.erase(FLineStarts.begin() + from, FLineStarts.begin() + to);
        FLineStates.erase(FLineStates.begin() + from, FLineStates.begin() + to);
        if (FObjectsOn) {
            for (auto i = from; i < to; ++i)
                FreeObject(FObjects[std::size_t(i)]);
            FObjects.erase(FObjects.begin() + from, FObjects.begin() + to);
        }
    }
    FShiftFrom = k + fresh.size();
    FShift += delta;
    if (FShiftFrom >= FLineStarts.size())
        FShift = 0;

    // The line the edit happened in is modified (an inserted line stays inserted).
    const std::size_t touched = FirstStartFrom(Pos, true);
    if (touched > 0) {
        int &state = FLineStates[touched - 1];
        if (state != lsInserted)
            state = lsModified;
    }
}

void TSyntMemoStrings::InsertText(const QString &Text, int Pos)
{
    if (Text.isEmpty())
        return;
    InsertTextAt(Text, InsertionPos(Pos));
}

int TSyntMemoStrings::InsertionPos(int Pos) const
{
    const int length = GetTextLength();
    if (Pos >= length)
        return length;
    if (Pos <= 0)
        return 0;
    return CaretToPos(PosToCaret(Pos)); // out of a line break, to the end of the content
}

void TSyntMemoStrings::InsertTextAt(const QString &Text, int Pos)
{
    if (Text.isEmpty())
        return;
    Pos = std::clamp(Pos, 0, GetTextLength());
    const int oldCount = GetCount();
    const bool wasEmpty = GetTextLength() == 0;
    Splice(Pos, 0, Text);
    if (wasEmpty)
        std::fill(FLineStates.begin(), FLineStates.end(), lsInserted);
    Changed(Pos, int(Text.size()), GetCount() - oldCount);
}

int TSyntMemoStrings::DeleteText(int Pos, int Count)
{
    const int length = GetTextLength();
    if (Pos < 0) {
        Count += Pos;
        Pos = 0;
    }
    if (Pos >= length || Count <= 0)
        return 0;
    Count = std::min(Count, length - Pos);
    const int oldCount = GetCount();
    Splice(Pos, Count, QString());
    Changed(Pos, -Count, GetCount() - oldCount);
    return Count;
}

// ---- Queries --------------------------------------------------------------------------------------

int TSyntMemoStrings::GetLineStart(int Index) const
{
    if (Index < 0 || GetCount() == 0)
        return 0;
    Index = std::min(Index, GetCount() - 1);
    return StartOf(std::size_t(Index)) + 1;
}

int TSyntMemoStrings::GetLineLength(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return 0;
    return ContentLength(Index);
}

int TSyntMemoStrings::GetLineSpan(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return 0;
    const int end = Index + 1 < GetCount() ? StartOf(std::size_t(Index) + 1) : GetTextLength();
    return end - StartOf(std::size_t(Index));
}

QString TSyntMemoStrings::GetSubText(int StartPos, int Count) const
{
    if (StartPos < 1 || Count <= 0 || StartPos > GetTextLength())
        return {};
    return Mid(StartPos - 1, Count);
}

QChar TSyntMemoStrings::GetChar(int Pos) const
{
    if (Pos < 1 || Pos > GetTextLength())
        return QChar();
    return At(Pos - 1);
}

bool TSyntMemoStrings::LastLineUnterminated() const
{
    return GetCount() == 0 || GetLineSpan(GetCount() - 1) == ContentLength(GetCount() - 1);
}

bool TSyntMemoStrings::IsLineBlank(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return true;
    return IsBlankStr(Mid(StartOf(std::size_t(Index)), ContentLength(Index)));
}

int TSyntMemoStrings::CaretToPos(QPoint Caret) const
{
    if (Caret.y() >= GetCount())
        return GetTextLength();
    if (Caret.y() < 0)
        return 0;
    const int column = std::clamp(Caret.x(), 0, ContentLength(Caret.y()));
    return StartOf(std::size_t(Caret.y())) + column;
}

QPoint TSyntMemoStrings::PosToCaret(int Pos) const
{
    if (Pos <= 0 || GetCount() == 0)
        return QPoint(0, 0);
    // The last line starting at or before Pos.
    const int line = std::max(int(FirstStartFrom(Pos, true)) - 1, 0);
    const int column = std::min(Pos - StartOf(std::size_t(line)), ContentLength(line));
    return QPoint(column, line);
}

int TSyntMemoStrings::GetDBCSCharKind(int Pos) const
{
    // The kind depends on the character and its two neighbours only.
    if (Pos < 1 || Pos > GetTextLength())
        return 0;
    const int from = std::max(Pos - 2, 0);
    return DBCSCharKind(Mid(from, 3), Pos - from, FCharset);
}

bool TSyntMemoStrings::HasUnicodeChars() const
{
    return !platform::CanEncode(GetTextStr(), platform::CharsetToCodePage(FCharset));
}

// ---- Line states ----------------------------------------------------------------------------------

int TSyntMemoStrings::GetLineState(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return lsUnchanged;
    return FLineStates[std::size_t(Index)];
}

void TSyntMemoStrings::ResetLineStates(int FromLine, int ToLine)
{
    if (ToLine < 0 || ToLine >= GetCount())
        ToLine = GetCount() - 1;
    for (int i = std::max(FromLine, 0); i <= ToLine; ++i)
        FLineStates[std::size_t(i)] = lsUnchanged;
}

// ---- Files ----------------------------------------------------------------------------------------

void TSyntMemoStrings::SetTextFormat(int Value)
{
    if (Value != FTextFormat)
        FByteOrderMark = true;
    FTextFormat = Value;
}

void TSyntMemoStrings::LoadFromStream(QIODevice &Stream)
{
    const QByteArray bytes = platform::ReadRemaining(Stream);
    LoadFromBytes(bytes);
}

void TSyntMemoStrings::LoadFromFile(const QString &FileName) { LoadFromBytes(platform::ReadWholeFile(FileName)); }

TSyntMemoStrings::TDecoded TSyntMemoStrings::DecodeBytes(const QByteArray &Bytes, int Charset)
{
    int format = tfAnsi;
    bool mark = true;
    QString text;
    if (!Bytes.isEmpty()) {
        int markLength = 0;
        format = FormatOfByteOrderMark(Bytes, &markLength);
        // UTF-16 has an even number of bytes: a file of odd length is not UTF-16, whatever its
        // first two bytes say (a binary file, a cut one). Read as 8-bit text, every byte it has
        // is written back.
        if ((format == tfUnicode || format == tfSwapUnicode) && Bytes.size() % 2 != 0) {
            format = tfAnsi;
            markLength = 0;
        }
        const QByteArrayView body(Bytes.constData() + markLength, Bytes.size() - markLength);
        if (format < 0) {
            // Without a mark, text that is valid UTF-8 is UTF-8 (and is saved without a mark).
            // So is text whose multi-byte sequences are mostly well-formed: a stray byte in a
            // UTF-8 file must not turn every accented letter into two. The stray bytes keep
            // their stand-ins and are written back as they were.
            mark = false;
            format = tfAnsi;
            if (platform::DecodeUtf8IfValid(body, text)) {
                format = tfUtf8;
            } else {
                const platform::TUtf8Tally tally = platform::TallyUtf8(body);
                if (tally.MultiByte > tally.Invalid)
                    format = tfUtf8;
            }
        }
        if (text.isEmpty())
            text = DecodeText(body, format, platform::CharsetToCodePage(Charset));
    }
    TDecoded decoded;
    decoded.Text = std::move(text);
    decoded.Format = format;
    decoded.Mark = mark;
    return decoded;
}

void TSyntMemoStrings::LoadFromBytes(const QByteArray &Bytes)
{
    LoadDecoded(DecodeBytes(Bytes, FCharset));
}

void TSyntMemoStrings::IndexDecoded(TDecoded &Decoded)
{
    const int length = int(Decoded.Text.size());
    Decoded.BreakKinds = ScanLineStarts(Units(Decoded.Text), length, true, Decoded.LineStarts);
    Decoded.LineStates.assign(Decoded.LineStarts.size(), lsUnchanged);
    // The buffer of the first gap, written once here so that its pages are in: LoadDecoded then
    // neither copies the text nor waits for fresh memory.
    const int gap = 1 + GapSlack(length);
    Decoded.Text.reserve(qsizetype(length) + gap);
    Decoded.Text.resize(qsizetype(length) + gap);
    std::fill_n(Decoded.Text.data() + length, gap, QChar());
    Decoded.Text.resize(length); // keeps the capacity
    Decoded.Indexed = true;
}

void TSyntMemoStrings::LoadDecoded(TDecoded Decoded)
{
    const int format = Decoded.Format;
    const bool mark = Decoded.Mark;
    FWindow = QString();
    FText = std::move(Decoded.Text);
    FGap = 0;
    FGapLen = 0;
    FFinalEmptyLine = true;
    int kinds = 0;
    if (Decoded.Indexed) {
        // Indexed elsewhere (off the GUI thread for a big file): taken as it is.
        FLineStarts = std::move(Decoded.LineStarts);
        FShiftFrom = 0;
        FShift = 0;
        kinds = Decoded.BreakKinds;
        // A text just loaded has no changed lines: the states come made, their pages in.
        if (Decoded.LineStates.size() == FLineStarts.size())
            FLineStates = std::move(Decoded.LineStates);
        ResizeLineData(FLineStarts.size());
        OpenFirstGap();
    } else {
        kinds = Rebuild();
    }
    // Style 2 or 3 only when every break is a lone CR or every break a lone LF: anything else
    // is saved as stored, so that no untouched line break is ever converted.
    FLineBreakStyle = kinds == bkCR ? 2 : (kinds == bkLF ? 3 : 0);
    FTextFormat = format;
    FByteOrderMark = mark || format == tfAnsi;
    Changed(-1, 0, 0);
}

QByteArray TSyntMemoStrings::SaveToBytes() const
{
    QString converted;
    const QString *text = &GetTextStr();
    if (FLineBreakStyle != 0) {
        const QStringView breakText = FLineBreakStyle == 2 ? QStringView(u"\r") : FLineBreakStyle == 3 ? QStringView(u"\n") : QStringView(u"\r\n");
        converted = ConvertLineBreaks(*text, breakText);
        text = &converted;
    }
    QByteArray bytes = EncodeText(*text, FTextFormat, platform::CharsetToCodePage(FCharset));
    if (FByteOrderMark)
        bytes.prepend(::ByteOrderMark(FTextFormat));
    return bytes;
}

void TSyntMemoStrings::SaveToStream(QIODevice &Stream) const
{
    const QByteArray bytes = SaveToBytes();
    if (Stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Cannot write: %1").arg(Stream.errorString()));
}

void TSyntMemoStrings::SaveToFile(const QString &FileName) const
{
    platform::WriteFileAtomically(FileName, SaveToBytes());
}

// ---- Undo history ---------------------------------------------------------------------------------

const TUndoRec &TSyntMemoStrings::UndoItem(int Index) const
{
    if (Index < 0 || Index >= UndoCount())
        ListIndexError(Index);
    return *FUndo[std::size_t(Index)];
}

void TSyntMemoStrings::DropRedo()
{
    FUndo.resize(FUndo.size() - std::size_t(FRedoCount));
    FRedoCount = 0;
    // A saved state among the dropped records can never come back: the next record written at
    // its index must not make the text look saved.
    if (FSavePoint > UndoCount())
        FSavePoint = -1;
    FFrontRun = std::min(FFrontRun, FUndo.size());
}

void TSyntMemoStrings::ApplyLimit()
{
    // Whole groups go, oldest first; the newest group always stays complete, so that one user
    // action can be undone entirely even when it wrote more records than the limit.
    while (FUndoLimit > 0 && UndoCount() > FUndoLimit) {
        // The first group's length is remembered: while one big group runs past the limit, every
        // new record would otherwise walk the whole group again.
        const int group = FUndo.front()->Group;
        std::size_t n = group == -1 ? 1 : std::max<std::size_t>(FFrontRun, 1);
        if (group != -1)
            while (n < FUndo.size() && FUndo[n]->Group == group)
                ++n;
        FFrontRun = n;
        if (n >= FUndo.size() - std::size_t(FRedoCount))
            break;
        FUndo.erase(FUndo.begin(), FUndo.begin() + std::ptrdiff_t(n));
        FFrontRun = 0;
        FSavePoint = FSavePoint >= int(n) ? FSavePoint - int(n) : -1;
    }
}

void TSyntMemoStrings::AddUndo(TUndoKind Kind, const QString &InsertedText, const QString &DeletedText, int Pos, bool CaretAfter)
{
    TModifiedWatch watch(*this);
    DropRedo();
    // Typing over a deletion at the same place becomes one replace record, but only inside the
    // open group and never across the save point: folding into the record that was saved would
    // make the edited text look unmodified.
    if (!FUndo.empty() && Kind == ukInsert && DeletedText.isEmpty() && FGroupId != -1) {
        TUndoRec &last = *FUndo.back();
        if (last.Kind == ukDelete && last.Position == Pos && last.Group == FGroupId && UndoCount() != FSavePoint) {
            if (last.DeletedText == InsertedText) {
                // The text taken out went back as it was (a blank typed over a selected blank):
                // nothing changed, so no step is left that undo would spend on nothing.
                FUndo.pop_back();
                FFrontRun = std::min(FFrontRun, FUndo.size());
                watch.Notify();
                return;
            }
            last.Kind = ukInsert;
            last.InsertedText = InsertedText;
            last.CaretAfter = CaretAfter;
            watch.Notify();
            return;
        }
    }
    auto rec = std::make_unique<TUndoRec>();
    rec->Kind = Kind;
    rec->Position = Pos;
    rec->InsertedText = InsertedText;
    rec->DeletedText = DeletedText;
    rec->CaretAfter = CaretAfter;
    rec->Group = FGroupId;
    FUndo.push_back(std::move(rec));
    ApplyLimit();
    watch.Notify();
}

void TSyntMemoStrings::SetRedoCount(int Value)
{
    TModifiedWatch watch(*this);
    FRedoCount = std::clamp(Value, 0, UndoCount());
    watch.Notify();
}

void TSyntMemoStrings::ClearUndo()
{
    TModifiedWatch watch(*this);
    FUndo.clear();
    FRedoCount = 0;
    FSavePoint = 0;
    FFrontRun = 0;
    watch.Notify();
}

void TSyntMemoStrings::SetUndoLimit(int Value)
{
    TModifiedWatch watch(*this);
    FUndoLimit = Value;
    DropRedo();
    ApplyLimit();
    watch.Notify();
}

void TSyntMemoStrings::BeginUndoGroup()
{
    if (FGroupNesting == 0) {
        const int done = UndoCount() - FRedoCount;
        FGroupId = done > 0 ? FUndo[std::size_t(done) - 1]->Group + 1 : 0;
    }
    ++FGroupNesting;
}

void TSyntMemoStrings::EndUndoGroup()
{
    --FGroupNesting;
    if (FGroupNesting <= 0) {
        FGroupNesting = 0;
        FGroupId = -1;
    }
}

bool TSyntMemoStrings::GetModified() const { return FModified || UndoCount() - FRedoCount != FSavePoint; }

void TSyntMemoStrings::SetModified(bool Value)
{
    TModifiedWatch watch(*this);
    FModified = Value;
    if (!Value) {
        FUndo.clear();
        FRedoCount = 0;
        FSavePoint = 0;
        FFrontRun = 0;
        for (int &state : FLineStates)
            if (state != lsUnchanged)
                state = lsSaved;
    }
    watch.Notify();
}

void TSyntMemoStrings::MarkSaved()
{
    TModifiedWatch watch(*this);
    FSavePoint = UndoCount() - FRedoCount;
    FModified = false;
    watch.Notify();
}
