// Incremental search: the caret follows a search text while the user types it.

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <algorithm>

void TCustomSyntaxMemo::StartIncSearch(int Offset)
{
    if (!hasFocus())
        setFocus();
    FIncSearchActive = true;
    FIncSearchText.clear();
    FIncSearchHit = -1;
    // An empty text starts at 0.
    FIncSearchStart = Offset == -1 ? GetCaretOffset() : std::clamp(Offset, 0, std::max(GetTextLength() - 1, 0));
    FOnIncSearchChange.Invoke<TIncSearchChangeEvent>(this, isStart);
}

void TCustomSyntaxMemo::IncSearch(const QString &Text)
{
    if (!FIncSearchActive)
        return;
    const std::weak_ptr<bool> alive = FAlive;
    if (Text.isEmpty()) {
        // Shortened to nothing: back to where the search started.
        FIncSearchText.clear();
        FIncSearchHit = -1;
        SetCaretOffset(FIncSearchStart);
        ResetSearchMarks();
        FOnIncSearchChange.Invoke<TIncSearchChangeEvent>(this, isStrChange);
        return;
    }
    // Every place the longer text matches, its beginning matches too: typing on cannot find it
    // before the last hit (behind it, backwards), so the search goes on from there instead of
    // running over the whole text again for each letter.
    const bool typedOn = FIncSearchHit >= 0 && Text.size() > FIncSearchText.size() && Text.startsWith(FIncSearchText);
    const int from = typedOn ? FIncSearchHit : FIncSearchStart;
    // The start offset goes in as a 1-based position, as the search has always taken it.
    const int found =
        FindSubStr(GetLines()->GetTextStr(), Text, from + 1, FSettings.IncSearchBack, FSettings.IncSearchIgnoreCase);
    if (found <= 0)
        return;
    const int at = found - 1;
    FIncSearchText = Text;
    FIncSearchHit = at;
    SetCaretOffset(FSettings.IncSearchBack ? at : at + int(Text.size()));
    if (alive.expired())
        return;
    AddSearchMark(at, int(Text.size()), false);
    FOnIncSearchChange.Invoke<TIncSearchChangeEvent>(this, isStrChange);
}

void TCustomSyntaxMemo::StopIncSearch()
{
    if (!FIncSearchActive)
        return;
    FIncSearchActive = false;
    FOnIncSearchChange.Invoke<TIncSearchChangeEvent>(this, isStop);
}

bool TCustomSyntaxMemo::IncSearchKey(int VirtualKey)
{
    constexpr int Back = 8;
    constexpr int Space = 32;
    constexpr int Shift = 16;
    constexpr int Delete = 46;
    if (VirtualKey == Back) {
        if (!FIncSearchText.isEmpty())
            IncSearch(FIncSearchText.left(FIncSearchText.size() - 1));
        return true;
    }
    if (VirtualKey > 0 && VirtualKey <= Delete && VirtualKey != Space && VirtualKey != Shift) {
        StopIncSearch();
        return true;
    }
    return false;
}

void TCustomSyntaxMemo::SetIncSearchBack(bool Value)
{
    if (Value == FSettings.IncSearchBack)
        return;
    FSettings.IncSearchBack = Value;
    StopIncSearch();
}

void TCustomSyntaxMemo::SetIncSearchIgnoreCase(bool Value)
{
    if (Value == FSettings.IncSearchIgnoreCase)
        return;
    FSettings.IncSearchIgnoreCase = Value;
    StopIncSearch();
}
