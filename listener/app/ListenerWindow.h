#pragma once
// The listener's window "PHP WQD Listener": menu, toolbar, the coloured log of the listener's
// messages and a status bar showing the tray picture and tip. It lives hidden behind its tray
// icon (shown at start where there is no tray); closing or minimising only hides it. Its timers
// drive the regular accept (every 300 ms), the tray refresh and tidying of ended sessions
// (every 2 s, or 10 ms after something changed) and the update check.

#include "TrayState.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;

namespace listener {

class CoHarwick;
class ServerModule;
class SetupDialog;
class UpdateCheck;

// Command ids; each action carries its id as object name.
enum WindowCommand : int {
    kCommandAbout = 104,
    kCommandExit = 105,
    kCommandSetup = 106,
    kCommandStart = 32772,
    kCommandStop = 32773,
    kCommandLogWindow = 32794,
};

inline constexpr char kExitQuestion[] =
    "WQD Listener still has one or more active COM clients.\n"
    "Manually closing this application may cause those clients to fail\n\n"
    "Are you sure you want to close?";
// The log keeps this many messages; the log file keeps them all.
inline constexpr int kLogWindowMessages = 5000;

class ListenerWindow : public QMainWindow {
    Q_OBJECT
public:
    ListenerWindow(CoHarwick &listener, ServerModule &module, QWidget *parent = nullptr);
    ~ListenerWindow() override;

    // Starts the timers and shows the state; the window itself stays hidden where a tray exists.
    void Begin();
    // Stops the timers and takes the tray icon away.
    void End();

    QAction *Action(WindowCommand command) const;
    QPlainTextEdit *LogView() const { return FLog; }
    QMenu *TrayMenu() const { return FTrayMenu; }
    UpdateCheck &Updates() const { return *FUpdates; }
    const TrayView &Tray() const { return FTray; }
    QString StatusTip() const;
    bool Blink() const { return FBlink; }
    void SetBlink(bool on) { FBlink = on; }

    // Shows the window and brings it to the front (the "Log Window" command).
    void ShowLogWindow();
    // Applies the listener's state to the tray, the menus, the toolbar and the status bar.
    void RefreshTray();
    // Adds a message to the log view.
    void AppendLog(int level, const QDateTime &when, const QString &text);

signals:
    // Exit was confirmed: the sessions have ended and the program should quit.
    void ExitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void MakeActions();
    void MakeMenusAndToolbar();
    void OnTrayTimer();
    void Start();
    void Stop();
    void Setup();
    void About();
    void Exit();
    void FlushLog();

    CoHarwick &FListener;
    ServerModule &FModule;
    QPlainTextEdit *FLog;
    QLabel *FStatusIcon;
    QLabel *FStatusText;
    QMenu *FTrayMenu;
    QSystemTrayIcon *FTrayIcon = nullptr;
    QPointer<SetupDialog> FSetup;
    std::unique_ptr<UpdateCheck> FUpdates;
    QTimer FTrayTimer;   // 1
    QTimer FAcceptTimer; // 2
    bool FBlink = false;
    TrayView FTray;
    struct PendingLine {
        int Level;
        QDateTime When;
        QString Text;
    };
    // Messages waiting to be shown; added in chunks so bursts never hold up the event loop long.
    QList<PendingLine> FPending;
    QTimer FLogFlush;
};

} // namespace listener
