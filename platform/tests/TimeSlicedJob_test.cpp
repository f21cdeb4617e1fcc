/*
 * Drives TTimeSlicedJob through a real Qt event loop. A job calls its step function repeatedly, in
 * slices, for as long as the step returns true, and reports its end through Finished or Failed.
 * The tests cover the normal end and the early ones: the owner or a watched object is destroyed, a
 * step deletes the owner or throws, or Stop comes before the first slice. RunUntil turns the loop,
 * since a started job makes no progress without it.
 */
#include "Clock.h"
#include "QtPrinters.h"
#include "TimeSlicedJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// QCoreApplication keeps references to argc and argv, so they must outlive it. Declared above app,
// they are built before it and destroyed after it.
struct JobFixture : ::testing::Test {
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};

    // Runs the event loop until `done` holds or a generous limit passes.
    template <typename Pred>
    void RunUntil(Pred done, int limitMs = 5000)
    {
        // Measures real time, so the limit also works while a test clock stands still. Running out
        // of time is no failure in itself; the checks after the call have to notice it.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // deleteLater is honoured only by a running loop; this stands in for it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace

TEST_F(JobFixture, RunsInSeveralSlicesAndFinishesOnce)
{
    // Each step takes a millisecond of the installed clock: a slice of 10 ms holds ten of them.
    platform::TTestClock clock(0xFFFFFFF0u); // the count wraps within the first slice
    platform::TClockGuard guard(clock);
    QObject owner;
    int steps = 0;
    int finished = 0;
    bool loopTurned = false;
    // The step returns true for calls 1 to 59 and false on the 60th, so the last call counts as a
    // step too.
    auto *job = new TTimeSlicedJob(&owner, [&] {
        clock.Advance(1);
        return ++steps < 60;
    });
    QObject::connect(job, &TTimeSlicedJob::Finished, [&] { ++finished; });
    QTimer::singleShot(0, [&] { loopTurned = true; });
    job->Start();
    job->Start(); // starting twice is one job
    EXPECT_EQ(steps, 0) << "nothing runs before the event loop";
    RunUntil([&] { return finished > 0; });
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(loopTurned) << "other events ran between the slices";
    // 60 steps of 1 ms, ten to a slice, make 6 slices.
    EXPECT_EQ(job->SliceCount(), 6);
    EXPECT_FALSE(job->IsRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, 60) << "a finished job does not step again";
}

TEST_F(JobFixture, StopsWhenItsOwnerOrAWatchedObjectGoes)
{
    int steps = 0;
    auto owner = std::make_unique<QObject>();
    // A QPointer turns null when its object is destroyed, so the test can ask about the job
    // without touching freed memory.
    QPointer<TTimeSlicedJob> job = new TTimeSlicedJob(owner.get(), [&] {
        ++steps;
        return true; // never done
    });
    job->Start();
    RunUntil([&] { return steps > 0; });
    // Destroying the parent deletes its children at once, so the job is gone before the loop turns
    // again.
    owner.reset();
    EXPECT_TRUE(job.isNull()) << "the job went with its owner";
    const int before = steps;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, before);

    QObject holder;
    auto watched = std::make_unique<QObject>();
    int watchedSteps = 0;
    // The holder outlives this part of the test, so the job can end only through the watched
    // object.
    QPointer<TTimeSlicedJob> watching = new TTimeSlicedJob(&holder, [&] {
        ++watchedSteps;
        return true;
    });
    watching->Watch(watched.get());
    watching->SetAutoDelete(true);
    watching->Start();
    // Makes sure that the job is under way before the watched object is destroyed.
    RunUntil([&] { return watchedSteps > 0; });
    watched.reset();
    const int watchedBefore = watchedSteps;
    RunUntil([&] { return watching.isNull(); }, 500);
    EXPECT_TRUE(watching.isNull()) << "an auto-deleting job is freed once stopped by its watch";
    EXPECT_EQ(watchedSteps, watchedBefore);
}

TEST_F(JobFixture, AStepThatFreesTheOwnerOrRaisesEndsTheJobCleanly)
{
    auto *owner = new QObject;
    int steps = 0;
    QPointer<TTimeSlicedJob> job = new TTimeSlicedJob(owner, [&] {
        // The step still returns true after this, so the slice has to find out that its job is
        // gone before it uses any member again.
        if (++steps == 3)
            delete owner; // frees the job too, in the middle of its slice
        return true;
    });
    job->Start();
    RunUntil([&] { return job.isNull(); });
    EXPECT_EQ(steps, 3);

    QObject holder;
    QString failure;
    int finished = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    auto *failing = new TTimeSlicedJob(&holder, []() -> bool { throw std::runtime_error("disk gone"); });
    QObject::connect(failing, &TTimeSlicedJob::Failed, [&](const QString &message) { failure = message; });
    QObject::connect(failing, &TTimeSlicedJob::Finished, [&] { ++finished; });
    failing->Start();
    RunUntil([&] { return !failure.isEmpty(); });
    EXPECT_EQ(failure, "disk gone");
    // A step that throws ends the job with Failed alone, carrying the exception's text.
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(failing->IsRunning());

    int stoppedSteps = 0;
    auto *stopped = new TTimeSlicedJob(&holder, [&] { return ++stoppedSteps < 1000000; });
    stopped->Start();
    // Stop comes before the loop has turned, so the slice that Start asked for must not run a
    // single step.
    stopped->Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(stoppedSteps, 0);
}
