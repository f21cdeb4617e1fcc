#include "vxTokenList.h"

#include "Exception.h"

#include <algorithm>
#include <climits>
#include <iterator>

TTokenList::~TTokenList() = default;

void TTokenList::IndexError(int Index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TTokenList::TChunk TTokenList::NewChunk()
{
    TChunk chunk;
    chunk.Items.reserve(ChunkSize);
    return chunk;
}

TSyntToken *TTokenList::GetItemsSlow(int Index) const
{
    if (Index < 0 || Index >= FCount)
        IndexError(Index);
    const std::size_t c = Locate(Index);
    Remember(c);
    return &FCacheData[Index - FCacheFirst];
}

std::size_t TTokenList::Locate(int Index) const
{
    if (FCache < FChunks.size() && Index >= FFirst[FCache] && Index - FFirst[FCache] < int(FChunks[FCache].Items.size()))
        return FCache;
    const auto it = std::upper_bound(FFirst.begin(), FFirst.end(), Index);
    return std::size_t(std::distance(FFirst.begin(), it)) - 1;
}

void TTokenList::Remember(std::size_t c) const
{
    TChunk &chunk = FChunks[c];
    Settle(chunk);
    FCache = c;
    FCacheData = chunk.Items.data();
    FCacheFirst = FFirst[c];
    FCacheSize = int(chunk.Items.size());
}

void TTokenList::Settle(TChunk &Chunk)
{
    if (Chunk.Shift == 0)
        return;
    for (TSyntToken &token : Chunk.Items) {
        token.StartPos += Chunk.Shift;
        token.EndPos += Chunk.Shift;
    }
    Chunk.Shift = 0;
}

int TTokenList::ChunkAtOrBefore(int APos) const
{
    const std::size_t n = FChunks.size();
    // Lookups mostly stay near the last one: try the chunk read last first.
    const std::size_t c = FCache;
    if (c < n && FirstStart(FChunks[c]) <= APos && (c + 1 == n || FirstStart(FChunks[c + 1]) > APos))
        return int(c);
    int low = 0;
    int high = int(n) - 1;
    int found = -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (FirstStart(FChunks[std::size_t(middle)]) <= APos) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

int TTokenList::IndexAtOrBefore(int APos) const
{
    // Tokens do not overlap: the last one starting at or before APos contains it or ends before.
    const int c = ChunkAtOrBefore(APos);
    if (c < 0)
        return -1;
    Remember(std::size_t(c));
    const TChunk &chunk = FChunks[std::size_t(c)];
    const auto it = std::upper_bound(chunk.Items.begin(), chunk.Items.end(), APos,
                                     [](int pos, const TSyntToken &t) { return pos < t.StartPos; });
    return FFirst[std::size_t(c)] + int(std::distance(chunk.Items.begin(), it)) - 1;
}

int TTokenList::IndexAt(int APos) const
{
    const int index = IndexAtOrBefore(APos);
    return index >= 0 && APos < GetItems(index)->EndPos ? index : -1;
}

int TTokenList::IndexAtOrAfter(int APos) const
{
    const int index = IndexAtOrBefore(APos);
    if (index >= 0 && APos < GetItems(index)->EndPos)
        return index;
    return index + 1 < FCount ? index + 1 : -1;
}

void TTokenList::Add(const TSyntToken &Token)
{
    if (FCount > 0 && GetItems(FCount - 1)->EndPos > Token.StartPos) {
        AddMerging(Token);
        return;
    }
    if (FChunks.empty() || FChunks.back().Items.size() >= ChunkSize) {
        FChunks.push_back(NewChunk());
        FFirst.push_back(FCount);
    }
    TChunk &last = FChunks.back();
    Settle(last);
    last.Items.push_back(Token); // within the chunk's room: no token moves
    ++FCount;
    if (FCacheSize > 0 && FCache + 1 == FChunks.size())
        Remember(FCache); // it holds one token more
}

void TTokenList::AddMerging(const TSyntToken &Token)
{
    // Never for tokens; done as the plain list does it. The tokens from the one the new token
    // starts in (or after) on are taken out, the new one goes behind those starting at or
    // before it, the earlier of two overlapping tokens takes in the later one, and all go back.
    const int from = std::max(IndexAtOrBefore(Token.StartPos), 0);
    TTokenList tail;
    SplitOff(from, tail);
    std::vector<TSyntToken> merged;
    merged.reserve(std::size_t(tail.FCount) + 1);
    for (TChunk &chunk : tail.FChunks) {
        Settle(chunk);
        merged.insert(merged.end(), chunk.Items.begin(), chunk.Items.end());
    }
    merged.insert(std::upper_bound(merged.begin(), merged.end(), Token.StartPos,
                                   [](int pos, const TSyntToken &t) { return pos < t.StartPos; }),
                  Token);
    std::size_t kept = 0;
    for (std::size_t i = 1; i < merged.size(); ++i) {
        if (merged[kept].EndPos > merged[i].StartPos)
            merged[kept].EndPos = std::max(merged[kept].EndPos, merged[i].EndPos);
        else
            merged[++kept] = merged[i];
    }
    merged.erase(merged.begin() + std::ptrdiff_t(kept) + 1, merged.end());
    for (const TSyntToken &token : merged)
        Add(token);
}

void TTokenList::Clear()
{
    Forget();
    FChunks.clear();
    FFirst.clear();
    FCount = 0;
    FCache = 0;
}

void TTokenList::Truncate(int Count)
{
    TTokenList dropped;
    SplitOff(std::max(Count, 0), dropped);
}

void TTokenList::SplitOff(int Index, TTokenList &Into)
{
    Into.Clear();
    if (Index >= FCount)
        return;
    Forget();
    Index = std::max(Index, 0);
    std::size_t c = Locate(Index);
    const std::size_t offset = std::size_t(Index - FFirst[c]);
    // Growing the chunk lists step by step would allocate and copy them again and again.
    Into.FChunks.reserve(FChunks.size() - c);
    Into.FFirst.reserve(FChunks.size() - c);
    if (offset > 0) {
        // The chunk splits: its later part becomes the first chunk of Into.
        TChunk &chunk = FChunks[c];
        TChunk part = NewChunk();
        part.Shift = chunk.Shift;
        part.Items.insert(part.Items.end(), chunk.Items.begin() + std::ptrdiff_t(offset), chunk.Items.end());
        chunk.Items.erase(chunk.Items.begin() + std::ptrdiff_t(offset), chunk.Items.end());
        Into.AppendChunk(std::move(part));
        ++c;
    }
    for (std::size_t k = c; k < FChunks.size(); ++k)
        Into.AppendChunk(std::move(FChunks[k]));
    FChunks.erase(FChunks.begin() + std::ptrdiff_t(c), FChunks.end());
    FFirst.resize(FChunks.size());
    FCount = Index;
    FCache = 0;
}

int TTokenList::TruncateAt(int APos, TTokenList *Keep)
{
    const int i = IndexAtOrAfter(APos);
    if (i == -1) {
        if (Keep)
            Keep->Clear();
        return APos;
    }
    const int result = std::min(GetItems(i)->StartPos, APos);
    TTokenList dropped;
    SplitOff(i, Keep ? *Keep : dropped);
    return result;
}

void TTokenList::AppendShifted(TTokenList &From, int Delta)
{
    if (From.FCount == 0)
        return;
    Forget();
    From.Forget();
    const int last = FCount > 0 ? GetItems(FCount - 1)->EndPos : INT_MIN;
    if (FirstStart(From.FChunks.front()) + Delta < last) {
        // Out of order: one by one, so that overlaps merge.
        for (TChunk &chunk : From.FChunks) {
            chunk.Shift += Delta;
            Settle(chunk);
            for (const TSyntToken &token : chunk.Items)
                Add(token);
        }
        From.Clear();
        return;
    }
    for (TChunk &chunk : From.FChunks) {
        chunk.Shift += Delta;
        AppendChunk(std::move(chunk));
    }
    From.Clear();
}

void TTokenList::AppendChunk(TChunk Chunk)
{
    Forget();
    // Cuts leave partly filled chunks behind: two small neighbours become one, so chunks stay
    // about half full or more however often the list is cut and joined.
    if (!FChunks.empty() && FChunks.back().Items.size() + Chunk.Items.size() <= ChunkSize) {
        TChunk &last = FChunks.back();
        if (last.Shift != 0)
            Settle(last);
        if (Chunk.Shift != 0)
            Settle(Chunk);
        FCount += int(Chunk.Items.size());
        // Within the last chunk's room: its tokens stay where they are.
        last.Items.insert(last.Items.end(), Chunk.Items.begin(), Chunk.Items.end());
        return;
    }
    FFirst.push_back(FCount);
    FCount += int(Chunk.Items.size());
    FChunks.push_back(std::move(Chunk));
}

void TTokenList::MoveAllTo(TTokenList &To)
{
    To.Clear();
    Forget();
    std::swap(FChunks, To.FChunks);
    std::swap(FFirst, To.FFirst);
    std::swap(FCount, To.FCount);
    FCache = 0;
    To.FCache = 0;
}
