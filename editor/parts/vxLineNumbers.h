#pragma once
// The line-number band of the gutter: its settings and the notice that the line count changed
// (which resizes an auto-sized band).

#include "vxSyntMemoTypes.h"

#include "Components.h"
#include "TFont.h"

#include <functional>

class TCanvas;
class TGutter;

class TLineNumbers : public TPersistent {
    Q_OBJECT
public:
    enum TLineNumberingStyle { lsDefault, lsBDS, lsEach5, lsOnlyCurent, lsUser1, lsUser2, lsUser3 };
    Q_ENUM(TLineNumberingStyle)

private:
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TColor UnderColor READ UnderColor WRITE SetUnderColor)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(syntmemo::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(syntmemo::TVerticalAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(int Band READ Band WRITE SetBand)
    Q_PROPERTY(int FirstLineNumber READ FirstLineNumber WRITE SetFirstLineNumber)
    Q_PROPERTY(int NumberingStart READ NumberingStart WRITE SetNumberingStart)
    Q_PROPERTY(int NumberingEnd READ NumberingEnd WRITE SetNumberingEnd)
    Q_PROPERTY(TLineNumberingStyle NumberingStyle READ NumberingStyle WRITE SetNumberingStyle)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:UnderColor", "clNone")
    Q_CLASSINFO("default:Margin", "2")
    Q_CLASSINFO("default:Alignment", "taRightJustify")
    Q_CLASSINFO("default:VertAlignment", "vaCenter")
    Q_CLASSINFO("default:Band", "-1")
    Q_CLASSINFO("default:FirstLineNumber", "1")
    Q_CLASSINFO("default:NumberingStart", "-1")
    Q_CLASSINFO("default:NumberingEnd", "-1")
    Q_CLASSINFO("default:NumberingStyle", "lsDefault")
    Q_CLASSINFO("default:AutoSize", "False")

public:
    explicit TLineNumbers(QObject *Owner = nullptr);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value, true, true); }
    TColor UnderColor() const { return FUnderColor; }
    void SetUnderColor(TColor Value) { Store(FUnderColor, Value); }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { Store(FMargin, Value); }
    syntmemo::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(syntmemo::TAlignment Value) { Store(FAlignment, Value); }
    syntmemo::TVerticalAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(syntmemo::TVerticalAlignment Value) { Store(FVertAlignment, Value); }
    TFont *Font() const { return FFont; }
    // Copies Value.
    void SetFont(TFont *Value);
    int Band() const { return FBand; }
    void SetBand(int Value) { Store(FBand, Value, false, true); }
    int FirstLineNumber() const { return FFirstLineNumber; }
    void SetFirstLineNumber(int Value) { Store(FFirstLineNumber, Value); }
    int NumberingStart() const { return FNumberingStart; }
    void SetNumberingStart(int Value) { Store(FNumberingStart, Value); }
    int NumberingEnd() const { return FNumberingEnd; }
    void SetNumberingEnd(int Value) { Store(FNumberingEnd, Value); }
    TLineNumberingStyle NumberingStyle() const { return FNumberingStyle; }
    void SetNumberingStyle(TLineNumberingStyle Value) { Store(FNumberingStyle, Value); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { Store(FAutoSize, Value, false, true); }

    void Assign(const TPersistent *Source) override;

    // The number shown for the 0-based Line: empty outside NumberingStart .. NumberingEnd; by
    // NumberingStyle only some lines show it (always a collapsed-range head and the caret line).
    QString GetLineNumberString(int Line, bool CollapsedHead, bool CaretLine) const;

    // The control's text now has LineCount lines (a whole new text or a line change).
    void LineCountChanged(int LineCount);
    int LineCount() const { return FLineCount; }
    // With AutoSize and Visible: the digits of the line count times the width of "8" in Font
    // (measured on Canvas), plus 2, becomes the width of band Band, or of the gutter for -1 (or a
    // band the gutter lacks). Answers the width worked out, -1 when nothing was sized.
    int UpdateWidth(TCanvas &Canvas, TGutter &Gutter) const;

    // Set by the control: repaint the gutter (visible numbers only) or, for Visible, always.
    std::function<void()> OnChange;
    // Set by the control: the auto-sized band needs its width worked out again (Visible, Band,
    // AutoSize, the font or the line count changed).
    std::function<void()> OnSizeChange;

private:
    template <class T>
    void Store(T &Field, T Value, bool Always = false, bool Resize = false)
    {
        if (Field == Value)
            return;
        Field = Value;
        if ((Always || FVisible) && OnChange)
            OnChange();
        if (Resize && OnSizeChange)
            OnSizeChange();
    }

    bool FVisible = true;
    TColor FUnderColor = clNone;
    int FMargin = 2;
    syntmemo::TAlignment FAlignment = syntmemo::taRightJustify;
    syntmemo::TVerticalAlignment FVertAlignment = syntmemo::vaCenter;
    TFont *FFont;
    int FBand = -1;
    int FFirstLineNumber = 1;
    int FNumberingStart = -1;
    int FNumberingEnd = -1;
    TLineNumberingStyle FNumberingStyle = lsDefault;
    bool FAutoSize = false;
    int FLineCount = 0;
};
