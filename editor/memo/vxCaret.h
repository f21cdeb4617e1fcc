#pragma once
// The caret of the editor control: four looks (insert, overwrite, read-only, custom), the choice
// between them, the rectangle the caret takes and its blinking.
//
// The caret is drawn by the control itself when it paints, from the rectangle kept here; nothing
// system-wide (no platform caret, no global blink time) is touched. Blinking is a timer of the
// caret's own at the shape's BlinkTime (0: half of the application's cursor flash period); each
// tick flips the phase and asks the holder to repaint the rectangle.

#include "Components.h"
#include "TColor.h"

#include <QImage>
#include <QRect>

#include <functional>

class QTimer;
class TCanvas;

// One look of the caret. Width and Height: negative values are pixels, 0..100 percent of the
// character cell (the caret stands at the bottom of the line); above 100 raises an exception and
// keeps the old value.
class TvxCaretShape : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool IsGray READ IsGray WRITE SetIsGray)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(uint BlinkTime READ BlinkTime WRITE SetBlinkTime)
    Q_CLASSINFO("default:Height", "100")
    Q_CLASSINFO("default:Stretch", "True")
    Q_CLASSINFO("default:Color", "clNone")
    Q_CLASSINFO("default:IsGray", "False")
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:BlinkTime", "0")
public:
    explicit TvxCaretShape(int InitialWidth = -2, QObject *Owner = nullptr);

    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool IsGray() const { return FIsGray; }
    void SetIsGray(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    unsigned BlinkTime() const { return FBlinkTime; }
    void SetBlinkTime(unsigned Value);

    // Copies every property except BlinkTime.
    void Assign(const TPersistent *Source) override;

    // The owning caret rebuilds itself.
    std::function<void(TvxCaretShape *)> OnChange;

private:
    void Changed();

    int FWidth;
    int FHeight = 100;
    QImage FBitmap;
    bool FStretch = true;
    TColor FColor = clNone;
    bool FIsGray = false;
    bool FVisible = true;
    unsigned FBlinkTime = 0;
};

// What the holder tells the caret about the place it is shown at.
struct TCaretPlace {
    QPoint Pixel;         // left top of the character cell (client pixels)
    int CharWidth = 0;    // width of the character under the caret (0: use the default)
    int DefaultWidth = 1; // default character width
    int LineHeight = 0;   // height of the (wrapped) line at the caret (0: use the default)
    int DefaultHeight = 1;
    bool ReadOnly = false;
    bool AlwaysShow = false; // show the read-only look on a read-only control
    bool Overwrite = false;  // replace mode with the caret before its line end
    bool Focused = true;
};

class TvxCaret : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TvxCaretShape *Insert READ Insert WRITE SetInsert)
    Q_PROPERTY(TvxCaretShape *Overwrite READ Overwrite WRITE SetOverwrite)
    Q_PROPERTY(TvxCaretShape *ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TvxCaretShape *Custom READ Custom WRITE SetCustom)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool UseCustom READ UseCustom WRITE SetUseCustom)
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:UseCustom", "False")
public:
    explicit TvxCaret(QObject *Owner = nullptr);
    ~TvxCaret() override;

    TvxCaretShape *Insert() const { return FShapes[0]; }
    TvxCaretShape *Overwrite() const { return FShapes[1]; }
    TvxCaretShape *ReadOnly() const { return FShapes[2]; }
    TvxCaretShape *Custom() const { return FShapes[3]; }
    void SetInsert(TvxCaretShape *Value) { AssignShape(0, Value); }
    void SetOverwrite(TvxCaretShape *Value) { AssignShape(1, Value); }
    void SetReadOnly(TvxCaretShape *Value) { AssignShape(2, Value); }
    void SetCustom(TvxCaretShape *Value) { AssignShape(3, Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool UseCustom() const { return FUseCustom; }
    void SetUseCustom(bool Value);

    // Copies the four shapes, Visible and UseCustom.
    void Assign(const TPersistent *Source) override;

    // The fitting shape for a place (null: no caret).
    TvxCaretShape *ChooseShape(const TCaretPlace &Place) const;
    // Shows the caret at a place with the fitting shape, or hides it when no shape fits.
    void ShowAt(const TCaretPlace &Place);
    void Hide();
    // A shape changed: when it is the one in use, the caret is built again at its last place.
    void ShapeChanged(TvxCaretShape *Shape);

    // The shape in use (null while hidden), the caret's rectangle, and whether the blink phase
    // shows it now.
    TvxCaretShape *Shape() const { return FShape; }
    QRect Rect() const { return FShape ? FRect : QRect(); }
    bool Shown() const { return FShape && FPhaseOn; }
    // The interval the caret blinks at (0 while hidden).
    int BlinkInterval() const;
    // Draws the caret on the canvas when it is shown (Background: the control's colour).
    void Draw(TCanvas &Canvas, TColor Background) const;
    // Follows the holder's focus: gaining or losing it asks the holder to place the caret again
    // (OnChange), so that the caret shows only while the holder has the focus.
    void Watch(QObject *Holder);

    // The holder repaints the given rectangle (old and new caret places, blink ticks), or shows
    // the caret again after a change of Visible or UseCustom (OnChange).
    std::function<void(const QRect &)> OnInvalidate;
    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AssignShape(int Index, TvxCaretShape *Value);
    void Blink();
    void RestartBlink();

    TvxCaretShape *FShapes[4];
    bool FVisible = true;
    bool FUseCustom = false;
    TvxCaretShape *FShape = nullptr;
    TCaretPlace FPlace;
    bool FPlaced = false;
    QRect FRect;
    bool FPhaseOn = true;
    QTimer *FBlinkTimer;
};
