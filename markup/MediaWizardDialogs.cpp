/*
 * Builds the image, hyperlink, Flash and embed dialogs and reads their widgets back into plain
 * field structs. A constructor creates the rows in the order they appear, connects the browse
 * button and fixes the size once all rows exist. Browsing only fills widgets, so browsed and typed
 * values reach Fields() the same way. The Flash and embed dialogs share their address and size
 * rows through a common base, which leaves fixing the size to them.
 */
#include "MediaWizardDialogs.h"

#include "Guard.h"
#include "PictureBrowse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr TWizardHeading kImage{"frmImage", "Image", "Image", "Insert image graphics.", "img element"};
constexpr TWizardHeading kLink{"frmLink", "Hyperlink", "Hyperlink",
                               "Navigate to a file or web page on e.g. the Internet.", "href"};
constexpr TWizardHeading kFlash{"frmFlash", "Flash", "Flash", "Insert Flash", "embedded object"};
constexpr TWizardHeading kEmbed{"frmEmbed", "Embed", "Embed", "Insert embed object", "embed"};

// The widget is created without a parent and gets one from the layout it is placed in.
QCheckBox *Check(const char *Caption, const char *ObjectName)
{
    auto *check = new QCheckBox(QString::fromUtf8(Caption));
    check->setObjectName(QLatin1String(ObjectName));
    return check;
}

QLineEdit *NamedEdit(const char *ObjectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(ObjectName));
    return edit;
}

QPushButton *BrowseButton()
{
    auto *button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("SpeedButton1"));
    // Push buttons in a dialog are auto-default by default, so without this Enter in a field could
    // open the file dialog.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmImage::TfrmImage(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kImage, Router, Parent)
{
    // This call sets all three members, so it has to run before the connect below uses
    // SpeedButton1.
    AddPictureRow(edPicture, SpeedButton1, cbFullPath);
    cbAlign = AddCombo("Alignment:", "cbAlign", ImageAlignments(), true);
    edWidth = AddEdit("Width:", "edWidth");
    edHeight = AddEdit("Height:", "edHeight");
    edBorder = AddEdit("Border:", "edBorder");
    edAlternate = AddEdit("Alternate Text", "edAlternate");
    edHspace = AddEdit("H.Space", "edHspace");
    edVspace = AddEdit("V.Space", "edVspace");
    // The label on the preview page stays empty until a browse puts a picture on it.
    Image1 = AddPreviewPage();
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
    FixSize();
}

void TfrmImage::SpeedButton1Click()
{
    // The order follows TPictureTargets. Choosing a readable picture of 640 by 480 pixels replaces
    // whatever was typed in the size fields with "640" and "480".
    BrowsePicture({edPicture, cbFullPath, edWidth, edHeight, Image1});
}

TImageFields TfrmImage::Fields() const
{
    // The values are matched to TImageFields by position. Nearly all are strings, so two swapped
    // entries would still compile and end up in the wrong attributes.
    return {edPicture->text(), cbAlign->currentText(), edWidth->text(),   edHeight->text(), edBorder->text(),
            edAlternate->text(), edHspace->text(),     edVspace->text(), Common()};
}

TfrmLink::TfrmLink(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kLink, Router, Parent)
{
    edDesription = AddEdit("Description", "edDesription");
    cbTarget = AddCombo("Target:", "cbTarget",
                        {QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
                         QStringLiteral("_top")},
                        true);
    // The combo box is made by hand instead of through AddCombo because it shares one row with the
    // address, the button and the check box.
    cbURLprefiks = new QComboBox;
    cbURLprefiks->setObjectName(QStringLiteral("cbURLprefiks"));
    cbURLprefiks->addItems({QStringLiteral("http://"), QStringLiteral("file://"), QStringLiteral("ftp://"),
                            QStringLiteral("gopher://"), QStringLiteral("https://"), QStringLiteral("news:"),
                            QStringLiteral("telnet:"), QStringLiteral("wais:"), QStringLiteral("mailto:")});
    // Adding items to an empty combo box selects the first one. Clearing the selection afterwards
    // makes the prefix text empty until the user picks one, so an address typed in full gets
    // nothing put before it.
    cbURLprefiks->setCurrentIndex(-1);
    edURL = NamedEdit("edURL");
    SpeedButton1 = BrowseButton();
    cbFullPath = Check("Full Path", "cbFullPath");
    auto *address = new QHBoxLayout;
    address->addWidget(cbURLprefiks);
    address->addWidget(edURL);
    address->addWidget(SpeedButton1);
    address->addWidget(cbFullPath);
    GeneralLayout->addRow(QStringLiteral("URL:"), address);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
    FixSize();
}

void TfrmLink::SpeedButton1Click()
{
    // Browsing writes the address field alone. A prefix selected earlier stays selected and is
    // still joined to the chosen name.
    BrowseAddress(QString(), *edURL, *cbFullPath);
}

TLinkFields TfrmLink::Fields() const
{
    return {edDesription->text(), cbTarget->currentText(), cbURLprefiks->currentText(), edURL->text(), Common()};
}

TMovieDialog::TMovieDialog(const TWizardHeading &Heading, const char *Filter, THelpRouter *Router,
                           QWidget *Parent)
    : TWizardFrame(Heading, Router, Parent), FFilter(QString::fromUtf8(Filter))
{
    edURL = NamedEdit("edURL");
    SpeedButton1 = BrowseButton();
    cbFullPath = Check("Full Path", "cbFullPath");
    auto *address = new QHBoxLayout;
    address->addWidget(edURL);
    address->addWidget(SpeedButton1);
    address->addWidget(cbFullPath);
    GeneralLayout->addRow(QStringLiteral("URL:"), address);
    edWidth = AddEdit("Width:", "edWidth");
    edHeight = AddEdit("Height:", "edHeight");
    // The handler belongs to the base and serves both derived dialogs; they differ only in the
    // filter kept in FFilter. FixSize is not called here because a derived constructor may still
    // add rows.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
}

void TMovieDialog::SpeedButton1Click()
{
    BrowseAddress(FFilter, *edURL, *cbFullPath);
}

TfrmFlash::TfrmFlash(THelpRouter *Router, QWidget *Parent)
    : TMovieDialog(kFlash, "Flash (*.swf)|*.swf", Router, Parent)
{
    FixSize();
}

TFlashFields TfrmFlash::Fields() const
{
    return {edURL->text(), edWidth->text(), edHeight->text(), Common()};
}

TfrmEmbed::TfrmEmbed(THelpRouter *Router, QWidget *Parent)
    : TMovieDialog(kEmbed, "All files (*.*)|*.*", Router, Parent)
{
    // The base constructor has already added address, width and height, so the flags come below
    // them.
    cbAutostart = Check("Autostart", "cbAutostart");
    cbLoop = Check("Loop", "cbLoop");
    cbHidden = Check("Hidden", "cbHidden");
    auto *flags = new QHBoxLayout;
    flags->addWidget(cbAutostart);
    flags->addWidget(cbLoop);
    flags->addWidget(cbHidden);
    // A row added without a label spans both columns of the form.
    GeneralLayout->addRow(flags);
    FixSize();
}

TEmbedFields TfrmEmbed::Fields() const
{
    // The three flags are positional too and must stay in the order autostart, loop, hidden.
    return {edURL->text(),          edWidth->text(),   edHeight->text(), cbAutostart->isChecked(),
            cbLoop->isChecked(),    cbHidden->isChecked(), Common()};
}
