/*
 * Shows one TvxMultiReplace as a tree and lets the user edit the selected node on a page beside
 * it. Each tree node carries a pointer to its group or rule, and a change of the current node
 * fills the matching page from that object. Edits travel the other way: field signals reach
 * GroupEdited, RuleEdited or FlagsClicked, which write the page back into the object. FUpdating
 * separates the two directions and must be true while code, not the user, changes the fields.
 * ShowMultiReplaceDlg runs the whole round: copy in, Reload, modal run, copy out.
 */
#include "vxMultReplDlg.h"

#include "vxSysDialogs.h"
#include "vxMultRepl.h"
#include "vxMemoStrings.h"
#include "vxReplaceLexers.h"
#include "vxSyntMemo.h"

#include "Keys.h"
#include "Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Kind markers stored in a node at Qt::UserRole + 1, beside the object at Qt::UserRole. GroupOf
// and RuleOf decide the kind from the object's type, not from these numbers.
constexpr int ImageGroup = 0;
constexpr int ImageRule = 1;

// A number typed in a field; text that is no number counts as 0.
int NumberOf(const QLineEdit *Edit)
{
    // toInt reports failure for empty text, for letters and for values beyond int, so " 7 " gives
    // 7, while "", "7a" and "3000000000" all give 0.
    bool ok = false;
    const int value = Edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

TSyntaxMemo *Editor(const char *Name, QWidget *Parent)
{
    auto *memo = new TSyntaxMemo(Parent);
    memo->setObjectName(QLatin1String(Name));
    return memo;
}

QCheckBox *CheckBox(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    return box;
}

QLineEdit *LineEdit(const char *Name, QWidget *Parent)
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    return edit;
}

QAction *Action(const QString &Caption, const char *Name, QObject *Parent)
{
    auto *action = new QAction(Caption, Parent);
    action->setObjectName(QLatin1String(Name));
    return action;
}

// Converts what a QKeySequenceEdit holds into the single-key form a group stores; 0 stands for no
// shortcut.
TShortCut ShortCutOfSequence(const QKeySequence &Sequence)
{
    if (Sequence.isEmpty())
        return 0;
    // Only the first combination counts: a sequence typed as Ctrl+K, Ctrl+C is stored as Ctrl+K.
    // The empty check above must stay first, since index 0 exists only in a non-empty sequence.
    const QKeyCombination key = Sequence[0];
    return platform::ShortCutFromKey(key.key(), key.keyboardModifiers());
}

} // namespace

// Builds the widgets, then connects them, and ends with the blank page and no node. The tree stays
// empty until a caller fills Tool() and calls Reload.
TMultiReplaceDlg::TMultiReplaceDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("MultiReplaceDlg"));
    setWindowTitle(QStringLiteral("Multi-Replace Tool"));
    // The working copy is a child of the dialog and dies with it, so its groups must be copied out
    // before the dialog is deleted.
    FTool = new TvxMultiReplace(this);
    FTool->setObjectName(QStringLiteral("vxMultiReplace1"));
    // One analyzer of each kind is shared by the memos. The active condition keeps the regular
    // expression one for good, while UpdateRuleLexers attaches and detaches both on the rule page.
    FRegExprLexer = CreateRegExprLexer(this);
    FTemplateLexer = CreateTemplateLexer(this);

    // Toolbar.
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    FLoad = Action(QStringLiteral("Load..."), "actLoad", this);
    FSave = Action(QStringLiteral("Save..."), "actSave", this);
    FAddGroup = Action(QStringLiteral("Add Replace Group"), "actAddGroup", this);
    FAddRule = Action(QStringLiteral("Add Replace Item"), "actAddItem", this);
    FDelete = Action(QStringLiteral("Delete Node"), "actDeleteNode", this);
    FLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    FSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    FAddGroup->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    FAddRule->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    FDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->addAction(FLoad);
    toolbar->addAction(FSave);
    toolbar->addSeparator();
    toolbar->addAction(FAddGroup);
    toolbar->addAction(FAddRule);
    toolbar->addSeparator();
    toolbar->addAction(FDelete);

    // Tree.
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("tvItems"));
    FTree->setHeaderHidden(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setMinimumWidth(156);

    // Group page.
    FGroupPage = new QWidget(this);
    FGroupPage->setObjectName(QStringLiteral("tsGroup"));
    FDisplayName = LineEdit("edDisplayName", FGroupPage);
    FCategory = LineEdit("edCategory", FGroupPage);
    FShortCut = new QKeySequenceEdit(FGroupPage);
    FShortCut->setObjectName(QStringLiteral("hkShortCut"));
    FGroupIndex = LineEdit("edGroupIndex", FGroupPage);
    FOnlySelection = CheckBox(QStringLiteral("Can &be used only for selection"), "cbOnlySelection", FGroupPage);
    FCheckStart = Editor("edCheckStart", FGroupPage);
    FCheckStart->SetSyntaxAnalyzer(FRegExprLexer);
    FNotes = Editor("edNotes", FGroupPage);
    auto *groupForm = new QFormLayout;
    auto addRow = [](QFormLayout *Form, const QString &Caption, QWidget *Field) {
        auto *label = new QLabel(Caption);
        // The buddy makes the letter after & in the caption move the focus to the field, which a
        // plain label could not do by itself.
        label->setBuddy(Field);
        Form->addRow(label, Field);
    };
    addRow(groupForm, QStringLiteral("&Display name:"), FDisplayName);
    addRow(groupForm, QStringLiteral("Ca&tegory:"), FCategory);
    addRow(groupForm, QStringLiteral("&Shortcut:"), FShortCut);
    addRow(groupForm, QStringLiteral("&Group index:"), FGroupIndex);
    groupForm->addRow(FOnlySelection);
    auto *groupLayout = new QVBoxLayout(FGroupPage);
    groupLayout->addLayout(groupForm);
    groupLayout->addWidget(CaptionBand(QStringLiteral("&Active condition"), FCheckStart, FGroupPage));
    groupLayout->addWidget(FCheckStart, 1);
    groupLayout->addWidget(CaptionBand(QStringLiteral("&Notes"), FNotes, FGroupPage));
    groupLayout->addWidget(FNotes, 2);

    // Rule page.
    FRulePage = new QWidget(this);
    FRulePage->setObjectName(QStringLiteral("tsItem"));
    FFindText = Editor("edFindText", FRulePage);
    FReplaceText = Editor("edReplaceText", FRulePage);
    FPassNumber = LineEdit("edPassNumber", FRulePage);
    FRegularExpr = CheckBox(QStringLiteral("R&egular expression"), "cbRegularExpr", FRulePage);
    FReplaceTemplate = CheckBox(QStringLiteral("Re&place with template"), "cbReplaceTemplate", FRulePage);
    FCaseSensitive = CheckBox(QStringLiteral("Case &sensitive"), "cbCaseSensitive", FRulePage);
    FKeepPosition = CheckBox(QStringLiteral("&Keep current position"), "cbKeepPosition", FRulePage);
    FWordBreakBound = CheckBox(QStringLiteral("&Word breaks at bounds"), "cbWordBreakBound", FRulePage);
    auto *ruleForm = new QFormLayout;
    addRow(ruleForm, QStringLiteral("&Pass Number"), FPassNumber);
    auto *ruleLayout = new QVBoxLayout(FRulePage);
    ruleLayout->addWidget(CaptionBand(QStringLiteral("&Find text"), FFindText, FRulePage));
    ruleLayout->addWidget(FFindText, 1);
    ruleLayout->addWidget(CaptionBand(QStringLiteral("&Replace text"), FReplaceText, FRulePage));
    ruleLayout->addWidget(FReplaceText, 1);
    ruleLayout->addLayout(ruleForm);
    for (QCheckBox *box : {FRegularExpr, FReplaceTemplate, FCaseSensitive, FKeepPosition, FWordBreakBound})
        ruleLayout->addWidget(box);

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    // This page must stay first, because ShowPage and the constructor reach it by index 0; the
    // other two are chosen by widget pointer.
    FPages->addWidget(new QWidget(FPages)); // no node selected
    FPages->addWidget(FGroupPage);
    FPages->addWidget(FRulePage);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(FTree);
    splitter->addWidget(FPages);
    // Extra width goes to the pages (index 1) when the dialog grows, and the tree keeps its own.
    splitter->setStretchFactor(1, 1);

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(458, 343);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The toolbar handlers run inside Guarded because Qt does not support exceptions that leave a
    // slot.
    connect(FLoad, &QAction::triggered, this, [this] { Guarded([this] { LoadFile(); }); });
    connect(FSave, &QAction::triggered, this, [this] { Guarded([this] { SaveFile(); }); });
    connect(FAddGroup, &QAction::triggered, this, [this] { Guarded([this] { AddGroup(); }); });
    connect(FAddRule, &QAction::triggered, this, [this] { Guarded([this] { AddRule(); }); });
    connect(FDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteNode(); }); });
    // Selecting a node by mouse, by keyboard or through setCurrentItem all lead here, so the
    // actions that add nodes need not fill a page themselves.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { ShowPage(); });

    // One handler serves all fields of the group page. It rewrites the whole group, so it need not
    // know which field changed.
    auto groupEdited = [this] { GroupEdited(); };
    connect(FDisplayName, &QLineEdit::textChanged, this, groupEdited);
    connect(FCategory, &QLineEdit::textChanged, this, groupEdited);
    connect(FGroupIndex, &QLineEdit::textChanged, this, groupEdited);
    connect(FShortCut, &QKeySequenceEdit::keySequenceChanged, this, groupEdited);
    // clicked is emitted for user action only, not for setChecked, whereas textChanged also fires
    // on setText. That is why the text fields depend on FUpdating while a page is filled.
    connect(FOnlySelection, &QCheckBox::clicked, this, groupEdited);
    // Adapts a handler without arguments to the memo's change event and drops the memo passed in,
    // so memos and line edits can share one handler.
    auto onChange = [](TSyntaxMemo *Memo, std::function<void()> Handler) {
        Memo->SetOnChange(TMethod(QStringLiteral("Changed"),
                                  std::function<TMemoNotifyEvent>([Handler](TCustomSyntaxMemo *) { Handler(); })));
    };
    onChange(FCheckStart, groupEdited);
    onChange(FNotes, groupEdited);
    auto ruleEdited = [this] { RuleEdited(); };
    onChange(FFindText, ruleEdited);
    onChange(FReplaceText, ruleEdited);
    connect(FPassNumber, &QLineEdit::textChanged, this, ruleEdited);
    // The flag boxes have their own handler because they also change the lexers, which plain text
    // edits do not.
    for (QCheckBox *box : {FRegularExpr, FReplaceTemplate, FCaseSensitive, FKeepPosition, FWordBreakBound})
        connect(box, &QCheckBox::clicked, this, [this] { FlagsClicked(); });

    FPages->setCurrentIndex(0);
    // No selection signal has come yet, so the actions that need a node are disabled here by hand.
    UpdateActions();
}

// Catches Exception and its descendants only; anything else passes through. Whatever Step changed
// before the error stays changed, so callers that show data afterwards read it back from the
// object.
void TMultiReplaceDlg::Guarded(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
    }
}

// ---- Tree -------------------------------------------------------------------------------------------

QTreeWidgetItem *TMultiReplaceDlg::AddRuleNode(QTreeWidgetItem *Parent, TvxReplaceItem *Rule)
{
    auto *node = new QTreeWidgetItem(Parent, {Rule->FindText()});
    // Stored as QObject * so that groups and rules share one role; qobject_cast in GroupOf and
    // RuleOf later tells them apart. The node does not own the object, so whoever deletes the
    // object must remove the node as well.
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(Rule));
    node->setData(0, Qt::UserRole + 1, ImageRule);
    node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    for (int i = 0; i < Rule->SubItems()->Count(); ++i)
        AddRuleNode(node, Rule->SubItems()->Items(i));
    return node;
}

QTreeWidgetItem *TMultiReplaceDlg::AddGroupNode(TvxReplaceGroup *Group)
{
    auto *node = new QTreeWidgetItem(FTree, {Group->DisplayName()});
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(Group));
    node->setData(0, Qt::UserRole + 1, ImageGroup);
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    for (int i = 0; i < Group->Items()->Count(); ++i)
        AddRuleNode(node, Group->Items()->Items(i));
    return node;
}

// Rebuilds the tree from scratch, so earlier node pointers are invalid afterwards.
void TMultiReplaceDlg::Reload()
{
    // Clearing and filling can move the current item and so run ShowPage midway; with the flag
    // set, nothing that happens to the fields meanwhile is written into a group or rule.
    FUpdating = true;
    FTree->clear();
    for (int i = 0; i < FTool->Items()->Count(); ++i)
        AddGroupNode(FTool->Items()->Items(i));
    FTree->expandAll();
    FTree->setCurrentItem(nullptr);
    FUpdating = false;
    // Called directly because there may be no selection change to signal, for example when no node
    // was current before either.
    ShowPage();
}

// Null for no node and for a node that holds a rule, so callers can test the kind and get the
// object in one step. RuleOf mirrors it.
TvxReplaceGroup *TMultiReplaceDlg::GroupOf(const QTreeWidgetItem *Node) const
{
    return Node ? qobject_cast<TvxReplaceGroup *>(Node->data(0, Qt::UserRole).value<QObject *>()) : nullptr;
}

TvxReplaceItem *TMultiReplaceDlg::RuleOf(const QTreeWidgetItem *Node) const
{
    return Node ? qobject_cast<TvxReplaceItem *>(Node->data(0, Qt::UserRole).value<QObject *>()) : nullptr;
}

// A new rule needs a parent node and deletion needs a target; loading, saving and adding a group
// work without a selection and stay enabled.
void TMultiReplaceDlg::UpdateActions()
{
    const bool selected = FTree->currentItem() != nullptr;
    FAddRule->setEnabled(selected);
    FDelete->setEnabled(selected);
}

// ---- Pages ------------------------------------------------------------------------------------------

void TMultiReplaceDlg::ShowPage()
{
    UpdateActions();
    QTreeWidgetItem *node = FTree->currentItem();
    if (TvxReplaceGroup *group = GroupOf(node)) {
        FillGroupPage(group);
        FPages->setCurrentWidget(FGroupPage);
    } else if (TvxReplaceItem *rule = RuleOf(node)) {
        FillRulePage(rule);
        FPages->setCurrentWidget(FRulePage);
    } else {
        FPages->setCurrentIndex(0);
    }
}

void TMultiReplaceDlg::FillGroupPage(TvxReplaceGroup *Group)
{
    // The old value is restored instead of false, because ShowPage can run inside Reload or
    // DeleteNode, which hold the flag themselves and still need it on return.
    const bool updating = FUpdating;
    // Without this, setting the first field would fire GroupEdited, which would write the
    // remaining fields, still showing the previous group, into this one: choosing group B after A
    // would give B the category of A.
    FUpdating = true;
    FDisplayName->setText(Group->GroupName());
    FCategory->setText(Group->Category());
    FShortCut->setKeySequence(platform::ShortCutToKeySequence(Group->ShortCut()));
    FGroupIndex->setText(QString::number(Group->GroupIndex()));
    FOnlySelection->setChecked(Group->OnlySelection());
    FCheckStart->GetLines()->SetTextStr(Group->CheckStart());
    FNotes->GetLines()->SetTextStr(Group->Notes()->ToStringList().join(QStringLiteral("\r\n")));
    FUpdating = updating;
}

void TMultiReplaceDlg::FillRulePage(TvxReplaceItem *Rule)
{
    const bool updating = FUpdating;
    FUpdating = true;
    FFindText->GetLines()->SetTextStr(Rule->FindText());
    FReplaceText->GetLines()->SetTextStr(Rule->ReplaceText());
    FPassNumber->setText(QString::number(Rule->PassNumber()));
    const auto flags = Rule->Flags();
    FRegularExpr->setChecked(flags.testFlag(TvxReplaceItem::rfRegularExpr));
    FReplaceTemplate->setChecked(flags.testFlag(TvxReplaceItem::rfReplaceTemplate));
    FCaseSensitive->setChecked(flags.testFlag(TvxReplaceItem::rfCaseSensitive));
    FKeepPosition->setChecked(flags.testFlag(TvxReplaceItem::rfKeepPosition));
    FWordBreakBound->setChecked(flags.testFlag(TvxReplaceItem::rfWordBreakBound));
    // setChecked emits no clicked signal, so FlagsClicked does not run and the lexers must be
    // matched to the new rule here.
    UpdateRuleLexers();
    FUpdating = updating;
}

// Writes the entire group page into the current group. Does nothing while a page is being filled
// or when the current node is not a group.
void TMultiReplaceDlg::GroupEdited()
{
    QTreeWidgetItem *node = FTree->currentItem();
    TvxReplaceGroup *group = GroupOf(node);
    if (FUpdating || !group)
        return;
    Guarded([&] {
        group->SetDisplayName(FDisplayName->text());
        group->SetCategory(FCategory->text());
        group->SetShortCut(ShortCutOfSequence(FShortCut->keySequence()));
        group->SetGroupIndex(NumberOf(FGroupIndex));
        group->SetOnlySelection(FOnlySelection->isChecked());
        group->Notes()->SetText(FNotes->GetText());
        group->SetCheckStart(FCheckStart->GetText());
    });
    // Read back from the group instead of the field, so that after an error the caption still
    // shows what the group really holds.
    node->setText(0, group->DisplayName());
}

// Writes the two texts and the pass number; the flags are left to FlagsClicked. The node's caption
// follows the find text as it is typed.
void TMultiReplaceDlg::RuleEdited()
{
    QTreeWidgetItem *node = FTree->currentItem();
    TvxReplaceItem *rule = RuleOf(node);
    if (FUpdating || !rule)
        return;
    rule->SetFindText(FFindText->GetText());
    rule->SetReplaceText(FReplaceText->GetText());
    rule->SetPassNumber(NumberOf(FPassNumber));
    node->setText(0, rule->FindText());
}

void TMultiReplaceDlg::FlagsClicked()
{
    TvxReplaceItem *rule = RuleOf(FTree->currentItem());
    if (FUpdating || !rule)
        return;
    // The set starts empty and is built from the five boxes, so clearing a box removes its flag
    // without a separate step.
    TvxReplaceItem::TvxReplaceFlags flags;
    flags.setFlag(TvxReplaceItem::rfRegularExpr, FRegularExpr->isChecked());
    flags.setFlag(TvxReplaceItem::rfReplaceTemplate, FReplaceTemplate->isChecked());
    flags.setFlag(TvxReplaceItem::rfCaseSensitive, FCaseSensitive->isChecked());
    flags.setFlag(TvxReplaceItem::rfKeepPosition, FKeepPosition->isChecked());
    flags.setFlag(TvxReplaceItem::rfWordBreakBound, FWordBreakBound->isChecked());
    rule->SetFlags(flags);
    UpdateRuleLexers();
}

// Brings the rule page in line with its boxes. With the regular expression box off, the template
// box is disabled but keeps its check, and FlagsClicked still stores it; switching regular
// expressions on again brings the template highlighting back.
void TMultiReplaceDlg::UpdateRuleLexers()
{
    const bool regular = FRegularExpr->isChecked();
    FReplaceTemplate->setEnabled(regular);
    FFindText->SetSyntaxAnalyzer(regular ? FRegExprLexer : nullptr);
    FReplaceText->SetSyntaxAnalyzer(regular && FReplaceTemplate->isChecked() ? FTemplateLexer : nullptr);
}

// ---- Actions ----------------------------------------------------------------------------------------

void TMultiReplaceDlg::LoadFile()
{
    TFileDialogRequest request;
    request.Filter = MultiReplaceFileFilter();
    request.DefaultExt = QLatin1String(MultiReplaceDefaultExt);
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    // Deselecting first shows the blank page and leaves the edit handlers without a node, so none
    // of them can reach a group or rule that the load replaces.
    FTree->setCurrentItem(nullptr);
    try {
        FTool->LoadFromFile(request.FileName);
    } catch (...) {
        // A failed load may already have changed the tool, so the tree is rebuilt from what it
        // holds now. The rethrow then lets Guarded show the message.
        Reload();
        throw;
    }
    Reload();
}

// Edits are already in the copy, so there is nothing to collect from the fields before writing. A
// cancelled file dialog writes nothing.
void TMultiReplaceDlg::SaveFile()
{
    TFileDialogRequest request;
    request.Filter = MultiReplaceFileFilter();
    request.DefaultExt = QLatin1String(MultiReplaceDefaultExt);
    if (platform::Prompts().SaveFileDialog(request))
        FTool->SaveToFile(request.FileName);
}

void TMultiReplaceDlg::AddGroup()
{
    TvxReplaceGroup *group = FTool->Items()->AddGroup();
    // The name must be set before AddGroupNode, which reads the caption from the group. Making the
    // node current then opens its page.
    group->SetDisplayName(QStringLiteral("New group"));
    FTree->setCurrentItem(AddGroupNode(group));
}

// Adds below the current node: a group gets a top-level rule, a rule gets a sub-rule. With no
// current node nothing is added.
void TMultiReplaceDlg::AddRule()
{
    QTreeWidgetItem *node = FTree->currentItem();
    TvxReplaceItem *rule = nullptr;
    if (TvxReplaceGroup *group = GroupOf(node))
        rule = group->Items()->AddItem();
    else if (TvxReplaceItem *parent = RuleOf(node))
        rule = parent->SubItems()->AddItem();
    if (!rule)
        return;
    QTreeWidgetItem *child = AddRuleNode(node, rule);
    node->setExpanded(true);
    FTree->setCurrentItem(child);
}

// Deletes the current node with its child nodes, and then the group or rule behind it.
void TMultiReplaceDlg::DeleteNode()
{
    QTreeWidgetItem *node = FTree->currentItem();
    if (!node)
        return;
    // Fetched before the node goes, since the node holds the only pointer used here.
    QObject *object = node->data(0, Qt::UserRole).value<QObject *>();
    FUpdating = true;
    // The node goes first, while its object still exists: removing it can make another node
    // current and run ShowPage, and no node may then point at a deleted object. FUpdating keeps
    // the edit handlers quiet meanwhile.
    delete node;
    delete object;
    FUpdating = false;
    // Shows the page for whichever node is current now, or the blank one when the tree is empty.
    ShowPage();
}

bool ShowMultiReplaceDlg(TvxMultiReplace *Tool)
{
    if (!Tool)
        return false;
    QWidget *parent = Tool->SyntMemo() ? Tool->SyntMemo()->window() : nullptr;
    // The dialog may be a child of the editor's window, which can be destroyed during the modal
    // run and take the dialog with it; the QPointer then turns null.
    QPointer<TMultiReplaceDlg> dialog = new TMultiReplaceDlg(parent);
    dialog->Tool()->setObjectName(Tool->objectName());
    dialog->Tool()->Assign(Tool);
    dialog->Reload();
    const QPointer<TvxMultiReplace> tool(Tool);
    // The result is tested first and the pointers after the modal run, so OK counts only if both
    // the dialog and the caller's tool still exist.
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog && tool;
    if (ok)
        Tool->Assign(dialog->Tool());
    // Must come after Assign, because the copy belongs to the dialog. Deleting a null pointer is
    // harmless if the dialog has already gone.
    delete dialog.data();
    return ok;
}
