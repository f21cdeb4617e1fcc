/*
 * Builds a modal form for a snippet's texts and lets it close with Ok only when the needed ones
 * are filled in. MakeSnippetFields supplies the inputs, whose pointers are kept in public members.
 * Nothing is stored here: the caller reads those members after the dialog was accepted.
 */
#include "NewCodeTemplateDialog.h"

#include "Guard.h"
#include "SnippetFields.h"
#include "SnippetStore.h"

#include "Prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmtempate::Tfrmtempate(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmtempate"));
    setWindowTitle(QStringLiteral("New code template"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    const TSnippetFields fields = MakeSnippetFields(this);
    DBEdit1 = fields.Name;
    DBEdit2 = fields.Description;
    DBMemo1 = fields.Code;
    auto *form = fields.Form;
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);
    // Ok goes through OkClick, not straight to accept; the button box's own accepted signal is
    // left unconnected, so the role alone closes nothing.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::Guarded("OkClick", [&] { OkClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmtempate::OkClick()
{
    // The description may stay empty. Texts are not trimmed, so a single space counts as entered.
    if (DBEdit1->text().isEmpty() || DBMemo1->toPlainText().isEmpty()) {
        platform::Prompts().MessageDlg(QStringLiteral("Please enter Code Template name and Code"), mtWarning, mbOK);
        return;
    }
    accept();
}
