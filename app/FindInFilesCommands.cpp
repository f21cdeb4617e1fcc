/*
 * Binds the two file search actions to one modal dialog, opened on its find or replace page, and
 * adds the find action to PopupMenu2.
 */
#include "FindInFilesCommands.h"

#include "FileGrepDialog.h"
#include "OrvishMain.h"
#include "SearchResults.h"

#include <QAction>
#include <QMenu>

namespace {

void ShowFileGrep(TOrvishMain &Main, int Page)
{
    // The dialog lives on the stack and is destroyed as soon as Execute returns.
    TfrmTLMDFileGrep dialog(&Main, &Main);
    dialog.Execute(Page);
}

} // namespace

void InstallFindInFiles(TOrvishMain &Main)
{
    const auto documentOpen = [&Main] { return Main.GetActiveFrame() != nullptr; };
    Main.BindAction(QStringLiteral("Findinfiles1"), [&Main] { ShowFileGrep(Main, TfrmTLMDFileGrep::FindPage); },
                    documentOpen);
    Main.BindAction(QStringLiteral("ReplaceInFiles"),
                    [&Main] { ShowFileGrep(Main, TfrmTLMDFileGrep::ReplacePage); }, documentOpen);
    // The contains check keeps a second call from adding the separator and the entry again.
    if (QAction *find = Main.Action(QStringLiteral("Findinfiles1")); find && Main.PopupMenu2
                                                                         && !Main.PopupMenu2->actions().contains(find)) {
        Main.PopupMenu2->addSeparator();
        Main.PopupMenu2->addAction(find);
    }
    InstallSearchResults(Main);
}
