#pragma once
// Synchronous editing of one editor control: inside a marked range, every word that occurs at
// least twice forms a group, and an edit inside one occurrence is repeated in all of them as one
// undo step. The control offers every edit here first (its SyncEditChange), reports every text
// change and caret move, and asks for the style entries that show the ranges and their words.

#include "Components.h"

#include "vxLists.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TStyleEntries;
class TSyntaxFormat;

// What synchronous editing reads of the control and asks of it; the control fills it in. Without
// one (a free-standing set of settings) no range can be added.
struct TSyncEditSite {
    // The whole text and the word-character test.
    std::function<const QString &()> Text;
    std::function<bool(QChar C)> IsWordChar;
    // The lines: their number, and the offset and length (with its break) of one.
    std::function<int()> LineCount;
    std::function<int(int Line)> LineStart;
    std::function<int(int Line)> LineSpan;
    std::function<int()> CaretOffset;
    // The stream selection as (start, length); length 0 for none and for a column block.
    std::function<std::pair<int, int>()> StreamSelection;
    std::function<void()> DropSelection;
    // Whether Group may be linked (Can, true on entry); false when the control went meanwhile.
    std::function<bool(TRangeList *Group, bool &Can)> AskGroup;
    std::function<void()> Repaint;
};

// One occurrence of a linked word. EndPos lies one past the character behind the word, so that a
// position right behind the word still belongs to it (typing there extends the word).
class TSyncWord : public TRange {
public:
    using TRange::TRange;
};

// One synchronous range [StartPos, EndPos) with its groups of equal words, each group in text
// order and holding at least two words; the groups are ordered by their word.
class TSyncRecord : public TRange {
public:
    using TRange::TRange;
    int GroupCount() const { return int(Groups.size()); }
    TRangeList *Group(int Index) const { return Groups[size_t(Index)].get(); }
    std::vector<std::unique_ptr<TRangeList>> Groups;
};

class TSyntSyncEdit : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TSyntaxFormat *SyncRangeStyle READ SyncRangeStyle WRITE SetSyncRangeStyle)
    Q_PROPERTY(TSyntaxFormat *ActiveWordsStyle READ ActiveWordsStyle WRITE SetActiveWordsStyle)
    Q_PROPERTY(TSyntaxFormat *InactiveWordsStyle READ InactiveWordsStyle WRITE SetInactiveWordsStyle)
    Q_CLASSINFO("default:Enabled", "True")
public:
    explicit TSyntSyncEdit(QObject *Owner = nullptr);
    ~TSyntSyncEdit() override;
    // Puts the ranges on a control's text.
    void SetSite(TSyncEditSite Site) { FSite = std::move(Site); }

    // False drops every range.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // The setters copy into the owned styles.
    TSyntaxFormat *SyncRangeStyle() const { return FSyncRangeStyle.get(); }
    void SetSyncRangeStyle(TSyntaxFormat *Value);
    TSyntaxFormat *ActiveWordsStyle() const { return FActiveWordsStyle.get(); }
    void SetActiveWordsStyle(TSyntaxFormat *Value);
    TSyntaxFormat *InactiveWordsStyle() const { return FInactiveWordsStyle.get(); }
    void SetInactiveWordsStyle(TSyntaxFormat *Value);

    // Links the repeated words of [StartPos, EndPos); OnCanSyncEdit may refuse groups. False when
    // no group is left; otherwise ranges overlapping it are replaced.
    bool AddRange(int StartPos, int EndPos);
    // AddRange over the stream selection, which is dropped on success.
    bool AddSelection();
    // Raises the list error "List index out of bounds (%d)" for an index outside the ranges.
    void RemoveRange(int Index);
    // The first range whose end lies on Line (after its start, at most behind its line break).
    int RangeEndingAtLine(int Line) const;
    void Clear();
    int Count() const { return int(FRanges.size()); }
    TSyncRecord *Ranges(int Index) const { return FRanges[size_t(Index)].get(); }
    // The range holding Pos (its end counts), else -1.
    int IndexAt(int Pos) const;
    int ActiveRange() const { return FActiveRange; }
    int ActiveGroup() const { return FActiveGroup; }

    // Where an edit at Pos (Change < 0: -Change characters deleted; > 0 inserted) must be repeated:
    // the same relative offset in every word of the group hit. Empty: not a synchronous edit.
    std::vector<int> WordsToChange(int Pos, int Change) const;
    // Keeps the offsets up to date after Count characters were inserted (> 0) or deleted (< 0)
    // at Pos; Pos -1 (a whole new text) drops every range.
    void TextChanged(int Pos, int Count);
    // Between these, insertions from the last occurrence back are collected and applied to the
    // ranges in one pass at the end: one by one, each would move every word behind it.
    void BeginInsertions();
    void EndInsertions();
    // Drops the groups whose words no longer have one length, and the ranges left without groups.
    void Validate();
    // The range and group holding the caret; true when either changed (repaint all).
    bool UpdateActive();
    // Style entries at Pos and the next offset where they change (-1 none).
    int GetStyleEntries(int Pos, TStyleEntries &List) const;

    // The control's notifications.
    bool CaretPosChanged() { return UpdateActive(); }
    void Refresh() { Validate(); }

    // From another TSyntSyncEdit: the ranges are dropped, the styles and Enabled copied.
    void Assign(const TPersistent *Source) override;

private:
    std::unique_ptr<TSyncRecord> BuildRange(int StartPos, int EndPos) const;
    void Repaint() const;
    void ApplyInsertions();

    std::optional<TSyncEditSite> FSite;
    bool FEnabled = true;
    std::unique_ptr<TSyntaxFormat> FSyncRangeStyle;
    std::unique_ptr<TSyntaxFormat> FActiveWordsStyle;
    std::unique_ptr<TSyntaxFormat> FInactiveWordsStyle;
    std::vector<std::unique_ptr<TSyncRecord>> FRanges;
    int FActiveRange = -1;
    int FActiveGroup = -1;
    bool FCollecting = false;
    // Insertions (position, count) in the order made, positions never rising.
    std::vector<std::pair<int, int>> FInsertions;
};
