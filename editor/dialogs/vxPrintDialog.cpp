/*
 * Runs the system's print dialog with the component's stored settings and stores the user's
 * choice. Execute turns the options into Qt's, presets limits, range and copies, shows the form
 * and reads the values back only on OK.
 */
#include "vxPrintDialog.h"

#include "Prompts.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

bool TPrintDialog::Execute(QPrinter &Printer)
{
    QPrintDialog form(&Printer);
    form.setObjectName(QStringLiteral("PrintDialog"));
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (FOptions.testFlag(poPageNums))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (FOptions.testFlag(poSelection))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!FOptions.testFlag(poDisablePrintToFile))
        options |= QAbstractPrintDialog::PrintToFile;
    options |= QAbstractPrintDialog::PrintCollateCopies;
    form.setOptions(options);
    // A maximum of 0 means no limits are set; a minimum of 0 is raised to page 1.
    if (FMaxPage > 0)
        form.setMinMax(std::max(FMinPage, 1), FMaxPage);
    if (FFromPage > 0 && FToPage >= FFromPage)
        form.setFromTo(FFromPage, FToPage);
    switch (FPrintRange) {
    case prSelection: form.setPrintRange(QAbstractPrintDialog::Selection); break;
    case prPageNums: form.setPrintRange(QAbstractPrintDialog::PageRange); break;
    default: form.setPrintRange(QAbstractPrintDialog::AllPages); break;
    }
    // Copies and collation travel through the printer, so it keeps these values even after Cancel,
    // while the component's fields stay unchanged.
    Printer.setCopyCount(std::max(FCopies, 1));
    Printer.setCollateCopies(FCollate);
    if (platform::Prompts().ShowModal(&form) != mrOk)
        return false;
    switch (form.printRange()) {
    case QAbstractPrintDialog::Selection: FPrintRange = prSelection; break;
    case QAbstractPrintDialog::PageRange: FPrintRange = prPageNums; break;
    default: FPrintRange = prAllPages; break;
    }
    FFromPage = form.fromPage();
    FToPage = form.toPage();
    FCopies = std::max(Printer.copyCount(), 1);
    FCollate = Printer.collateCopies();
    return true;
}
