/*
 * Connects the main window's insertion actions to the code that changes the document. Snippets and
 * PHP conversions come from tables: each entry is bound by action name to a handler, together with
 * a test that a document is open, and then gets its hint. The wizards are installed next, and the
 * toolbars are filled last.
 */
#include "MarkupInstall.h"

#include "HtmlToPhp.h"
#include "InsertToolbars.h"
#include "Snippets.h"
#include "ContentWizardInstall.h"
#include "WizardInstall.h"

#include "EditorFrame.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include <QAction>

namespace {

const TPhpConversion kConversions[] = {
    {"aPHPHTMLtoPHPecho", "HTML to PHP", "Convert to PHP", "echo", false},
    {"aPHPechoeach", "HTML to PHP echo on each line", "", "echo", true},
    {"aPHPprint", "HTML to PHP print", "", "print", false},
    {"aPHPprintEachLN", "HTML to PHP print on each line", "", "print", true},
};

// The submenus of insertion commands that are enabled only with a document open; they have no
// handler of their own.
constexpr const char *kDocumentSubmenus[] = {"Doctype1", "Encoding1", "aHTMLspecchar"};

void SetHint(TOrvishMain &Main, const char *Name, const char *Hint)
{
    QAction *action = Main.Action(QLatin1String(Name));
    // An empty hint leaves the action's present tool tip and status tip alone.
    if (!action || !*Hint)
        return;
    action->setToolTip(QString::fromUtf8(Hint));
    action->setStatusTip(QString::fromUtf8(Hint));
}

} // namespace

// The span points into the static table, so it stays valid while the program runs.
std::span<const TPhpConversion> PhpConversions()
{
    return kConversions;
}

void InstallMarkup(TOrvishMain &Main)
{
    TOrvishMain *main = &Main;
    const auto documentOpen = [main] { return main->GetActiveFrame() != nullptr; };
    for (const TSnippet &snippet : Snippets()) {
        // The handler captures these strings by value, so it does not depend on the loop variable
        // after installation.
        const QString before = QString::fromUtf8(snippet.Before);
        const QString after = QString::fromUtf8(snippet.After);
        Main.BindAction(
            QLatin1String(snippet.Name), [main, before, after] { main->InsertAround(before, after); }, documentOpen);
        SetHint(Main, snippet.Name, snippet.Hint);
    }
    for (const TPhpConversion &conversion : kConversions) {
        const QString keyword = QLatin1String(conversion.Keyword);
        const bool eachLine = conversion.EachLine;
        Main.BindAction(
            QLatin1String(conversion.Name),
            [main, keyword, eachLine] {
                // The frame is fetched at each click, not at installation, so the conversion works
                // on whichever document is active then. For "aPHPechoeach" the captured values are
                // "echo" and true, which selects the line variant.
                TEditorFrame *frame = main->GetActiveFrame();
                if (!frame)
                    return;
                if (eachLine)
                    ConvertSelectionToLineStatements(*frame->EditorMaster, keyword);
                else
                    ConvertSelectionToStatement(*frame->EditorMaster, keyword);
            },
            documentOpen);
        SetHint(Main, conversion.Name, conversion.Hint);
    }
    for (const char *submenu : kDocumentSubmenus)
        Main.BindAction(QLatin1String(submenu), nullptr);
    InstallWizards(Main);
    InstallContentWizards(Main);
    FillInsertToolbars(Main);
}
