/*
 * Puts a face on the listener and drives it by timers on the GUI thread. Signals from the listener
 * and its log sink lead to RefreshTray, which computes one TrayView and spreads it over tray icon,
 * actions and status bar, and to AppendLog, which queues messages for FlushLog to write in small
 * portions. The constructor only builds and connects; Begin starts the timers and End stops them.
 * User commands arrive through the actions, and Exit ends the sessions before it emits
 * ExitRequested, on which the main loop quits.
 */
#include "ListenerWindow.h"

#include "AboutBox.h"
#include "CoHarwick.h"
#include "Com.h"
#include "HarwickIdentity.h"
#include "ListenerIcons.h"
#include "Prompts.h"
#include "ServerModule.h"
#include "SetupDialog.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QToolBar>

namespace listener {

namespace {

constexpr int kTrayFirstMs = 100;
constexpr int kTrayEveryMs = 2000;
constexpr int kAcceptEveryMs = 300;
constexpr int kUpdateFirstMs = 1000;
constexpr int kUpdateAfterSetupMs = 100;

// Levels 1, 2 and 3 give olive, red and blue; other levels follow the palette's text colour, so
// they stay readable in a dark theme.
QColor LevelColour(int level, const QPalette &palette)
{
    switch (level) {
    case 1:
        return QColor(128, 128, 0);
    case 2:
        return QColor(255, 0, 0);
    case 3:
        return QColor(0, 0, 255);
    default:
        return palette.color(QPalette::Text);
    }
}

} // namespace

ListenerWindow::ListenerWindow(CoHarwick &listener, ServerModule &module, QWidget *parent)
    : QMainWindow(parent), FListener(listener), FModule(module),
      FUpdates(std::make_unique<UpdateCheck>(listener, UpdateServiceAddress()))
{
    setObjectName(QLatin1String(kMainWindowClass));
    setWindowTitle(QLatin1String(kProductTitle));
    setWindowIcon(ListenerIcon(kIconRunning));
    resize(380, 400);
    // Half of the 380 by 400 size is subtracted from the screen's centre, which puts the middle of
    // the window there.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(190, 200));

    FLog = new QPlainTextEdit(this);
    FLog->setObjectName(QStringLiteral("log"));
    FLog->setReadOnly(true);
    FLog->setUndoRedoEnabled(false);
    // The view drops its oldest blocks beyond this limit by itself, so FlushLog only ever appends.
    FLog->setMaximumBlockCount(kLogWindowMessages);
    FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    FLog->setFont(mono);
    setCentralWidget(FLog);

    FStatusIcon = new QLabel(this);
    FStatusText = new QLabel(this);
    FStatusText->setObjectName(QStringLiteral("statusTip"));
    statusBar()->addWidget(FStatusIcon);
    statusBar()->addWidget(FStatusText, 1);

    // The order matters: the menus look their actions up by object name, so the actions must exist
    // first, and the tray icon below needs the FTrayMenu that the second call makes.
    MakeActions();
    MakeMenusAndToolbar();

    // Without a system tray FTrayIcon stays null; Begin, End and RefreshTray test for that.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTrayIcon = new QSystemTrayIcon(this);
        FTrayIcon->setContextMenu(FTrayMenu);
        connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                ShowLogWindow();
        });
    }

    if (LogSink *sink = FListener.Sink())
        connect(sink, &LogSink::Logged, this, &ListenerWindow::AppendLog);
    connect(&FListener, &ListenerCore::TrayChanged, this, &ListenerWindow::RefreshTray);
    // Starting a running timer replaces its remaining time, so a request for 10 ms pulls the next
    // tidying forward instead of adding a second one.
    connect(&FListener, &ListenerCore::TrayRefreshWanted, this, [this](int ms) { FTrayTimer.start(ms); });
    connect(FUpdates.get(), &UpdateCheck::NewVersionFound, this, [this] { FListener.UpdateTray(); });

    // Both this timer and the tray timer are single-shot and are armed again by their handlers;
    // the accept timer repeats by itself.
    FLogFlush.setSingleShot(true);
    connect(&FLogFlush, &QTimer::timeout, this, &ListenerWindow::FlushLog);
    FTrayTimer.setSingleShot(true);
    connect(&FTrayTimer, &QTimer::timeout, this, &ListenerWindow::OnTrayTimer);
    connect(&FAcceptTimer, &QTimer::timeout, this, [this] { FListener.RegularAccept(); });
}

ListenerWindow::~ListenerWindow()
{
    End();
}

void ListenerWindow::MakeActions()
{
    struct Made {
        WindowCommand Id;
        const char *Caption;
        const char *Tip;
        void (ListenerWindow::*Run)();
    };
    // One row per command: the id becomes the object name that Action searches for, and Run is the
    // slot. A null tip leaves Qt to derive the tooltip from the caption.
    const Made made[] = {
        {kCommandStart, "S&tart", "Run service", &ListenerWindow::Start},
        {kCommandStop, "St&op", "Stop service", &ListenerWindow::Stop},
        {kCommandSetup, "&Setup", "Setup", &ListenerWindow::Setup},
        {kCommandExit, "E&xit", "Exit", &ListenerWindow::Exit},
        {kCommandAbout, "&About ...", "About", &ListenerWindow::About},
        {kCommandLogWindow, "&Log Window", nullptr, &ListenerWindow::ShowLogWindow},
    };
    for (const Made &m : made) {
        auto *action = new QAction(QLatin1String(m.Caption), this);
        action->setObjectName(QString::number(m.Id));
        if (m.Tip)
            action->setToolTip(QLatin1String(m.Tip));
        connect(action, &QAction::triggered, this, m.Run);
    }
    // Start stays disabled until RefreshTray sets both actions from the listener's real status.
    Action(kCommandStart)->setEnabled(false);
    const struct {
        WindowCommand Id;
        QStyle::StandardPixmap Picture;
    } pictures[] = {
        {kCommandStart, QStyle::SP_MediaPlay}, {kCommandStop, QStyle::SP_MediaStop},
        {kCommandSetup, QStyle::SP_FileDialogDetailedView}, {kCommandExit, QStyle::SP_DialogCloseButton},
        {kCommandAbout, QStyle::SP_MessageBoxInformation},
    };
    for (const auto &p : pictures)
        Action(p.Id)->setIcon(style()->standardIcon(p.Picture));
}

// Finds the action by its id as text, such as "32772" for kCommandStart. An id missing from the
// table in MakeActions gives null, and the callers here use the result unchecked, so a new command
// needs a row there first.
QAction *ListenerWindow::Action(WindowCommand command) const
{
    return findChild<QAction *>(QString::number(command), Qt::FindDirectChildrenOnly);
}

void ListenerWindow::MakeMenusAndToolbar()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(Action(kCommandStart));
    file->addAction(Action(kCommandStop));
    file->addSeparator();
    file->addAction(Action(kCommandSetup));
    file->addSeparator();
    file->addAction(Action(kCommandExit));
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action(kCommandAbout));

    // Menus, toolbar and tray menu share the same QAction objects, so enabling or disabling one in
    // RefreshTray shows everywhere at once.
    FTrayMenu = new QMenu(QStringLiteral("options"), this);
    FTrayMenu->setObjectName(QStringLiteral("options"));
    FTrayMenu->addAction(Action(kCommandStart));
    FTrayMenu->addAction(Action(kCommandStop));
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(Action(kCommandSetup));
    FTrayMenu->addAction(Action(kCommandLogWindow));
    FTrayMenu->addAction(Action(kCommandAbout));
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(Action(kCommandExit));

    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("4800"));
    tools->setMovable(false);
    tools->setIconSize(QSize(16, 16));
    tools->addAction(Action(kCommandStart));
    tools->addAction(Action(kCommandStop));
    tools->addSeparator();
    tools->addAction(Action(kCommandSetup));
    tools->addAction(Action(kCommandExit));
    tools->addSeparator();
    tools->addAction(Action(kCommandAbout));
}

void ListenerWindow::Begin()
{
    // Gives the tray icon its picture before it is shown; Qt complains about showing one without
    // an icon.
    RefreshTray();
    if (FTrayIcon)
        FTrayIcon->show();
    else
        show(); // without a tray the window is the only way in
    FTrayTimer.start(kTrayFirstMs);
    FAcceptTimer.start(kAcceptEveryMs);
    FUpdates->Timer().start(kUpdateFirstMs);
}

// May run twice, once from the main loop and again from the destructor: stopping a stopped timer
// or hiding a hidden icon does nothing.
void ListenerWindow::End()
{
    FUpdates->Timer().stop();
    FTrayTimer.stop();
    FAcceptTimer.stop();
    if (FTrayIcon) {
        FTrayIcon->setIcon(ListenerIcon(kIconStopped));
        FTrayIcon->hide();
    }
}

void ListenerWindow::OnTrayTimer()
{
    // Armed before the work, so that a shorter delay requested during it through TrayRefreshWanted
    // replaces the 2 s rather than being overwritten by them.
    FTrayTimer.start(kTrayEveryMs);
    CoFreeUnusedLibraries();
    FListener.RemoveEndedSession();
    // Flips once per tick, so a tick pulled forward also shortens the current blink phase.
    FBlink = !FBlink;
    FListener.UpdateTray();
}

// Gathers the whole state into a TrayInput and lets ComputeTray decide, so that icon, tip and
// enabled commands come from the same moment and cannot disagree.
void ListenerWindow::RefreshTray()
{
    TrayInput input;
    input.Status = FListener.Status();
    input.LastError = FListener.LastError();
    input.Sessions = int(FListener.Sessions().size());
    input.Blink = FBlink;
    input.UpdateText = FUpdates->UpdateText();
    FTray = ComputeTray(input);
    Action(kCommandStart)->setEnabled(FTray.StartEnabled);
    Action(kCommandStop)->setEnabled(FTray.StopEnabled);
    const QIcon icon = ListenerIcon(FTray.Icon);
    if (FTrayIcon) {
        FTrayIcon->setIcon(icon);
        FTrayIcon->setToolTip(FTray.Tip);
    }
    FStatusIcon->setPixmap(icon.pixmap(16, 16));
    // The tip may have several lines but the status bar has one: "a\nb" is shown as "a b". The
    // tray keeps the line breaks.
    FStatusText->setText(QString(FTray.Tip).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QString ListenerWindow::StatusTip() const
{
    return FStatusText->text();
}

// Only queues the message. A burst thus costs one list entry per message here, while the slow text
// layout is left to FlushLog.
void ListenerWindow::AppendLog(int level, const QDateTime &when, const QString &text)
{
    FPending.append({level, when, text});
    // Only the last lines can stay in the view: older pending ones need not be laid out at all.
    if (FPending.size() > kLogWindowMessages)
        FPending.remove(0, FPending.size() - kLogWindowMessages);
    // A zero timeout fires once control is back in the event loop; messages that arrive before
    // then join the same flush.
    if (!FLogFlush.isActive())
        FLogFlush.start(0);
}

// Writes at most 100 messages per pass and arms itself again for the rest, so 250 waiting messages
// take passes of 100, 100 and 50 with other events handled in between.
void ListenerWindow::FlushLog()
{
    constexpr qsizetype kChunk = 100;
    QScrollBar *bar = FLog->verticalScrollBar();
    // Must be read before the insertion, which raises the maximum. The view follows new messages
    // only if it was already at the end, so a user who has scrolled up keeps the position.
    const bool atEnd = bar->value() == bar->maximum();
    const QLocale locale;
    QTextCharFormat stamp;
    stamp.setForeground(palette().color(QPalette::Dark));
    QTextCursor cursor(FLog->document());
    cursor.movePosition(QTextCursor::End);
    // Groups the whole chunk into one edit, so that the document is laid out once and not per
    // insertion.
    cursor.beginEditBlock();
    const qsizetype count = std::min(kChunk, FPending.size());
    for (qsizetype i = 0; i < count; ++i) {
        const PendingLine &line = FPending[i];
        // An empty document already has one block; a new block before the first message would
        // leave a blank line at the top.
        if (!FLog->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(locale.toString(line.When.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                              + locale.toString(line.When.time(), QLocale::ShortFormat) + QStringLiteral("  "),
                          stamp);
        QTextCharFormat body;
        body.setForeground(LevelColour(line.Level, palette()));
        cursor.insertText(line.Text, body);
    }
    cursor.endEditBlock();
    // Removed only after the loop, because `line` refers into this list.
    FPending.remove(0, count);
    if (atEnd)
        bar->setValue(bar->maximum());
    if (!FPending.isEmpty())
        FLogFlush.start(0);
}

void ListenerWindow::ShowLogWindow()
{
    showNormal();
    raise();
    activateWindow();
}

// Refusing the event keeps the window object, its timers and the listener going; ending the
// program is left to Exit.
void ListenerWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

void ListenerWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Hidden, not left in a task bar: the tray is the way back.
        QTimer::singleShot(0, this, [this] {
            // Clears just the minimised flag, so the window does not come back minimised. The zero
            // timer lets the current state change finish first, and `this` as context cancels the
            // call if the window is destroyed.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

void ListenerWindow::Start()
{
    if (FListener.Status() == ListenerStatus::Running)
        return;
    // Settings are read afresh, so that a start picks up what has been stored since the last one.
    FListener.LoadSettings();
    FListener.Start(FListener.Settings());
}

void ListenerWindow::Stop()
{
    if (FListener.Status() == ListenerStatus::Stopped)
        return;
    FListener.Stop();
    FListener.UpdateTray();
}

void ListenerWindow::Setup()
{
    // At most one setup dialog is open: a second request brings the existing one to the front.
    if (SetupDialog *open = SetupDialog::Current()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    FSetup = new SetupDialog(FListener, this);
    // The dialog deletes itself when closed, and FSetup, being a QPointer, then turns null instead
    // of dangling.
    FSetup->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` comes on accept and on cancel alike, so either way the update check runs again
    // 100 ms later.
    connect(FSetup, &QDialog::finished, this, [this] { FUpdates->Timer().start(kUpdateAfterSetupMs); });
    // Returns at once, unlike exec, so the timers and the log carry on from the normal event loop.
    FSetup->open();
}

void ListenerWindow::About()
{
    AboutBox box(this);
    platform::Prompts().ShowModal(&box);
}

// Stops listening first and then asks, but only when the module's lock count shows that it is
// still held; with a count of 0 it ends without a question.
void ListenerWindow::Exit()
{
    const bool wasRunning = FListener.Status() == ListenerStatus::Running;
    FListener.Stop();
    if (FModule.LockCount() > 0
        && platform::Prompts().MessageDlg(QLatin1String(kExitQuestion), mtWarning, mbYesNo,
                                          QLatin1String(kProductTitle)) != mrYes) {
        // A refused exit must undo the stop above, but only if the listener was running before;
        // one that the user had stopped stays stopped. The settings in memory are used without
        // reloading.
        if (wasRunning)
            FListener.Start(FListener.Settings());
        FListener.UpdateTray();
        return;
    }
    // Override cursors form a stack, so each set needs its restore; an early return added in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FListener.Log(kLogInfo, "Termination in process...");
    FListener.StopAll(true);
    CoDisconnectObject(FListener.Identity(), 0);
    QApplication::restoreOverrideCursor();
    // Comes last because the main loop answers it by quitting: the sessions have to be ended and
    // the COM object disconnected by then.
    emit ExitRequested();
}

} // namespace listener
