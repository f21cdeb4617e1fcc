#pragma once
// The animation that shows where the caret landed after a jump to a bookmark or a marker: a
// shape around a point that shrinks frame by frame. It is state, its own timer and a repaint
// request; the control draws the current frame at the end of its paint, inverted, so that it shows
// on any background.

#include "Components.h"
#include "Methods.h"

#include <QPoint>
#include <QRect>

#include <functional>

class QTimer;
class TCanvas;

enum TAnimationType { atNone, atCircle, atRect, atRoundRect, atEllipse, atCustom };

class TSyntAnimation : public TPersistent {
    Q_OBJECT
public:
    enum TAnimationTypeValue { atNone, atCircle, atRect, atRoundRect, atEllipse, atCustom };
    Q_ENUM(TAnimationTypeValue)

private:
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(int Radius READ Radius WRITE SetRadius)
    Q_PROPERTY(int Step READ Step WRITE SetStep)
    Q_PROPERTY(TAnimationTypeValue MarkerAnim READ MarkerAnimValue WRITE SetMarkerAnimValue)
    Q_PROPERTY(TAnimationTypeValue BookmarkAnim READ BookmarkAnimValue WRITE SetBookmarkAnimValue)
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:Interval", "10")
    Q_CLASSINFO("default:Radius", "100")
    Q_CLASSINFO("default:Step", "10")
    Q_CLASSINFO("default:MarkerAnim", "atCircle")
    Q_CLASSINFO("default:BookmarkAnim", "atRect")

public:
    explicit TSyntAnimation(QObject *Owner = nullptr);
    ~TSyntAnimation() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    // Milliseconds between frames.
    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    // The size of the first frame, in pixels from the centre.
    int Radius() const { return FRadius; }
    void SetRadius(int Value) { FRadius = Value; }
    // Pixels the radius shrinks per frame; values below 1 are ignored.
    int Step() const { return FStep; }
    void SetStep(int Value);
    TAnimationType MarkerAnim() const { return FMarkerAnim; }
    void SetMarkerAnim(TAnimationType Value) { FMarkerAnim = Value; }
    TAnimationType BookmarkAnim() const { return FBookmarkAnim; }
    void SetBookmarkAnim(TAnimationType Value) { FBookmarkAnim = Value; }

    // Copies the settings of another animation; a running one goes on with them.
    void Assign(const TPersistent *Source) override;

    // Starts Kind around Centre (nothing when disabled or for atNone); a running animation ends
    // first.
    void Start(QPoint Centre, TAnimationType Kind);
    // Ends the animation; its frame is gone at the next paint.
    void Stop();
    bool Running() const;

    // What is on screen now: a frame is drawn while Drawn() holds.
    bool Drawn() const { return FDrawn; }
    QPoint Centre() const { return FCentre; }
    int CurrentRadius() const { return FCurRadius; }
    TAnimationType Kind() const { return FKind; }
    // The rectangle the current frame covers (its pen included); empty without a frame.
    QRect FrameRect() const;
    // Draws the current frame inverted (nothing without one, or for atCustom).
    void DrawFrame(TCanvas &Canvas) const;
    // The next frame, as the timer runs it (tests step frames with it).
    void Tick();

    // Set by the owner: a frame changed and the area needs painting.
    std::function<void(const QRect &Area)> OnFrame;
    // Set by the owner: an atCustom frame of Radius around Centre.
    std::function<void(QPoint Centre, int Radius)> OnCustom;

private:
    TAnimationTypeValue MarkerAnimValue() const { return TAnimationTypeValue(FMarkerAnim); }
    void SetMarkerAnimValue(TAnimationTypeValue Value) { FMarkerAnim = TAnimationType(Value); }
    TAnimationTypeValue BookmarkAnimValue() const { return TAnimationTypeValue(FBookmarkAnim); }
    void SetBookmarkAnimValue(TAnimationTypeValue Value) { FBookmarkAnim = TAnimationType(Value); }
    void Repaint(const QRect &Area);
    // The square of the current radius around the centre (right and bottom edges outside).
    QRect Square() const;

    bool FEnabled = true;
    int FInterval = 10;
    int FRadius = 100;
    int FStep = 10;
    TAnimationType FMarkerAnim = ::atCircle;
    TAnimationType FBookmarkAnim = ::atRect;

    QTimer *FTimer = nullptr;
    QPoint FCentre;
    int FCurRadius = 0;
    TAnimationType FKind = ::atNone;
    bool FDrawn = false;
};
