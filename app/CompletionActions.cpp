/*
 * Binds two menu commands that open a popup for the active document, one through the frame's own
 * popups and one through the window's single template popup.
 */
#include "CompletionActions.h"

#include "EditorFrame.h"
#include "FramePopups.h"
#include "OrvishMain.h"

#include "vxPopupCtrl.h"
#include "vxSyntMemo.h"

namespace {

void CodeCompletion1Click(TOrvishMain &Main)
{
    if (TFramePopups *popups = TFramePopups::Of(Main.GetActiveFrame()))
        popups->ShowCompletion();
}

void Codetemplates1Click(TOrvishMain &Main)
{
    TEditorFrame *frame = Main.GetActiveFrame();
    if (!frame || !Main.TemplatePopup1)
        return;
    TCustomSyntaxMemo *memo = frame->EditorMaster;
    if (!memo->hasFocus())
        memo->setFocus();
    // One template popup serves all documents, so it has to be pointed at the active memo before
    // it runs.
    Main.TemplatePopup1->SetSyntMemo(memo);
    Main.TemplatePopup1->DoExecute();
}

} // namespace

void InstallCompletionActions(TOrvishMain &Main)
{
    // Shared by both commands as their enabling condition, and asked anew each time it is called.
    const auto documentOpen = [&Main] { return Main.GetActiveFrame() != nullptr; };
    Main.BindAction(QStringLiteral("CodeCompletion1"), [&Main] { CodeCompletion1Click(Main); }, documentOpen);
    Main.BindAction(QStringLiteral("Codetemplates1"), [&Main] { Codetemplates1Click(Main); }, documentOpen);
}
