/*
 * Edits a list of macros and the commands inside them on a working copy, so that Cancel discards
 * everything. ShowMacrosEditDlg copies the caller's recorder in, runs the dialog, copies the
 * result back on OK and plays a macro if one was chosen. Handlers change the dialog's recorder
 * first and then rebuild the affected list from it, so row numbers double as macro and event
 * indexes. FillMacros leads on to FillCommands, which ends in UpdateActions; a change that enters
 * this chain at its proper level leaves lists and buttons in step. Most handlers run through
 * Guarded, which turns a raised Exception into a message.
 */
#include "vxMacroEditDlg.h"

#include "vxItemDragMover.h"
#include "vxKeyMap.h"
#include "vxMacroCmdEditDlg.h"
#include "vxMacroRec.h"

#include "Prompts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString MacroFilter = QStringLiteral("VX Macros files (*.mcs)|*.mcs");

// Name goes through QLatin1String, so it has to be a Latin-1 literal.
QPushButton *Button(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

} // namespace

// ---- TvxMacroEditDlg -------------------------------------------------------------------------------

TvxMacroEditDlg::TvxMacroEditDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("MacroEditDlg"));
    setWindowTitle(QStringLiteral("Macros Edit"));
    // This recorder holds the working copy. The handlers below change it and leave the caller's
    // recorder alone.
    FRecorder = new TvxMacroRecorder(this);
    FRecorder->setObjectName(QStringLiteral("MacroRecorder"));

    // Macros.
    auto *macrosBox = new QGroupBox(QStringLiteral("Macros"), this);
    macrosBox->setObjectName(QStringLiteral("gbMacros"));
    FMacros = new QListWidget(macrosBox);
    FMacros->setObjectName(QStringLiteral("lbMacros"));
    // One macro at a time: CurrentMacro takes the first selected row as the macro whose commands
    // are shown.
    FMacros->setSelectionMode(QAbstractItemView::SingleSelection);
    FPlay = Button(QStringLiteral("&Play"), "btnPlay", macrosBox);
    FRename = Button(QStringLiteral("&Rename"), "btnRename", macrosBox);
    FDelete = Button(QStringLiteral("&Delete"), "btnDelete", macrosBox);
    FAdd = Button(QStringLiteral("&Add"), "btnAdd", macrosBox);
    auto *macroButtons = new QVBoxLayout;
    for (QPushButton *button : {FPlay, FRename, FDelete, FAdd})
        macroButtons->addWidget(button);
    macroButtons->addStretch(1);
    auto *macrosLayout = new QHBoxLayout(macrosBox);
    macrosLayout->addWidget(FMacros, 1);
    macrosLayout->addLayout(macroButtons);

    // Commands of the selected macro.
    auto *commandsBox = new QGroupBox(QStringLiteral("Commands"), this);
    commandsBox->setObjectName(QStringLiteral("gbCommands"));
    FCommands = new QTreeWidget(commandsBox);
    FCommands->setObjectName(QStringLiteral("lvCommands"));
    FCommands->setRootIsDecorated(false);
    FCommands->setUniformRowHeights(true);
    // Several commands can be selected for deletion, so the handlers that need exactly one row
    // check the count themselves.
    FCommands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FCommands->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Command Name")});
    FCmdChange = Button(QStringLiteral("Change"), "btnCmdChange", commandsBox);
    FCmdAdd = Button(QStringLiteral("Add"), "btnCmdAdd", commandsBox);
    FCmdDelete = Button(QStringLiteral("Delete"), "btnCmdDelete", commandsBox);
    FCmdClear = Button(QStringLiteral("Clear"), "btnCmdClear", commandsBox);
    auto *commandButtons = new QVBoxLayout;
    for (QPushButton *button : {FCmdChange, FCmdAdd, FCmdDelete, FCmdClear})
        commandButtons->addWidget(button);
    commandButtons->addStretch(1);
    auto *commandsLayout = new QHBoxLayout(commandsBox);
    commandsLayout->addWidget(FCommands, 1);
    commandsLayout->addLayout(commandButtons);

    auto *import = Button(QStringLiteral("&Import"), "btnImport", this);
    auto *exportButton = Button(QStringLiteral("&Export"), "btnExport", this);
    auto *ok = Button(QStringLiteral("&OK"), "btnOK", this);
    ok->setDefault(true);
    auto *cancel = Button(QStringLiteral("&Cancel"), "btnCancel", this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(import);
    bottom->addWidget(exportButton);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(macrosBox, 2);
    layout->addWidget(commandsBox, 3);
    layout->addLayout(bottom);
    resize(520, 480);

    setTabOrder(FMacros, FPlay);
    setTabOrder(FPlay, FRename);
    setTabOrder(FRename, FDelete);
    setTabOrder(FDelete, FAdd);
    setTabOrder(FAdd, FCommands);
    setTabOrder(FCommands, FCmdChange);
    setTabOrder(FCmdChange, FCmdAdd);
    setTabOrder(FCmdAdd, FCmdDelete);
    setTabOrder(FCmdDelete, FCmdClear);
    setTabOrder(FCmdClear, import);
    setTabOrder(import, exportButton);
    setTabOrder(exportButton, ok);
    setTabOrder(ok, cancel);

    // Wires a button to a member function through Guarded. Qt does not support exceptions leaving
    // a slot, so a new handler that can raise one should be connected this way too.
    auto on = [this](QPushButton *button, void (TvxMacroEditDlg::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(FPlay, &TvxMacroEditDlg::PlayMacro);
    on(FRename, &TvxMacroEditDlg::RenameMacro);
    on(FDelete, &TvxMacroEditDlg::DeleteMacro);
    on(FAdd, &TvxMacroEditDlg::AddMacro);
    on(FCmdChange, &TvxMacroEditDlg::ChangeCommand);
    on(FCmdAdd, &TvxMacroEditDlg::AddCommand);
    on(FCmdDelete, &TvxMacroEditDlg::DeleteCommands);
    on(FCmdClear, &TvxMacroEditDlg::ClearCommands);
    on(import, &TvxMacroEditDlg::ImportMacros);
    on(exportButton, &TvxMacroEditDlg::ExportMacros);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(FMacros, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { RenameMacro(); }); });
    connect(FCommands, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { ChangeCommand(); }); });
    // While FillMacros rebuilds the list, clearing and reselecting raise this signal as well.
    // FUpdating holds those back, and FillMacros fills the commands once at its end.
    connect(FMacros, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FUpdating)
            FillCommands({});
    });
    connect(FCommands, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    // Any macro row may be dragged. The list is refilled with To selected, so the selection
    // follows the moved macro.
    new TItemDragMover(FMacros, [](int) { return true; }, [this](int From, int To) {
        Guarded([&] {
            FRecorder->Move(From, To);
            FillMacros(To);
        });
    });
    // A command can be dragged when it is the sole selected row, since MoveEvent moves one event.
    // With rows 2 and 4 selected, neither starts a move.
    new TItemDragMover(FCommands, [this](int Row) {
        const QList<int> selected = SelectedCommands();
        return selected.size() == 1 && selected.first() == Row;
    }, [this](int From, int To) {
        Guarded([&] {
            if (TMacroRecord *macro = CurrentMacro() >= 0 ? FRecorder->Items(CurrentMacro()) : nullptr) {
                macro->MoveEvent(From, To);
                FillCommands({To});
            }
        });
    });

    // The recorder has just been created, so a caller that fills it afterwards must call Reload
    // again.
    Reload();
}

// Needed after the recorder was changed from outside the dialog, because the lists are rebuilt on
// request and do not follow the recorder by themselves.
void TvxMacroEditDlg::Reload()
{
    FillMacros(0);
}

void TvxMacroEditDlg::SetAllowPlay(bool Value)
{
    FAllowPlay = Value;
    UpdateActions();
}

// Runs Step and reports an Exception; other exception types pass through. A step may fail halfway,
// so the lists are then rebuilt from what the recorder really holds, with the same macro row
// selected if it still exists.
void TvxMacroEditDlg::Guarded(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
        FillMacros(CurrentMacro());
    }
}

// Goes by the selection and not by the list's current row, which can exist without being selected.
// The answer is -1 when no macro is selected, and the handlers test for that before they index the
// recorder.
int TvxMacroEditDlg::CurrentMacro() const
{
    const QList<QListWidgetItem *> selected = FMacros->selectedItems();
    return selected.isEmpty() ? -1 : FMacros->row(selected.first());
}

QList<int> TvxMacroEditDlg::SelectedCommands() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : FCommands->selectedItems())
        rows.append(FCommands->indexOfTopLevelItem(item));
    // selectedItems promises no row order. DeleteCommands relies on the ascending order made here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rebuilds the macro list and selects row Select, then refills the commands. A Select past the end
// falls back to the last row, and a negative one selects nothing.
void TvxMacroEditDlg::FillMacros(int Select)
{
    FUpdating = true;
    FMacros->clear();
    for (int i = 0; i < FRecorder->Count(); ++i) {
        const QString name = FRecorder->Items(i)->Name;
        FMacros->addItem(name.isEmpty() ? QStringLiteral("<Unnamed>") : name);
    }
    // After deleting the last of three macros Select is 2 and the count is 2, so row 1 is
    // selected. With an empty list the result is -1 and no row is touched.
    Select = std::min(Select, FMacros->count() - 1);
    if (Select >= 0) {
        FMacros->setCurrentRow(Select);
        FMacros->item(Select)->setSelected(true);
    }
    FUpdating = false;
    FillCommands({});
}

// Shows the events of the selected macro and selects the rows in Select; numbers without a row are
// skipped. Without a selected macro the list stays empty.
void TvxMacroEditDlg::FillCommands(const QList<int> &Select)
{
    FUpdating = true;
    FCommands->clear();
    const int current = CurrentMacro();
    if (current >= 0) {
        const TMacroRecord *macro = FRecorder->Items(current);
        const TSyntKeyMapping *mapping = DefaultKeyMapping();
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < macro->Count(); ++i) {
            const TMacroEvent &event = macro->Events(i);
            // A command that the default mapping does not know still gets a row, with its number
            // and data but an empty name.
            const TvxCommandItem *item = mapping->FindCommand(event.Command);
            rows.append(new QTreeWidgetItem(
                {QString::number(event.Command), event.Data, item ? item->DisplayName() : QString()}));
        }
        FCommands->addTopLevelItems(rows);
        for (int row : Select)
            if (QTreeWidgetItem *item = FCommands->topLevelItem(row)) {
                item->setSelected(true);
                // NoUpdate moves the current item without touching the selection. A plain
                // setCurrentItem would deselect the other rows of Select in this multi-selection
                // list.
                FCommands->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
                FCommands->scrollToItem(item);
            }
    }
    FUpdating = false;
    UpdateActions();
}

// Derives the button states from the two selections and the recorder, so it must run after both
// lists match the recorder. Change needs exactly one command, Delete at least one, and Clear a
// macro that has events.
void TvxMacroEditDlg::UpdateActions()
{
    const int current = CurrentMacro();
    const bool macro = current >= 0;
    const int commands = int(FCommands->selectedItems().size());
    FPlay->setEnabled(macro && FAllowPlay);
    FRename->setEnabled(macro);
    FDelete->setEnabled(macro);
    FAdd->setEnabled(true);
    FCmdChange->setEnabled(commands == 1);
    FCmdAdd->setEnabled(macro);
    FCmdDelete->setEnabled(commands > 0);
    FCmdClear->setEnabled(macro && FRecorder->Items(current)->Count() > 0);
}

void TvxMacroEditDlg::PlayMacro()
{
    const int current = CurrentMacro();
    if (current < 0 || !FAllowPlay)
        return;
    // Nothing is played here. The index is noted and the dialog closes with mrOk, so playing also
    // commits the edits; ShowMacrosEditDlg starts the macro once the dialog is gone.
    FPlayIndex = current;
    done(mrOk);
}

void TvxMacroEditDlg::RenameMacro()
{
    const int current = CurrentMacro();
    if (current < 0)
        return;
    TMacroRecord *macro = FRecorder->Items(current);
    // The prompt works on a copy, so cancelling it leaves the macro's name as it was.
    QString name = macro->Name;
    if (!platform::Prompts().InputQuery(QStringLiteral("Macro Name"), QStringLiteral("Enter macro name"), name))
        return;
    macro->Name = name;
    // An empty name is stored as empty; the placeholder is display text, the same as in
    // FillMacros. Updating this one row keeps the command list and its selection.
    FMacros->item(current)->setText(name.isEmpty() ? QStringLiteral("<Unnamed>") : name);
}

void TvxMacroEditDlg::DeleteMacro()
{
    const int current = CurrentMacro();
    if (current < 0)
        return;
    FRecorder->Delete(current);
    // The same index now belongs to the macro that followed the deleted one, which becomes
    // selected; FillMacros handles the case where the last one went.
    FillMacros(current);
}

void TvxMacroEditDlg::AddMacro()
{
    FRecorder->Add(std::make_unique<TMacroRecord>());
    FillMacros(FRecorder->Count() - 1);
}

void TvxMacroEditDlg::ChangeCommand()
{
    const QList<int> selected = SelectedCommands();
    const int current = CurrentMacro();
    // A double-click comes here without regard to the Change button's state, so the conditions are
    // checked again.
    if (selected.size() != 1 || current < 0)
        return;
    TMacroRecord *macro = FRecorder->Items(current);
    int command = macro->Events(selected.first()).Command;
    QString data = macro->Events(selected.first()).Data;
    if (!ShowMacroCmdEditDlg(command, data, this))
        return;
    // The event is looked up again after the modal dialog instead of holding a reference across
    // it. Until this point the macro is unchanged, so Cancel needs no undoing.
    TMacroEvent &event = macro->Events(selected.first());
    event.Command = command;
    event.Data = data;
    FillCommands(selected);
}

void TvxMacroEditDlg::AddCommand()
{
    const int current = CurrentMacro();
    if (current < 0)
        return;
    // Command 0 opens the dialog with no row selected. It cannot come back with OK, since that
    // dialog refuses to close without a command.
    int command = 0;
    QString data;
    if (!ShowMacroCmdEditDlg(command, data, this))
        return;
    TMacroRecord *macro = FRecorder->Items(current);
    macro->AddEvent(command, data);
    FillCommands({macro->Count() - 1});
}

void TvxMacroEditDlg::DeleteCommands()
{
    const int current = CurrentMacro();
    const QList<int> selected = SelectedCommands();
    if (current < 0 || selected.isEmpty())
        return;
    TMacroRecord *macro = FRecorder->Items(current);
    // Deletes from the highest row down, because each deletion shifts the later events. For rows 1
    // and 3, removing 1 first would move event 3 to index 2, and the second step would hit the
    // wrong event.
    for (auto row = selected.crbegin(); row != selected.crend(); ++row)
        macro->DeleteEvent(*row);
    FillCommands({});
}

void TvxMacroEditDlg::ClearCommands()
{
    const int current = CurrentMacro();
    if (current < 0)
        return;
    FRecorder->Items(current)->ClearEvents();
    FillCommands({});
}

// Loads into the working copy, so an import is also undone by cancelling the dialog.
void TvxMacroEditDlg::ImportMacros()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Import Macros");
    request.Filter = MacroFilter;
    request.DefaultExt = QStringLiteral("mcs");
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    try {
        FRecorder->LoadFromFile(request.FileName);
    } catch (...) {
        // What was read before the error is shown with the message.
        FillMacros(0);
        // Passed on to Guarded, which shows the message. The lists are refilled before that, so
        // they are already up to date behind the message box.
        throw;
    }
    FillMacros(0);
}

void TvxMacroEditDlg::ExportMacros()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Save Macros");
    request.Filter = MacroFilter;
    request.DefaultExt = QStringLiteral("mcs");
    if (!platform::Prompts().SaveFileDialog(request))
        return;
    // Writes the working copy, including edits that have not been confirmed with OK.
    FRecorder->SaveToFile(request.FileName);
}

// ---- ShowMacrosEditDlg -----------------------------------------------------------------------------

bool ShowMacrosEditDlg(TvxMacroRecorder *Recorder, bool AllowPlay)
{
    // The answer is true when the dialog closed with OK or Play and the result was copied back
    // into Recorder; a null Recorder gives false.
    if (!Recorder)
        return false;
    QWidget *parent = Recorder->SyntMemo() ? Recorder->SyntMemo()->window() : nullptr;
    QPointer<TvxMacroEditDlg> dialog = new TvxMacroEditDlg(parent);
    dialog->Recorder()->Assign(Recorder);
    // The constructor filled the lists before Assign brought the macros in, so they have to be
    // filled again.
    dialog->Reload();
    // Playing needs an editor, so without a SyntMemo the Play button stays disabled whatever
    // AllowPlay says.
    dialog->SetAllowPlay(Recorder->SyntMemo() != nullptr && AllowPlay);
    // Recorder or the dialog may be destroyed while the modal loop runs. Both pointers are tested
    // before anything is copied back.
    const QPointer<TvxMacroRecorder> recorder(Recorder);
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog && recorder;
    int play = -1;
    if (ok) {
        Recorder->Assign(dialog->Recorder());
        // PlayIndex counts in the edited list, so it fits Recorder only after Assign. If A is
        // deleted from A, B, C and B is played, the index is 0, which would still mean A in the
        // old list. It is read before the dialog is deleted.
        play = dialog->PlayIndex();
    }
    delete dialog.data();
    // The macro runs after the dialog has been deleted, so its commands do not run under an open
    // modal window.
    if (ok && play >= 0)
        Recorder->Play(play);
    return ok;
}
