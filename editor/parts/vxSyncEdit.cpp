// Synchronous editing: building the word groups of a range, deciding which edits are repeated,
// following the text, and the style entries that show ranges and words.

#include "vxSyncEdit.h"

#include "vxSyntAnalStyles.h"

#include "Collections.h"

#include <QMetaType>

#include <algorithm>
#include <map>

TSyntSyncEdit::TSyntSyncEdit(QObject *Owner)
    : TPersistent(Owner), FSyncRangeStyle(std::make_unique<TSyntaxFormat>()),
      FActiveWordsStyle(std::make_unique<TSyntaxFormat>()), FInactiveWordsStyle(std::make_unique<TSyntaxFormat>())
{
    FSyncRangeStyle->SetFormatType(TSyntaxFormat::ftBackGround);
    FSyncRangeStyle->SetBgColor(TColor(0xE0FFE0));
    FActiveWordsStyle->SetFormatType(TSyntaxFormat::ftBackGround);
    FActiveWordsStyle->SetBorderTypeLeft(TSyntaxFormat::blSolid);
    FActiveWordsStyle->SetBorderTypeTop(TSyntaxFormat::blSolid);
    FActiveWordsStyle->SetBorderTypeRight(TSyntaxFormat::blSolid);
    FActiveWordsStyle->SetBorderTypeBottom(TSyntaxFormat::blSolid);
    FActiveWordsStyle->SetBorderColorLeft(clBlue);
    FActiveWordsStyle->SetBorderColorTop(clBlue);
    FActiveWordsStyle->SetBorderColorRight(clBlue);
    FActiveWordsStyle->SetBorderColorBottom(clBlue);
    FInactiveWordsStyle->SetFormatType(TSyntaxFormat::ftBackGround);
    FInactiveWordsStyle->SetBorderTypeBottom(TSyntaxFormat::blSolid);
    FInactiveWordsStyle->SetBorderColorBottom(clBtnFace);
}

TSyntSyncEdit::~TSyntSyncEdit() = default;

void TSyntSyncEdit::Repaint() const
{
    if (FSite)
        FSite->Repaint();
}

void TSyntSyncEdit::SetEnabled(bool Value)
{
    FEnabled = Value;
    if (!Value)
        Clear();
}

void TSyntSyncEdit::SetSyncRangeStyle(TSyntaxFormat *Value)
{
    if (Value)
        FSyncRangeStyle->Assign(Value);
}

void TSyntSyncEdit::SetActiveWordsStyle(TSyntaxFormat *Value)
{
    if (Value)
        FActiveWordsStyle->Assign(Value);
}

void TSyntSyncEdit::SetInactiveWordsStyle(TSyntaxFormat *Value)
{
    if (Value)
        FInactiveWordsStyle->Assign(Value);
}

void TSyntSyncEdit::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TSyntSyncEdit *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    Clear();
    FSyncRangeStyle->Assign(other->FSyncRangeStyle.get());
    FActiveWordsStyle->Assign(other->FActiveWordsStyle.get());
    FInactiveWordsStyle->Assign(other->FInactiveWordsStyle.get());
    SetEnabled(other->FEnabled);
}

// ---- Ranges ----------------------------------------------------------------------------------------------

std::unique_ptr<TSyncRecord> TSyntSyncEdit::BuildRange(int StartPos, int EndPos) const
{
    const QString &text = FSite->Text();
    const int length = int(text.size());
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, length);
    auto isWord = [&](int At) { return FSite->IsWordChar(text[At]); };

    int at = StartPos;
    // A word the range starts inside is not one of its words.
    if (at > 0 && at < length && isWord(at - 1))
        while (at < EndPos && isWord(at))
            ++at;
    while (at < EndPos && !isWord(at))
        ++at;
    // Case-sensitive and ordered: the groups come out in the order of their words.
    std::map<QString, std::vector<int>> words;
    while (at < EndPos) {
        int end = at;
        while (end < length && isWord(end))
            ++end;
        if (end > EndPos)
            break; // runs past the range
        words[text.mid(at, end - at)].push_back(at);
        at = end;
        while (at < EndPos && !isWord(at))
            ++at;
    }

    auto record = std::make_unique<TSyncRecord>(StartPos, EndPos);
    for (const auto &[word, starts] : words) {
        if (starts.size() < 2)
            continue;
        auto group = std::make_unique<TRangeList>(false);
        for (int start : starts)
            group->Add(std::make_unique<TSyncWord>(start, start + int(word.size()) + 1));
        record->Groups.push_back(std::move(group));
    }
    return record;
}

bool TSyntSyncEdit::AddRange(int StartPos, int EndPos)
{
    if (!FEnabled || !FSite || StartPos >= EndPos)
        return false;
    std::unique_ptr<TSyncRecord> record = BuildRange(StartPos, EndPos);
    for (int i = record->GroupCount() - 1; i >= 0; --i) {
        bool can = true;
        // The answer may have freed the control and this object with it: touch nothing then.
        if (!FSite->AskGroup(record->Group(i), can))
            return false;
        if (!can)
            record->Groups.erase(record->Groups.begin() + i);
    }
    if (record->Groups.empty())
        return false;
    const int start = record->StartPos;
    const int end = record->EndPos;
    FRanges.erase(std::remove_if(FRanges.begin(), FRanges.end(),
                                 [&](const std::unique_ptr<TSyncRecord> &R) { return R->StartPos < end && R->EndPos > start; }),
                  FRanges.end());
    const auto place = std::find_if(FRanges.begin(), FRanges.end(),
                                    [&](const std::unique_ptr<TSyncRecord> &R) { return R->StartPos > start; });
    FRanges.insert(place, std::move(record));
    UpdateActive();
    Repaint();
    return true;
}

bool TSyntSyncEdit::AddSelection()
{
    if (!FSite)
        return false;
    const auto [start, length] = FSite->StreamSelection();
    if (length <= 0 || !AddRange(start, start + length))
        return false;
    FSite->DropSelection();
    Repaint();
    return true;
}

void TSyntSyncEdit::RemoveRange(int Index)
{
    // Any index outside the list is refused, not only one of an empty list.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FRanges.erase(FRanges.begin() + Index);
    FActiveRange = FActiveGroup = -1;
    UpdateActive();
    Repaint();
}

int TSyntSyncEdit::RangeEndingAtLine(int Line) const
{
    if (!FSite || Line < 0 || Line >= FSite->LineCount())
        return -1;
    const int lineStart = FSite->LineStart(Line);
    const int lineEnd = lineStart + FSite->LineSpan(Line);
    for (int i = 0; i < Count(); ++i)
        if (FRanges[size_t(i)]->EndPos > lineStart && FRanges[size_t(i)]->EndPos <= lineEnd)
            return i;
    return -1;
}

void TSyntSyncEdit::Clear()
{
    if (FRanges.empty())
        return;
    FRanges.clear();
    FActiveRange = FActiveGroup = -1;
    Repaint();
}

int TSyntSyncEdit::IndexAt(int Pos) const
{
    for (int i = 0; i < Count(); ++i)
        if (FRanges[size_t(i)]->StartPos <= Pos && Pos <= FRanges[size_t(i)]->EndPos)
            return i;
    return -1;
}

namespace {

// The first word of Group whose EndPos lies after Pos (it holds Pos or follows it), else -1.
// The words of a group follow each other, so their ends rise.
int WordAtOrAfter(const TRangeList &Group, int Pos)
{
    int lo = 0;
    int hi = Group.GetCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Group.GetItems(mid)->EndPos > Pos)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo < Group.GetCount() ? lo : -1;
}

} // namespace

// ---- Edits ---------------------------------------------------------------------------------------------

std::vector<int> TSyntSyncEdit::WordsToChange(int Pos, int Change) const
{
    const int index = Change == 0 ? -1 : IndexAt(Pos);
    if (index < 0)
        return {};
    const TSyncRecord *record = FRanges[size_t(index)].get();
    for (int g = record->GroupCount() - 1; g >= 0; --g) {
        const TRangeList &group = *record->Group(g);
        const int w = WordAtOrAfter(group, Pos);
        if (w < 0)
            continue;
        const TRange *hit = group.GetItems(w);
        if (Pos < hit->StartPos)
            continue;
        if (Change < 0) {
            const int deleteEnd = Pos - Change;
            if (deleteEnd > hit->EndPos - 1)
                return {};
            if (w + 1 < group.GetCount() && deleteEnd > group.GetItems(w + 1)->StartPos)
                return {};
        }
        std::vector<int> offsets;
        for (int i = 0; i < group.GetCount(); ++i)
            offsets.push_back(Pos - hit->StartPos + group.GetItems(i)->StartPos);
        return offsets;
    }
    return {};
}

void TSyntSyncEdit::TextChanged(int Pos, int Count)
{
    // A whole new text comes as Pos -1 with Count 0.
    if (Pos < 0) {
        Clear();
        return;
    }
    if (FRanges.empty() || Count == 0)
        return;
    if (FCollecting) {
        if (Count > 0 && (FInsertions.empty() || Pos <= FInsertions.back().first)) {
            FInsertions.emplace_back(Pos, Count);
            return;
        }
        ApplyInsertions();
    }
    const int deleteEnd = Count < 0 ? Pos - Count : Pos;
    // A range holds an insertion at its end (typing behind its last word), not a deletion there.
    size_t index = 0;
    while (index < FRanges.size() && (FRanges[index]->EndPos < Pos || (Count < 0 && FRanges[index]->EndPos == Pos)))
        ++index;
    if (index < FRanges.size() && FRanges[index]->StartPos <= Pos) {
        TSyncRecord *record = FRanges[index].get();
        if (Count < 0 && deleteEnd > record->EndPos) {
            // The deletion crosses the range's end: it and the ranges it reaches into go.
            size_t last = index;
            while (last < FRanges.size() && FRanges[last]->StartPos < deleteEnd)
                ++last;
            FRanges.erase(FRanges.begin() + std::ptrdiff_t(index), FRanges.begin() + std::ptrdiff_t(last));
        } else {
            record->EndPos += Count;
            for (int g = record->GroupCount() - 1; g >= 0; --g) {
                TRangeList &group = *record->Group(g);
                bool drop = false;
                for (int i = 0; i < group.GetCount() && !drop; ++i) {
                    TRange *word = group.GetItems(i);
                    const int ownEnd = word->EndPos - 1;
                    if (word->EndPos <= Pos)
                        continue;
                    if (word->StartPos > Pos) {
                        if (Count < 0 && deleteEnd > word->StartPos)
                            drop = true; // the deletion ends inside this word
                        else
                            word->StartPos += Count, word->EndPos += Count;
                        continue;
                    }
                    // The word holds Pos.
                    if (Count < 0 && (deleteEnd > ownEnd
                                      || (i + 1 < group.GetCount() && deleteEnd > group.GetItems(i + 1)->StartPos))) {
                        drop = true;
                        continue;
                    }
                    word->EndPos += Count;
                }
                if (drop)
                    record->Groups.erase(record->Groups.begin() + g);
            }
            if (record->Groups.empty())
                FRanges.erase(FRanges.begin() + std::ptrdiff_t(index));
            else
                ++index;
        }
    }
    // Everything behind the change moves with the text.
    while (index < FRanges.size()) {
        TSyncRecord *record = FRanges[index].get();
        if (record->StartPos < Pos) {
            ++index;
            continue;
        }
        if (Count < 0 && record->StartPos < deleteEnd) {
            FRanges.erase(FRanges.begin() + std::ptrdiff_t(index)); // the deletion reaches into it
            continue;
        }
        ++index;
        record->StartPos += Count;
        record->EndPos += Count;
        for (const auto &group : record->Groups)
            for (int i = 0; i < group->GetCount(); ++i) {
                group->GetItems(i)->StartPos += Count;
                group->GetItems(i)->EndPos += Count;
            }
    }
    FActiveRange = std::min(FActiveRange, int(FRanges.size()) - 1);
    if (FActiveRange < 0 || FActiveGroup >= FRanges[size_t(FActiveRange)]->GroupCount())
        FActiveGroup = -1;
}

void TSyntSyncEdit::BeginInsertions()
{
    ApplyInsertions();
    FCollecting = true;
}

void TSyntSyncEdit::EndInsertions()
{
    ApplyInsertions();
    FCollecting = false;
}

void TSyntSyncEdit::ApplyInsertions()
{
    // Made from the last position back, every insertion's position is one of the text before all
    // of them. One by one (TextChanged), the first range whose end is at or after the position
    // holds it when it starts at or before it: its end grows, and of its words the starts and
    // ends after the position move. Every other range at or after the position moves as a whole.
    std::vector<std::pair<int, int>> changes;
    changes.swap(FInsertions);
    if (changes.empty() || FRanges.empty())
        return;
    std::reverse(changes.begin(), changes.end());
    size_t next = 0;
    int shift = 0; // of the insertions before the current range
    for (const auto &record : FRanges) {
        // The insertions this range holds, or that lie before it without being held by an
        // earlier range, in the original text's positions.
        std::vector<std::pair<int, int>> held;
        while (next < changes.size() && changes[next].first <= record->EndPos) {
            if (changes[next].first >= record->StartPos)
                held.push_back(changes[next]);
            else
                shift += changes[next].second;
            ++next;
        }
        int heldTotal = 0;
        for (const auto &change : held)
            heldTotal += change.second;
        for (const auto &group : record->Groups) {
            size_t h = 0;
            int inWord = 0; // of the held insertions before the current boundary
            auto moved = [&](int Value) {
                while (h < held.size() && held[h].first < Value)
                    inWord += held[h++].second;
                return Value + shift + inWord;
            };
            for (int i = 0; i < group->GetCount(); ++i) {
                TRange *word = group->GetItems(i);
                word->StartPos = moved(word->StartPos);
                word->EndPos = moved(word->EndPos);
            }
        }
        record->StartPos += shift;
        record->EndPos += shift + heldTotal;
        shift += heldTotal;
    }
}

void TSyntSyncEdit::Validate()
{
    bool changed = false;
    for (size_t r = FRanges.size(); r-- > 0;) {
        TSyncRecord *record = FRanges[r].get();
        for (int g = record->GroupCount() - 1; g >= 0; --g) {
            const TRangeList &group = *record->Group(g);
            const int size = group.GetItems(0)->GetSize();
            for (int i = 1; i < group.GetCount(); ++i)
                if (group.GetItems(i)->GetSize() != size) {
                    record->Groups.erase(record->Groups.begin() + g);
                    changed = true;
                    break;
                }
        }
        if (record->Groups.empty()) {
            FRanges.erase(FRanges.begin() + std::ptrdiff_t(r));
            changed = true;
        }
    }
    if (changed) {
        FActiveRange = FActiveGroup = -1;
        UpdateActive();
        Repaint();
    }
}

bool TSyntSyncEdit::UpdateActive()
{
    int range = -1;
    int groupIndex = -1;
    if (FSite && !FRanges.empty()) {
        const int caret = FSite->CaretOffset();
        range = IndexAt(caret);
        if (range >= 0) {
            const TSyncRecord *record = FRanges[size_t(range)].get();
            for (int g = 0; g < record->GroupCount() && groupIndex < 0; ++g) {
                const int w = WordAtOrAfter(*record->Group(g), caret);
                if (w >= 0 && record->Group(g)->GetItems(w)->StartPos <= caret)
                    groupIndex = g;
            }
        }
    }
    const bool changed = range != FActiveRange || groupIndex != FActiveGroup;
    FActiveRange = range;
    FActiveGroup = groupIndex;
    return changed;
}

// ---- Painting ------------------------------------------------------------------------------------------

int TSyntSyncEdit::GetStyleEntries(int Pos, TStyleEntries &List) const
{
    size_t index = 0;
    while (index < FRanges.size() && FRanges[index]->EndPos <= Pos)
        ++index;
    if (index == FRanges.size())
        return -1;
    const TSyncRecord *record = FRanges[index].get();
    if (Pos < record->StartPos)
        return record->StartPos;
    AddStyleEntry(List, FSyncRangeStyle.get(), record->StartPos, record->EndPos);
    int next = record->EndPos;
    for (int g = 0; g < record->GroupCount(); ++g) {
        const TRangeList &group = *record->Group(g);
        // The word's own end is EndPos - 1: a position there belongs to the next word.
        const int w = WordAtOrAfter(group, Pos + 1);
        if (w < 0)
            continue;
        const TRange *word = group.GetItems(w);
        if (word->StartPos <= Pos) {
            const bool active = int(index) == FActiveRange && g == FActiveGroup;
            AddStyleEntry(List, active ? FActiveWordsStyle.get() : FInactiveWordsStyle.get(), word->StartPos, word->EndPos - 1);
            next = std::min(next, word->EndPos - 1);
        } else {
            next = std::min(next, word->StartPos);
        }
    }
    return next;
}
