/*
 * Builds the print preview window and keeps its tool bar in step with the preview control. The
 * preview owns the state: the commands only ask it for a page, a zoom or its printer, and
 * UpdateControls then reads page, count and printer back into the edit, the label and the enabled
 * states. That refresh runs after a printer is set, on show, after a page setup, after typing a
 * page number and whenever the preview reports a page change. ShowPrintPreview prepares the
 * printer's pages, binds the printer and runs the window.
 */
#include "vxPreviewFm.h"

#include "vxActns.h"
#include "vxEventGuard.h"
#include "vxPrint.h"

#include "Prompts.h"

#include <QAction>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using TPreviewEvent = void(QObject *Sender);

// "Short|Long": the short hint as the tool tip, the long one for the status line.
QAction *MakeAction(QObject *Owner, const char *Name, const QString &Caption, const QString &Hint,
                    const QKeySequence &Shortcut)
{
    // The hint is cut at the bar: "First|Go to first page" gives the tool tip "First" and the
    // status tip "Go to first page". Without a bar the status tip is empty.
    auto *action = new QAction(Caption, Owner);
    action->setObjectName(QLatin1String(Name));
    action->setToolTip(Hint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(Hint.section(QLatin1Char('|'), 1));
    action->setShortcut(Shortcut);
    return action;
}

} // namespace

TSyntPreviewForm::TSyntPreviewForm(QWidget *Parent)
    : QDialog(Parent), FPreview(new TvxSyntPreview(this)), FToolBar(new QToolBar(this))
{
    setObjectName(QStringLiteral("SyntPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(694, 469);
    // The window opens maximized; the size set above is what it falls back to when restored.
    setWindowState(windowState() | Qt::WindowMaximized);
    FPreview->setObjectName(QStringLiteral("vxSyntPreview1"));

    FFirstCmd = MakeAction(this, "FirstCmd", QStringLiteral("First"), QStringLiteral("First|Go to first page"),
                           QKeySequence(Qt::ALT | Qt::Key_F));
    FPrevCmd = MakeAction(this, "PrevCmd", QStringLiteral("Previous"), QStringLiteral("Previous|Go to previous page"),
                          QKeySequence(Qt::ALT | Qt::Key_P));
    FNextCmd = MakeAction(this, "NextCmd", QStringLiteral("Next"), QStringLiteral("Next|Go to next page"),
                          QKeySequence(Qt::ALT | Qt::Key_N));
    FLastCmd = MakeAction(this, "LastCmd", QStringLiteral("Last"), QStringLiteral("Last|Go to last page"),
                          QKeySequence(Qt::ALT | Qt::Key_L));
    FZoomCmd = MakeAction(this, "ZoomCmd", QStringLiteral("Zoom"), QStringLiteral("Zoom|Zoom In/Out"),
                          QKeySequence(Qt::ALT | Qt::Key_Z));
    FPageSetup = MakeAction(this, "PageSetup", QStringLiteral("Page Setup"), QStringLiteral("Page Setup|Page Setup"),
                            QKeySequence());
    FPrintCmd = MakeAction(this, "PrintCmd", QStringLiteral("&Print"), QStringLiteral("Print|Print the document"),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
    FPrintAction = new TvxPrintAction(this);
    FPrintAction->setObjectName(QStringLiteral("vxPrintAction1"));
    FPrintAction->SetCaption(QStringLiteral("&Print"));
    FPrintAction->SetHint(QStringLiteral("Print|Print document"));
    FCloseCmd = MakeAction(this, "CloseCmd", QStringLiteral("Close"), QStringLiteral("Close|Close Print Preview"),
                           QKeySequence(Qt::ALT | Qt::Key_C));

    FPageEdit = new QLineEdit(QStringLiteral("1"), this);
    FPageEdit->setObjectName(QStringLiteral("PageEdit"));
    QFont bold = FPageEdit->font();
    bold.setBold(true);
    FPageEdit->setFont(bold);
    FPageEdit->setFixedWidth(36);
    FPageCount = new QLabel(QStringLiteral("of 1"), this);
    FPageCount->setObjectName(QStringLiteral("PageCountLabel"));
    FPageCount->setFont(bold);
    FPageCount->setFrameShape(QFrame::Panel);
    FPageCount->setFrameShadow(QFrame::Raised);

    auto *zoomMenu = new QMenu(this);
    // The menu entries act on the preview directly; no zoom state is kept in the form.
    zoomMenu->addAction(QStringLiteral("Whole page"), this,
                        [this] { FPreview->SetZoomMode(TvxCustomPreview::zmWholePage); });
    zoomMenu->addAction(QStringLiteral("Page width"), this,
                        [this] { FPreview->SetZoomMode(TvxCustomPreview::zmPageWidth); });
    zoomMenu->addSeparator();
    for (const int percent : {25, 50, 75, 100, 200, 400})
        zoomMenu->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] { FPreview->SetZoom(percent); });
    // The menu hangs on the action, so the tool button made for that action below offers it too.
    FZoomCmd->setMenu(zoomMenu);

    FToolBar->addAction(FFirstCmd);
    FToolBar->addAction(FPrevCmd);
    FToolBar->addWidget(FPageEdit);
    FToolBar->addWidget(FPageCount);
    FToolBar->addAction(FNextCmd);
    FToolBar->addAction(FLastCmd);
    FToolBar->addSeparator();
    FToolBar->addAction(FZoomCmd);
    // The button exists only once the action is on the tool bar. MenuButtonPopup splits it: the
    // main part triggers FZoomCmd, which goes to the whole page, and the arrow opens the menu.
    if (auto *button = qobject_cast<QToolButton *>(FToolBar->widgetForAction(FZoomCmd)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    FToolBar->addSeparator();
    FToolBar->addAction(FPageSetup);
    FToolBar->addSeparator();
    FToolBar->addAction(FPrintAction);
    FToolBar->addSeparator();
    FToolBar->addAction(FCloseCmd);

    // Not on the tool bar, but its shortcut works anywhere in the window.
    addAction(FPrintCmd);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FPreview, 1);

    connect(FFirstCmd, &QAction::triggered, this, [this] { FPreview->SetCurrentPage(1); });
    // The page number is not checked here; UpdateControls disables the command on page 1, and the
    // next command on the last page.
    connect(FPrevCmd, &QAction::triggered, this, [this] { FPreview->SetCurrentPage(FPreview->CurrentPage() - 1); });
    connect(FNextCmd, &QAction::triggered, this, [this] { FPreview->SetCurrentPage(FPreview->CurrentPage() + 1); });
    connect(FLastCmd, &QAction::triggered, this, [this] { FPreview->SetCurrentPage(FPreview->PageCount()); });
    connect(FZoomCmd, &QAction::triggered, this, [this] { FPreview->SetZoomMode(TvxCustomPreview::zmWholePage); });
    connect(FPrintCmd, &QAction::triggered, this, [this] {
        // The printer is fetched at each trigger, since SetPrinter can change it after the
        // connection is made.
        if (TvxCustomPrinter *printer = FPreview->SyntPrinter())
            printer->Print();
    });
    connect(FPageSetup, &QAction::triggered, this, [this] {
        // Only an accepted page setup refreshes. The preview goes first, so that UpdateControls
        // reads the page count that follows from the new settings.
        if (TvxCustomPrinter *printer = FPreview->SyntPrinter(); printer && printer->PageSetup()) {
            FPreview->RefreshPreview();
            UpdateControls();
        }
    });
    connect(FCloseCmd, &QAction::triggered, this, &QDialog::close);
    connect(FPageEdit, &QLineEdit::editingFinished, this, &TSyntPreviewForm::TakePageEdit);
    // Page changes that start in the preview itself arrive here, so the edit and the buttons
    // follow them as well.
    FPreview->SetOnPageChanged(
        TMethod(QStringLiteral("PageChanged"), std::function<TPreviewEvent>([this](QObject *) { UpdateControls(); })));
    FPreview->SetZoomMode(TvxCustomPreview::zmWholePage);
    UpdateControls();
}

void TSyntPreviewForm::SetPrinter(TvxCustomPrinter *Printer)
{
    FPreview->SetSyntPrinter(Printer);
    UpdateControls();
}

void TSyntPreviewForm::showEvent(QShowEvent *Event)
{
    GuardedHandler("lexer preview, show", [&] {
        QDialog::showEvent(Event);
        UpdateControls();
    });
}

void TSyntPreviewForm::TakePageEdit()
{
    // Text that is not a number leaves the page as it is; the edit shows the page either way.
    bool ok = false;
    // A number beyond the pages is passed on as typed; the refresh below then shows the page the
    // preview really is on.
    const int page = FPageEdit->text().trimmed().toInt(&ok);
    if (ok)
        FPreview->SetCurrentPage(page);
    UpdateControls();
}

// Setting the edit's text from code does not emit editingFinished, so this refresh cannot lead
// back into TakePageEdit.
void TSyntPreviewForm::UpdateControls()
{
    const int page = FPreview->CurrentPage();
    const int count = FPreview->PageCount();
    const bool printer = FPreview->SyntPrinter() != nullptr;
    FPageEdit->setText(QString::number(page));
    FPageCount->setText(QStringLiteral("of ") + QString::number(count));
    FPrintCmd->setEnabled(printer);
    // The printer has to be set before Update, as the action decides by it whether it is enabled.
    FPrintAction->SetSyntPrinter(FPreview->SyntPrinter());
    // Bound to a printer the action enables itself; unbound it would look for an editor with
    // the focus, and there is none to print from in this window.
    if (printer)
        FPrintAction->Update();
    else
        FPrintAction->setEnabled(false);
    FPageSetup->setEnabled(printer);
    // On page 1 of 3 only next and last are enabled, on page 3 of 3 only first and previous. With
    // a single page all four are off.
    FFirstCmd->setEnabled(page > 1);
    FPrevCmd->setEnabled(page > 1);
    FNextCmd->setEnabled(count > 1 && page < count);
    FLastCmd->setEnabled(count > 1 && page < count);
}

// A null Printer still opens the window, with printing and page setup disabled. The form keeps
// using the printer while it is shown, so the printer must live until this returns.
void ShowPrintPreview(TvxCustomPrinter *Printer)
{
    auto form = std::make_unique<TSyntPreviewForm>();
    if (Printer) {
        // The pages are brought up to date before binding, so the first refresh already shows the
        // right count.
        Printer->UpdatePages();
        form->SetPrinter(Printer);
        // A printer titled "Report" gives "Print Preview  (Report)".
        if (!Printer->Title().isEmpty())
            form->setWindowTitle(form->windowTitle() + QStringLiteral("  (") + Printer->Title() + QLatin1Char(')'));
    }
    platform::Prompts().ShowModal(form.get());
}
