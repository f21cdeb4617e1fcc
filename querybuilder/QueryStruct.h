#pragma once
// The in-memory model of one SELECT statement: select list, FROM list with joins, WHERE and HAVING
// condition trees, GROUP BY and ORDER BY. A class owns what it creates and the items of its owning
// lists; every other pointer (tables and columns of the metadata cache, links between entries)
// is a plain reference that is never freed through it.

#include "MetaData.h"
#include "SQLDialect.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// A list that owns its items: deleting, replacing or dropping an item frees it.
template <typename T>
class TOwningList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T *GetItem(int index) const { return FItems[static_cast<size_t>(index)].get(); }
    T *operator[](int index) const { return GetItem(index); }
    int IndexOf(const T *item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    T *Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    T *Insert(int index, std::unique_ptr<T> item)
    {
        index = std::clamp(index, 0, Count());
        return FItems.insert(FItems.begin() + index, std::move(item))->get();
    }
    // Puts item at index; the item that was there is freed.
    void SetItem(int index, std::unique_ptr<T> item) { FItems[static_cast<size_t>(index)] = std::move(item); }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Remove(const T *item)
    {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
    }
    // Takes an item out without freeing it.
    std::unique_ptr<T> Extract(int index)
    {
        auto item = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        return item;
    }
    // Takes all items out without freeing them, in their order; the list is left empty.
    std::vector<std::unique_ptr<T>> TakeAll() { return std::exchange(FItems, {}); }
    // Exchanges two items in place; both stay owned.
    void Exchange(int a, int b) { std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]); }
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TFromListItem;
class TSelectListItem;
class TOrderByItem;
class TCriterion;
class TSelect;

class TExpression {
public:
    QString Text;      // as written, trimmed; the bare column name when Column is set
    QString Aggregate; // function written around the expression, e.g. SUM
    TColumn *Column = nullptr;
    TFromListItem *FromItem = nullptr;
};

class TSelectListItem {
public:
    void SetOrderByItem(TOrderByItem *entry) { OrderByItem = entry; }

    QString Alias;
    TExpression Expression;
    TOrderByItem *OrderByItem = nullptr;

    // How an entry without an alias stood in the statement it was read from. The server names such
    // a column by its text exactly as written (blanks, spelling, qualification), and PHP code
    // fetches it by that name, so the writer gives the text back while the entry is still what
    // was read: Written tells, being what the writer made of the entry then.
    struct TAsRead {
        QString Text;            // the entry as written; empty when the written form keeps its name
        QString Written;         // the writer's text of the entry when it was read; empty: not read
        bool BareColumn = false; // the column in Text is named without its table
        bool EmptyAlias = false; // read with AS '': the column's name is empty
    } AsRead;
};

class TFromListItem {
public:
    TFromListItem(QString alias, TDataTable *table) : Table(table), Alias(std::move(alias)) {}
    void SetOnCriterion(std::unique_ptr<TCriterion> criterion);
    // Name that qualifies the entry's columns: the alias, else the table's name.
    QString Name() const { return Alias.isEmpty() ? Table->Name : Alias; }

    TIntegerArray JoinKeywords;
    std::unique_ptr<TCriterion> OnCriterion;
    TDataTable *Table;
    QString Alias;
    // The columns of a JOIN ... USING (a, b) in place of an ON condition, as written.
    QStringList UsingColumns;
    // Index hints written after the table (USE INDEX (i), FORCE KEY FOR JOIN (i) ...), verbatim.
    QString IndexHints;
};

class TOrderByItem {
public:
    void SetSelectItem(TSelectListItem *item);

    bool Descending = false;
    TSelectListItem *SelectItem = nullptr;
    TExpression Expression;
};

using TCriteria = TOwningList<TCriterion>;

int VisibleCount(const TCriteria &criteria);
TCriterion *GetVisibleItem(const TCriteria &criteria, int n);

class TCriterion {
public:
    // KindXor: conditions joined by XOR, which binds between AND and OR.
    enum : quint8 { KindSimple = 0, KindAnd = 1, KindOr = 2, KindXor = 3 };

    TCriterion *GetEffective();
    bool IsLeaf() const { return VisibleCount(Children) == 0; }

    bool Negated = false;
    bool Hidden = false;
    QString Operator;
    quint8 Kind = KindSimple;
    TCriteria Children;
    bool RightOuterMark = false;
    bool LeftOuterMark = false;
    TExpression Left;
    TExpression Right;
};

struct TAvailableColumn {
    TColumn *Column = nullptr;
    TSelectListItem *SelectItem = nullptr;
    TFromListItem *FromItem = nullptr;
};
using TAvailableColumns = QVector<TAvailableColumn>;

class TSelect {
public:
    // The builder is for MySQL, so that is the dialect unless another is given.
    explicit TSelect(TMetaData *metaData, TSQLDialect dialect = TSQLDialect::MySQL())
        : MetaData(metaData), Dialect(std::move(dialect))
    {
    }
    TSelect(const TSelect &) = delete;
    TSelect &operator=(const TSelect &) = delete;

    // Store the root; a root that was there before must have been taken out by the caller.
    void SetWhere(std::unique_ptr<TCriterion> root) { Where = std::move(root); }
    void SetHaving(std::unique_ptr<TCriterion> root) { Having = std::move(root); }

    TSelectListItem *FindSelectItem(const QString &name) const;
    TSelectListItem *AddColumn(TColumn *column, TFromListItem *fromItem, int index);
    void MakeColumnAlias(TSelectListItem *item) const;
    void MakeTableAlias(TFromListItem *fromItem) const;
    void DeleteSelectItem(TSelectListItem *item);
    void LinkOrderByItem(TSelectListItem *item) const;
    void LinkSelectItem(TOrderByItem *entry) const;
    QString GetSQL() const;
    void GetAvailableColumns(TAvailableColumns &columns, bool excludeSelected, bool skipStar) const;

    // The name an entry is known by: its alias, else its column's name, else empty.
    static QString SelectItemName(const TSelectListItem *item);

    bool Distinct = false;
    TMetaData *MetaData;
    std::unique_ptr<TCriterion> Where;
    TOwningList<TSelectListItem> SelectList;
    QVector<TCriterion *> JoinCriteria;
    TOwningList<TOrderByItem> OrderBy;
    TOwningList<TFromListItem> FromList;
    std::unique_ptr<TCriterion> Having;
    TOwningList<TExpression> GroupBy;

    TSQLDialect Dialect;
    // Select modifiers other than DISTINCT, upper case, in the order written (HIGH_PRIORITY,
    // STRAIGHT_JOIN, SQL_CALC_FOUND_ROWS ...).
    QStringList Modifiers;
    // LIMIT row count and offset as written (numbers or placeholders); empty when there is no
    // LIMIT / no offset. LimitWithComma: written as LIMIT offset, count, which keeps positional
    // placeholders in the order the program binds them.
    QString LimitCount;
    QString LimitOffset;
    bool LimitWithComma = false;
    // The locking clause after LIMIT, upper case (FOR UPDATE, LOCK IN SHARE MODE NOWAIT ...).
    QString Locking;
    // FROM DUAL: a statement over no table, with an empty FROM list.
    bool FromDual = false;
};
