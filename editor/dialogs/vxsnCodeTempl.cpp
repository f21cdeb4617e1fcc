/*
 * Lists a collection's code templates in name order and lets the user add, rename, delete and edit
 * them. Button and list handlers run through Guarded, and a change of the selection ends in
 * ListChanged, which saves the code typed so far before it shows the newly selected template's
 * code. FShown records whose code the editor holds, so StoreCode has to run before FShown is
 * replaced. FUpdating silences ListChanged while code, not the user, changes the rows. The rows,
 * FTemplates and FShown hold QPointers, so a template or collection destroyed elsewhere reads as
 * null.
 */
#include "vxsnCodeTempl.h"

#include "vxSysDialogs.h"
#include "vxCodeTemplDlg.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntMemo.h"

#include "Exception.h"
#include "Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A row of the list: its template, and the order of the list (by name, ignoring case first).
class TTemplateRow : public QTreeWidgetItem {
public:
    explicit TTemplateRow(TCodeTemplate *Template) : Template(Template) {}

    // Compares the first column whatever column the sort names. "begin" comes before "If" because
    // case is ignored; "For" and "for" tie there, and the case-sensitive comparison then puts
    // "For" first, which keeps the order the same on each sort.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        const QString a = text(0);
        const QString b = Other.text(0);
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    }

    // Turns null when the template is destroyed, so a row that outlives its template is harmless
    // to ask.
    QPointer<TCodeTemplate> Template;
};

// The cast relies on AddRow being the one place that puts rows in the list, and it makes them as
// TTemplateRow. Null comes back for no row and for a row whose template is gone.
TCodeTemplate *TemplateOf(QTreeWidgetItem *Row)
{
    return Row ? static_cast<TTemplateRow *>(Row)->Template.data() : nullptr;
}

QPushButton *Button(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

} // namespace

TSyntCodeTemplFrame::TSyntCodeTemplFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("SyntCodeTemplFrame"));

    auto *top = new QWidget(this);
    FList = new QTreeWidget(top);
    FList->setObjectName(QStringLiteral("lvTemplates"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    // Names and descriptions change through the dialog, where CheckShortcutName can reject them,
    // so the cells are not editable in place.
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    // The list has to stay in name order, so a click on a header must not suggest another sort.
    FList->header()->setSectionsClickable(false);
    FAdd = Button(QStringLiteral("&Add"), "btnAdd", top);
    FDelete = Button(QStringLiteral("&Delete"), "btnDelete", top);
    FEdit = Button(QStringLiteral("&Edit"), "btnEdit", top);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FAdd);
    buttons->addWidget(FDelete);
    buttons->addWidget(FEdit);
    buttons->addStretch(1);
    auto *listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(CaptionBand(QStringLiteral("Template"), FList, top));
    listColumn->addWidget(FList, 1);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(listColumn, 1);
    topLayout->addLayout(buttons);

    auto *bottom = new QWidget(this);
    FCode = new TSyntaxMemo(bottom);
    FCode->setObjectName(QStringLiteral("edCode"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(CaptionBand(QStringLiteral("Code"), FCode, bottom));
    bottomLayout->addWidget(FCode, 1);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    setTabOrder(FList, FAdd);
    setTabOrder(FAdd, FDelete);
    setTabOrder(FDelete, FEdit);
    setTabOrder(FEdit, FCode);

    connect(FAdd, &QPushButton::clicked, this, [this] { Guarded([this] { AddTemplate(); }); });
    connect(FDelete, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteTemplate(); }); });
    connect(FEdit, &QPushButton::clicked, this, [this] { Guarded([this] { EditTemplate(); }); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { Guarded([this] { ListChanged(nullptr); }); });
    // The check box is in the first column: the space bar toggles it wherever the row was clicked.
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Current) {
        // NoUpdate moves the current cell without touching the selection. The call raises
        // currentChanged once more, now with column 0, and the test ends it there.
        if (Current.isValid() && Current.column() != 0)
            FList->selectionModel()->setCurrentIndex(Current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    });
    // The check box and the name share column 0, so a change of either arrives here; the
    // description in column 1 has no effect on the template.
    connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        if (Column == 0)
            Guarded([this, Row] { ListChanged(Row); });
    });
    FCode->SetOnExit(TMethod(QStringLiteral("edCodeExit"),
                             std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) { Guarded([this] { StoreCode(); }); })));

    // With no collection attached yet this leaves an empty list, an empty editor and disabled
    // buttons. It uses the editor and the buttons, so it comes after they are made.
    Refill();
}

TSyntCodeTemplFrame::~TSyntCodeTemplFrame()
{
    // The editor loses the focus while the frame's children are freed.
    FCode->SetOnExit(TMethod());
}

// Exceptions must not travel through Qt's signal delivery, so each handler is wrapped here. This
// is also how a name rejected by CheckShortcutName reaches the user.
void TSyntCodeTemplFrame::Guarded(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
    }
}

void TSyntCodeTemplFrame::SetTemplates(TCodeTemplates *Value)
{
    // Text typed for a template of the old collection is saved while FShown still points to it.
    StoreCode();
    FTemplates = Value;
    Refill();
}

TCodeTemplate *TSyntCodeTemplFrame::SelectedTemplate() const
{
    const QList<QTreeWidgetItem *> selected = FList->selectedItems();
    return selected.isEmpty() ? nullptr : TemplateOf(selected.first());
}

void TSyntCodeTemplFrame::ShowRow(QTreeWidgetItem *Row, TCodeTemplate *Template)
{
    // The previous value is restored rather than false, because the call can come from within
    // Refill, which must stay silent to its end.
    const bool updating = FUpdating;
    FUpdating = true;
    // Setting the name of a row already in the list raises itemChanged while the box still has its
    // old state; without FUpdating, ListChanged would write that old state to the template.
    Row->setText(0, Template->Name());
    Row->setText(1, Template->Description());
    Row->setCheckState(0, Template->Advanced() ? Qt::Checked : Qt::Unchecked);
    FUpdating = updating;
}

QTreeWidgetItem *TSyntCodeTemplFrame::AddRow(TCodeTemplate *Template)
{
    // The row is filled before it joins the list and is appended at the end; the caller sorts
    // afterwards.
    auto *row = new TTemplateRow(Template);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    ShowRow(row, Template);
    const bool updating = FUpdating;
    FUpdating = true;
    FList->addTopLevelItem(row);
    FUpdating = updating;
    return row;
}

void TSyntCodeTemplFrame::SelectRow(QTreeWidgetItem *Row)
{
    // Sorting comes first so that the scroll goes to the row's final place. Making the row current
    // selects it, which brings its code into the editor through ListChanged.
    FList->sortItems(0, Qt::AscendingOrder);
    FList->setCurrentItem(Row);
    FList->scrollToItem(Row);
}

void TSyntCodeTemplFrame::Refill()
{
    // Clearing and filling can raise selection and item signals for a half-built list; they are
    // ignored, and one ListChanged at the end brings the buttons and the editor up to date.
    FUpdating = true;
    FList->clear();
    if (FTemplates)
        for (int i = 0; i < FTemplates->Count(); ++i)
            AddRow(FTemplates->GetItems(i));
    FList->sortItems(0, Qt::AscendingOrder);
    FUpdating = false;
    ListChanged(nullptr);
}

void TSyntCodeTemplFrame::ListChanged(QTreeWidgetItem *CheckedRow)
{
    if (FUpdating)
        return;
    // A null row, passed when the selection changed, skips this step. The row whose box was
    // clicked need not be the selected one.
    if (TCodeTemplate *checked = TemplateOf(CheckedRow))
        checked->SetAdvanced(CheckedRow->checkState(0) == Qt::Checked);
    // The code typed for the row shown before belongs to that row's template.
    StoreCode();
    TCodeTemplate *selected = SelectedTemplate();
    FAdd->setEnabled(FTemplates != nullptr);
    FEdit->setEnabled(selected != nullptr);
    FDelete->setEnabled(selected != nullptr);
    FShown = selected;
    // The lines are joined with CR LF for the editor; without a selection the editor is emptied.
    FCode->GetLines()->SetTextStr(selected ? selected->Code()->ToStringList().join(QStringLiteral("\r\n")) : QString());
    // Loaded text must not count as typed, or the next StoreCode would write it back.
    FCode->SetModified(false);
}

void TSyntCodeTemplFrame::StoreCode()
{
    if (!FCode->GetModified())
        return;
    // When the template is gone or none was shown, the typed text is dropped, and the flag is
    // still cleared so that it cannot land in the next template shown.
    if (FShown)
        FShown->Code()->SetText(FCode->GetText());
    FCode->SetModified(false);
}

void TSyntCodeTemplFrame::CheckShortcutName(const QString &Name, const TCodeTemplate *Template) const
{
    if (Name.isEmpty())
        throw Exception(QStringLiteral("Shortcut name can not be empty"));
    // Rejects code units 0 to 32, so a tab (9) and a space (32) both fail: "for loop" is refused
    // at its fourth character.
    for (const QChar c : Name)
        if (c.unicode() <= 32)
            throw Exception(QStringLiteral("Shortcut name can not contain Space charecters"));
    if (!FTemplates)
        return;
    for (int i = 0; i < FTemplates->Count(); ++i) {
        const TCodeTemplate *other = FTemplates->GetItems(i);
        // The template being edited is skipped, so "if" may be renamed to "If"; for a new template
        // null is passed and each existing name counts.
        if (other != Template && other->Name().compare(Name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Shortcut name \"%1\" is already used").arg(Name));
    }
}

void TSyntCodeTemplFrame::AddTemplate()
{
    if (!FTemplates)
        return;
    // The frame owns the dialog and could be destroyed while the dialog is open; the QPointer then
    // reads null instead of dangling.
    QPointer<TAddTemplateDlg> dialog = new TAddTemplateDlg(this);
    dialog->setWindowTitle(QStringLiteral("Add Code Template"));
    // The pointer is tested after ShowModal returns, so the edits below are read only from a
    // dialog that still exists.
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog;
    const QString name = ok ? dialog->NameEdit()->text() : QString();
    const QString description = ok ? dialog->DescriptionEdit()->text() : QString();
    delete dialog.data();
    // The collection may have been destroyed while the dialog was open, so it is tested again.
    if (!ok || !FTemplates)
        return;
    // Checked before Add: a rejected name raises out of here and leaves no unnamed template
    // behind.
    CheckShortcutName(name, nullptr);
    TCodeTemplate *added = FTemplates->Add();
    added->SetName(name);
    added->SetDescription(description);
    SelectRow(AddRow(added));
}

QTreeWidgetItem *TSyntCodeTemplFrame::RowOf(const TCodeTemplate *Template) const
{
    // Searches by pointer, because the rows are sorted by name and a row number is not an index
    // into the collection.
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (TemplateOf(FList->topLevelItem(i)) == Template)
            return FList->topLevelItem(i);
    return nullptr;
}

void TSyntCodeTemplFrame::EditTemplate()
{
    // Held weakly across the modal dialog; if the template is destroyed meanwhile, the edit is
    // abandoned below.
    const QPointer<TCodeTemplate> target(SelectedTemplate());
    if (!target)
        return;
    QPointer<TAddTemplateDlg> dialog = new TAddTemplateDlg(this);
    dialog->setWindowTitle(QStringLiteral("Edit Code Template"));
    dialog->NameEdit()->setText(target->Name());
    dialog->DescriptionEdit()->setText(target->Description());
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog;
    const QString name = ok ? dialog->NameEdit()->text() : QString();
    const QString description = ok ? dialog->DescriptionEdit()->text() : QString();
    delete dialog.data();
    if (!ok || !target)
        return;
    CheckShortcutName(name, target);
    target->SetName(name);
    target->SetDescription(description);
    // The new name can change the row's place, so the row is refreshed first and then sorted and
    // selected again.
    if (QTreeWidgetItem *row = RowOf(target)) {
        ShowRow(row, target);
        SelectRow(row);
    }
}

void TSyntCodeTemplFrame::DeleteTemplate()
{
    if (!SelectedTemplate())
        return;
    if (platform::Prompts().MessageDlg(QStringLiteral("Do you want to Delete this Code Template?"), mtWarning, mbYes | mbNo,
                                       QStringLiteral("Confirmation"))
        != mrYes)
        return;
    TCodeTemplate *target = SelectedTemplate();
    // Found before the template is deleted, since afterwards the row's pointer is null and could
    // not be matched.
    QTreeWidgetItem *row = RowOf(target);
    delete target; // leaves its collection
    // FShown is null by now, so unsaved code of the deleted template is discarded instead of being
    // written to another one.
    delete row;
    // Nothing is selected, as before the row was chosen.
    FList->setCurrentItem(nullptr);
    FList->clearSelection();
}
