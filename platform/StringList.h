#pragma once
// String lists: TStrings (the abstract list protocol) and TStringList (the stored list with
// sorting and duplicate rules). Each string may carry an object pointer the list does not own.
// Streams write a string list under the sub-property Strings (SampleText.Strings = ( ... )).

#include "Collections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Raised by string lists: index errors ("List index out of bounds (N)"), duplicates and
// operations a sorted list forbids.
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

class TStrings : public TPersistent {
    Q_OBJECT
public:
    explicit TStrings(QObject *parent = nullptr) : TPersistent(parent) {}

    virtual int Count() const = 0;
    virtual QString Get(int Index) const = 0;
    virtual void Put(int Index, const QString &S);
    virtual void *GetObject(int Index) const;
    virtual void PutObject(int Index, void *AObject);
    virtual void Insert(int Index, const QString &S) = 0;
    virtual void InsertObject(int Index, const QString &S, void *AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    QString Strings(int Index) const { return Get(Index); }
    QString operator[](int Index) const { return Get(Index); }
    virtual int Add(const QString &S);
    virtual int AddObject(const QString &S, void *AObject);
    void AddStrings(const TStrings *Strings);
    void AddStrings(const QStringList &Strings);
    virtual int IndexOf(const QString &S) const;
    int IndexOfObject(const void *AObject) const;
    virtual void Move(int CurIndex, int NewIndex);
    virtual void Exchange(int Index1, int Index2);
    bool Equals(const TStrings *Strings) const;

    // Lines joined by LineBreak, each line followed by it. SetText splits at CR LF, LF or CR.
    QString Text() const;
    virtual void SetText(const QString &Value);
    const QString &LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString &Value) { FLineBreak = Value; }

    // "Name=Value" lines.
    QString Names(int Index) const;
    QString ValueFromIndex(int Index) const;
    QString Values(const QString &Name) const;
    void SetValue(const QString &Name, const QString &Value);
    int IndexOfName(const QString &Name) const;

    QStringList ToStringList() const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Copies strings and objects of another string list (or a QStringList wrapper of none).
    void Assign(const TPersistent *Source) override;

protected:
    // Compares two strings the way IndexOf and sorting do; ignores case here.
    virtual int CompareStrings(const QString &S1, const QString &S2) const;
    // Told when the first BeginUpdate opens (true) and the last EndUpdate closes (false).
    virtual void SetUpdateState(bool Updating) { Q_UNUSED(Updating); }
    [[noreturn]] void Error(const QString &Message) const;
    [[noreturn]] void IndexError(int Index) const;

private:
    int FUpdateCount = 0;
    QString FLineBreak = QStringLiteral("\r\n");
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    Q_OBJECT
public:
    explicit TStringList(QObject *parent = nullptr) : TStrings(parent) {}

    int Count() const override { return int(FList.size()); }
    QString Get(int Index) const override;
    void Put(int Index, const QString &S) override;
    void *GetObject(int Index) const override;
    void PutObject(int Index, void *AObject) override;
    void Insert(int Index, const QString &S) override;
    void InsertObject(int Index, const QString &S, void *AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    int Add(const QString &S) override;
    int AddObject(const QString &S, void *AObject) override;
    int IndexOf(const QString &S) const override;
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;

    // Binary search of a sorted list: true when found; Index is the position of the (first)
    // equal string, or where S would be inserted.
    virtual bool Find(const QString &S, int &Index) const;
    virtual void Sort();
    void CustomSort(const std::function<int(const TStringList *, int, int)> &Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    int CompareStrings(const QString &S1, const QString &S2) const override;
    void SetUpdateState(bool Updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Entry {
        QString String;
        void *Object = nullptr;
    };
    void InsertItem(int Index, const QString &S, void *AObject);

    QList<Entry> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
};
