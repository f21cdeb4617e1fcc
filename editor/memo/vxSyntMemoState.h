#pragma once
// The view state of an editor control: the state file the control reads and writes beside a
// document (".esi") or wherever the application keeps it ("state.ini"), and TvxMemoStateStorage,
// which keeps such a state in memory.
//
// The state file is an INI file; which sections and keys it holds is chosen by SaveState:
//   [Editor]       CaretPosX, CaretPosY (ssoCaretPos); SelectMode and either SelRect_Left/Top/
//                  Right/Bottom (column block) or SelStart, SelLength (ssoSelection); WordWrap
//                  (ssoWordWrap); NonPrinted (ssoNonPrinted); TopLine, ScrollPosY, ScrollPosX
//                  (ssoScrollPos); DisableFolding (ssoDisableFolding). Booleans are 1 and 0.
//   [Markers]      0, 1, ...: the marker stack in order, "ScrollPosX;TopLine;CaretX;CaretY;Pos"
//   [Bookmarks]    Bookmark0 .. Bookmark9: the offset of each bookmark, -1 when it is not set
//   [USER_RANGES]  0, 1, ...: "Start;End;Flags;"Style";LineBreakColor;Tag" per user range
// All of it is gathered in memory and written once, atomically: a failed save leaves the previous
// file whole. Values from a file written for an older version of the document are limited to
// the text or dropped.
//
// The control's members that use the file (LoadFromFile, SaveToFile, LoadStateFromFile,
// SaveStateToFile) are declared with the control and implemented in vxSyntMemoState.cpp.

#include "vxBookmarks.h"
#include "vxCollapsedRanges.h"
#include "vxSyntMemoTypes.h"
#include "vxUserRanges.h"

#include "Components.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class TCustomSyntaxMemo;

namespace vxstate {

// The state file beside a document: its extension replaced by ".esi" (added when it has none).
QString StateFileName(const QString &DocumentName);
// Whether a file's own extension is ".esi", in any case.
bool IsStateFileName(const QString &FileName);

// The text form of one marker, and a marker from it (false unless exactly five integers).
QString MarkerToText(const TMarker &Marker);
bool MarkerFromText(const QString &Text, TMarker &Marker);


} // namespace vxstate

class TvxMemoStateStorage : public TComponent {
    Q_OBJECT
public:
    explicit TvxMemoStateStorage(QObject *AOwner = nullptr);
    ~TvxMemoStateStorage() override;

    // From an editor control: its whole view state. From another storage: everything but
    // DisableFolding and the markers. Anything else raises EConvertError ("Cannot assign").
    using TComponent::Assign;
    void Assign(const TPersistent *Source) override;
    void Assign(const QObject *Source);
    // Puts the state into an editor control; anything else raises EConvertError.
    void AssignTo(QObject *Dest) const;
    void AssignTo(TPersistent *Dest) const override;

    QPoint CaretPos() const { return FCaretPos; }
    int ScrollPosX() const { return FScrollPosX; }
    int ScrollPosY() const { return FScrollPosY; }
    TSyntSelectionMode SelectMode() const { return FSelectMode; }
    QRect SelRect() const { return FSelRect; }
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    bool ReplaceMode() const { return FReplaceMode; }
    bool WordWrap() const { return FWordWrap; }
    bool DisableFolding() const { return FDisableFolding; }
    bool Modified() const { return FModified; }
    TUserRanges *UserRanges() const { return FUserRanges; }
    TBookmarks *Bookmarks() const { return FBookmarks; }
    TCollapsedRanges *CollapsedRanges() const { return FCollapsed; }
    const std::vector<std::unique_ptr<TMarker>> &Markers() const { return FMarkers; }

private:
    void AssignFromMemo(const TCustomSyntaxMemo &Memo);
    void AssignFromStorage(const TvxMemoStateStorage &Source);
    void AssignToMemo(TCustomSyntaxMemo &Memo) const;

    QPoint FCaretPos;
    int FScrollPosX = 0;
    int FScrollPosY = 0;
    TSyntSelectionMode FSelectMode = msNone;
    QRect FSelRect;
    int FSelStart = 0;
    int FSelLength = 0;
    bool FReplaceMode = false;
    bool FWordWrap = false;
    bool FDisableFolding = false;
    TUserRanges *FUserRanges;
    TBookmarks *FBookmarks;
    TCollapsedRanges *FCollapsed;
    std::vector<std::unique_ptr<TMarker>> FMarkers;
    bool FModified = false;
};
