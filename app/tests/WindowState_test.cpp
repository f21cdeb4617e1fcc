// The program's look and the main window's layout come back at the next start: a second window
// on the same profile stands for the restart.
#include "ShellTestSupport.h"

#include "Themes.h"
#include "WindowState.h"

#include "vxKeyMap.h"
#include "vxSyntDlg.h"

#include "IniFile.h"
#include "Registry.h"

#include <QActionGroup>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

using namespace shelltest;

namespace {

// Returns the object names of the checked items in the theme group. A list is used so that no
// choice, or two at once, shows up in the comparison.
QStringList CheckedThemes(TOrvishMain &Main)
{
    QStringList checked;
    for (QAction *item : Main.findChild<QActionGroup *>(QStringLiteral("ThemesGroup"))->actions())
        if (item->isChecked())
            checked << item->objectName();
    return checked;
}

// Ends the first run the way the program ends: the window closes, then the forms go.
void EndRun(Shell &S)
{
    ASSERT_TRUE(S.Exit());
    // Destroys the running program, so what is saved while the forms go is on disk before the
    // caller reads the files. Main pointed into it and is cleared next; the Shell keeps its
    // Profile for the second run.
    S.Block.reset();
    S.Main = nullptr;
}

} // namespace

// Follows one theme through the places that must agree: the styler, the application palette, the
// menu's check marks and the saved file, and then through a new start.
TEST(WindowState, ThemeIsOneExclusiveChoiceKeptAcrossStarts)
{
    Shell first;
    first.Start();
    EXPECT_EQ(CheckedThemes(*first.Main), QStringList{"Whidbey1"});
    first.Trigger("Office2003Olive1");
    EXPECT_EQ(DataModule1->AdvAppStyler1->Style(), themes::tsOffice2003Olive);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), themes::StylePalette(themes::tsOffice2003Olive).color(QPalette::Window));
    // Shows that the two themes differ in this colour; otherwise the line above would hold even if
    // the theme had not changed.
    EXPECT_NE(QApplication::palette().color(QPalette::Window), themes::StylePalette(themes::tsWhidbey).color(QPalette::Window));
    EXPECT_EQ(CheckedThemes(*first.Main), QStringList{"Office2003Olive1"});
    // Clicking the checked item again keeps it checked.
    first.Trigger("Office2003Olive1");
    EXPECT_EQ(CheckedThemes(*first.Main), QStringList{"Office2003Olive1"});
    EndRun(first);
    TIniFile ini(first.ProfileFile(QStringLiteral("Pendrel.ini")));
    // The style is saved by name, and the check mark of each item separately, so both the new
    // choice and the cleared old one are looked up.
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "advappstyler1.Style", ""), "tsOffice2003Olive");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "Office2003Olive1.Checked", ""), "True");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "Whidbey1.Checked", ""), "False");

    Shell second;
    // Set before the start, so the second window reads what the first one saved instead of
    // beginning with a fresh profile.
    second.Profile = first.Profile;
    second.Start();
    EXPECT_EQ(DataModule1->AdvAppStyler1->Style(), themes::tsOffice2003Olive);
    EXPECT_EQ(CheckedThemes(*second.Main), QStringList{"Office2003Olive1"});
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), themes::StylePalette(themes::tsOffice2003Olive).color(QPalette::Window));
    second.Trigger("Whidbey1"); // the next test starts from the usual look
    EXPECT_TRUE(second.Exit());
}

// Changes each kind of kept state away from its starting value, ends the run, looks at the saved
// files and then compares a second window with the values noted from the first.
TEST(WindowState, LayoutHistoriesKeysAndLinksComeBack)
{
    Shell first;
    first.Start();
    TOrvishMain &main = *first.Main;
    main.setGeometry(QRect(40, 50, 900, 640));
    QApplication::processEvents();
    main.LMDSplitterPanel1->setSizes({310, 590});
    first.Trigger("Common1");
    EXPECT_TRUE(main.maintolbar->isHidden());
    EXPECT_FALSE(main.Action(QStringLiteral("Common1"))->isChecked());
    // The second entry ends in a blank on purpose: it is lost if the history is trimmed when saved
    // or read.
    main.SyntFindDialog1->SetHistory({"needle", "haystack with blanks "});
    const QString mappingBefore = main.SyntKeyMapping2->AsString();
    // Makes sure the default key mapping is loaded, so that item 0 exists and the saved mapping is
    // a large one.
    ASSERT_GT(main.SyntKeyMapping2->Items()->Count(), 100);
    // The user takes the keys off one command.
    auto *item = qobject_cast<TvxCommandItem *>(main.SyntKeyMapping2->Items()->Items(0));
    ASSERT_NE(item, nullptr);
    item->KeyStrokes()->Clear();
    const QString mapping = main.SyntKeyMapping2->AsString();
    // If clearing the keys changed nothing, the comparison after the restart would also pass with
    // the defaults.
    ASSERT_NE(mapping, mappingBefore);
    main.SetHyperlinkHlt(true);
    main.ShowToolPage(1);
    // Geometry and sizes are noted as the window really has them, which can differ from what was
    // requested above.
    const QRect geometry = main.geometry();
    const QList<int> sizes = main.LMDSplitterPanel1->sizes();
    EndRun(first);

    TIniFile ini(first.ProfileFile(QStringLiteral("Pendrel.ini")));
    // The INI value holds only this marker in place of the long mapping text. That the mapping
    // itself survives is shown by the second window.
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "syntkeymapping2.AsString", ""), "LARGE_DATA");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "Owner.HyperlinkHlt", ""), "True");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "Common1.Checked", ""), "False");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1", "owner.WindowState", ""), "wsNormal");
    EXPECT_EQ(ini.ReadString("SyntAutoReplace1_SyntFindDialog1.History", "COUNT", ""), "2");
    TRegistry registry(first.ProfileFile(QStringLiteral("registry.ini")));
    registry.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    // The false means the key is not created when absent, so opening it succeeds only if the first
    // run wrote it.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Harnlow\\YJB PHP editor 3"), false));
    EXPECT_EQ(registry.GetDataType(QStringLiteral("OrvishMain")), rdBinary);

    Shell second;
    second.Profile = first.Profile;
    second.Start();
    TOrvishMain &again = *second.Main;
    QApplication::processEvents();
    // Only the size is compared, since the final position on the screen is also up to the window
    // system.
    EXPECT_EQ(again.geometry().size(), geometry.size());
    EXPECT_EQ(again.LMDSplitterPanel1->sizes().first(), sizes.first());
    EXPECT_TRUE(again.maintolbar->isHidden());
    EXPECT_FALSE(again.Action(QStringLiteral("Common1"))->isChecked());
    // The toolbar that was not touched must come back visible, so a restart that hid every bar
    // would fail here.
    EXPECT_TRUE(again.Action(QStringLiteral("PHP4"))->isChecked());
    EXPECT_FALSE(again.PHPtoolbar->isHidden());
    EXPECT_EQ(again.SyntFindDialog1->History(), (QStringList{"needle", "haystack with blanks "}));
    EXPECT_EQ(again.SyntKeyMapping2->AsString(), mapping);
    EXPECT_TRUE(again.HyperlinkHlt());
    // Page 1 was chosen in the first run; a fresh profile opens on page 3, so this cannot be the
    // default.
    EXPECT_EQ(again.AdvOfficePager1->currentIndex(), 1);
    // Shown again through the View menu.
    second.Trigger("Common1");
    EXPECT_FALSE(again.maintolbar->isHidden());
    EXPECT_TRUE(again.Action(QStringLiteral("Common1"))->isChecked());
    EXPECT_TRUE(second.Exit());
}
