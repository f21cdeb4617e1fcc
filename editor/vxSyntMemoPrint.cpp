// The commands that print, preview and set up the page through the printer attached to the control.

#include "vxSyntMemoControl.h"

#include "vxPreviewFm.h"
#include "vxPrint.h"

namespace {

TvxSyntPrinter *AttachedPrinter(const TCustomSyntaxMemo &Memo)
{
    // FindPlugin matches by class, so what it returns is a printer or null and the static cast
    // needs no further test.
    return static_cast<TvxSyntPrinter *>(Memo.FindPlugin(&TvxSyntPrinter::staticMetaObject));
}

} // namespace

bool TCustomSyntaxMemo::RunPrintCommand(int Command)
{
    if (Command < 630 || Command > 633)
        return false;
    TvxSyntPrinter *printer = AttachedPrinter(*this);
    // With no printer attached the command still counts as handled, so no other group is tried.
    if (!printer)
        return true;
    if (Command == 632) {
        ShowPrintPreview(printer);
        return true;
    }
    if (Command == 633) {
        printer->PageSetup();
        return true;
    }
    // Set on each run: 630 must clear the flag that an earlier 631 left on the printer.
    printer->SetPrintSelection(Command == 631);
    printer->Print();
    return true;
}

bool TCustomSyntaxMemo::PrintCommandEnabled(int Command, bool &Known)
{
    Known = Command >= 630 && Command <= 633;
    if (!Known)
        return false;
    if (!AttachedPrinter(*this))
        return false;
    if (Command == 630)
        return GetTextLength() > 0;
    if (Command == 631)
        return HasSelection();
    // Preview and page setup need just the printer, even for an empty text.
    return true;
}
