// The update bracket, the text primitives and the bookkeeping of every text change: the one shift
// rule applied to everything that holds a position, and the notifications that follow.

#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxCollapsedRanges.h"
#include "vxHorzRuler.h"
#include "vxLineNumbers.h"
#include "vxSyncEdit.h"
#include "vxSyntMemoAutoCase.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"

#include <algorithm>

namespace {

// An offset after an edit of Count characters at Pos.
inline int Shifted(int X, int Pos, int Count)
{
    return X <= Pos ? X : std::max(X + Count, Pos);
}

} // namespace

// ---- Update bracket ----------------------------------------------------------------------------------

void TCustomSyntaxMemo::BeginUpdate()
{
    if (FUpdateCount == 0)
        GetLines()->BeginUndoGroup();
    ++FUpdateCount;
}

void TCustomSyntaxMemo::EndUpdate()
{
    if (FUpdateCount > 1) {
        --FUpdateCount;
        return;
    }
    const bool wasOpen = FUpdateCount == 1;
    FUpdateCount = 0;
    if (wasOpen)
        GetLines()->EndUndoGroup();
    FSyncEditing->Refresh();
    UpdateEditor();
}

void TCustomSyntaxMemo::UpdateEditor()
{
    if (FUpdateCount > 0)
        return;
    UpdateScrollBars();
    UpdateCaret();
    // An edit repaints the lines it changed; a bracket that said nothing repaints the view.
    if (!FlushRepaint())
        viewport()->update();
}

// ---- Primitives ----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::DoInsertText(int Pos, const QString &Text, bool CaretAfter)
{
    FCaretMoved = false;
    if (Text.isEmpty())
        return;
    TSyntMemoStrings *lines = GetLines();
    // The record says where the text really lands (never inside a CR LF, never past the end).
    const int at = lines->InsertionPos(Pos);
    lines->AddUndo(ukInsert, Text, QString(), at, CaretAfter);
    lines->InsertTextAt(Text, at);
}

void TCustomSyntaxMemo::DoDeleteText(int Pos, int Count, bool CaretAfter)
{
    FCaretMoved = false;
    TSyntMemoStrings *lines = GetLines();
    const int length = lines->GetTextLength();
    if (Pos < 0) {
        Count += Pos;
        Pos = 0;
    }
    Count = std::min(Count, length - Pos);
    if (Count <= 0)
        return;
    lines->AddUndo(ukDelete, QString(), lines->GetSubText(Pos + 1, Count), Pos, CaretAfter);
    lines->DeleteText(Pos, Count);
}

bool TCustomSyntaxMemo::DoBeforeInsert(int &Pos, QString &Text)
{
    bool accept = CanInsertText(Pos);
    FOnBeforeInsert.Invoke<TBeforeInsertEvent>(this, Pos, Text, accept);
    return accept;
}

bool TCustomSyntaxMemo::DoBeforeDelete(int &Pos, int &Count)
{
    bool accept = CanDeleteText(Pos, Count);
    FOnBeforeDelete.Invoke<TBeforeDeleteEvent>(this, Pos, Count, accept);
    return accept;
}

void TCustomSyntaxMemo::TrimTrailingBlanks(bool WithUndo)
{
    TSyntMemoStrings *lines = GetLines();
    if (ReadOnly() || lines->GetCount() == 0)
        return;
    {
        TMemoUpdateBracket bracket(this);
        for (int line = lines->GetCount() - 1; line >= 0; --line) {
            const QString text = lines->Get(line);
            int blanks = 0;
            while (blanks < text.size() && IsSpaceChar(text[text.size() - 1 - blanks]))
                ++blanks;
            if (blanks == 0)
                continue;
            const int pos = lines->GetLineStart(line) - 1 + int(text.size()) - blanks;
            if (WithUndo) {
                DoDeleteText(pos, blanks);
            } else {
                // Straight on the storage: the history goes below, and records written only to be
                // dropped would make an unmodified document flicker to modified and back.
                FCaretMoved = false;
                lines->DeleteText(pos, blanks);
            }
        }
    }
    if (!WithUndo)
        lines->ClearUndo();
}

namespace {

// Where a caret at Caret stands after Count characters were inserted (> 0) or deleted (< 0) at Pos
// on Line (both as they are after the change), LineChange lines coming or going: on the same text.
QPoint CaretAfterChange(const TCustomSyntaxMemo &Memo, QPoint Caret, int Pos, int Count, int LineChange, int Line)
{
    // Line and the column of Pos are those after the change; what lies before Pos did not move.
    const int column = Pos - Memo.LineIndex(Line);
    if (Caret.y() < Line || (Caret.y() == Line && Caret.x() <= column))
        return Caret;
    if (Count > 0) {
        if (Caret.y() > Line)
            return QPoint(Caret.x(), Caret.y() + LineChange);
        // On the line of the insertion, behind it: behind the inserted text.
        const int last = Line + LineChange;
        return QPoint(Caret.x() - column + (Pos + Count - Memo.LineIndex(last)), last);
    }
    const int spanned = -LineChange; // line breaks deleted
    if (Caret.y() > Line + spanned)
        return QPoint(Caret.x(), Caret.y() - spanned);
    if (spanned == 0)
        return QPoint(std::max(Caret.x() + Count, column), Line);
    // Inside the deleted stretch (where the stretch ended on the caret's line is no longer known):
    // where the stretch was.
    return QPoint(column, Line);
}

} // namespace

// ---- Text changes --------------------------------------------------------------------------------------

void TCustomSyntaxMemo::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    if (FDestroying)
        return;
    const std::weak_ptr<bool> alive = FAlive;
    FBlockStartMark = -1;
    // The view that edits sets its caret afterwards, inside its update bracket; another view of the
    // same shared text keeps its caret on the text it was on.
    const bool fromOtherView = FUpdateCount == 0 && FTextSource && FTextSource->ClientCount() > 1;
    TMemoUpdateBracket bracket(this);

    if (Pos == -1) {
        FSelStart = 0;
        FSelLength = 0;
        FSelAnchor = 0;
        FSelRect = QRect();
        FScrollPosX = 0;
        FTopLine = 0;
        FTopSubLine = 0;
        ResetAnalysis();
        RepaintView();
    } else {
        const int line = PosToCaret(Pos).y();
        // The text source's analysis has heard of the change from the source itself.
        if (FClientAnalyzer)
            FClientAnalyzer->TextChanged(Pos, Count, line, LineChange);
        if (fromOtherView)
            FCaretPos = CaretAfterChange(*this, FCaretPos, Pos, Count, LineChange, line);
        if (fromOtherView && FSelectionMode == msNormal && LineCount() > 0) {
            // Not this view's edit: its selection stays on its text, as a persistent block does.
            const int start = Shifted(FSelStart, Pos, Count);
            FSelLength = std::max(Shifted(FSelStart + FSelLength, Pos, Count) - start, 0);
            FSelStart = start;
            FSelAnchor = Shifted(FSelAnchor, Pos, Count);
        } else {
            ShiftSelection(Pos, Count, LineChange, line);
        }
        ShiftRecords(Pos, Count, LineChange, line);
        // Lines that came or went move every line under them.
        RepaintLines(line, LineChange != 0 ? -1 : line);
    }
    ShiftSearchMarks(Pos, Count);
    FSyncEditing->TextChanged(Pos, Count);

    if (!ForEachPlugin<IvxTextClient>([&](IvxTextClient *Client) {
            Client->TextChanged(Sender, Pos, Count, LineChange);
            return false;
        }))
        return;
    FOnTextChanged.Invoke<TMemoTextChangedEvent>(this, Pos, Count, LineChange);
    if (alive.expired())
        return;
    if (Pos == -1 || LineChange != 0)
        LineCountChanged();
    DoChange();
}

void TCustomSyntaxMemo::ShiftSelection(int Pos, int Count, int LineChange, int Line)
{
    if (!FSettings.Options.testFlag(soPersistentBlocks) || LineCount() == 0) {
        ResetSelection();
        return;
    }
    if (FSelectionMode == msColumn) {
        if (LineChange != 0 && FSelRect.top() >= Line) {
            const int last = std::max(LineCount() - 1, 0);
            const int top = std::min(FSelRect.top() + LineChange, last);
            const int bottom = std::min(FSelRect.bottom() + LineChange, last);
            FSelRect.setCoords(FSelRect.left(), std::max(top, 0), FSelRect.right(), std::max(bottom, 0));
        }
        return;
    }
    const int start = Shifted(FSelStart, Pos, Count);
    const int end = Shifted(FSelStart + FSelLength, Pos, Count);
    FSelStart = start;
    FSelLength = std::max(end - start, 0);
    FSelAnchor = Shifted(FSelAnchor, Pos, Count);
}

void TCustomSyntaxMemo::ShiftRecords(int Pos, int Count, int LineChange, int Line)
{
    // The layout cache first: what follows may ask for layouts.
    LinesChanged(QPoint(Pos - LineIndex(Line), Line), LineChange, Count);
    // Bookmarks, last first: a removable one in a deleted stretch goes unless a handler keeps it.
    for (int i = FBookmarks->Count() - 1; i >= 0; --i) {
        if (i >= FBookmarks->Count())
            continue;
        TBookmark *bookmark = FBookmarks->Items(i);
        const int at = bookmark->Position();
        if (bookmark->Removable() && Count < 0 && Pos <= at && at < Pos - Count) {
            bool allowDelete = true;
            const QPointer<TBookmark> guard(bookmark);
            FOnDeleteBookmark.Invoke<TBookmarkDeleteEvent>(this, bookmark, allowDelete);
            if (!guard)
                continue;
            if (allowDelete) {
                delete bookmark;
                continue;
            }
        }
        bookmark->SetPosition(Shifted(at, Pos, Count));
    }

    for (const std::unique_ptr<TMarker> &marker : FMarkers)
        marker->Position = Shifted(marker->Position, Pos, Count);

    const int folds = FCollapsed->Count();
    if (FCollapsed->TextChanged(Pos, Count, LineChange)) {
        // An opened fold changes layouts; moved lines only change which lines are hidden.
        if (FCollapsed->Count() != folds) {
            MarkLinesDirty(false);
            RepaintView();
        }
        else
            FVisualIndex.Invalidate();
    }

    // User ranges, last first: a range left with no text is freed. The setters keep the lines.
    for (int i = FUserRanges->Count() - 1; i >= 0; --i) {
        TUserRange *range = FUserRanges->Items(i);
        const int start = Shifted(range->StartPos(), Pos, Count);
        const int end = Shifted(range->EndPos(), Pos, Count);
        if (start >= end) {
            delete range;
            continue;
        }
        if (start != range->StartPos() || LineChange != 0)
            range->SetStartPos(start);
        if (end != range->EndPos() || LineChange != 0)
            range->SetEndPos(end);
    }

    if (FTopLine >= LineCount())
        FTopLine = std::max(LineCount() - 1, 0);
}

void TCustomSyntaxMemo::ShiftSearchMarks(int Pos, int Count)
{
    if (FSearchMarks.GetCount() == 0)
        return;
    if (!FSettings.OptionsEx.testFlag(soKeepSearchMarks) || Pos == -1) {
        FSearchMarks.Clear();
        return;
    }
    // Marks ending at or before Pos keep both ends; the first one that can move is found by
    // binary search, so an edit costs the marks after it, not the whole list.
    int first = FSearchMarks.IndexAtOrBefore(Pos);
    if (first < 0)
        first = 0;
    while (first > 0 && FSearchMarks.GetItems(first - 1)->EndPos > Pos)
        --first;
    const int count = FSearchMarks.GetCount();
    bool emptied = false;
    for (int i = first; i < count; ++i) {
        TRange *mark = FSearchMarks.GetItems(i);
        mark->StartPos = Shifted(mark->StartPos, Pos, Count);
        mark->EndPos = Shifted(mark->EndPos, Pos, Count);
        emptied = emptied || mark->StartPos >= mark->EndPos;
    }
    if (!emptied)
        return;
    // A deletion emptied marks: the marks from the first moved one on are taken off the end of
    // the list and the non-empty ones appended again, in one pass however many went.
    std::vector<std::pair<int, int>> kept;
    kept.reserve(std::size_t(count - first));
    for (int i = first; i < count; ++i) {
        const TRange *mark = FSearchMarks.GetItems(i);
        if (mark->StartPos < mark->EndPos)
            kept.emplace_back(mark->StartPos, mark->EndPos);
    }
    for (int i = count - 1; i >= first; --i)
        FSearchMarks.Delete(i);
    for (const auto &[start, end] : kept)
        FSearchMarks.Add(std::make_unique<TRange>(start, end));
}

void TCustomSyntaxMemo::LineCountChanged()
{
    FLineNumbers->LineCountChanged(LineCount());
    if (!FLineNumbers->AutoSize())
        UpdateLineNumbersWidth();
}

void TCustomSyntaxMemo::ResetAnalysis()
{
    TMemoUpdateBracket bracket(this);
    if (FClientAnalyzer && !FAttachingSource)
        FClientAnalyzer->Clear();
    TPreparedLines prepared = std::move(FPreparedLines);
    FPreparedLines = {};
    if (prepared.Infos.size() == std::size_t(LineCount()) && prepared.Index.LineCount() == LineCount()) {
        // Fresh slots count one visual line each, as the index says, while nothing is folded.
        FLineInfos = std::move(prepared.Infos);
        FVisualIndex = std::move(prepared.Index);
        if (!FSettings.DisableFolding && FCollapsed->HiddenLines().GetCount() != 0)
            FVisualIndex.Invalidate();
        return;
    }
    FLineInfos.clear();
    FLineInfos.resize(std::size_t(LineCount()));
    FVisualIndex.Invalidate();
}

void TCustomSyntaxMemo::ResetDocumentObjects()
{
    FCollapsed->Clear();
    FMarkers.clear();
    FBookmarks->Clear();
    FUserRanges->Clear();
    GetLines()->ClearUndo();
    MarkLinesDirty(false);
}

void TCustomSyntaxMemo::FormatChanged()
{
    CheckMonoFont();
    MarkLinesDirty(true);
    viewport()->update();
    ForEachPlugin<IvxSyntClient>([](IvxSyntClient *Client) {
        Client->FormatChanged();
        return false;
    });
}

void TCustomSyntaxMemo::Finished()
{
    if (FDestroying)
        return;
    MarkLinesDirty(false);
    UpdateCollapsedRanges();
    viewport()->update();
    // A pass that rewrote letter case restarted the analysis: the finish is told after the pass
    // that changes nothing.
    const std::weak_ptr<bool> alive = FAlive;
    if (ApplyChangeCase(*this) || alive.expired())
        return;
    if (!ForEachPlugin<IvxSyntClient>([](IvxSyntClient *Client) {
            Client->Finished();
            return false;
        }))
        return;
    FOnFinishAnalysis.Invoke<TMemoNotifyEvent>(this);
}

void TCustomSyntaxMemo::ViewReached()
{
    if (FDestroying)
        return;
    // The lines painted before their tokens were there are laid out and painted again with them.
    MarkLinesDirty(false);
    viewport()->update();
}

void TCustomSyntaxMemo::DoChange() { FOnChange.Invoke<TMemoNotifyEvent>(this); }

void TCustomSyntaxMemo::DoSelectionChanged() { FOnSelectionChanged.Invoke<TMemoNotifyEvent>(this); }

void TCustomSyntaxMemo::DoScroll()
{
    const std::weak_ptr<bool> alive = FAlive;
    FOnScroll.Invoke<TMemoNotifyEvent>(this);
    if (alive.expired())
        return;
    if (!ForEachPlugin<IvxScrollListener>([](IvxScrollListener *Listener) {
            Listener->ScrollChanged();
            return false;
        }))
        return;
    if (auto *listener = dynamic_cast<IvxScrollListener *>(static_cast<QObject *>(FTextSource.data())))
        listener->ScrollChanged();
}

void TCustomSyntaxMemo::PrepareTo(int Pos)
{
    if (TClientSyntAnalyzer *client = GetClientAnalyzer())
        client->AnalyzeToPosEx(Pos);
    ForEachPlugin<IvxStyleProvider>([Pos](IvxStyleProvider *Provider) {
        Provider->PrepareTo(Pos);
        return false;
    });
}

// ---- Caret notification and scroll position ----------------------------------------------------------

bool TCustomSyntaxMemo::DoCaretPosChanged()
{
    const std::weak_ptr<bool> alive = FAlive;
    FCaretMoved = true;
    bool result = FSyncEditing->CaretPosChanged();
    FHorzRuler->UpdateCurrentPos();
    if (!ForEachPlugin<IvxCaretListener>([&result](IvxCaretListener *Listener) {
            if (result)
                return true;
            result = Listener->CaretPosChanged();
            return result;
        }))
        return false;
    FOnCaretPosChanged.Invoke<TMemoNotifyEvent>(this);
    if (alive.expired())
        return false;
    return result;
}
