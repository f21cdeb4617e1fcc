/*
 * Keeps the entries of a SELECT model named and linked while it changes. A new select entry is
 * first linked to a waiting ORDER BY entry, then given an alias if its name is taken, and then put
 * in the list. The link is held on both sides, so deleting a select entry can also remove the
 * ORDER BY entry tied to it. The criterion helpers pass over hidden nodes and see through groups
 * with a single visible child.
 */
#include "QueryStruct.h"

void TFromListItem::SetOnCriterion(std::unique_ptr<TCriterion> criterion) { OnCriterion = std::move(criterion); }

void TOrderByItem::SetSelectItem(TSelectListItem *item)
{
    SelectItem = item;
    if (item) {
        // The back link is what DeleteSelectItem follows to find this entry.
        item->OrderByItem = this;
        Expression.Column = item->Expression.Column;
    }
}

int VisibleCount(const TCriteria &criteria)
{
    int count = 0;
    for (const auto &child : criteria)
        if (!child->Hidden)
            ++count;
    return count;
}

TCriterion *GetVisibleItem(const TCriteria &criteria, int n)
{
    // The order of the test matters: a hidden child must not use up n. For hidden, A, B and n = 1,
    // A lowers n to 0 and B is returned; an n past the last visible child gives null.
    for (const auto &child : criteria)
        if (!child->Hidden && n-- == 0)
            return child.get();
    return nullptr;
}

// Descends while there is exactly one visible child, so an AND group holding an OR group holding x
// yields x. It stops at a leaf or at a node with two or more visible children, and never returns
// null.
TCriterion *TCriterion::GetEffective()
{
    TCriterion *node = this;
    while (VisibleCount(node->Children) == 1)
        node = GetVisibleItem(node->Children, 0);
    return node;
}

QString TSelect::SelectItemName(const TSelectListItem *item)
{
    if (!item->Alias.isEmpty())
        return item->Alias;
    if (item->Expression.Column)
        return item->Expression.Column->Name;
    return QString();
}

TSelectListItem *TSelect::FindSelectItem(const QString &name) const
{
    for (const auto &item : SelectList)
        if (SelectItemName(item.get()).compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TSelectListItem *TSelect::AddColumn(TColumn *column, TFromListItem *fromItem, int index)
{
    auto item = std::make_unique<TSelectListItem>();
    item->Expression.Column = column;
    item->Expression.Text = column->Name;
    item->Expression.FromItem = fromItem;
    LinkOrderByItem(item.get());
    // Must run before the item joins SelectList: the name search covers the whole list and would
    // take the item's own name for a clash.
    MakeColumnAlias(item.get());
    // An index outside the list, such as -1, appends.
    if (index < 0 || index >= SelectList.Count())
        return SelectList.Add(std::move(item));
    return SelectList.Insert(index, std::move(item));
}

void TSelect::MakeColumnAlias(TSelectListItem *item) const
{
    if (item->Expression.Text == QLatin1String("*")) {
        item->Alias.clear();
        return;
    }
    QString candidate = item->Expression.Column ? item->Expression.Text : QStringLiteral("Expr");
    int counter = 0;
    // Each new candidate restarts the scan, because an entry already passed may hold it. With id
    // and Expr_1 in the list, another id tries id, then Expr_1, and ends as Expr_2.
    for (bool again = true; again;) {
        again = false;
        for (const auto &entry : SelectList) {
            if (SelectItemName(entry.get()).compare(candidate, Qt::CaseInsensitive) == 0) {
                candidate = QStringLiteral("Expr_%1").arg(++counter);
                again = true;
                break;
            }
        }
    }
    item->Alias = candidate != item->Expression.Text ? candidate : QString();
}

void TSelect::MakeTableAlias(TFromListItem *fromItem) const
{
    const QString tableName = fromItem->Table->Name;
    QString candidate = tableName;
    int counter = 0;
    // Works like the loop in MakeColumnAlias but builds on the table name: with orders and
    // orders_1 present, the next orders becomes orders_2. The new FROM entry must not be in
    // FromList yet, or it would clash with itself.
    for (bool again = true; again;) {
        again = false;
        for (const auto &entry : FromList) {
            if (entry->Name().compare(candidate, Qt::CaseInsensitive) == 0) {
                candidate = QStringLiteral("%1_%2").arg(tableName).arg(++counter);
                again = true;
                break;
            }
        }
    }
    fromItem->Alias = candidate != tableName ? candidate : QString();
}

void TSelect::DeleteSelectItem(TSelectListItem *item)
{
    // The ORDER BY entry goes first, while item still exists to lead to it; removing item from
    // SelectList frees it.
    if (item->OrderByItem)
        OrderBy.Remove(item->OrderByItem);
    SelectList.Remove(item);
}

namespace {

// An ORDER BY entry sorts by a select entry only when that entry is exactly the column (not a
// function of it) reached through the same FROM entry (a self-join has the column twice).
bool SortsBy(const TOrderByItem *entry, const TSelectListItem *item)
{
    const TExpression &sorted = entry->Expression;
    const TExpression &selected = item->Expression;
    // When either side has no FROM entry, the column alone decides.
    return sorted.Column && sorted.Column == selected.Column && selected.Aggregate.isEmpty() &&
           (!sorted.FromItem || !selected.FromItem || sorted.FromItem == selected.FromItem);
}

} // namespace

void TSelect::LinkOrderByItem(TSelectListItem *item) const
{
    // Entries that already have a select entry are passed over, so a second copy of a column does
    // not take the link from the first.
    for (const auto &entry : OrderBy)
        if (!entry->SelectItem && SortsBy(entry.get(), item)) {
            entry->SetSelectItem(item);
            return;
        }
}

void TSelect::LinkSelectItem(TOrderByItem *entry) const
{
    // An entry without alias is what a written column names, so it is preferred: reading the
    // written text again links the same entry.
    TSelectListItem *aliased = nullptr;
    for (const auto &item : SelectList) {
        if (!SortsBy(entry, item.get()))
            continue;
        if (item->Alias.isEmpty()) {
            entry->SetSelectItem(item.get());
            return;
        }
        if (!aliased)
            aliased = item.get();
    }
    // With several aliased matches the first one wins; with no match the entry is left as it was.
    if (aliased)
        entry->SetSelectItem(aliased);
}

void TSelect::GetAvailableColumns(TAvailableColumns &columns, bool excludeSelected, bool skipStar) const
{
    columns.clear();
    for (const auto &fromItem : FromList) {
        const TDataTable *table = fromItem->Table;
        // Starting at 1 leaves out the "*" column, which sits at index 0.
        for (int i = skipStar ? 1 : 0; i < table->ColumnCount(); ++i) {
            TColumn *column = table->GetColumn(i);
            if (excludeSelected) {
                // Column and FROM entry must both match: in a self-join of a and b, selecting a.id
                // still leaves b.id available.
                const bool selected = std::any_of(SelectList.begin(), SelectList.end(), [&](const auto &item) {
                    return item->Expression.Column == column && item->Expression.FromItem == fromItem.get();
                });
                if (selected)
                    continue;
            }
            TAvailableColumn record;
            record.Column = column;
            record.FromItem = fromItem.get();
            columns.append(record);
        }
    }
}
