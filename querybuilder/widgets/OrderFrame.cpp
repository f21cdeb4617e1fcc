/*
 * Edits the ORDER BY list of a query: columns not yet sorted by stand in lbxColumns, the sort
 * entries in lbxGrouping. RefreshLists rebuilds both lists from the model, and the action methods
 * then change model and lists together, so that row n of lbxGrouping stays entry n of
 * Select->OrderBy. Each row carries its index in Candidates, or FreeExpression, as user data. The
 * direction is not in the row's text: the delegate calls DrawItem, which reads it from the model.
 */
#include "OrderFrame.h"

#include "EventGuard.h"
#include "SQLWriter.h"
#include "TCanvas.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Display texts only; the model holds the direction as the Descending flag.
const QString SAscending = QStringLiteral("ASC");
const QString SDescending = QStringLiteral("DESC");

// Paints the entries of the sorting list through the frame's own drawing.
class TOrderItemDelegate : public QStyledItemDelegate {
public:
    explicit TOrderItemDelegate(TfrOrder *frame) : QStyledItemDelegate(frame), FFrame(frame) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TCanvas canvas(painter);
        canvas.SetPalette(option.palette);
        const QFont &font = option.font;
        canvas.Font().SetName(font.family());
        // QFont::pointSize() is -1 for a font sized in pixels. The pixel size is then passed on
        // negated, the sign TFont uses for a character height.
        if (font.pointSize() > 0)
            canvas.Font().SetSize(font.pointSize());
        else
            canvas.Font().SetHeight(-font.pixelSize());
        // The base class's paint is not called, so DrawItem alone is responsible for the
        // background, the text and the selected look.
        FFrame->DrawItem(canvas, index.row(), option.rect, option.state & QStyle::State_Selected);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), FFrame->ItemHeight()};
    }

private:
    TfrOrder *FFrame;
};

} // namespace

TfrOrder::TfrOrder(QWidget *parent) : TfrGroup(parent)
{
    setObjectName(QStringLiteral("frOrder"));
    Label3->setText(QStringLiteral("&Sorted By"));
    Label4 = new QLabel(QStringLiteral("Sorting Order"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    FLayout->addWidget(Label4, 0, 3);

    lbxGrouping->setItemDelegate(new TOrderItemDelegate(this));
    // Holds because sizeHint takes the height from the list's font and not from the row.
    lbxGrouping->setUniformItemSizes(true);

    actSortAsc = new QAction(QStringLiteral("a..z"), this);
    actSortAsc->setObjectName(QStringLiteral("actSortAsc"));
    actSortDesc = new QAction(QStringLiteral("z..a"), this);
    actSortDesc->setObjectName(QStringLiteral("actSortDesc"));
    for (QAction *action : {actSortAsc, actSortDesc}) {
        addAction(action);
        const bool descending = action == actSortDesc;
        // The direction is captured by value, one per action. UpdateActions stands outside the
        // guarded call, so the buttons are brought up to date even when CanRun refuses.
        connect(action, &QAction::triggered, this, [this, descending] {
            RunGuarded("TfrOrder", [&] {
                if (CanRun())
                    SetDirection(descending);
            });
            UpdateActions();
        });
    }
    SpeedButton6 = new QToolButton(this);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    SpeedButton6->setAutoRaise(true);
    SpeedButton6->setDefaultAction(actSortAsc);
    SpeedButton7 = new QToolButton(this);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    SpeedButton7->setAutoRaise(true);
    SpeedButton7->setDefaultAction(actSortDesc);
    FSideLayout->insertWidget(2, SpeedButton6);
    FSideLayout->insertWidget(3, SpeedButton7);
    UpdateActions();
}

// The text is drawn from the top of the row, so the 2 extra pixels lie below it: a font 15 pixels
// high gives rows of 17.
int TfrOrder::ItemHeight() const { return lbxGrouping->fontMetrics().height() + 2; }

void TfrOrder::UpdateActions()
{
    TfrGroup::UpdateActions();
    // Until the constructor has made the sort actions there is nothing to enable.
    if (!actSortAsc)
        return;
    const bool entry = Select && SelectedRow(lbxGrouping) >= 0;
    actSortAsc->setEnabled(entry);
    actSortDesc->setEnabled(entry);
}

// A table column without an aggregate reads as the column, even when it is in the select list.
// Other select-list entries read as their alias, else as their expression, with the aggregate if
// there is one. The index must be a valid one in Candidates; it is not checked here.
QString TfrOrder::CandidateText(int index) const
{
    const TAvailableColumn &candidate = Candidates[index];
    const TSelectListItem *item = candidate.SelectItem;
    if (candidate.Column && candidate.FromItem && (!item || item->Expression.Aggregate.isEmpty()))
        return ColumnText(candidate);
    if (!item)
        return ColumnText(candidate);
    if (!item->Alias.isEmpty())
        return item->Alias;
    return item->Expression.Aggregate.isEmpty() ? item->Expression.Text : ExpressionText(item->Expression, Select);
}

bool TfrOrder::Matches(const TOrderByItem &entry, const TAvailableColumn &candidate)
{
    // A sort linked to a select-list entry by name carries no FROM entry of its own; it stands for
    // that entry's column.
    const TFromListItem *from = entry.Expression.FromItem;
    if (!from && entry.SelectItem)
        from = entry.SelectItem->Expression.FromItem;
    // Compares pointers, not names, and all three must agree. The same column of a table joined
    // twice therefore gives two distinct candidates, told apart by their FROM entry.
    return from == candidate.FromItem && entry.Expression.Column == candidate.Column &&
           entry.SelectItem == candidate.SelectItem;
}

void TfrOrder::RefreshLists()
{
    // Comes first because the rows filled in below store positions in Candidates; indexes taken
    // from an earlier build must not be used after it.
    BuildCandidates(false);
    lbxGrouping->setUpdatesEnabled(false);
    lbxGrouping->clear();
    QVector<bool> used(Candidates.size(), false);
    if (Select) {
        for (const auto &entry : Select->OrderBy) {
            // The first matching candidate wins and ends the search; an entry that matches none
            // keeps FreeExpression and shows its own text.
            int index = FreeExpression;
            for (int i = 0; i < Candidates.size() && index == FreeExpression; ++i)
                if (Matches(*entry, Candidates[i]))
                    index = i;
            if (index >= 0)
                used[index] = true;
            // An entry that stands for a candidate reads as the candidate did on the left.
            const QString text = index >= 0 ? CandidateText(index) : EntryText(entry->Expression);
            auto *item = new QListWidgetItem(text, lbxGrouping);
            item->setData(Qt::UserRole, index);
        }
    }
    lbxGrouping->setUpdatesEnabled(true);

    lbxColumns->setUpdatesEnabled(false);
    lbxColumns->clear();
    for (int i = 0; i < Candidates.size(); ++i) {
        if (used[i])
            continue;
        auto *item = new QListWidgetItem(CandidateText(i), lbxColumns);
        // Skipped candidates make row and index differ: with candidate 0 used, row 0 holds index
        // 1. Reading the column back has to go through this value, not the row number.
        item->setData(Qt::UserRole, i);
    }
    lbxColumns->setUpdatesEnabled(true);
    UpdateActions();
}

void TfrOrder::actAddColumnExecute()
{
    const int row = SelectedRow(lbxColumns);
    if (row < 0)
        return;
    const int index = lbxColumns->item(row)->data(Qt::UserRole).toInt();
    if (index < 0 || index >= Candidates.size())
        return;
    const TAvailableColumn &candidate = Candidates[index];
    auto entry = std::make_unique<TOrderByItem>();
    if (TSelectListItem *item = candidate.SelectItem) {
        if (item->OrderByItem)
            return; // sorted already; the lists are behind the model
        entry->SetSelectItem(item);
        // A select-list entry is sorted by its alias where it has one, so SUM(x) AS total gives
        // "total"; without an alias its expression text is used.
        entry->Expression.Text = item->Alias.isEmpty() ? item->Expression.Text : item->Alias;
        entry->Expression.FromItem = candidate.FromItem;
    } else if (candidate.Column) {
        entry->Expression.Text = candidate.Column->Name;
        entry->Expression.Column = candidate.Column;
        entry->Expression.FromItem = candidate.FromItem;
    } else {
        return;
    }
    // The entry goes to the end of the model's list, which owns it from here on; the local pointer
    // is empty afterwards.
    Select->OrderBy.Add(std::move(entry));
    MoveColumnAcross(index);
}

void TfrOrder::actDelColumnExecute()
{
    const int row = SelectedRow(lbxGrouping);
    if (row < 0 || row >= Select->OrderBy.Count())
        return;
    TOrderByItem *entry = Select->OrderBy[row];
    const int index = lbxGrouping->item(row)->data(Qt::UserRole).toInt();
    // Only a row that came from a candidate has a column to give back to the left list; a typed
    // expression just disappears.
    if (index != FreeExpression && (entry->SelectItem || entry->Expression.Column))
        PutBack(index);
    // Whatever the entry stood for, its select-list entry must not keep pointing at it.
    if (entry->SelectItem && entry->SelectItem->OrderByItem == entry)
        entry->SelectItem->OrderByItem = nullptr;
    // The entry is deleted last because the steps above still read it. The same row leaves the
    // list widget too, which keeps both in step; takeItem hands the item over, so it is deleted
    // here.
    Select->OrderBy.Delete(row);
    delete lbxGrouping->takeItem(row);
}

void TfrOrder::actMoveUpExecute()
{
    if (SelectedRow(lbxGrouping) >= Select->OrderBy.Count())
        return;
    MoveSelected(-1, [this](int a, int b) { Select->OrderBy.Exchange(a, b); });
}

void TfrOrder::actMoveDownExecute()
{
    // The last entry has nothing below it to change places with: of 3 entries, row 2 gives 3 >= 3
    // and stops here.
    if (SelectedRow(lbxGrouping) + 1 >= Select->OrderBy.Count())
        return;
    MoveSelected(1, [this](int a, int b) { Select->OrderBy.Exchange(a, b); });
}

void TfrOrder::actAddExprExecute()
{
    const QString text = edExpr->text();
    if (text.isEmpty())
        return;
    auto entry = std::make_unique<TOrderByItem>();
    entry->Expression.Text = text;
    Select->OrderBy.Add(std::move(entry));
    auto *item = new QListWidgetItem(text, lbxGrouping);
    // Marks the row as tied to no candidate, so deleting it later puts nothing back on the left.
    // Model and list both got it at their end.
    item->setData(Qt::UserRole, FreeExpression);
    edExpr->clear();
}

void TfrOrder::SetDirection(bool descending)
{
    const int row = SelectedRow(lbxGrouping);
    if (row < 0 || row >= Select->OrderBy.Count())
        return;
    Select->OrderBy[row]->Descending = descending;
    // A repaint is enough: the row's text does not change, and DrawItem reads the new direction
    // from the model.
    lbxGrouping->viewport()->update();
}

void TfrOrder::DrawItem(TCanvas &canvas, int row, const QRect &rect, bool selected)
{
    canvas.Brush().SetColor(selected ? clHighlight : clWindow);
    canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
    canvas.FillRect(rect);
    // With a clear brush the texts are drawn without a background of their own over the fill just
    // made.
    canvas.Brush().SetStyle(bsClear);
    const QListWidgetItem *item = lbxGrouping->item(row);
    const QString text = item ? item->text() : QString();
    canvas.TextOut(rect.left() + 2, rect.top(), text);
    // Between refreshes the rows and the ORDER BY entries are in step; a row beyond the model has
    // no direction to show.
    if (!Select || row < 0 || row >= Select->OrderBy.Count())
        return;
    const QString direction = Select->OrderBy[row]->Descending ? SDescending : SAscending;
    const int t = canvas.TextWidth(text) + 12;
    const int d = canvas.TextWidth(direction) + 12;
    const int right = rect.left() + rect.width();
    // The direction goes to the right edge if it fits, else straight after the text, where a
    // narrow row may cut it. With text 80 and direction 24 wide, t is 92 and d is 36: a row of 200
    // has 108 left, so x is right - 36; a row of 120 has only 28, so x is left + 92.
    const int x = d < rect.width() - t ? right - d : rect.left() + t;
    canvas.TextOut(x, rect.top(), direction);
}
