// A view that jumps into the middle of a large text nobody has analysed yet: painting may
// tokenize for one slice of the event loop, no longer; the idle analysis reads on to the view
// first, tells the view, and only then reads the rest of the text.

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"
#include "TestApp.h"

#include "Clock.h"
#include "vxSysUtils.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace synttest;

namespace {

// Every read of the time moves it on by one millisecond: a slice holds as many clock reads as
// its budget has milliseconds, whatever the machine's load.
class TSteppingClock : public platform::IClock {
public:
    platform::TTickCount TickCount() const override { return FNow++; }

private:
    mutable std::atomic<platform::TTickCount> FNow{1000};
};

// Records what the analysis tells the view, with how far the tokens reached then.
class TOrderView : public IvxSyntClient {
public:
    struct TEvent {
        std::string What;
        int TokensReach;
    };
    TClientSyntAnalyzer *Client = nullptr;
    std::vector<TEvent> Events;

    void FormatChanged() override {}
    void Finished() override { Events.push_back({"Finished", Client->NextPos()}); }
    void ViewReached() override { Events.push_back({"ViewReached", Client->NextPos()}); }
};

QString LongPhp()
{
    QString text = QStringLiteral("<?php\n");
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("$map[%1] = array('key' => %1, 'name' => \"entry %1\"); // note\n").arg(i);
    return text;
}

// Runs the event loop until the view heard Finished (at most a minute of real time).
void RunUntilFinished(const TOrderView &View)
{
    QElapsedTimer guard;
    guard.start();
    const auto finished = [&View] {
        for (const auto &e : View.Events)
            if (e.What == "Finished")
                return true;
        return false;
    };
    while (!finished() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A long PHP document with the view told of its analysis, on the stepping clock; middle is where
// the view jumps to.
struct TViewStand {
    TViewStand() : doc(lib.Lexer(QStringLiteral("SyntAnal16")), LongPhp(), &view), client(doc.Client())
    {
        view.Client = &client;
    }

    // Lets the analysis run out: the view heard of its part first, and the result is a fresh one's.
    void ExpectToFinishLikeAFreshAnalysis()
    {
        RunUntilFinished(view);
        ASSERT_FALSE(view.Events.empty());
        EXPECT_EQ(view.Events.front().What, "ViewReached");
        EXPECT_EQ(view.Events.back().What, "Finished");
        EXPECT_TRUE(FirstDifference(Describe(client), ReferenceAnalysis(lib.Lexer(QStringLiteral("SyntAnal16")), doc.Text())).isEmpty());
    }

    ShippedLibrary lib;
    TSteppingClock clock;
    platform::TClockGuard guard{clock};
    TOrderView view;
    TDocument doc;
    TClientSyntAnalyzer &client;
    const int middle = int(doc.Text().size()) / 2;
};

} // namespace

TEST(ViewFirst, PaintingTokenizesOneSliceAndTheIdleAnalysisReachesTheViewBeforeTheRest)
{
    App();
    ShippedLibrary lib;
    TSteppingClock clock;
    platform::TClockGuard guard(clock);
    TOrderView view;
    const QString text = LongPhp();
    TDocument doc(lib.Lexer(QStringLiteral("SyntAnal16")), text, &view);
    TClientSyntAnalyzer &client = doc.Client();
    view.Client = &client;
    const int middle = int(text.size()) / 2;

    // The paint of one view: a call per line, all in one turn of the event loop.
    client.AnalyzeToPosEx(middle);
    const int afterFirstLine = client.GetTokenCount();
    EXPECT_LT(client.NextPos(), middle) << "painting read everything before the view at once";
    EXPECT_GT(afterFirstLine, 0);
    // A clock read every 32 tokens, a millisecond each: one slice is about SliceBudgetMs reads.
    EXPECT_LE(afterFirstLine, (SliceBudgetMs + 2) * 32);
    for (int line = 1; line < 40; ++line)
        client.AnalyzeToPosEx(middle + line * 60);
    EXPECT_EQ(client.GetTokenCount(), afterFirstLine) << "the later lines of the same paint spent a slice again";
    EXPECT_EQ(client.PendingViewPos(), middle + 39 * 60);

    RunUntilFinished(view);
    ASSERT_EQ(view.Events.size(), 2u);
    EXPECT_EQ(view.Events[0].What, "ViewReached");
    EXPECT_GT(view.Events[0].TokensReach, middle + 39 * 60 + 2);
    EXPECT_LT(view.Events[0].TokensReach, int(text.size()) * 3 / 4) << "the view heard of its tokens only after the rest";
    EXPECT_EQ(view.Events[1].What, "Finished");
    EXPECT_EQ(client.PendingViewPos(), -1);
    EXPECT_TRUE(FirstDifference(Describe(client), ReferenceAnalysis(lib.Lexer(QStringLiteral("SyntAnal16")), text)).isEmpty());
}

TEST(ViewFirst, AKeyTypedAtTheViewWhileTheAnalysisIsBehindCostsOneSlice)
{
    App();
    TViewStand stand;
    TDocument &doc = stand.doc;
    TClientSyntAnalyzer &client = stand.client;
    const int middle = stand.middle;

    // The paint after the jump, then a key typed there in a later turn, and its paint.
    client.AnalyzeToPosEx(middle);
    QCoreApplication::processEvents();
    const int beforeKey = client.NextPos();
    ASSERT_LT(beforeKey, middle);
    doc.Insert(middle, QStringLiteral("x"));
    const int tokensBefore = client.GetTokenCount();
    client.AnalyzeToPosEx(middle + 1);
    EXPECT_LE(client.GetTokenCount() - tokensBefore, (SliceBudgetMs + 2) * 32);
    EXPECT_LT(client.NextPos(), middle);

    stand.ExpectToFinishLikeAFreshAnalysis();
}

TEST(ViewFirst, AKeyAtAViewStillWaitingForTheAnalysisIsPaintedWithinAFrameBeforeTheNextSlice)
{
    App();
    TViewStand stand;
    TDocument &doc = stand.doc;
    TClientSyntAnalyzer &client = stand.client;
    const int middle = stand.middle;

    // The jump and its paint, one slice of the idle job on the way to the view, then a key there.
    client.AnalyzeToPosEx(middle);
    QCoreApplication::processEvents();
    ASSERT_GE(client.PendingViewPos(), 0);
    doc.Insert(middle, QStringLiteral("x"));

    const platform::TTickCount keyTime = stand.clock.TickCount();
    const int tokensBefore = client.GetTokenCount();
    for (int line = 0; line < 40; ++line)
        client.AnalyzeToPosEx(middle + 1 + line * 60);
    EXPECT_EQ(client.GetTokenCount(), tokensBefore) << "the paint after the key waited for the analysis";
    EXPECT_GE(client.PendingViewPos(), middle + 1 + 39 * 60) << "the idle job no longer heads for the view";
    // The turn of the event loop that painted runs the next slice: key, paint and slice in a frame.
    QCoreApplication::processEvents();
    EXPECT_GT(client.GetTokenCount(), tokensBefore) << "no slice read on towards the view";
    EXPECT_LT(platform::TicksBetween(keyTime, stand.clock.TickCount()), 16u);

    stand.ExpectToFinishLikeAFreshAnalysis();
}
