#pragma once
// The print preview window: the preview control below a tool bar for paging, zoom, page setup,
// printing and closing. ShowPrintPreview shows it modally for a printer.

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class TvxCustomPrinter;
class TvxPrintAction;
class TvxSyntPreview;

class TSyntPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TSyntPreviewForm(QWidget *Parent = nullptr);

    TvxSyntPreview *Preview() const { return FPreview; }
    QAction *FirstCmd() const { return FFirstCmd; }
    QAction *PrevCmd() const { return FPrevCmd; }
    QAction *NextCmd() const { return FNextCmd; }
    QAction *LastCmd() const { return FLastCmd; }
    QAction *ZoomCmd() const { return FZoomCmd; }
    QAction *PageSetupCmd() const { return FPageSetup; }
    // Ctrl+P: every page of the printer at once, without asking.
    QAction *PrintCmd() const { return FPrintCmd; }
    // The tool bar's print button: the print dialog first, then the chosen pages.
    TvxPrintAction *PrintAction() const { return FPrintAction; }
    QAction *CloseCmd() const { return FCloseCmd; }
    QLineEdit *PageEdit() const { return FPageEdit; }
    QLabel *PageCountLabel() const { return FPageCount; }
    // Binds the preview to Printer and shows its first page.
    void SetPrinter(TvxCustomPrinter *Printer);
    // The page edit and label show the current page and the page count; the actions follow, and
    // the print action works on the previewed printer.
    void UpdateControls();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void TakePageEdit();

    TvxSyntPreview *FPreview;
    QToolBar *FToolBar;
    QAction *FFirstCmd;
    QAction *FPrevCmd;
    QAction *FNextCmd;
    QAction *FLastCmd;
    QAction *FZoomCmd;
    QAction *FPageSetup;
    QAction *FPrintCmd;
    TvxPrintAction *FPrintAction;
    QAction *FCloseCmd;
    QLineEdit *FPageEdit;
    QLabel *FPageCount;
};

// Shows the preview of Printer's pages modally ("Print Preview", with "  (Title)" when the
// printer has a title).
void ShowPrintPreview(TvxCustomPrinter *Printer);
