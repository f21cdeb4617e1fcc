// The bookmark and marker animation: its settings, its frames and how a frame is drawn.

#include "vxSyntAnimation.h"

#include "TCanvas.h"

#include <QTimer>

// Runs a timer-driven shape that shrinks around a point and asks the owner to repaint through
// OnFrame. Start sets the centre, radius and kind, and each Tick then takes one step off the
// radius and requests the area of the old and new frames together. DrawFrame paints whatever state
// the last Tick left, so FDrawn decides both what is painted and what must be erased.
TSyntAnimation::TSyntAnimation(QObject *Owner) : TPersistent(Owner), FTimer(new QTimer(this))
{
    FTimer->setInterval(FInterval);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TSyntAnimation::~TSyntAnimation() = default;

void TSyntAnimation::SetInterval(int Value)
{
    FInterval = Value;
    FTimer->setInterval(std::max(Value, 0));
}

void TSyntAnimation::SetStep(int Value)
{
    if (Value >= 1)
        FStep = Value;
}

void TSyntAnimation::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TSyntAnimation *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FEnabled = other->FEnabled;
    // Goes through the setter so that a running timer takes the new interval too; the new radius
    // waits for the next Start.
    SetInterval(other->FInterval);
    FRadius = other->FRadius;
    FStep = other->FStep;
    FMarkerAnim = other->FMarkerAnim;
    FBookmarkAnim = other->FBookmarkAnim;
}

bool TSyntAnimation::Running() const { return FTimer->isActive(); }

void TSyntAnimation::Start(QPoint Centre, TAnimationType Kind)
{
    if (!FEnabled || Kind == ::atNone)
        return;
    Stop();
    FCentre = Centre;
    FCurRadius = FRadius;
    FKind = Kind;
    FDrawn = false;
    FTimer->start();
}

void TSyntAnimation::Stop()
{
    FTimer->stop();
    if (!FDrawn)
        return;
    // Taken before FDrawn is cleared, since FrameRect is empty without a frame and the old shape
    // would stay on screen.
    const QRect area = FrameRect();
    FDrawn = false;
    Repaint(area);
}

void TSyntAnimation::Tick()
{
    const QRect old = FrameRect();
    FDrawn = false;
    // Shrinks before drawing: with radius 100 and step 10 the frames are 90, 80 down to 10, and
    // the tenth tick ends the run.
    FCurRadius -= FStep;
    if (FCurRadius <= 0) {
        FTimer->stop();
        Repaint(old);
        return;
    }
    // A custom frame leaves FDrawn false, so it requests no repaint here.
    if (FKind == ::atCustom) {
        if (OnCustom)
            OnCustom(FCentre, FCurRadius);
    } else {
        FDrawn = true;
    }
    Repaint(old.united(FrameRect()));
}

void TSyntAnimation::Repaint(const QRect &Area)
{
    if (OnFrame && !Area.isEmpty())
        OnFrame(Area);
}

QRect TSyntAnimation::Square() const
{
    return QRect(FCentre.x() - FCurRadius, FCentre.y() - FCurRadius, 2 * FCurRadius, 2 * FCurRadius);
}

QRect TSyntAnimation::FrameRect() const
{
    if (!FDrawn)
        return {};
    // One pixel beyond the square for the pen.
    return Square().adjusted(-1, -1, 1, 1);
}

void TSyntAnimation::DrawFrame(TCanvas &Canvas) const
{
    if (!FDrawn)
        return;
    const QRect square = Square();
    switch (FKind) {
    case ::atCircle: Canvas.InvertEllipse(square); break;
    case ::atRect: Canvas.InvertRectangle(square); break;
    case ::atRoundRect: Canvas.InvertRoundRect(square, FCurRadius / 2); break;
    // Half as high as wide: radius 40 gives 80 by 40.
    case ::atEllipse: Canvas.InvertEllipse(square.adjusted(0, FCurRadius / 2, 0, -FCurRadius / 2)); break;
    default: break;
    }
}
