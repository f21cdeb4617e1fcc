/*
 * Shows the commands of a key mapping as a two-level tree and edits the keystrokes of the command
 * selected there. The selected node sets FCurrentItem, which decides what the keystroke list holds
 * and, together with the key field and the list row, which buttons work. The button handlers
 * change the mapping at once and refill the list from it, so list rows match keystroke indexes.
 * ShowKeyMappingDlg gives the editor a copy of the mapping, and only OK writes that copy back.
 */
#include "vxKeyMapDlg.h"

#include "vxFInCmdTreeDlg.h"
#include "vxHotKeyEdit.h"
#include "vxKeyMap.h"
#include "vxSysDialogs.h"

#include "Prompts.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Gives the value that identifies a node: a QObject pointer for a command, a negative number for a
// category, an invalid QVariant for no node.
QVariant NodeData(const QTreeWidgetItem *Node)
{
    return Node ? Node->data(0, CmdItemRole) : QVariant();
}

// Compares node identities across a rebuild, when the nodes themselves have been replaced. An
// invalid value matches nothing, so no selection before means none after, and values of different
// types never match, so a category number cannot be taken for a command.
bool SameData(const QVariant &A, const QVariant &B)
{
    if (!A.isValid() || A.metaType() != B.metaType())
        return false;
    if (A.metaType() == QMetaType::fromType<QObject *>())
        return A.value<QObject *>() == B.value<QObject *>();
    return A.toInt() == B.toInt();
}

} // namespace

TvxKeyMappingEditor::TvxKeyMappingEditor(QWidget *Parent)
    : QWidget(Parent), FFindDialog(new TvxFindInCmdTreeDlg(this))
{
    setObjectName(QStringLiteral("vxKeyMappingEditor"));

    auto *commands = new QGroupBox(QStringLiteral("Commands"), this);
    FTree = new QTreeWidget(commands);
    FTree->setObjectName(QStringLiteral("TV"));
    FTree->setHeaderHidden(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setDragEnabled(false);
    // The selection stays visible while another control has the focus.
    QPalette palette = FTree->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    FTree->setPalette(palette);
    auto *commandsLayout = new QVBoxLayout(commands);
    commandsLayout->addWidget(FTree);
    FFindDialog->SetControl(FTree);

    auto addAction = [this](const QString &Caption, const QString &Name, const QKeySequence &Key) {
        auto *action = new QAction(Caption, FTree);
        action->setObjectName(Name);
        action->setShortcut(Key);
        // With this context the keys work only while the tree itself has the focus; other controls
        // of the surrounding dialog keep them for their own use.
        action->setShortcutContext(Qt::WidgetShortcut);
        FTree->addAction(action);
        return action;
    };
    QAction *expand = addAction(QStringLiteral("&Expand All"), QStringLiteral("acExpandAll"),
                                QKeySequence(Qt::CTRL | Qt::Key_Right));
    QAction *collapse = addAction(QStringLiteral("&Collapse All"), QStringLiteral("acCollapseAll"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Left));
    auto *separator = new QAction(FTree);
    separator->setSeparator(true);
    FTree->addAction(separator);
    QAction *search = addAction(QStringLiteral("Search ..."), QStringLiteral("acSearch"),
                                QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *again = addAction(QStringLiteral("Search Again"), QStringLiteral("acSearchAgain"), QKeySequence(Qt::Key_F3));
    // The popup is made from the tree's own actions, so the order of the addAction calls above is
    // the order of its entries, separator included.
    FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(expand, &QAction::triggered, FTree, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, FTree, &QTreeWidget::collapseAll);
    connect(search, &QAction::triggered, this, [this] { FFindDialog->Execute(); });
    connect(again, &QAction::triggered, this, [this] { SearchAgain(); });

    auto *keystrokes = new QGroupBox(QStringLiteral("Keystrokes"), this);
    FList = new QListWidget(keystrokes);
    FList->setObjectName(QStringLiteral("LB"));
    FAdd = new QPushButton(QStringLiteral("&Add as new keystroke"), keystrokes);
    FAdd->setObjectName(QStringLiteral("btnAdd"));
    FExtend = new QPushButton(QStringLiteral("&Extend current keystroke"), keystrokes);
    FExtend->setObjectName(QStringLiteral("btnExtend"));
    FDelete = new QPushButton(QStringLiteral("&Delete keystroke"), keystrokes);
    FDelete->setObjectName(QStringLiteral("btnDelete"));
    // In a dialog an auto-default button becomes the default one when it gets the focus. Switched
    // off, Enter stays with the dialog's own default button.
    for (QPushButton *button : {FAdd, FExtend, FDelete})
        button->setAutoDefault(false);
    FKeyEdit = new TvxHotKey(keystrokes);
    FKeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    auto *hotkeyLabel = new QLabel(QStringLiteral("&Hotkey"), keystrokes);
    hotkeyLabel->setBuddy(FKeyEdit);
    auto *keystrokesLayout = new QVBoxLayout(keystrokes);
    keystrokesLayout->addWidget(FList, 1);
    keystrokesLayout->addWidget(FAdd);
    keystrokesLayout->addWidget(FExtend);
    keystrokesLayout->addWidget(FDelete);
    keystrokesLayout->addWidget(hotkeyLabel);
    keystrokesLayout->addWidget(FKeyEdit);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commands, 1);
    layout->addWidget(keystrokes);

    QWidget::setTabOrder(FTree, FList);
    QWidget::setTabOrder(FList, FAdd);
    QWidget::setTabOrder(FAdd, FExtend);
    QWidget::setTabOrder(FExtend, FDelete);
    QWidget::setTabOrder(FDelete, FKeyEdit);

    connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { TreeSelectionChanged(); });
    connect(FList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(FKeyEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FAdd, &QPushButton::clicked, this, [this] { AddKeystroke(); });
    connect(FExtend, &QPushButton::clicked, this, [this] { ExtendKeystroke(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { DeleteKeystroke(); });
    // Starts without a command, so the buttons are disabled until a mapping is set and a command
    // selected.
    SelectCommand(nullptr);
}

void TvxKeyMappingEditor::SetKeyMapping(TSyntKeyMapping *Value)
{
    FKeyMapping = Value;
    // The command belongs to the mapping being replaced, so it is dropped before the tree is built
    // from the new one.
    FCurrentItem = nullptr;
    RebuildTree(nullptr);
}

// Searches the second level only, since commands are added as children of a category. The answer
// is null for a command the tree does not show, such as one that is not customizable.
QTreeWidgetItem *TvxKeyMappingEditor::NodeOfItem(const TvxCommandItem *Item) const
{
    if (!Item)
        return nullptr;
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = FTree->topLevelItem(i);
        for (int k = 0; k < category->childCount(); ++k)
            if (CommandItemOfNode(category->child(k)) == Item)
                return category->child(k);
    }
    return nullptr;
}

void TvxKeyMappingEditor::RebuildTree(TvxCommandItem *Item)
{
    // The selection and the expanded categories are saved as identities here, because clear()
    // below deletes the nodes that carry them.
    const QVariant select = Item ? QVariant::fromValue<QObject *>(Item) : NodeData(FTree->currentItem());
    QList<QVariant> expanded;
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = FTree->topLevelItem(i);
        if (node->isExpanded())
            expanded.append(NodeData(node));
    }

    // While this is set TreeSelectionChanged returns at once, so clearing and refilling the tree
    // does not refresh the keystrokes from a half-built state.
    FUpdating = true;
    FTree->setUpdatesEnabled(false);
    FTree->clear();
    // The node found last is gone: a new one at the same address must not be skipped.
    FFindDialog->SetControl(FTree);
    if (FKeyMapping) {
        QMap<QString, QTreeWidgetItem *> categories; // by lower-case name
        QList<TvxCommandItem *> uncategorized;
        auto addCommand = [](QTreeWidgetItem *Parent, TvxCommandItem *Command) {
            auto *node = new QTreeWidgetItem(Parent, {Command->DisplayName()});
            node->setData(0, CmdItemRole, QVariant::fromValue<QObject *>(Command));
            node->setData(0, CmdImageRole, 1);
        };
        const TvxCommandItems *items = FKeyMapping->Items();
        for (int i = 0; i < items->Count(); ++i) {
            TvxCommandItem *item = items->GetItem(i);
            // IsDesign answers false, so a command that is not customizable gets no node.
            if (!item->Customizable() && !IsDesign())
                continue;
            if (item->Category().isEmpty()) {
                uncategorized.append(item);
                continue;
            }
            // Categories that differ only in case share one node, which shows the spelling met
            // first.
            const QString key = item->Category().toLower();
            QTreeWidgetItem *category = categories.value(key);
            if (!category) {
                category = new QTreeWidgetItem(FTree, {item->Category()});
                // The category's number in creation order, complemented to make it negative: the
                // first gets ~0 = -1, the second ~1 = -2. The size has to be read before the
                // insert below. Expansion is therefore carried over a rebuild by this number, not
                // by the category's name.
                category->setData(0, CmdItemRole, ~int(categories.size()));
                categories.insert(key, category);
            }
            addCommand(category, item);
        }
        // Added after the loop so that this category stands last. It takes the next free number,
        // for example ~3 = -4 after three named categories.
        if (!uncategorized.isEmpty()) {
            auto *category = new QTreeWidgetItem(FTree, {QStringLiteral("[No Category]")});
            category->setData(0, CmdItemRole, ~int(categories.size()));
            for (TvxCommandItem *item : uncategorized)
                addCommand(category, item);
        }
    }
    QTreeWidgetItem *selected = nullptr;
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = FTree->topLevelItem(i);
        for (const QVariant &data : expanded)
            if (SameData(data, NodeData(category)))
                category->setExpanded(true);
        // The category itself is tried first, then its children; the search stops at the first
        // match.
        if (SameData(select, NodeData(category)))
            selected = category;
        for (int k = 0; k < category->childCount() && !selected; ++k)
            if (SameData(select, NodeData(category->child(k))))
                selected = category->child(k);
    }
    FTree->setUpdatesEnabled(true);
    // Cleared before setCurrentItem, so that the selection signal gets through to
    // TreeSelectionChanged.
    FUpdating = false;
    if (selected) {
        FTree->setCurrentItem(selected);
        FTree->scrollToItem(selected);
    }
    // Needed when no node was selected above: no signal comes after the flag is cleared, and the
    // list would go on showing the keystrokes of the former command.
    TreeSelectionChanged();
}

void TvxKeyMappingEditor::TreeSelectionChanged()
{
    if (FUpdating)
        return;
    SelectCommand(CommandItemOfNode(FTree->currentItem()));
}

void TvxKeyMappingEditor::SelectCommand(TvxCommandItem *Item)
{
    // Set first, because FillKeystrokes and UpdateButtons both read it. Null empties the list and
    // disables the buttons.
    FCurrentItem = Item;
    FillKeystrokes(0);
    SetEditEnabled(FList, Item != nullptr);
    SetEditEnabled(FKeyEdit, Item != nullptr);
    if (Item && FList->count() > 0)
        FList->setCurrentRow(0);
    UpdateButtons();
}

void TvxKeyMappingEditor::FillKeystrokes(int Index)
{
    // Read before clear(), which resets the current row.
    if (Index == -1)
        Index = FList->currentRow();
    FList->clear();
    if (FCurrentItem) {
        const TKeyStrokes *strokes = FCurrentItem->KeyStrokes();
        for (int i = 0; i < strokes->Count(); ++i)
            FList->addItem(strokes->GetItem(i)->DisplayName());
    }
    // Index may be past the end after a deletion. Deleting row 1 of 3 selects the keystroke that
    // moved up into row 1; deleting row 2 of 3 leaves two rows, so 2 is no longer valid and row 0
    // is chosen.
    if (Index >= 0 && Index < FList->count())
        FList->setCurrentRow(Index);
    else if (FList->count() > 0)
        FList->setCurrentRow(0);
    UpdateButtons();
}

void TvxKeyMappingEditor::UpdateButtons()
{
    // Adding needs a command and a pressed key, deleting a command and a selected row, extending
    // all three. An empty field text counts as no key pressed.
    const bool current = FCurrentItem != nullptr;
    const bool key = current && !FKeyEdit->text().isEmpty();
    const bool row = current && FList->currentRow() >= 0;
    FAdd->setEnabled(key);
    FExtend->setEnabled(key && row);
    FDelete->setEnabled(row);
}

void TvxKeyMappingEditor::AddKeystroke()
{
    if (!FCurrentItem || FKeyEdit->text().isEmpty())
        return;
    // A keystroke is a sequence of key definitions, so a new one starts with the pressed key as
    // its only definition. The refill then selects the last row.
    TKeyStroke *stroke = FCurrentItem->KeyStrokes()->Add();
    stroke->KeyDefs()->Add()->SetShortCut(FKeyEdit->HotKey());
    FillKeystrokes(FCurrentItem->KeyStrokes()->Count() - 1);
}

void TvxKeyMappingEditor::ExtendKeystroke()
{
    const int row = FList->currentRow();
    // The row is checked against the mapping as well as the list, so that a list out of step with
    // the command cannot index past its keystrokes.
    if (!FCurrentItem || FKeyEdit->text().isEmpty() || row < 0 || row >= FCurrentItem->KeyStrokes()->Count())
        return;
    // Appends the pressed key to the selected keystroke: one of a single key becomes a chord of
    // two, and a further call makes it three.
    FCurrentItem->KeyStrokes()->GetItem(row)->KeyDefs()->Add()->SetShortCut(FKeyEdit->HotKey());
    FillKeystrokes(row);
}

void TvxKeyMappingEditor::DeleteKeystroke()
{
    const int row = FList->currentRow();
    if (!FCurrentItem || row < 0 || row >= FCurrentItem->KeyStrokes()->Count())
        return;
    FCurrentItem->KeyStrokes()->Delete(row);
    FillKeystrokes(row);
}

void TvxKeyMappingEditor::SearchAgain()
{
    // With no search text yet there is nothing to repeat, so the key opens the search dialog
    // instead.
    if (FFindDialog->FindText().isEmpty())
        FFindDialog->Execute();
    else
        FFindDialog->FindNext();
}

bool TvxKeyMappingEditor::CheckBeforeClose()
{
    if (!FKeyMapping)
        return true;
    try {
        FKeyMapping->CheckDuplicates();
        return true;
    } catch (const EDuplicateKeyStroke &Error) {
        if (QTreeWidgetItem *node = NodeOfItem(Error.Item)) {
            // Has to come before the row is set below: selecting the node refills the list with
            // the offending command's keystrokes, and KeyStrokeIndex counts in those.
            FTree->setCurrentItem(node);
            FTree->scrollToItem(node);
        }
        if (Error.KeyStrokeIndex < FList->count())
            FList->setCurrentRow(Error.KeyStrokeIndex);
        platform::Prompts().MessageDlg(Error.Message(), mtError, mbOK);
        return false;
    }
}

// ---- Customize ----------------------------------------------------------------------------------------

bool ShowKeyMappingDlg(TSyntKeyMapping *Mapping)
{
    TSyntKeyMapping copy;
    copy.Assign(Mapping);
    auto *editor = new TvxKeyMappingEditor;
    editor->SetKeyMapping(&copy);
    // Only OK checks: Cancel throws the copy away, so a duplicate there harms nothing.
    const TModalResult result =
        ShowFrameDialog(editor, QStringLiteral("Customize Key Mapping"), 0, false,
                        [editor](TModalResult Result) { return Result != mrOk || editor->CheckBeforeClose(); });
    if (result != mrOk)
        return false;
    Mapping->Assign(&copy);
    return true;
}
