#include "vxSysUtils.h"
#include "TestApp.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

using synttest::App;

namespace {

Qt::CursorShape Current()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BitmapCursor; // BitmapCursor: no override
}

TEST(WaitCursor, NestsAndRestoresAtTheOutermostEnd)
{
    App();
    QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor)); // what was shown before
    BeginWaitCursor();
    EXPECT_EQ(Current(), Qt::WaitCursor);
    BeginWaitCursor();
    EXPECT_EQ(WaitCursorNesting(), 2);
    EndWaitCursor();
    EXPECT_EQ(Current(), Qt::WaitCursor); // still busy
    EndWaitCursor();
    EXPECT_EQ(Current(), Qt::IBeamCursor);
    EndWaitCursor();                      // a third end changes nothing
    EXPECT_EQ(Current(), Qt::IBeamCursor);
    EXPECT_EQ(WaitCursorNesting(), 0);
    QGuiApplication::restoreOverrideCursor();
}

TEST(SafeProcess, AnswersWhetherTheLoopMustStop)
{
    int object = 0;
    int other = 0;
    EXPECT_EQ(SafeProcessMessages(&object), 0);
    SafeProcessObjectFreed(&other); // nothing runs inside the call that could free an object
    EXPECT_EQ(SafeProcessMessages(&object), 0);
    SetApplicationTerminating(true);
    EXPECT_EQ(SafeProcessMessages(&object), 1);
    SetApplicationTerminating(false);
    EXPECT_EQ(SafeProcessMessages(&object), 0);
}

TEST(SafeProcess, SliceBudget)
{
    QElapsedTimer slice;
    EXPECT_TRUE(SliceExpired(slice)); // a slice that never started is over
    slice.start();
    EXPECT_FALSE(SliceExpired(slice, 60000));
    QThread::msleep(2);
    EXPECT_TRUE(SliceExpired(slice, 1));
}

} // namespace
