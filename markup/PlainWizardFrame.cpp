/*
 * Builds the tabless dialog in its constructor: a header, an empty form layout and a button row,
 * stacked in one vertical layout. A subclass fills Body and then calls FixSize, so that the window
 * takes the size of the finished form. OK and Cancel end the dialog with mrOk and mrCancel, the
 * result a modal caller tests, while Help leaves it open and passes the stored keyword to
 * LookUpHtmlHelp.
 */
#include "PlainWizardFrame.h"

#include "Guard.h"
#include "WizardFrame.h"

#include "Prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPlainWizardFrame::TPlainWizardFrame(const TPlainWizardHeading &Heading, THelpRouter *Router, QWidget *Parent)
    : QDialog(Parent), HeaderDescription(nullptr), BitBtn1(nullptr),
      FHelpKeyword(QString::fromUtf8(Heading.HelpKeyword)), FRouter(Router)
{
    setObjectName(QLatin1String(Heading.ObjectName));
    setWindowTitle(QString::fromUtf8(Heading.Caption));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("Panel1"));
    auto *headerLayout = new QVBoxLayout(header);
    HeaderTitle = new QLabel(QString::fromUtf8(Heading.Title));
    HeaderTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = HeaderTitle->font();
    bold.setBold(true);
    HeaderTitle->setFont(bold);
    HeaderTitle->setAlignment(Qt::AlignHCenter);
    headerLayout->addWidget(HeaderTitle);
    // Reads the first character, so Description must point to a string, if only an empty one.
    // Without text no label is made, and users of HeaderDescription have to test it for null.
    if (*Heading.Description) {
        HeaderDescription = new QLabel(QString::fromUtf8(Heading.Description));
        HeaderDescription->setObjectName(QStringLiteral("lbDescription"));
        headerLayout->addWidget(HeaderDescription);
    }
    layout->addWidget(header);

    Body = new QFormLayout;
    layout->addLayout(Body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    if (!FHelpKeyword.isEmpty()) {
        BitBtn1 = new QPushButton(QStringLiteral("Help"));
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        // Push buttons in a dialog are auto-default; left on, a focused Help button would take the
        // Enter key from OK.
        BitBtn1->setAutoDefault(false);
        buttons->addWidget(BitBtn1);
        connect(BitBtn1, &QPushButton::clicked, this, [this] { app::Guarded("BitBtn1Click", [&] { BitBtn1Click(); }); });
    }
    layout->addLayout(buttons);
}

void TPlainWizardFrame::BitBtn1Click()
{
    LookUpHtmlHelp(FRouter, FHelpKeyword);
}

void TPlainWizardFrame::FixSize()
{
    // The layout now holds the dialog at its size hint, so the user can't resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
