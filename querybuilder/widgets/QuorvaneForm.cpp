/*
 * Wires the window together and controls how it opens and closes. The constructor creates the
 * model objects and connection hooks first, then the actions, the pages and the bars that use
 * them, and loads the settings last; the destructor cuts the callbacks before the widgets go. User
 * commands run through Guarded, which turns a failure into a message box. A modal run is a local
 * event loop that ends when the window is hidden, so the result set by SetModalResult or
 * closeEvent reaches the caller through ShowModal.
 */
#include "QuorvaneForm.h"

// The builder window's construction, its actions and bars, its events and its modal run. The rest
// of the window is kept by job: QuorvaneFormPages.cpp (the pages and their changes),
// QuorvaneFormModel.cpp (the model, the text in and out, and what is built from the model),
// QuorvaneFormConnection.cpp (the connection, the schema tree and tables added from it) and
// QuorvaneFormFiles.cpp (SQL files, the help page and the settings).

#include "CriteriaGrid.h"
#include "DataDiagram.h"
#include "EventGuard.h"
#include "MyMetaData.h"
#include "PageControl.h"
#include "Prompts.h"
#include "QuorvaneAbout.h"
#include "QuorvaneConnectForm.h"
#include "Registry.h"
#include "ResultQuery.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

namespace {

// The program's own exceptions carry a QString message. For the others, the bytes of what() are
// read in the local 8-bit encoding.
QString ErrorText(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Runs body and shows what it throws, so that no exception travels into Qt's signal and event
// dispatch, which does not support that. The caller goes on as if body had returned, and whatever
// body changed before it threw stays changed.
void TQuorvaneForm::Guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        ShowError(e);
    } catch (...) {
        platform::Prompts().MessageDlg(QStringLiteral("Unknown failure"), mtError, mbOK);
    }
}

void TQuorvaneForm::ShowError(const std::exception &e)
{
    platform::Prompts().MessageDlg(ErrorText(e), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------------
// Construction

TQuorvaneForm *TQuorvaneForm::CreateEmbedded()
{
    // With no parent, Qt will not delete the window: it belongs to the caller.
    return new TQuorvaneForm(nullptr);
}

TQuorvaneForm::TQuorvaneForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QuorvaneForm"));
    setWindowTitle(QStringLiteral("Quorvane for MySQL"));
    resize(780, 560);

    // FSelect is given a plain pointer to the metadata, so the metadata has to exist first and
    // must outlive it.
    FMetaData = std::make_unique<TMyMetaData>();
    FMetaData->SetQuery(&MyConnection);
    FSelect = std::make_unique<TSelect>(FMetaData.get());
    quResult = std::make_unique<TResultQuery>(&MyConnection);
    MyConnectDialog1 = std::make_unique<TMyConnectDialog>();
    MyConnectDialog1->Parent = this;
    MyConnection.LoginPrompt = true;
    // The login hook hands over to the dialog's Execute, whose false means the user cancelled.
    MyConnection.OnLogin = [this](platform::MySqlConnection &connection) {
        return MyConnectDialog1->Execute(connection);
    };
    MyConnection.AfterConnect = [this] { MyConnectionAfterConnect(); };
    MyConnection.AfterDisconnect = [this] { MyConnectionAfterDisconnect(); };

    // BuildBars puts the action pointers into menus and toolbars, so BuildActions must have set
    // them by then.
    BuildActions();
    BuildPages();
    BuildBars();

    pcMain->SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
    FGrids = CreateBuilderGrids(*this);
    SyncConnectors();
    UpdateSelectionRows();
    // Before the stored widths: a width the user chose is kept even when it cuts a header.
    FGrids->FitHeaders();
    // The connection has reported nothing yet, so its disconnect handler is called directly to set
    // the starting state.
    MyConnectionAfterDisconnect();

    FRegIni = std::make_unique<TRegistry>();
    LoadSettings();
}

// The order matters throughout. Members such as FSelect are destroyed after this body but before
// the QMainWindow base, which is where Qt would delete the remaining child widgets. The central
// widget is therefore deleted here explicitly, while the model still exists.
TQuorvaneForm::~TQuorvaneForm()
{
    // An exception that leaves a destructor ends the program, hence the guard. The hooks are still
    // attached at this point, so a disconnect can be handled as usual.
    RunGuarded("TQuorvaneForm", [this] { actDisconnectExecute(); });
    // These hooks capture this. They are cleared so that the connection cannot call into a window
    // that is partly destroyed.
    MyConnection.AfterConnect = nullptr;
    MyConnection.AfterDisconnect = nullptr;
    MyConnection.OnLogin = nullptr;
    FGrids.reset();
    // The table windows lose their callbacks before they are deleted, so their going cannot be
    // taken for a user's change, unlink or removal.
    for (TTableForm *form : FTableWindows) {
        form->OnChange = nullptr;
        form->OnLink = nullptr;
        form->OnUnlink = nullptr;
        form->OnRemove = nullptr;
    }
    // The pages go one by one, and a widget that goes still sends events: none may reach the
    // filter once the widgets it looks at are gone (closing the window on the Result page did).
    dgResult->removeEventFilter(this);
    sbDiagram->Canvas()->removeEventFilter(this);
    // The pages show the model: they go while it is still there.
    delete takeCentralWidget();
}

QAction *TQuorvaneForm::MakeAction(const char *name, const QString &caption, const QString &hint,
                                   const QKeySequence &shortcut, void (TQuorvaneForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // With no hint set, Qt uses the action's caption as its tooltip.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // The handler is a member pointer copied into the lambda, so this one connection serves every
    // command, and a failure in any of them ends in Guarded.
    connect(action, &QAction::triggered, this, [this, handler] {
        TQuorvaneForm *form = this;
        Guarded([form, handler] { (form->*handler)(); });
    });
    // A shortcut works only while its action belongs to a widget. Adding it to the window itself
    // makes the key independent of the menus and toolbars.
    addAction(action);
    return action;
}

void TQuorvaneForm::BuildActions()
{
    QStyle *s = style();
    actConnect = MakeAction("actConnect", QStringLiteral("Connect"), QStringLiteral("Connect to database"),
                            QKeySequence(Qt::CTRL | Qt::Key_L), &TQuorvaneForm::actConnectExecute);
    actConnect->setIcon(s->standardIcon(QStyle::SP_DriveNetIcon));
    actDisconnect = MakeAction("actDisconnect", QStringLiteral("Disconnect"),
                               QStringLiteral("Disconnect from database"), {}, &TQuorvaneForm::actDisconnectExecute);
    actDisconnect->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    actLoadFromFile = MakeAction("actLoadFromFile", QStringLiteral("Load SQL From File..."),
                                 QStringLiteral("Load SQL from file"), {}, &TQuorvaneForm::actLoadFromFileExecute);
    actLoadFromFile->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    actSaveToFile = MakeAction("actSaveToFile", QStringLiteral("Save SQL To File..."), QStringLiteral("Save SQL to file"),
                               QKeySequence(Qt::CTRL | Qt::Key_S), &TQuorvaneForm::actSaveToFileExecute);
    actSaveToFile->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    actExit = MakeAction("actExit", QStringLiteral("Exit"), {}, QKeySequence(Qt::ALT | Qt::Key_X),
                         &TQuorvaneForm::actExitExecute);
    actHelp = MakeAction("actHelp", QStringLiteral("Quorvane for MySQL Help"), {}, {}, &TQuorvaneForm::actHelpExecute);
    actHelp->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    actAbout = MakeAction("actAbout", QStringLiteral("About..."), {}, {}, &TQuorvaneForm::actAboutExecute);
    actRun = MakeAction("actRun", QStringLiteral("Run"), QStringLiteral("Run SQL on server"), QKeySequence(Qt::Key_F9),
                        &TQuorvaneForm::actRunExecute);
    actRun->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    actNewSQL = MakeAction("actNewSQL", QStringLiteral("New"), QStringLiteral("New"),
                           QKeySequence(Qt::CTRL | Qt::Key_N), &TQuorvaneForm::actNewSQLExecute);
    actNewSQL->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    actCopyToClipboard = MakeAction("actCopyToClipboard", QStringLiteral("Copy To Clipboard"),
                                    QStringLiteral("Copy SQL to clipboard"), {}, &TQuorvaneForm::actCopyToClipboardExecute);

    // The criteria toolbars act on the grid of their own page.
    struct CriteriaAction {
        const char *Name;
        QString Caption;
        QString Hint;
        void (TCriteriaGrid::*Operation)();
    };
    // The rows must stay in the order of the two pointer arrays below, because the loop matches
    // them by index. A new operation needs a row here, an entry in both arrays and a higher loop
    // limit.
    const CriteriaAction criteria[] = {
        {"AndCriterion", QStringLiteral("AND"), QStringLiteral("Add 'AND' expression"), &TCriteriaGrid::AddAndCriterion},
        {"OrCriterion", QStringLiteral("OR"), QStringLiteral("Add 'OR' expression"), &TCriteriaGrid::AddOrCriterion},
        {"InvertCriterion", QStringLiteral("NOT"), QStringLiteral("Invert current expression"),
         &TCriteriaGrid::InvertCriterion},
        {"DeleteCriterion", QStringLiteral("Delete"), QStringLiteral("Delete expression"),
         &TCriteriaGrid::DeleteCriterion},
    };
    // The arrays hold the addresses of the members, so the loop can store each new action in its
    // own member.
    QAction **whereActions[] = {&actAndCriterion, &actOrCriterion, &actInvertCriterion, &actDeleteCriterion};
    QAction **havingActions[] = {&actAndGroupCriterion, &actOrGroupCriterion, &actInvertGroupCriterion,
                                 &actDeleteGroupCriterion};
    for (int i = 0; i < 4; ++i) {
        const CriteriaAction &c = criteria[i];
        for (bool having : {false, true}) {
            // AndCriterion becomes actAndCriterion for the WHERE grid and actAndGroupCriterion for
            // the HAVING grid.
            QString name = QStringLiteral("act") + QLatin1String(c.Name);
            if (having)
                name.replace(QStringLiteral("Criterion"), QStringLiteral("GroupCriterion"));
            auto *action = new QAction(c.Caption, this);
            action->setObjectName(name);
            action->setToolTip(c.Hint);
            action->setStatusTip(c.Hint);
            const auto operation = c.Operation;
            connect(action, &QAction::triggered, this, [this, having, operation] {
                // The grid pointer is read when the action fires, not when it is built: the
                // constructor creates the grids only after BuildActions has run.
                TCriteriaGrid *grid = having ? FHavingGrid : FWhereGrid;
                Guarded([grid, operation] { (grid->*operation)(); });
            });
            *(having ? havingActions : whereActions)[i] = action;
        }
    }
}

void TQuorvaneForm::BuildBars()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({actConnect, actDisconnect});
    file->addSeparator();
    file->addActions({actLoadFromFile, actSaveToFile});
    file->addSeparator();
    file->addAction(actExit);
    bar->addMenu(QStringLiteral("&SQL"))->addActions({actNewSQL, actRun, actCopyToClipboard});
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelp);
    help->addSeparator();
    help->addAction(actAbout);

    tbTools = addToolBar(QStringLiteral("Tools"));
    tbTools->setObjectName(QStringLiteral("Tools"));
    tbTools->addActions({actConnect, actLoadFromFile, actSaveToFile});
    tbSQL = addToolBar(QStringLiteral("SQL"));
    tbSQL->setObjectName(QStringLiteral("SQL"));
    tbSQL->addActions({actNewSQL, actRun, actCopyToClipboard});

    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("Status"));
    status->setSizeGripEnabled(true);
    // A positive width makes a fixed panel. Width 0 gives the label stretch 1, so stStatus takes
    // the room left by the panels of 100 and 150.
    auto label = [status](const char *name, int width) {
        auto *l = new QLabel(status);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width > 0)
            l->setFixedWidth(width);
        status->addWidget(l, width > 0 ? 0 : 1);
        return l;
    };
    stConnectionStatus = label("stConnectionStatus", 100);
    stUserStatus = label("stUserStatus", 150);
    stStatus = label("stStatus", 0);
}

// ---------------------------------------------------------------------------------------------
// Events and the modal run

bool TQuorvaneForm::event(QEvent *event)
{
    // Qt delivers the window's events through here, so showEvent, hideEvent and closeEvent all run
    // inside this guard.
    return GuardedEvent("TQuorvaneForm", event, [&] { return QMainWindow::event(event); });
}

void TQuorvaneForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FSplittersPending)
        ApplySplitters();
}

// Hiding is what ends a modal run, whatever caused it. The settings are saved before the loop is
// told to quit, so they are handled by the time ShowModal returns, and a failed save is shown
// without keeping the loop alive.
void TQuorvaneForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A window minimised by the window system is not hidden by the user.
    if (!event->spontaneous())
        Guarded([this] { SaveSettings(); });
    if (FModalLoop)
        FModalLoop->quit();
}

void TQuorvaneForm::closeEvent(QCloseEvent *event)
{
    // Closing by the title bar or by actExit sets no result, so it counts as a cancel. This is
    // settled before OnCloseQuery runs, so the handler can already see the result.
    if (FModal && ModalResult == 0)
        ModalResult = mrCancel;
    bool canClose = true;
    // If the handler throws, the failure is shown, canClose keeps its value true and the window
    // closes.
    if (OnCloseQuery)
        Guarded([&] { canClose = OnCloseQuery(); });
    if (!canClose) {
        // A refused close takes the cancel back, so the window stays open with no result.
        if (FModal && ModalResult == mrCancel)
            ModalResult = 0;
        event->ignore();
        return;
    }
    event->accept();
}

int TQuorvaneForm::ShowModal()
{
    ModalResult = 0;
    FModal = true;
    // Qt applies a change of modality only when the window is next shown, so this has to come
    // before show().
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    FModalLoop = &loop;
    // A handler that runs during show() may already have closed the window. Its hideEvent then
    // found no loop to quit, and exec() would wait for a quit that has already been missed.
    if (isVisible())
        loop.exec();
    // The loop lives on this stack frame, so the pointer must not outlast it: a later hideEvent
    // would use it.
    FModalLoop = nullptr;
    FModal = false;
    setWindowModality(Qt::NonModal);
    // A window that was hidden without being closed leaves the result at 0, which the caller gets
    // as mrCancel.
    return ModalResult == 0 ? mrCancel : ModalResult;
}

// In a modal run a nonzero result closes the window: mrOk passes closeEvent unchanged, the hide
// quits the loop and ShowModal returns mrOk. Outside a modal run the value is only stored.
void TQuorvaneForm::SetModalResult(int result)
{
    ModalResult = result;
    if (FModal && result != 0)
        close();
}

bool TQuorvaneForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter reads sbDiagram and dgResult for any object it watches, which is why the
    // destructor removes it from both before the pages are deleted.
    if (watched == sbDiagram->Canvas()) {
        if (DiagramDragEvent(event))
            return true;
    } else if (watched == dgResult && event->type() == QEvent::KeyPress) {
        // Ctrl+Tab and Ctrl+Shift+Tab leave the result grid for the next or previous page.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
            // Qt usually reports Shift+Tab as Key_Backtab, but Tab with the Shift modifier is
            // accepted as well. Either one means the previous page.
            const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            Guarded([&] { pcMain->SelectNextPage(!back); });
            // The key is consumed even when the page change is refused, so the grid does not also
            // move its current cell.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Actions of the SQL and Help menus

void TQuorvaneForm::actExitExecute()
{
    // close() goes through closeEvent, so OnCloseQuery can still refuse to let the window go.
    close();
}

void TQuorvaneForm::actAboutExecute()
{
    // The box lives on the stack although it has a parent: it is destroyed on return and removes
    // itself from the window's children, so it is not deleted twice.
    TAboutForm about(this);
    platform::Prompts().ShowModal(&about);
}

void TQuorvaneForm::actNewSQLExecute()
{
    NewSQL();
}

void TQuorvaneForm::actCopyToClipboardExecute()
{
    // The text is generated from the model at this moment. If that fails, the clipboard keeps its
    // content and the guard set up in MakeAction shows the message.
    QGuiApplication::clipboard()->setText(FSelect->GetSQL());
}
