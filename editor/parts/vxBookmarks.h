#pragma once
// Bookmarks and markers: the records that remember places in the text and follow its edits.
//
// TBookmark  - one of ten numbered bookmarks, shown in the gutter on the line of its offset.
// TBookmarks - the bookmarks of one control (at most one per number).
// TMarker    - one entry of the marker stack: where the caret and the view were.

#include "vxGutter.h"

#include <QString>
#include <functional>

class TBookmark : public TCustomGutterObject {
    Q_OBJECT
public:
    explicit TBookmark(TCollection *Collection = nullptr);

    // The bookmark number, 0 to 9.
    int BmIndex() const { return FBmIndex; }
    void SetBmIndex(int Value) { FBmIndex = Value; }
    // 0-based character offset. Setting a different value sets Moved; in a control's bookmarks
    // the gutter line follows the offset.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    bool Moved() const { return FMoved; }
    void SetMoved(bool Value) { FMoved = Value; }
    // False: the bookmark is only ever moved, never freed by an edit or a toggle.
    bool Removable() const { return FRemovable; }
    void SetRemovable(bool Value) { FRemovable = Value; }

    // Copies the gutter object's settings and the four fields.
    void Assign(const TPersistent *Source) override;

private:
    int FBmIndex = 0;
    int FPosition = 0;
    bool FMoved = false;
    bool FRemovable = false;
};

class TBookmarks : public TCollection {
    Q_OBJECT
public:
    explicit TBookmarks(QObject *Owner = nullptr);

    TBookmark *Add() { return static_cast<TBookmark *>(TCollection::Add()); }
    TBookmark *Items(int Index) const { return static_cast<TBookmark *>(TCollection::Items(Index)); }
    // The bookmark with that number, or null.
    TBookmark *Find(int BmIndex) const;

    // Set by the control: the text line of an offset (bookmarks keep their gutter line with it).
    std::function<int(int Pos)> LineOfPos;
    // Set by the control: repaint.
    std::function<void()> OnChange;

protected:
    void Update(TCollectionItem *Item) override;
};

class TMarker {
public:
    int ScrollPosX = 0; // horizontal scroll position when dropped
    int TopLine = 0;    // first visible visual line when dropped
    int CaretX = 0;     // caret column
    int CaretY = 0;     // caret line
    int Position = 0;   // 0-based offset of the caret position, shifted with the text

    void Assign(const TMarker &Source) { *this = Source; }
    // The form written into the editor state: the five values, "%d;%d;%d;%d;%d" in field order.
    QString AsText() const;
};
