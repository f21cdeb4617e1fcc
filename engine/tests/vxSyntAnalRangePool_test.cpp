// The slabs that hold the block ranges of an analysis: a record keeps its place and its contents
// while others come and go, a record given back is handed out again, and a whole pool moves in one
// piece.

#include "vxSyntAnalRangePool.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

TTextRange Record(int Key)
{
    TTextRange range(nullptr, Key);
    range.StartIdx = Key + 1;
    range.EndIdx = Key + 2;
    range.IdentIdx = Key + 3;
    range.StartCondIdx = Key + 4;
    range.EndCondIdx = Key + 5;
    range.Index = Key + 6;
    return range;
}

void ExpectRecord(const TTextRange *Range, int Key)
{
    ASSERT_EQ(Range->GetKey(), Key);
    EXPECT_EQ(Range->StartIdx, Key + 1);
    EXPECT_EQ(Range->EndIdx, Key + 2);
    EXPECT_EQ(Range->IdentIdx, Key + 3);
    EXPECT_EQ(Range->StartCondIdx, Key + 4);
    EXPECT_EQ(Range->EndCondIdx, Key + 5);
    EXPECT_EQ(Range->Index, Key + 6);
}

} // namespace

TEST(TextRangePool, RecordsStayPutAndIntactWhileOthersComeAndGo)
{
    TTextRangePool pool;
    std::map<TTextRange *, int> live; // record -> key
    std::mt19937 random(11);
    int key = 0;
    // Enough to fill several slabs, with give-backs in between.
    for (int step = 0; step < 30000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            TTextRange *range = pool.New(Record(key));
            ASSERT_TRUE(live.emplace(range, key).second) << "a record handed out twice at step " << step;
            key += 10;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            pool.Release(it->first);
            live.erase(it);
        }
    }
    EXPECT_EQ(pool.Live(), live.size());
    for (const auto &[range, k] : live)
        ExpectRecord(range, k);
}

TEST(TextRangePool, AGivenBackRecordIsHandedOutAgain)
{
    TTextRangePool pool;
    TTextRange *first = pool.New(Record(0));
    pool.New(Record(10));
    pool.Release(first);
    EXPECT_EQ(pool.New(Record(20)), first) << "the place of a record given back is used again";
    ExpectRecord(first, 20);
    EXPECT_EQ(pool.Live(), 2u);
}

TEST(TextRangePool, OwnedRecordsGoBackWhenDroppedAndMovingKeepsThem)
{
    TTextRangePool pool;
    std::vector<TTextRange *> kept;
    for (int i = 0; i < 5000; ++i)
        kept.push_back(pool.New(Record(i * 10)));
    {
        TTextRangePool::TOwnedList owned(&pool);
        owned.push_back(pool.New(Record(-10)));
        owned.push_back(pool.New(Record(-20)));
        TTextRange *handedBack = owned.Release(1);
        kept.push_back(handedBack);
        TTextRangePool::TOwnedList movedTo = std::move(owned);
        EXPECT_EQ(pool.Live(), 5002u);
    }
    EXPECT_EQ(pool.Live(), 5001u) << "owned records go back when their list is dropped, released ones stay";
    ExpectRecord(kept.back(), -20);
    pool.Release(kept.back());
    kept.pop_back();

    TTextRangePool other;
    pool.MoveAllTo(other);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(other.Live(), 5000u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        ExpectRecord(kept[i], int(i) * 10);
    // The emptied pool serves on with records of its own.
    TTextRange *fresh = pool.New(Record(7));
    EXPECT_EQ(std::set<TTextRange *>(kept.begin(), kept.end()).count(fresh), 0u);
    ExpectRecord(fresh, 7);
}
