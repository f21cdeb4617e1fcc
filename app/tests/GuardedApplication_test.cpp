// The backstop behind the handlers' guards: a failure that escaped a handler is caught, logged once
// per text, and the program goes on.

#include "GuardedApplication.h"

#include "Exception.h"
#include "Guard.h"

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs deliveries through a TEventBackstop and checks what it answers, counts and logs. The
// fixture's constructor points the process-wide log sink at Lines and the destructor takes it away
// again, because the sink holds the fixture's address and may not outlive it. A test gets its own
// Subject, so failure counts and the texts already logged start afresh.
struct Backstop : ::testing::Test {
    QStringList Lines;
    app::TEventBackstop Subject;
    QObject Receiver;

    Backstop() { app::SetLogSink([this](const QString &Line) { Lines << Line; }); }
    ~Backstop() override { app::SetLogSink(nullptr); }
};

TEST_F(Backstop, ADeliveryThatSucceedsAnswersWhatTheHandlerAnswered)
{
    EXPECT_TRUE(Subject.Run(&Receiver, QEvent::Timer, [] { return true; }));
    // False is an ordinary answer here: it is passed on and neither counted nor logged, unlike the
    // false that stands for a failure.
    EXPECT_FALSE(Subject.Run(&Receiver, QEvent::Timer, [] { return false; }));
    EXPECT_EQ(Subject.Failures(), 0);
    EXPECT_TRUE(Lines.isEmpty());
}

TEST_F(Backstop, EachKindOfFailureIsCaughtAndLoggedWithItsText)
{
    struct Case {
        const char *Name;
        std::function<bool()> Dispatch;
        const char *Logged;
    };
    const Case cases[] = {
        {"our exception", [] () -> bool { throw Exception(QStringLiteral("bad range")); }, "bad range"},
        {"standard exception", [] () -> bool { throw std::runtime_error("out of room"); }, "out of room"},
        {"anything else", [] () -> bool { throw 42; }, "unknown failure"},
    };
    for (const Case &c : cases) {
        // Only the lines are cleared; Subject goes on counting, which is why the total at the end
        // is 3.
        Lines.clear();
        EXPECT_FALSE(Subject.Run(&Receiver, QEvent::Paint, c.Dispatch)) << c.Name;
        ASSERT_EQ(Lines.size(), 1) << c.Name;
        EXPECT_TRUE(Lines[0].contains(QLatin1String(c.Logged))) << c.Name << ": " << Lines[0].toStdString();
        EXPECT_TRUE(Lines[0].contains(QLatin1String("QObject"))) << "names the receiver's class";
    }
    EXPECT_EQ(Subject.Failures(), 3);
}

TEST_F(Backstop, ARepeatedFailureIsLoggedOnceAndTheNextEventsAreStillDelivered)
{
    const auto failing = [] () -> bool { throw Exception(QStringLiteral("paint failed")); };
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Subject.Run(&Receiver, QEvent::Paint, failing));
    EXPECT_EQ(Lines.size(), 1);
    EXPECT_EQ(Subject.Failures(), 5);
    // A new text is news; and delivery goes on as before.
    EXPECT_FALSE(Subject.Run(&Receiver, QEvent::Paint, [] () -> bool { throw Exception(QStringLiteral("other")); }));
    // Receiver and event type are the same as before, so it is the text that decides whether a
    // line is written.
    EXPECT_EQ(Lines.size(), 2);
    int delivered = 0;
    EXPECT_TRUE(Subject.Run(&Receiver, QEvent::Paint, [&] { return ++delivered > 0; }));
    EXPECT_EQ(delivered, 1);
}

} // namespace
