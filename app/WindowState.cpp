/*
 * Keeps the main window's layout in two stores: a properties manager holds a list of property
 * paths for the settings file, while the geometry and state that Qt packs into byte arrays go to
 * the registry. CreateMainWindowState has to run first, since loading and saving find the manager
 * by its object name and do nothing without it. Loading ends by showing or hiding the toolbars and
 * the status bar to match the check marks of their menu items, so those marks win over the
 * restored toolbar layout.
 */
#include "WindowState.h"

#include "OrvishMain.h"

#include "vxAutoReplace.h"
#include "vxPropManager.h"

#include "ProgramFolders.h"
#include "Registry.h"

#include <QAction>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {

const char *const kPaths[] = {
    "Owner.HyperlinkHlt", "SyntaxTreeView1.Width", "SyntFindDialog1.History", "SyntReplaceDialog1.History",
    "syntkeymapping2.AsString", "Enabled", "Separator", "IgnoreCase", "MaintainCase", "CaseConsistancy",
    "Whidbey1.Checked", "Office2007Luna1.Checked", "Office2003Blue1.Checked", "Office2003Olive1.Checked",
    "Office2003Silver1.Checked", "MFtpListView1.ViewStyle", "SmallIcons1.Checked", "Details1.Checked",
    "List1.Checked", "Icons1.Checked", "Icons2.Checked", "List2.Checked", "Details2.Checked",
    "SmallIcons2.Checked", "MFtpListView1.Filter", "cbFTPfilter.ItemIndex", "Allfiles1.Checked",
    "Webfiles1.Checked", "Webfiles2.Checked", "Allfiles2.Checked", "Common1.Checked", "PHP4.Checked",
    "HTML4.Checked", "Statusbar1.Checked", "owner.WindowState", "lvtodo.ViewStyle", "mtodofiliopen.Checked",
    "mtododbclick.Checked", "TBXItem6.Checked", "TBXItem7.Checked", "TBXItem8.Checked", "LMDShellList1.Height",
    "LMDShellList2.Height", "cbFilesfilter.ItemIndex", "cbFilesfilter2.ItemIndex", "LMDShellList1.FileFilter",
    "LMDShellList2.FileFilter", "LMDShellTree1.Height", "LMDShellTree2.Height",
};

const QString kRegistryKey = QStringLiteral("\\Software\\Harnlow\\YJB PHP editor 3");

TPropsManager *Manager(TOrvishMain &Main)
{
    // Looks only among the direct children, which is where CreateMainWindowState puts the manager;
    // its object name must stay the same in both places.
    return Main.findChild<TPropsManager *>(QStringLiteral("PropsManager2"), Qt::FindDirectChildrenOnly);
}

QSplitter *InnerSplitter(TOrvishMain &Main)
{
    // Searches the whole tree below the window. Both callers skip the inner splitter's value when
    // this gives null.
    return Main.findChild<QSplitter *>(QStringLiteral("LMDSplitterPane2"));
}

} // namespace

std::span<const char *const> MainWindowStatePaths()
{
    // The array lasts as long as the program, so the span stays valid for its callers.
    return kPaths;
}

void CreateMainWindowState(TOrvishMain &Main)
{
    auto *manager = new TPropsManager(&Main);
    manager->setObjectName(QStringLiteral("PropsManager2"));
    manager->SetUseRegistry(false);
    for (const char *path : kPaths)
        manager->Properties()->Add(QLatin1String(path));
    manager->SetTemplate(Main.SyntAutoReplace1);
}

void LoadMainWindowState(TOrvishMain &Main)
{
    TPropsManager *manager = Manager(Main);
    if (!manager)
        return;
    manager->SetIniFileName(platform::ProfileFile(QStringLiteral("Pendrel.ini")));
    manager->LoadProps();

    TRegistry registry;
    registry.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    // A key that cannot be opened is no error here: the window keeps the layout it was built with.
    if (registry.OpenKey(kRegistryKey, false)) {
        const auto binary = [&registry](const char *Name) {
            const QString name = QLatin1String(Name);
            // A missing value reads as an empty array, which the steps below skip, so each part of
            // the layout is restored independently of the others.
            return registry.ValueExists(name) ? registry.ReadBinaryData(name) : QByteArray();
        };
        if (const QByteArray placement = binary("OrvishMain"); !placement.isEmpty())
            Main.restoreGeometry(placement);
        if (const QByteArray toolbars = binary("AdvDockPanel1"); !toolbars.isEmpty())
            Main.restoreState(toolbars);
        if (const QByteArray bars = binary("LMDSplitterPanel1"); !bars.isEmpty())
            Main.LMDSplitterPanel1->restoreState(bars);
        if (QSplitter *inner = InnerSplitter(Main))
            if (const QByteArray bars = binary("LMDSplitterPane2"); !bars.isEmpty())
                inner->restoreState(bars);
        registry.CloseKey();
    }
    // The check marks follow what is shown.
    for (const auto &[item, bar] : {std::pair{"Common1", static_cast<QWidget *>(Main.maintolbar)},
                                    std::pair{"PHP4", static_cast<QWidget *>(Main.PHPtoolbar)},
                                    std::pair{"HTML4", static_cast<QWidget *>(Main.HTMLtoolbar)}})
        if (QAction *action = Main.Action(QLatin1String(item)); action && action->isChecked() != !bar->isHidden())
            bar->setVisible(action->isChecked());
    // restoreState covers toolbars and dock widgets but not the status bar, so its check mark
    // alone decides. The toolbars above are compared through isHidden because isVisible is false
    // for the children of a window not yet shown.
    if (QAction *status = Main.Action(QStringLiteral("Statusbar1")))
        Main.SB->setVisible(status->isChecked());
}

void SaveMainWindowState(TOrvishMain &Main)
{
    TPropsManager *manager = Manager(Main);
    if (!manager)
        return;
    manager->SetIniFileName(platform::ProfileFile(QStringLiteral("Pendrel.ini")));
    manager->SaveProps();

    TRegistry registry;
    registry.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    // The settings file has been saved by now, so a failure here costs only the registry part.
    if (!registry.OpenKey(kRegistryKey, true))
        throw EFileError(QStringLiteral("Cannot open the registry key \"%1\".").arg(kRegistryKey));
    // The value names must stay the ones LoadMainWindowState reads.
    registry.WriteBinaryData(QStringLiteral("OrvishMain"), Main.saveGeometry());
    registry.WriteBinaryData(QStringLiteral("AdvDockPanel1"), Main.saveState());
    registry.WriteBinaryData(QStringLiteral("LMDSplitterPanel1"), Main.LMDSplitterPanel1->saveState());
    if (QSplitter *inner = InnerSplitter(Main))
        registry.WriteBinaryData(QStringLiteral("LMDSplitterPane2"), inner->saveState());
    registry.CloseKey();
}
