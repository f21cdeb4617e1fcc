// Analysis results: the change fixer, the lexer at a position, token line positions and the
// rule-state history that lets a cut-back analysis resume exactly like a fresh one.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

// ---- A document and its results ---------------------------------------------------------------

class TResultsDocument {
public:
    TResultsDocument(TSyntAnalyzer *Lexer, const QString &Text)
    {
        FLines.SetTextStr(Text);
        FResults = std::make_unique<TParserResults>(Lexer, nullptr, [this] { return &FLines; });
    }

    TParserResults &Results() { return *FResults; }
    const QString &Text() const { return FLines.GetTextStr(); }

    void RunToEnd()
    {
        int pos = FResults->NextPos();
        while (!FResults->NextToken(Text(), pos)) {
        }
    }

    // "text@start" of every token, for comparing two analyses.
    QStringList Tokens() const
    {
        QStringList list;
        for (int i = 0; i < FResults->GetTokenCount(); ++i)
            list << FResults->GetTokenStr(i) + u'@' + QString::number(FResults->GetTokens(i)->StartPos);
        return list;
    }

    std::vector<std::pair<int, int>> Records() const
    {
        std::vector<std::pair<int, int>> list;
        for (const TStateRecord &record : FResults->StateRecords())
            list.emplace_back(record.TokenIndex, record.State);
        return list;
    }

private:
    TSyntMemoStrings FLines;
    std::unique_ptr<TParserResults> FResults;
};

TTokenRule *AddRule(TSyntAnalyzer &Lexer, const char *Expression, int Add = 0, int Remove = 0)
{
    TTokenRule *rule = Lexer.TokenRules()->Add();
    rule->SetExpression(QLatin1String(Expression));
    rule->SetStatesAdd(Add);
    rule->SetStatesRemove(Remove);
    return rule;
}

using Records = std::vector<std::pair<int, int>>;

} // namespace

// ---- Change fixer -----------------------------------------------------------------------------

TEST(ChangeFixer, MapsPositionsThroughOneEdit)
{
    struct Case {
        int Pos, Count; // the edit
        int P;
        int CurToOld, OldToCur;
    } cases[] = {
        // Five characters inserted at 10.
        {10, 5, 8, 8, 8},
        {10, 5, 10, 10, 15}, // the insertion point itself: old text after it moves
        {10, 5, 12, 10, 17}, // inside the inserted text maps to the insertion point
        {10, 5, 15, 10, 20},
        {10, 5, 20, 15, 25},
        // Five characters deleted at 10.
        {10, -5, 8, 8, 8},
        {10, -5, 10, 10, 10}, // the deletion point stays where it is
        {10, -5, 12, 17, 10}, // inside the deleted text maps to the deletion point
        {10, -5, 15, 20, 10},
        {10, -5, 20, 25, 15},
    };
    for (const Case &c : cases) {
        TChangeFixer fixer;
        fixer.Add(c.Pos, c.Count);
        EXPECT_EQ(fixer.CurToOld(c.P), c.CurToOld) << c.Pos << "," << c.Count << " P=" << c.P;
        EXPECT_EQ(fixer.OldToCur(c.P), c.OldToCur) << c.Pos << "," << c.Count << " P=" << c.P;
    }
}

TEST(ChangeFixer, ChangedEnd)
{
    struct Case {
        std::vector<std::pair<int, int>> Edits;
        int Expected;
    } cases[] = {
        {{}, 0},
        {{{100, 3}}, 103},
        {{{100, -3}}, 100},
        {{{100, 3}, {50, -2}}, 101},  // the later deletion before it moves the end back
        {{{50, -2}, {100, 3}}, 103},
        {{{10, 5}, {12, 4}}, 19},     // typing on inside the first insertion
        {{{10, 5}, {200, -1}}, 200},
        {{{10, 5}, {11, -10}}, 11},   // a deletion that swallows the end of the insertion
    };
    for (const Case &c : cases) {
        TChangeFixer fixer;
        for (auto [pos, count] : c.Edits)
            fixer.Add(pos, count);
        EXPECT_EQ(fixer.ChangedEnd(), c.Expected) << ::testing::PrintToString(c.Edits);
    }
    TChangeFixer fixer;
    fixer.Add(4, 2);
    fixer.Clear();
    EXPECT_EQ(fixer.ChangedEnd(), 0);
    EXPECT_EQ(fixer.CurToOld(9), 9);
}

// Every character that survives a series of edits must map from its old position to its new one
// and back, whatever the order of insertions and deletions.
TEST(ChangeFixer, SurvivingCharactersMapBothWays)
{
    std::mt19937 random(20261216);
    for (int round = 0; round < 200; ++round) {
        // Each character is its old position; inserted ones are -1.
        std::vector<int> text(40);
        for (int i = 0; i < int(text.size()); ++i)
            text[i] = i;
        TChangeFixer fixer;
        const int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const int pos = int(random() % (text.size() + 1));
            if (random() % 2 || pos == int(text.size())) {
                const int count = 1 + int(random() % 5);
                text.insert(text.begin() + pos, std::size_t(count), -1);
                fixer.Add(pos, count);
            } else {
                const int count = 1 + int(random() % std::min<int>(5, int(text.size()) - pos));
                text.erase(text.begin() + pos, text.begin() + pos + count);
                fixer.Add(pos, -count);
            }
        }
        // A surviving character keeps its identity from old to current.
        for (int cur = 0; cur < int(text.size()); ++cur) {
            if (text[cur] >= 0) {
                ASSERT_EQ(fixer.OldToCur(text[cur]), cur) << "round " << round << " old " << text[cur];
            }
        }
        // As positions between characters, both directions keep the same surviving characters
        // on their left.
        auto survivorsBeforeCur = [&](int b) {
            return int(std::count_if(text.begin(), text.begin() + b, [](int c) { return c >= 0; }));
        };
        auto survivorsBeforeOld = [&](int b) {
            return int(std::count_if(text.begin(), text.end(), [b](int c) { return c >= 0 && c < b; }));
        };
        for (int b = 0; b <= int(text.size()); ++b)
            ASSERT_EQ(survivorsBeforeOld(fixer.CurToOld(b)), survivorsBeforeCur(b)) << "round " << round << " cur " << b;
        for (int b = 0; b <= 40; ++b) {
            const int cur = fixer.OldToCur(b);
            ASSERT_TRUE(cur >= 0 && cur <= int(text.size())) << "round " << round << " old " << b;
            ASSERT_EQ(survivorsBeforeCur(cur), survivorsBeforeOld(b)) << "round " << round << " old " << b;
        }
        // Nothing the edits touched lies beyond ChangedEnd: from there on the text is the old
        // text shifted.
        const int end = fixer.ChangedEnd();
        for (int cur = end; cur < int(text.size()); ++cur)
            ASSERT_GE(text[cur], 0) << "round " << round << " cur " << cur;
    }
}

// ---- Results: construction and records --------------------------------------------------------

TEST(ParserResults, NeedsTheDocumentTextAndRegistersWithItsLexer)
{
    TSyntAnalyzer lexer;
    for (TSrcProc proc : {TSrcProc(), TSrcProc([] { return static_cast<TSyntMemoStrings *>(nullptr); })}) {
        try {
            TParserResults results(&lexer, nullptr, proc);
            FAIL() << "results without a text were made";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Source procedure not passed from syntax server");
        }
    }
    EXPECT_TRUE(lexer.Clients().isEmpty());
    {
        TResultsDocument doc(&lexer, QStringLiteral("abc"));
        EXPECT_EQ(lexer.Clients(), QList<TParserResults *>{&doc.Results()});
    }
    EXPECT_TRUE(lexer.Clients().isEmpty());
}

TEST(ParserResults, ClearDropsEverything)
{
    TSyntAnalyzer lexer;
    AddRule(lexer, "\\w+", 4);
    TResultsDocument doc(&lexer, QStringLiteral("one two"));
    doc.RunToEnd();
    TParserResults &r = doc.Results();
    r.AddSubLexerRange(std::make_unique<TSubLexerRange>(nullptr, 0, 0));
    r.Finished();
    ASSERT_EQ(r.GetTokenCount(), 2);
    EXPECT_EQ(r.GetTokenStr(1), "two");
    EXPECT_EQ(r.RuleState(), 4);
    EXPECT_NE(r.LastPos(), 0);

    r.Clear();
    EXPECT_EQ(r.GetTokenCount(), 0);
    EXPECT_EQ(r.GetSubLexerRangeCount(), 0);
    EXPECT_TRUE(r.StateRecords().empty());
    EXPECT_EQ(r.RuleState(), 0);
    EXPECT_EQ(r.LastPos(), 0);
    EXPECT_FALSE(r.IsFinished());
    EXPECT_EQ(r.NextPos(), 1);
}

TEST(TextRange, LevelAndParents)
{
    TTextRange outer(nullptr, 0), middle(nullptr, 4), inner(nullptr, 8), other(nullptr, 20);
    middle.Parent = &outer;
    inner.Parent = &middle;
    EXPECT_EQ(outer.GetLevel(), 0);
    EXPECT_EQ(inner.GetLevel(), 2);
    EXPECT_TRUE(inner.IsParent(&outer));
    EXPECT_TRUE(inner.IsParent(&middle));
    EXPECT_FALSE(inner.IsParent(&inner));
    EXPECT_FALSE(inner.IsParent(&other));
    EXPECT_FALSE(outer.IsClosed());
    inner.EndIdx = 3;
    EXPECT_TRUE(inner.IsClosed());
    EXPECT_EQ(middle.GetKey(), 4);
}

// ---- Token line positions ---------------------------------------------------------------------

TEST(ParserResults, TokenLinePos)
{
    TSyntAnalyzer lexer;
    AddRule(lexer, "/\\*[\\s\\S]*?\\*/"); // comments may span lines
    AddRule(lexer, "\\w+");
    //                                  0123456 789012345 678901234
    TResultsDocument doc(&lexer, QStringLiteral("ab cd\nef /* x\ny */ g\n\nh"));
    doc.RunToEnd();
    ASSERT_EQ(doc.Tokens(), (QStringList{"ab@0", "cd@3", "ef@6", "/* x\ny */@9", "g@19", "h@22"}));
    const QPoint expected[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 4}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.Results().GetTokenLinePos(i), expected[i]) << "token " << i;
}

// ---- Lexer at a position ----------------------------------------------------------------------

TEST(ParserResults, AnalyzerAtPosFromRanges)
{
    TSyntAnalyzer main, css, script;
    TSubAnalyzerRule *cssRule = main.SubAnalyzers()->Add();
    cssRule->SetSyntAnalyzer(&css);
    TSubAnalyzerRule *scriptRule = main.SubAnalyzers()->Add();
    scriptRule->SetSyntAnalyzer(&script);
    TSubAnalyzerRule *lostRule = main.SubAnalyzers()->Add(); // its lexer is gone

    TResultsDocument doc(&main, QString(80, u'x'));
    TParserResults &r = doc.Results();
    auto add = [&](TSubAnalyzerRule *rule, int start, int end) {
        TSubLexerRange *range = r.AddSubLexerRange(std::make_unique<TSubLexerRange>(rule, start, start));
        range->EndPos = end;
    };
    add(cssRule, 5, 10);      // closed
    add(scriptRule, 20, 50);  // closed, with a nested one below
    add(cssRule, 30, 35);
    add(scriptRule, 60, -1);  // still open
    add(lostRule, 70, 75);

    struct Case {
        int P;
        TSyntAnalyzer *Expected;
    } cases[] = {
        {0, &main}, {4, &main},
        {5, &css},      // a range's first character
        {9, &css},
        {10, &main},    // its end belongs to the enclosing lexer
        {20, &script}, {29, &script}, {30, &css}, {34, &css},
        {35, &script},  // back in the outer range after the nested one
        {49, &script}, {50, &main}, {59, &main},
        {60, &script}, {79, &script}, {1000, &script}, // an open range goes on
        {72, &script},  // a range without a lexer belongs to the enclosing one
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnalyzerAtPos(r, c.P), c.Expected) << "P=" << c.P;
}

TEST(ParserResults, AnalyzerAtPosAfterTokenizingAnEmbeddedScript)
{
    TSyntAnalyzer html, php;
    html.setObjectName(QStringLiteral("html"));
    php.setObjectName(QStringLiteral("php"));
    AddRule(html, "<[^>]*>");
    AddRule(html, "[^<]+");
    AddRule(php, "\\$\\w+");
    AddRule(php, "\\w+|[^\\w\\s]");
    TSubAnalyzerRule *rule = html.SubAnalyzers()->Add();
    rule->SetStartExpression(QStringLiteral("<\\?php"));
    rule->SetEndExpression(QStringLiteral("\\?>"));
    rule->SetSyntAnalyzer(&php);

    //                     0123456789012345678901234567890
    const QString closed = QStringLiteral("<p>a<?php $x = 1; ?>b</p>");
    TResultsDocument doc(&html, closed);
    doc.RunToEnd();
    ASSERT_EQ(doc.Results().GetSubLexerRangeCount(), 1);
    const TSubLexerRange *range = doc.Results().GetSubLexerRanges(0);
    EXPECT_EQ(range->CondStartPos, 4);
    EXPECT_EQ(range->StartPos, 9);
    EXPECT_EQ(range->EndPos, 18);
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 3), &html);
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 4), &html);  // the start tag is the page's
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 9), &php);   // the range's first character
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 12), &php);
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 18), &html); // its end
    EXPECT_EQ(AnalyzerAtPos(doc.Results(), 21), &html);

    TResultsDocument open(&html, QStringLiteral("<p>a<?php $x = 1;"));
    open.RunToEnd();
    ASSERT_EQ(open.Results().GetSubLexerRangeCount(), 1);
    EXPECT_EQ(open.Results().GetSubLexerRanges(0)->EndPos, -1);
    EXPECT_EQ(AnalyzerAtPos(open.Results(), 14), &php); // inside a range that never closed
    EXPECT_EQ(AnalyzerAtPos(open.Results(), 200), &php);
}

// ---- Rule states ------------------------------------------------------------------------------

TEST(RuleStateHistory, RecordsHoldTheWordEachTokenStartsWith)
{
    TSyntAnalyzer lexer;
    AddRule(lexer, "a", 1);
    AddRule(lexer, "b", 0, 1);
    AddRule(lexer, "c", 2);
    AddRule(lexer, "\\w");

    struct Case {
        const char *Text;
        Records Expected;
        int FinalWord;
    } cases[] = {
        {"x y z", {}, 0},                        // no rule changes the word: no record at all
        {"x a x", {{2, 1}}, 1},                  // 'a' is token 1: token 2 starts with bit 0
        {"a", {{1, 1}}, 1},                      // recorded even when no token follows yet
        {"x a x b x", {{2, 1}, {4, 0}}, 0},
        {"a a a", {{1, 1}}, 1},                  // an unchanged word adds nothing
        {"a c b", {{1, 1}, {2, 3}, {3, 2}}, 2},
        {"b x", {}, 0},                          // removing an absent bit changes nothing
    };
    for (const Case &c : cases) {
        TResultsDocument doc(&lexer, QLatin1String(c.Text));
        doc.RunToEnd();
        EXPECT_EQ(doc.Records(), c.Expected) << c.Text;
        EXPECT_EQ(doc.Results().RuleState(), c.FinalWord) << c.Text;
    }
}

TEST(RuleStateHistory, RestoreAfterCuttingBackUsesTheLastRecordAtOrBeforeTheCut)
{
    TSyntAnalyzer lexer;
    AddRule(lexer, "a", 1);
    AddRule(lexer, "b", 0, 1);
    AddRule(lexer, "\\w");
    // tokens:                                   x0 a1 x2 x3 b4 x5
    const QString text = QStringLiteral("x a x x b x");
    struct Case {
        int Keep;
        int Word;
        Records Left;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {}},
        {2, 1, {{2, 1}}},          // the record at exactly the cut stays
        {3, 1, {{2, 1}}},
        {4, 1, {{2, 1}}},
        {5, 0, {{2, 1}, {5, 0}}},
        {6, 0, {{2, 1}, {5, 0}}},  // nothing cut: the word after the last token
    };
    for (const Case &c : cases) {
        TResultsDocument doc(&lexer, text);
        doc.RunToEnd();
        doc.Results().TruncateTokens(c.Keep);
        EXPECT_EQ(doc.Results().RuleState(), c.Word) << "keep " << c.Keep;
        EXPECT_EQ(doc.Records(), c.Left) << "keep " << c.Keep;
    }
}

// Cutting the analysis back to any token and tokenizing on gives what a fresh analysis gives,
// also when the rules switch each other on and off through the state word.
TEST(RuleStateHistory, ResumedAnalysisEqualsFreshOne)
{
    TSyntAnalyzer lexer;
    AddRule(lexer, "\"", 1, 0);
    lexer.TokenRules()->GetItems(0)->SetStatesAbsent(1);
    TTokenRule *close = AddRule(lexer, "\"", 0, 1);
    close->SetStatesPresent(1);
    TTokenRule *inString = AddRule(lexer, "[^\"]+");
    inString->SetStatesPresent(1);
    AddRule(lexer, "\\w+");
    AddRule(lexer, "[^\\w\\s]");

    const QString text = QStringLiteral("say \"hello world\" and \"more\"; x");
    TResultsDocument fresh(&lexer, text);
    fresh.RunToEnd();
    ASSERT_EQ(fresh.Tokens(), (QStringList{"say@0", "\"@4", "hello world@5", "\"@16", "and@18", "\"@22", "more@23",
                                           "\"@27", ";@28", "x@30"}));
    for (int keep = 0; keep <= fresh.Results().GetTokenCount(); ++keep) {
        TResultsDocument doc(&lexer, text);
        doc.RunToEnd();
        doc.Results().TruncateTokens(keep);
        doc.Results().SetLastPos(0); // resume right after the last kept token
        doc.RunToEnd();
        EXPECT_EQ(doc.Tokens(), fresh.Tokens()) << "keep " << keep;
        EXPECT_EQ(doc.Records(), fresh.Records()) << "keep " << keep;
        EXPECT_EQ(doc.Results().RuleState(), fresh.Results().RuleState()) << "keep " << keep;
    }
}
