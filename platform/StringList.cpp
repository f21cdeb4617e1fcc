/*
 * Implements an editable list of strings with a pointer beside each, first as logic over Get,
 * Count, Insert, Delete and Clear, then as an array-backed list that can be kept sorted.
 * Multi-step edits are bracketed by BeginUpdate and EndUpdate, and the nested count lets the
 * outermost pair alone report, so a listener hears one changing and one changed call per edit.
 * While sorted, Add looks up the place with Find, and Put, Insert and Move are refused since they
 * could break the order. Index errors are thrown before the array is touched.
 */
#include "StringList.h"

#include <algorithm>

// ---- TStrings ----

void TStrings::Put(int Index, const QString &S)
{
    void *object = GetObject(Index);
    BeginUpdate();
    try {
        Delete(Index);
        InsertObject(Index, S, object);
    } catch (...) {
        // The count must come down on failure too; left raised, it would silence the change events
        // for good.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void *TStrings::GetObject(int Index) const
{
    Q_UNUSED(Index);
    return nullptr;
}

void TStrings::PutObject(int Index, void *AObject)
{
    Q_UNUSED(Index);
    Q_UNUSED(AObject);
}

void TStrings::InsertObject(int Index, const QString &S, void *AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::Add(const QString &S)
{
    const int index = Count();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const QString &S, void *AObject)
{
    const int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::AddStrings(const TStrings *Strings)
{
    BeginUpdate();
    try {
        for (int i = 0; i < Strings->Count(); ++i)
            AddObject(Strings->Get(i), Strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const QStringList &Strings)
{
    BeginUpdate();
    try {
        for (const QString &s : Strings)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const QString &S) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const void *AObject) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    if (NewIndex < 0 || NewIndex >= Count())
        IndexError(NewIndex);
    const QString s = Get(CurIndex);
    void *object = GetObject(CurIndex);
    BeginUpdate();
    try {
        // NewIndex counts positions after the removal: moving 0 to 2 in a, b, c first leaves b, c
        // and then inserts a at 2, giving b, c, a.
        Delete(CurIndex);
        InsertObject(NewIndex, s, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int Index1, int Index2)
{
    const QString s1 = Get(Index1), s2 = Get(Index2);
    void *o1 = GetObject(Index1);
    void *o2 = GetObject(Index2);
    BeginUpdate();
    try {
        // Put keeps the object already at its index, so each object is set separately; both pairs
        // were read beforehand because the first Put overwrites one of them.
        Put(Index1, s2);
        PutObject(Index1, o2);
        Put(Index2, s1);
        PutObject(Index2, o1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Compares exactly, case included, unlike IndexOf, and ignores the objects. A null list equals
// nothing.
bool TStrings::Equals(const TStrings *Strings) const
{
    if (!Strings || Strings->Count() != Count())
        return false;
    for (int i = 0, n = Count(); i < n; ++i)
        if (Get(i) != Strings->Get(i))
            return false;
    return true;
}

QString TStrings::Text() const
{
    QString result;
    for (int i = 0, n = Count(); i < n; ++i) {
        result += Get(i);
        result += FLineBreak;
    }
    return result;
}

void TStrings::SetText(const QString &Value)
{
    BeginUpdate();
    try {
        Clear();
        qsizetype start = 0;
        const qsizetype n = Value.size();
        // A line ends at \r, \n or the pair \r\n: the text a\r\n\nb gives a, an empty string and
        // b. A break at the very end adds no empty string, so a\n gives just a.
        while (start < n) {
            qsizetype end = start;
            while (end < n && Value[end] != u'\r' && Value[end] != u'\n')
                ++end;
            Add(Value.mid(start, end - start));
            if (end < n && Value[end] == u'\r')
                ++end;
            if (end < n && Value[end] == u'\n')
                ++end;
            start = end;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::Names(int Index) const
{
    const QString s = Get(Index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.left(eq);
}

QString TStrings::ValueFromIndex(int Index) const
{
    const QString s = Get(Index);
    // The first = divides the line, so a=b=c has the name a and the value b=c. A line without one
    // has neither.
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.mid(eq + 1);
}

QString TStrings::Values(const QString &Name) const
{
    const int index = IndexOfName(Name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

// An empty Value removes the line, so this never stores a bare Name=.
void TStrings::SetValue(const QString &Name, const QString &Value)
{
    const int index = IndexOfName(Name);
    if (!Value.isEmpty()) {
        const QString line = Name + u'=' + Value;
        if (index < 0)
            Add(line);
        else
            Put(index, line);
    } else if (index >= 0) {
        Delete(index);
    }
}

int TStrings::IndexOfName(const QString &Name) const
{
    for (int i = 0, n = Count(); i < n; ++i) {
        const QString s = Get(i);
        const qsizetype eq = s.indexOf(u'=');
        // Lines without = are passed over even when the whole line equals Name.
        if (eq >= 0 && CompareStrings(s.left(eq), Name) == 0)
            return i;
    }
    return -1;
}

QStringList TStrings::ToStringList() const
{
    QStringList result;
    result.reserve(Count());
    for (int i = 0, n = Count(); i < n; ++i)
        result.append(Get(i));
    return result;
}

void TStrings::BeginUpdate()
{
    // Reported before the count rises, because TStringList::Changing stays silent at any count but
    // 0. EndUpdate lowers the count first for the same reason.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::Assign(const TPersistent *Source)
{
    const auto *source = qobject_cast<const TStrings *>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a list to itself must stop here, as Clear would empty the source before it was
    // copied.
    if (source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const QString &S1, const QString &S2) const
{
    return S1.compare(S2, Qt::CaseInsensitive);
}

void TStrings::Error(const QString &Message) const
{
    // Throws, so code after a failed check does not run; the index tests and the dupError case in
    // Add count on it.
    throw EStringListError(Message);
}

void TStrings::IndexError(int Index) const
{
    Error(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// ---- TStringList ----

QString TStringList::Get(int Index) const
{
    if (Index < 0 || Index >= FList.size())
        IndexError(Index);
    return FList[Index].String;
}

void TStringList::Put(int Index, const QString &S)
{
    // A new string could belong elsewhere in the order. PutObject has no such test because objects
    // play no part in it.
    if (FSorted)
        Error(QStringLiteral("Operation not allowed on sorted list"));
    if (Index < 0 || Index >= FList.size())
        IndexError(Index);
    Changing();
    FList[Index].String = S;
    Changed();
}

void *TStringList::GetObject(int Index) const
{
    if (Index < 0 || Index >= FList.size())
        IndexError(Index);
    return FList[Index].Object;
}

void TStringList::PutObject(int Index, void *AObject)
{
    if (Index < 0 || Index >= FList.size())
        IndexError(Index);
    Changing();
    FList[Index].Object = AObject;
    Changed();
}

void TStringList::Insert(int Index, const QString &S)
{
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const QString &S, void *AObject)
{
    if (FSorted)
        Error(QStringLiteral("Operation not allowed on sorted list"));
    if (Index < 0 || Index > FList.size())
        IndexError(Index);
    InsertItem(Index, S, AObject);
}

void TStringList::Delete(int Index)
{
    if (Index < 0 || Index >= FList.size())
        IndexError(Index);
    Changing();
    FList.removeAt(Index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list raises no change events.
    if (FList.isEmpty())
        return;
    Changing();
    FList.clear();
    Changed();
}

int TStringList::Add(const QString &S)
{
    int index = Count();
    // Find sets index even when it returns false: adding b to sorted a, c gives 1. Unsorted, index
    // stays at Count and duplicates are not looked for, whatever FDuplicates says.
    if (FSorted && Find(S, index)) {
        switch (FDuplicates) {
        case dupIgnore:
            return index;
        case dupError:
            Error(QStringLiteral("String list does not allow duplicates"));
        case dupAccept:
            break;
        }
    }
    InsertItem(index, S, nullptr);
    return index;
}

int TStringList::AddObject(const QString &S, void *AObject)
{
    const int before = Count();
    const int index = Add(S);
    if (Count() > before) // an ignored duplicate keeps the object it had
        PutObject(index, AObject);
    return index;
}

int TStringList::IndexOf(const QString &S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int index = 0;
    return Find(S, index) ? index : -1;
}

void TStringList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= FList.size())
        IndexError(Index1);
    if (Index2 < 0 || Index2 >= FList.size())
        IndexError(Index2);
    Changing();
    FList.swapItemsAt(Index1, Index2);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex)
{
    // Checked before anything changes, so that a refused move never loses the string.
    if (CurIndex < 0 || CurIndex >= FList.size())
        IndexError(CurIndex);
    if (NewIndex < 0 || NewIndex >= FList.size())
        IndexError(NewIndex);
    if (CurIndex == NewIndex)
        return;
    if (FSorted)
        Error(QStringLiteral("Operation not allowed on sorted list"));
    Changing();
    FList.move(CurIndex, NewIndex);
    Changed();
}

// Binary search that needs the list in CompareStrings order; on a miss Index is where S would go.
// An equal entry moves high below mid. Unless duplicates are accepted, low = mid then ends the
// loop at that entry; otherwise the search goes on to the left for the first equal one, so b in a,
// b, b, c gives 1.
bool TStringList::Find(const QString &S, int &Index) const
{
    bool found = false;
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(FList[mid].String, S);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != dupAccept)
                    low = mid;
            }
        }
    }
    Index = low;
    return found;
}

void TStringList::Sort()
{
    CustomSort([](const TStringList *list, int a, int b) {
        return list->CompareStrings(list->FList[a].String, list->FList[b].String);
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList *, int, int)> &Compare)
{
    if (FSorted || FList.size() < 2)
        return;
    Changing();
    // Sort a permutation so that Compare can keep using indexes into the unsorted list.
    QList<int> order(FList.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps equal entries in their former order. For c, a, b the permutation
    // becomes 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
    QList<Entry> sorted;
    sorted.reserve(FList.size());
    for (int i : order)
        sorted.append(FList[i]);
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Sort has to come before FSorted is set, as CustomSort returns at once for a sorted list.
    // Turning sorting off leaves the order as it is.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    // The old order may be wrong under the new rule, and Find could then miss entries. FSorted is
    // lowered for the moment so that Sort does its work.
    if (FSorted) {
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

int TStringList::CompareStrings(const QString &S1, const QString &S2) const
{
    return S1.compare(S2, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed()
{
    // Inside an update the call is swallowed; the outermost EndUpdate reports once for all of
    // them.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

// Checks nothing: the caller has settled the index and, for a sorted list, the right place.
void TStringList::InsertItem(int Index, const QString &S, void *AObject)
{
    Changing();
    FList.insert(Index, Entry{S, AObject});
    Changed();
}
