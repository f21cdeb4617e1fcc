#include "vxTokenList.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using Span = std::pair<int, int>;

TSyntToken Token(int Start, int End, int Type = 0)
{
    return TSyntToken(nullptr, Start, End, Type);
}

std::vector<Span> Spans(const TTokenList &List)
{
    std::vector<Span> spans;
    for (int i = 0; i < List.GetCount(); ++i)
        spans.emplace_back(List.GetItems(i)->StartPos, List.GetItems(i)->EndPos);
    return spans;
}

void Append(TTokenList &List, std::vector<Span> &Model, int Count, int Width)
{
    int at = Model.empty() ? 0 : Model.back().second + 1;
    for (int i = 0; i < Count; ++i, at += Width + 1) {
        List.Add(Token(at, at + Width));
        Model.emplace_back(at, at + Width);
    }
}

// The plain answers of a sorted list of spans that do not overlap.
int ModelAtOrBefore(const std::vector<Span> &Model, int Pos)
{
    int found = -1;
    for (int i = 0; i < int(Model.size()); ++i)
        if (Model[std::size_t(i)].first <= Pos)
            found = i;
    return found;
}

} // namespace

// What an edit does to the tokens, many times over: cut the list behind the changed text, read a
// few tokens anew, join the rest back moved by the edit. Lookups and token positions stay those of
// a plain list, and the chunks stay few however often one place is cut.
TEST(TokenList, CutsAndShiftedJoinsMatchAPlainList)
{
    std::mt19937 random(57);
    TTokenList list;
    std::vector<Span> model;
    Append(list, model, 5000, 3);
    for (int edit = 0; edit < 300; ++edit) {
        SCOPED_TRACE(edit);
        const int cut = std::uniform_int_distribution<int>(0, list.GetCount())(random);
        const int delta = std::uniform_int_distribution<int>(-1, 3)(random);
        TTokenList tail;
        list.SplitOff(cut, tail);
        std::vector<Span> modelTail(model.begin() + cut, model.end());
        model.resize(std::size_t(cut));
        ASSERT_EQ(tail.GetCount(), int(modelTail.size()));
        // A token read again in place of the first one cut, then the rest moved by delta.
        if (!modelTail.empty()) {
            const Span first = modelTail.front();
            modelTail.erase(modelTail.begin());
            TTokenList rest;
            tail.SplitOff(1, rest);
            rest.MoveAllTo(tail);
            const int end = std::max(first.first, first.second + delta);
            list.Add(Token(first.first, end));
            model.emplace_back(first.first, end);
        }
        list.AppendShifted(tail, delta);
        EXPECT_EQ(tail.GetCount(), 0);
        for (Span &span : modelTail)
            model.emplace_back(span.first + delta, span.second + delta);
        if (edit % 50 == 0) {
            ASSERT_EQ(Spans(list), model);
        }
        for (int probe = 0; probe < 20; ++probe) {
            const int pos = std::uniform_int_distribution<int>(-2, model.back().second + 2)(random);
            const int before = ModelAtOrBefore(model, pos);
            ASSERT_EQ(list.IndexAtOrBefore(pos), before) << pos;
            const bool inside = before >= 0 && pos < model[std::size_t(before)].second;
            EXPECT_EQ(list.IndexAt(pos), inside ? before : -1) << pos;
            EXPECT_EQ(list.IndexAtOrAfter(pos), inside ? before : (before + 1 < int(model.size()) ? before + 1 : -1)) << pos;
        }
    }
    EXPECT_EQ(Spans(list), model);
    EXPECT_LE(list.ChunkCount(), 2 * (list.GetCount() / 512 + 1));
}

TEST(TokenList, TruncateAtMovesTheTokenAtThePositionAndAllLater)
{
    TTokenList list;
    std::vector<Span> model;
    Append(list, model, 2000, 4); // spans of 4 with a blank between
    TTokenList kept;
    // Inside token 700: it goes, and the position returned is its start.
    const int pos = model[700].first + 2;
    EXPECT_EQ(list.TruncateAt(pos, &kept), model[700].first);
    EXPECT_EQ(list.GetCount(), 700);
    ASSERT_EQ(kept.GetCount(), 1300);
    EXPECT_EQ(kept.GetItems(0)->StartPos, model[700].first);
    // In the blank before token 100: the token after it goes; the position stays.
    EXPECT_EQ(list.TruncateAt(model[100].first - 1, nullptr), model[100].first - 1);
    EXPECT_EQ(list.GetCount(), 100);
    // Beyond the last token nothing goes.
    EXPECT_EQ(list.TruncateAt(100000, &kept), 100000);
    EXPECT_EQ(kept.GetCount(), 0);
    EXPECT_EQ(list.GetCount(), 100);
    EXPECT_THROW(list.GetItems(100), Exception);
    EXPECT_THROW(list.GetItems(-1), Exception);
}

// Lists joined out of order (a run put back among old tokens that follow it) end sorted, as the
// plain list would have them; an overlapping token merges with the one it meets, which keeps its
// rule and type.
TEST(TokenList, OutOfOrderJoinsAndOverlapsMergeAsAPlainList)
{
    TTokenList list, run;
    list.Add(Token(0, 2, 1));
    list.Add(Token(10, 12, 2));
    run.Add(Token(4, 6, 3));
    run.Add(Token(7, 8, 4));
    list.AppendShifted(run, 0);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{0, 2}, {4, 6}, {7, 8}, {10, 12}}));
    list.Add(Token(5, 9, 9));
    EXPECT_EQ(Spans(list), (std::vector<Span>{{0, 2}, {4, 9}, {10, 12}}));
    EXPECT_EQ(list.GetItems(1)->TokenType, 3);
    EXPECT_EQ(list.GetItems(2)->TokenType, 2);
    TTokenList all;
    list.MoveAllTo(all);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(all.GetCount(), 3);
}

// The analysis reads a token and goes on adding tokens and joining runs behind it: the token it
// read must stay where it is, whatever chunk it lies in, until the list is cut before it.
TEST(TokenList, ATokenReadStaysPutWhileTokensAreAddedAndJoinedBehindIt)
{
    TTokenList list;
    std::vector<Span> model;
    Append(list, model, 700, 2);
    // A cut in the middle of a chunk leaves a partly filled chunk at the end, then tokens follow.
    TTokenList cut;
    list.SplitOff(600, cut);
    model.resize(600);
    std::vector<const TSyntToken *> read;
    for (int i : {0, 511, 512, 599})
        read.push_back(list.GetItems(i));
    Append(list, model, 1500, 2);
    TTokenList run;
    std::vector<Span> runModel;
    Append(run, runModel, 3, 1);
    const int delta = model.back().second + 10;
    list.AppendShifted(run, delta);
    for (const Span &span : runModel)
        model.emplace_back(span.first + delta, span.second + delta);
    read.push_back(list.GetItems(list.GetCount() - 1));
    Append(list, model, 300, 2);
    EXPECT_EQ(read[0], list.GetItems(0));
    EXPECT_EQ(read[1], list.GetItems(511));
    EXPECT_EQ(read[2], list.GetItems(512));
    EXPECT_EQ(read[3], list.GetItems(599));
    EXPECT_EQ(read[4], list.GetItems(2102));
    EXPECT_EQ(Spans(list), model);
    // Handing the whole list over keeps its tokens where they are.
    TTokenList all;
    list.MoveAllTo(all);
    EXPECT_EQ(read[2], all.GetItems(512));
}
