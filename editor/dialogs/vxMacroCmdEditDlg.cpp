/*
 * Lets the user pick one command from the default key mapping and enter its data, and refuses a
 * pair that does not fit together. The selected row is the state: SetCommand and Command translate
 * between a command number and that row, with 0 standing for no choice. MacroCommandDataError is
 * asked from accept, so the OK button and a double-click on a row pass the same check.
 * ShowMacroCmdEditDlg ties the steps together: it fills the dialog, runs it modally and writes the
 * choice back after OK.
 */
#include "vxMacroCmdEditDlg.h"

#include "vxCommands.h"
#include "vxKeyMap.h"
#include "vxMacroRec.h"

#include "Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QString MacroCommandDataError(int Command, const QString &Data)
{
    switch (Command) {
    case 0:
        return QStringLiteral("Command is not selected");
    case cmdGotoXY:
    case cmdDropMarker:
        // Command 430 may also go without data: empty Data passes for it, while the other command
        // handled here gets the format message.
        if (vxmacro::IsPointData(Data) || (Command == 430 && Data.isEmpty()))
            return {};
        return vxmacro::InvalidPointDataMessage();
    case cmdChar:
        return vxmacro::IsOneCodePoint(Data) ? QString() : QStringLiteral("Data must be of one character");
    case cmdString:
    case cmdPlayMacro:
        return {};
    default:
        // Numbers without a case of their own, unknown ones included, end here and pass with empty
        // data.
        return Data.isEmpty() ? QString() : QStringLiteral("This command does not support data");
    }
}

TvxMacroCmdEditDlg::TvxMacroCmdEditDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("MacroCmdEditDlg"));
    setWindowTitle(QStringLiteral("Select macro command"));

    FCommands = new QTreeWidget(this);
    FCommands->setObjectName(QStringLiteral("lvCommands"));
    FCommands->setRootIsDecorated(false);
    FCommands->setUniformRowHeights(true);
    FCommands->setSelectionMode(QAbstractItemView::SingleSelection);
    FCommands->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Description")});
    const TvxCommandItems *items = DefaultKeyMapping()->Items();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(items->Count());
    for (int i = 0; i < items->Count(); ++i) {
        const TvxCommandItem *item = items->GetItem(i);
        auto *row = new QTreeWidgetItem({QString::number(item->Command()), item->DisplayName()});
        // The number is kept as an int beside its text, so SetCommand and Command read it back
        // without parsing the column.
        row->setData(0, Qt::UserRole, item->Command());
        rows.append(row);
    }
    FCommands->addTopLevelItems(rows);
    FCommands->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    FData = new QLineEdit(this);
    FData->setObjectName(QStringLiteral("edData"));
    auto *label = new QLabel(QStringLiteral("&Data:"), this);
    label->setBuddy(FData);

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // accept is virtual, so this connection reaches the override below with its check, although it
    // names the base class.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FCommands, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    auto *dataRow = new QHBoxLayout;
    dataRow->addWidget(label);
    dataRow->addWidget(FData, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FCommands, 1);
    layout->addLayout(dataRow);
    layout->addLayout(buttons);
    resize(460, 420);

    setTabOrder(FCommands, FData);
    setTabOrder(FData, ok);
    setTabOrder(ok, cancel);
}

void TvxMacroCmdEditDlg::SetCommand(int Command)
{
    // The old choice is dropped first, so a number that has no row leaves nothing selected and
    // Command answers 0 afterwards.
    FCommands->clearSelection();
    FCommands->setCurrentItem(nullptr);
    for (int i = 0; i < FCommands->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = FCommands->topLevelItem(i);
        // The test for 0 keeps "no command" from matching a row that carries 0. If a number occurs
        // twice in the table, the first row is taken.
        if (Command != 0 && row->data(0, Qt::UserRole).toInt() == Command) {
            FCommands->setCurrentItem(row);
            row->setSelected(true);
            FCommands->scrollToItem(row, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

int TvxMacroCmdEditDlg::Command() const
{
    const QList<QTreeWidgetItem *> selected = FCommands->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, Qt::UserRole).toInt();
}

void TvxMacroCmdEditDlg::SetData(const QString &Data)
{
    FData->setText(Data);
}

QString TvxMacroCmdEditDlg::Data() const
{
    return FData->text();
}

void TvxMacroCmdEditDlg::accept()
{
    const QString error = MacroCommandDataError(Command(), Data());
    if (!error.isEmpty()) {
        platform::Prompts().MessageDlg(error, mtError, mbOK);
        return;
    }
    QDialog::accept();
}

bool ShowMacroCmdEditDlg(int &Command, QString &Data, QWidget *Parent)
{
    // The QPointer turns null if the dialog is destroyed while it runs modally, for instance
    // together with Parent. That is why it is tested again after ShowModal; deleting a null
    // pointer does nothing.
    QPointer<TvxMacroCmdEditDlg> dialog = new TvxMacroCmdEditDlg(Parent);
    dialog->SetCommand(Command);
    dialog->SetData(Data);
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog;
    // On Cancel the caller's variables keep their values. After OK Command is not 0, because
    // accept refuses that.
    if (ok) {
        Command = dialog->Command();
        Data = dialog->Data();
    }
    delete dialog.data();
    return ok;
}
