#pragma once
// A long loop of the GUI thread cut into slices, so that the user interface stays live without a
// nested event loop. A zero-interval timer calls the step function again and again for about
// 10 ms per slice (on the installed clock of Clock.h), then lets the event loop run; the job ends
// when the step answers false.
//
// The job is a child of its owner, so it stops (and is freed) when the owner goes; objects the
// step touches besides its owner are watched with Watch(). Nothing runs during the owner's
// destruction: the timer fires only from the event loop. A step that raises ends the job with
// Failed(message) instead of letting the exception into the event loop.

#include <QObject>
#include <QTimer>

#include <functional>

class TTimeSlicedJob : public QObject {
    Q_OBJECT

public:
    // Does one small piece of work; answers true while more remains.
    using TStep = std::function<bool()>;

    TTimeSlicedJob(QObject *owner, TStep step, int sliceMilliseconds = 10);

    // Starts (or keeps running) from the next turn of the event loop.
    void Start();
    // No more slices; neither Finished nor Failed is raised.
    void Stop();
    bool IsRunning() const { return FTimer.isActive(); }
    // Stops the job when `object` is destroyed.
    void Watch(QObject *object);
    // Frees the job (deleteLater) once it has finished, failed or been stopped by a watched object.
    void SetAutoDelete(bool autoDelete) { FAutoDelete = autoDelete; }
    int SliceCount() const { return FSlices; }

signals:
    void Finished();
    void Failed(const QString &message);

private:
    void RunSlice();
    void End();

    TStep FStep;
    QTimer FTimer;
    int FSliceMilliseconds;
    int FSlices = 0;
    bool FAutoDelete = false;
};
