#include "NewCodeTemplateDialog.h"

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
    auto *form = new QFormLayout;
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(TSnippetStore::kMaxNameLength);
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(TSnippetStore::kMaxNameLength);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    form->addRow(QStringLiteral("Code template Name :"), DBEdit1);
    form->addRow(QStringLiteral("Template description :"), DBEdit2);
    form->addRow(QStringLiteral("Code :"), DBMemo1);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmtempate::OkClick()
{
    if (DBEdit1->text().isEmpty() || DBMemo1->toPlainText().isEmpty()) {
        platform::Prompts().MessageDlg(QStringLiteral("Please enter Code Template name and Code"), mtWarning, mbOK);
        return;
    }
    accept();
}
