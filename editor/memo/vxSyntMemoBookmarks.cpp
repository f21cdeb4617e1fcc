// Bookmarks, the marker stack and the jump between the two sides of a block range.

#include "vxSyntMemoControl.h"

#include "vxCommands.h"
#include "vxUserRanges.h"

#include "vxSyntAnalClient.h"

#include <QPointer>

namespace {

// Bookmark numbers run from 0 to 9; GetBookmarkPos, SetBookmark and ToggleBookmark refuse any
// other number without touching the list.
bool IsBookmarkNumber(int Index) { return Index >= 0 && Index <= 9; }

} // namespace

// ---- Bookmarks ----------------------------------------------------------------------------------------

TBookmark *TCustomSyntaxMemo::FindBookmark(int Index) const
{
    return IsBookmarkNumber(Index) ? FBookmarks->Find(Index) : nullptr;
}

// An unset bookmark and a number out of range both give -1, which leaves 0 free as a real
// position: the start of the text.
int TCustomSyntaxMemo::GetBookmarkPos(int Index) const
{
    const TBookmark *bookmark = FindBookmark(Index);
    return bookmark ? bookmark->Position() : -1;
}

// A number is used once: a bookmark that already has it is moved without asking the handler. Only
// a new one is offered to FOnSetBookmark, which may refuse it.
void TCustomSyntaxMemo::SetBookmark(int Index, int Offset)
{
    if (!IsBookmarkNumber(Index))
        return;
    if (TBookmark *existing = FBookmarks->Find(Index)) {
        existing->SetPosition(Offset);
        viewport()->update();
        return;
    }
    TBookmark *bookmark = FBookmarks->Add();
    bookmark->SetBmIndex(Index);
    bookmark->SetPosition(Offset);
    bookmark->SetRemovable(true);
    bool accept = true;
    // The handler may delete the bookmark or the memo itself. The QPointer turns null in the first
    // case, the weak pointer expires in the second, and after that no member may be touched.
    const QPointer<TBookmark> guard(bookmark);
    const std::weak_ptr<bool> alive = FAlive;
    FOnSetBookmark.Invoke<TSetBookmarkEvent>(this, bookmark, accept);
    if (alive.expired())
        return;
    if (!accept) {
        // Deleting a null pointer does nothing, so a handler that refused the bookmark and also
        // freed it causes no second delete.
        delete guard.data();
        return;
    }
    viewport()->update();
}

void TCustomSyntaxMemo::GotoBookmark(int Index)
{
    const TBookmark *bookmark = FindBookmark(Index);
    if (!bookmark)
        return;
    // The caret moves first because PlayAnimation takes its place from FCaretPos.
    SetCaretOffset(bookmark->Position());
    PlayAnimation(FAnimation->BookmarkAnim());
}

// There are three outcomes: an unset number is set at the caret, a bookmark on another line is
// moved to the caret, and one on the caret's own line is deleted or, if that is not allowed, moved
// to the caret's column.
void TCustomSyntaxMemo::ToggleBookmark(int Index)
{
    if (!IsBookmarkNumber(Index))
        return;
    TBookmark *bookmark = FBookmarks->Find(Index);
    const int caret = GetCaretOffset();
    if (!bookmark) {
        SetBookmark(Index, caret);
        return;
    }
    if (bookmark->Line() == FCaretPos.y()) {
        // The bookmark's own flag is the answer the handler starts from, and the handler can turn
        // it either way.
        bool allowDelete = bookmark->Removable();
        const QPointer<TBookmark> guard(bookmark);
        const std::weak_ptr<bool> alive = FAlive;
        FOnDeleteBookmark.Invoke<TSetBookmarkEvent>(this, bookmark, allowDelete);
        if (alive.expired() || !guard)
            return;
        if (allowDelete)
            delete guard.data();
        else
            bookmark->SetPosition(caret);
    } else {
        bookmark->SetPosition(caret);
    }
    viewport()->update();
}

void TCustomSyntaxMemo::ClearBookmarks()
{
    if (FBookmarks->Count() == 0)
        return;
    FBookmarks->Clear();
    viewport()->update();
}

// ---- Markers ------------------------------------------------------------------------------------------

TMarker *TCustomSyntaxMemo::DropMarker(QPoint Caret)
{
    // The marker keeps the place twice, as line and column and as a text offset. Edits shift only
    // the offset (ShiftRecords), and RestoreMarker chooses between the two by soFloatMarkers.
    auto marker = std::make_unique<TMarker>();
    marker->ScrollPosX = FScrollPosX;
    marker->TopLine = GetTopVisualLine();
    marker->CaretX = Caret.x();
    marker->CaretY = Caret.y();
    marker->Position = CaretToPos(Caret);
    FMarkers.push_back(std::move(marker));
    return FMarkers.back().get();
}

void TCustomSyntaxMemo::PlaceMarker(QPoint Caret)
{
    DropMarker(Caret);
    viewport()->update();
    PlayAnimation(FAnimation->MarkerAnim());
}

void TCustomSyntaxMemo::RestoreMarker(const TMarker &Marker)
{
    // A copy: the marker may be the stack's, which the caret move does not touch, but callers
    // free it right after.
    const TMarker marker = Marker;
    // The scroll position is restored before the caret, so that the caret move scrolls again only
    // if the caret would be out of view.
    SetScrollPosX(marker.ScrollPosX);
    SetTopVisualLine(marker.TopLine);
    if (FSettings.Options.testFlag(soFloatMarkers))
        SetCaretOffset(marker.Position);
    else
        SetCaretPos(QPoint(marker.CaretX, marker.CaretY));
}

bool TCustomSyntaxMemo::CollectMarker()
{
    if (FMarkers.empty())
        return false;
    // The value is copied because pop_back frees the marker. The stack is already shortened when
    // the caret move runs its handlers.
    const TMarker marker = *FMarkers.back();
    FMarkers.pop_back();
    RestoreMarker(marker);
    viewport()->update();
    PlayAnimation(FAnimation->MarkerAnim());
    return true;
}

// Exchanges the caret's place with the top marker and leaves the stack's depth as it was. With
// markers A, B and the caret at C, the stack becomes A, C and the caret goes to B; a second swap
// leads back to C.
bool TCustomSyntaxMemo::SwapMarker()
{
    if (FMarkers.empty())
        return false;
    const TMarker previous = *FMarkers.back();
    FMarkers.pop_back();
    // This has to come before RestoreMarker, which changes the caret and the scroll position that
    // DropMarker records.
    DropMarker(FCaretPos);
    RestoreMarker(previous);
    viewport()->update();
    PlayAnimation(FAnimation->MarkerAnim());
    return true;
}

void TCustomSyntaxMemo::PlayAnimation(TAnimationType Type)
{
    if (Type == ::atNone || !FAnimation->Enabled())
        return;
    // At the bottom of the caret's line.
    const QPoint centre = CaretPosToPixel(FCaretPos) + QPoint(0, GetSubLineHeightAt(FCaretPos) - 1);
    FAnimation->Start(centre, Type);
}

TUserRange *TCustomSyntaxMemo::UserRangeAtCaret() const
{
    if (HasSelection())
        return FUserRanges->FindRange(FSelStart, FSelLength);
    return FUserRanges->RangeAtPos(GetCaretOffset());
}

// ---- Range jump ---------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::JumpToMatchingRangeSide()
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client)
        return false;
    const int caret = GetCaretOffset();
    const int tokens = client->GetTokenCount();
    for (int i = 0; i < client->GetRangeCount(); ++i) {
        const TTextRange *range = client->GetRanges(i);
        // Ranges refer to tokens by index. One with a negative index, or an index past the tokens
        // present, lacks a side to jump to and is passed over.
        if (range->EndIdx < 0 || range->StartIdx < 0 || range->EndIdx >= tokens || range->StartIdx >= tokens)
            continue;
        const TSyntToken *start = client->GetTokens(range->StartIdx);
        const TSyntToken *end = client->GetTokens(range->EndIdx);
        int target = -1;
        // Both ends of a token count, so a caret just behind it still matches. With sides at 10 to
        // 11 and 30 to 31, a caret at 11 goes to 30 and one at 31 goes to 10. The first matching
        // range in list order wins.
        if (start->StartPos <= caret && caret <= start->EndPos)
            target = end->StartPos;
        else if (end->StartPos <= caret && caret <= end->EndPos)
            target = start->StartPos;
        // The test is against -1 rather than for a positive value, since offset 0 is a valid
        // target.
        if (target >= 0) {
            SetCaretOffset(target);
            return true;
        }
    }
    return false;
}

// ---- Commands -----------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::RunBookmarkCommand(int Command, const QVariant &Data)
{
    // The command ids of each group must stay consecutive and in order, because the bookmark
    // number is the distance from the group's first id.
    if (Command >= cmdGotoBookmark0 && Command <= cmdGotoBookmark9) {
        GotoBookmark(Command - cmdGotoBookmark0);
        return true;
    }
    if (Command >= cmdToggleBookmark0 && Command <= cmdToggleBookmark9) {
        ToggleBookmark(Command - cmdToggleBookmark0);
        return true;
    }
    switch (Command) {
    case cmdDropMarker:
        // The type is compared exactly because canConvert also accepts other types, such as
        // QPointF. Without a real QPoint the marker goes to the caret.
        PlaceMarker(Data.canConvert<QPoint>() && Data.userType() == QMetaType::QPoint ? Data.toPoint() : FCaretPos);
        return true;
    case cmdCollectMarker:
        // The result is dropped on purpose: true here means that the command was recognised, even
        // when the stack was empty.
        CollectMarker();
        return true;
    case cmdSwapMarker:
        SwapMarker();
        return true;
    case cmdMatchBracket:
        JumpToMatchingRangeSide();
        return true;
    case cmdIncrementalSearch:
        StartIncSearch(-1);
        return true;
    default:
        return false;
    }
}

bool TCustomSyntaxMemo::BookmarkCommandEnabled(int Command, bool &Known)
{
    Known = true;
    if (Command >= cmdGotoBookmark0 && Command <= cmdGotoBookmark9)
        return FindBookmark(Command - cmdGotoBookmark0) != nullptr;
    if (Command == cmdCollectMarker || Command == cmdSwapMarker)
        return !FMarkers.empty();
    // Toggling, dropping a marker and bracket matching also end here, although RunBookmarkCommand
    // runs them: their state is left to the caller, and the returned false means nothing while
    // Known is false.
    Known = false;
    return false;
}
