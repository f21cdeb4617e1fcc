// The server's session list: cookies, finding a session again, ending it, idle time-outs on the
// injectable clock, the limit, and the hooks.
#include "HttpSessionList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace platform::http;

namespace {

THttpRequest WithCookie(const std::string &Cookie)
{
    THttpRequest r;
    r.Method = "GET";
    r.Path = "/";
    if (!Cookie.empty())
        r.Headers.emplace_back("Cookie", Cookie);
    return r;
}

std::string SetCookie(const THttpResponse &Response)
{
    for (const auto &h : Response.HeaderLines)
        if (SameTextAscii(h.first, "Set-Cookie"))
            return h.second;
    return {};
}

struct SessionListTest : ::testing::Test {
    // The hooks' records outlive the list, whose end runs the end hook.
    std::vector<std::string> Started, Ended;
    platform::TTestClock Clock{5000};
    platform::TClockGuard Guard{Clock};
    THttpSessionList List;
    SessionListTest()
    {
        List.SetOnStart([this](THttpSession &s) {
            Started.push_back(s.Id());
            s.Lock().SetValue("StartTime", "now");
        });
        List.SetOnEnd([this](THttpSession &s) { Ended.push_back(s.Id()); });
    }
};

} // namespace

TEST_F(SessionListTest, NewSessionSetsOurOwnCookieAndIsFoundAgainThroughIt)
{
    THttpResponse first;
    const THttpSessionPtr a = List.SessionFor(WithCookie(""), first);
    ASSERT_TRUE(a);
    EXPECT_EQ(SetCookie(first), "yjbsession=" + a->Id() + "; Path=/; HttpOnly; SameSite=Lax");
    EXPECT_EQ(a->Id().size(), 32u);
    EXPECT_EQ(a->Lock().Value("StartTime"), "now"); // the start hook ran before anyone saw it

    // Other cookies around ours, and PHP's own session cookie, do not disturb it.
    THttpResponse second;
    const THttpSessionPtr again =
        List.SessionFor(WithCookie("PHPSESSID=abc; yjbsession=" + a->Id() + "; other=1"), second);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(SetCookie(second).empty());

    // An id the list never gave, or PHP's cookie alone, starts a session of its own.
    for (const std::string &cookie : {std::string("yjbsession=0123456789abcdef0123456789abcdef"), "PHPSESSID=" + a->Id(),
                                     "xyjbsession=" + a->Id()}) {
        THttpResponse r;
        const THttpSessionPtr other = List.SessionFor(WithCookie(cookie), r);
        EXPECT_NE(other, a) << cookie;
        EXPECT_FALSE(SetCookie(r).empty()) << cookie;
    }
    EXPECT_EQ(Started.size(), 4u);
    EXPECT_TRUE(Ended.empty());
}

TEST_F(SessionListTest, IdsDoNotRepeat)
{
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i)
        ids.insert(THttpSessionList::NewId());
    EXPECT_EQ(ids.size(), 200u);
}

TEST_F(SessionListTest, EndedSessionIsGoneAndItsCookieStartsANewOne)
{
    THttpResponse r;
    const THttpSessionPtr a = List.SessionFor(WithCookie(""), r);
    EXPECT_TRUE(List.End(a->Id()));
    EXPECT_FALSE(List.End(a->Id()));
    EXPECT_EQ(Ended, std::vector<std::string>{a->Id()});
    EXPECT_EQ(List.Find(a->Id()), nullptr);
    THttpResponse next;
    EXPECT_NE(List.SessionFor(WithCookie("yjbsession=" + a->Id()), next), a);
    EXPECT_FALSE(SetCookie(next).empty());
}

TEST_F(SessionListTest, IdleTimeOutEndsSessionOnAccessAndRunsEndHook)
{
    List.SetTimeOut(1000);
    THttpResponse r;
    const THttpSessionPtr idle = List.SessionFor(WithCookie(""), r);
    const THttpSessionPtr busy = List.SessionFor(WithCookie(""), r);
    Clock.Advance(600);
    THttpResponse keep;
    EXPECT_EQ(List.SessionFor(WithCookie("yjbsession=" + busy->Id()), keep), busy);
    Clock.Advance(600); // idle: 1200 ms, busy: 600 ms
    THttpResponse again;
    EXPECT_NE(List.SessionFor(WithCookie("yjbsession=" + idle->Id()), again), idle);
    EXPECT_EQ(Ended, std::vector<std::string>{idle->Id()});
    EXPECT_NE(List.Find(busy->Id()), nullptr);
}

TEST_F(SessionListTest, SweeperEndsIdleSessionsWithoutRequests)
{
    List.SetTimeOut(1000);
    THttpResponse r;
    const THttpSessionPtr a = List.SessionFor(WithCookie(""), r);
    static std::atomic<int> ends{0};
    ends = 0;
    List.SetOnEnd([](THttpSession &) { ++ends; });
    List.StartSweeper(5);
    Clock.Advance(1001);
    for (int i = 0; i < 2000 && ends.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    List.StopSweeper();
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(List.Count(), 0u);
}

TEST_F(SessionListTest, FullListDropsTheLongestIdleSession)
{
    List.SetLimit(3);
    THttpResponse r;
    std::vector<THttpSessionPtr> s;
    for (int i = 0; i < 3; ++i) {
        s.push_back(List.SessionFor(WithCookie(""), r));
        Clock.Advance(10);
    }
    // The first one is used again, so the second is now the longest idle.
    List.SessionFor(WithCookie("yjbsession=" + s[0]->Id()), r);
    const THttpSessionPtr fourth = List.SessionFor(WithCookie(""), r);
    EXPECT_EQ(List.Count(), 3u);
    EXPECT_EQ(Ended, std::vector<std::string>{s[1]->Id()});
    EXPECT_NE(List.Find(s[0]->Id()), nullptr);
    EXPECT_NE(List.Find(fourth->Id()), nullptr);
}

TEST_F(SessionListTest, ASweepEndsTheIdleSessionsWhateverTheOrderTheyStartedIn)
{
    List.SetTimeOut(1000);
    THttpResponse r;
    std::vector<THttpSessionPtr> s;
    for (int i = 0; i < 4; ++i) {
        s.push_back(List.SessionFor(WithCookie(""), r));
        Clock.Advance(100);
    }
    // The oldest and the third are used again; the other two stay idle.
    Clock.Advance(500);
    List.SessionFor(WithCookie("yjbsession=" + s[2]->Id()), r);
    List.SessionFor(WithCookie("yjbsession=" + s[0]->Id()), r);
    Clock.Advance(700); // idle: s[1] 1300 ms, s[3] 1100 ms; s[0] and s[2] 700 ms
    List.Sweep();
    EXPECT_EQ(Ended, (std::vector<std::string>{s[1]->Id(), s[3]->Id()}));
    EXPECT_EQ(List.Count(), 2u);
    // The two used again make room in the order they were last used, not started.
    List.SetLimit(2);
    List.SessionFor(WithCookie(""), r);
    EXPECT_EQ(Ended.back(), s[2]->Id());
    EXPECT_NE(List.Find(s[0]->Id()), nullptr);
}

TEST_F(SessionListTest, ClearEndsEverySessionOnce)
{
    THttpResponse r;
    List.SessionFor(WithCookie(""), r);
    List.SessionFor(WithCookie(""), r);
    List.Clear();
    List.Clear();
    EXPECT_EQ(Ended.size(), 2u);
}

TEST(SessionData, KeepsOrderAndReplacesByName)
{
    THttpSession s("id");
    {
        auto d = s.Lock();
        d.SetValue("b", "1");
        d.SetValue("a", "2");
        d.SetValue("b", "3");
    }
    const auto d = s.Lock();
    ASSERT_EQ(d.Lines().size(), 2u);
    EXPECT_EQ(d.Lines()[0], std::make_pair(std::string("b"), std::string("3")));
    EXPECT_EQ(d.Value("a"), "2");
    EXPECT_EQ(d.Value("missing"), "");
}
