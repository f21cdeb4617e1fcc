/*
 * Keeps a flat list of rows in step with a condition tree and turns each row into the texts of its
 * cells. An edit finds its node with CellCriterion, records the view with SaveState, changes the
 * tree, and then lets Relayout rebuild the rows and RowOfNode find the row to make current. Expand
 * and Collapse change the rows alone, parking the child rows in SavedRows. The rows are in
 * depth-first order and refer to their parents by index, so inserting or removing rows must also
 * shift those indexes. Nodes are identified by address, which is why pointers are dropped from the
 * join list before a node is freed.
 */
#include "CriteriaRows.h"

#include "SQLWriter.h"

#include <QStringList>

#include <algorithm>

namespace {

// Steps down a chain of single members. Null for a leaf or a group with several visible children,
// which ends the loops that use it.
TCriterion *OnlyVisibleChild(const TCriterion *node)
{
    return VisibleCount(node->Children) == 1 ? GetVisibleItem(node->Children, 0) : nullptr;
}

TRowData MakeRow(TCriterion *node, int level, bool last, int parent)
{
    TRowData row;
    row.Level = level;
    row.IsLast = last;
    row.Parent = parent;
    row.Criterion = node;
    return row;
}

// One line of condition text without the node's own NOT, in the form a collapsed row shows it.
QString LineText(const TCriterion *node, const TSelect *select)
{
    return CriterionText(node, select, false, false, true, QString(), QString(), QString());
}

} // namespace

bool TCriteriaRows::ShowsParens(const TCriterion *node) const
{
    // This counts hidden children too, unlike the chain loops, which count visible ones: a group
    // with one visible and one hidden child is still walked through, but gets no parentheses.
    if (node == Root || node->Children.Count() != 1)
        return false;
    // The only child of the WHERE clause's own root is written without parentheses of its own,
    // unless a NOT stands in front of them.
    return node->Negated ||
           !(Root && Root->Hidden && !Root->Negated && Root->Children.Count() == 1 && Root->Children[0] == node);
}

// The word that joins the members of a group (XOR comes from statements read, never from the grid).
QString TCriteriaRows::ConnectiveText(quint8 kind)
{
    switch (kind) {
    case TCriterion::KindAnd: return QStringLiteral("AND");
    case TCriterion::KindOr: return QStringLiteral("OR");
    case TCriterion::KindXor: return QStringLiteral("XOR");
    // Other kinds join nothing; LeftText skips the empty word.
    default: return QString();
    }
}

// Groups with one visible child are left to ShowsParens. "a AND b" needs no marks until it is
// negated, as "NOT (a AND b)"; OR and XOR groups have them in either case.
bool TCriteriaRows::IsParenGroup(const TCriterion *group)
{
    return group && VisibleCount(group->Children) > 1 && (group->Kind != TCriterion::KindAnd || group->Negated);
}

void TCriteriaRows::SetRoot(TCriterion *root)
{
    Root = root;
    Rows.clear();
    if (!root)
        return;
    // The root row is its own parent, so loops that climb through Parent must stop at row 0.
    Rows.append(MakeRow(root, 0, true, 0));
    if (HasBox(0))
        Expand(0);
}

// Never hands out the root itself: a cell that means the root gives its first visible child.
// Column 0 means the outermost node of a row's chain, column 1 the innermost or the first
// condition shown in the row.
TCriterion *TCriteriaRows::CellCriterion(int index, int col, bool create)
{
    if (index < 0)
        return nullptr;
    if (index >= Count()) {
        // An index past the end is accepted only while there are no rows at all, for the blank
        // line of an empty tree; OnNewRoot then supplies the root.
        if (!Rows.isEmpty() || !create || !OnNewRoot)
            return nullptr;
        TCriterion *root = OnNewRoot();
        if (!root)
            return nullptr;
        Root = root;
        Rows.append(MakeRow(root, 0, true, 0));
        return root->Children.Add(std::make_unique<TCriterion>());
    }
    TCriterion *node = Rows[index].Criterion;
    if (col == 1) {
        node = node->GetEffective();
        if (TCriterion *first = FirstShown(index))
            node = first;
    }
    if (node == Root) {
        if (TCriterion *first = GetVisibleItem(Root->Children, 0))
            return first;
        return create ? Root->Children.Add(std::make_unique<TCriterion>()) : nullptr;
    }
    // A group whose children are all hidden looks empty to the user, so an edit gets a new
    // condition inside it.
    if (node->Children.Count() > 0 && VisibleCount(node->Children) == 0)
        return create ? node->Children.Add(std::make_unique<TCriterion>()) : nullptr;
    return node;
}

TCriterion *TCriteriaRows::Effective(int index) const { return Rows[index].Criterion->GetEffective(); }

TCriterion *TCriteriaRows::FirstShown(int index) const
{
    // A collapsed row shows the whole group as one text, so no single condition counts as shown.
    // The index must be valid here; HasBox is the one that checks it.
    if (!Rows[index].Expanded)
        return nullptr;
    TCriterion *first = GetVisibleItem(Effective(index)->Children, 0);
    return first && first->IsLeaf() ? first : nullptr;
}

bool TCriteriaRows::HasBox(int index) const
{
    return index >= 0 && index < Count() && VisibleCount(Effective(index)->Children) > 1;
}

// Corrects parent indexes after rows were inserted or removed below row after. With 3 rows
// inserted below row 2, a later row with Parent 4 gets 7, while one with Parent 2 or less keeps
// it.
void TCriteriaRows::ShiftParents(QVector<TRowData> &rows, int from, int after, int delta)
{
    for (int i = from; i < rows.size(); ++i)
        if (rows[i].Parent > after)
            rows[i].Parent += delta;
}

// Appends the rows below a group, depth first, with parentIndex as the position of the group's row
// in out. Nested groups open if the saved state or force says so; with keepSaved, closed ones that
// had saved rows get them rebuilt.
void TCriteriaRows::EmitChildren(QVector<TRowData> &out, int parentIndex, int level, TCriterion *group,
                                 const TViewState &state, const QVector<const TCriterion *> &force, bool keepSaved) const
{
    const int n = VisibleCount(group->Children);
    if (n < 2)
        return;
    int visibleIndex = -1;
    for (const auto &owned : group->Children) {
        TCriterion *child = owned.get();
        if (child->Hidden)
            continue;
        ++visibleIndex;
        if (visibleIndex == 0 && child->IsLeaf())
            continue; // shown in the group's own row
        // Kept as an index, since the recursive call appends to out and may move its elements,
        // which would break a reference.
        const int index = static_cast<int>(out.size());
        out.append(MakeRow(child, level, visibleIndex == n - 1, parentIndex));
        TCriterion *effective = child->GetEffective();
        if (VisibleCount(effective->Children) < 2)
            continue;
        if (state.Expanded.value(child, false) || ChainHolds(child, force)) {
            out[index].Expanded = true;
            EmitChildren(out, index, level + 1, effective, state, force, keepSaved);
        } else if (keepSaved && state.Saved.contains(child)) {
            // The dummy first element stands for the collapsed row, so the Parent values come out
            // relative to it. The rows are built anew from the tree, because the old saved ones
            // may name nodes that the edit moved or freed.
            QVector<TRowData> saved(1);
            EmitChildren(saved, 0, level + 1, effective, state, {}, false);
            saved.removeFirst();
            out[index].SavedRows = saved;
        }
    }
}

void TCriteriaRows::Expand(int index)
{
    if (index < 0 || index >= Count() || Rows[index].Expanded || !HasBox(index))
        return;
    QVector<TRowData> block;
    if (!Rows[index].SavedRows.isEmpty()) {
        block = std::move(Rows[index].SavedRows);
    } else {
        // With an empty state and no force, groups inside the block start collapsed.
        block.resize(1);
        EmitChildren(block, 0, Rows[index].Level + 1, Effective(index), TViewState(), {}, false);
        block.removeFirst();
    }
    // Turns relative parents into list positions: for row 3, the parents 0, 0, 2 become 3, 3, 5.
    for (TRowData &row : block)
        row.Parent += index;
    Rows[index].SavedRows.clear();
    Rows[index].Expanded = true;
    const int count = static_cast<int>(block.size());
    Rows.insert(index + 1, count, TRowData());
    for (int k = 0; k < count; ++k)
        Rows[index + 1 + k] = std::move(block[k]);
    // Only rows behind the new block are shifted; those inside it are already right.
    ShiftParents(Rows, index + 1 + count, index, count);
}

void TCriteriaRows::Collapse(int index)
{
    if (index < 0 || index >= Count() || !Rows[index].Expanded)
        return;
    // In depth-first order the subtree is the unbroken run of deeper levels after the row, so the
    // first row at the same or a lower level ends it.
    int end = index + 1;
    while (end < Count() && Rows[end].Level > Rows[index].Level)
        ++end;
    const int count = end - index - 1;
    QVector<TRowData> block = Rows.mid(index + 1, count);
    // The inverse of the step in Expand. The Expanded flags stay in the block, so reopening brings
    // nested groups back as they were.
    for (TRowData &row : block) {
        row.Parent -= index;
        row.SavedRows.clear();
    }
    Rows.remove(index + 1, count);
    Rows[index].Expanded = false;
    Rows[index].SavedRows = std::move(block);
    ShiftParents(Rows, index + 1, index, -count);
}

void TCriteriaRows::Toggle(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (Rows[index].Expanded)
        Collapse(index);
    else
        Expand(index);
}

// Must mirror the opening marks: one for each "(" that LeftText writes for the chain, and one for
// the "(" that RightText writes for an expanded group.
QString TCriteriaRows::ClosingMarks(int index) const
{
    QString marks;
    for (const TCriterion *node = Rows[index].Criterion; VisibleCount(node->Children) == 1; node = OnlyVisibleChild(node))
        if (ShowsParens(node))
            marks += QStringLiteral(" )");
    if (IsParenGroup(Effective(index)))
        marks += QStringLiteral(" )");
    return marks;
}

QString TCriteriaRows::GroupLineText(const TCriterion *node) const
{
    if (!node->Hidden)
        return LineText(node, Select);
    // The synthetic root of a WHERE clause is hidden itself; its visible children are not.
    QStringList texts;
    // Children without text are left out, so that no connective stands beside nothing.
    for (const auto &child : node->Children)
        if (!child->Hidden)
            if (const QString text = CriterionText(child.get(), Select, true, false, true, QString(), QString(), QString());
                !text.isEmpty())
                texts << text;
    const QString joined = texts.join(QLatin1Char(' ') + ConnectiveText(node->Kind) + QLatin1Char(' '));
    // An OR root with the texts "a = 1" and "b = 2" gives "(a = 1 OR b = 2)"; a plain AND root
    // gives the same line without parentheses.
    return texts.size() > 1 && IsParenGroup(node) ? QLatin1Char('(') + joined + QLatin1Char(')') : joined;
}

QString TCriteriaRows::RowText(int index) const
{
    if (Rows.isEmpty())
        return NewCriterionText();
    if (index < 0 || index >= Count())
        return QString();
    const TRowData &row = Rows[index];
    // An expanded row leaves its closing marks to the last row below it.
    if (row.Expanded) {
        const TCriterion *first = FirstShown(index);
        return first ? IfEmpty(LineText(first, Select), NewCriterionText()) : QString();
    }
    QString suffix;
    const TCriterion *node = row.Criterion;
    for (; VisibleCount(node->Children) == 1; node = OnlyVisibleChild(node))
        if (ShowsParens(node))
            suffix += QStringLiteral(" )");
    QString text = IfEmpty(GroupLineText(node), NewCriterionText()) + suffix;
    // Climbs as long as the row is the last child, closing each parent it leaves. If row 2 is the
    // last child of the OR group in row 1, it takes that group's " )", and the climb goes on if
    // row 1 is itself a last child.
    for (int r = index; r > 0 && Rows[r].IsLast; r = Rows[r].Parent)
        text += ClosingMarks(Rows[r].Parent);
    return text;
}

QString TCriteriaRows::LeftText(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const TRowData &row = Rows[index];
    QStringList parts;
    if (index > 0) {
        const int parent = row.Parent;
        // The row right after its parent is the first member only if the parent does not show a
        // first condition itself. For "a AND b", a stands in the group's row and b follows with
        // "AND".
        const bool firstUnder = index == parent + 1 && !FirstShown(parent);
        if (!firstUnder) {
            if (const QString connective = ConnectiveText(Effective(parent)->Kind); !connective.isEmpty())
                parts << connective;
        }
    }
    const TCriterion *node = row.Criterion;
    for (; VisibleCount(node->Children) == 1; node = OnlyVisibleChild(node)) {
        if (node->Negated)
            parts << QStringLiteral("NOT");
        if (ShowsParens(node))
            parts << QStringLiteral("(");
    }
    // When the row also shows its first condition, the group's NOT goes here, because the right
    // edge is needed for the condition's own NOT. Otherwise RightText writes it.
    if (FirstShown(index) && node->Negated)
        parts << QStringLiteral("NOT");
    return parts.join(QLatin1Char(' '));
}

QString TCriteriaRows::RightText(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    QStringList parts;
    const TCriterion *group = Effective(index);
    // For "NOT (NOT a OR b)" the left cell has "NOT", the right edge "( NOT" and the text "a"; the
    // next row reads "OR" and "b )".
    if (const TCriterion *first = FirstShown(index)) {
        if (IsParenGroup(group))
            parts << QStringLiteral("(");
        if (first->Negated)
            parts << QStringLiteral("NOT");
    } else {
        if (group->Negated)
            parts << QStringLiteral("NOT");
        if (Rows[index].Expanded && IsParenGroup(group))
            parts << QStringLiteral("(");
    }
    return parts.join(QLatin1Char(' '));
}

// Searches down from Root, hidden children included, and only compares node's address without
// reading through it. DeleteCriterion can therefore look up a remembered target after the change.
TCriterion *TCriteriaRows::ParentOf(const TCriterion *node) const
{
    if (!Root || !node || node == Root)
        return nullptr;
    QVector<TCriterion *> stack{Root};
    while (!stack.isEmpty()) {
        TCriterion *group = stack.takeLast();
        for (const auto &child : group->Children) {
            if (child.get() == node)
                return group;
            if (child->Children.Count() > 0)
                stack.append(child.get());
        }
    }
    return nullptr;
}

// Tests top and the single visible members below it, down to and including the first node that is
// a leaf or has several. This is the set of nodes that one row stands for.
bool TCriteriaRows::ChainHolds(const TCriterion *top, const QVector<const TCriterion *> &nodes) const
{
    if (nodes.isEmpty())
        return false;
    for (const TCriterion *node = top; node; node = OnlyVisibleChild(node))
        if (nodes.contains(node))
            return true;
    return false;
}

int TCriteriaRows::RowOfNode(const TCriterion *node) const
{
    // Tries the node itself first, then its ancestors: a condition inside a collapsed group leads
    // to that group's row.
    for (const TCriterion *wanted = node; wanted; wanted = ParentOf(wanted)) {
        for (int i = 0; i < Count(); ++i) {
            if (ChainHolds(Rows[i].Criterion, {wanted}) || FirstShown(i) == wanted)
                return i;
        }
    }
    return -1;
}

// Must run before the tree is changed, since HasBox reads the tree and the previous box is what
// Relayout needs to know.
TCriteriaRows::TViewState TCriteriaRows::SaveState() const
{
    TViewState state;
    for (int i = 0; i < Count(); ++i) {
        const TRowData &row = Rows[i];
        state.Expanded.insert(row.Criterion, row.Expanded);
        state.HadBox.insert(row.Criterion, HasBox(i));
        if (!row.SavedRows.isEmpty()) {
            state.Saved.insert(row.Criterion, row.SavedRows);
            // Groups inside a collapsed block keep their open state too, so the rebuilt saved rows
            // match what the user left.
            for (const TRowData &saved : row.SavedRows)
                state.Expanded.insert(saved.Criterion, saved.Expanded);
        }
    }
    return state;
}

void TCriteriaRows::Relayout(const TViewState &state, const QVector<const TCriterion *> &force)
{
    Rows.clear();
    if (!Root)
        return;
    Rows.append(MakeRow(Root, 0, true, 0));
    TCriterion *effective = Root->GetEffective();
    if (VisibleCount(effective->Children) < 2)
        return;
    // The root row opens by itself when it gets its box; once the user closed it, it stays closed.
    const bool expand = state.Expanded.value(Root, false) || !state.HadBox.value(Root, false) || ChainHolds(Root, force);
    if (expand) {
        Rows[0].Expanded = true;
        EmitChildren(Rows, 0, 1, effective, state, force, true);
    } else if (state.Saved.contains(Root)) {
        QVector<TRowData> saved(1);
        EmitChildren(saved, 0, 1, effective, state, {}, false);
        saved.removeFirst();
        Rows[0].SavedRows = saved;
    }
}

void TCriteriaRows::MoveHiddenToRoot(TCriterion *node, bool deep)
{
    if (!Root || !node || node == Root)
        return;
    for (int i = 0; i < node->Children.Count();) {
        TCriterion *child = node->Children[i];
        if (child->Hidden) {
            // The index stays put after an extraction, because the next child moves into its
            // place.
            Root->Children.Add(node->Children.Extract(i));
            continue;
        }
        if (deep)
            MoveHiddenToRoot(child, true);
        ++i;
    }
}

void TCriteriaRows::ForgetJoins(const TCriterion *node)
{
    if (!Select || !node)
        return;
    // The cast is needed only to match the list's element type; the node is not changed.
    Select->JoinCriteria.removeAll(const_cast<TCriterion *>(node));
    for (const auto &child : node->Children)
        ForgetJoins(child.get());
}

// Puts an empty condition beside the cell's node in one of three ways: into the parent group if it
// has the same kind, into the node if it is such a group, or into a new group wrapped around both.
// In "a OR b", OR on a gives "a OR new OR b", while AND gives "(a AND new) OR b".
int TCriteriaRows::AddCriterion(int index, int col, quint8 kind)
{
    TCriterion *x = CellCriterion(index, col, true);
    if (!x)
        return index;
    TCriterion *parent = ParentOf(x);
    if (!parent)
        return index;
    const TViewState state = SaveState();
    auto created = std::make_unique<TCriterion>();
    TCriterion *added = created.get();
    QVector<const TCriterion *> force;
    // The root is excluded: conditions directly below it are wrapped in a group of their own.
    if (parent->Kind == kind && parent != Root && VisibleCount(parent->Children) >= 2) {
        parent->Children.Insert(parent->Children.IndexOf(x) + 1, std::move(created));
    } else if (x->Kind == kind && !x->IsLeaf()) {
        x->Children.Add(std::move(created));
        force << x; // the new row must be seen to be current
    } else {
        MoveHiddenToRoot(x);
        auto group = std::make_unique<TCriterion>();
        group->Kind = kind;
        // Looked up only after the hidden children were moved, as that changes the list when the
        // parent is the root.
        const int position = parent->Children.IndexOf(x);
        std::unique_ptr<TCriterion> taken = parent->Children.Extract(position);
        if (taken->Kind == TCriterion::KindAnd && taken->Children.Count() == 1) {
            // A group of one stands for its member; its NOT goes over to the member.
            std::unique_ptr<TCriterion> member = taken->Children.Extract(0);
            // Two negations cancel out: true != true gives false, so "NOT (NOT a)" becomes "a".
            member->Negated = member->Negated != taken->Negated;
            // The member has already been taken out, so only the group's own pointer leaves the
            // join list.
            ForgetJoins(taken.get());
            group->Children.Add(std::move(member));
        } else {
            group->Children.Add(std::move(taken));
        }
        group->Children.Add(std::move(created));
        force << parent->Children.Insert(position, std::move(group));
    }
    Relayout(state, force);
    const int row = RowOfNode(added);
    return row >= 0 ? row : std::min(index, Count() - 1);
}

int TCriteriaRows::InvertCriterion(int index, int col)
{
    TCriterion *x = CellCriterion(index, col, true);
    if (!x)
        return index;
    const TViewState state = SaveState();
    // Once the hidden children are gone, the count below covers visible members only.
    MoveHiddenToRoot(x);
    TCriterion *target = x;
    if (x->Kind == TCriterion::KindAnd && x->Children.Count() == 1 && ParentOf(x) == Root) {
        // A group of one directly under the root is dissolved before the flip. For "NOT (a)", a
        // first takes over the NOT and then loses it, leaving "a". x is freed with the group, so
        // the code goes on with target.
        std::unique_ptr<TCriterion> taken = Root->Children.Extract(Root->Children.IndexOf(x));
        std::unique_ptr<TCriterion> member = taken->Children.Extract(0);
        member->Negated = member->Negated != taken->Negated;
        ForgetJoins(taken.get());
        target = Root->Children.Add(std::move(member));
    }
    target->Negated = !target->Negated;
    Relayout(state, {});
    const int row = RowOfNode(target);
    return row >= 0 ? row : std::min(index, Count() - 1);
}

// Passes create as false, so deleting on a blank cell adds nothing to the tree. The root is never
// deleted, though it may end up without conditions.
int TCriteriaRows::DeleteCriterion(int index, int col)
{
    TCriterion *x = CellCriterion(index, col, false);
    if (!x)
        return index;
    TCriterion *parent = ParentOf(x);
    // A lone member goes with the groups that hold only it: they would be left empty.
    while (parent && parent != Root && VisibleCount(parent->Children) == 1) {
        x = parent;
        parent = ParentOf(parent);
    }
    if (!parent)
        return index;
    TViewState state = SaveState();

    // The row to be current afterwards: the one above the deleted row, else the same one.
    int ownRow = -1;
    for (int i = 0; i < Count() && ownRow < 0; ++i)
        if (Rows[i].Criterion == x)
            ownRow = i;
    // Remembered as a node, because row numbers shift when the rows are rebuilt. If x has no row
    // of its own, for example as the first condition in its group's row, the current row is kept.
    const TCriterion *target = ownRow > 0 ? Rows[ownRow - 1].Criterion : Rows[std::min(index, Count() - 1)].Criterion;

    // Joins at any depth below x would be freed with it, so they move out first.
    MoveHiddenToRoot(x, true);
    ForgetJoins(x);
    state.Expanded.remove(x);
    state.Saved.remove(x);
    parent->Children.Delete(parent->Children.IndexOf(x));

    QVector<const TCriterion *> force;
    // A group left with one member is replaced by that member, which takes over the NOT: deleting
    // b from "NOT (a OR b)" leaves "NOT a".
    if (parent != Root && VisibleCount(parent->Children) == 1) {
        TCriterion *grand = ParentOf(parent);
        MoveHiddenToRoot(parent);
        std::unique_ptr<TCriterion> member = parent->Children.Extract(0);
        member->Negated = member->Negated != parent->Negated;
        TCriterion *survivor = member.get();
        // A group without a recorded state counts as expanded.
        const bool wasExpanded = state.Expanded.value(parent, true);
        state.Expanded.remove(parent);
        state.Saved.remove(parent);
        ForgetJoins(parent);
        if (target == parent)
            target = survivor;
        // Replacing the item frees the old group, so the join list, the saved state and target
        // were cleared of it beforehand. Its position is looked up here because moving joins to
        // the root may have changed the list.
        grand->Children.SetItem(grand->Children.IndexOf(parent), std::move(member));
        if (wasExpanded)
            force << survivor; // the group's row now stands for the survivor
    }
    Relayout(state, force);
    const int row = RowOfNode(target);
    // The inner max keeps the upper bound from falling below 0 when there are no rows, which
    // std::clamp does not allow.
    return row >= 0 ? row : std::clamp(ownRow > 0 ? ownRow - 1 : index, 0, std::max(0, Count() - 1));
}
