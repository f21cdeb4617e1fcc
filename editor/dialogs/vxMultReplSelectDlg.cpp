/*
 * Lets the user pick one replace group by category and name and runs it on a memo. Filling goes
 * one way: FillCategories calls FillGroups, which calls ShowNotes, and a user's choice in either
 * box restarts the chain from that point. The lists hold pointers into the caller's tool, not
 * copies, so the groups must outlive their entries. ExecuteChosen runs the choice and stores the
 * outcome, which ShowMultiReplaceSelectDlg reads after the modal run.
 */
#include "vxMultReplSelectDlg.h"

#include "vxMultRepl.h"

#include "Prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The groups of Tool that can run on Memo, in collection order.
QList<TvxReplaceGroup *> ExecutableGroups(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo)
{
    QList<TvxReplaceGroup *> out;
    for (int i = 0; i < Tool->Items()->Count(); ++i) {
        TvxReplaceGroup *group = Tool->Items()->Items(i);
        // Starts as false and is set only by a finished check, so a group is listed only after
        // CanExecute has said yes.
        bool can = false;
        TCustomSyntaxMemo::Guarded("checking a replace group", [&] { can = group->CanExecute(Memo); });
        if (can)
            out << group;
    }
    return out;
}

// Strictly less, as the standard sorts require: equal strings must give false both ways round.
bool LocaleLess(const QString &A, const QString &B) { return QString::localeAwareCompare(A, B) < 0; }

} // namespace

TMultiReplaceSelectDlg::TMultiReplaceSelectDlg(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo, QWidget *Parent)
    : QDialog(Parent), FTool(Tool), FMemo(Memo)
{
    setObjectName(QStringLiteral("MultiReplaceSelectDlg"));
    setWindowTitle(QStringLiteral("Multi-Replace Select"));

    FCategories = new QComboBox(this);
    FCategories->setObjectName(QStringLiteral("cbCategory"));
    auto *categoryLabel = new QLabel(QStringLiteral("C&ategorie"), this);
    categoryLabel->setBuddy(FCategories);
    FGroups = new QComboBox(this);
    FGroups->setObjectName(QStringLiteral("cbMultiReplace"));
    auto *groupLabel = new QLabel(QStringLiteral("&Multi-Replace"), this);
    groupLabel->setBuddy(FGroups);
    FNotes = new QPlainTextEdit(this);
    FNotes->setObjectName(QStringLiteral("mmNotes"));
    FNotes->setReadOnly(true);
    FNotes->setEnabled(false);
    FExecute = new QPushButton(QStringLiteral("&Execute"), this);
    FExecute->setObjectName(QStringLiteral("btnExecute"));
    FExecute->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FExecute);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(categoryLabel);
    layout->addWidget(FCategories);
    layout->addWidget(groupLabel);
    layout->addWidget(FGroups);
    layout->addWidget(FNotes, 1);
    layout->addLayout(buttons);
    resize(292, 236);

    connect(FCategories, &QComboBox::currentIndexChanged, this, [this] { FillGroups(); });
    connect(FGroups, &QComboBox::currentIndexChanged, this, [this] { ShowNotes(); });
    connect(FExecute, &QPushButton::clicked, this, [this] { ExecuteChosen(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills all lists before the dialog is shown, so showEvent can already count the categories.
    FillCategories();
}

// With one category or none there is nothing to choose in the first box, so the focus goes
// straight to the groups.
void TMultiReplaceSelectDlg::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FCategories->count() <= 1)
        FGroups->setFocus();
}

// Lists each category once, in locale order: groups in "Text", "Code" and "Text" give "Code",
// "Text".
void TMultiReplaceSelectDlg::FillCategories()
{
    QStringList categories;
    for (TvxReplaceGroup *group : ExecutableGroups(FTool, FMemo))
        if (!categories.contains(group->Category()))
            categories << group->Category();
    std::sort(categories.begin(), categories.end(), LocaleLess);
    // Clearing and adding items changes the current index, which would run FillGroups on
    // half-built lists. The signals are held back and FillGroups is called once at the end
    // instead.
    const QSignalBlocker block(FCategories);
    FCategories->clear();
    FCategories->addItems(categories);
    FCategories->setCurrentIndex(categories.isEmpty() ? -1 : 0);
    FillGroups();
}

void TMultiReplaceSelectDlg::FillGroups()
{
    const QString category = FCategories->currentIndex() >= 0 ? FCategories->currentText() : QString();
    QList<TvxReplaceGroup *> groups;
    if (!category.isEmpty())
        for (TvxReplaceGroup *group : ExecutableGroups(FTool, FMemo))
            if (group->Category() == category)
                groups << group;
    // A stable sort keeps groups with the same display name in collection order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](TvxReplaceGroup *A, TvxReplaceGroup *B) { return LocaleLess(A->DisplayName(), B->DisplayName()); });
    const QSignalBlocker block(FGroups);
    FGroups->clear();
    // Each entry carries its group, so ChosenGroup finds it by position and two groups with equal
    // names stay distinct.
    for (TvxReplaceGroup *group : groups)
        FGroups->addItem(group->DisplayName(), QVariant::fromValue<QObject *>(group));
    FGroups->setCurrentIndex(groups.isEmpty() ? -1 : 0);
    // With no groups Execute is disabled, and ShowNotes clears the notes.
    FExecute->setEnabled(!groups.isEmpty());
    ShowNotes();
}

// Falls back to the first entry when none is current: index -1 with three entries gives entry 0,
// while an empty list gives null.
TvxReplaceGroup *TMultiReplaceSelectDlg::ChosenGroup() const
{
    const int index = FGroups->currentIndex() >= 0 ? FGroups->currentIndex() : (FGroups->count() > 0 ? 0 : -1);
    return index < 0 ? nullptr : qobject_cast<TvxReplaceGroup *>(FGroups->itemData(index).value<QObject *>());
}

void TMultiReplaceSelectDlg::ShowNotes()
{
    // The index is tested here because ChosenGroup would otherwise fall back to the first entry
    // and show notes for a group that is not selected.
    TvxReplaceGroup *group = FGroups->currentIndex() >= 0 ? ChosenGroup() : nullptr;
    FNotes->setPlainText(group ? group->Notes()->ToStringList().join(QLatin1Char('\n')) : QString());
}

void TMultiReplaceSelectDlg::ExecuteChosen()
{
    TvxReplaceGroup *group = ChosenGroup();
    bool can = false;
    // CanExecute is asked again just before running, since the first answer dates from when the
    // list was filled.
    if (group)
        TCustomSyntaxMemo::Guarded("checking a replace group", [&] { can = group->CanExecute(FMemo); });
    if (can)
        FExecuted = TvxMultiReplace::ExecuteShowingErrors(group, FMemo);
    // Closes with mrOk whether or not the group ran; FExecuted carries the real outcome.
    done(mrOk);
}

bool ShowMultiReplaceSelectDlg(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo)
{
    if (!Tool || !Memo)
        return false;
    QPointer<TMultiReplaceSelectDlg> dialog = new TMultiReplaceSelectDlg(Tool, Memo, Memo->window());
    // True needs all three: OK, a dialog that survived the modal run, and a group reported as
    // executed. The null test must precede the call to Executed, as the memo's window may have
    // destroyed its child dialog.
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog && dialog->Executed();
    delete dialog.data();
    return ok;
}
