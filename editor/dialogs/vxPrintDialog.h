#pragma once
// TPrintDialog: the print dialog as a component. It keeps the page range, the copies and the
// options between runs, shows the system's print dialog for a printer through the prompts service
// and reads the user's choice back.

#include "Components.h"

#include <QFlags>

class QPrinter;

class TPrintDialog : public TComponent {
    Q_OBJECT
public:
    enum TPrintDialogOption {
        poPrintToFile = 1 << 0, poPageNums = 1 << 1, poSelection = 1 << 2, poWarning = 1 << 3,
        poHelp = 1 << 4, poDisablePrintToFile = 1 << 5,
    };
    Q_DECLARE_FLAGS(TPrintDialogOptions, TPrintDialogOption)
    Q_FLAG(TPrintDialogOptions)
    enum TPrintRange { prAllPages, prSelection, prPageNums };
    Q_ENUM(TPrintRange)

private:
    Q_PROPERTY(bool Collate READ Collate WRITE SetCollate)
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    Q_PROPERTY(int FromPage READ FromPage WRITE SetFromPage)
    Q_PROPERTY(int MinPage READ MinPage WRITE SetMinPage)
    Q_PROPERTY(int MaxPage READ MaxPage WRITE SetMaxPage)
    Q_PROPERTY(TPrintDialogOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TPrintRange PrintRange READ PrintRange WRITE SetPrintRange)
    Q_PROPERTY(int ToPage READ ToPage WRITE SetToPage)
    Q_CLASSINFO("default:Collate", "False")
    Q_CLASSINFO("default:Copies", "0")
    Q_CLASSINFO("default:FromPage", "0")
    Q_CLASSINFO("default:MinPage", "0")
    Q_CLASSINFO("default:MaxPage", "0")
    Q_CLASSINFO("default:Options", "[]")
    Q_CLASSINFO("default:PrintRange", "prAllPages")
    Q_CLASSINFO("default:ToPage", "0")

public:
    explicit TPrintDialog(QObject *AOwner = nullptr) : TComponent(AOwner) {}

    bool Collate() const { return FCollate; }
    void SetCollate(bool Value) { FCollate = Value; }
    // 0 and 1 both mean one copy.
    int Copies() const { return FCopies; }
    void SetCopies(int Value) { FCopies = Value; }
    int FromPage() const { return FFromPage; }
    void SetFromPage(int Value) { FFromPage = Value; }
    int MinPage() const { return FMinPage; }
    void SetMinPage(int Value) { FMinPage = Value; }
    int MaxPage() const { return FMaxPage; }
    void SetMaxPage(int Value) { FMaxPage = Value; }
    TPrintDialogOptions Options() const { return FOptions; }
    void SetOptions(TPrintDialogOptions Value) { FOptions = Value; }
    TPrintRange PrintRange() const { return FPrintRange; }
    void SetPrintRange(TPrintRange Value) { FPrintRange = Value; }
    int ToPage() const { return FToPage; }
    void SetToPage(int Value) { FToPage = Value; }

    // Shows the print dialog for Printer (object name "PrintDialog"), which shows the copies and
    // collation through the printer's own settings; on OK the page range, the copies and the
    // collation are read back and the answer is true.
    bool Execute(QPrinter &Printer);

private:
    bool FCollate = false;
    int FCopies = 0;
    int FFromPage = 0;
    int FMinPage = 0;
    int FMaxPage = 0;
    TPrintDialogOptions FOptions;
    TPrintRange FPrintRange = prAllPages;
    int FToPage = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TPrintDialog::TPrintDialogOptions)
