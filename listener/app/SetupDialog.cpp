/*
 * Lets the user edit the listener's settings and hands them to ListenerCore and the settings file.
 * The constructor only builds empty controls; the first show starts a timer whose Fill reads the
 * lists and the file and passes them to FillControls. Reset goes through FillControls too, with
 * defaults in place of the file. On OK, accept loads the file again, lays the controls' values
 * over it, has the core reconfigured and only then saves. FFilled ties these together: until a
 * fill has succeeded, accept does nothing and a new show tries again.
 */
#include "SetupDialog.h"

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "EventGuard.h"
#include "HarwickIdentity.h"
#include "ListenerCore.h"
#include "Prompts.h"
#include "SettingsFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace listener {

namespace {

// Set by the first dialog constructed and cleared by that dialog's destructor. A dialog built
// while another exists does not replace it, and it counts from construction, not from being
// visible.
SetupDialog *OpenDialog = nullptr;

const char kWhatIsThisCaption[] = "What is checking for updates";
const char kWhatIsThisText[] =
    "Once a day the listener reads a short notice about new releases and updates from the update "
    "service and tells you in its log and tray icon when a newer version is out.\n\n"
    "The check sends nothing about this computer, and it does not download, replace or change any file.";

// Widens a list's drop-down to its widest entry.
void WidenDropDown(QComboBox *combo)
{
    int widest = 0;
    const QFontMetrics metrics(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // Only ever raises the minimum: with a widest text of 200 pixels the view gets at least 222,
    // and a later fill with shorter texts leaves that width.
    if (widest + 22 > combo->view()->minimumWidth())
        combo->view()->setMinimumWidth(widest + 22);
}

} // namespace

SetupDialog::SetupDialog(ListenerCore &core, QWidget *parent, SetupSources sources)
    : QDialog(parent), FCore(core), FSources(std::move(sources))
{
    if (!OpenDialog)
        OpenDialog = this;
    setObjectName(QStringLiteral("SetupDialog"));
    setWindowTitle(QStringLiteral("WQD Listener : Setup"));

    FAddress = new QComboBox(this);
    FAddress->setObjectName(QStringLiteral("1012"));
    FAddress->setEnabled(false); // until filled
    FPort = new QLineEdit(this);
    FPort->setObjectName(QStringLiteral("1013"));
    // Wider than what accept takes: 70000 can be typed here, and OK then answers with the invalid
    // port message.
    FPort->setValidator(new QIntValidator(0, 99999, FPort));
    FIdeClass = new QComboBox(this);
    FIdeClass->setObjectName(QStringLiteral("1015"));
    FCodePage = new QComboBox(this);
    FCodePage->setObjectName(QStringLiteral("1019"));
    FBreakOnLoad = new QCheckBox(QStringLiteral("Breakpoint on script start"), this);
    FBreakOnLoad->setObjectName(QStringLiteral("1009"));
    FBreakOnFinish = new QCheckBox(QStringLiteral("Breakpoint on script finish"), this);
    FBreakOnFinish->setObjectName(QStringLiteral("1010"));
    FDisableUpdates = new QCheckBox(QStringLiteral("Disable checking for updates"), this);
    FDisableUpdates->setObjectName(QStringLiteral("1023"));
    auto *whatIsThis = new QPushButton(QStringLiteral("What is this?"), this);
    whatIsThis->setObjectName(QStringLiteral("1024"));
    // A push button in a dialog is auto-default unless told otherwise and would take over Enter
    // while it has the focus. Switching that off here and for Reset leaves Enter to OK.
    whatIsThis->setAutoDefault(false);
    auto *reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("1016"));
    reset->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SetupDialog::reject);
    connect(reset, &QPushButton::clicked, this, &SetupDialog::Reset);
    connect(whatIsThis, &QPushButton::clicked, this, &SetupDialog::ShowWhatIsThis);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Bind address"), FAddress);
    form->addRow(QStringLiteral("Port"), FPort);
    form->addRow(QStringLiteral("IDE COM class"), FIdeClass);
    form->addRow(QStringLiteral("Code page"), FCodePage);
    auto *updates = new QHBoxLayout;
    updates->addWidget(FDisableUpdates, 1);
    updates->addWidget(whatIsThis);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(reset);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FBreakOnLoad);
    layout->addWidget(FBreakOnFinish);
    layout->addLayout(updates);
    layout->addLayout(bottom);

    setTabOrder(FAddress, FPort);
    setTabOrder(FPort, FIdeClass);
    setTabOrder(FIdeClass, FCodePage);
    setTabOrder(FCodePage, FBreakOnLoad);
    setTabOrder(FBreakOnLoad, FBreakOnFinish);
    setTabOrder(FBreakOnFinish, FDisableUpdates);
    setTabOrder(FDisableUpdates, whatIsThis);
    setTabOrder(whatIsThis, reset);
    setTabOrder(reset, ok);
    setTabOrder(ok, cancel);
}

SetupDialog::~SetupDialog()
{
    // A second dialog going away must not clear the pointer to the first.
    if (OpenDialog == this)
        OpenDialog = nullptr;
}

SetupDialog *SetupDialog::Current()
{
    return OpenDialog;
}

void SetupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After a successful fill, showing the dialog again keeps what the user has typed. While a
    // fill is pending, a quick hide and show does not start a second timer.
    if (FFilled || FFillPending)
        return;
    FFillPending = true;
    // With this as the context object, the timer's call is dropped when the dialog is destroyed
    // before the delay is over.
    QTimer::singleShot(kSetupFillDelayMs, this, [this] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // A fill that failed is logged and tried again the next time the dialog is shown.
        RunGuarded("setup, fill", [this] { Fill(); });
        FFillPending = false;
        QApplication::restoreOverrideCursor();
        FAddress->setFocus();
        raise();
        activateWindow();
    });
}

void SetupDialog::Fill()
{
    // A source may be an empty std::function, and calling that would throw; it counts as an empty
    // list instead.
    FIdeClasses = FSources.IdeClasses ? FSources.IdeClasses() : QList<IdeClass>();
    FCodePages = FSources.CodePages ? FSources.CodePages() : QList<CodePageEntry>();
    ListenerSettings settings;
    GeneralSettings general;
    // The last argument chooses the direction: true loads from the file, false, as in accept,
    // saves to it.
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, true);
    FillControls(settings, general);
    // Set last, so an exception in any step above leaves it false.
    FFilled = true;
}

void SetupDialog::FillControls(const ListenerSettings &settings, const GeneralSettings &general)
{
    FAddress->clear();
    // Has to stay the first entry: index 0 is what an empty settings.Address selects below, and
    // accept turns this text back into an empty address.
    FAddress->addItem(QLatin1String(kAllAddresses));
    FAddress->addItem(QStringLiteral("127.0.0.1"));
    const QString local = FSources.Addresses ? FSources.Addresses() : QString();
    for (const QString &address : local.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (FAddress->findText(address) < 0)
            FAddress->addItem(address);
    }
    int address = 0;
    if (!settings.Address.isEmpty()) {
        address = FAddress->findText(settings.Address);
        if (address < 0) {
            // A host name or an address of another time is kept, not widened to all addresses.
            FAddress->addItem(settings.Address);
            address = FAddress->count() - 1;
        }
    }
    FAddress->setCurrentIndex(address);
    FAddress->setEnabled(true);

    FPort->setText(QString::number(settings.Port));

    FIdeClass->clear();
    // Stays -1, which shows no selection, when the saved class is null or no longer registered.
    // SelectedIdeClass then returns a null id, and OK saves that.
    int selectedClass = -1;
    for (const IdeClass &ide : FIdeClasses) {
        FIdeClass->addItem(ide.Name, ide.ClassId);
        // The first match wins should a class id be listed twice.
        if (!general.SiteClass.isNull() && ide.ClassId == general.SiteClass && selectedClass < 0)
            selectedClass = FIdeClass->count() - 1;
    }
    FIdeClass->setCurrentIndex(selectedClass);

    FCodePage->clear();
    // Sorts a copy, so FCodePages keeps the order its source gave; a source other than
    // LoadCodePages need not sort.
    QList<CodePageEntry> pages = FCodePages;
    std::sort(pages.begin(), pages.end(), [](const CodePageEntry &a, const CodePageEntry &b) {
        return QString::localeAwareCompare(a.Description, b.Description) < 0;
    });
    for (const CodePageEntry &page : pages)
        FCodePage->addItem(page.Description, page.CodePage);
    // findData gives -1 for a page that is not in the list. Nothing is selected then, and
    // SelectedCodePage falls back to the default page.
    FCodePage->setCurrentIndex(FCodePage->findData(general.CodePage));

    // Measures the entries, so it has to come after both lists are filled.
    WidenDropDown(FIdeClass);
    WidenDropDown(FCodePage);

    FBreakOnLoad->setChecked(settings.BreakOnLoad);
    FBreakOnFinish->setChecked(settings.BreakOnFinish);
    FDisableUpdates->setChecked(general.DisableCheckUpdates);
}

void SetupDialog::Reset()
{
    // Starts from fresh structures and not from the file, so every field FillControls reads has to
    // be set here.
    ListenerSettings settings;
    GeneralSettings general;
    settings.Address = QString::fromLatin1(kDefaultAddress);
    settings.Port = kDefaultPort;
    settings.BreakOnLoad = true;
    settings.BreakOnFinish = true;
    general.DisableCheckUpdates = false;
    // Takes the first class in the order of the source; front must not be called on an empty list.
    general.SiteClass = FIdeClasses.isEmpty() ? QUuid() : FIdeClasses.front().ClassId;
    general.CodePage = DefaultConversionCodePage();
    // The page takes effect only with OK: a Reset followed by Cancel changes nothing.
    FillControls(settings, general);
}

int SetupDialog::SelectedCodePage() const
{
    // currentData is an invalid QVariant when nothing is selected; toInt would turn that into page
    // 0.
    const QVariant page = FCodePage->currentData();
    return page.isValid() ? page.toInt() : DefaultConversionCodePage();
}

QUuid SetupDialog::SelectedIdeClass() const
{
    const QVariant chosen = FIdeClass->currentData();
    return chosen.isValid() ? chosen.toUuid() : QUuid();
}

void SetupDialog::accept()
{
    // Before the fill the controls are empty, and going on would overwrite the saved settings with
    // those blanks.
    if (!FFilled)
        return;
    ListenerSettings settings;
    GeneralSettings general;
    // Loaded first so that fields without a control here, such as LastCheck of the update check,
    // are still there when everything is saved below.
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, true);

    const QString address = FAddress->currentText();
    settings.Address = address == QLatin1String(kAllAddresses) ? QString() : address;
    bool isNumber = false;
    const int port = FPort->text().trimmed().toInt(&isNumber);
    // Takes 1 to 65534, so 0 and 65535 are refused along with text that is no number. The check
    // also has to precede the cast below, which would wrap 70000 to 4464.
    if (!isNumber || port < 1 || port > 65534) {
        platform::Prompts().MessageDlg(QLatin1String(kInvalidPortText), mtWarning, mbOK, QLatin1String(kProductTitle));
        FPort->setFocus();
        return;
    }
    settings.Port = std::uint16_t(port);
    settings.BreakOnLoad = FBreakOnLoad->isChecked();
    settings.BreakOnFinish = FBreakOnFinish->isChecked();
    general.DisableCheckUpdates = FDisableUpdates->isChecked();
    general.SiteClass = SelectedIdeClass();
    general.CodePage = SelectedCodePage();

    // Comes before the save: when the core refuses, this method leaves the file and the conversion
    // code page as they were, and the dialog stays open with the values entered.
    if (!FCore.Reconfigure(settings, &general)) {
        platform::Prompts().MessageDlg(QLatin1String(kRestartFailedText), mtWarning, mbOK, QLatin1String(kProductTitle));
        return;
    }
    // Applied only now that the listener took the settings over.
    SetConversionCodePage(general.CodePage);
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, false);
    // The base method closes the dialog with the Accepted result; the early returns above skip it,
    // which is what keeps the dialog open.
    QDialog::accept();
}

void SetupDialog::ShowWhatIsThis()
{
    platform::Prompts().MessageDlg(QLatin1String(kWhatIsThisText), mtInformation, mbOK,
                                   QLatin1String(kWhatIsThisCaption));
}

} // namespace listener
