#pragma once
// The gutter of an editor control: the strip left of the text, and the objects it shows per line
// (gutter objects, bookmarks). Drawing and clicks arrive with the gutter's own work; here are the
// settings the text layout reads and the per-line object list.

#include "Collections.h"
#include "TColor.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

// The base of gutter objects and bookmarks: an image shown on one line of the gutter.
class TCustomGutterObject : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Band READ Band WRITE SetBand)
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
    explicit TCustomGutterObject(TCollection *Collection = nullptr);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { Store(FImageIndex, Value); }
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { Store(FHint, Value); }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { Store(FMargin, Value); }
    int Band() const { return FBand; }
    void SetBand(int Value) { Store(FBand, Value); }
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

    // Copies Line, ImageIndex, Margin, Hint, ForeColor, BgColor, SelInvertColors, Name, Cursor.
    void Assign(const TPersistent *Source) override;
    // Whether the object shows on Line.
    virtual bool CheckLine(int ALine) const { return ALine == FLine; }

private:
    template <class T>
    void Store(T &Field, const T &Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed(false);
    }

    int FImageIndex = -1;
    QString FHint;
    int FMargin = -1;
    int FBand = -1;
    TColor FForeColor = clNone;
    TColor FBgColor = clNone;
    bool FSelInvertColors = false;
    int FTag = 0;
    QString FName;
    int FCursor = 0;
    int FLine = -1;
    int FSubLine = -1;
};

class TGutter : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE SetShowSeparator)
    Q_PROPERTY(TColor SeparatorColor READ SeparatorColor WRITE SetSeparatorColor)
    Q_PROPERTY(bool MouseMoveCaret READ MouseMoveCaret WRITE SetMouseMoveCaret)
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:Width", "30")
    Q_CLASSINFO("default:ShowSeparator", "True")
    Q_CLASSINFO("default:SeparatorColor", "clGray")
    Q_CLASSINFO("default:MouseMoveCaret", "False")
public:
    explicit TGutter(QObject *Owner = nullptr) : TPersistent(Owner) {}

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value, OnLayoutChange); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { Store(FWidth, Value, OnLayoutChange); }
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool Value) { Store(FShowSeparator, Value, OnLayoutChange); }
    TColor SeparatorColor() const { return FSeparatorColor; }
    void SetSeparatorColor(TColor Value) { Store(FSeparatorColor, Value, OnChange); }
    bool MouseMoveCaret() const { return FMouseMoveCaret; }
    void SetMouseMoveCaret(bool Value) { FMouseMoveCaret = Value; }

    // The pixels the gutter takes from the text area: Width, and 2 more for the separator, when
    // shown at all.
    int TextOffset() const { return FVisible && FWidth > 0 ? FWidth + (FShowSeparator ? 2 : 0) : 0; }

    void Assign(const TPersistent *Source) override;

    // The objects of the line being painted or clicked (not owned: objects of a collection,
    // bookmarks, or objects a handler made, which the control frees after use).
    QList<QPointer<TCustomGutterObject>> &LineObjects() { return FLineObjects; }

    // Set by the control: repaint the gutter; move the text area (Visible, Width, ShowSeparator).
    std::function<void()> OnChange;
    std::function<void()> OnLayoutChange;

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

    bool FVisible = true;
    int FWidth = 30;
    bool FShowSeparator = true;
    TColor FSeparatorColor = clGray;
    bool FMouseMoveCaret = false;
    QList<QPointer<TCustomGutterObject>> FLineObjects;
};
