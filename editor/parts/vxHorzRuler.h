#pragma once
// The column ruler above the text of an editor control: ticks, column labels and a mark at the
// caret's display column.

#include "vxMemoAppearance.h"

#include "Components.h"
#include "TFont.h"

#include <QRect>
#include <functional>
#include <optional>

class TCanvas;

// What the ruler reads of the control it stands on and what it asks of it; the control fills it
// in. A ruler without one (a detached copy of the settings) draws and marks nothing.
struct TvxRulerSite {
    // The control's client rectangle and the left edge of its text area.
    std::function<QRect()> ClientRect;
    std::function<int()> TextLeft;
    // The first visible display column and the pixels per column, as the layout counts them.
    std::function<int()> FirstColumn;
    std::function<int()> ColumnWidth;
    // The colour behind a ruler without one of its own.
    std::function<TColor()> ControlColor;
    // The caret's display column.
    std::function<int()> CaretColumn;
    // Repaints a rectangle of the client area.
    std::function<void(const QRect &)> Repaint;
    // The ruler's height or visibility changed: the text area moves.
    std::function<void()> TextAreaMoved;
};

class TvxHorzRuler : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TvxBackGround *BackGround READ BackGround WRITE SetBackGround)
    Q_PROPERTY(int MinorTicksLength READ MinorTicksLength WRITE SetMinorTicksLength)
    Q_PROPERTY(int MajorTicksLength READ MajorTicksLength WRITE SetMajorTicksLength)
    Q_PROPERTY(int MinorTicksInterval READ MinorTicksInterval WRITE SetMinorTicksInterval)
    Q_PROPERTY(int MajorTicksInterval READ MajorTicksInterval WRITE SetMajorTicksInterval)
    Q_PROPERTY(TColor MinorTicksColor READ MinorTicksColor WRITE SetMinorTicksColor)
    Q_PROPERTY(TColor MajorTicksColor READ MajorTicksColor WRITE SetMajorTicksColor)
    Q_PROPERTY(int LabelInterval READ LabelInterval WRITE SetLabelInterval)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TColor SeparatorColor READ SeparatorColor WRITE SetSeparatorColor)
    Q_PROPERTY(bool ShowCurrentPos READ ShowCurrentPos WRITE SetShowCurrentPos)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_CLASSINFO("default:Color", "clNone")
    Q_CLASSINFO("default:MinorTicksLength", "2")
    Q_CLASSINFO("default:MajorTicksLength", "5")
    Q_CLASSINFO("default:MinorTicksInterval", "1")
    Q_CLASSINFO("default:MajorTicksInterval", "5")
    Q_CLASSINFO("default:MinorTicksColor", "clBlack")
    Q_CLASSINFO("default:MajorTicksColor", "clBlack")
    Q_CLASSINFO("default:LabelInterval", "10")
    Q_CLASSINFO("default:Height", "17")
    Q_CLASSINFO("default:SeparatorColor", "clGray")
    Q_CLASSINFO("default:ShowCurrentPos", "True")
    Q_CLASSINFO("default:Visible", "False")
public:
    explicit TvxHorzRuler(QObject *Owner = nullptr);
    // Stands the ruler on a control.
    void SetSite(TvxRulerSite Site) { FSite = std::move(Site); }

    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TvxBackGround *BackGround() const { return FBackGround; }
    void SetBackGround(TvxBackGround *Value);
    int MinorTicksLength() const { return FMinorTicksLength; }
    void SetMinorTicksLength(int Value) { Store(FMinorTicksLength, Value); }
    int MajorTicksLength() const { return FMajorTicksLength; }
    void SetMajorTicksLength(int Value) { Store(FMajorTicksLength, Value); }
    int MinorTicksInterval() const { return FMinorTicksInterval; }
    void SetMinorTicksInterval(int Value) { Store(FMinorTicksInterval, Value); }
    int MajorTicksInterval() const { return FMajorTicksInterval; }
    void SetMajorTicksInterval(int Value) { Store(FMajorTicksInterval, Value); }
    TColor MinorTicksColor() const { return FMinorTicksColor; }
    void SetMinorTicksColor(TColor Value) { Store(FMinorTicksColor, Value); }
    TColor MajorTicksColor() const { return FMajorTicksColor; }
    void SetMajorTicksColor(TColor Value) { Store(FMajorTicksColor, Value); }
    int LabelInterval() const { return FLabelInterval; }
    void SetLabelInterval(int Value) { Store(FLabelInterval, Value); }
    int Height() const { return FHeight; }
    // Height and Visible move the top of the text area and update the caret mark.
    void SetHeight(int Value);
    TColor SeparatorColor() const { return FSeparatorColor; }
    void SetSeparatorColor(TColor Value) { Store(FSeparatorColor, Value); }
    bool ShowCurrentPos() const { return FShowCurrentPos; }
    void SetShowCurrentPos(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // Copies Font, Color, BackGround, Height and ShowCurrentPos.
    void Assign(const TPersistent *Source) override;

    // The display column of the caret as last marked; -1 when ShowCurrentPos is off.
    int CurrentPos() const { return FCurrentPos; }
    // Takes the caret's display column; a change repaints the ruler strip.
    void UpdateCurrentPos();

    // Draws the ruler over the top Height pixels of the control.
    void Paint(TCanvas &Canvas);
    // Client: the control's client rectangle; TextLeft and TextRight: the text area's horizontal
    // bounds; FirstColumn: the first visible column; ColumnWidth: pixels per column.
    void DrawRuler(TCanvas &Canvas, const QRect &Client, int TextLeft, int TextRight, int FirstColumn,
                   int ColumnWidth, TColor ControlColor) const;

    // Set by the control: repaint.
    std::function<void()> OnChange;

private:
    template <class T>
    void Store(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed();
    }
    void Changed();
    void HeightChanged();

    std::optional<TvxRulerSite> FSite;
    TFont *FFont;
    TColor FColor = clNone;
    TvxBackGround *FBackGround;
    int FMinorTicksLength = 2;
    int FMajorTicksLength = 5;
    int FMinorTicksInterval = 1;
    int FMajorTicksInterval = 5;
    TColor FMinorTicksColor = clBlack;
    TColor FMajorTicksColor = clBlack;
    int FLabelInterval = 10;
    int FHeight = 17;
    TColor FSeparatorColor = clGray;
    bool FShowCurrentPos = true;
    bool FVisible = false;
    int FCurrentPos = -1;
};
