/*
 * Builds the tabbed wizard dialog, runs it and puts its result into the document. The constructor
 * lays out the header, three tabs and the buttons; a subclass then adds its rows and pages with
 * the Add methods and calls FixSize last. RunWizard in the header drives one use: it takes router
 * and parent from Router and Owner, shows the dialog through ShowWizard and, if that returns true,
 * lets its Build argument read the dialog and hands the result to Insert. After Cancel, nothing is
 * built or inserted.
 */
#include "WizardFrame.h"

#include "Guard.h"
#include "HelpRouter.h"
#include "OrvishMain.h"

#include "ProgramFolders.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Reads the literal as UTF-8, so labels and captions may hold characters beyond ASCII; object
// names go through QLatin1String instead.
QString S(const char *Text)
{
    return QString::fromUtf8(Text);
}

// The edit is made without a parent; addRow gives it to the widget that carries Layout, which then
// deletes it. The returned pointer is for access, not ownership.
QLineEdit *Edit(QFormLayout *Layout, const char *Label, const char *ObjectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(ObjectName));
    Layout->addRow(S(Label), edit);
    return edit;
}

} // namespace

TWizardFrame::TWizardFrame(const TWizardHeading &Heading, THelpRouter *Router, QWidget *Parent)
    : QDialog(Parent), FHelpKeyword(S(Heading.HelpKeyword)), FRouter(Router)
{
    setObjectName(QLatin1String(Heading.ObjectName));
    setWindowTitle(S(Heading.Caption));
    setModal(true);

    auto *layout = new QVBoxLayout(this);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("Panel1"));
    auto *headerLayout = new QVBoxLayout(header);
    HeaderTitle = new QLabel(S(Heading.Title));
    HeaderTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = HeaderTitle->font();
    bold.setBold(true);
    HeaderTitle->setFont(bold);
    HeaderTitle->setAlignment(Qt::AlignHCenter);
    // Made even when the description is empty, unlike in the plain frame, so this pointer is never
    // null after construction; the label is hidden instead.
    HeaderDescription = new QLabel(S(Heading.Description));
    HeaderDescription->setObjectName(QStringLiteral("lbDescription"));
    headerLayout->addWidget(HeaderTitle);
    headerLayout->addWidget(HeaderDescription);
    // Some wizards show their title alone.
    HeaderDescription->setVisible(*Heading.Description != '\0');
    layout->addWidget(header);

    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    General = new QWidget;
    General->setObjectName(QStringLiteral("tsGeneral"));
    GeneralLayout = new QFormLayout(General);
    PageControl->addTab(General, QStringLiteral("General"));

    auto *advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("tsAdvanced"));
    auto *advancedLayout = new QFormLayout(advanced);
    edName = Edit(advancedLayout, "Name:", "edName");
    edID = Edit(advancedLayout, "Id:", "edID");
    edTab = Edit(advancedLayout, "Tab:", "edTab");
    edLanguage = Edit(advancedLayout, "Language", "edLanguage");
    edAccesskey = Edit(advancedLayout, "Accesskey:", "edAccesskey");
    edTitle = Edit(advancedLayout, "Title:", "edTitle");
    cbDirection = new QComboBox;
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    cbDirection->setEditable(true);
    cbDirection->addItems({QStringLiteral("LTR"), QStringLiteral("RTL")});
    // Adding items to an empty combo box selects the first one, so the box would open on "LTR".
    // Clearing the index and the text makes it open empty, and AppendAttribute then writes no dir
    // attribute unless the user chooses or types one.
    cbDirection->setCurrentIndex(-1);
    cbDirection->setEditText(QString());
    advancedLayout->addRow(QStringLiteral("Direction:"), cbDirection);
    PageControl->addTab(advanced, QStringLiteral("Advanced"));

    auto *css = new QWidget;
    css->setObjectName(QStringLiteral("tsCSS"));
    auto *cssLayout = new QFormLayout(css);
    edStyle = Edit(cssLayout, "Style:", "edStyle");
    edClass = Edit(cssLayout, "Class:", "edClass");
    PageControl->addTab(css, QStringLiteral("CSS"));
    layout->addWidget(PageControl);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    BitBtn1 = new QPushButton(QStringLiteral("Help"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Keeps Enter with OK even while Help has the focus.
    BitBtn1->setAutoDefault(false);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::Guarded("BitBtn1Click", [&] { BitBtn1Click(); }); });
}

TCommonAttributes TWizardFrame::Common() const
{
    // The values are matched to TCommonAttributes by position: Name, ID, Tab, Language, Accesskey,
    // Title, Direction, Style, Class. As all are QStrings, a swapped pair would compile and end up
    // in the wrong attribute. The order in the markup is a different one, set by
    // AppendCommonAttributes.
    return {edName->text(),     edID->text(),        edTab->text(),   edLanguage->text(), edAccesskey->text(),
            edTitle->text(),    cbDirection->currentText(), edStyle->text(), edClass->text()};
}

void TWizardFrame::BitBtn1Click()
{
    LookUpHtmlHelp(FRouter, FHelpKeyword);
}

void LookUpHtmlHelp(THelpRouter *Router, const QString &Keyword)
{
    if (!Router)
        return;
    // The help file is set before each lookup, so the keyword is looked up in the HTML reference
    // whatever file the router was using before.
    Router->SetHelpFile(QDir(platform::ProgramFolders().Profile).filePath(QStringLiteral("html40.chm")));
    Router->KeywordLookup(Keyword);
}

QLineEdit *TWizardFrame::AddEdit(const char *Label, const char *ObjectName)
{
    return Edit(GeneralLayout, Label, ObjectName);
}

QComboBox *TWizardFrame::AddCombo(const char *Label, const char *ObjectName, const QStringList &Choices,
                                  bool Editable)
{
    // Choices fill the list in the order given. With Editable false the user can only pick one of
    // them, and a non-empty list starts on its first entry.
    auto *combo = new QComboBox;
    combo->setObjectName(QLatin1String(ObjectName));
    combo->setEditable(Editable);
    combo->addItems(Choices);
    // Editable boxes open empty; a fixed list opens on its first choice unless the wizard says.
    if (Editable) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    GeneralLayout->addRow(S(Label), combo);
    return combo;
}

QWidget *TWizardFrame::AddPage(const char *Caption)
{
    // The constructor has already added three tabs, so the first page added here gets index 3. It
    // comes without a layout or object name; both are up to the caller.
    auto *page = new QWidget;
    PageControl->addTab(page, S(Caption));
    return page;
}

// Sets the caller's three pointers through the references, so a subclass can pass its own members.
// The browse button isn't connected here; the subclass has to do that.
void TWizardFrame::AddPictureRow(QLineEdit *&Picture, QPushButton *&Browse, QCheckBox *&FullPath)
{
    Picture = new QLineEdit;
    Picture->setObjectName(QStringLiteral("edPicture"));
    Browse = new QPushButton(QStringLiteral("..."));
    Browse->setObjectName(QStringLiteral("SpeedButton1"));
    Browse->setAutoDefault(false);
    FullPath = new QCheckBox(QStringLiteral("Full Path"));
    FullPath->setObjectName(QStringLiteral("cbFullPath"));
    auto *row = new QHBoxLayout;
    row->addWidget(Picture);
    row->addWidget(Browse);
    row->addWidget(FullPath);
    GeneralLayout->addRow(QStringLiteral("Picture:"), row);
}

QLabel *TWizardFrame::AddPreviewPage()
{
    QWidget *preview = AddPage("Preview");
    preview->setObjectName(QStringLiteral("tsPreview"));
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("Image1"));
    image->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(preview))->addWidget(image);
    return image;
}

void TWizardFrame::FixSize()
{
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList FormAlignments()
{
    return {QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),    QStringLiteral("TOP"),
            QStringLiteral("TEXTTOP"),  QStringLiteral("MIDDLE"),   QStringLiteral("ABSMIDDLE"),
            QStringLiteral("BASELINE"), QStringLiteral("BOTTOM"),   QStringLiteral("ABSBOTTOM"),
            QStringLiteral("CENTER")};
}

QStringList ImageAlignments()
{
    // Derived from the capital list, so both offer the same choices in the same order: "ABSMIDDLE"
    // becomes "absmiddle".
    QStringList alignments = FormAlignments();
    for (QString &alignment : alignments)
        alignment = alignment.toLower();
    return alignments;
}

namespace wizardframe {

// Blocks until the dialog closes. A result other than mrOk counts as cancelled.
bool ShowWizard(QDialog &Dialog)
{
    return platform::Prompts().ShowModal(&Dialog) == mrOk;
}

// This and the two helpers below need the full TOrvishMain, which the header only declares;
// through them the RunWizard template compiles without including the main form.
void Insert(TOrvishMain &Main, const TInsertion &Insertion)
{
    Main.InsertAround(Insertion.Before, Insertion.After);
}

THelpRouter &Router(TOrvishMain &Main)
{
    return Main.HelpRouter1;
}

// Serves as the dialog's parent. The dialog itself is a local variable of RunWizard and is gone
// when that returns.
QWidget *Owner(TOrvishMain &Main)
{
    return &Main;
}

} // namespace wizardframe
