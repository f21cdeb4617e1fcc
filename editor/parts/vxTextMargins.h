#pragma once
// Vertical margin lines at given columns of an editor control. The first one is the right
// margin, where text breaks with soBreakOnRightMargin.

#include "Collections.h"
#include "vxSyntAnalBlockRules.h" // TPublishedPen

#include <QString>
#include <functional>

class TvxTextMargin : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TPublishedPen *Pen READ Pen WRITE SetPen)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool AllowDrag READ AllowDrag WRITE SetAllowDrag)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:Hint", "''")
    Q_CLASSINFO("default:AllowDrag", "True")
    Q_CLASSINFO("default:Position", "80")
public:
    explicit TvxTextMargin(TCollection *Collection = nullptr);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TPublishedPen *Pen() const { return FPen; }
    void SetPen(TPublishedPen *Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value);
    int Position() const { return FPosition; }
    // For the first margin a change also re-lays out every line.
    void SetPosition(int Value);

    // Copies AllowDrag, Visible, Position, Hint and the pen.
    void Assign(const TPersistent *Source) override;

private:
    bool FVisible = true;
    TPublishedPen *FPen;
    QString FHint;
    bool FAllowDrag = true;
    int FPosition = 80;
};

class TvxTextMargins : public TCollection {
    Q_OBJECT
public:
    explicit TvxTextMargins(QObject *Owner = nullptr);

    TvxTextMargin *Add() { return static_cast<TvxTextMargin *>(TCollection::Add()); }
    TvxTextMargin *Items(int Index) const { return static_cast<TvxTextMargin *>(TCollection::Items(Index)); }

    // Set by the control: any change repaints; a move of the first margin re-lays out.
    std::function<void()> OnChange;
    std::function<void()> OnRightMarginMoved;

protected:
    void Update(TCollectionItem *Item) override;

private:
    friend class TvxTextMargin;
};
