#include "TimeSlicedJob.h"

#include "Clock.h"

#include <QPointer>

#include <cstdio>
#include <exception>

TTimeSlicedJob::TTimeSlicedJob(QObject *owner, TStep step, int sliceMilliseconds)
    : QObject(owner), FStep(std::move(step)), FSliceMilliseconds(sliceMilliseconds)
{
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TTimeSlicedJob::RunSlice);
}

void TTimeSlicedJob::Start()
{
    if (!FTimer.isActive())
        FTimer.start();
}

void TTimeSlicedJob::Stop()
{
    FTimer.stop();
}

void TTimeSlicedJob::Watch(QObject *object)
{
    if (!object)
        return;
    connect(object, &QObject::destroyed, this, [this] {
        Stop();
        End();
    });
}

void TTimeSlicedJob::End()
{
    if (FAutoDelete)
        deleteLater();
}

void TTimeSlicedJob::RunSlice()
{
    ++FSlices;
    // The step may free this job (through its owner, say): it must not be touched after that.
    QPointer<TTimeSlicedJob> alive(this);
    // The slice is measured on the installed clock: a test decides how many steps make one.
    const platform::TTickCount started = platform::GetTickCount();
    bool more = true;
    try {
        do {
            more = FStep();
            if (!alive)
                return;
        } while (more && FTimer.isActive() &&
                 platform::TicksBetween(started, platform::GetTickCount()) < std::uint32_t(FSliceMilliseconds));
    } catch (const std::exception &e) {
        if (!alive)
            return;
        FTimer.stop();
        std::fprintf(stderr, "Background job failed: %s\n", e.what());
        emit Failed(QString::fromUtf8(e.what()));
        End();
        return;
    }
    if (more)
        return;
    FTimer.stop();
    emit Finished();
    if (alive)
        End();
}
