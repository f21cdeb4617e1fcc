#pragma once
// TTokenList: the tokens of one analysis in text order, kept in chunks of consecutive tokens.
//
// An edit moves every token behind it, and the list of a large document holds millions. So each
// chunk carries a shift that its tokens have not taken yet: moving all tokens behind an edit adds
// to the shifts of the chunks, and a chunk applies its shift to its tokens when one of them is
// read. Cutting the list at an index and appending another list behind it move chunks, not
// tokens. An edit thus costs work in the number of chunks, not of tokens.
//
// Tokens lie in order and do not overlap (they may touch). Positions are 0-based, spans
// end-exclusive, lookups answer as those of TRangeList (vxLists.h). A list is used by one thread
// at a time; reading a token may apply its chunk's shift, so even reads are not shared.
//
// Tokens are held by value in their chunks, and every chunk has room for a full chunk from the
// start: adding tokens and joining lists behind a token never move it, so a token read stays where
// it is until the list is cut before it. The tokens a cut moves into another list are copied
// there; a list handed over whole (MoveAllTo) keeps its tokens where they are.

#include "vxSyntToken.h"

#include <cstddef>
#include <vector>

class TTokenList {
public:
    TTokenList() = default;
    ~TTokenList();
    TTokenList(const TTokenList &) = delete;
    TTokenList &operator=(const TTokenList &) = delete;

    int GetCount() const { return FCount; }
    // Read for every token the analysis looks at: the chunk read last answers without a search.
    TSyntToken *GetItems(int Index) const
    {
        const unsigned k = unsigned(Index - FCacheFirst);
        if (k < unsigned(FCacheSize)) [[likely]]
            return &FCacheData[k];
        return GetItemsSlow(Index);
    }

    // The token containing APos, else the last token that ends at or before APos; -1 when no
    // token starts at or before APos.
    int IndexAtOrBefore(int APos) const;
    // The token with start <= APos < end, or -1.
    int IndexAt(int APos) const;
    // The token containing APos, else the first token starting after APos, else -1.
    int IndexAtOrAfter(int APos) const;

    // Appends a token after the last one. One that overlaps listed tokens is merged with them,
    // as TRangeList does (tokens never do): the earlier of two overlapping tokens takes in the
    // later one's span.
    void Add(const TSyntToken &Token);
    void Clear();
    // Drops the tokens from index Count on.
    void Truncate(int Count);
    // Moves the tokens from Index on, in order, into Into (emptied first).
    void SplitOff(int Index, TTokenList &Into);
    // Removes the token containing APos or following it and every later one, moving them into
    // Keep (emptied first) when given. Returns the position from which tokens were removed.
    int TruncateAt(int APos, TTokenList *Keep);
    // Moves every token of From behind the last one, each moved by Delta; From ends empty. Tokens
    // that would not lie after the last one are added one by one (and merged where they overlap).
    void AppendShifted(TTokenList &From, int Delta);
    // Moves every token into To (emptied first), in constant time.
    void MoveAllTo(TTokenList &To);

    // The number of chunks: the work of an edit follows it.
    int ChunkCount() const { return int(FChunks.size()); }

private:
    // Tokens per chunk: reading a chunk whose shift is pending touches this many.
    static constexpr std::size_t ChunkSize = 512;

    struct TChunk {
        // A full chunk's room from the start (NewChunk); never empty while listed.
        std::vector<TSyntToken> Items;
        int Shift = 0; // not yet applied to the items
    };

    [[noreturn]] static void IndexError(int Index);
    static TChunk NewChunk();
    TSyntToken *GetItemsSlow(int Index) const;
    // The chunk holding token Index (a valid index).
    std::size_t Locate(int Index) const;
    // Chunk c, its shift applied, answers the next reads.
    void Remember(std::size_t c) const;
    void Forget() const { FCacheSize = 0; }
    static void Settle(TChunk &Chunk);
    static int FirstStart(const TChunk &Chunk) { return Chunk.Items.front().StartPos + Chunk.Shift; }
    // Index of the last chunk whose first token starts at or before APos, or -1.
    int ChunkAtOrBefore(int APos) const;
    void AppendChunk(TChunk Chunk);
    // Adds a token that overlaps listed ones.
    void AddMerging(const TSyntToken &Token);

    mutable std::vector<TChunk> FChunks;
    std::vector<int> FFirst; // index of each chunk's first token
    int FCount = 0;
    mutable std::size_t FCache = 0; // the chunk read last
    // Its tokens (shift applied): FCacheSize of them from index FCacheFirst on. Every change of
    // the list forgets them, or brings them up to date.
    mutable TSyntToken *FCacheData = nullptr;
    mutable int FCacheFirst = 0;
    mutable int FCacheSize = 0;
};
