// Closing documents: one, all of them, and the tab's close button. A modified document is asked
// about first; a document whose save did not happen (a cancelled name, a declined read-only
// overwrite, a failed write) stays open and modified, and Close All stops there as on Cancel.
#include "OrvishMain.h"

#include "EditorFrame.h"
#include "FtpDocuments.h"
#include "Guard.h"

#include "vxMemoStrings.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QTabWidget>

void TOrvishMain::CloseFrame(TEditorFrame *Frame)
{
    if (!Frame)
        return;
    SetCurrentMemo(nullptr);
    // Removing the tab makes another one current, which attaches the shared tools to it.
    delete Frame;
    if (GetFrameCount() > 0) {
        RequestUpdate();
        return;
    }
    EnableDocumentActions();
    SyntaxTreeView1->clear();
    UntitledName = QStringLiteral("Untitled-%1").arg(UntitledCounter);
    TEditorFrame *fresh = NewFrame();
    TSyntMemoStrings *lines = fresh->EditorMaster->GetLines();
    lines->SetLineBreakStyle(RunOptions.NewLineBreakStyle());
    lines->SetTextFormat(RunOptions.NewTextFormat());
    fresh->FUntitledName = UntitledName;
    SBPanels[4]->clear();
    UpdateActiveDocument();
    RequestUpdate();
}

bool TOrvishMain::actCloseExecute()
{
    TEditorFrame *frame = GetActiveFrame();
    if (!frame)
        return false;
    if (frame->GetModified()) {
        const TModalResult answer = AskSaveBeforeClose(frame, false);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes && !SaveDocument(frame, false))
            return false;
    }
    CloseFrame(frame);
    if (TEditorFrame *active = GetActiveFrame())
        setWindowTitle(WindowCaptionFor(active));
    return true;
}

bool TOrvishMain::clframe(int TabIndex)
{
    TEditorFrame *frame = GetFrame(TabIndex);
    if (!frame)
        return false;
    if (frame != GetActiveFrame())
        ActivateFrame(frame);
    return actCloseExecute();
}

bool TOrvishMain::CloseAll(bool UseAll)
{
    int remaining = ModifiedFrameCount();
    TModalResult answer = mrYes;
    for (int i = GetFrameCount() - 1; i >= 0; --i) {
        TEditorFrame *frame = GetFrame(i);
        if (!frame)
            continue;
        if (frame->GetModified()) {
            if (!(UseAll && answer == mrAll)) {
                ActivateFrame(frame);
                answer = AskSaveBeforeClose(frame, remaining > 1);
            }
            if (answer == mrCancel)
                return false;
            if ((answer == mrYes || answer == mrAll) && !SaveDocument(frame, false))
                return false;
            --remaining;
        }
        CloseFrame(frame);
    }
    return true;
}

void TOrvishMain::UploadFrame(TEditorFrame *Frame)
{
    if (Frame && FtpDocuments)
        FtpDocuments->UploadFrame(Frame, Frame->FFileName);
}

bool TOrvishMain::WaitForPendingUploads()
{
    if (!FtpDocuments)
        return true;
    if (FtpDocuments->PendingUploads() > 0) {
        // The local copies in tmp/ are deleted right after this: they must have reached the site.
        QProgressDialog wait(QStringLiteral("Waiting for the uploads to the FTP site to finish..."),
                             QStringLiteral("Abort"), 0, 0, this);
        wait.setObjectName(QStringLiteral("UploadWait"));
        wait.setWindowTitle(QStringLiteral("Uploading"));
        wait.setWindowModality(Qt::WindowModal);
        wait.setMinimumDuration(0);
        wait.show();
        while (FtpDocuments->PendingUploads() > 0 && !wait.wasCanceled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        if (wait.wasCanceled())
            FtpDocuments->AbortUploads();
        wait.hide();
    }
    const QStringList failures = FtpDocuments->TakeFailures();
    if (failures.isEmpty())
        return true;
    return platform::Prompts().MessageDlg(QStringLiteral("These files could not be uploaded:\r\n") + failures.join(QStringLiteral("\r\n"))
                                              + QStringLiteral("\r\nTheir local copies are deleted when the program ends. Keep the program open?"),
                                          mtWarning, mbYesNo)
        != mrYes;
}
