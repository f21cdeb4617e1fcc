/*
 * Edits the GroupBy list of Select through two lists, the columns still free to group on at the
 * left and the entries at the right, plus a line edit for free expressions. RefreshLists builds
 * Candidates and fills both lists from it; an item carries in Qt::UserRole its index into
 * Candidates, or FreeExpression when an entry has no candidate. Buttons, shortcuts, double clicks
 * and Enter all go through the actions, whose execute methods change model and lists in step
 * without a refresh. So row n at the right must stay entry n of GroupBy, and a changed Select
 * needs RefreshLists before the stored indices are used again.
 */
#include "GroupFrame.h"

#include "EventGuard.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *MakeButton(QWidget *parent, const QString &name, QAction *action, QStyle::StandardPixmap glyph)
{
    // The icon belongs to the action: a button copies its action's icon on every change of the
    // action (enabled or not), so an icon set on the button alone is soon gone.
    if (glyph != QStyle::SP_CustomBase)
        action->setIcon(parent->style()->standardIcon(glyph));
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // Takes over text, tooltip, icon and enabled state from the action, so UpdateActions has only
    // the actions to switch.
    button->setDefaultAction(action);
    return button;
}

// True for an entry that stands for all columns, which is no single column to group on. A column
// named "*" counts only at index 0 of its table.
bool IsStarEntry(const TSelectListItem *item)
{
    if (item->Expression.Text == QLatin1String("*"))
        return true;
    const TColumn *column = item->Expression.Column;
    return column && column->Name == QLatin1String("*") && column->Index() == 0;
}

} // namespace

TfrGroup::TfrGroup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frGrouping"));

    lbxColumns = new QListWidget(this);
    lbxColumns->setObjectName(QStringLiteral("lbxColumns"));
    lbxGrouping = new QListWidget(this);
    lbxGrouping->setObjectName(QStringLiteral("lbxGrouping"));
    edExpr = new QLineEdit(this);
    edExpr->setObjectName(QStringLiteral("edExpr"));
    Label1 = new QLabel(QStringLiteral("&Columns"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(lbxColumns);
    Label3 = new QLabel(QStringLiteral("&Grouped On"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setBuddy(lbxGrouping);
    Label2 = new QLabel(QStringLiteral("&Expression"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(edExpr);

    // The actions must exist before the buttons that show them, and both before UpdateActions
    // first runs at the end of the constructor.
    actAddColumn = MakeAction(QStringLiteral("actAddColumn"), QStringLiteral("Add grouping column"),
                              QKeySequence(Qt::Key_Insert), &TfrGroup::actAddColumnExecute);
    actDelColumn = MakeAction(QStringLiteral("actDelColumn"), QStringLiteral("Delete grouping column or expression"),
                              QKeySequence(Qt::Key_Delete), &TfrGroup::actDelColumnExecute);
    actMoveUp = MakeAction(QStringLiteral("actMoveUp"), QStringLiteral("Move up"), {}, &TfrGroup::actMoveUpExecute);
    actMoveDown =
        MakeAction(QStringLiteral("actMoveDown"), QStringLiteral("Move down"), {}, &TfrGroup::actMoveDownExecute);
    actAddExpr = MakeAction(QStringLiteral("actAddExpr"), QStringLiteral("Add grouping expression"), {},
                            &TfrGroup::actAddExprExecute);

    SpeedButton1 = MakeButton(this, QStringLiteral("SpeedButton1"), actAddColumn, QStyle::SP_ArrowRight);
    SpeedButton2 = MakeButton(this, QStringLiteral("SpeedButton2"), actDelColumn, QStyle::SP_ArrowLeft);
    SpeedButton3 = MakeButton(this, QStringLiteral("SpeedButton3"), actMoveUp, QStyle::SP_ArrowUp);
    SpeedButton4 = MakeButton(this, QStringLiteral("SpeedButton4"), actMoveDown, QStyle::SP_ArrowDown);
    SpeedButton5 = MakeButton(this, QStringLiteral("SpeedButton5"), actAddExpr, QStyle::SP_FileDialogNewFolder);

    // Two lists sharing the width equally, the add and delete buttons between them, the move
    // buttons right of the entries and the expression button right of the expression.
    FLayout = new QGridLayout(this);
    FLayout->setContentsMargins(4, 4, 4, 4);
    FLayout->addWidget(Label1, 0, 0);
    FLayout->addWidget(Label3, 0, 2);
    // Spans rows 1 to 3, so the left list is as tall as the entries, the expression label and the
    // expression edit together.
    FLayout->addWidget(lbxColumns, 1, 0, 3, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(SpeedButton1);
    middle->addWidget(SpeedButton2);
    middle->addStretch(1);
    FLayout->addLayout(middle, 1, 1);
    FLayout->addWidget(lbxGrouping, 1, 2);
    FSideLayout = new QVBoxLayout;
    FSideLayout->addWidget(SpeedButton3);
    FSideLayout->addWidget(SpeedButton4);
    FSideLayout->addStretch(1);
    FLayout->addLayout(FSideLayout, 1, 3);
    FLayout->addWidget(Label2, 2, 2);
    FLayout->addWidget(edExpr, 3, 2);
    FLayout->addWidget(SpeedButton5, 3, 3);
    FLayout->setColumnStretch(0, 1);
    FLayout->setColumnStretch(2, 1);
    FLayout->setRowStretch(1, 1);

    connect(lbxColumns, &QListWidget::itemSelectionChanged, this, &TfrGroup::UpdateActions);
    connect(lbxGrouping, &QListWidget::itemSelectionChanged, this, &TfrGroup::UpdateActions);
    connect(edExpr, &QLineEdit::textChanged, this, &TfrGroup::UpdateActions);
    // Goes through the action instead of calling the execute method, so a double click gets the
    // same guard and the same update afterwards as the button.
    connect(lbxColumns, &QListWidget::itemDoubleClicked, this, [this] {
        if (SelectedRow(lbxColumns) >= 0 && actAddColumn->isEnabled())
            actAddColumn->trigger();
    });
    connect(lbxGrouping, &QListWidget::itemDoubleClicked, this, [this] {
        if (SelectedRow(lbxGrouping) >= 0 && actDelColumn->isEnabled())
            actDelColumn->trigger();
    });
    edExpr->installEventFilter(this);
    UpdateActions();
}

TfrGroup::~TfrGroup() = default;

QAction *TfrGroup::MakeAction(const QString &name, const QString &hint, const QKeySequence &shortcut,
                              void (TfrGroup::*execute)())
{
    auto *action = new QAction(this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    // Only while the focus is inside this frame: a frame on a hidden page never hears its keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    // UpdateActions runs even when CanRun refused. It is needed after a move or an added entry
    // too, since the row count and position decide what is enabled and may change without a
    // selection signal.
    connect(action, &QAction::triggered, this, [this, execute] {
        RunGuarded("TfrGroup", [&] {
            if (CanRun())
                (this->*execute)();
        });
        UpdateActions();
    });
    return action;
}

// The execute methods use Select without testing it and rely on this check. isVisible is also
// false while a parent is hidden.
bool TfrGroup::CanRun() const { return Select && isVisible(); }

// Reads the selection, not the current row, because an item can be current without being selected.
// Gives -1 when nothing is selected.
int TfrGroup::SelectedRow(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

QVector<int> TfrGroup::ItemIndices(const QListWidget *list)
{
    QVector<int> indices;
    for (int i = 0; i < list->count(); ++i)
        indices.append(list->item(i)->data(Qt::UserRole).toInt());
    return indices;
}

// The FROM item's name goes before the table's own, so two uses of one table in a query can be
// told apart.
QString TfrGroup::ColumnText(const TAvailableColumn &candidate)
{
    const QString table = candidate.FromItem ? candidate.FromItem->Name() : candidate.Column->Table->Name;
    return table + QLatin1Char('.') + candidate.Column->Name;
}

// An entry without a column shows its text as typed. For a column the text holds the bare name,
// and the prefix is chosen as in ColumnText, so an entry reads the same after a refresh as when it
// was moved across.
QString TfrGroup::EntryText(const TExpression &expression)
{
    if (!expression.Column)
        return expression.Text;
    const QString table = expression.FromItem ? expression.FromItem->Name() : expression.Column->Table->Name;
    return table + QLatin1Char('.') + expression.Text;
}

QString TfrGroup::CandidateText(int index) const
{
    const TAvailableColumn &candidate = Candidates[index];
    if (candidate.Column)
        return ColumnText(candidate);
    const TSelectListItem *item = candidate.SelectItem;
    return item->Alias.isEmpty() ? item->Expression.Text : item->Alias;
}

// With 3 entries, row 0 can only move down and row 2 only up, as 2 < 3 - 1 fails. Without a
// selection the row is -1 and fails each test.
void TfrGroup::UpdateActions()
{
    const bool ready = Select != nullptr;
    const int column = SelectedRow(lbxColumns);
    const int entry = SelectedRow(lbxGrouping);
    actAddColumn->setEnabled(ready && column >= 0);
    actDelColumn->setEnabled(ready && entry >= 0);
    actMoveUp->setEnabled(ready && entry > 0);
    actMoveDown->setEnabled(ready && entry >= 0 && entry < lbxGrouping->count() - 1);
    actAddExpr->setEnabled(ready && !edExpr->text().isEmpty());
}

// Select-list columns come first, in their order, then what GetAvailableColumns reports; this
// order is the order of the left list. The candidates borrow pointers to the select-list items and
// must be rebuilt when those go away.
void TfrGroup::BuildCandidates(bool skipExpressions)
{
    Candidates.clear();
    if (!Select)
        return;
    for (const auto &item : Select->SelectList) {
        if (IsStarEntry(item.get()))
            continue;
        if (item->Expression.Column) {
            Candidates.append({item->Expression.Column, item.get(), item->Expression.FromItem});
        } else if (!skipExpressions) {
            Candidates.append({nullptr, item.get(), nullptr});
        }
    }
    TAvailableColumns rest;
    Select->GetAvailableColumns(rest, true, true);
    Candidates += rest;
}

void TfrGroup::RefreshLists()
{
    // Has to come first: the items of both lists store positions in this vector.
    BuildCandidates(true);
    lbxGrouping->setUpdatesEnabled(false);
    lbxGrouping->clear();
    if (Select) {
        for (const auto &expression : Select->GroupBy) {
            // Stays FreeExpression for an entry without a column or with one that is no candidate.
            // The loop stops at the first match, comparing the FROM item as well as the column.
            int index = FreeExpression;
            if (expression->Column)
                for (int i = 0; i < Candidates.size() && index == FreeExpression; ++i)
                    if (Candidates[i].Column == expression->Column && Candidates[i].FromItem == expression->FromItem)
                        index = i;
            auto *item = new QListWidgetItem(EntryText(*expression), lbxGrouping);
            item->setData(Qt::UserRole, index);
        }
    }
    lbxGrouping->setUpdatesEnabled(true);

    lbxColumns->setUpdatesEnabled(false);
    lbxColumns->clear();
    for (int i = 0; i < Candidates.size(); ++i) {
        const TAvailableColumn &candidate = Candidates[i];
        // Select can be dereferenced here because without it Candidates is empty and the loop does
        // not run.
        const bool grouped = std::any_of(Select->GroupBy.begin(), Select->GroupBy.end(), [&](const auto &expression) {
            return expression->Column && expression->Column == candidate.Column &&
                   expression->FromItem == candidate.FromItem;
        });
        if (grouped)
            continue;
        auto *item = new QListWidgetItem(CandidateText(i), lbxColumns);
        item->setData(Qt::UserRole, i);
    }
    lbxColumns->setUpdatesEnabled(true);
    UpdateActions();
}

// Returns a candidate to its place at the left, behind the nearest lower index still listed there.
// With 0, 2 and 5 listed, index 4 tries 3, then finds 2 in row 1 and goes in at row 2. If no lower
// index is listed it goes to the top.
void TfrGroup::PutBack(int index)
{
    const int row = SelectedRow(lbxGrouping);
    if (row < 0 || index < 0 || index >= Candidates.size())
        return;
    // The text a refresh shows on the left.
    const QString text = CandidateText(index);
    int at = 0;
    for (int wanted = index - 1; wanted >= 0 && at == 0; --wanted)
        for (int i = 0; i < lbxColumns->count(); ++i)
            if (lbxColumns->item(i)->data(Qt::UserRole).toInt() == wanted) {
                at = i + 1;
                break;
            }
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, index);
    lbxColumns->insertItem(at, item);
}

// Moves the item itself, so its text is kept; takeItem hands over ownership and addItem passes it
// on. Clearing the selection keeps a repeated Add from taking a neighbouring column. The caller
// must have made sure that a row is selected.
void TfrGroup::MoveColumnAcross(int candidate)
{
    const int row = SelectedRow(lbxColumns);
    QListWidgetItem *item = lbxColumns->takeItem(row);
    item->setData(Qt::UserRole, candidate);
    lbxGrouping->addItem(item);
    lbxColumns->clearSelection();
}

void TfrGroup::actAddColumnExecute()
{
    const int row = SelectedRow(lbxColumns);
    if (row < 0)
        return;
    const int index = lbxColumns->item(row)->data(Qt::UserRole).toInt();
    if (index < 0 || index >= Candidates.size())
        return;
    const TAvailableColumn &candidate = Candidates[index];
    // A candidate without a column is a select-list expression, and this action groups on columns
    // only.
    if (!candidate.Column)
        return;
    auto expression = std::make_unique<TExpression>();
    expression->Text = candidate.Column->Name;
    expression->Column = candidate.Column;
    expression->FromItem = candidate.FromItem;
    // Appended at the end, as MoveColumnAcross does with the item, which keeps rows and entries
    // aligned.
    Select->GroupBy.Add(std::move(expression));
    MoveColumnAcross(index);
}

void TfrGroup::actDelColumnExecute()
{
    const int row = SelectedRow(lbxGrouping);
    if (row < 0 || row >= Select->GroupBy.Count())
        return;
    const int index = lbxGrouping->item(row)->data(Qt::UserRole).toInt();
    // Must happen before the entry is taken out, since PutBack requires a selected row at the
    // right. A free expression has no place at the left and is simply dropped.
    if (index != FreeExpression)
        PutBack(index);
    Select->GroupBy.Delete(row);
    // takeItem gives up ownership, so the item has to be deleted here.
    delete lbxGrouping->takeItem(row);
}

// Swaps the selected entry with its neighbour, in the model through the callback and in the list
// by taking the item out and inserting it again. Row 2 with delta -1 swaps 2 and 1. A target
// outside the list changes nothing.
void TfrGroup::MoveSelected(int delta, const std::function<void(int, int)> &swapInModel)
{
    const int row = SelectedRow(lbxGrouping);
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= lbxGrouping->count())
        return;
    swapInModel(row, to);
    QListWidgetItem *item = lbxGrouping->takeItem(row);
    lbxGrouping->insertItem(to, item);
    // Taking the item out lost its selection; restoring it lets the same entry be moved
    // repeatedly.
    lbxGrouping->setCurrentItem(item);
    item->setSelected(true);
}

void TfrGroup::actMoveUpExecute()
{
    // Keeps Exchange within GroupBy should the list hold more rows than the model. A row of -1
    // passes here and is turned away by MoveSelected.
    if (SelectedRow(lbxGrouping) >= Select->GroupBy.Count())
        return;
    MoveSelected(-1, [this](int a, int b) { Select->GroupBy.Exchange(a, b); });
}

void TfrGroup::actMoveDownExecute()
{
    if (SelectedRow(lbxGrouping) + 1 >= Select->GroupBy.Count())
        return;
    MoveSelected(1, [this](int a, int b) { Select->GroupBy.Exchange(a, b); });
}

// Stores the text as typed, without parsing it. With no Column set, a later refresh also marks the
// entry as FreeExpression.
void TfrGroup::actAddExprExecute()
{
    const QString text = edExpr->text();
    if (text.isEmpty())
        return;
    auto expression = std::make_unique<TExpression>();
    expression->Text = text;
    Select->GroupBy.Add(std::move(expression));
    auto *item = new QListWidgetItem(text, lbxGrouping);
    item->setData(Qt::UserRole, FreeExpression);
    // Emits textChanged, which disables the add action until something is typed again.
    edExpr->clear();
}

bool TfrGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edExpr && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the keypad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
        // or Alt, or with an empty edit, the key takes its normal way.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !edExpr->text().isEmpty()) {
            actAddExpr->trigger();
            // Swallows the key, so Enter does not also reach the edit or a default button of the
            // window.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
