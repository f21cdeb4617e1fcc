/*
 * Ties each wizard action of the main form to a dialog and the function that builds its element.
 * The table pairs an action name with an instance of Execute; InstallWizards binds the rows one by
 * one, and a triggered action then goes through Execute to RunWizard. WizardCommands exposes the
 * same rows for reading.
 */
#include "WizardInstall.h"

#include "DropDownWizard.h"
#include "FormWizardDialogs.h"
#include "MediaWizardDialogs.h"

#include "OrvishMain.h"

#include <QAction>

namespace {

// One execute handler: run TDialog and build its element with Build.
template <class TDialog, auto Build>
void Execute(TOrvishMain &Main)
{
    // Dialog and builder are template arguments, so the lambda captures nothing and Execute
    // remains a plain function whose address fits the table.
    RunWizard<TDialog>(Main, [](const TDialog &Dialog) { return Build(Dialog.Fields()); });
}

const TWizardCommand kCommands[] = {
    {"aHTMLform", Execute<TfrmFormc, BuildForm>, ""},
    {"aHTMLbtton", Execute<TfrmFormbut, BuildButton>, ""},
    {"aHTMLimgbutton", Execute<TfrmFormim, BuildImageButton>, ""},
    {"aHTMLtextfield", Execute<TfrmFormt, BuildTextField>, ""},
    {"aHTMLhidden", Execute<TfrmFormh, BuildHiddenField>, ""},
    {"aHTMLpassword", Execute<TfrmFormp, BuildPasswordField>, ""},
    {"AhtmlTextarea", Execute<TfrmFormtb, BuildTextArea>, ""},
    {"aHTMLradio", Execute<TfrmFormr, BuildRadioButton>, ""},
    {"aHTMLchecbox", Execute<TfrmFormch, BuildCheckBox>, ""},
    {"aHTMLfileupload", Execute<TfrmFormf, BuildFileUpload>, ""},
    {"aHTMLselectmenu", Execute<TfrmFormdr, BuildDropDown>, ""},
    {"aHTMLpicture", Execute<TfrmImage, BuildImage>, "Insert image"},
    {"aHTMLlink", Execute<TfrmLink, BuildLink>, "Insert link"},
    {"aHTMLflash", Execute<TfrmFlash, BuildFlash>, "Insert Flash"},
    {"aHTMLembed", Execute<TfrmEmbed, BuildEmbed>, "Embed"},
};

} // namespace

std::span<const TWizardCommand> WizardCommands()
{
    return kCommands;
}

void InstallWizards(TOrvishMain &Main)
{
    TOrvishMain *main = &Main;
    // Asks the form anew at each call, so the answer follows documents being opened and closed.
    const auto documentOpen = [main] { return main->GetActiveFrame() != nullptr; };
    for (const TWizardCommand &command : kCommands) {
        void (*execute)(TOrvishMain &) = command.Execute;
        Main.BindAction(QLatin1String(command.Name), [main, execute] { execute(*main); }, documentOpen);
        QAction *action = Main.Action(QLatin1String(command.Name));
        // The action may be null, and an empty hint must not wipe the tips it already has.
        if (action && *command.Hint) {
            action->setToolTip(QString::fromUtf8(command.Hint));
            action->setStatusTip(QString::fromUtf8(command.Hint));
        }
    }
}
