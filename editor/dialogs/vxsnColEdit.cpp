/*
 * Edits an ordered collection through a list whose row numbers equal the item indexes; each
 * operation changes the collection and the list in step to keep that true. FFilling mutes the
 * list's own selection signal during such changes, and SelectionChanged is then called once by
 * hand. That call fills the name edit, enables or disables the neighbouring controls, raises
 * OnSelectItem and updates the buttons. Operations that alter the items finish with OnListChanged.
 * A typed name is stored when the edit loses the focus or on Enter.
 */
#include "vxsnColEdit.h"

#include "vxEventGuard.h"
#include "vxItemDragMover.h"

#include "vxSyntAnalStyles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws a disabled item silver, an invalid one red, the selection in the highlight text colour;
// the text starts one pixel from the left edge.
class TItemDelegate : public QStyledItemDelegate {
public:
    TItemDelegate(QObject *Parent, const QPointer<TSyntCollection> &Collection)
        : QStyledItemDelegate(Parent), FCollection(Collection)
    {
    }

    // Paints the background and the text itself instead of calling the base class, so check marks,
    // icons and the focus frame are not drawn.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->fillRect(Option.rect, Option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        Painter->setPen(TextColor(Option, Index));
        Painter->drawText(Option.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          Index.data(Qt::DisplayRole).toString());
    }

    QColor TextColor(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
    {
        // The row count can briefly exceed the item count, as in DeleteItem between removing the
        // item and its row; such a row gets the ordinary text colour.
        const TSyntCollectionItem *item =
            FCollection && Index.row() < FCollection->Count() ? FCollection->GetItems(Index.row()) : nullptr;
        // The order decides: a disabled item is silver even if it is also invalid or selected, and
        // an invalid one stays red when selected.
        if (item && !item->Enabled())
            return QColor(0xC0, 0xC0, 0xC0);
        if (item && item->IsInvalid())
            return QColor(0xFF, 0, 0);
        return Option.palette.color((Option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                             : QPalette::Text);
    }

private:
    // A reference to the frame's own pointer, so that a collection attached later is seen without
    // a new delegate.
    const QPointer<TSyntCollection> &FCollection;
};

QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *button = new QPushButton(QString::fromLatin1(Caption), Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

// Every widget below Root, depth first, without Skip and what it holds.
void CollectWidgets(QWidget *Root, const QWidget *Skip, QList<QWidget *> &Out)
{
    for (QObject *child : Root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Skipping a widget here skips its whole subtree. Windows are left out because an open
        // dialog may be a child object without being a control of this form.
        if (!widget || widget == Skip || widget->isWindow())
            continue;
        Out << widget;
        CollectWidgets(widget, Skip, Out);
    }
}

} // namespace

TSyntColFrame::TImportHook &TSyntColFrame::ImportHook()
{
    // One hook serves all frames. Being created on first use, it can be assigned from another
    // unit's start-up code whatever the order of initialisation.
    static TImportHook hook;
    return hook;
}

TSyntColFrame::TSyntColFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("SyntColFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    FTopPanel = new QWidget(this);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto *top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    FDown = Button(FTopPanel, "btnDown", "Move Down");
    FDisable = Button(FTopPanel, "btnDisable", "Disable");
    FDisable->setCheckable(true);
    FDeleteAll = Button(FTopPanel, "btnDeleteAll", "Delete all items");
    FDelete = Button(FTopPanel, "btnDelete", "Delete item");
    FNew = Button(FTopPanel, "btnNew", "New item");
    FUp = Button(FTopPanel, "btnUp", "Move Up");
    FImport = Button(FTopPanel, "btnImport", "Import items");
    for (QPushButton *button : {FDown, FDisable, FDeleteAll, FDelete, FNew, FUp, FImport})
        top->addWidget(button);
    layout->addWidget(FTopPanel);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbItems"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setItemDelegate(new TItemDelegate(FList, FCollection));
    // A drag ends in MoveItem like the buttons do, so the collection follows the list.
    new TItemDragMover(FList, [](int) { return true; }, [this](int From, int To) { MoveItem(From, To); });
    layout->addWidget(FList, 1);

    FBottomPanel = new QWidget(this);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottom = new QHBoxLayout(FBottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    FName = new QLineEdit(FBottomPanel);
    FName->setObjectName(QStringLiteral("edName"));
    // Enter, Escape and the loss of focus in the name edit are handled in eventFilter.
    FName->installEventFilter(this);
    bottom->addWidget(FName);
    layout->addWidget(FBottomPanel);

    connect(FList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            SelectionChanged();
    });
    // Nothing selected gives From = -1, the last row gives To = Count, and the first row moved up
    // gives To = -1; MoveItem ignores all three.
    connect(FDown, &QPushButton::clicked, this, [this] { MoveItem(SelectedIndex(), SelectedIndex() + 1); });
    connect(FUp, &QPushButton::clicked, this, [this] { MoveItem(SelectedIndex(), SelectedIndex() - 1); });
    connect(FNew, &QPushButton::clicked, this, &TSyntColFrame::NewItem);
    connect(FDelete, &QPushButton::clicked, this, &TSyntColFrame::DeleteItem);
    connect(FDeleteAll, &QPushButton::clicked, this, &TSyntColFrame::DeleteAll);
    connect(FDisable, &QPushButton::clicked, this, &TSyntColFrame::ToggleDisabled);
    connect(FImport, &QPushButton::clicked, this, &TSyntColFrame::ImportItems);
    UpdateButtons();
}

void TSyntColFrame::SetCollection(TSyntCollection *Collection)
{
    FCollection = Collection;
    Refill();
}

void TSyntColFrame::Refill()
{
    // Selecting the first row while filling would raise a selection change too early, so it is
    // muted and reported once below.
    FFilling = true;
    FList->clear();
    FName->clear();
    if (FCollection) {
        for (int i = 0; i < FCollection->Count(); ++i)
            FList->addItem(FCollection->GetItems(i)->DisplayName());
        if (FList->count() > 0)
            FList->setCurrentRow(0);
    }
    FFilling = false;
    // Without a collection OnSelectItem is not raised and the controls around the frame keep their
    // enabled state; just the frame's own buttons and name edit are disabled.
    if (FCollection)
        SelectionChanged();
    else
        UpdateButtons();
}

// Gives -1 when nothing is selected, which the callers treat as "no item".
int TSyntColFrame::SelectedIndex() const
{
    const QList<QListWidgetItem *> selected = FList->selectedItems();
    return selected.size() == 1 ? FList->row(selected.first()) : -1;
}

void TSyntColFrame::SelectIndex(int Index)
{
    // The signal is muted because it would not come at all if Index is already current, as can
    // happen after a delete. The direct call reports the selection exactly once either way.
    FFilling = true;
    FList->setCurrentRow(Index);
    FFilling = false;
    SelectionChanged();
}

TSyntCollectionItem *TSyntColFrame::GetSelectedItem() const
{
    const int index = SelectedIndex();
    // Guards against a collection that was destroyed, or that has become shorter than the list.
    if (!FCollection || index < 0 || index >= FCollection->Count())
        return nullptr;
    return FCollection->GetItems(index);
}

void TSyntColFrame::SelectionChanged()
{
    TSyntCollectionItem *item = GetSelectedItem();
    // The neighbours are enabled before OnSelectItem, so a handler can still disable some of them
    // for the item.
    SetEditorsEnabled(item != nullptr);
    FName->setText(item ? FList->item(SelectedIndex())->text() : QString());
    // setChecked raises toggled but not clicked, so showing the state does not run ToggleDisabled.
    FDisable->setChecked(item && !item->Enabled());
    FName->setModified(false);
    Fire(OnSelectItem);
    UpdateButtons();
}

void TSyntColFrame::UpdateButtons()
{
    const bool attached = FCollection != nullptr;
    const int index = SelectedIndex();
    const int count = FList->count();
    // With three rows and the last selected, index 2 is not below 2, so Down is off and Up is on;
    // with one row both are off.
    FDown->setEnabled(attached && index >= 0 && index < count - 1);
    FUp->setEnabled(attached && index > 0);
    FNew->setEnabled(attached);
    // Stays usable without a selection; ToggleDisabled then releases the button again.
    FDisable->setEnabled(attached);
    FDeleteAll->setEnabled(attached && count > 0);
    FDelete->setEnabled(attached && index >= 0);
    FName->setEnabled(attached && index >= 0);
    FImport->setEnabled(attached);
}

void TSyntColFrame::ShowListPanels(bool Value)
{
    FTopPanel->setVisible(Value);
    FBottomPanel->setVisible(Value);
}

void TSyntColFrame::SetEditorsEnabled(bool Value)
{
    // Acts on a change alone, so moving from one item to another leaves alone whatever states a
    // host has set on its controls since.
    if (Value == FEditorsEnabled)
        return;
    FEditorsEnabled = Value;
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    QList<QWidget *> widgets;
    CollectWidgets(parent, this, widgets);
    for (QWidget *widget : widgets) {
        // Qt disables the children of a disabled widget, so a marked control inside a container
        // stays usable only if the container is marked too.
        if (!widget->property(KeepEnabledProperty).toBool())
            widget->setEnabled(Value);
    }
}

void TSyntColFrame::MoveItem(int From, int To)
{
    if (!FCollection || From < 0 || To < 0 || From == To || From >= FCollection->Count() || To >= FCollection->Count())
        return;
    FCollection->GetItems(From)->SetIndex(To);
    FFilling = true;
    QListWidgetItem *entry = FList->takeItem(From);
    // To is the final position, counted after the row is taken out: in A B C D, moving 1 to 3
    // leaves A C D and inserting at 3 gives A C D B.
    FList->insertItem(To, entry);
    FFilling = false;
    SelectIndex(To);
    Fire(OnListChanged);
}

void TSyntColFrame::NewItem()
{
    if (!FCollection)
        return;
    // The cast requires a collection whose items derive from TSyntCollectionItem.
    auto *item = static_cast<TSyntCollectionItem *>(FCollection->Add());
    FList->addItem(item->DisplayName());
    SelectIndex(FList->count() - 1);
    Fire(OnListChanged);
}

void TSyntColFrame::DeleteItem()
{
    const int index = SelectedIndex();
    if (!GetSelectedItem())
        return;
    FCollection->Delete(index);
    FFilling = true;
    // takeItem passes ownership to the caller, so the row has to be deleted here.
    delete FList->takeItem(index);
    FFilling = false;
    // The item that moved up into the gap is selected, or the new last one: deleting index 2 of
    // three gives min(2, 1) = 1. Deleting the sole item gives min(0, -1) = -1, no selection.
    SelectIndex(qMin(index, FList->count() - 1));
    Fire(OnListChanged);
}

void TSyntColFrame::DeleteAll()
{
    if (!FCollection)
        return;
    FCollection->Clear();
    FFilling = true;
    FList->clear();
    FFilling = false;
    // With the list empty this clears the name edit and disables the neighbouring controls.
    SelectionChanged();
    Fire(OnListChanged);
}

void TSyntColFrame::ToggleDisabled()
{
    TSyntCollectionItem *item = GetSelectedItem();
    if (!item) {
        FDisable->setChecked(false);
        return;
    }
    // The click has already flipped the button, so pressed means the item is to be disabled.
    item->SetEnabled(!FDisable->isChecked());
    // The row's text has not changed, so the list would not repaint by itself; the delegate reads
    // the enabled state when it paints.
    FList->viewport()->update();
    Fire(OnSelectItem);
}

void TSyntColFrame::ImportItems()
{
    if (!FCollection || !ImportHook())
        return;
    // False means nothing was imported, so the list and its selection are left as they are.
    if (!ImportHook()(window(), FCollection))
        return;
    Refill();
    // Refill has selected the first entry; the selection then goes to the end of the list, so
    // OnSelectItem is raised twice.
    if (FList->count() > 0)
        SelectIndex(FList->count() - 1);
    Fire(OnListChanged);
}

void TSyntColFrame::StoreName()
{
    TSyntCollectionItem *item = GetSelectedItem();
    // The modified flag is set by typing and not by setText, so merely passing through the edit
    // writes nothing and raises no event.
    if (!item || !FName->isModified())
        return;
    item->SetDisplayName(FName->text());
    // Read back from the item, so that the edit and the row show the name it actually holds.
    const QString shown = item->DisplayName();
    FName->setText(shown);
    FName->setModified(false);
    FList->item(SelectedIndex())->setText(shown);
    Fire(OnNameChanged);
}

bool TSyntColFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("collection item name", [&] {
        if (Watched == FName) {
            if (Event->type() == QEvent::FocusOut) {
                StoreName();
            } else if (Event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(Event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    StoreName();
                    // Consumed, or the dialog's default button would take the Enter key and close
                    // the dialog.
                    return true;
                }
                // Puts back the item's stored name. The key is consumed even without an item, so
                // Escape in this edit does not cancel the dialog.
                if (key == Qt::Key_Escape) {
                    if (TSyntCollectionItem *item = GetSelectedItem()) {
                        FName->setText(item->DisplayName());
                        FName->setModified(false);
                    }
                    return true;
                }
            }
        }
        return QWidget::eventFilter(Watched, Event);
    });
}

void TSyntColFrame::Fire(const TFrameEvent &Event)
{
    // Calling an empty std::function throws, so an event nobody handles is skipped.
    if (Event)
        Event(this);
}
