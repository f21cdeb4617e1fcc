// The Setup dialog as the user meets it: filled from the settings file after it shows, OK that
// checks the port and reconfigures the listener (staying open when either fails), Reset that
// applies nothing until OK, and the lists of addresses, IDE classes and code pages.

#include "ListenerUiSupport.h"

#include "ComRegistry.h"
#include "ConversionCodePage.h"
#include "LoopbackPorts.h"
#include "SetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace listener;
using namespace listener::uitest;
using listener::coretest::WaitUntil;
using listener::testsupport::BusyPort;
using listener::testsupport::FreeLoopbackPort;

namespace {

// Class A is first in the canned IDE list and B second, so a test can tell a choice by class id
// from a choice by position.
const QUuid kClassA = QUuid::fromString(QStringLiteral("{11111111-0000-0000-0000-000000000001}"));
const QUuid kClassB = QUuid::fromString(QStringLiteral("{11111111-0000-0000-0000-000000000002}"));

// Replaces the machine's own lists with fixed ones and works the dialog through its widgets.
// Controls are looked up by object name, which for most of them is a number such as "1013" for the
// port.
class SetupDialogTest : public ListenerFixture {
protected:
    // The code pages are handed over as Western, Unicode, Cyrillic, which is not alphabetical, so
    // a dialog that kept the source's order would fail the sorting checks.
    SetupSources Sources()
    {
        SetupSources sources;
        sources.Addresses = [] { return QStringLiteral("10.9.8.7,10.9.8.6"); };
        sources.IdeClasses = [] {
            return QList<IdeClass>{{kClassA, QStringLiteral("First IDE")}, {kClassB, QStringLiteral("Second IDE")}};
        };
        sources.CodePages = [] {
            return QList<CodePageEntry>{{1252, QStringLiteral("Western European (Windows)"), QStringLiteral("windows-1252")},
                                        {65001, QStringLiteral("Unicode (UTF-8)"), QStringLiteral("utf-8")},
                                        {1251, QStringLiteral("Cyrillic (Windows)"), QStringLiteral("windows-1251")}};
        };
        return sources;
    }
    // Opens the dialog and waits for it to fill itself.
    std::unique_ptr<SetupDialog> Open(SetupSources sources)
    {
        auto dialog = std::make_unique<SetupDialog>(Listener(), nullptr, std::move(sources));
        dialog->show();
        // The fill happens after show(), so a control read earlier could still be empty. This is
        // an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return dialog->Filled(); }));
        return dialog;
    }
    // Both the object name and the widget type T must match. A missing control is reported by name
    // but the null pointer is still returned, so a caller that dereferences it crashes just after
    // the message.
    template <class T>
    static T *Control(QDialog &dialog, const char *name)
    {
        T *control = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Types the port as key events instead of calling setText, so that the edit handles it as user
    // input. With an empty string only the deletion takes effect and the field stays blank.
    static void SetPort(QDialog &dialog, const QString &port)
    {
        QLineEdit *edit = Control<QLineEdit>(dialog, "1013");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, port);
    }
    // The click is delivered synchronously, so the button's handler has run when this returns and
    // callers can check the outcome on the next line.
    static void Click(QDialog &dialog, const char *name)
    {
        QTest::mouseClick(Control<QPushButton>(dialog, name), Qt::LeftButton);
    }

    ListenerSettings Base(std::uint16_t port)
    {
        ListenerSettings settings;
        settings.Port = port;
        settings.Address = QStringLiteral("127.0.0.1");
        return settings;
    }
};

// Each setting is checked in its own control: 1009 shows BreakOnLoad, left here at its default
// (on), 1010 shows BreakOnFinish and 1023 shows DisableCheckUpdates.
TEST_F(SetupDialogTest, FillsFromTheFileAndSortsTheCodePages)
{
    ListenerSettings settings = Base(7000);
    settings.BreakOnFinish = false;
    GeneralSettings general;
    general.SiteClass = kClassB;
    general.CodePage = 1251;
    general.DisableCheckUpdates = true;
    WriteSettings(settings, general);
    auto dialog = Open(Sources());
    auto *address = Control<QComboBox>(*dialog, "1012");
    EXPECT_TRUE(address->isEnabled());
    QStringList addresses;
    for (int i = 0; i < address->count(); ++i)
        addresses << address->itemText(i);
    EXPECT_EQ(addresses, (QStringList{"<ALL ADDRESSES>", "127.0.0.1", "10.9.8.7", "10.9.8.6"}));
    EXPECT_EQ(address->currentText(), "127.0.0.1");
    EXPECT_EQ(Control<QLineEdit>(*dialog, "1013")->text(), "7000");
    EXPECT_EQ(Control<QComboBox>(*dialog, "1015")->currentText(), "Second IDE");
    auto *pages = Control<QComboBox>(*dialog, "1019");
    // The source order 1252, 65001, 1251 becomes Cyrillic, Unicode, Western European. Page 1251
    // moves from index 2 to 0, so the selection has to follow the page number and not the source's
    // index.
    EXPECT_EQ(pages->itemText(0), "Cyrillic (Windows)");
    EXPECT_EQ(pages->itemText(2), "Western European (Windows)");
    EXPECT_EQ(pages->currentText(), "Cyrillic (Windows)");
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "1009")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*dialog, "1010")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*dialog, "1023")->isChecked());
    EXPECT_EQ(dialog->windowTitle(), "WQD Listener : Setup");
}

// The lists are read from outside sources after the dialog shows: a source that fails is logged
// once, the dialog stays usable, and the next time it is shown it fills itself.
TEST_F(SetupDialogTest, AFailingSourceIsLoggedOnceAndTheNextShowFills)
{
    WriteSettings(Base(7000), GeneralSettings());
    // Qt takes a plain function pointer as message handler, so the lambda below cannot capture
    // anything and reaches the local list through this static pointer.
    static QStringList *warnings = nullptr;
    QStringList logged;
    warnings = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Message) {
        if (Type == QtWarningMsg && warnings)
            *warnings << Message;
    });
    SetupSources sources = Sources();
    int asked = 0;
    const auto classes = sources.IdeClasses;
    // The wrapper holds its own copy of the original source, because the sources object is moved
    // into the dialog below. Only the first call throws; the second returns the two classes.
    sources.IdeClasses = [&asked, classes] {
        if (++asked == 1)
            throw std::runtime_error("IDE classes unreadable");
        return classes();
    };
    SetupDialog dialog(Listener(), nullptr, std::move(sources));
    dialog.show();
    EXPECT_TRUE(WaitUntil([&] { return asked == 1; }));
    // Lets events that are still queued run while the handler is in place, so that an immediate
    // second attempt would show up as a second warning.
    QCoreApplication::processEvents();
    // The handler is process-wide and writes into a local list, so the previous one must be back
    // before this test ends.
    qInstallMessageHandler(previous);
    warnings = nullptr;
    // Only warnings with the exception's text are counted, so unrelated Qt warnings do not disturb
    // the result; all of them are printed if the check fails.
    EXPECT_EQ(logged.filter(QStringLiteral("IDE classes unreadable")).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_FALSE(dialog.Filled());

    // Calling show() on a visible dialog does nothing, so it has to be hidden first to get the
    // second show that starts a new fill.
    dialog.hide();
    dialog.show();
    EXPECT_TRUE(WaitUntil([&] { return dialog.Filled(); }));
    EXPECT_EQ(Control<QComboBox>(dialog, "1015")->count(), 2);
    EXPECT_EQ(Control<QLineEdit>(dialog, "1013")->text(), "7000");
}

TEST_F(SetupDialogTest, PortOutOfRangeIsRefusedAndTheDialogStays)
{
    WriteSettings(Base(7000), GeneralSettings());
    const QByteArray before = FileBytes();
    auto dialog = Open(Sources());
    // 65535 is refused although it fits in 16 bits. 70000 does not fit: cut to 16 bits it would be
    // 70000 - 65536 = 4464, a usable port, so the range must be checked before the value is
    // narrowed.
    for (const char *port : {"65535", "0", "", "70000"}) {
        SCOPED_TRACE(port);
        SetPort(*dialog, QString::fromLatin1(port));
        Click(*dialog, "ok");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Prompts.Messages().back(), "Invalid port value.");
    }
    // The text is the same for all four ports, so back() alone would also pass on an old message.
    // The total proves one prompt for each attempt.
    EXPECT_EQ(Prompts.Messages().size(), 4);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_NE(Listener().Status(), ListenerStatus::Running);
}

TEST_F(SetupDialogTest, ValidValuesReconfigureWriteTheFileAndClose)
{
    const std::uint16_t port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    WriteSettings(Base(7000), GeneralSettings());
    // Puts a page in force that differs from the one chosen below, so that 65001 at the end can
    // only come from OK.
    SetConversionCodePage(1252);
    auto dialog = Open(Sources());
    SetPort(*dialog, QString::number(port));
    Control<QComboBox>(*dialog, "1015")->setCurrentIndex(0);
    auto *pages = Control<QComboBox>(*dialog, "1019");
    // Looked up by text because sorting decides the index; Unicode is second here but this test
    // does not depend on that.
    pages->setCurrentIndex(pages->findText(QStringLiteral("Unicode (UTF-8)")));
    // The box starts checked, so one click clears it and BreakOnLoad is expected to be false in
    // the file.
    QTest::mouseClick(Control<QCheckBox>(*dialog, "1009"), Qt::LeftButton);
    Click(*dialog, "ok");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(Prompts.Messages().isEmpty());
    EXPECT_EQ(Listener().Status(), ListenerStatus::Running);
    EXPECT_EQ(Listener().Settings().Port, port);
    // Reads the file again, because the listener's own settings checked above do not show what was
    // saved.
    const auto [settings, general] = ReadSettings();
    EXPECT_EQ(settings.Port, port);
    EXPECT_EQ(settings.Address, "127.0.0.1");
    EXPECT_FALSE(settings.BreakOnLoad);
    EXPECT_EQ(general.SiteClass, kClassA);
    EXPECT_EQ(general.CodePage, 65001);
    EXPECT_EQ(ConversionCodePage(), 65001);
    Listener().Stop();
}

TEST_F(SetupDialogTest, APortInUseShowsTheRestartWarningAndTheDialogStays)
{
    // Holds the port for as long as this object lives, so it must still exist when OK makes the
    // listener try to open the same port.
    BusyPort busy("127.0.0.1");
    ASSERT_TRUE(busy.IsOpen());
    GeneralSettings general;
    // The file says 1252 and the user picks 1251 below. The page in force after Cancel therefore
    // tells whether the refused choice leaked through.
    general.CodePage = 1252;
    WriteSettings(Base(7000), general);
    const QByteArray before = FileBytes();
    auto dialog = Open(Sources());
    SetPort(*dialog, QString::number(busy.Port()));
    auto *pages = Control<QComboBox>(*dialog, "1019");
    pages->setCurrentIndex(pages->findText(QStringLiteral("Cyrillic (Windows)")));
    Click(*dialog, "ok");
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_EQ(Prompts.Messages()[0], QLatin1String(kRestartFailedText));
    EXPECT_EQ(Listener().Status(), ListenerStatus::Failed);
    EXPECT_EQ(FileBytes(), before);
    // Cancel now: the page the user never got applied is not in force.
    Click(*dialog, "cancel");
    EXPECT_EQ(ConversionCodePage(), 1252);
}

TEST_F(SetupDialogTest, ResetThenCancelChangesNothing)
{
    GeneralSettings general;
    general.CodePage = 1251;
    WriteSettings(Base(7000), general);
    // The page in force equals the one in the file, so a Reset that applied its own page at once
    // would be noticed at the end.
    SetConversionCodePage(1251);
    const QByteArray before = FileBytes();
    auto dialog = Open(Sources());
    Click(*dialog, "1016");
    // The file still says 7000: Reset has put the default port into the edit and nowhere else, as
    // the unchanged file bytes confirm below.
    EXPECT_EQ(Control<QLineEdit>(*dialog, "1013")->text(), "7869");
    EXPECT_EQ(Control<QComboBox>(*dialog, "1012")->currentText(), "127.0.0.1");
    EXPECT_EQ(Control<QComboBox>(*dialog, "1015")->currentText(), "First IDE");
    Click(*dialog, "cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(ConversionCodePage(), 1251);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(SetupDialogTest, AllAddressesIsSelectedAndKeptAsStar)
{
    // The listener already listens on loopback; taking over "all addresses" on the same port
    // needs no new socket.
    const std::uint16_t port = FreeLoopbackPort();
    ListenerSettings running = Base(port);
    ASSERT_TRUE(Listener().Start(running));
    ListenerSettings all = running;
    all.Address.clear(); // written as "*"
    WriteSettings(all, GeneralSettings());
    ASSERT_TRUE(FileBytes().contains("address=*"));
    auto dialog = Open(Sources());
    // The label is only for display. An empty address in the settings, "*" in the file and this
    // entry mean the same, and OK must turn the label back into "*".
    EXPECT_EQ(Control<QComboBox>(*dialog, "1012")->currentText(), "<ALL ADDRESSES>");
    Click(*dialog, "ok");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(FileBytes().contains("address=*"));
    Listener().Stop();
}

TEST_F(SetupDialogTest, ASiteClassThatIsNoClsidSelectsNoClass)
{
    GeneralSettings general;
    // A valid class is written first so that the file has a siteclass line for the expression
    // below to replace.
    general.SiteClass = kClassA;
    WriteSettings(Base(7000), general);
    QString text = QString::fromUtf8(FileBytes());
    // The pattern stops at the end of the line and leaves the other settings intact. The new value
    // is the visible name of a listed class, so a match by name would wrongly select it.
    text.replace(QRegularExpression(QStringLiteral("siteclass=[^\\r\\n]*")), QStringLiteral("siteclass=First IDE"));
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    // Closing flushes the text to disk before the dialog reads the file.
    file.close();
    auto dialog = Open(Sources());
    EXPECT_EQ(Control<QComboBox>(*dialog, "1015")->currentIndex(), -1);
}

TEST_F(SetupDialogTest, IdeClassesOfTheCategoryWithANameAreListed)
{
    CLSID category, other;
    ASSERT_TRUE(GuidFromString(QString::fromLatin1(kIdeCategory), category));
    ASSERT_TRUE(GuidFromString(QStringLiteral("{22222222-0000-0000-0000-000000000000}"), other));
    struct Made {
        const char *Clsid;
        const char *Name;
        bool Ide;
    };
    // Two entries must be dropped, each for a different reason: "Another kind" is in another
    // category, and the third is in the right one but has no name.
    const Made made[] = {
        {"{33333333-0000-0000-0000-000000000001}", "Alpha IDE", true},
        {"{33333333-0000-0000-0000-000000000002}", "Another kind", false},
        {"{33333333-0000-0000-0000-000000000003}", "", true},
        {"{33333333-0000-0000-0000-000000000004}", "Omega IDE", true},
    };
    for (const Made &m : made) {
        com::TClassRegistration registration;
        ASSERT_TRUE(GuidFromString(QString::fromLatin1(m.Clsid), registration.Clsid));
        registration.Description = QString::fromLatin1(m.Name);
        registration.LocalServer = QStringLiteral("/usr/bin/true");
        registration.Categories << (m.Ide ? category : other);
        com::RegisterComClass(registration);
    }
    const QList<IdeClass> classes = LoadIdeClasses();
    QStringList names;
    for (const IdeClass &c : classes)
        names << c.Name;
    EXPECT_EQ(names, (QStringList{"Alpha IDE", "Omega IDE"}));
    // An ASSERT, because element 1 is read on the next line and again for the settings.
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[1].ClassId, QUuid::fromString(QStringLiteral("{33333333-0000-0000-0000-000000000004}")));

    // The dialog built on the real lists shows them and selects the class of the file.
    GeneralSettings general;
    general.SiteClass = classes[1].ClassId;
    WriteSettings(Base(7000), general);
    // With no source functions given, the dialog falls back on the real lists, including the
    // classes registered above.
    auto dialog = Open(SetupSources());
    auto *ide = Control<QComboBox>(*dialog, "1015");
    EXPECT_EQ(ide->count(), 2);
    EXPECT_EQ(ide->currentText(), "Omega IDE");
    // Registrations outlast the dialog and would appear in later listings, so they are taken back
    // here.
    for (const Made &m : made) {
        CLSID clsid;
        GuidFromString(QString::fromLatin1(m.Clsid), clsid);
        com::UnregisterComClass(clsid);
    }
}

// Uses the lists of the machine it runs on, so it checks rules that hold anywhere instead of fixed
// entries.
TEST(SetupLists, CodePagesAndAddresses)
{
    const QList<CodePageEntry> pages = LoadCodePages();
    ASSERT_FALSE(pages.isEmpty());
    bool utf8 = false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_FALSE(pages[i].Description.isEmpty());
        EXPECT_FALSE(pages[i].Charset.isEmpty());
        if (i > 0) {
            // Compares neighbours by the rules of the user's locale, not by character codes; 0 is
            // allowed, so two pages may share a description.
            EXPECT_LE(QString::localeAwareCompare(pages[i - 1].Description, pages[i].Description), 0);
        }
        utf8 = utf8 || (pages[i].CodePage == 65001 && pages[i].Charset == "utf-8");
    }
    EXPECT_TRUE(utf8);
    // On a machine with only loopback the string may be empty. Skipping empty parts then gives an
    // empty list, where a plain split would give one blank address that fails the dot count.
    const QStringList addresses = GetLocalAddresses().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A set drops duplicates, so equal sizes mean that no address is listed twice.
    EXPECT_EQ(addresses.size(), QSet<QString>(addresses.begin(), addresses.end()).size());
    for (const QString &address : addresses) {
        EXPECT_FALSE(address.startsWith(QStringLiteral("127."))) << address.toStdString();
        // Three dots fit a dotted IPv4 address; an IPv6 address in the list would fail here.
        EXPECT_EQ(address.count(QLatin1Char('.')), 3) << address.toStdString();
    }
}

} // namespace
