/*
 * Finds where one visible character ends and the next begins in UTF-16 text, so that callers can
 * step, cut and measure without splitting one. Two neighbours below U+0300 are settled by looking
 * at them alone; other text goes to Qt's boundary finder over a bounded window. ClusterEnd and
 * ClusterStart do the search, and the questions about boundaries and run ends are answered by
 * combining the two.
 */
#include "vxGraphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace graphemes {

namespace {

// Clusters are short; a window this wide holds the longest emoji sequences with room.
constexpr int kWindow = 128;

// Below the combining marks nothing joins a neighbour, except LF after CR.
bool Simple(QChar C) { return C.unicode() < 0x300; }

bool CrLf(QStringView Text, int I) { return Text[I] == QLatin1Char('\r') && Text[I + 1] == QLatin1Char('\n'); }

// A window start that does not cut a surrogate pair.
int WindowStart(QStringView Text, int I)
{
    int start = std::max(I - kWindow, 0);
    if (start > 0 && Text[start].isLowSurrogate())
        --start;
    return start;
}

} // namespace

int ClusterEnd(QStringView Text, int I)
{
    const int size = int(Text.size());
    // The last character has no neighbour to look at; this also keeps Text[I + 1] below in range.
    if (I >= size - 1)
        return size;
    if (Simple(Text[I]) && Simple(Text[I + 1]))
        return CrLf(Text, I) ? I + 2 : I + 1;
    const int length = std::min(size - I, kWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, Text.data() + I, length);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    if (next <= 0)
        return I + length;
    int end = I + int(next);
    // The window may have ended between the halves of a pair; the low half is then taken in.
    if (end < size && Text[end].isLowSurrogate() && Text[end - 1].isHighSurrogate())
        ++end;
    return end;
}

int ClusterStart(QStringView Text, int I)
{
    if (I <= 1)
        return 0;
    const int size = int(Text.size());
    if (Simple(Text[I - 1]) && (I == size || Simple(Text[I])))
        return CrLf(Text, I - 2) ? I - 2 : I - 1;
    const int start = WindowStart(Text, I);
    const int end = std::min(size, I + kWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, Text.data() + start, end - start);
    finder.setPosition(I - start);
    const qsizetype previous = finder.toPreviousBoundary();
    int result = previous < 0 ? start : start + int(previous);
    if (result > 0 && Text[result].isLowSurrogate() && Text[result - 1].isHighSurrogate())
        --result;
    return result;
}

bool IsBoundary(QStringView Text, int I)
{
    const int size = int(Text.size());
    if (I <= 0 || I >= size)
        return true;
    if (Simple(Text[I - 1]) && Simple(Text[I]))
        return !CrLf(Text, I - 1);
    return ClusterEnd(Text, ClusterStart(Text, I)) == I;
}

int BoundaryAtOrAfter(QStringView Text, int I)
{
    if (IsBoundary(Text, I))
        return I;
    return ClusterEnd(Text, ClusterStart(Text, I));
}

int BoundaryAtOrBefore(QStringView Text, int I)
{
    if (IsBoundary(Text, I))
        return I;
    return ClusterStart(Text, I);
}

int SafeEnd(QStringView Text, int Start, int End)
{
    if (End <= Start || End >= Text.size() || IsBoundary(Text, End))
        return End;
    const int before = ClusterStart(Text, End);
    // With Start 0 and End 3 inside a cluster from 0 to 5, before is 0, so the run grows to 5
    // rather than becoming empty.
    return before > Start ? before : ClusterEnd(Text, before);
}

} // namespace graphemes
