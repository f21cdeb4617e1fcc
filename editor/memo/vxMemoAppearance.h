#pragma once
// Appearance objects of the editor control whose settings later work fills in: the background
// picture or gradient, the bookmark and marker animation, the default styles of the editor's own
// marks, and the band that shows line change states. Each is a published sub-object of the control
// under its final class; members arrive with the work that uses them.

#include "vxBackGround.h"
#include "vxSyntAnimation.h"

#include "Components.h"
#include "TColor.h"

#include <functional>

class TSyntaxFormat;

// The styles of the editor's own marks: selection, search marks, the current line and collapse
// marks. Assigning a style copies it; any change repaints the control.
class TDefaultStyles : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TSyntaxFormat *SelectioMark READ SelectioMark WRITE SetSelectioMark)
    Q_PROPERTY(TSyntaxFormat *SearchMark READ SearchMark WRITE SetSearchMark)
    Q_PROPERTY(TSyntaxFormat *CurrentLine READ CurrentLine WRITE SetCurrentLine)
    Q_PROPERTY(TSyntaxFormat *CollapseMark READ CollapseMark WRITE SetCollapseMark)
public:
    explicit TDefaultStyles(QObject *Owner = nullptr);
    ~TDefaultStyles() override;

    TSyntaxFormat *SelectioMark() const { return FStyles[0]; }
    TSyntaxFormat *SearchMark() const { return FStyles[1]; }
    TSyntaxFormat *CurrentLine() const { return FStyles[2]; }
    TSyntaxFormat *CollapseMark() const { return FStyles[3]; }
    void SetSelectioMark(TSyntaxFormat *Value) { Copy(0, Value); }
    void SetSearchMark(TSyntaxFormat *Value) { Copy(1, Value); }
    void SetCurrentLine(TSyntaxFormat *Value) { Copy(2, Value); }
    void SetCollapseMark(TSyntaxFormat *Value) { Copy(3, Value); }

    void Assign(const TPersistent *Source) override;

    // The holder repaints.
    std::function<void()> OnChange;

private:
    void Copy(int Index, TSyntaxFormat *Value);
    TSyntaxFormat *FStyles[4];
};

// Which gutter band shows the change state of each line, and in which colours.
class TLineStateDisplay : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Band MEMBER FBand WRITE SetBand)
    Q_PROPERTY(TColor ModifiedColor MEMBER FModifiedColor WRITE SetModifiedColor)
    Q_PROPERTY(TColor NewColor MEMBER FNewColor WRITE SetNewColor)
    Q_PROPERTY(TColor SavedColor MEMBER FSavedColor WRITE SetSavedColor)
    Q_PROPERTY(TColor UnchangedColor MEMBER FUnchangedColor WRITE SetUnchangedColor)
    Q_CLASSINFO("default:Band", "-1")
    Q_CLASSINFO("default:ModifiedColor", "clYellow")
    Q_CLASSINFO("default:NewColor", "clGreen")
    Q_CLASSINFO("default:SavedColor", "clNavy")
    Q_CLASSINFO("default:UnchangedColor", "clNone")
public:
    explicit TLineStateDisplay(QObject *Owner = nullptr) : TPersistent(Owner) {}

    int Band() const { return FBand; }
    void SetBand(int Value) { Store(FBand, Value); }
    TColor ModifiedColor() const { return FModifiedColor; }
    void SetModifiedColor(TColor Value) { Store(FModifiedColor, Value); }
    TColor NewColor() const { return FNewColor; }
    void SetNewColor(TColor Value) { Store(FNewColor, Value); }
    TColor SavedColor() const { return FSavedColor; }
    void SetSavedColor(TColor Value) { Store(FSavedColor, Value); }
    TColor UnchangedColor() const { return FUnchangedColor; }
    void SetUnchangedColor(TColor Value) { Store(FUnchangedColor, Value); }

    void Assign(const TPersistent *Source) override
    {
        const auto *other = qobject_cast<const TLineStateDisplay *>(Source);
        if (!other) {
            TPersistent::Assign(Source);
            return;
        }
        FBand = other->FBand;
        FModifiedColor = other->FModifiedColor;
        FNewColor = other->FNewColor;
        FSavedColor = other->FSavedColor;
        FUnchangedColor = other->FUnchangedColor;
        if (OnChange)
            OnChange();
    }

    // The holder repaints.
    std::function<void()> OnChange;

private:
    template <class T>
    void Store(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        if (OnChange)
            OnChange();
    }

    int FBand = -1;
    TColor FModifiedColor = clYellow;
    TColor FNewColor = clGreen;
    TColor FSavedColor = clNavy;
    TColor FUnchangedColor = clNone;
};
