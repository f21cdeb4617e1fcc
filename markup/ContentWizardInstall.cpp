/*
 * Ties named actions of the main form to the wizards they run. Two static tables pair each name
 * with a plain function; Bind registers that function on the form and applies the entry's hint.
 * Apart from the colour wizard, each function runs a dialog and gets its TInsertion either from a
 * builder fed with the dialog's Fields or from the dialog's own Insertion.
 */
#include "ContentWizardInstall.h"

#include "ColorWizard.h"
#include "ContentWizardDialogs.h"
#include "CssWizardDialogs.h"

#include "OrvishMain.h"

#include <QAction>

namespace {

// Build is a template argument so that each instantiation is an ordinary function whose address
// fits the table; a captured builder would not.
template <class TDialog, auto Build>
void Execute(TOrvishMain &Main)
{
    RunWizard<TDialog>(Main, [](const TDialog &Dialog) { return Build(Dialog.Fields()); });
}

template <class TDialog>
void ExecuteCss(TOrvishMain &Main)
{
    RunWizard<TDialog>(Main, [](const TDialog &Dialog) { return Dialog.Insertion(); });
}

const TWizardCommand kContent[] = {
    {"aHTMLlist", Execute<TfrmList, BuildList>, ""},
    {"aHTMLtable", Execute<TfrmTable, BuildTable>, ""},
    {"aHTMLmeta", Execute<TfrmMeta, BuildMeta>, ""},
    {"aHTMLfont", Execute<TfrmFont, BuildFont>, ""},
    {"aHTMLcolor", ExecuteColorWizard, ""},
};

const TWizardCommand kCss[] = {
    {"aCSSimport", ExecuteCss<TfrmCSSimportf>, ""},
    {"aCSSwizSimple", ExecuteCss<TfrmCSSwizsim>, ""},
    {"aCSSwizClassId", ExecuteCss<TfrmCSSwizcl>, ""},
    {"aCSSwizContext", ExecuteCss<TfrmCSSwizcont>, ""},
    {"aCSSimportRule", ExecuteCss<TfrmCSSimportrul>, ""},
    {"aCSSmediaRule", ExecuteCss<TfrmCSSimportmed>, ""},
    {"aCSSLayer", ExecuteCss<TfrmCSSlayer>, "Layer"},
};

void Bind(TOrvishMain &Main, const TWizardCommand &Command, std::function<bool()> Enabled)
{
    // The stored lambda holds copies of two plain pointers, not references to the parameters, so
    // Main must live as long as its actions.
    TOrvishMain *main = &Main;
    void (*execute)(TOrvishMain &) = Command.Execute;
    Main.BindAction(QLatin1String(Command.Name), [main, execute] { execute(*main); }, std::move(Enabled));
    QAction *action = Main.Action(QLatin1String(Command.Name));
    // An empty hint leaves the action's existing tips alone.
    if (action && *Command.Hint) {
        action->setToolTip(QString::fromUtf8(Command.Hint));
        action->setStatusTip(QString::fromUtf8(Command.Hint));
    }
}

} // namespace

std::span<const TWizardCommand> ContentWizardCommands()
{
    return kContent;
}

std::span<const TWizardCommand> CssWizardCommands()
{
    return kCss;
}

void InstallContentWizards(TOrvishMain &Main)
{
    TOrvishMain *main = &Main;
    const auto documentOpen = [main] { return main->GetActiveFrame() != nullptr; };
    for (const TWizardCommand &command : kContent)
        Bind(Main, command, documentOpen);
    for (const TWizardCommand &command : kCss)
        Bind(Main, command, nullptr);
}
