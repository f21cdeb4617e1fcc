/*
 * Edits the snippet table in place: the grid picks a row, the fields show it, and the buttons
 * change the store. A change to the store ends in FillGrid, which reloads the names, picks a row
 * and calls DataChange to refresh fields and buttons. FFilling is set while code fills the
 * widgets, so that their signals are not taken for the user's work. New Snippet just empties the
 * fields and sets FNewRecord; the record enters the store when SaveClick runs.
 */
#include "SnippetDialog.h"

#include "Guard.h"
#include "SnippetFields.h"
#include "SnippetStore.h"

#include "Prompts.h"

#include <algorithm>

#include <QFormLayout>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton *Button(QWidget *Parent, QLayout *Layout, const char *Name, const char *Caption)
{
    auto *button = new QPushButton(QLatin1String(Caption), Parent);
    button->setObjectName(QLatin1String(Name));
    // Push buttons in a dialog are auto-default otherwise, and Enter in a name field would press
    // one of them.
    button->setAutoDefault(false);
    Layout->addWidget(button);
    return button;
}

} // namespace

TfrmCodeT::TfrmCodeT(TSnippetStore &Store, QWidget *Parent) : QDialog(Parent), FStore(Store)
{
    setObjectName(QStringLiteral("frmCodeT"));
    setWindowTitle(QStringLiteral("Code Tempates/Snippets"));
    setModal(true);
    auto *layout = new QHBoxLayout(this);
    DBGrid1 = new QTableWidget(0, 1, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Name")});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DBGrid1);
    auto *right = new QVBoxLayout;
    const TSnippetFields fields = MakeSnippetFields(this);
    DBEdit1 = fields.Name;
    DBEdit2 = fields.Description;
    DBMemo1 = fields.Code;
    auto *form = fields.Form;
    right->addLayout(form);
    auto *data = new QHBoxLayout;
    DeleteButton = Button(this, data, "DeleteButton", "Delete");
    SaveButton = Button(this, data, "SaveButton", "Save");
    NewButton = Button(this, data, "LMDDBSpeedButton3", "New Snippet");
    right->addLayout(data);
    auto *moves = new QHBoxLayout;
    Button1 = Button(this, moves, "Button1", "Move Up");
    Button2 = Button(this, moves, "Button2", "Move Down");
    Button3 = Button(this, moves, "Button3", "Close");
    right->addLayout(moves);
    layout->addLayout(right);

    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] {
        if (!FFilling)
            DataChange();
    });
    // textEdited fires for typing but not for setText, so these two need no FFilling check; the
    // memo's textChanged fires for both.
    for (QLineEdit *edit : {DBEdit1, DBEdit2})
        connect(edit, &QLineEdit::textEdited, this, [this] { SaveButton->setEnabled(true); });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!FFilling)
            SaveButton->setEnabled(true);
    });
    connect(SaveButton, &QPushButton::clicked, this, [this] { app::Guarded("SaveClick", [&] { SaveClick(); }); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { app::Guarded("DeleteClick", [&] { DeleteClick(); }); });
    connect(NewButton, &QPushButton::clicked, this, [this] { app::Guarded("NewClick", [&] { NewClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { app::Guarded("Button1Click", [&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { app::Guarded("Button2Click", [&] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 420);
    setFixedSize(size());
    FillGrid(0);
}

void TfrmCodeT::FormShow()
{
    // The dialog outlives its showings: the table may have grown since the last one.
    FillGrid(0);
    DBEdit1->setFocus();
}

void TfrmCodeT::FillGrid(int Row)
{
    // Changing the row count can move the current cell, which would call DataChange while the grid
    // is half filled.
    FFilling = true;
    const auto &records = FStore.Records();
    DBGrid1->setRowCount(int(records.size()));
    for (int i = 0; i < int(records.size()); ++i)
        DBGrid1->setItem(i, 0, new QTableWidgetItem(records[std::size_t(i)].Name));
    FFilling = false;
    // Row may lie past the end: after the last of five rows is deleted, clamp(4, 0, 3) selects row
    // 3.
    if (!records.empty())
        DBGrid1->setCurrentCell(std::clamp(Row, 0, int(records.size()) - 1), 0);
    // Called directly as well, because setCurrentCell emits nothing when the current cell stays
    // the same, and an empty table has no cell to set.
    DataChange();
}

// A row outside the table, such as -1, empties the fields.
void TfrmCodeT::ShowRow(int Row)
{
    FFilling = true;
    const bool valid = Row >= 0 && Row < int(FStore.Records().size());
    const TSnippet none;
    const TSnippet &s = valid ? FStore.Records()[std::size_t(Row)] : none;
    DBEdit1->setText(s.Name);
    DBEdit2->setText(s.Description);
    // The store keeps CRLF while the memo works with LF; Append and Update put the CRLF back.
    DBMemo1->setPlainText(QString(s.Code).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FFilling = false;
}

// Brings fields and buttons in line with the current row and drops a new record that was not
// saved. With 3 records, Move Up works on rows 1 and 2, Move Down on rows 0 and 1.
void TfrmCodeT::DataChange()
{
    // Enabled by the row's place: ids keep the gaps deleted records left.
    FNewRecord = false;
    const int row = DBGrid1->currentRow();
    const int count = int(FStore.Records().size());
    ShowRow(row);
    Button1->setEnabled(row > 0);
    Button2->setEnabled(row >= 0 && row < count - 1);
    DeleteButton->setEnabled(row >= 0);
    SaveButton->setEnabled(false);
}

void TfrmCodeT::SaveClick()
{
    // TSnippetStore::Open rejects a whole file for one record with an empty name or code, so
    // neither may reach the store.
    if (DBEdit1->text().isEmpty() || DBMemo1->toPlainText().isEmpty()) {
        platform::Prompts().MessageDlg(QStringLiteral("Please enter Code Template name and Code"), mtWarning, mbOK);
        return;
    }
    int row = DBGrid1->currentRow();
    if (FNewRecord) {
        FStore.Append(DBEdit1->text(), DBEdit2->text(), DBMemo1->toPlainText());
        row = int(FStore.Records().size()) - 1;
    } else if (row >= 0) {
        FStore.Update(row, DBEdit1->text(), DBEdit2->text(), DBMemo1->toPlainText());
    }
    FillGrid(row);
}

void TfrmCodeT::DeleteClick()
{
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    if (platform::Prompts().MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) != mrOk)
        return;
    FStore.Remove(row);
    // The record that followed has moved into this row and becomes the current one.
    FillGrid(row);
}

void TfrmCodeT::NewClick()
{
    FFilling = true;
    DBGrid1->clearSelection();
    FFilling = false;
    ShowRow(-1);
    // clearSelection leaves the current cell where it is, so this flag, not the row, tells
    // SaveClick to append.
    FNewRecord = true;
    SaveButton->setEnabled(true);
    DBEdit1->setFocus();
}

// Step is -1 or 1. The selection follows the snippet: Move(-1) on row 2 swaps rows 2 and 1, then
// selects row 1.
void TfrmCodeT::Move(int Step)
{
    const int row = DBGrid1->currentRow();
    const int other = row + Step;
    if (row < 0 || other < 0 || other >= int(FStore.Records().size()))
        return;
    FStore.Swap(row, other);
    FillGrid(other);
}

void TfrmCodeT::Button1Click()
{
    Move(-1);
}

void TfrmCodeT::Button2Click()
{
    Move(1);
}
