/*
 * Builds the settings side of the main window and ties menu actions to it by object name.
 * CreateSettingsForms installs the dialog hooks, makes the data module, the options form and the
 * window state, then binds the page, theme and toolbar actions. A theme action carries its style
 * number in a "Tag" property, which the click handler hands to the styler. The theme table also
 * answers the reverse question, from style number to action name.
 */
#include "SettingsForms.h"

#include "OrvishMain.h"
#include "RunOptionsDialog.h"
#include "Themes.h"
#include "WindowState.h"

#include "vxCustDlg.h"
#include "vxToolDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

struct TThemeItem {
    const char *Name;
    TTMSStyle Style;
};

const TThemeItem kThemeItems[] = {
    {"WindowsXP1", themes::tsWindowsXP},           {"Whidbey1", themes::tsWhidbey},
    {"Office2007Silver1", themes::tsOffice2007Silver}, {"Office2007Obsidian1", themes::tsOffice2007Obsidian},
    {"Office2007Luna1", themes::tsOffice2007Luna}, {"Office2003Blue1", themes::tsOffice2003Blue},
    {"Office2003Olive1", themes::tsOffice2003Olive}, {"Office2003Silver1", themes::tsOffice2003Silver},
};

// Whidbey1Click: the clicked item's Tag is the style.
void Whidbey1Click(TOrvishMain &Main, QAction *Item)
{
    DataModule1->AdvAppStyler1->SetStyle(TTMSStyle(Item->property("Tag").toInt()));
    Main.menuBar()->update();
}

// Makes a menu item the switch for Bar; a name without an action is left out.
void BindToolbarItem(TOrvishMain &Main, const char *Name, QWidget *Bar)
{
    QAction *item = Main.Action(QLatin1String(Name));
    if (!item)
        return;
    item->setCheckable(true);
    item->setChecked(true);
    Main.BindAction(QLatin1String(Name), [item, Bar] {
        // isHidden tells whether the bar itself was hidden, whatever the state of its window. For
        // a shown bar it is false, so setVisible(false) hides it, and the check mark is then
        // cleared from the new state.
        Bar->setVisible(Bar->isHidden());
        item->setChecked(!Bar->isHidden());
    });
}

} // namespace

const char *ThemeItemName(int Style)
{
    for (const TThemeItem &item : kThemeItems)
        if (int(item.Style) == Style)
            return item.Name;
    // A style without a menu item, so callers must be ready for null.
    return nullptr;
}

void CreateSettingsForms(TOrvishMain &Main)
{
    // The syntax-highlighting dialog that the options' syntax page and the Tools menu open.
    InstallCustomizeStylesHook();
    // The dialogs of the editor's tools: key mapping, auto-replace items, macros, multi-replace sets.
    InstallToolDialogs();
    // The theme loop below reads the current style through DataModule1, so the data module has to
    // exist first.
    new TDataModule1(&Main);
    new TfrmRunOptions(Main);
    CreateMainWindowState(Main);

    Main.BindAction(QStringLiteral("ProgramOptions1"), [] { frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgRunOptions); });
    Main.BindAction(QStringLiteral("RunOptions1"), [] { frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgRunOptions); });
    Main.BindAction(QStringLiteral("PHPHelpPath1"), [] { frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgHelpDocs); });

    // One exclusive group: clicking the checked item keeps it checked.
    auto *themes = new QActionGroup(&Main);
    themes->setObjectName(QStringLiteral("ThemesGroup"));
    themes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const TThemeItem &theme : kThemeItems) {
        QAction *item = Main.Action(QLatin1String(theme.Name));
        if (!item)
            continue;
        item->setCheckable(true);
        item->setProperty("Tag", int(theme.Style));
        item->setActionGroup(themes);
        item->setChecked(theme.Style == DataModule1->AdvAppStyler1->Style());
        Main.BindAction(QLatin1String(theme.Name), [&Main, item] { Whidbey1Click(Main, item); });
    }

    BindToolbarItem(Main, "Common1", Main.maintolbar);
    BindToolbarItem(Main, "PHP4", Main.PHPtoolbar);
    BindToolbarItem(Main, "HTML4", Main.HTMLtoolbar);
    BindToolbarItem(Main, "Statusbar1", Main.SB);
}
