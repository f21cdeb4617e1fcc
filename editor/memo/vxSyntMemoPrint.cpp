// The commands that print, preview and set up the page through the printer attached to the control.

#include "vxSyntMemoControl.h"

#include "vxCommands.h"
#include "vxPreviewFm.h"
#include "vxPrint.h"

namespace {

TvxSyntPrinter *AttachedPrinter(const TCustomSyntaxMemo &Memo)
{
    // The downcast holds because FindPlugin is asked for the very class the result is cast to;
    // change both together.
    return static_cast<TvxSyntPrinter *>(Memo.FindPlugin(&TvxSyntPrinter::staticMetaObject));
}

} // namespace

bool TCustomSyntaxMemo::RunPrintCommand(int Command)
{
    if (Command < cmdPrint || Command > cmdPageSetup)
        return false;
    TvxSyntPrinter *printer = AttachedPrinter(*this);
    // Without a printer the command still counts as handled: true means that the command belongs
    // here, not that something was printed.
    if (!printer)
        return true;
    if (Command == cmdPrintPreview) {
        ShowPrintPreview(printer);
        return true;
    }
    if (Command == cmdPageSetup) {
        printer->PageSetup();
        return true;
    }
    // Written on each run, so a plain print does not inherit the flag from an earlier print of the
    // selection.
    printer->SetPrintSelection(Command == cmdPrintSelection);
    printer->Print();
    return true;
}

bool TCustomSyntaxMemo::PrintCommandEnabled(int Command, bool &Known)
{
    Known = Command >= cmdPrint && Command <= cmdPageSetup;
    if (!Known)
        return false;
    if (!AttachedPrinter(*this))
        return false;
    if (Command == cmdPrint)
        return GetTextLength() > 0;
    if (Command == cmdPrintSelection)
        return HasSelection();
    return true;
}
