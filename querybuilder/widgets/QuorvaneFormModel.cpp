#include "QuorvaneForm.h"

// The builder window's query model: the text read into it and written from it, and the table
// windows, join lines, grids and frames kept in step with it.

#include "CriteriaGrid.h"
#include "DataDiagram.h"
#include "DrawGridEx.h"
#include "GroupFrame.h"
#include "MyMetaData.h"
#include "NelMemo.h"
#include "OrderFrame.h"
#include "PageControl.h"
#include "SQLReader.h"

#include <QCheckBox>
#include <QMenu>

// ---------------------------------------------------------------------------------------------
// Text in and out

void TQuorvaneForm::SetSQL(const QString &text)
{
    if (MyConnection.Connected()) {
        try {
            ParseSQL(text);
            FSQL = FSelect->GetSQL();
            SetActivePage(tsDataDiagram);
            return;
        } catch (const std::exception &) {
            // A text the builder cannot read is shown as it is.
        }
    }
    ShowRawText(text);
}

QString TQuorvaneForm::GetSQL()
{
    if (!MyConnection.Connected())
        return FSQL;
    if (pcMain->ActivePage() == tsSQL)
        return meSQL->Text();
    return FSelect->GetSQL();
}

bool TQuorvaneForm::Modified()
{
    return GetSQL() != FSQL;
}

void TQuorvaneForm::ShowRawText(const QString &text)
{
    ParseSQL(QString());
    FSQL = text;
    SetActivePage(tsSQL);
    meSQL->SetText(text);
    meSQL->SetModified(false);
}

void TQuorvaneForm::ParseSQL(const QString &text)
{
    dgSelection->HideEditor();
    auto select = std::make_unique<TSelect>(FMetaData.get());
    if (!text.isEmpty())
        ReadSelect(text, *select);
    ReplaceModel(std::move(select));
    RefreshAll();
}

void TQuorvaneForm::ReplaceModel(std::unique_ptr<TSelect> select)
{
    // Nothing may point into the old model once it is gone: the windows keep only their tables
    // (for reuse), the criteria grids drop their trees.
    for (TTableForm *form : FTableWindows) {
        form->FromItem = nullptr;
        form->Select = nullptr;
    }
    for (TTableForm *form : FTableWindows)
        for (TConnector *line : form->Connectors)
            line->Join = nullptr;
    FWhereGrid->SetRoot(nullptr);
    FHavingGrid->SetRoot(nullptr);
    FAvailableColumns.clear();
    FSelect = std::move(select);
    // An edit of the SQL page made before the model was replaced is not read over the new one.
    meSQL->SetModified(false);
}

void TQuorvaneForm::NewSQL()
{
    dgSelection->HideEditor();
    ReplaceModel(std::make_unique<TSelect>(FMetaData.get()));
    RefreshAll();
    SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
}

// ---------------------------------------------------------------------------------------------
// Keeping windows, lines, grids and frames in step with the model

bool TQuorvaneForm::InFromList(const TFromListItem *entry) const
{
    return entry && FSelect->FromList.IndexOf(entry) >= 0;
}

TTableForm *TQuorvaneForm::WindowOf(const TFromListItem *entry) const
{
    for (TTableForm *form : FTableWindows)
        if (form->FromItem == entry)
            return form;
    return nullptr;
}

TTableForm *TQuorvaneForm::CreateTableWindow(TFromListItem *item, int x, int y)
{
    auto *form = new TTableForm(sbDiagram);
    form->move(x, y);
    form->SetSelect(FSelect.get());
    form->SetFromItem(item);
    form->WidenToCaption();
    form->SetOnChange([this](TTableForm *) { Guarded([this] { ColumnsChanged(); }); });
    form->OnLink = [this](TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                          TColumn *rightColumn) {
        Guarded([&] { DoLink(line, leftColumn, leftFrom, rightFrom, rightColumn); });
    };
    form->OnUnlink = [this](TConnector *line) { Guarded([&] { DoUnlink(line); }); };
    form->OnRemove = [this](TTableForm *) { Guarded([this] { RefreshAll(); }); };
    form->TablePopup = TablePopup;
    form->LinkPopup = LinkPopup;
    form->show();
    FTableWindows.append(form);
    return form;
}

void TQuorvaneForm::SyncTableWindows()
{
    const int last = static_cast<int>(FTableWindows.size()) - 1;
    int next = 0;
    int x = 32;
    for (const auto &owned : FSelect->FromList) {
        TFromListItem *entry = owned.get();
        int found = -1;
        for (int i = next; i <= last && found < 0; ++i)
            if (FTableWindows[i]->FromItem == entry)
                found = i;
        for (int i = next; i <= last && found < 0; ++i)
            if (FTableWindows[i]->Table == entry->Table)
                found = i;
        if (found >= 0) {
            TTableForm *form = FTableWindows[found];
            if (RightEdge(form) > x)
                x = RightEdge(form) + 32;
            form->SetSelect(FSelect.get());
            form->SetFromItem(entry);
            FTableWindows.move(found, next);
            ++next;
        } else {
            CreateTableWindow(entry, 0, 32);
        }
    }
    // The windows left over between the reused ones and the new ones go, with their lines.
    for (int i = last; i >= next; --i) {
        TTableForm *form = FTableWindows.takeAt(i);
        form->Free();
    }
    // The new windows (appended after the reused ones) line up to the right of them.
    for (int i = next; i < FTableWindows.size(); ++i) {
        TTableForm *form = FTableWindows[i];
        form->move(x, form->y());
        x = RightEdge(form) + 32;
    }
    for (TTableForm *form : FTableWindows)
        form->UpdateChecks();
}

void TQuorvaneForm::RefreshAll()
{
    SyncTableWindows();
    PruneModel();
    ColumnsChanged();
    SyncConnectors();
    FWhereGrid->SetSelect(FSelect.get());
    FWhereGrid->SetRoot(FSelect->Where.get());
    FHavingGrid->SetSelect(FSelect.get());
    FHavingGrid->SetRoot(FSelect->Having.get());
    const QSignalBlocker blocker(cbUniqueRecords);
    cbUniqueRecords->setChecked(FSelect->Distinct);
}

bool TQuorvaneForm::PruneCriteria(TCriterion *criterion)
{
    if (criterion->Kind != TCriterion::KindSimple || criterion->Children.Count() > 0) {
        for (int i = criterion->Children.Count() - 1; i >= 0; --i)
            if (!PruneCriteria(criterion->Children[i]))
                criterion->Children.Delete(i);
        return true;
    }
    auto gone = [this](const TExpression &e) { return e.FromItem && !InFromList(e.FromItem); };
    if (!gone(criterion->Left) && !gone(criterion->Right))
        return true;
    FSelect->JoinCriteria.removeAll(criterion);
    return false;
}

void TQuorvaneForm::PruneModel()
{
    TSelect &s = *FSelect;
    auto gone = [this](const TExpression &e) { return e.FromItem && !InFromList(e.FromItem); };
    for (int i = s.SelectList.Count() - 1; i >= 0; --i)
        if (gone(s.SelectList[i]->Expression))
            s.DeleteSelectItem(s.SelectList[i]);
    for (int i = s.OrderBy.Count() - 1; i >= 0; --i) {
        TOrderByItem *entry = s.OrderBy[i];
        if (!gone(entry->Expression))
            continue;
        if (TSelectListItem *item = entry->SelectItem) {
            item->OrderByItem = nullptr;
            s.SelectList.Remove(item);
        }
        s.OrderBy.Delete(i);
    }
    for (int i = s.GroupBy.Count() - 1; i >= 0; --i)
        if (gone(*s.GroupBy[i]))
            s.GroupBy.Delete(i);
    if (s.Where)
        PruneCriteria(s.Where.get());
    if (s.Having)
        PruneCriteria(s.Having.get());
    // A join read from a text lives in the later entry's ON clause; when it names a table that is
    // gone, the clause goes, and so do its join keywords (a JOIN without its ON is no statement).
    for (const auto &entry : s.FromList) {
        if (!entry->OnCriterion)
            continue;
        TCriterion *on = entry->OnCriterion.get();
        const bool group = on->Kind != TCriterion::KindSimple || on->Children.Count() > 0;
        const bool kept = PruneCriteria(on);
        if (!kept || (group && on->Children.Count() == 0)) {
            s.JoinCriteria.removeAll(entry->OnCriterion.get());
            entry->OnCriterion.reset();
            entry->JoinKeywords.clear();
        }
    }
}

void TQuorvaneForm::ColumnsChanged()
{
    UpdateSelectionRows();
    RefreshFramePages();
}

void TQuorvaneForm::UpdateSelectionRows()
{
    dgSelection->HideEditor();
    dgSelection->SetRowCount(FSelect->SelectList.Count() + 2);
    dgSelection->SetFixedRows(1);
    dgSelection->viewport()->update();
}

void TQuorvaneForm::UpdateJoinRows()
{
    dgJoins->SetRowCount(static_cast<int>(FSelect->JoinCriteria.size()) + 2);
    dgJoins->SetFixedRows(1);
    if (FGrids)
        FGrids->FitJoinFields();
}

void TQuorvaneForm::RefreshFramePages()
{
    frGrouping->SetSelect(FSelect.get());
    frOrder->SetSelect(FSelect.get());
    if (pcSelect->ActivePage() == tsGroup)
        frGrouping->RefreshLists();
    else if (pcSelect->ActivePage() == tsSorting)
        frOrder->RefreshLists();
}

void TQuorvaneForm::SyncConnectors()
{
    UpdateJoinRows();
    QList<TConnector *> leftOver;
    for (TTableForm *form : FTableWindows)
        for (TConnector *line : form->Connectors)
            if (!leftOver.contains(line))
                leftOver.append(line);
    for (TCriterion *join : FSelect->JoinCriteria) {
        const TExpression &l = join->Left;
        const TExpression &r = join->Right;
        if (!l.Column || !r.Column)
            continue;
        TTableForm *left = WindowOf(l.FromItem);
        TTableForm *right = WindowOf(r.FromItem);
        if (!left || !right || left == right)
            continue;
        TConnector *line = left->AddConnector(right, l.Column->Index(), r.Column->Index());
        line->Join = join;
        leftOver.removeAll(line);
    }
    for (TConnector *line : leftOver)
        delete line;
    dgJoins->viewport()->update();
}

TCriterion *TQuorvaneForm::NewWhereRoot()
{
    auto root = std::make_unique<TCriterion>();
    root->Kind = TCriterion::KindAnd;
    root->Hidden = true;
    FSelect->SetWhere(std::move(root));
    return FSelect->Where.get();
}

TCriterion *TQuorvaneForm::NewHavingRoot()
{
    FSelect->SetHaving(std::make_unique<TCriterion>());
    return FSelect->Having.get();
}

TCriterion *TQuorvaneForm::WhereRoot()
{
    if (!FSelect->Where) {
        NewWhereRoot();
        FWhereGrid->SetRoot(FSelect->Where.get());
    }
    return FSelect->Where.get();
}

// ---------------------------------------------------------------------------------------------
// Joins from the diagram

void TQuorvaneForm::DoLink(TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                           TColumn *rightColumn)
{
    TCriterion *root = WhereRoot();
    auto join = std::make_unique<TCriterion>();
    join->Hidden = true;
    join->Left.Column = leftColumn;
    join->Left.FromItem = leftFrom;
    join->Left.Text = leftColumn->Name;
    join->Right.Column = rightColumn;
    join->Right.FromItem = rightFrom;
    join->Right.Text = rightColumn->Name;
    join->Operator = QStringLiteral("=");
    line->Join = root->Children.Add(std::move(join));
    FSelect->JoinCriteria.append(line->Join);
    UpdateJoinRows();
}

void TQuorvaneForm::DoUnlink(TConnector *line)
{
    if (TCriterion *join = line->Join) {
        FSelect->JoinCriteria.removeAll(join);
        RemoveJoin(join);
        // The tree may have lost a group: the Criteria page shows it afresh.
        FWhereGrid->SetRoot(FSelect->Where.get());
    }
    UpdateJoinRows();
    delete line;
}

namespace {

// Deletes a node anywhere below group; true when found.
bool DeleteBelow(TCriterion *group, const TCriterion *node)
{
    for (int i = 0; i < group->Children.Count(); ++i) {
        if (group->Children[i] == node) {
            group->Children.Delete(i);
            return true;
        }
        if (DeleteBelow(group->Children[i], node))
            return true;
    }
    return false;
}

// When a group is left with one child, that child takes the group's place among its parent's children.
void CollapseSingle(TCriterion *parent, TCriterion *group)
{
    if (group->Children.Count() != 1)
        return;
    auto only = group->Children.Extract(0);
    parent->Children.SetItem(parent->Children.IndexOf(group), std::move(only));
}

} // namespace

void TQuorvaneForm::RemoveJoin(TCriterion *condition)
{
    for (const TExpression *side : {&condition->Left, &condition->Right}) {
        TFromListItem *entry = side->FromItem;
        if (!InFromList(entry) || !entry->OnCriterion)
            continue;
        TCriterion *on = entry->OnCriterion.get();
        if (on->Children.Count() > 0 && on->Children[0] == condition) {
            entry->JoinKeywords.clear();
            entry->OnCriterion.reset(); // frees the condition with it
            return;
        }
    }
    TCriterion *root = FSelect->Where.get();
    if (!root)
        return;
    if (root->Children.IndexOf(condition) >= 0) {
        root->Children.Remove(condition);
        return;
    }
    if (TCriterion *g = GetVisibleItem(root->Children, 0)) {
        if (g->Children.IndexOf(condition) >= 0) {
            g->Children.Remove(condition);
            CollapseSingle(root, g);
            return;
        }
        for (const auto &c : g->Children) {
            if (c->Children.IndexOf(condition) >= 0) {
                c->Children.Remove(condition);
                CollapseSingle(g, c.get());
                return;
            }
        }
    }
    // Deeper than a join made here ever sits: taken out where it is, so that no condition of a
    // removed line stays in the statement.
    DeleteBelow(root, condition);
}
