// The tray's picture, tip and commands for each state of the listener, and the news of a newer
// version read from the update service's answer.

#include "TrayState.h"
#include "UpdateAnswer.h"

#include <gtest/gtest.h>

using namespace listener;

namespace {

// Takes the place of the system's error texts, so that the tip does not depend on platform or
// language. 0x62 is 98, Linux's code for an address in use; a "?" in a tip would show that another
// code was passed.
QString Busy(int code)
{
    return code == 0x62 ? QStringLiteral("Address already in use") : QStringLiteral("?");
}

TEST(TrayState, FollowsStatusSessionsErrorAndNews)
{
    struct Case {
        const char *Name;
        // Filled in this order: status, error code, number of clients, blink phase, news text.
        TrayInput Input;
        int Icon;
        const char *Tip;
    };
    // Icons are 500 running, 501 stopped and 502 with clients. News adds 3 in the lit blink phase
    // (503, 504, 505) and appears in the tip only then. A failure swaps 501 and 500 with the
    // blink, while a plain stop ignores it. The failed tip has 67 characters, so the last four are
    // lost and it ends in "already in u".
    const Case cases[] = {
        {"running", {ListenerStatus::Running, 0, 0, false, {}}, 500, "PHP WQD Listener is running."},
        {"running with two", {ListenerStatus::Running, 0, 2, false, {}}, 502, "PHP WQD Listener is running.\n2 client(s)"},
        {"stopped", {ListenerStatus::Stopped, 0, 0, true, {}}, 501, "PHP WQD Listener is stopped."},
        {"not yet started", {ListenerStatus::NotInitialised, 0, 0, false, {}}, 501, "PHP WQD Listener is stopped."},
        {"failed, blink off", {ListenerStatus::Failed, 0x62, 0, false, {}}, 501,
         "PHP WQD Listener is stopped. OSERR (0x62) 'Address already in use'."},
        {"failed, blink on", {ListenerStatus::Failed, 0x62, 0, true, {}}, 500,
         "PHP WQD Listener is stopped. OSERR (0x62) 'Address already in use'."},
        {"news, blink on", {ListenerStatus::Running, 0, 0, true, QStringLiteral("New version detected: 2.16")}, 503,
         "PHP WQD Listener is running.\nNew version detected: 2.16"},
        {"news, blink off", {ListenerStatus::Running, 0, 0, false, QStringLiteral("New version detected: 2.16")}, 500,
         "PHP WQD Listener is running."},
        {"news while stopped", {ListenerStatus::Stopped, 0, 0, true, QStringLiteral("New")}, 504,
         "PHP WQD Listener is stopped.\nNew"},
        {"news with clients", {ListenerStatus::Running, 0, 1, true, QStringLiteral("N")}, 505,
         "PHP WQD Listener is running.\n1 client(s)\nN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TrayView view = ComputeTray(c.Input, Busy);
        EXPECT_EQ(view.Icon, c.Icon);
        // The failed tip is longer than the tray holds: it is cut at 63 characters.
        EXPECT_EQ(view.Tip, QString::fromUtf8(c.Tip).left(kLongestTrayTip));
        EXPECT_LE(view.Tip.size(), kLongestTrayTip);
        // The two commands are opposites: Start is offered in every state but Running, so also
        // after a failure and before the first start.
        const bool running = c.Input.Status == ListenerStatus::Running;
        EXPECT_EQ(view.StartEnabled, !running);
        EXPECT_EQ(view.StopEnabled, running);
    }
}

TEST(TrayState, LongTipIsCutTo63Characters)
{
    const TrayView view = ComputeTray({ListenerStatus::Running, 0, 123, true, QString(200, QLatin1Char('x'))}, Busy);
    EXPECT_EQ(view.Tip.size(), 63);
    EXPECT_TRUE(view.Tip.startsWith(QStringLiteral("PHP WQD Listener is running.\n123 client(s)\nxxx")));
}

TEST(UpdateAnswer, NewerVersionsAndTheirText)
{
    struct Case {
        const char *Answer;
        const char *Text; // empty: not newer
    };
    // BETA holds the version in hex digits: 533 is 0x215 (2.15), 534 is 0x216 and 768 is 0x300.
    // BETA is compared first, then the stage, then the subversion, against 533, 3, 5. That is why
    // 533 with stage 4 is newer without a subversion, and 532 is old whatever follows. Stage 0
    // with a subversion is written B, stage 1 RC.
    const Case cases[] = {
        {"BETA=533\nBETA_STAGE=3\nBETA_SUBVER=5\n", ""},
        {"BETA=533\nBETA_STAGE=3\nBETA_SUBVER=6\n", "New version detected: 2.15"},
        {"RELEASE=1\nBETA=534\nBETA_STAGE=0\nBETA_SUBVER=2\n", "New version detected: 2.16B2"},
        {"BETA=534\nBETA_STAGE=1\nBETA_SUBVER=3", "New version detected: 2.16RC3"},
        {"BETA=534\nBETA_STAGE=1", "New version detected: 2.16"},   // no subversion: short form
        {"BETA=533\nBETA_STAGE=4", "New version detected: 2.15"},   // missing subversion counts 0
        {"BETA=532\nBETA_STAGE=9\nBETA_SUBVER=9", ""},
        {"BETA_STAGE=9\nBETA_SUBVER=9", ""},                       // missing BETA counts 0
        {"", ""},
        {"<html>Not here</html>", ""},
        {"BETA=768\nBETA_STAGE=2\nBETA_SUBVER=1", "New version detected: 3.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Answer);
        EXPECT_EQ(ParseUpdateAnswer(QByteArray(c.Answer)), QString::fromLatin1(c.Text));
    }
    // The equals sign is part of the key, so BETA_STAGE=7 is passed over although it begins with
    // the same letters. An absent key gives 0.
    EXPECT_EQ(FindNumberAfterKey("BETA_STAGE=7 BETA=12", "BETA="), 12);
    EXPECT_EQ(FindNumberAfterKey("X=1", "BETA="), 0);
}

TEST(UpdateAnswer, DayNumberCountsFrom30December1899)
{
    struct Case {
        int Year, Month, Day, Number;
    };
    // Worked for 1 March 1900: 1 January is day 2, 31 days later 1 February is 33, and 28 more
    // days give 61. The pairs around the end of February catch a wrong rule for century years,
    // since 2000 has a 29th and 1900 and 2100 do not.
    const Case cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},     {1900, 1, 1, 2},
        {1900, 3, 1, 61},      // 1900 is not a leap year
        {2000, 2, 29, 36585},  {2000, 3, 1, 36586},   // 2000 is
        {2100, 2, 28, 73109},  {2100, 3, 1, 73110},   // 2100 is not
        {2024, 1, 1, 45292},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << '-' << c.Month << '-' << c.Day);
        EXPECT_EQ(DayNumber(c.Year, c.Month, c.Day), c.Number);
        // The same count as Qt's calendar.
        EXPECT_EQ(DayNumber(c.Year, c.Month, c.Day), QDate(1899, 12, 30).daysTo(QDate(c.Year, c.Month, c.Day)));
    }
}

} // namespace
