#pragma once
// The gutter of an editor control: the strip left of the text, divided into bands, showing per
// line the band colours, the line number, images of gutter objects and the fold marks.
//
// TCustomGutterObject - an image shown on the lines it accepts (base of bookmarks too).
// TGutterObject       - the published form the application adds to TGutter::Objects.
// TGutterObjects      - the objects of a control, with an index by line for fast painting.
// TGutterBand         - one vertical band: width, colours, bounds, cursor.
// TGutterObjectList   - the objects collected for one line while it is painted or clicked.
// TGutter             - the settings, the band geometry and the expand-button pictures.
//
// The control does the painting and the clicks (vxSyntMemoGutter.cpp): it collects and lays out
// a line's objects, then draws bands, number, images and fold marks with these settings.

#include "Collections.h"
#include "Graphics.h"
#include "ImageList.h"
#include "Methods.h"
#include "TColor.h"
#include "vxSyntAnalBlockRules.h" // TPublishedPen

#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class TCustomGutterObject;


// Show := (Line = the object's Line) on entry; the handler may change it.
using TOnCheckLine = void(TCustomGutterObject *Sender, int Line, bool &Show);
using TOnGutterObjectClick = void(TCustomGutterObject *Sender, int Line, Qt::KeyboardModifiers Shift);

class TCustomGutterObject : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(TImageList *ImageList READ ImageList WRITE SetImageList)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Band READ Band WRITE SetBand)
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(TColor ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(TColor BgColor READ BgColor WRITE SetBgColor)
    Q_PROPERTY(bool SelInvertColors READ SelInvertColors WRITE SetSelInvertColors)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_CLASSINFO("default:ImageIndex", "-1")
    Q_CLASSINFO("default:Hint", "''")
    Q_CLASSINFO("default:Margin", "-1")
    Q_CLASSINFO("default:Band", "-1")
    Q_CLASSINFO("default:ForeColor", "clNone")
    Q_CLASSINFO("default:BgColor", "clNone")
    Q_CLASSINFO("default:SelInvertColors", "False")
    Q_CLASSINFO("default:Tag", "0")
    Q_CLASSINFO("default:Name", "''")
    Q_CLASSINFO("default:Cursor", "0")
public:
    // An object made without a collection belongs to nobody: a per-line list that receives it
    // from OnGetGutterImage frees it after use.
    explicit TCustomGutterObject(TCollection *Collection = nullptr);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { Store(FImageIndex, Value); }
    // Overrides the gutter's Images for this object.
    TImageList *ImageList() const { return FImageList; }
    void SetImageList(TImageList *Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { Store(FHint, Value); }
    // Pixels from the left of the band; -1 places objects side by side from the right.
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { Store(FMargin, Value); }
    int Band() const { return FBand; }
    void SetBand(int Value) { Store(FBand, Value); }
    // Pops up on a right click on the image.
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *Value);
    // Text and background colours of the line (clNone: unchanged); SelInvertColors draws it inverted.
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor Value) { Store(FForeColor, Value); }
    TColor BgColor() const { return FBgColor; }
    void SetBgColor(TColor Value) { Store(FBgColor, Value); }
    bool SelInvertColors() const { return FSelInvertColors; }
    void SetSelInvertColors(bool Value) { Store(FSelInvertColors, Value); }
    int Tag() const { return FTag; }
    void SetTag(int Value) { Store(FTag, Value); }
    QString Name() const { return FName; }
    void SetName(const QString &Value) { Store(FName, Value); }
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { Store(FCursor, Value); }

    // The text line the object stands on; -1 none.
    int Line() const { return FLine; }
    void SetLine(int Value) { Store(FLine, Value); }
    // -1 the whole line; n only sub-line n of a wrapped line; -2 every continuation sub-line.
    int SubLine() const { return FSubLine; }
    void SetSubLine(int Value) { Store(FSubLine, Value); }
    const TMethod &OnCheckLine() const { return FOnCheckLine; }
    void SetOnCheckLine(const TMethod &Value);
    const TMethod &OnClick() const { return FOnClick; }
    void SetOnClick(const TMethod &Value) { FOnClick = Value; }

    // Where the image was last laid out; empty when it is not shown.
    QRect Bounds() const { return FBounds; }
    void SetBounds(const QRect &Value) { FBounds = Value; }

    // Copies Line, ImageIndex, Margin, ImageList, Hint, ForeColor, BgColor, SelInvertColors,
    // Name, Cursor.
    void Assign(const TPersistent *Source) override;
    // Show := (ALine = Line), then OnCheckLine may change it.
    virtual bool CheckLine(int ALine);

protected:
    template <class T>
    void Store(T &Field, const T &Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed(false);
    }

private:
    int FImageIndex = -1;
    QPointer<TImageList> FImageList;
    QString FHint;
    int FMargin = -1;
    int FBand = -1;
    QPointer<QMenu> FPopupMenu;
    TColor FForeColor = clNone;
    TColor FBgColor = clNone;
    bool FSelInvertColors = false;
    int FTag = 0;
    QString FName;
    int FCursor = 0;
    int FLine = -1;
    int FSubLine = -1;
    TMethod FOnCheckLine;
    TMethod FOnClick;
    QRect FBounds;
};

class TGutterObject : public TCustomGutterObject {
    Q_OBJECT
    Q_PROPERTY(int Line READ Line WRITE SetLine)
    Q_PROPERTY(int SubLine READ SubLine WRITE SetSubLine)
    Q_PROPERTY(TMethod OnCheckLine READ OnCheckLine WRITE SetOnCheckLine)
    Q_PROPERTY(TMethod OnClick READ OnClick WRITE SetOnClick)
    Q_CLASSINFO("default:Line", "-1")
    Q_CLASSINFO("default:SubLine", "-1")
public:
    explicit TGutterObject(TCollection *Collection = nullptr) : TCustomGutterObject(Collection) {}
};

// The gutter objects of a control. Objects without OnCheckLine are found by line through an
// index that any change of the collection drops; the others are asked on every line.
class TGutterObjects : public TCollection {
    Q_OBJECT
public:
    explicit TGutterObjects(QObject *Owner = nullptr);

    TGutterObject *Add() { return static_cast<TGutterObject *>(TCollection::Add()); }
    TGutterObject *Items(int Index) const { return static_cast<TGutterObject *>(TCollection::Items(Index)); }

    // Indices, ascending, of the objects that may show on Line: those standing on it and those
    // with OnCheckLine.
    const std::vector<int> &CandidatesOf(int Line);

    // Set by the gutter: repaint the control.
    std::function<void()> OnChange;

protected:
    void Update(TCollectionItem *Item) override;
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;

private:
    void Rebuild();

    bool FIndexValid = false;
    QHash<int, std::vector<int>> FByLine;
    std::vector<int> FAsked;
    std::vector<int> FMerged;
};

class TGutterBand : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TColor LeftBound READ LeftBound WRITE SetLeftBound)
    Q_PROPERTY(TColor RightBound READ RightBound WRITE SetRightBound)
    Q_PROPERTY(bool Gradient READ Gradient WRITE SetGradient)
    Q_PROPERTY(TColor GradientRight READ GradientRight WRITE SetGradientRight)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(bool MouseMoveCaret READ MouseMoveCaret WRITE SetMouseMoveCaret)
    Q_CLASSINFO("default:Width", "0")
    Q_CLASSINFO("default:Color", "clNone")
    Q_CLASSINFO("default:LeftBound", "clNone")
    Q_CLASSINFO("default:RightBound", "clNone")
    Q_CLASSINFO("default:Gradient", "False")
    Q_CLASSINFO("default:GradientRight", "clWhite")
    Q_CLASSINFO("default:Cursor", "0")
    Q_CLASSINFO("default:MouseMoveCaret", "True")
public:
    explicit TGutterBand(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}

    int Width() const { return FWidth; }
    void SetWidth(int Value) { Store(FWidth, Value); }
    // clNone: the gutter's Color.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    // Lines at the band's left and right pixel columns; clNone: none.
    TColor LeftBound() const { return FLeftBound; }
    void SetLeftBound(TColor Value) { Store(FLeftBound, Value); }
    TColor RightBound() const { return FRightBound; }
    void SetRightBound(TColor Value) { Store(FRightBound, Value); }
    // A horizontal gradient from the band colour to GradientRight.
    bool Gradient() const { return FGradient; }
    void SetGradient(bool Value) { Store(FGradient, Value); }
    TColor GradientRight() const { return FGradientRight; }
    void SetGradientRight(TColor Value) { Store(FGradientRight, Value); }
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { Store(FCursor, Value); }
    bool MouseMoveCaret() const { return FMouseMoveCaret; }
    void SetMouseMoveCaret(bool Value) { Store(FMouseMoveCaret, Value); }

    void Assign(const TPersistent *Source) override;

private:
    template <class T>
    void Store(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed(false);
    }

    int FWidth = 0;
    TColor FColor = clNone;
    TColor FLeftBound = clNone;
    TColor FRightBound = clNone;
    bool FGradient = false;
    TColor FGradientRight = clWhite;
    int FCursor = 0;
    bool FMouseMoveCaret = true;
};

class TGutterBands : public TCollection {
    Q_OBJECT
public:
    explicit TGutterBands(QObject *Owner = nullptr);

    TGutterBand *Add() { return static_cast<TGutterBand *>(TCollection::Add()); }
    TGutterBand *Items(int Index) const { return static_cast<TGutterBand *>(TCollection::Items(Index)); }

    // Set by the gutter: widths or colours changed.
    std::function<void()> OnChange;

protected:
    void Update(TCollectionItem *Item) override;
};

// The objects collected for one line. Pointers are guarded: an object freed meanwhile (by a
// handler, or with its collection) reads as null. Objects of no collection are owned here and
// freed by Release (and by the destructor).
class TGutterObjectList {
public:
    TGutterObjectList() = default;
    TGutterObjectList(const TGutterObjectList &) = delete;
    TGutterObjectList &operator=(const TGutterObjectList &) = delete;
    ~TGutterObjectList() { Release(); }

    // Adds Object (null ignored); one of no collection (other than a bookmark) passes into the
    // list's ownership.
    void Add(TCustomGutterObject *Object);
    int Count() const { return int(FItems.size()); }
    // Null once the object was freed.
    TCustomGutterObject *Items(int Index) const { return FItems.at(Index).Object; }
    // Frees the owned objects still alive and empties the list.
    void Release();

private:
    struct TEntry {
        QPointer<TCustomGutterObject> Object;
        bool Owned;
    };
    QList<TEntry> FItems;
};

class TGutter : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(TGutterBands *Bands READ Bands WRITE SetBands)
    Q_PROPERTY(TGutterObjects *Objects READ Objects WRITE SetObjects)
    Q_PROPERTY(int ExpBtnBand READ ExpBtnBand WRITE SetExpBtnBand)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE SetShowSeparator)
    Q_PROPERTY(TPublishedPen *CollapsePen READ CollapsePen WRITE SetCollapsePen)
    Q_PROPERTY(bool ShowCollapseLine READ ShowCollapseLine WRITE SetShowCollapseLine)
    Q_PROPERTY(bool DoubleBufered READ DoubleBufered WRITE SetDoubleBufered)
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(TColor SeparatorColor READ SeparatorColor WRITE SetSeparatorColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(bool MouseMoveCaret READ MouseMoveCaret WRITE SetMouseMoveCaret)
    Q_PROPERTY(int LineBreakObj READ LineBreakObj WRITE SetLineBreakObj)
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:Width", "30")
    Q_CLASSINFO("default:Color", "clBtnFace")
    Q_CLASSINFO("default:ExpBtnBand", "-1")
    Q_CLASSINFO("default:ShowSeparator", "True")
    Q_CLASSINFO("default:ShowCollapseLine", "True")
    Q_CLASSINFO("default:DoubleBufered", "True")
    Q_CLASSINFO("default:SeparatorColor", "clGray")
    Q_CLASSINFO("default:AutoSize", "False")
    Q_CLASSINFO("default:Cursor", "-2")
    Q_CLASSINFO("default:MouseMoveCaret", "False")
    Q_CLASSINFO("default:LineBreakObj", "-1")
public:
    explicit TGutter(QObject *Owner = nullptr);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value, OnLayoutChange); }
    int Width() const { return FWidth; }
    // With AutoSize the width stays the sum of the band widths.
    void SetWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value, OnChange); }
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value);
    // Two pictures side by side: the expanded (left) and the collapsed (right) button. A null
    // image makes the buttons the characters "-" and "+".
    const QImage &ExpandButtons() const { return FExpandButtons; }
    void SetExpandButtons(const QImage &Value);
    // The built-in pictures: 18 x 11, two 9 x 9 boxes with a minus and a plus.
    static QImage DefaultExpandButtons();
    // Picture State (0 expanded, 1 collapsed) with its transparent colour cleared.
    QImage ExpandButton(int State) const;
    TGutterBands *Bands() const { return FBands; }
    void SetBands(TGutterBands *Value);
    TGutterObjects *Objects() const { return FObjects; }
    void SetObjects(TGutterObjects *Value);
    // The band of the expand buttons; -1 (or invalid): the whole gutter.
    int ExpBtnBand() const { return FExpBtnBand; }
    void SetExpBtnBand(int Value) { Store(FExpBtnBand, Value, OnChange); }
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool Value) { Store(FShowSeparator, Value, OnLayoutChange); }
    TPublishedPen *CollapsePen() const { return FCollapsePen; }
    void SetCollapsePen(TPublishedPen *Value);
    bool ShowCollapseLine() const { return FShowCollapseLine; }
    void SetShowCollapseLine(bool Value) { Store(FShowCollapseLine, Value, OnChange); }
    // Stored only: the widget is double-buffered anyway.
    bool DoubleBufered() const { return FDoubleBufered; }
    void SetDoubleBufered(bool Value) { FDoubleBufered = Value; }
    // Pops up on a right click that no object takes.
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }
    TColor SeparatorColor() const { return FSeparatorColor; }
    void SetSeparatorColor(TColor Value) { Store(FSeparatorColor, Value, OnChange); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // The mouse cursor over the gutter outside any band.
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { FCursor = Value; }
    bool MouseMoveCaret() const { return FMouseMoveCaret; }
    void SetMouseMoveCaret(bool Value) { FMouseMoveCaret = Value; }
    // Index in Objects of the object drawn on the continuation sub-lines of wrapped lines.
    int LineBreakObj() const { return FLineBreakObj; }
    void SetLineBreakObj(int Value) { Store(FLineBreakObj, Value, OnChange); }

    // The pixels the gutter takes from the text area: Width, and 2 more for the separator, when
    // shown at all.
    int TextOffset() const { return FVisible && FWidth > 0 ? FWidth + (FShowSeparator ? 2 : 0) : 0; }

    // Left and Right of Band: the sum of the widths before it, plus its own; (0, Width) for -1
    // or an index outside the bands.
    void GetBandBounds(int Band, int &Left, int &Right) const;
    // The band under gutter x-coordinate X; -1 left of 0 or past the last band.
    int BandAt(int X) const;
    // With AutoSize, Width := the sum of the band widths; true when it changed.
    bool UpdateAutoSize();
    // The gutter's MouseMoveCaret and that of the band under X (when there is one).
    bool CanMoveCaret(int X) const;
    // The button rectangle of a line from Top to Bottom; ButtonSize is the size of one button
    // (half the bitmap, or the text extent of "+" without a bitmap).
    QRect GetExpandButtonRect(int Top, int Bottom, QSize ButtonSize) const;
    // The size of one button picture; empty without a bitmap.
    QSize ExpandButtonSize() const;

    void Assign(const TPersistent *Source) override;

    // Set by the control: repaint the gutter; move the text area (Visible, Width, ShowSeparator);
    // repaint the whole control (Objects).
    std::function<void()> OnChange;
    std::function<void()> OnLayoutChange;
    std::function<void()> OnObjectsChange;

private:
    template <class T>
    void Store(T &Field, T Value, const std::function<void()> &Notify)
    {
        if (Field == Value)
            return;
        Field = Value;
        if (Notify)
            Notify();
    }
    void BandsChanged();

    bool FVisible = true;
    int FWidth = 30;
    TColor FColor = clBtnFace;
    QPointer<TImageList> FImages;
    QImage FExpandButtons;
    QImage FButtonPictures[2];
    TGutterBands *FBands;
    TGutterObjects *FObjects;
    int FExpBtnBand = -1;
    bool FShowSeparator = true;
    TPublishedPen *FCollapsePen;
    bool FShowCollapseLine = true;
    bool FDoubleBufered = true;
    QPointer<QMenu> FPopupMenu;
    TColor FSeparatorColor = clGray;
    bool FAutoSize = false;
    int FCursor = -2; // crArrow
    bool FMouseMoveCaret = false;
    int FLineBreakObj = -1;
};
