/*
 * Lays out a two-field form with OK and Cancel and does no checking of its own: a button just
 * closes the dialog with its result code. The fields are children of the dialog, so their text can
 * still be read after it closes, for as long as the dialog object exists.
 */
#include "vxCodeTemplDlg.h"

#include "Prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddTemplateDlg::TAddTemplateDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AddTemplateDlg"));
    setWindowTitle(QStringLiteral("Add Code Template"));

    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edName"));
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edDescription"));
    auto *nameLabel = new QLabel(QStringLiteral("&Shortcut Name:"), this);
    // The buddy lets the label's mnemonic, Alt+S here, move the focus to the field.
    nameLabel->setBuddy(FName);
    auto *descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    descriptionLabel->setBuddy(FDescription);
    auto *form = new QFormLayout;
    form->addRow(nameLabel, FName);
    form->addRow(descriptionLabel, FDescription);

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(333, 103);

    setTabOrder(FName, FDescription);
    setTabOrder(FDescription, ok);
    setTabOrder(ok, cancel);

    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Escape does not come through here: QDialog answers it with reject(), whose result is
    // QDialog::Rejected. Comparing the result with mrOk covers both ways of cancelling.
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}
