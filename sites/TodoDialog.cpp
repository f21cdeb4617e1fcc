/*
 * Builds the to-do entry form and runs one edit of a record through it. EditTodo picks or appends
 * the record, loads the project names, copies the record into the fields, shows the form and acts
 * on the button code it returns. The fields work on copies, so the record keeps its old values
 * until OK calls CopyTo. The project list is read before the fields are filled and dropped once
 * the form has closed, as the combo box holds the names itself.
 */
#include "TodoDialog.h"

#include "DialogParts.h"
#include "FileFilters.h"
#include "ItemFiles.h"

#include "IniFile.h"
#include "Prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a box that offers fixed suggestions but accepts free text. NoInsert keeps typed text from
// joining the suggestions when Enter is pressed. Adding items to an empty box selects the first
// one, so the index is put back to -1 to start blank.
QComboBox *EditableCombo(QWidget *Parent, const char *Name, const QStringList &Items)
{
    auto *box = Named(new QComboBox(Parent), Name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(Items);
    box->setCurrentIndex(-1);
    return box;
}

QDateEdit *DatePicker(QWidget *Parent, const char *Name)
{
    auto *edit = Named(new QDateEdit(Parent), Name);
    edit->setCalendarPopup(true);
    return edit;
}

// The browse dialog's filter: "caption|masks|caption|masks...".
QString LocalFilesFilter()
{
    // Caption and masks alternate, and join puts a bar between parts but none at the end: captions
    // A and B with masks *.a and *.b give "A|*.a|B|*.b".
    QStringList parts;
    for (const TLocalFileChoice &choice : LocalFileChoices())
        parts << QString::fromUtf8(choice.Caption) << QLatin1String(choice.Filter);
    return parts.join(QLatin1Char('|'));
}

} // namespace

TForm3::TForm3(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *title = Named(new QLabel(QStringLiteral("ToDo Entry"), this), "Label1");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    edName = Named(new QLineEdit(this), "edName");
    form->addRow(QStringLiteral("Entry Name"), edName);

    auto *fileRow = new QHBoxLayout;
    edfile = Named(new QLineEdit(this), "edfile");
    edfileButton = Named(new QToolButton(this), "edfileButton");
    edfileButton->setText(QStringLiteral("..."));
    connect(edfileButton, &QToolButton::clicked, this, &TForm3::BrowseFile);
    fileRow->addWidget(edfile, 1);
    fileRow->addWidget(edfileButton);
    form->addRow(QStringLiteral("File"), fileRow);

    edproject = EditableCombo(this, "edproject", {});
    form->addRow(QStringLiteral("Project"), edproject);
    edPrority = EditableCombo(this, "edPrority",
                              {QStringLiteral("a.High"), QStringLiteral("b.Normal"), QStringLiteral("c.Low")});
    form->addRow(QStringLiteral("Priority"), edPrority);
    edStatus = EditableCombo(this, "edStatus",
                             {QStringLiteral("Busy"), QStringLiteral("Complete"), QStringLiteral("Forwarded"),
                              QStringLiteral("In Progress"), QStringLiteral("Not Started"), QStringLiteral("Pending"),
                              QStringLiteral("Testing"), QStringLiteral("Unknown")});
    form->addRow(QStringLiteral("Status"), edStatus);

    auto *completeRow = new QHBoxLayout;
    edComplete = Named(new QSpinBox(this), "edComplete");
    // The spin box clamps what Fill gives it: a record holding 150 would show 100, and OK would
    // then write 100 back.
    edComplete->setRange(0, 100);
    completeRow->addWidget(edComplete);
    completeRow->addWidget(new QLabel(QStringLiteral("%"), this));
    completeRow->addStretch(1);
    form->addRow(QStringLiteral("Complete"), completeRow);

    edStart = DatePicker(this, "edStart");
    form->addRow(QStringLiteral("Start"), edStart);
    edEnd = DatePicker(this, "edEnd");
    form->addRow(QStringLiteral("End"), edEnd);
    edNotes = Named(new QLineEdit(this), "edNotes");
    form->addRow(QStringLiteral("Notes"), edNotes);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    // Makes Enter in a text field act as OK.
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The three buttons do no work on the record; they only end the dialog with a code, and
    // EditTodo decides what each code means for the list.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { done(mrNo); });
}

TForm3::~TForm3() = default;

void TForm3::OpenProjectStore(const QString &FileName)
{
    // Clearing first means a second call replaces the earlier projects, also when the new file
    // does not exist.
    FProjects.Clear();
    if (QFileInfo::exists(FileName)) {
        const TMemIniFile store(FileName);
        itemfiles::ReadProjects(store, FProjects);
    }
    // clear() wipes the edit text along with the items, and adding the first item selects it. The
    // text is therefore saved here and put back at the end, so refilling the list neither loses
    // nor changes what the user sees.
    const QString text = edproject->currentText();
    edproject->clear();
    for (int i = 0; i < FProjects.GetCount(); ++i)
        edproject->addItem(FProjects.GetItem(i)->Name);
    edproject->setCurrentIndex(-1);
    edproject->setEditText(text);
}

void TForm3::CloseProjectStore()
{
    FProjects.Clear();
}

void TForm3::Fill(const TFTPSiteInfo5 &Record)
{
    edName->setText(Record.Name);
    edfile->setText(Record.File);
    // setEditText takes any text, so a project that is no longer in the store, or a status outside
    // the suggestions, is still shown and survives OK unchanged.
    edproject->setEditText(Record.Project);
    edPrority->setEditText(Record.Priority);
    edStatus->setEditText(Record.Status);
    edComplete->setValue(Record.Complete);
    edStart->setDate(Record.Start);
    edEnd->setDate(Record.End);
    edNotes->setText(Record.Notes);
}

void TForm3::CopyTo(TFTPSiteInfo5 &Record) const
{
    Record.Name = edName->text();
    Record.File = edfile->text();
    // For an editable box currentText is the text in its edit line, whether typed or picked, which
    // makes this the counterpart of setEditText in Fill.
    Record.Project = edproject->currentText();
    Record.Priority = edPrority->currentText();
    Record.Status = edStatus->currentText();
    Record.Complete = edComplete->value();
    Record.Start = edStart->date();
    Record.End = edEnd->date();
    Record.Notes = edNotes->text();
}

void TForm3::BrowseFile()
{
    TFileDialogRequest request;
    request.Filter = LocalFilesFilter();
    request.FileName = edfile->text();
    // Browsing starts in the folder of the file already entered: "C:/work/a.txt" gives "C:/work".
    // With an empty field the start folder is left unset.
    if (!request.FileName.isEmpty())
        request.InitialDir = QFileInfo(request.FileName).absolutePath();
    // The request carries the name both ways; when the dialog is not confirmed, the field keeps
    // its text.
    if (platform::Prompts().OpenFileDialog(request))
        edfile->setText(request.FileName);
}

bool EditTodo(int Index, TFTPSiteList<TFTPSiteInfo5> &List, const QString &ProjectStore, QWidget *Parent)
{
    const bool isNew = Index < 0;
    if (isNew) {
        TFTPSiteInfo5 *record = List.AddNew();
        record->Start = record->End = QDate::currentDate();
        // The new record stands last. With three records before, it gets index 3, and cancelling
        // deletes index 3 so that three remain.
        Index = List.GetCount() - 1;
    }
    TFTPSiteInfo5 *record = List.GetItem(Index);
    // Guards against an index for which the list has no record; nothing is shown then and the list
    // is unchanged.
    if (!record)
        return false;

    TForm3 dialog(Parent);
    dialog.OpenProjectStore(ProjectStore);
    dialog.Fill(*record);
    dialog.btnDelete->setEnabled(!isNew);
    // The record pointer is held while the dialog runs, so nothing may delete this record or
    // reload the list until the result has been handled.
    const TModalResult result = platform::Prompts().ShowModal(&dialog);
    dialog.CloseProjectStore();

    if (result == mrOk) {
        dialog.CopyTo(*record);
        return true;
    }
    if (result == mrNo && !isNew) {
        List.Delete(Index);
        return true;
    }
    // Reached by Cancel and the close box. A new record was added only for the dialog, so it goes
    // again, and false tells the caller there is nothing to save.
    if (isNew)
        List.Delete(Index);
    return false;
}
