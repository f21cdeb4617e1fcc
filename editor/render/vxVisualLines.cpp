/*
 * Counts are kept per line in FCounts and as partial sums in FTree, with their sum in FTotal.
 * Rebuild fills all three, and Set keeps them in step by passing on the difference alone. Before
 * and LineAt are inverse walks over the tree and do not check FValid.
 */
#include "vxVisualLines.h"

void TVisualLineIndex::Rebuild(int Count, const std::function<int(int)> &CountOf)
{
    FCounts.assign(std::size_t(Count), 0);
    FTree.assign(std::size_t(Count) + 1, 0);
    FTotal = 0;
    for (int i = 0; i < Count; ++i) {
        const int c = CountOf(i);
        FCounts[std::size_t(i)] = c;
        FTotal += c;
        FTree[std::size_t(i) + 1] += c;
        // Entry i + 1 is complete by now, so one addition to its parent is enough: entry 6 goes
        // into 6 + 2 = 8.
        const int parent = (i + 1) + ((i + 1) & -(i + 1));
        if (parent <= Count)
            FTree[std::size_t(parent)] += FTree[std::size_t(i) + 1];
    }
    FTopBit = 1;
    while (FTopBit * 2 <= Count)
        FTopBit *= 2;
    FValid = true;
}

void TVisualLineIndex::Set(int Line, int Count)
{
    if (!FValid || Line < 0 || Line >= int(FCounts.size()))
        return;
    const int delta = Count - FCounts[std::size_t(Line)];
    if (delta == 0)
        return;
    FCounts[std::size_t(Line)] = Count;
    FTotal += delta;
    for (int i = Line + 1; i < int(FTree.size()); i += i & -i)
        FTree[std::size_t(i)] += delta;
}

int TVisualLineIndex::CountOf(int Line) const
{
    return Line >= 0 && Line < int(FCounts.size()) ? FCounts[std::size_t(Line)] : 0;
}

int TVisualLineIndex::Before(int Line) const
{
    if (Line <= 0)
        return 0;
    if (Line >= int(FCounts.size()))
        return FTotal;
    int sum = 0;
    for (int i = Line; i > 0; i -= i & -i)
        sum += FTree[std::size_t(i)];
    return sum;
}

int TVisualLineIndex::LineAt(int V, int &Offset) const
{
    Offset = 0;
    if (V < 0)
        V = 0;
    if (V >= FTotal)
        return int(FCounts.size());
    // Largest prefix (in lines) whose sum is <= V: the line after it holds V.
    int pos = 0;
    int rest = V;
    const int n = int(FCounts.size());
    for (int step = FTopBit; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= n && FTree[std::size_t(next)] <= rest) {
            pos = next;
            rest -= FTree[std::size_t(next)];
        }
    }
    Offset = rest;
    return pos;
}
